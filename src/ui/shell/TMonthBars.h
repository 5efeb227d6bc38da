#pragma once

#include "datastore/TDecimal.h"

#include <QChartView>
#include <QColor>
#include <QDate>
#include <QList>

class QBarCategoryAxis;
class QBarSeries;
class QValueAxis;

// Grouped bars per month (Qt Charts): one bar per series in each month, the month under each
// group, a value axis and a legend; a bar's exact amount shows as its tooltip.
class TMonthBars : public QChartView {
    Q_OBJECT
public:
    struct TSeries {
        QString Name;
        QColor Colour;
        QList<TDecimal> Values; // one per month
    };
    explicit TMonthBars(QWidget *parent = nullptr);

    void SetData(const QList<QDate> &months, const QList<TSeries> &series);
    QSize sizeHint() const override { return {400, 230}; }
    QSize minimumSizeHint() const override { return {300, 190}; }
    // What a bar's tooltip says: "2026年3月 销售：1,234.50".
    QString BarText(int series, int month) const;

private:
    QBarSeries *FBars;
    QBarCategoryAxis *FMonthAxis;
    QValueAxis *FValueAxis;
    QList<QDate> FMonths;
    QList<TSeries> FSeries;
};
