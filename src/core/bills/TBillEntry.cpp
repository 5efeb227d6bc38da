#include "TBillEntry.h"

#include "../datastore/Common.h"
#include "../datastore/TQuery.h"
#include "../datastore/TGlobals.h"
#include "../shell/Tdm.h"

#include <optional>

namespace TBillEntry {

namespace {

QString Cell(const QStringList &row, int i) {
    return i >= 0 && i < row.size() ? row[i].trimmed() : QString();
}

void Put(QStringList &row, int column, const QString &text) {
    if (column < 0)
        return;
    while (row.size() <= column)
        row << QString();
    row[column] = text;
}

// What both goods fills begin with: nothing to do for an empty code or a row outside the grid,
// and a code on any line already refused (its stock row would otherwise be moved twice).
std::optional<TResult> BeforeFill(const QList<QStringList> &rows, int row, const QString &code, bool *filled) {
    if (filled)
        *filled = false;
    if (code.isEmpty() || row < 0 || row >= rows.size())
        return TResult::Success();
    for (const QStringList &r : rows)
        if (Cell(r, 1) == code)
            return TResult::Warn(TBillTexts::DuplicateLine);
    return std::nullopt;
}

// The goods columns of a line from a row that reads SpCode, SpName, SpKg and SpDw.
void PutGoods(QStringList &r, const TBillTypeInfo &type, const TQuery &q) {
    for (const char *field : {"SpCode", "SpName", "SpKg", "SpDw"})
        Put(r, type.GridIndexOf(QString::fromLatin1(field)), q.Text(QString::fromLatin1(field)).trimmed());
}

} // namespace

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

bool KeyAccepted(TKeyFilter filter, QChar c) {
    switch (filter) {
    case TKeyFilter::Any:
        return true;
    case TKeyFilter::Signed:
        if (c == QLatin1Char('-'))
            return true;
        [[fallthrough]];
    case TKeyFilter::Unsigned:
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.');
    }
    return false;
}

TResult FillGoods(Tdm &dm, const TBillTypeInfo &type, const QString &goodsKind, QList<QStringList> &rows,
                  int row, const QString &code, bool *filled) {
    const QString c = code.trimmed();
    if (const std::optional<TResult> done = BeforeFill(rows, row, c, filled))
        return *done;

    const QString kind = goodsKind.trimmed().toUpper();
    QString priceColumn;
    if (kind == QLatin1String("JH") || kind == QLatin1String("TH"))
        priceColumn = QStringLiteral("SpPrice");
    else if (kind == QLatin1String("SX") || kind == QLatin1String("ST"))
        priceColumn = QStringLiteral("SpOutPrice");
    else if (kind != QLatin1String("RK") && kind != QLatin1String("CK") && kind != QLatin1String("DB"))
        return TResult::Success();

    try {
        TQuery q(dm.ADOCon(),
                 QStringLiteral("SELECT SpCode, SpName, SpColor, SpKg, SpDw%1 FROM ZlSpInfo "
                                "WHERE SpCode=:sCode")
                     .arg(priceColumn.isEmpty() ? QString() : QStringLiteral(", ") + priceColumn));
        q.Bind(QStringLiteral("sCode"), c).Exec();
        if (!q.Next())
            return TResult::Success();
        QStringList &r = rows[row];
        PutGoods(r, type, q);
        Put(r, type.GridIndexOf(QStringLiteral("SpQty")), QStringLiteral("1"));
        if (!priceColumn.isEmpty())
            Put(r, type.GridIndexOf(QStringLiteral("SpPrice")), q.Dec(priceColumn).ToPlainText());
        if (filled)
            *filled = true;
        return TResult::Success();
    } catch (const TDbError &e) {
        return TResult::Fail(QStringLiteral("错误：") + e.Text());
    }
}

TResult FillCountedGoods(Tdm &dm, const TBillTypeInfo &type, const QString &warehouse, QList<QStringList> &rows,
                         int row, const QString &code, bool *filled) {
    const QString c = code.trimmed();
    if (const std::optional<TResult> done = BeforeFill(rows, row, c, filled))
        return *done;
    bool numeric = false;
    const int warehouseId = TextBefore(warehouse, QStringLiteral(")")).trimmed().toInt(&numeric);
    if (!numeric)
        return TResult::Warn(type.Msg.NoWarehouse);
    try {
        TQuery q(dm.ADOCon(), QStringLiteral("SELECT a.SpCode, a.SpName, a.SpKg, a.SpDw, b.SpCount FROM ZlSpInfo a, "
                                             "StockInfo b WHERE a.SpCode=b.SpCode AND a.SpCode=:sCode AND "
                                             "b.StockID=:iID"));
        q.Bind(QStringLiteral("sCode"), c).Bind(QStringLiteral("iID"), warehouseId).Exec();
        if (!q.Next())
            return TResult::Warn(TBillTexts::NoStockRow);
        QStringList &r = rows[row];
        PutGoods(r, type, q);
        Put(r, type.GridIndexOf(QStringLiteral("SpSysQty")), q.Dec(QStringLiteral("SpCount")).ToPlainText());
        if (filled)
            *filled = true;
        return TResult::Success();
    } catch (const TDbError &e) {
        return TResult::Fail(QStringLiteral("错误：") + e.Text());
    }
}

bool TakesScans(const TBillTypeInfo &type) {
    return type.Detail == TDetailLayout::GoodsWithPrice || type.Detail == TDetailLayout::GoodsWithoutPrice ||
           type.Detail == TDetailLayout::StockTaking;
}

TScanResult ScanGoods(Tdm &dm, const TBillTypeInfo &type, const QString &warehouse, QList<QStringList> &rows,
                      const QString &code) {
    TScanResult out;
    const QString c = code.trimmed();
    if (c.isEmpty() || !TakesScans(type))
        return out;
    const bool counting = type.Detail == TDetailLayout::StockTaking;
    const int qty = type.GridIndexOf(counting ? QStringLiteral("SpPDQty") : QStringLiteral("SpQty"));
    if (qty < 0)
        return out;

    // The bar code first: a goods code that is also another goods' bar code means the latter.
    QString goods;
    QString name;
    try {
        for (const char *field : {"SpSN", "SpCode"}) {
            TQuery q(dm.ADOCon(), QStringLiteral("SELECT SpCode, SpName FROM ZlSpInfo WHERE %1=:sCode ORDER BY SpCode")
                                      .arg(QString::fromLatin1(field)));
            q.Bind(QStringLiteral("sCode"), c).Exec();
            if (q.Next()) {
                goods = q.Text(QStringLiteral("SpCode")).trimmed();
                name = q.Text(QStringLiteral("SpName")).trimmed();
                break;
            }
        }
    } catch (const TDbError &e) {
        out.Result = TResult::Fail(QStringLiteral("错误：") + e.Text());
        return out;
    }
    if (goods.isEmpty()) {
        out.Result = TResult::Warn(ScanUnknown.arg(c));
        return out;
    }

    QList<QStringList> after = rows;
    int row = -1;
    for (int r = 0; r < after.size() && row < 0; ++r)
        if (Cell(after[r], 1) == goods)
            row = r;
    if (row >= 0) {
        const TBillLine line = TBillLines::FromRow(type, after[row]);
        Put(after[row], qty, (line.Number(qty).value_or(TDecimal()) + TDecimal::FromInt(1)).ToPlainText());
    } else {
        for (int r = 0; r < after.size() && row < 0; ++r)
            if (Cell(after[r], 1).isEmpty())
                row = r;
        if (row < 0) {
            QStringList added{QString::number(NextLineNumber(after))};
            while (added.size() < type.GridColumns.size())
                added << QString();
            after << added;
            row = int(after.size()) - 1;
        }
        bool filled = false;
        const TResult r = counting ? FillCountedGoods(dm, type, warehouse, after, row, goods, &filled)
                                   : FillGoods(dm, type, type.GoodsKind, after, row, goods, &filled);
        if (!r.Ok || !filled) {
            out.Result = r.Ok ? TResult::Warn(ScanUnknown.arg(c)) : r;
            return out;
        }
        if (counting)
            Put(after[row], qty, QStringLiteral("1"));
    }
    TBillStore::Recalc(type, after);
    rows = after;
    out.Row = row;
    out.Done = ScanAdded.arg(goods, name, type.GridColumns[qty].Title, Cell(rows[row], qty));
    return out;
}

// Every row of a key-and-name statement as "key)name". A failure leaves the list as far as it
// was read: the bill's check asks for a choice when none is made.
static QStringList KeyNameItems(Tdm &dm, const QString &sql) {
    QStringList items;
    try {
        TQuery q(dm.ADOCon(), sql);
        q.Exec();
        while (q.Next())
            items << q.Value(0).toString().trimmed() + QLatin1Char(')') + q.Value(1).toString().trimmed();
    } catch (const TDbError &) {
    }
    return items;
}

QStringList WarehouseItems(Tdm &dm) {
    return KeyNameItems(dm, QStringLiteral("SELECT ID, CKName FROM ZlCKInfo"));
}

QStringList DepartmentItems(Tdm &dm) {
    return KeyNameItems(dm, QStringLiteral("SELECT MainID, ClassName FROM ZlEmployeeClass ORDER BY MainID"));
}

std::optional<TPartnerInfo> PartnerInfo(Tdm &dm, const QString &code) {
    try {
        TQuery q(
            dm.ADOCon(),
            QStringLiteral("SELECT CusAddr, CusPrice, CusPhone, CusMan FROM ZlCustom WHERE CusCode=:sCode"));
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

QString MoneyText(const TDecimal &amount) {
    return FormatMoneyText(amount, ActiveSession().sMoneyFormat);
}

QString CopyText(const QStringList &titles, const QList<QStringList> &rows) {
    QStringList lines;
    auto add = [&lines](const QStringList &row) {
        if (Cell(row, 1).isEmpty())
            return;
        QString line;
        for (int i = 1; i < row.size(); ++i)
            line += row[i].trimmed() + QLatin1Char('\t');
        lines << line;
    };
    add(titles);
    for (const QStringList &r : rows)
        add(r);
    return lines.join(QLatin1Char('\n'));
}

int NextLineNumber(const QList<QStringList> &rows) {
    if (rows.isEmpty())
        return 1;
    bool ok = false;
    const int last = Cell(rows.last(), 0).toInt(&ok);
    return ok ? last + 1 : int(rows.size()) + 1;
}

QList<QStringList> ClearedRows(const TBillTypeInfo &type, int count) {
    return TBillStore::GridRows(type, {}, count);
}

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

TEntryButtons Created(TOpType opt) {
    TEntryButtons b;
    b.Shown = opt != TOpType::otView;
    return b;
}

TEntryButtons AfterNewBill(TEntryButtons b) {
    b.Add = false;
    b.Save = true;
    b.Audit = false;
    return b;
}

TEntryButtons AfterSave(TEntryButtons b) {
    b.Save = false;
    b.Audit = true;
    return b;
}

TEntryButtons AfterDraft(TEntryButtons b, TOpType opt) {
    if (opt == TOpType::otAdd) {
        b.Add = true;
        b.Save = false;
    }
    return b;
}

TEntryButtons AfterAudit(TEntryButtons b, TOpType opt) {
    if (opt == TOpType::otAdd)
        b.Add = true;
    b.Save = false;
    b.Audit = false;
    return b;
}

bool IsStored(TOpType opt, const QStringList &savedCodes, const QString &code) {
    return opt != TOpType::otAdd || savedCodes.contains(code.trimmed());
}

QStringList DisabledMenuItems(TOpType opt, bool stored) {
    if (opt == TOpType::otView)
        return {QStringLiteral("mmAddSp"), QStringLiteral("mmAddRow"), QStringLiteral("mmDel"),
                QStringLiteral("mmClean")};
    if (stored)
        return {QStringLiteral("mmClean")};
    return {};
}

} // namespace TBillEntry
