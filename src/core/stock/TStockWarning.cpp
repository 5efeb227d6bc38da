/*
 * Counts the stock rows that the warning statement lists by wrapping Sql() as a derived table
 * under COUNT(*). Any only asks whether that count is above zero.
 */
#include "TStockWarning.h"

#include "../datastore/TQuery.h"
#include "../shell/Tdm.h"

namespace TStockWarning {

QString Sql() {
    // The warehouse's name beside its id: a number alone tells the operator little.
    return QStringLiteral("SELECT b.StockID, a.SpCode, a.SpName, a.SpKg, a.SpDW, a.SpColor, a.SpPinPai, a.SpLow, "
                          "a.SpHi, b.SpCount, (SELECT c.CKName FROM ZlCKInfo c WHERE c.ID=b.StockID) AS CKName "
                          "FROM StockInfo b INNER JOIN ZlSpInfo a ON a.SpCode=b.SpCode "
                          "WHERE (b.SpCount < a.SpLow AND a.SpLow<>0) OR (b.SpCount > a.SpHi AND a.SpHi<>0)");
}

bool Any(Tdm &dm) {
    return Count(dm) > 0;
}

int Count(Tdm &dm) {
    // The derived table is named w because standard SQL requires a name for a subquery in FROM.
    TQuery q(dm.ADOCon(), QStringLiteral("SELECT COUNT(*) FROM (") + Sql() + QStringLiteral(") w"));
    q.Exec();
    // If no row is read, the count is 0.
    return q.Next() ? q.Value(0).toInt() : 0;
}

} // namespace TStockWarning
