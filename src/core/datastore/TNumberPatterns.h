#pragma once

#include <QString>

// The number patterns of the settings (单价, 数量, 金额) that shown prices, counts and amounts
// follow; what is stored never depends on them.
struct TNumberPatterns {
    QString Price = QStringLiteral("0.00");
    QString Count = QStringLiteral("0.00");
    QString Money = QStringLiteral("0.00");
};
