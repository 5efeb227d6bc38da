#pragma once

#include <QWidget>

#include <functional>

class QGroupBox;
class QLabel;
class QPushButton;
class TMonthBars;
class TRankBars;

// The home page's panel of how the business goes: receivables and payables, the stock warning's
// count (a click opens the warning), sales and purchases over twelve months, this month's best
// sellers and the stock's value per goods class. Each part only for an operator with the right
// to its module; read again each time the page is shown.
class THomePanel : public QWidget {
    Q_OBJECT
public:
    // openWarning: opens the stock warning as its menu entry does.
    explicit THomePanel(std::function<void()> openWarning, QWidget *parent = nullptr);

    // Reads the figures and shows those the operator may see.
    void Refresh();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QGroupBox *Section(const QString &name, const QString &title, QWidget *content);

    std::function<void()> FOpenWarning;
    QLabel *FAsOf;
    QLabel *FError;
    QGroupBox *FTotals;
    QLabel *FReceivableCaption;
    QLabel *FReceivable;
    QLabel *FPayableCaption;
    QLabel *FPayable;
    QPushButton *btnStockWarning;
    TMonthBars *FMonths;
    TRankBars *FBest;
    TRankBars *FStock;
    QGroupBox *FMonthsBox;
    QGroupBox *FBestBox;
    QGroupBox *FStockBox;
    QLabel *FBestEmpty;
};
