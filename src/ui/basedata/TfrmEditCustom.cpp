/*
 * Partner dialog that adds a price grid below the base fields. RowPrepared fills the grid from
 * TPartnerPrices for the current row key and makes it read-only when FOpt is 2. Saving parses the
 * grid into TPartnerPrice values and passes the check result and a callback that saves the prices
 * for RowKey to SaveWith.
 */
#include "TfrmEditCustom.h"

#include "TInputGrid.h"
#include "datastore/TMessages.h"
#include "shell/Tdm.h"

#include <QPushButton>
#include <QTableWidget>

TfrmEditCustom::TfrmEditCustom(QWidget *parent)
    : TfrmBaseBaseInfoInput(TBaseInfo::Member(QStringLiteral("Custom")), parent) {
    FPrices = new TInputGrid(this, FFields, QStringLiteral("grdPrices"), QStringLiteral("专用价格"),
                             {QStringLiteral("商品编码"), QStringLiteral("单位"), QStringLiteral("价格")},
                             QStringLiteral("增加价格"), QStringLiteral("删除价格"));
    FPrices->Grid()->setToolTip(
        QStringLiteral("开单时按此价格带出：单位留空为商品的计量单位；优先于最近价格和销售折扣"));
    // Tab order runs edtRemark, grid, add, delete, then the dialog's btnAdd.
    setTabOrder(Field(QStringLiteral("edtRemark")), FPrices->Grid());
    setTabOrder(FPrices->Grid(), FPrices->AddButton());
    setTabOrder(FPrices->AddButton(), FPrices->DeleteButton());
    setTabOrder(FPrices->DeleteButton(), btnAdd);
}

void TfrmEditCustom::RowPrepared() {
    QList<QStringList> rows;
    // Rows are read only with a Tdm, FOpt not 0 and a non-empty key; otherwise the grid starts
    // empty.
    if (Tdm *dm = Tdm::Instance(); dm && FOpt != 0 && !RowKey().isEmpty()) {
        try {
            for (const TPartnerPrice &p : TPartnerPrices::Read(*dm, RowKey()))
                rows << QStringList{p.SpCode, p.Unit, p.Price.ToPlainText()};
        } catch (const TDbError &e) {
            // On a database error the message is shown and the grid is filled with no rows.
            ShowError(e.Text());
        }
    }
    FPrices->SetRows(rows);
    FPrices->SetEditable(FOpt != 2);
}

TResult TfrmEditCustom::GridPrices(QList<TPartnerPrice> &prices) const {
    const QList<QStringList> rows = FPrices->Rows();
    for (int i = 0; i < rows.size(); ++i) {
        // Only the price column is parsed; the first bad row stops the check with a 1-based row
        // number, e.g. the third row gives 3.
        const std::optional<TDecimal> price = TDecimal::Parse(rows[i][2]);
        if (!price)
            return TResult::Warn(TPartnerPrices::BadPrice.arg(i + 1));
        prices.append({rows[i][0], rows[i][1], *price});
    }
    return TResult::Success();
}

bool TfrmEditCustom::Save(bool isNew) {
    QList<TPartnerPrice> prices;
    const TResult checked = GridPrices(prices);
    // The check runs before SaveWith and its result is handed in; the callback captures a copy of
    // prices and reads RowKey only when it runs.
    return SaveWith(isNew, checked, FPrices->Grid(),
                    [this, prices](Tdm &dm) { return TPartnerPrices::Save(dm, RowKey(), prices); });
}

bool TfrmEditCustom::SaveNew() {
    return Save(true);
}

bool TfrmEditCustom::SaveEdit() {
    return Save(false);
}
