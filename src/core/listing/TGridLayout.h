#pragma once

#include "TGridColKind.h"

#include <QList>
#include <QString>

// A grid's column layout as kept in GridDB/<form>.db, section "DBGridParams":
//   Count=<columns>
//   Col1=<width>,<hidden 0|1>,<field name>    (one key per column, in the order shown)
// The field name comes last so that it may itself hold commas.
struct TGridLayoutColumn {
    QString Field;
    int Width = 100;
    bool Hidden = false;
};
namespace TGridLayout {
inline const QString Section = QStringLiteral("DBGridParams");
// False when the file is missing, unreadable or its section is incomplete or malformed.
bool Read(const QString &fileName, QList<TGridLayoutColumn> &columns);
bool Write(const QString &fileName, const QList<TGridLayoutColumn> &columns);
// Room a column needs beside its widest text, in pixels (the cell's margins and grid line), and
// beside its title (the header's margins and the sort marker).
constexpr int CellRoom = 14;
constexpr int TitleRoom = 30;
// The widest a text column is made for its longest text: a long note or address is cut there.
// Numbers and dates are always made wide enough.
constexpr int TextCap = 300;
constexpr int MinWidth = 40;
// The width that shows a column's title and texts whole, from their widths in pixels as the
// grid's fonts draw them.
int FitWidth(int titlePixels, int widestTextPixels, TGridColKind kind);
} // namespace TGridLayout
