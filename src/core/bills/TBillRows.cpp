/*
 * Turns a bill type's header and lines into the column/value lists a save writes, reads a stored
 * bill back into a draft, and tells whether two drafts, or a draft and the stored bill, would
 * write the same. HeaderValues and LineValues build the values by schema column name; Read and
 * StoredLines run queries and fill a TBillDraft, goods lines getting their unit, rate and unit
 * count back, and AddUnits listing the units a line may switch to. SameHeader, SameAsStored and
 * SameWrites compare by passing both sides through the same builders and SameValue, so they judge
 * by what would be written. Refusals are thrown as TDbError.
 */
#include "TBillRows.h"

#include "../catalogue/TSchema.h"
#include "../datastore/Common.h"
#include "../datastore/TClock.h"
#include "../datastore/TQuery.h"
#include "../shell/Tdm.h"
#include "../basedata/TGoodsUnits.h"

#include <QSet>

namespace {

// Count and Price cells have their own patterns; every other kind, Text included, takes the money
// pattern.
QString PatternOf(TCellKind kind, const TNumberPatterns &p) {
    switch (kind) {
    case TCellKind::Count:
        return p.Count;
    case TCellKind::Price:
        return p.Price;
    default:
        return p.Money;
    }
}

// A stored number for the grid. The pattern's decimals are a minimum: a value it would round is
// shown with the decimals it has, so that saving the bill again never changes it.
QString Display(const TDecimal &d, TCellKind kind, const TNumberPatterns *patterns) {
    // Without patterns (a read as stored) the number is shown plain.
    if (!patterns)
        return d.ToPlainText();
    const QString pattern = PatternOf(kind, *patterns);
    // Example: pattern "0.00" and 1.235: Round(2) gives 1.24, which differs, so decimals becomes
    // 3, where Round(3) equals the value and it shows as "1.235". The loop stops at 4 decimals
    // whatever remains.
    int decimals = TDecimal::DecimalsOfPattern(pattern);
    while (decimals < 4 && d.Round(decimals) != d)
        ++decimals;
    // Thousands separators are used only when the column's pattern has a comma.
    return FormatMoneyText(d, QStringLiteral("0.") + QString(decimals, QLatin1Char('0')),
                           pattern.contains(QLatin1Char(',')));
}

// Money and Double columns are stored as exact decimal text; see LineValues and StoredValues.
bool IsNumeric(TColType t) {
    return t == TColType::Money || t == TColType::Double;
}

// Integer and Counter columns take keys as numbers, through KeyValue.
bool IsInteger(TColType t) {
    return t == TColType::Integer || t == TColType::Counter;
}

// A NULL that keeps the string type, so a missing decimal binds as a typed NULL.
QVariant NullText() {
    return QVariant(QMetaType::fromType<QString>());
}

// A NULL of int type, for an integer key that is not a number.
QVariant NullInt() {
    return QVariant(QMetaType::fromType<int>());
}

// A key into its column: a number for integer columns (NULL when the key is none), the text
// otherwise.
QVariant KeyValue(const TColumnDef &c, const QString &key) {
    // Example: "12" in an integer column gives 12; "" or "abc" gives a NULL int; in a text column
    // the key is kept as given.
    if (!IsInteger(c.Type))
        return key;
    bool ok = false;
    const int id = key.toInt(&ok);
    return ok ? QVariant(id) : NullInt();
}

// Stored and entered values compared as the column's kind holds them.
bool SameValue(TColType type, const QVariant &stored, const QVariant &entered) {
    // Decimals compare by value, so "1.50" equals "1.5"; integers treat NULL as equal only to
    // NULL; dates compare by day alone; text and anything unlisted by trimmed string.
    switch (type) {
    case TColType::Money:
    case TColType::Double:
        return TDecimal::FromVariant(stored) == TDecimal::FromVariant(entered);
    case TColType::Integer:
    case TColType::Counter:
        if (stored.isNull() || entered.isNull())
            return stored.isNull() == entered.isNull();
        return stored.toLongLong() == entered.toLongLong();
    case TColType::YesNo:
        return stored.toBool() == entered.toBool();
    case TColType::DateTime:
        return TDialect::ToDateTime(stored).date() == TDialect::ToDateTime(entered).date();
    case TColType::Text:
        break;
    }
    return stored.toString().trimmed() == entered.toString().trimmed();
}

// The layouts whose lines carry goods and so get the unit columns.
bool GoodsLines(const TBillTypeInfo &type) {
    return type.Detail == TDetailLayout::GoodsWithPrice || type.Detail == TDetailLayout::GoodsWithoutPrice ||
           type.Detail == TDetailLayout::StockTaking;
}

// An absent decimal is written as a typed NULL, a present one as its SQL text.
QVariant DecimalValue(const std::optional<TDecimal> &d) {
    return d ? QVariant(d->ToSqlText()) : NullText();
}

// A goods line's values as the grid gives them, made what is stored: SpQty the count in the base
// unit (a stock-taking's counted quantity SpPDQty too), SpPrice per base unit, and the unit, its
// factor, the count and the price in it beside them. A line in the base unit stores the same as
// before units were kept, besides the unit columns.
void StoreUnit(const TBillTypeInfo &type, const TBillLine &line, QList<TBillRows::TColValue> &values) {
    if (!GoodsLines(type))
        return;
    // Replaces a value already in the list (column names matched without case) and appends
    // otherwise, so a grid column such as SpQty ends up there once, holding the base-unit count.
    auto set = [&values](const QString &column, const QVariant &value) {
        for (TBillRows::TColValue &v : values)
            if (v.Column.compare(column, Qt::CaseInsensitive) == 0) {
                v.Value = value;
                return;
            }
        values.append({column, value});
    };
    const bool counting = type.Detail == TDetailLayout::StockTaking;
    // A stock-taking line's quantity in its unit is the counted one, not Qty.
    const TLineNumber &inUnit = counting ? line.Counted : line.Qty;
    // A blank pack unit falls back to the item's own unit.
    const QString unit = line.PackUnit.trimmed().isEmpty() ? line.Item.Unit.trimmed() : line.PackUnit.trimmed();
    set(QStringLiteral("SpUnit"), unit);
    set(QStringLiteral("SpRate"), line.Rate.ToSqlText());
    set(QStringLiteral("SpUnitQty"), DecimalValue(inUnit.Value));
    // The base-unit count goes to SpPDQty for a stock-taking and to SpQty otherwise, so exactly
    // one of them is written.
    if (counting)
        set(QStringLiteral("SpPDQty"), DecimalValue(TBillLines::BaseCount(line, line.Counted)));
    else
        set(QStringLiteral("SpQty"), DecimalValue(TBillLines::BaseCount(line, line.Qty)));
    // Only a priced goods layout writes prices.
    if (type.Detail != TDetailLayout::GoodsWithPrice)
        return;
    set(QStringLiteral("SpUnitPrice"), DecimalValue(line.Price.Value));
    // Example: 24 per box at rate 12 stores SpUnitPrice 24 and SpPrice 2. A rate of 1 or 0, or no
    // price, stores the typed price unchanged, so a zero rate is never divided by.
    const bool base = line.Rate == TDecimal::FromInt(1);
    set(QStringLiteral("SpPrice"), DecimalValue(line.Price.Value && !base && line.Rate != TDecimal()
                                                    ? std::optional<TDecimal>(*line.Price.Value / line.Rate)
                                                    : line.Price.Value));
}

} // namespace

// Both references are kept, so dm and type must outlive this object.
TBillRows::TBillRows(Tdm &dm, const TBillTypeInfo &type) : FDm(dm), FType(type) {}

// The refusal names the line's number, the column's title and the cell's trimmed text.
QString TBillRows::NotANumber(const TBillTypeInfo &type, const TBillLine &line, int column) {
    return QStringLiteral("表格第%1行“%2”的内容“%3”不是有效的数字。")
        .arg(line.SH)
        .arg(type.GridColumns[column].Title, TBillLines::Text(type, line, column).trimmed());
}

// The first cell of a goods line that holds text where a number belongs (text input only: the
// window's grid takes numbers alone).
int TBillRows::InvalidNumberColumn(const TBillTypeInfo &type, const TBillLine &line) {
    // Column 0 holds the line number and is skipped, so a found column is always at least 1, which
    // LineValues relies on when it tests for a result above 0.
    for (int i = 1; i < type.GridColumns.size(); ++i)
        if (type.GridColumns[i].Kind != TCellKind::Text && TBillLines::Invalid(type, line, i))
            return i;
    return -1;
}

std::optional<TRef> TBillRows::ResolvedPartner(const TRef &partner) const {
    // A lookup happens only when the partner column is DeptID, a partner was given and its key is
    // blank; any other partner is returned as it is.
    const bool department = FType.PartnerKeyColumn.compare(QLatin1String("DeptID"), Qt::CaseInsensitive) == 0;
    if (!department || partner.IsEmpty() || !partner.Key.trimmed().isEmpty())
        return partner;
    // A department typed by name: the department of that name, or none.
    TQuery q(
        FDm.ADOCon(),
        QStringLiteral("SELECT MainID, ClassName FROM ZlEmployeeClass WHERE ClassName=:n ORDER BY MainID"));
    // Among departments of the same name the lowest MainID wins, through the ORDER BY.
    q.Bind(QStringLiteral("n"), partner.Name.trimmed()).Exec();
    if (!q.Next())
        return std::nullopt;
    return TRef{q.Value(0).toString().trimmed(), q.Value(1).toString().trimmed()};
}

QList<TBillRows::TColValue> TBillRows::HeaderValues(const TBillDraft &bill, bool isNew, const QString &code,
                                                    const TDecimal &total, const TDecimal &geted) const {
    // put and putKey skip names that are empty or that the table lacks, so a type without, say, a
    // note column writes nothing for it; they also take the schema's spelling of the column name.
    const TTableDef *table = TSchema::FindTable(FType.Table);
    QList<TColValue> v;
    auto column = [table](const QString &name) { return name.isEmpty() ? nullptr : table->Column(name); };
    auto put = [&](const QString &name, const QVariant &value) {
        if (const TColumnDef *c = column(name))
            v.append({c->Name, value});
    };
    auto putText = [&](const QString &name, const QString &text) { put(name, text.trimmed()); };
    auto putKey = [&](const QString &name, const QString &key) {
        if (const TColumnDef *c = column(name))
            v.append({c->Name, KeyValue(*c, key)});
    };

    const QDateTime now = TClock::Now();
    // A draft without a valid date is saved with today's date.
    const QDate day = bill.Date.isValid() ? bill.Date : now.date();
    const TDialect &d = FDm.Dialect();
    if (isNew)
        put(QStringLiteral("BillCode"), code);
    // The business date is a day; the time of the picker is not part of it.
    put(QStringLiteral("dDate"), d.DateTimeValue(QDateTime(day, QTime(0, 0))));
    putText(FType.HandlerColumn, bill.Handler.Name);
    // Nothing comes back only for a department name that matches no department.
    const std::optional<TRef> partner = ResolvedPartner(bill.Partner);
    // A department typed by a name no department has is never stored as no department.
    if (!partner)
        throw TDbError(TBillTexts::UnknownDepartment.arg(bill.Partner.Name.trimmed()));
    putKey(FType.PartnerKeyColumn, partner->Key.trimmed());
    putText(FType.PartnerNameColumn, partner->Name);
    putText(QStringLiteral("UnitAddr"), bill.PartnerAddr);
    putText(QStringLiteral("UnitPhone"), bill.PartnerPhone);
    putText(QStringLiteral("UnitMan"), bill.PartnerMan);
    putKey(FType.WarehouseColumn, bill.Warehouse.Key.trimmed());
    putText(FType.WarehouseNameColumn, bill.Warehouse.Name);
    putKey(FType.OutWarehouseColumn, bill.OutWarehouse.Key.trimmed());
    putText(FType.OutWarehouseNameColumn, bill.OutWarehouse.Name);
    putText(FType.SourceCodeColumn, bill.SourceCode);
    putText(FType.NoteColumn, bill.Note);
    putText(FType.RemarkColumn, bill.Remark);
    // The bank columns are written only when the table has BankID; an account key that is not a
    // number is stored as -1.
    if (column(QStringLiteral("BankID"))) {
        bool ok = false;
        const int id = bill.Account.Key.trimmed().toInt(&ok);
        put(QStringLiteral("BankID"), ok ? id : -1);
        put(QStringLiteral("BankName"), bill.Account.Name.trimmed());
        put(QStringLiteral("BankCode"), bill.Account.Card.trimmed());
    }
    put(FType.TotalColumn, total.ToSqlText());
    // When the total column is GetedMoney itself, a new bill does not reset it to zero, which
    // would write that column a second time after the total.
    const bool settledAmount =
        FType.TotalColumn.compare(QLatin1String("GetedMoney"), Qt::CaseInsensitive) != 0;
    if (isNew && settledAmount)
        put(QStringLiteral("GetedMoney"), TDecimal().ToSqlText());
    // The open amount follows the total on every save, not only the first.
    put(QStringLiteral("NotGetMoney"), (total - geted).ToSqlText());
    // The invoice box is never shown, so it is always saved empty.
    put(QStringLiteral("IsFp"), false);
    put(QStringLiteral("FpCode"), QString());
    // The user of the current session is recorded as the operator on every save.
    put(QStringLiteral("OperMan"), FDm.Session().sUserName.trimmed());
    // InputDate and the three state flags are written only on the first save; LastDate on each
    // one.
    if (isNew)
        put(QStringLiteral("InputDate"), d.DateTimeValue(now));
    put(QStringLiteral("LastDate"), d.DateTimeValue(now));
    if (isNew) {
        put(QStringLiteral("IsSH"), false);
        put(QStringLiteral("IsOver"), false);
        put(QStringLiteral("IsPrint"), false);
    }
    return v;
}

QList<TBillRows::TLineValues> TBillRows::LineValues(const TBillDraft &bill) const {
    // The one column whose value is derived from the others, recomputed below instead of taken as
    // typed.
    const TTableDef *detail = TSchema::FindTable(FType.DetailTable());
    const int computed = TBillLines::ComputedColumn(FType);
    QList<TLineValues> lines;
    // Line numbers already seen, to refuse a repeated one.
    QSet<int> numbers;
    for (const TBillLine &line : bill.Lines) {
        // Lines are written only for a type with a line key column, and only lines that hold
        // goods.
        if (FType.LineKeyColumn < 0 || !line.HasGoods())
            continue;
        // Numbers are checked before the blank test, so a line with goods but a blank key still
        // throws when a cell is not a number.
        if (const int bad = InvalidNumberColumn(FType, line); bad > 0)
            throw TDbError(NotANumber(FType, line, bad));
        // A line whose key cell is blank is dropped without an error.
        if (TBillLines::Blank(FType, line, FType.LineKeyColumn, bill.Patterns))
            continue;
        // Example: lines numbered 1, 3, 3 throw on the second 3; a line numbered 0 throws as no
        // line number.
        const int sh = line.SH;
        if (sh <= 0)
            throw TDbError(
                QStringLiteral("表格中的序号“%1”不是有效的行号。").arg(TBillLines::Text(FType, line, 0)));
        if (numbers.contains(sh))
            throw TDbError(QStringLiteral("表格中的序号 %1 重复。").arg(sh));
        numbers.insert(sh);
        TLineValues values{sh, {}};
        // Grid columns from 1 on, skipping those that map to no detail column; the order here is
        // the order StoredValues and the comparisons rely on.
        for (int i = 1; i < FType.GridColumns.size(); ++i) {
            const TGridColumn &g = FType.GridColumns[i];
            const TColumnDef *c = g.Field.isEmpty() ? nullptr : detail->Column(g.Field);
            if (!c)
                continue;
            QVariant value;
            if (i == computed) {
                // What the grid shows is what is stored: computed again from the typed operands.
                const auto v = TBillLines::Computed(FType, line, bill.Patterns);
                value = v ? QVariant(v->ToSqlText()) : NullText();
            } else if (IsNumeric(c->Type)) {
                const auto v = TBillLines::Value(FType, line, i);
                value = v ? QVariant(v->ToSqlText()) : NullText();
            } else if (IsInteger(c->Type)) {
                value = KeyValue(*c, TBillLines::Text(FType, line, i).trimmed());
            } else {
                value = TBillLines::Text(FType, line, i).trimmed();
            }
            values.Values.append({c->Name, value});
        }
        // The unit columns come last, replacing the grid's SpQty or SpPDQty and SpPrice with
        // base-unit values.
        StoreUnit(FType, line, values.Values);
        lines << values;
    }
    return lines;
}

std::optional<TSavedBill> TBillRows::Read(const QString &code, bool forWindow) const {
    // The code is trimmed here and the same trimmed code is used for the lines.
    const QString c = code.trimmed();
    TQuery h(FDm.ADOCon(),
             FDm.Dialect().FirstRow(QStringLiteral("SELECT * FROM %1 WHERE BillCode=:c").arg(FType.Table)));
    h.Bind(QStringLiteral("c"), c).Exec();
    if (!h.Next())
        return std::nullopt;
    const TTableDef *table = TSchema::FindTable(FType.Table);
    // A column that is unnamed or missing from the table reads as empty text.
    auto text = [&](const QString &column) {
        return column.isEmpty() || !table->Column(column) ? QString() : h.Text(column).trimmed();
    };
    // The window shows a warehouse by its name now (none when it no longer exists); as stored,
    // it is the key and the name the bill keeps.
    auto warehouse = [&](const QString &column, const QString &nameColumn) -> TRef {
        // A column that is unnamed, missing or NULL gives an empty reference; a read as stored
        // gives the key and the name the bill kept.
        if (column.isEmpty() || !table->Column(column) || h.Value(column).isNull())
            return {};
        if (!forWindow)
            return {text(column), text(nameColumn)};
        TQuery w(FDm.ADOCon(), QStringLiteral("SELECT ID, CKName FROM ZlCKInfo WHERE ID=:i"));
        w.Bind(QStringLiteral("i"), h.Value(column).toInt()).Exec();
        if (!w.Next())
            return {};
        return {w.Text(QStringLiteral("ID")).trimmed(), w.Text(QStringLiteral("CKName")).trimmed()};
    };

    TSavedBill saved;
    TBillDraft &b = saved.Input;
    b.Code = h.Text(QStringLiteral("BillCode")).trimmed();
    // Only the day of the stored date is kept.
    b.Date = TDialect::ToDateTime(h.Value(QStringLiteral("dDate"))).date();
    // The handler is kept by name alone, with no key.
    b.Handler = {QString(), text(FType.HandlerColumn)};
    b.Partner = {text(FType.PartnerKeyColumn), text(FType.PartnerNameColumn)};
    b.PartnerAddr = text(QStringLiteral("UnitAddr"));
    b.PartnerPhone = text(QStringLiteral("UnitPhone"));
    b.PartnerMan = text(QStringLiteral("UnitMan"));
    b.Warehouse = warehouse(FType.WarehouseColumn, FType.WarehouseNameColumn);
    b.OutWarehouse = warehouse(FType.OutWarehouseColumn, FType.OutWarehouseNameColumn);
    b.SourceCode = text(FType.SourceCodeColumn);
    b.Note = text(FType.NoteColumn);
    b.Remark = text(FType.RemarkColumn);
    if (table->Column(QStringLiteral("BankID"))) {
        b.Account.Key = text(QStringLiteral("BankID"));
        b.Account.Name = text(QStringLiteral("BankName"));
        b.Account.Card = text(QStringLiteral("BankCode"));
    }
    // IsSH is read as the audited state.
    saved.Audited = h.Value(QStringLiteral("IsSH")).toBool();
    // A type with no total column leaves the total at its default.
    if (!FType.TotalColumn.isEmpty())
        saved.Total = h.Dec(FType.TotalColumn);

    // BillVersion is carried in the draft, and the session's number patterns are set on it.
    b.Version = h.Value(QStringLiteral("BillVersion")).toLongLong();
    b.Patterns = FDm.Session().Patterns();
    // Numbers are shown with patterns only when reading for the window and the type loads them so.
    b.Lines = StoredLines(c, forWindow && FType.LoadWithPatterns);
    return saved;
}

QList<TBillLine> TBillRows::StoredLines(const QString &code, bool patterns) const {
    QList<TBillLine> lines;
    QStringList codes;
    const TNumberPatterns shown = FDm.Session().Patterns();
    TQuery l(FDm.ADOCon(),
             QStringLiteral("SELECT * FROM %1 WHERE BillCode=:c ORDER BY SH ASC").arg(FType.DetailTable()));
    l.Bind(QStringLiteral("c"), code).Exec();
    // Lines come in ascending SH order.
    while (l.Next()) {
        TBillLine line;
        line.SH = l.Value(QStringLiteral("SH")).toInt();
        for (int i = 1; i < FType.GridColumns.size(); ++i) {
            const TGridColumn &g = FType.GridColumns[i];
            if (g.Field.isEmpty())
                continue;
            const QVariant v = l.Value(g.Field);
            // A grid field fills either a text slot or a number slot of the line; a NULL number
            // leaves its slot untouched.
            if (QString *t = line.Text(g.Line)) {
                *t = v.toString().trimmed();
            } else if (TLineNumber *n = line.Number(g.Line); n && !v.isNull()) {
                const TDecimal d = TDecimal::FromVariant(v);
                *n = {d, Display(d, g.Kind, patterns ? &shown : nullptr)};
            }
        }
        // Goods lines get their unit back; the grid fields read above hold base-unit values, which
        // the unit values then replace.
        if (GoodsLines(FType)) {
            // The count and price in the line's unit; a line stored before units were kept is
            // in the base unit.
            const bool counting = FType.Detail == TDetailLayout::StockTaking;
            const QVariant unitQty = l.Value(QStringLiteral("SpUnitQty"));
            const QVariant rate = l.Value(QStringLiteral("SpRate"));
            line.PackUnit = l.Text(QStringLiteral("SpUnit")).trimmed();
            // A line stored with no unit takes the item's unit.
            if (line.PackUnit.isEmpty())
                line.PackUnit = line.Item.Unit;
            // A NULL rate means the base unit, rate 1.
            line.Rate = rate.isNull() ? TDecimal::FromInt(1) : TDecimal::FromVariant(rate);
            const int qtyColumn = FType.GridIndexOf(counting ? QStringLiteral("SpPDQty") : QStringLiteral("SpQty"));
            // Example: SpQty 24 and SpUnitQty 2 boxes at rate 12: the grid's quantity becomes 2,
            // as it was typed.
            if (!unitQty.isNull() && qtyColumn > 0) {
                const TDecimal d = TDecimal::FromVariant(unitQty);
                *line.Number(FType.GridColumns[qtyColumn].Line) = {
                    d, Display(d, FType.GridColumns[qtyColumn].Kind, patterns ? &shown : nullptr)};
            }
            const int priceColumn = FType.GridIndexOf(QStringLiteral("SpPrice"));
            // The stored unit price replaces the per-base-unit price read from SpPrice.
            if (priceColumn > 0 && !l.Value(QStringLiteral("SpUnitPrice")).isNull()) {
                const TDecimal d = l.Dec(QStringLiteral("SpUnitPrice"));
                line.Price = {d, Display(d, FType.GridColumns[priceColumn].Kind, patterns ? &shown : nullptr)};
            }
            // Item codes are collected so the units of every goods line are read in one call.
            codes << line.Item.Code;
        }
        lines << line;
    }
    if (!codes.isEmpty())
        AddUnits(lines, TGoodsUnits::ReadMany(FDm, codes));
    return lines;
}

void TBillRows::AddUnits(QList<TBillLine> &lines, const QHash<QString, QList<TGoodsUnit>> &units) {
    for (TBillLine &line : lines) {
        // The base unit with rate 1 comes first, then the goods' further units found by trimmed
        // code; a code with no entry adds none.
        line.Units = {TLineUnit{line.Item.Unit, TDecimal::FromInt(1), std::nullopt}};
        for (const TGoodsUnit &u : units.value(line.Item.Code.trimmed()))
            line.Units << TLineUnit{u.Name, u.Rate, std::nullopt};
        // A unit the line keeps that the goods no longer list (the base unit renamed) stays
        // choosable for the line as stored.
        bool listed = false;
        // A unit counts as listed only when both its name and its rate match the line's.
        for (const TLineUnit &u : line.Units)
            listed = listed || (u.Name == line.PackUnit && u.Rate == line.Rate);
        if (!listed)
            line.Units << TLineUnit{line.PackUnit, line.Rate, std::nullopt};
    }
}

bool TBillRows::SameHeader(const TBillDraft &bill, const TBillDraft &other, const TDecimal &otherTotal) const {
    const QString code = bill.Code.trimmed();
    const TTableDef *table = TSchema::FindTable(FType.Table);
    // What a save would rewrite anyway whatever the window holds is left out.
    static const QStringList bookkeeping = {"OperMan", "LastDate", "NotGetMoney", "IsFp", "FpCode"};
    // Both sides are built with isNew false and nothing settled, so only what the window can
    // change is compared, position by position.
    const QList<TColValue> mine = HeaderValues(bill, false, code, bill.Total(FType), TDecimal());
    const QList<TColValue> theirs = HeaderValues(other, false, code, otherTotal, TDecimal());
    if (mine.size() != theirs.size())
        return false;
    for (int i = 0; i < mine.size(); ++i) {
        const TColValue &cv = mine[i];
        if (bookkeeping.contains(cv.Column, Qt::CaseInsensitive))
            continue;
        // Values are compared by the table column's type, so "1.50" against "1.5" is no change.
        if (!SameValue(table->Column(cv.Column)->Type, theirs[i].Value, cv.Value))
            return false;
    }
    return true;
}

bool TBillRows::SameAsStored(const TBillDraft &bill) const {
    // Read as stored: warehouses by the kept key and name, numbers plain.
    const std::optional<TSavedBill> stored = Read(bill.Code.trimmed(), false);
    if (!stored || !SameHeader(bill, stored->Input, stored->Total))
        return false;
    const TTableDef *detail = TSchema::FindTable(FType.DetailTable());
    const QList<TLineValues> lines = LineValues(bill);
    // Each stored line is matched to the draft's line by SH; when two draft lines share a number,
    // the last one is used.
    for (const TBillLine &s : stored->Input.Lines) {
        const TLineValues *line = nullptr;
        for (const TLineValues &x : lines)
            if (x.SH == s.SH)
                line = &x;
        // A stored line the window would not save (its code was cleared) would still be audited.
        if (!line)
            return false;
        const QList<TColValue> was = StoredValues(s);
        // Values are compared up to the shorter list, in the order both builders give them.
        for (int i = 0; i < line->Values.size() && i < was.size(); ++i)
            if (!SameValue(detail->Column(was[i].Column)->Type, was[i].Value, line->Values[i].Value))
                return false;
    }
    // Lines match one to one only when the counts are equal, so an extra draft line makes this
    // false.
    return stored->Input.Lines.size() == lines.size();
}

bool TBillRows::SameWrites(const TBillDraft &bill, const TBillDraft &other) const {
    // The other draft's total is computed from its own lines.
    if (!SameHeader(bill, other, other.Total(FType)))
        return false;
    const TTableDef *detail = TSchema::FindTable(FType.DetailTable());
    const QList<TLineValues> mine = LineValues(bill);
    const QList<TLineValues> theirs = LineValues(other);
    if (mine.size() != theirs.size())
        return false;
    for (int l = 0; l < mine.size(); ++l) {
        // Lines are compared in order, by number and by how many values each writes.
        if (mine[l].SH != theirs[l].SH || mine[l].Values.size() != theirs[l].Values.size())
            return false;
        for (int i = 0; i < mine[l].Values.size(); ++i) {
            const TColValue &cv = mine[l].Values[i];
            const TColumnDef *c = detail->Column(cv.Column);
            // A column the detail table lacks is compared as text.
            if (!SameValue(c ? c->Type : TColType::Text, theirs[l].Values[i].Value, cv.Value))
                return false;
        }
    }
    return true;
}

// The stored line's values without LineValues' checks, and with the computed column taken as
// stored rather than worked out again.
QList<TBillRows::TColValue> TBillRows::StoredValues(const TBillLine &line) const {
    const TTableDef *detail = TSchema::FindTable(FType.DetailTable());
    QList<TColValue> values;
    for (int i = 1; i < FType.GridColumns.size(); ++i) {
        const TGridColumn &g = FType.GridColumns[i];
        const TColumnDef *c = g.Field.isEmpty() ? nullptr : detail->Column(g.Field);
        if (!c)
            continue;
        if (IsNumeric(c->Type)) {
            const auto v = TBillLines::Value(FType, line, i);
            values.append({c->Name, v ? QVariant(v->ToSqlText()) : NullText()});
        } else if (IsInteger(c->Type)) {
            values.append({c->Name, KeyValue(*c, TBillLines::Text(FType, line, i).trimmed())});
        } else {
            values.append({c->Name, TBillLines::Text(FType, line, i).trimmed()});
        }
    }
    StoreUnit(FType, line, values);
    return values;
}
