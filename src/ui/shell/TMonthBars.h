#pragma once

#include "datastore/TDecimal.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <QWidget>

// Grouped bars per month: one bar per series in each month, a zero line, the month under each
// group and a legend; a bar's exact amount shows as its tooltip. Drawn with QPainter: a dozen
// bars need no chart library.
class TMonthBars : public QWidget {
    Q_OBJECT
public:
    struct TSeries {
        QString Name;
        QColor Colour;
        QList<TDecimal> Values; // one per month
    };
    explicit TMonthBars(QWidget *parent = nullptr);

    void SetData(const QList<QDate> &months, const QList<TSeries> &series);
    QSize sizeHint() const override { return {400, 210}; }
    QSize minimumSizeHint() const override { return {300, 170}; }
    // The bar under a point: its series and month, or {-1, -1}.
    QPair<int, int> BarAt(const QPoint &p) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *e) override;

private:
    QRectF Plot() const;
    QRectF BarRect(int series, int month) const;
    // The lowest and the highest value, zero included.
    QPair<double, double> Range() const;

    QList<QDate> FMonths;
    QList<TSeries> FSeries;
};
