/*
 * Builds one Qt Charts bar chart in the constructor and refills it on each SetData, with one bar
 * set per series, month numbers as categories and a value axis spanning the data. The months and
 * series are kept so that the hover handler can turn a bar's indices back into tooltip text
 * through BarText.
 */
#include "TMonthBars.h"

#include "datastore/Common.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QToolTip>
#include <QValueAxis>
#include <algorithm>

TMonthBars::TMonthBars(QWidget *parent) : QChartView(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setRenderHint(QPainter::Antialiasing);
    auto *chart = new QChart;
    chart->setBackgroundVisible(false);
    chart->setMargins(QMargins(0, 0, 0, 0));
    chart->legend()->setAlignment(Qt::AlignTop);
    chart->legend()->setFont(font());
    // The series and both axes belong to the chart, and setChart below hands the chart itself to
    // the view.
    FBars = new QBarSeries(chart);
    chart->addSeries(FBars);
    FMonthAxis = new QBarCategoryAxis(chart);
    FValueAxis = new QValueAxis(chart);
    FMonthAxis->setLabelsFont(font());
    FValueAxis->setLabelsFont(font());
    FValueAxis->setLabelFormat(QStringLiteral("%.0f"));
    FValueAxis->setTickCount(3);
    chart->addAxis(FMonthAxis, Qt::AlignBottom);
    chart->addAxis(FValueAxis, Qt::AlignLeft);
    FBars->attachAxis(FMonthAxis);
    FBars->attachAxis(FValueAxis);
    setChart(chart);
    // Qt reports the hovered set and the bar's index within it, which is the month; the set's
    // position in the series gives the series number.
    connect(FBars, &QBarSeries::hovered, this, [this](bool on, int month, QBarSet *set) {
        const int series = int(FBars->barSets().indexOf(set));
        if (on && series >= 0)
            QToolTip::showText(QCursor::pos(), BarText(series, month), this);
        else
            QToolTip::hideText();
    });
}

void TMonthBars::SetData(const QList<QDate> &months, const QList<TSeries> &series) {
    FMonths = months;
    FSeries = series;
    // Clearing deletes the previous bar sets before the new ones are appended.
    FBars->clear();
    // Both ends start at zero so the axis always includes zero: values 5 and 40 give a range of 0
    // to 40, and values -3 and 10 give -3 to 10, before applyNiceNumbers rounds the ends.
    double lo = 0;
    double hi = 0;
    for (const TSeries &s : series) {
        auto *set = new QBarSet(s.Name);
        set->setColor(s.Colour);
        set->setBorderColor(s.Colour);
        for (const TDecimal &v : s.Values) {
            *set << v.ToDouble();
            lo = std::min(lo, v.ToDouble());
            hi = std::max(hi, v.ToDouble());
        }
        FBars->append(set);
    }
    QStringList labels;
    for (const QDate &m : months)
        labels << QString::number(m.month());
    FMonthAxis->setCategories(labels);
    // When every value is zero, or there are none, hi equals lo, so the range is widened to
    // lo..lo+1 to keep the axis from being empty.
    FValueAxis->setRange(lo, hi > lo ? hi : lo + 1);
    FValueAxis->applyNiceNumbers();
}

QString TMonthBars::BarText(int series, int month) const {
    if (series < 0 || series >= FSeries.size() || month < 0 || month >= FMonths.size())
        return {};
    return QStringLiteral("%1 %2：%3")
        .arg(FMonths[month].toString(QStringLiteral("yyyy年M月")), FSeries[series].Name,
             FormatMoneyText(FSeries[series].Values.value(month), QStringLiteral("0.00"), true));
}
