/*
 * Builds the home page's business overview: receivable and payable totals with a stock-warning
 * button, a twelve-month sales and purchase bar chart, this month's best sellers, and stock value
 * by goods class. Every show re-reads the figures through THomeFigures::Load with the user's menu
 * rights. Each figure is optional, and its section is hidden when the figure is absent. A failed
 * load shows the database error in red above the sections.
 */
#include "THomePanel.h"

#include "TMonthBars.h"
#include "TRankBars.h"
#include "admin/TRights.h"
#include "datastore/Common.h"
#include "datastore/TGlobals.h"
#include "datastore/TQuery.h"
#include "reports/THomeFigures.h"
#include "shell/Tdm.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include "datastore/TClock.h"

namespace {

const QColor SalesColour(0x2f, 0x7e, 0xc1);
const QColor PurchaseColour(0xe0, 0x8a, 0x2c);
const QColor StockColour(0x4c, 0x9f, 0x70);

// Formats amounts with two decimals through FormatMoneyText.
QString Money(const TDecimal &d) {
    return FormatMoneyText(d, QStringLiteral("0.00"), true);
}

// Bold at 1.25 times the default size, selectable with the mouse so the amount can be copied.
QLabel *Amount(QWidget *parent, const QString &name) {
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    QFont f = l->font();
    f.setPointSizeF(f.pointSizeF() * 1.25);
    f.setBold(true);
    l->setFont(f);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

} // namespace

THomePanel::THomePanel(std::function<void()> openWarning, QWidget *parent)
    : QWidget(parent), FOpenWarning(std::move(openWarning)) {
    setObjectName(QStringLiteral("pnlHomeFigures"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(12, 10, 12, 10);
    lay->setSpacing(10);

    auto *title = new QLabel(QStringLiteral("经营概况"), this);
    QFont tf = title->font();
    tf.setPointSizeF(tf.pointSizeF() * 1.4);
    tf.setBold(true);
    title->setFont(tf);
    FAsOf = new QLabel(this);
    FAsOf->setObjectName(QStringLiteral("lblAsOf"));
    FAsOf->setForegroundRole(QPalette::PlaceholderText);
    auto *head = new QHBoxLayout;
    head->addWidget(title);
    head->addStretch();
    head->addWidget(FAsOf, 0, Qt::AlignBottom);
    lay->addLayout(head);

    FError = new QLabel(this);
    FError->setObjectName(QStringLiteral("lblFiguresError"));
    FError->setWordWrap(true);
    FError->setStyleSheet(QStringLiteral("color:#b03030"));
    // Hidden until a load fails; Refresh hides it again after the next load that works.
    FError->hide();
    lay->addWidget(FError);

    // Money owed both ways and the stock warning's count.
    auto *totals = new QWidget(this);
    auto *grid = new QGridLayout(totals);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(18);
    FReceivableCaption = new QLabel(QStringLiteral("应收款合计"), totals);
    FReceivable = Amount(totals, QStringLiteral("lblReceivable"));
    FPayableCaption = new QLabel(QStringLiteral("应付款合计"), totals);
    FPayable = Amount(totals, QStringLiteral("lblPayable"));
    btnStockWarning = new QPushButton(totals);
    btnStockWarning->setObjectName(QStringLiteral("btnStockWarning"));
    btnStockWarning->setCursor(Qt::PointingHandCursor);
    btnStockWarning->setToolTip(QStringLiteral("打开库存警报"));
    grid->addWidget(FReceivableCaption, 0, 0);
    grid->addWidget(FReceivable, 1, 0);
    grid->addWidget(FPayableCaption, 0, 1);
    grid->addWidget(FPayable, 1, 1);
    // The button spans both rows of the third column, beside the two amount columns that share the
    // width by stretch.
    grid->addWidget(btnStockWarning, 0, 2, 2, 1, Qt::AlignVCenter);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    FTotals = Section(QStringLiteral("grpTotals"), QStringLiteral("往来与库存"), totals);
    lay->addWidget(FTotals);
    connect(btnStockWarning, &QPushButton::clicked, this, [this] {
        // The callback is optional; with none given, the button does nothing.
        if (FOpenWarning)
            FOpenWarning();
    });

    FMonths = new TMonthBars(this);
    FMonths->setObjectName(QStringLiteral("chtMonths"));
    FMonthsBox = Section(QStringLiteral("grpMonths"), QStringLiteral("近十二个月销售与采购（元）"), FMonths);
    lay->addWidget(FMonthsBox);

    auto *best = new QWidget(this);
    auto *bestLay = new QVBoxLayout(best);
    bestLay->setContentsMargins(0, 0, 0, 0);
    FBest = new TRankBars(SalesColour, best);
    FBest->setObjectName(QStringLiteral("chtBestSellers"));
    // Shown in place of the chart when the month's best-seller figure exists but has no rows.
    FBestEmpty = new QLabel(QStringLiteral("本月还没有已审核的销售。"), best);
    FBestEmpty->setForegroundRole(QPalette::PlaceholderText);
    bestLay->addWidget(FBest);
    bestLay->addWidget(FBestEmpty);
    FBestBox = Section(QStringLiteral("grpBestSellers"), QStringLiteral("本月畅销商品（按数量）"), best);
    lay->addWidget(FBestBox);

    FStock = new TRankBars(StockColour, this);
    FStock->setObjectName(QStringLiteral("chtStockValue"));
    FStockBox = Section(QStringLiteral("grpStockValue"), QStringLiteral("各类商品库存金额（元）"), FStock);
    lay->addWidget(FStockBox);
    lay->addStretch(1);
}

QGroupBox *THomePanel::Section(const QString &name, const QString &title, QWidget *content) {
    auto *box = new QGroupBox(title, this);
    box->setObjectName(name);
    auto *l = new QVBoxLayout(box);
    l->setContentsMargins(10, 8, 10, 8);
    l->addWidget(content);
    return box;
}

void THomePanel::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Refresh runs on every show, so coming back to the home page re-reads the figures.
    Refresh();
}

void THomePanel::Refresh() {
    using namespace THomeFigures;
    Tdm *dm = Tdm::Instance();
    if (!dm)
        return;
    const QDate today = TClock::Now().date();
    // When Load throws, f stays default-constructed, and the steps below show or hide the sections
    // from whatever it holds.
    TFigures f;
    try {
        f = Load(*dm, TRights::MenuRights(*dm, ActiveSession().sUserCode), today);
        FError->hide();
    } catch (const TDbError &e) {
        FError->setText(QStringLiteral("读取经营数据失败：") + e.Text());
        FError->show();
    }
    FAsOf->setText(QStringLiteral("截至 ") + today.toString(QStringLiteral("yyyy-MM-dd")));

    FReceivableCaption->setVisible(f.Receivable.has_value());
    FReceivable->setVisible(f.Receivable.has_value());
    // The text is set even while hidden, with a zero amount standing in for a missing value.
    FReceivable->setText(Money(f.Receivable.value_or(TDecimal())));
    FPayableCaption->setVisible(f.Payable.has_value());
    FPayable->setVisible(f.Payable.has_value());
    FPayable->setText(Money(f.Payable.value_or(TDecimal())));
    btnStockWarning->setVisible(f.StockWarnings.has_value());
    btnStockWarning->setText(QStringLiteral("库存警报：%1 条").arg(f.StockWarnings.value_or(0)));
    // The whole group hides only when none of the three figures is present.
    FTotals->setVisible(f.Receivable || f.Payable || f.StockWarnings);

    QList<TMonthBars::TSeries> series;
    QList<QDate> months;
    // months is cleared and refilled for each present series, so the chart's month axis comes from
    // the last series added: purchases when both are present.
    auto addSeries = [&](const std::optional<QList<TMonthAmount>> &rows, const QString &name,
                         const QColor &colour) {
        if (!rows)
            return;
        TMonthBars::TSeries s{name, colour, {}};
        months.clear();
        for (const TMonthAmount &m : *rows) {
            months << m.Month;
            s.Values << m.Amount;
        }
        series << s;
    };
    addSeries(f.Sales, QStringLiteral("销售"), SalesColour);
    addSeries(f.Purchases, QStringLiteral("采购"), PurchaseColour);
    // With both series absent, months and series are empty and the box hides.
    FMonths->SetData(months, series);
    FMonthsBox->setVisible(!series.isEmpty());

    QList<TRankBars::TRow> best;
    for (const TBestSeller &b : f.BestSellers.value_or(QList<TBestSeller>()))
        best.append({b.SpName.isEmpty() ? b.SpCode : b.SpName,
                     QStringLiteral("%1（%2元）").arg(b.Qty.ToPlainText(), Money(b.Money)),
                     b.Qty.ToDouble()});
    FBest->SetRows(best);
    FBest->setVisible(!best.isEmpty());
    FBestEmpty->setVisible(best.isEmpty());
    // The best-seller box follows whether the figure exists, so a month without sales shows the
    // empty note; the stock box instead hides when its list is empty.
    FBestBox->setVisible(f.BestSellers.has_value());

    QList<TRankBars::TRow> stock;
    for (const TClassValue &c : f.StockValue.value_or(QList<TClassValue>()))
        stock.append({c.ClassName, Money(c.Value), c.Value.ToDouble()});
    FStock->SetRows(stock);
    FStockBox->setVisible(f.StockValue.has_value() && !stock.isEmpty());
}
