/*
 * Goods dialog with a grid of extra units, laid out per TUnitColumn. RowPrepared loads the units
 * for the row key from TGoodsUnits and locks the grid when FOpt is 2. GridUnits parses each row,
 * rejects bad rates and prices, then lets TGoodsUnits::Check judge the list against the base unit
 * in edtDw; Save hands that result and a saving callback to SaveWith.
 */
#include "TfrmEditSp.h"

#include "TInputGrid.h"
#include "datastore/TMessages.h"
#include "shell/Tdm.h"

#include <QPushButton>
#include <QTableWidget>

namespace {
// The enumerators index the cells in the order of the constructor's column headers; both must
// change together.
enum TUnitColumn { colName, colRate, colBarCode, colInPrice, colOutPrice };

// No price gives an empty cell, which GridUnits reads back as no price.
QString PriceText(const std::optional<TDecimal> &p) {
    return p ? p->ToPlainText() : QString();
}
} // namespace

TfrmEditSp::TfrmEditSp(QWidget *parent) : TfrmBaseBaseInfoInput(TBaseInfo::Member(QStringLiteral("Sp")), parent) {
    FUnits = new TInputGrid(this, FFields, QStringLiteral("grdUnits"), QStringLiteral("多单位"),
                            {QStringLiteral("单位"), QStringLiteral("换算数量"), QStringLiteral("条形码"),
                             QStringLiteral("进价"), QStringLiteral("售价")},
                            QStringLiteral("增加单位"), QStringLiteral("删除单位"));
    FUnits->Grid()->setToolTip(QStringLiteral("换算数量：一个该单位含多少个计量单位，如 1箱 = 24个"));
    // Tab order runs edtLow, grid, add, delete, then btnAdd.
    setTabOrder(Field(QStringLiteral("edtLow")), FUnits->Grid());
    setTabOrder(FUnits->Grid(), FUnits->AddButton());
    setTabOrder(FUnits->AddButton(), FUnits->DeleteButton());
    setTabOrder(FUnits->DeleteButton(), btnAdd);
}

void TfrmEditSp::RowPrepared() {
    QList<QStringList> rows;
    // Rows are read only with a Tdm, FOpt not 0 and a non-empty key.
    if (Tdm *dm = Tdm::Instance(); dm && FOpt != 0 && !RowKey().isEmpty()) {
        try {
            for (const TGoodsUnit &u : TGoodsUnits::Read(*dm, RowKey()))
                rows << QStringList{u.Name, u.Rate.ToPlainText(), u.BarCode, PriceText(u.InPrice), PriceText(u.OutPrice)};
        } catch (const TDbError &e) {
            ShowError(e.Text());
        }
    }
    FUnits->SetRows(rows);
    FUnits->SetEditable(FOpt != 2);
}

TResult TfrmEditSp::GridUnits(QList<TGoodsUnit> &units) const {
    for (const QStringList &cells : FUnits->Rows()) {
        TGoodsUnit u;
        u.Name = cells[colName];
        const std::optional<TDecimal> rate = TDecimal::Parse(cells[colRate]);
        // An unparsable rate stops the check with a warning naming the unit.
        if (!rate)
            return TResult::Warn(TGoodsUnits::BadRate.arg(u.Name));
        u.Rate = *rate;
        u.BarCode = cells[colBarCode];
        // Both price columns share one check, each paired with the field it fills.
        for (const auto &[column, price] : {std::pair{int(colInPrice), &u.InPrice}, std::pair{int(colOutPrice), &u.OutPrice}}) {
            if (cells[column].isEmpty())
                continue;
            *price = TDecimal::Parse(cells[column]);
            // An empty price cell is skipped above; a filled one must parse and not be below
            // TDecimal(), e.g. "abc" is refused.
            if (!*price || **price < TDecimal())
                return TResult::Warn(QStringLiteral("单位“%1”的价格“%2”不是有效的数字。").arg(u.Name, cells[column]));
        }
        units << u;
    }
    // The unit list is judged against the base unit text in edtDw; its result becomes the one Save
    // passes on.
    return TGoodsUnits::Check(FieldText(QStringLiteral("edtDw")), units);
}

bool TfrmEditSp::Save(bool isNew) {
    QList<TGoodsUnit> units;
    const TResult checked = GridUnits(units);
    return SaveWith(isNew, checked, FUnits->Grid(), [this, units](Tdm &dm) {
        // edtDw is read again when the callback runs, not when the check ran.
        return TGoodsUnits::Save(dm, RowKey(), FieldText(QStringLiteral("edtDw")), units);
    });
}

bool TfrmEditSp::SaveNew() {
    return Save(true);
}

bool TfrmEditSp::SaveEdit() {
    return Save(false);
}
