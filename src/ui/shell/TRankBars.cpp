/*
 * Paints a fixed-height list of rows, each with a name clipped to a fixed column, a bar scaled
 * against the largest value and the value text after the bar. SetRows stores the rows, then asks
 * for a new layout and a repaint, since the widget's height follows the row count.
 */
#include "TRankBars.h"

#include <QPainter>
#include <algorithm>

namespace {
constexpr int NameWidth = 130;
} // namespace

TRankBars::TRankBars(QColor colour, QWidget *parent) : QWidget(parent), FColour(colour) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TRankBars::SetRows(const QList<TRow> &rows) {
    FRows = rows;
    updateGeometry();
    update();
}

int TRankBars::RowHeight() const {
    return fontMetrics().height() + 8;
}

QSize TRankBars::sizeHint() const {
    // The height is at least one row even with no rows, so the widget never collapses.
    return {400, std::max<int>(1, FRows.size()) * RowHeight() + 2};
}

void TRankBars::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const QFontMetrics fm = fontMetrics();
    double top = 0;
    for (const TRow &r : FRows)
        top = std::max(top, r.Value);
    int valueWidth = 0;
    for (const TRow &r : FRows)
        valueWidth = std::max(valueWidth, fm.horizontalAdvance(r.ValueText));
    const int barLeft = NameWidth + 8;
    // This is the room left after the name column and the widest value text, never under 20
    // pixels.
    const int barSpan = std::max(20, width() - barLeft - valueWidth - 12);
    const int h = RowHeight();
    for (int i = 0; i < FRows.size(); ++i) {
        const TRow &r = FRows[i];
        const int y = i * h;
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(QRect(0, y, NameWidth, h), Qt::AlignLeft | Qt::AlignVCenter,
                   fm.elidedText(r.Name, Qt::ElideRight, NameWidth));
        // A bar's length is barSpan times its share of the top value, at least 2 pixels so small
        // values stay visible; with a span of 200 and a top of 50, a value of 10 draws 40 pixels.
        // Values of zero or below get no bar.
        const int len = top > 0 && r.Value > 0 ? std::max(2, int(barSpan * r.Value / top)) : 0;
        p.fillRect(QRect(barLeft, y + 4, len, h - 8), FColour);
        p.drawText(QRect(barLeft + len + 6, y, valueWidth + 6, h), Qt::AlignLeft | Qt::AlignVCenter,
                   r.ValueText);
    }
}
