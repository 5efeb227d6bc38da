#include "TStockView.h"

#include "../datastore/Common.h"
#include "../datastore/TDecimal.h"
#include "../datastore/TDialect.h"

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

TRowQuery Rows() {
    const auto goods = [](const char *column) {
        return QStringLiteral("(SELECT a.%1 FROM ZlSpInfo a WHERE a.SpCode=b.SpCode) AS %1").arg(QLatin1String(column));
    };
    // Every row at once (export, printing): the same look-ups as joins (each key unique, so the
    // rows are the same), which the server runs once for all rows.
    const QString whole = QStringLiteral("SELECT b.StockID, b.SpCode, wms_c.CKName AS CKName, wms_g.SpPinPai AS SpPinPai, "
                                         "wms_g.SpLow AS SpLow, wms_g.SpHi AS SpHi, wms_g.SpSN AS SpSN, b.SpName, b.SpKg, "
                                         "b.SpDW, b.SpCount FROM StockInfo b LEFT JOIN ZlCKInfo wms_c ON wms_c.ID=b.StockID "
                                         "LEFT JOIN ZlSpInfo wms_g ON wms_g.SpCode=b.SpCode");
    return {QStringLiteral("SELECT b.StockID, b.SpCode, (SELECT c.CKName FROM ZlCKInfo c WHERE c.ID=b.StockID) AS CKName, "
                           "%1, %2, %3, %4, b.SpName, b.SpKg, b.SpDW, b.SpCount FROM StockInfo b")
                    .arg(goods("SpPinPai"), goods("SpLow"), goods("SpHi"), goods("SpSN")) +
                Join,
            {QStringLiteral("StockID"), QStringLiteral("SpCode")}, whole + Join};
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
