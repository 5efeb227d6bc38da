#pragma once

// How a grid column shows its values (the grid's column kinds, in the same order).
enum class TGridColKind { Text, Count, Price, Money, Date, DateTime, Integer, YesNo };
