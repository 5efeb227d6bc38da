#include "TMonthBars.h"

#include "datastore/Common.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>

namespace {
constexpr int LegendHeight = 22;
constexpr int AxisWidth = 56;
} // namespace

TMonthBars::TMonthBars(QWidget *parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMouseTracking(true);
}

void TMonthBars::SetData(const QList<QDate> &months, const QList<TSeries> &series) {
    FMonths = months;
    FSeries = series;
    update();
}

QPair<double, double> TMonthBars::Range() const {
    double lo = 0;
    double hi = 0;
    for (const TSeries &s : FSeries)
        for (const TDecimal &v : s.Values) {
            lo = std::min(lo, v.ToDouble());
            hi = std::max(hi, v.ToDouble());
        }
    return {lo, hi};
}

QRectF TMonthBars::Plot() const {
    const int text = fontMetrics().height();
    return QRectF(AxisWidth, LegendHeight + text / 2.0, width() - AxisWidth - 6,
                  height() - LegendHeight - 2.0 * text - 6);
}

QRectF TMonthBars::BarRect(int series, int month) const {
    const QRectF plot = Plot();
    const auto [lo, hi] = Range();
    const double span = hi - lo > 0 ? hi - lo : 1;
    const double group = plot.width() / std::max<qsizetype>(1, FMonths.size());
    const double bar = group * 0.8 / std::max<qsizetype>(1, FSeries.size());
    const double zeroY = plot.top() + plot.height() * hi / span;
    const double v = FSeries[series].Values.value(month).ToDouble();
    const double y = plot.top() + plot.height() * (hi - v) / span;
    const double x = plot.left() + group * month + group * 0.1 + bar * series;
    return QRectF(QPointF(x, std::min(y, zeroY)), QPointF(x + bar - 1, std::max(y, zeroY)));
}

QPair<int, int> TMonthBars::BarAt(const QPoint &p) const {
    for (int s = 0; s < FSeries.size(); ++s)
        for (int m = 0; m < FMonths.size(); ++m) {
            QRectF r = BarRect(s, m);
            r.setTop(std::min(r.top(), r.bottom() - 4)); // a zero bar can still be pointed at
            if (r.contains(p))
                return {s, m};
        }
    return {-1, -1};
}

bool TMonthBars::event(QEvent *e) {
    if (e->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(e);
        const auto [s, m] = BarAt(help->pos());
        if (s >= 0)
            QToolTip::showText(
                help->globalPos(),
                QStringLiteral("%1 %2：%3")
                    .arg(FMonths[m].toString(QStringLiteral("yyyy年M月")), FSeries[s].Name,
                         FormatMoneyText(FSeries[s].Values.value(m), QStringLiteral("0.00"), true)),
                this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(e);
}

void TMonthBars::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics fm = fontMetrics();
    // Legend
    int x = AxisWidth;
    for (const TSeries &s : FSeries) {
        p.fillRect(QRect(x, 6, 12, 12), s.Colour);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(x + 16, 6 + fm.ascent() - (fm.height() - 12) / 2, s.Name);
        x += 16 + fm.horizontalAdvance(s.Name) + 18;
    }
    const QRectF plot = Plot();
    const auto [lo, hi] = Range();
    const double span = hi - lo > 0 ? hi - lo : 1;
    const double zeroY = plot.top() + plot.height() * hi / span;
    // The scale: the largest amount, zero and (when below zero) the smallest, in 万 above 10,000.
    auto scaled = [](double v) {
        return std::abs(v) >= 10000 ? QString::number(v / 10000, 'f', 1) + QStringLiteral("万")
                                    : QString::number(v, 'f', 0);
    };
    p.setPen(palette().color(QPalette::PlaceholderText));
    const QList<QPair<double, double>> ticks = {{hi, plot.top()}, {0, zeroY}, {lo, plot.bottom()}};
    for (const auto &[v, y] : ticks) {
        if (v == 0 && y != zeroY)
            continue;
        p.drawText(QRectF(0, y - fm.height() / 2.0, AxisWidth - 6, fm.height()),
                   Qt::AlignRight | Qt::AlignVCenter, scaled(v));
        p.setPen(QPen(palette().color(QPalette::Mid), 0, v == 0 ? Qt::SolidLine : Qt::DotLine));
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        p.setPen(palette().color(QPalette::PlaceholderText));
    }
    for (int s = 0; s < FSeries.size(); ++s)
        for (int m = 0; m < FMonths.size(); ++m)
            p.fillRect(BarRect(s, m), FSeries[s].Colour);
    const double group = plot.width() / std::max<qsizetype>(1, FMonths.size());
    // The month under its group, with "月" only where "12月" fits with room to spare (the
    // tooltip names the year).
    const bool roomy = fm.horizontalAdvance(QStringLiteral("12月")) + 8 < group;
    p.setPen(palette().color(QPalette::WindowText));
    for (int m = 0; m < FMonths.size(); ++m) {
        const QString label =
            QString::number(FMonths[m].month()) + (roomy ? QStringLiteral("月") : QString());
        p.drawText(QRectF(plot.left() + group * m, plot.bottom() + 4, group, fm.height()), Qt::AlignCenter,
                   label);
    }
}
