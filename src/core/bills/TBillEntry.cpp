/*
 * Decides what the bill entry window does with a line besides saving. The goods fills read a goods
 * row (and, for stock-taking, its stock row) into one line of a draft. ScanGoods finds the goods
 * for a scanned code, then either raises the quantity of an existing line or hands an empty or new
 * line to those fills, all on a copy that replaces the draft's lines only when the scan goes in.
 * Both fills begin with BeforeFill and build the line through PutGoods and then PutUnits, in that
 * order, since PutUnits appends to the base unit that PutGoods leaves at Units[0]. The rest are
 * small readers for the header's pick lists and pure rules for Enter, the copied grid text,
 * titles, buttons and menu items.
 */
#include "TPriceProposal.h"
#include "TBillEntry.h"

#include "../basedata/TGoodsUnits.h"

#include "../datastore/Common.h"
#include "../datastore/TQuery.h"
#include "../datastore/TGlobals.h"
#include "../shell/Tdm.h"

#include <optional>

namespace TBillEntry {

namespace {

// What both goods fills begin with: nothing to do for an empty code or a line outside the bill,
// and a code on any line already refused (its stock row would otherwise be moved twice).
std::optional<TResult> BeforeFill(const TBillDraft &bill, int row, const QString &code, bool *filled) {
    // The flag is cleared before any return, so every early exit, the duplicate refusal included,
    // reports that no line was written.
    if (filled)
        *filled = false;
    // An empty code or an out-of-range row ends as a success with nothing changed; callers tell
    // this apart from a fill only by the filled flag.
    if (code.isEmpty() || row < 0 || row >= bill.Lines.size())
        return TResult::Success();
    // The search covers every line, the target row included, so a row cannot be filled again with
    // the code it already holds.
    for (const TBillLine &l : bill.Lines)
        if (l.Item.Code.trimmed() == code)
            return TResult::Warn(TBillTexts::DuplicateLine);
    return std::nullopt;
}

// True when any grid column of the type, column 0 included, is bound to the field; the fills write
// a quantity or a price only into fields the grid shows.
bool Shows(const TBillTypeInfo &type, TLineField field) {
    for (const TGridColumn &c : type.GridColumns)
        if (c.Line == field)
            return true;
    return false;
}

// The goods of a line from a row that reads SpCode, SpName, SpKg and SpDw, in the base unit.
void PutGoods(TBillLine &line, const TQuery &q) {
    line.Item.Code = q.Text(QStringLiteral("SpCode")).trimmed();
    line.Item.Name = q.Text(QStringLiteral("SpName")).trimmed();
    line.Item.Model = q.Text(QStringLiteral("SpKg")).trimmed();
    line.Item.Unit = q.Text(QStringLiteral("SpDw")).trimmed();
    // The line restarts in the base unit at rate 1, with that unit alone in Units, so Units[0] is
    // always the base unit, which PutUnits prices and FillGoodsIn reads back.
    line.PackUnit = line.Item.Unit;
    line.Rate = TDecimal::FromInt(1);
    line.Units = {TLineUnit{line.Item.Unit, TDecimal::FromInt(1), std::nullopt}};
}

// The goods' further units on the line, each with the price it proposes (priced kinds): the
// unit's own price of the kind, else the goods' price × the factor, through TPriceProposal.
void PutUnits(Tdm &dm, TBillLine &line, const QString &kind, const QString &partner,
              const std::optional<TDecimal> &goodsPrice) {
    // Purchase kinds take each unit's InPrice, all other kinds its OutPrice.
    const bool purchase = kind == QLatin1String("JH") || kind == QLatin1String("TH");
    const TPriceProposal::TUnitAsked base{line.Item.Unit, TDecimal::FromInt(1), line.Item.Unit};
    // The base unit is proposed from the goods' price at factor 1; without a goods price every
    // unit keeps no price.
    if (goodsPrice)
        line.Units[0].Price = TPriceProposal::Proposed(dm, kind, partner, line.Item.Code, *goodsPrice, base);
    for (const TGoodsUnit &u : TGoodsUnits::Read(dm, line.Item.Code)) {
        TLineUnit l{u.Name, u.Rate, std::nullopt};
        if (goodsPrice) {
            // A unit without its own price of the kind is priced from the goods' price times its
            // factor: goods at 2.5 and a unit of rate 12 hand 30 to TPriceProposal.
            const std::optional<TDecimal> own = purchase ? u.InPrice : u.OutPrice;
            l.Price = TPriceProposal::Proposed(dm, kind, partner, line.Item.Code, own ? *own : *goodsPrice * u.Rate,
                                               {u.Name, u.Rate, line.Item.Unit});
        }
        line.Units << l;
    }
}

} // namespace

// Walks the type's Enter sequence: with GridEnterColumns {1, 3, 5}, column 1 gives Pick and 3,
// column 3 gives MoveTo 5, column 5 gives NextRow and 1, and column 2 gives Nothing with Column
// -1. A sequence of a single column only ever gives Pick back to that column.
TEnterStep EnterInColumn(const TBillTypeInfo &type, int column) {
    const QList<int> &seq = type.GridEnterColumns;
    const qsizetype i = seq.indexOf(column);
    if (i < 0)
        return {};
    if (i == 0)
        return {TEnterStep::Pick, int(seq.value(1, column))};
    if (i == seq.size() - 1)
        return {TEnterStep::NextRow, seq.first()};
    return {TEnterStep::MoveTo, seq[i + 1]};
}

TResult FillGoods(Tdm &dm, const TBillTypeInfo &type, const QString &goodsKind, TBillDraft &bill, int row,
                  const QString &code, bool *filled) {
    // The empty unit skips the unit change at the end of FillGoodsIn, so the line stays in the
    // base unit.
    return FillGoodsIn(dm, type, goodsKind, bill, row, code, QString(), filled);
}

TResult FillGoodsIn(Tdm &dm, const TBillTypeInfo &type, const QString &goodsKind, TBillDraft &bill, int row,
                    const QString &code, const QString &unit, bool *filled) {
    const QString c = code.trimmed();
    if (const std::optional<TResult> done = BeforeFill(bill, row, c, filled))
        return *done;

    // The kind is compared trimmed and upper-cased, so " jh" counts as "JH".
    const QString kind = goodsKind.trimmed().toUpper();
    QString priceColumn;
    // The kind chooses the price column: "JH" and "TH" read SpPrice, and "SX" and "ST" read
    // SpOutPrice. "RK", "CK" and "DB" read none and fill no price, and every other kind returns
    // success with nothing filled.
    if (kind == QLatin1String("JH") || kind == QLatin1String("TH"))
        priceColumn = QStringLiteral("SpPrice");
    else if (kind == QLatin1String("SX") || kind == QLatin1String("ST"))
        priceColumn = QStringLiteral("SpOutPrice");
    else if (kind != QLatin1String("RK") && kind != QLatin1String("CK") && kind != QLatin1String("DB"))
        return TResult::Success();

    try {
        // The price column is added to the select list only when one was chosen.
        TQuery q(dm.ADOCon(),
                 QStringLiteral("SELECT SpCode, SpName, SpColor, SpKg, SpDw%1 FROM ZlSpInfo "
                                "WHERE SpCode=:sCode")
                     .arg(priceColumn.isEmpty() ? QString() : QStringLiteral(", ") + priceColumn));
        q.Bind(QStringLiteral("sCode"), c).Exec();
        // A code that the goods table does not have is no error: the result is success, with
        // filled left false.
        if (!q.Next())
            return TResult::Success();
        // The row was range-checked by BeforeFill.
        TBillLine &line = bill.Lines[row];
        PutGoods(line, q);
        // A price is written only when the kind has a price column and the grid shows the price
        // field; otherwise the units are read without prices.
        const bool priced = !priceColumn.isEmpty() && Shows(type, TLineField::Price);
        PutUnits(dm, line, kind, bill.Partner.Key,
                 priced ? std::optional<TDecimal>(q.Dec(priceColumn)) : std::nullopt);
        // A freshly filled line gets quantity 1 only where the grid shows the quantity.
        if (Shows(type, TLineField::Qty))
            line.Qty = TLineNumber::Plain(TDecimal::FromInt(1));
        // The line's price is the base unit's proposed price, not the raw column value.
        if (priced)
            line.Price = TLineNumber::Plain(*line.Units[0].Price);
        // The asked unit is set last, once the base unit, its quantity and its price are in place.
        if (!unit.trimmed().isEmpty())
            TBillLines::SetUnit(line, unit);
        if (filled)
            *filled = true;
        return TResult::Success();
    } catch (const TDbError &e) {
        // A database error becomes a failure that carries the error's text.
        return TResult::Fail(QStringLiteral("错误：") + e.Text());
    }
}

TResult FillCountedGoods(Tdm &dm, const TBillTypeInfo &type, const TRef &warehouse, TBillDraft &bill, int row,
                         const QString &code, bool *filled) {
    const QString c = code.trimmed();
    if (const std::optional<TResult> done = BeforeFill(bill, row, c, filled))
        return *done;
    // The warehouse key must read as a whole number; a blank or non-numeric key is refused with
    // the type's own message before any query runs.
    bool numeric = false;
    const int warehouseId = warehouse.Key.trimmed().toInt(&numeric);
    if (!numeric)
        return TResult::Warn(type.Msg.NoWarehouse);
    try {
        TQuery q(dm.ADOCon(), QStringLiteral("SELECT a.SpCode, a.SpName, a.SpKg, a.SpDw, b.SpCount FROM ZlSpInfo a, "
                                             "StockInfo b WHERE a.SpCode=b.SpCode AND a.SpCode=:sCode AND "
                                             "b.StockID=:iID"));
        q.Bind(QStringLiteral("sCode"), c).Bind(QStringLiteral("iID"), warehouseId).Exec();
        // The join returns no row both for unknown goods and for goods without a stock row in that
        // warehouse, so both are refused with NoStockRow.
        if (!q.Next())
            return TResult::Warn(TBillTexts::NoStockRow);
        TBillLine &line = bill.Lines[row];
        PutGoods(line, q);
        // Units are read without prices: no kind, no partner and no goods price are passed.
        PutUnits(dm, line, QString(), QString(), std::nullopt);
        // Only the system quantity is written; the counted quantity keeps whatever the line held.
        line.System = TLineNumber::Plain(q.Dec(QStringLiteral("SpCount")));
        if (filled)
            *filled = true;
        return TResult::Success();
    } catch (const TDbError &e) {
        return TResult::Fail(QStringLiteral("错误：") + e.Text());
    }
}

// Exactly the three goods layouts take scans.
bool TakesScans(const TBillTypeInfo &type) {
    return type.Detail == TDetailLayout::GoodsWithPrice || type.Detail == TDetailLayout::GoodsWithoutPrice ||
           type.Detail == TDetailLayout::StockTaking;
}

TScanResult ScanGoods(Tdm &dm, const TBillTypeInfo &type, const TRef &warehouse, TBillDraft &bill,
                      const QString &code) {
    TScanResult out;
    const QString c = code.trimmed();
    // An empty code or a type without goods lines returns the default result, with Row -1 and no
    // text.
    if (c.isEmpty() || !TakesScans(type))
        return out;
    // A stock-taking scan counts into Counted and every other scan into Qty; a type whose grid
    // lacks that field takes no scan.
    const bool counting = type.Detail == TDetailLayout::StockTaking;
    const TLineField qty = counting ? TLineField::Counted : TLineField::Qty;
    if (!Shows(type, qty))
        return out;

    // The bar code first, the goods' own, then a unit's (one of that unit): a goods code that is
    // also a bar code means the goods of the bar code.
    QString goods;
    QString name;
    QString unit;                          // blank: the base unit
    TDecimal unitRate = TDecimal::FromInt(1);
    try {
        // Looks the key up in one goods column, takes the lowest SpCode when several rows match,
        // and sets goods and name only on a hit.
        auto find = [&](const char *field, const QString &key) {
            TQuery q(dm.ADOCon(), QStringLiteral("SELECT SpCode, SpName FROM ZlSpInfo WHERE %1=:sCode ORDER BY SpCode")
                                      .arg(QString::fromLatin1(field)));
            q.Bind(QStringLiteral("sCode"), key).Exec();
            if (!q.Next())
                return false;
            goods = q.Text(QStringLiteral("SpCode")).trimmed();
            name = q.Text(QStringLiteral("SpName")).trimmed();
            return true;
        };
        if (!find("SpSN", c)) {
            // A unit's bar code counts only when its goods exist. In that case the unit and its
            // rate are kept; otherwise the code is tried as a goods code in the base unit.
            if (const std::optional<TGoodsUnits::TScanned> s = TGoodsUnits::FindBarCode(dm, c); s && find("SpCode", s->SpCode)) {
                unit = s->Unit.Name;
                unitRate = s->Unit.Rate;
            } else {
                find("SpCode", c);
            }
        }
    } catch (const TDbError &e) {
        out.Result = TResult::Fail(QStringLiteral("错误：") + e.Text());
        return out;
    }
    // No lookup matched, and nothing in the draft has changed yet.
    if (goods.isEmpty()) {
        out.Result = TResult::Warn(ScanUnknown.arg(c));
        return out;
    }

    // Changes go to a copy, so any refusal below returns with the bill untouched; the lines are
    // copied back only at the end.
    TBillDraft after = bill;
    int row = -1;
    // Takes the first line that holds the goods; later lines with the same goods are not looked
    // at.
    for (int r = 0; r < after.Lines.size() && row < 0; ++r)
        if (after.Lines[r].Item.Code.trimmed() == goods)
            row = r;
    if (row >= 0) {
        // One of the scanned unit, counted in the line's unit when it is a whole part of it.
        const TBillLine &line = after.Lines[row];
        // Expresses the scanned unit in the line's unit: a unit of rate 12 scanned onto a line
        // kept in a unit of rate 6 adds 2. A quotient that does not multiply back exactly to the
        // scanned rate is refused with ScanOtherUnit.
        const TDecimal add = unitRate / line.Rate;
        if (line.Rate == TDecimal() || add * line.Rate != unitRate) {
            out.Result = TResult::Warn(ScanOtherUnit.arg(goods, line.PackUnit, unit.isEmpty() ? line.Item.Unit : unit));
            return out;
        }
        // A blank quantity counts as zero; with that add of 2, a line at 3 becomes 5.
        TLineNumber &n = *after.Lines[row].Number(qty);
        n = TLineNumber::Plain(n.Value.value_or(TDecimal()) + add);
    } else {
        // New goods go into the first line without goods, or else into a line appended with the
        // next line number.
        for (int r = 0; r < after.Lines.size() && row < 0; ++r)
            if (!after.Lines[r].HasGoods())
                row = r;
        if (row < 0) {
            after.Lines << TBillLines::Empty(TBillLines::NextLineNumber(after.Lines));
            row = int(after.Lines.size()) - 1;
        }
        bool filled = false;
        // The counted fill takes no unit, so a scanned unit is set on the filled line afterwards.
        TResult r = counting ? FillCountedGoods(dm, type, warehouse, after, row, goods, &filled)
                             : FillGoodsIn(dm, type, type.GoodsKind, after, row, goods, unit, &filled);
        if (r.Ok && filled && counting && !unit.isEmpty())
            TBillLines::SetUnit(after.Lines[row], unit);
        // A fill that succeeds but writes nothing, such as one for a goods kind the fill ignores,
        // is reported as an unknown code.
        if (!r.Ok || !filled) {
            out.Result = r.Ok ? TResult::Warn(ScanUnknown.arg(c)) : r;
            return out;
        }
        // A stock-taking line starts counted at 1; the other fill has set quantity 1 itself, since
        // the quantity field was checked to be shown.
        if (counting)
            after.Lines[row].Counted = TLineNumber::Plain(TDecimal::FromInt(1));
    }
    // Only the touched line is recalculated before the copy's lines replace the bill's.
    TBillLines::Recalc(type, after.Lines[row], after.Patterns);
    bill.Lines = after.Lines;
    out.Row = row;
    // The first grid column from 1 on that is bound to the quantity field supplies the title in
    // the message; 0 is the fallback.
    const int column = [&] {
        for (int i = 1; i < type.GridColumns.size(); ++i)
            if (type.GridColumns[i].Line == qty)
                return i;
        return 0;
    }();
    out.Done = ScanAdded.arg(goods, name, type.GridColumns[column].Title, bill.Lines[row].Number(qty)->Text);
    return out;
}

// Every row of a key-and-name statement. A failure leaves the list as far as it was read: the
// bill's check asks for a choice when none is made.
static QList<TRef> KeyNames(Tdm &dm, const QString &sql) {
    QList<TRef> items;
    try {
        TQuery q(dm.ADOCon(), sql);
        q.Exec();
        while (q.Next())
            items.append({q.Value(0).toString().trimmed(), q.Value(1).toString().trimmed()});
    } catch (const TDbError &) {
    }
    return items;
}

QList<TRef> Warehouses(Tdm &dm) {
    // With no ORDER BY, the list comes in whatever order the database returns.
    return KeyNames(dm, QStringLiteral("SELECT ID, CKName FROM ZlCKInfo"));
}

QStringList WarehouseItems(Tdm &dm) {
    QStringList items;
    for (const TRef &r : Warehouses(dm))
        items << r.Text();
    return items;
}

QList<TRef> Departments(Tdm &dm) {
    return KeyNames(dm, QStringLiteral("SELECT MainID, ClassName FROM ZlEmployeeClass ORDER BY MainID"));
}

std::optional<TPartnerInfo> PartnerInfo(Tdm &dm, const QString &code) {
    try {
        TQuery q(
            dm.ADOCon(),
            QStringLiteral("SELECT CusAddr, CusPrice, CusPhone, CusMan FROM ZlCustom WHERE CusCode=:sCode"));
        // The code is trimmed; an unknown code and a database error both give nothing.
        q.Bind(QStringLiteral("sCode"), code.trimmed()).Exec();
        if (!q.Next())
            return std::nullopt;
        return TPartnerInfo{q.Text(QStringLiteral("CusAddr")).trimmed(),
                            q.Text(QStringLiteral("CusPhone")).trimmed(),
                            q.Text(QStringLiteral("CusMan")).trimmed(), q.Dec(QStringLiteral("CusPrice"))};
    } catch (const TDbError &) {
        return std::nullopt;
    }
}

QString MoneyText(const TDecimal &amount, const TNumberPatterns &patterns) {
    return FormatMoneyText(amount, patterns.Money);
}

// Every cell, the last included, ends with a tab, and the rows are joined by newlines with none
// after the last.
QString CopyText(const TBillTypeInfo &type, const QList<TBillLine> &lines) {
    QStringList out;
    QString titles;
    for (int i = 1; i < type.GridColumns.size(); ++i)
        titles += type.GridColumns[i].Title.trimmed() + QLatin1Char('\t');
    out << titles;
    for (const TBillLine &l : lines) {
        if (!l.HasGoods())
            continue;
        QString line;
        for (int i = 1; i < type.GridColumns.size(); ++i)
            line += TBillLines::Text(type, l, i).trimmed() + QLatin1Char('\t');
        out << line;
    }
    return out.join(QLatin1Char('\n'));
}

// Viewing, like any value outside the two cases, falls through to the view title.
QString WindowTitle(const TBillTypeInfo &type, TOpType opt) {
    switch (opt) {
    case TOpType::otAdd:
        return type.NewTitle;
    case TOpType::otEdit:
        return type.EditTitle;
    case TOpType::otView:
        break;
    }
    return type.ViewTitle;
}

// Starts from the struct's defaults (Save usable, Add and Audit not) and only hides the three
// buttons when viewing.
TEntryButtons Created(TOpType opt) {
    TEntryButtons b;
    b.Shown = opt != TOpType::otView;
    return b;
}

// A new bill can be saved, but it can be neither added again nor audited until it is saved.
TEntryButtons AfterNewBill(TEntryButtons b) {
    b.Add = false;
    b.Save = true;
    b.Audit = false;
    return b;
}

// After a save the bill can be audited and not saved again; Add keeps its state.
TEntryButtons AfterSave(TEntryButtons b) {
    b.Save = false;
    b.Audit = true;
    return b;
}

// Declining the audit finishes a new bill, so Add returns and Save goes; a bill being edited keeps
// its buttons.
TEntryButtons AfterDraft(TEntryButtons b, TOpType opt) {
    if (opt == TOpType::otAdd) {
        b.Add = true;
        b.Save = false;
    }
    return b;
}

// An audited bill can be neither saved nor audited again; only a new bill gets Add back.
TEntryButtons AfterAudit(TEntryButtons b, TOpType opt) {
    if (opt == TOpType::otAdd)
        b.Add = true;
    b.Save = false;
    b.Audit = false;
    return b;
}

bool IsStored(TOpType opt, const QStringList &savedCodes, const QString &code) {
    // Edited and viewed bills are always stored; a new bill is stored only when its trimmed code
    // is among the codes this window saved.
    return opt != TOpType::otAdd || savedCodes.contains(code.trimmed());
}

// Viewing disables all four items that change lines. A stored bill loses only clearing, and an
// unsaved new bill has nothing disabled.
QStringList DisabledMenuItems(TOpType opt, bool stored) {
    if (opt == TOpType::otView)
        return {QStringLiteral("mmAddSp"), QStringLiteral("mmAddRow"), QStringLiteral("mmDel"),
                QStringLiteral("mmClean")};
    if (stored)
        return {QStringLiteral("mmClean")};
    return {};
}

} // namespace TBillEntry
