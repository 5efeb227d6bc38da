#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

// A ranked list drawn as horizontal bars: the name, a bar in proportion to the largest value and
// the value's own text, one row each.
class TRankBars : public QWidget {
    Q_OBJECT
public:
    struct TRow {
        QString Name;
        QString ValueText;
        double Value = 0;
    };
    explicit TRankBars(QColor colour, QWidget *parent = nullptr);

    void SetRows(const QList<TRow> &rows);
    const QList<TRow> &Rows() const { return FRows; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint().boundedTo(QSize(300, 10000)); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int RowHeight() const;

    QColor FColour;
    QList<TRow> FRows;
};
