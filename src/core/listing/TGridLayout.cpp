/*
 * Reads and writes a grid's column layout in one ini section and computes a fitted column width.
 * Read accepts the section only when Count and every ColN entry parse. Write stores Count and the
 * entries Col1 to ColN in the same "width,hidden,field" form that Read expects.
 */
#include "TGridLayout.h"

#include "../datastore/TIniFile.h"

#include <QPair>
#include <algorithm>

namespace TGridLayout {

bool Read(const QString &fileName, QList<TGridLayoutColumn> &columns) {
    // Cleared first, so every false return leaves the list empty.
    columns.clear();
    TIniFile ini(fileName);
    if (!ini.Exists())
        return false;
    ini.Hold();
    if (!ini.SectionExists(Section))
        return false;
    bool ok = false;
    // A missing Count reads as an empty text, and the failed toInt refuses the layout; Count=0
    // gives true with no columns.
    const int count = ini.ReadString(Section, QStringLiteral("Count"), QString()).toInt(&ok);
    if (!ok || count < 0)
        return false;
    QList<TGridLayoutColumn> read;
    for (int i = 1; i <= count; ++i) {
        const QString value = ini.ReadString(Section, QStringLiteral("Col%1").arg(i), QString());
        const qsizetype c1 = value.indexOf(QLatin1Char(','));
        // Only the first two commas split the value: "120,0,Name,Code" gives width 120, shown,
        // field "Name,Code".
        const qsizetype c2 = c1 < 0 ? -1 : value.indexOf(QLatin1Char(','), c1 + 1);
        if (c2 < 0)
            return false;
        bool wOk = false;
        const int width = value.left(c1).trimmed().toInt(&wOk);
        const QString hidden = value.mid(c1 + 1, c2 - c1 - 1).trimmed();
        const QString field = value.mid(c2 + 1).trimmed();
        // The width must be 0 to 10000, the hidden flag exactly 0 or 1, and the field name not
        // blank.
        if (!wOk || width < 0 || width > 10000 ||
            (hidden != QLatin1String("0") && hidden != QLatin1String("1")) || field.isEmpty())
            return false;
        read.append({field, width, hidden == QLatin1String("1")});
    }
    // The list is assigned only after every entry has parsed.
    columns = read;
    return true;
}

bool Write(const QString &fileName, const QList<TGridLayoutColumn> &columns) {
    QList<QPair<QString, QString>> values;
    values.append({QStringLiteral("Count"), QString::number(columns.size())});
    // Keys are numbered from 1, matching Read's loop.
    for (int i = 0; i < columns.size(); ++i)
        values.append({QStringLiteral("Col%1").arg(i + 1), QStringLiteral("%1,%2,%3")
                                                               .arg(columns[i].Width)
                                                               .arg(columns[i].Hidden ? 1 : 0)
                                                               .arg(columns[i].Field)});
    return TIniFile(fileName).WriteSection(Section, values);
}

int FitWidth(int titlePixels, int widestTextPixels, TGridColKind kind) {
    // For example, title 50 and text 400: a Text column gives max(40, 80, min(414, 300)) = 300,
    // while a Count column gives 414.
    int text = widestTextPixels + CellRoom;
    if (kind == TGridColKind::Text)
        text = qMin(text, TextCap);
    return std::max({MinWidth, titlePixels + TitleRoom, text});
}

} // namespace TGridLayout
