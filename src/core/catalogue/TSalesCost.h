#pragma once

#include "../datastore/TDialect.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The cost of what a sales line sold, kept on the line when its bill is audited: the goods'
// average purchase cost at that moment (CosPrice), the line's cost (CosMoney = quantity × cost,
// rounded to four decimals) and whether the figure was estimated afterwards (CosGuess) rather
// than taken at the audit. Gross profit reads these and never today's cost.
namespace TSalesCost {

// The bill tables whose lines keep the cost: sales deliveries and sales returns.
const QStringList &Tables();
bool Kept(const QString &billTable);

inline const QString PriceColumn = QStringLiteral("CosPrice");
inline const QString MoneyColumn = QStringLiteral("CosMoney");
inline const QString GuessColumn = QStringLiteral("CosGuess");

// An account set made before the lines kept their cost: adds the columns and fills every
// audited line with the best cost its history allows, marked as estimated: the average of the
// audited purchases (less purchase returns) dated up to the bill's day; with none by then, the
// average of all of them; with none at all, the goods' cost price, else its purchase price.
// lineTables: the line tables that lack the columns ("SXCH_2"); nothing to do when empty. In one
// transaction. Throws TDbError.
void UpgradeOlder(const QSqlDatabase &db, const TDialect &dialect, const QStringList &lineTables);

// The fill alone, over the audited lines of the tables that have no cost yet.
void FillEstimates(const QSqlDatabase &db, const TDialect &dialect);

inline const QString UpgradeBusyText = QStringLiteral("正在为以前的销售单据估算成本，请稍候……");

} // namespace TSalesCost
