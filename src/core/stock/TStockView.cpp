#include "TStockView.h"

#include "../datastore/Common.h"
#include "../datastore/TDecimal.h"
#include "../datastore/TDialect.h"
#include "../basedata/TGoodsUnits.h"

#include <QRegularExpression>

namespace TStockView {

namespace {
// The warehouse's name and the goods' brand, limits and bar code are looked up for the rows
// shown only: counting and summing the rows of a condition read the stock rows alone.
const QString Join = QStringLiteral(" WHERE 1=1 ");

// The key of a "id)name" text, or -1 (no warehouse has it) when it has none.
int WarehouseKey(const QString &text) {
    const qsizetype at = text.indexOf(QLatin1Char(')'));
    bool ok = false;
    const int id = (at < 0 ? QString() : text.left(at).trimmed()).toInt(&ok);
    return ok ? id : -1;
}

struct TField {
    const char *Caption;
    const char *Column;
};
constexpr TField Fields[] = {{"商品编码", "b.SpCode"}, {"商品名称", "b.SpName"}, {"规格型号", "b.SpKg"},
                             {"计量单位", "b.SpDW"},   {"颜色", "b.SpColor"}};
} // namespace

TRowQuery Rows(const TDialect &d) {
    // The columns looked up for each stock row: (table alias, table, its key = the stock row's
    // column, the column read).
    struct TLookUp {
        const char *Alias, *Table, *Key, *On, *Column;
    };
    static constexpr TLookUp lookUps[] = {{"c", "ZlCKInfo", "ID", "StockID", "CKName"},
                                          {"a", "ZlSpInfo", "SpCode", "SpCode", "SpPinPai"},
                                          {"a", "ZlSpInfo", "SpCode", "SpCode", "SpLow"},
                                          {"a", "ZlSpInfo", "SpCode", "SpCode", "SpHi"},
                                          {"a", "ZlSpInfo", "SpCode", "SpCode", "SpSN"}};
    // Pages look each up per shown row, so that counting and summing read the stock rows alone;
    // every row at once (export, printing) reads them through joins (each key unique, so the
    // rows are the same), which the server runs once for all rows instead of once per row.
    QStringList perRow, joined, joins;
    for (const TLookUp &l : lookUps) {
        const QString own = QString::fromLatin1(l.Alias), table = QString::fromLatin1(l.Table),
                      key = QString::fromLatin1(l.Key), on = QString::fromLatin1(l.On),
                      column = QString::fromLatin1(l.Column), alias = QStringLiteral("wms_") + own;
        perRow << QStringLiteral("(SELECT %1.%5 FROM %2 %1 WHERE %1.%3=b.%4) AS %5").arg(own, table, key, on, column);
        joined << QStringLiteral("%1.%2 AS %2").arg(alias, column);
        const QString join = QStringLiteral(" LEFT JOIN %1 %2 ON %2.%3=b.%4").arg(table, alias, key, on);
        if (!joins.contains(join))
            joins << join;
    }
    // The goods' unit cost: per row one sum over the goods' few stock rows; at once one grouped
    // pass over every stock row.
    const QString ownCost =
        QStringLiteral("(SELECT %1 FROM StockInfo wms_s WHERE wms_s.SpCode=b.SpCode)").arg(UnitCostOf(QStringLiteral("wms_s")));
    const QString value = QStringLiteral("%1 AS UnitCost, ROUND(b.SpCount*%1, 4) AS StockMoney");
    // The goods' further units as lines of "factor name" (UnitCounts makes the shown text of them):
    // pages look up the few units of each shown row; every row at once joins the units grouped
    // by goods once (on the server a third faster than a look-up per row). Counting and summing
    // the counts never read the units; the value's sum reads the whole form, whose grouped units
    // the server leaves out of the sum and the file reads once.
    const QString units = d.JoinedLines(
        QStringLiteral("CAST(wms_v.UnitRate AS varchar(40)) || ' ' || CAST(wms_v.UnitName AS varchar(50))"));
    const QString ownUnits = QStringLiteral("(SELECT %1 FROM ZlSpUnit wms_v WHERE wms_v.SpCode=b.SpCode)").arg(units);
    const auto select = [](const QStringList &looked, const QString &unitLines, const QString &cost,
                           const QString &from) -> QString {
        return QStringLiteral("SELECT b.StockID, b.SpCode, %1, b.SpName, b.SpKg, b.SpDW, b.SpCount, %2 AS UnitCount, %3 "
                              "FROM StockInfo b%4")
                   .arg(looked.join(QStringLiteral(", ")), unitLines, cost, from) +
               Join;
    };
    const QString unitLines =
        QStringLiteral("SELECT wms_v.SpCode, %1 AS Lines FROM ZlSpUnit wms_v GROUP BY wms_v.SpCode").arg(units);
    TRowQuery rows(select(perRow, ownUnits, value.arg(ownCost), QString()),
                   {QStringLiteral("StockID"), QStringLiteral("SpCode")},
                   select(joined, QStringLiteral("wms_u.Lines"), value.arg(QStringLiteral("COALESCE(wms_p.UnitCost, 0)")),
                          joins.join(QString()) +
                              QStringLiteral(" LEFT JOIN (%1) wms_p ON wms_p.SpCode=b.SpCode").arg(UnitCosts()) +
                              QStringLiteral(" LEFT JOIN (%1) wms_u ON wms_u.SpCode=b.SpCode").arg(unitLines)));
    // The value's sum joins the goods' unit costs once; the count's reads the stock rows alone.
    rows.WholeSums = {QStringLiteral("UnitCost"), QStringLiteral("StockMoney")};
    return rows;
}

QString UnitCostOf(const QString &alias) {
    return QStringLiteral("CASE WHEN SUM(%1.SpCosQty)>0 THEN ROUND(SUM(%1.SpMoney)*1.0/SUM(%1.SpCosQty), 4) ELSE 0 END")
        .arg(alias);
}

QString UnitCosts() {
    return QStringLiteral("SELECT s.SpCode, %1 AS UnitCost FROM StockInfo s GROUP BY s.SpCode").arg(UnitCostOf(QStringLiteral("s")));
}

const QList<TColumn> &Columns() {
    using K = TGridColKind;
    static const QList<TColumn> columns = {
        {QStringLiteral("仓库名称"), QStringLiteral("CKName"), K::Text},
        {QStringLiteral("品牌"), QStringLiteral("SpPinPai"), K::Text},
        {QStringLiteral("库存下限"), QStringLiteral("SpLow"), K::Count},
        {QStringLiteral("库存上限"), QStringLiteral("SpHi"), K::Count},
        {QStringLiteral("条码"), QStringLiteral("SpSN"), K::Text},
        {QStringLiteral("商品编码"), QStringLiteral("SpCode"), K::Text},
        {QStringLiteral("商品名称"), QStringLiteral("SpName"), K::Text},
        {QStringLiteral("规格型号"), QStringLiteral("SpKg"), K::Text},
        {QStringLiteral("单位"), QStringLiteral("SpDW"), K::Text},
        {QStringLiteral("库存数量"), QStringLiteral("SpCount"), K::Count},
        {UnitCountTitle, QStringLiteral("UnitCount"), K::Text},
        {QStringLiteral("单位成本"), QStringLiteral("UnitCost"), K::Price},
        {QStringLiteral("库存金额"), QStringLiteral("StockMoney"), K::Money},
    };
    return columns;
}

const QStringList &SearchFields() {
    static const QStringList fields = [] {
        QStringList l;
        for (const TField &f : Fields)
            l << QString::fromUtf8(f.Caption);
        return l;
    }();
    return fields;
}

TGridSource::TRowFiller UnitCounts() {
    return [](const QStringList &fields, QList<QVariantList> &rows) {
        const int count = TGridSource::FieldIndexIn(fields, QStringLiteral("SpCount")),
                  unit = TGridSource::FieldIndexIn(fields, QStringLiteral("SpDW")),
                  out = TGridSource::FieldIndexIn(fields, QStringLiteral("UnitCount"));
        if (count < 0 || unit < 0 || out < 0)
            return;
        for (QVariantList &row : rows) {
            if (out >= row.size())
                continue;
            QList<TGoodsUnit> units;
            for (const QString &line : row[out].toString().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
                const qsizetype space = line.indexOf(QLatin1Char(' '));
                const std::optional<TDecimal> rate = TDecimal::Parse(line.left(space).trimmed());
                if (space > 0 && rate)
                    units.append({line.mid(space + 1).trimmed(), *rate, QString(), std::nullopt, std::nullopt});
            }
            row[out] = units.isEmpty()
                           ? QString()
                           : TGoodsUnits::Breakdown(TDecimal::FromVariant(row.value(count)), row.value(unit).toString(), units);
        }
    };
}

TSqlText AllRows() { return TSqlText(Join); }

TSqlText ClassRows(const QString &idList) {
    const QString ids = idList.trimmed();
    if (ids.isEmpty())
        return AllRows();
    static const QRegularExpression numbers(QStringLiteral("^\\d+(,\\d+)*$"));
    if (!numbers.match(ids).hasMatch())
        return TSqlText(Join + QStringLiteral(" AND 1=0"));
    return TSqlText(Join + QStringLiteral(" AND b.SpCode IN (SELECT a.SpCode FROM ZlSpInfo a WHERE a.ClassID IN (%1))").arg(ids));
}

TSqlText WarehouseRows(const QString &warehouseText) {
    TSqlText where(Join + QStringLiteral(" AND b.StockID="));
    where += where.Param(WarehouseKey(warehouseText));
    return where;
}

TResult SearchRows(const QString &fieldCaption, const QString &key, bool exact, const QString &warehouseText,
                   TSqlText &where) {
    const QString k = key.trimmed();
    where = AllRows();
    if (!k.isEmpty()) {
        const TField *field = nullptr;
        for (const TField &f : Fields)
            if (fieldCaption == QString::fromUtf8(f.Caption))
                field = &f;
        if (!field)
            return TResult::Fail(NoFieldText, TMsgKind::Warning);
        if (TResult checked = CheckInputText(fieldCaption, k, MaxSearchTextLength); !checked.Ok)
            return checked;
        const QString column = QString::fromLatin1(field->Column);
        where += QStringLiteral(" AND ");
        if (exact) {
            where += column + QStringLiteral(" = ");
            where += where.Param(k);
        } else {
            where += TDialect::Contains(column, k);
        }
    }
    if (!warehouseText.trimmed().isEmpty()) {
        where += QStringLiteral(" AND b.StockID=");
        where += where.Param(WarehouseKey(warehouseText));
    }
    return TResult::Success();
}

bool IsLow(bool highlight, const QString &threshold, const QVariant &count) {
    if (!highlight)
        return false;
    const std::optional<TDecimal> limit = TDecimal::Parse(threshold.trimmed());
    if (!limit)
        return false;
    return TDecimal::FromVariant(count) < *limit;
}

} // namespace TStockView
