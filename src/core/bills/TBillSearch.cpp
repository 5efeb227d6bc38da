/*
 * Builds the SQL a bill register lists with, and the period state behind its year and month lists.
 * Statement joins BaseStatement, which selects the header table and recomputes NotGetMoney when
 * the table has NotGetMoney, GetedMoney and BillMoney, with Condition, which appends the dDate
 * range, an optional field match and the audit state. CurrentMonth, ChooseYear and ChooseMonth
 * rewrite BeginDate and EndDate of a TSearchObj, so the next Statement call lists the new period.
 * ColumnKind and DefaultLayout read the same schema and type info to shape the register's grid.
 */
#include "TBillSearch.h"

#include "../datastore/Common.h"
#include "../catalogue/TSchema.h"
#include "../datastore/TClock.h"

namespace TBillSearch {

TSearchObj CurrentMonth(const QDate &today) {
    TSearchObj s;
    // Day 1 of today's month; EndDate comes from MonthLastDay of the same date.
    s.BeginDate = QDate(today.year(), today.month(), 1);
    s.EndDate = MonthLastDay(today);
    return s;
}

TSqlText Condition(const TBillTypeInfo &type, const TDialect &dialect, const TSearchObj &search) {
    TSqlText where(QStringLiteral(" WHERE ") +
                   dialect.DateRange(QStringLiteral("dDate"), search.BeginDate, search.EndDate));
    // A blank or whitespace-only value adds no field condition, leaving only the period and the
    // audit state.
    const QString value = search.FieldValue.trimmed();
    if (!value.isEmpty()) {
        // Column names only ever come from the type's own field list.
        for (const TFieldObj &f : type.SearchFields) {
            // The name is trimmed and compared without case; a name matching no search field adds
            // nothing, and the break stops at the first match so a field listed twice adds one
            // condition.
            if (f.FEnName.compare(search.FieldName.trimmed(), Qt::CaseInsensitive) != 0)
                continue;
            // A value no column could hold matches nothing (the register refuses it first).
            if (!CheckInputText(f.FChName, value, MaxSearchTextLength))
                where += QStringLiteral(" AND 1=0");
            else
                where += QStringLiteral(" AND ") + (search.Like ? TDialect::Contains(f.FEnName, value)
                                                                : TDialect::Equals(f.FEnName, value));
            break;
        }
    }
    // bsComfir keeps IsSH true and bsCancel keeps it false; bsAll and the other states add no
    // condition, so only they list rows whose IsSH is NULL.
    if (search.Bs == TBillState::bsComfir)
        where += QStringLiteral(" AND IsSH=") + dialect.Bool(true);
    else if (search.Bs == TBillState::bsCancel)
        where += QStringLiteral(" AND IsSH=") + dialect.Bool(false);
    return where;
}

QString BaseStatement(const TBillTypeInfo &type) {
    const TTableDef *table = TSchema::FindTable(type.Table);
    // A bill's open amount follows from the amount the receipts and payments settled on it
    // (GetedMoney, which their audits move); the stored NotGetMoney is only what the last save
    // of the bill wrote.
    if (!table || !table->Column(QStringLiteral("NotGetMoney")) || !table->Column(QStringLiteral("GetedMoney")) ||
        !table->Column(QStringLiteral("BillMoney")))
        return QStringLiteral("SELECT * FROM ") + type.Table;
    QStringList columns;
    // Columns keep their table order and names; only NotGetMoney is replaced by the expression
    // under the same alias, so readers see the same columns as with SELECT *. Example: BillMoney
    // 500 and GetedMoney NULL give NotGetMoney 500.
    for (const TColumnDef &c : table->Columns)
        columns << (c.Name.compare(QLatin1String("NotGetMoney"), Qt::CaseInsensitive) == 0
                        ? QStringLiteral("(BillMoney-COALESCE(GetedMoney, 0)) AS NotGetMoney")
                        : c.Name);
    return QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + type.Table;
}

QString WidestCode(const TBillTypeInfo &type) {
    // The prefix, the day and the five-digit number of Tdm::GetBillCode, in wide digits.
    return type.Prefix + QStringLiteral("20881228-88888");
}

TSqlText Statement(const TBillTypeInfo &type, const TDialect &dialect, const TSearchObj &search) {
    return BaseStatement(type) + Condition(type, dialect, search);
}

// Uses the same field lookup and CheckInputText call as Condition, so a value this passes never
// turns into the 1=0 condition; an unknown field name passes.
TResult CheckSearch(const TBillTypeInfo &type, const TSearchObj &search) {
    const QString value = search.FieldValue.trimmed();
    for (const TFieldObj &f : type.SearchFields)
        if (f.FEnName.compare(search.FieldName.trimmed(), Qt::CaseInsensitive) == 0)
            return CheckInputText(f.FChName, value, MaxSearchTextLength);
    return TResult::Success();
}

const QStringList &YearItems() {
    static const QStringList items = {"上一年", "下一年", "前年", "去年", "今年"};
    return items;
}

const QStringList &MonthItems() {
    // Built once, on first use, by the lambda: indices 0 to 11 are months 1 to 12, 12 is 全年, 13
    // 上半年 and 14 下半年. ChooseMonth depends on this order.
    static const QStringList items = [] {
        QStringList l;
        for (int m = 1; m <= 12; ++m)
            l << QString::number(m) + QStringLiteral("月份");
        l << QStringLiteral("全年") << QStringLiteral("上半年") << QStringLiteral("下半年");
        return l;
    }();
    return items;
}

QString MonthItem(const QDate &date) {
    return QString::number(date.month()) + QStringLiteral("月份");
}

bool ChooseYear(TSearchObj &search, const QString &item, const QDate &today) {
    // The base for the relative items only; 今年, 去年 and 前年 always count from today.
    const int base = search.BeginDate.isValid() ? search.BeginDate.year() : today.year();
    int year = 0;
    if (item == QStringLiteral("今年"))
        year = today.year();
    else if (item == QStringLiteral("去年"))
        year = today.year() - 1;
    else if (item == QStringLiteral("前年"))
        year = today.year() - 2;
    else if (item == QStringLiteral("上一年"))
        year = base - 1;
    else if (item == QStringLiteral("下一年"))
        year = base + 1;
    else
        return false;
    search.BeginDate = QDate(year, 1, 1);
    search.EndDate = QDate(year, 12, 31);
    return true;
}

bool ChooseMonth(TSearchObj &search, const QString &item) {
    // Example: BeginDate 2023-11-01 and item "3月份" (index 2) give 2023-03-01 to MonthLastDay of
    // that day.
    const int year = search.BeginDate.isValid() ? search.BeginDate.year() : TClock::Today().year();
    const int i = MonthItems().indexOf(item);
    // An unknown item leaves the search untouched.
    if (i < 0)
        return false;
    if (i < 12) {
        search.BeginDate = QDate(year, i + 1, 1);
        search.EndDate = MonthLastDay(search.BeginDate);
    } else if (i == 12) {
        search.BeginDate = QDate(year, 1, 1);
        search.EndDate = QDate(year, 12, 31);
    } else if (i == 13) {
        search.BeginDate = QDate(year, 1, 1);
        search.EndDate = QDate(year, 6, 30);
    } else {
        search.BeginDate = QDate(year, 7, 1);
        search.EndDate = QDate(year, 12, 31);
    }
    return true;
}

TGridColKind ColumnKind(const TBillTypeInfo &type, const QString &field) {
    const TTableDef *table = TSchema::FindTable(type.Table);
    const TColumnDef *c = table ? table->Column(field) : nullptr;
    if (!c)
        return TGridColKind::Text;
    switch (c->Type) {
    case TColType::Money:
    case TColType::Double:
        return TGridColKind::Money;
    case TColType::DateTime:
        // Only dDate shows as a day; every other DateTime column keeps its time.
        return c->Name.compare(QLatin1String("dDate"), Qt::CaseInsensitive) == 0 ? TGridColKind::Date
                                                                                 : TGridColKind::DateTime;
    case TColType::Integer:
    case TColType::Counter:
        return TGridColKind::Integer;
    case TColType::YesNo:
        return TGridColKind::YesNo;
    case TColType::Text:
        break;
    }
    return TGridColKind::Text;
}

QList<TGridLayoutColumn> DefaultLayout(const TBillTypeInfo &type, const QStringList &fields) {
    QList<TGridLayoutColumn> layout;
    QStringList placed;
    // The outer loop sets the order from RegisterColumns; placed keeps a field listed twice from
    // getting two columns.
    for (const TRegisterColumn &c : type.RegisterColumns) {
        for (const QString &f : fields) {
            if (f.compare(c.Field, Qt::CaseInsensitive) != 0 || placed.contains(f))
                continue;
            layout.append({f, c.Width, c.Hidden});
            placed << f;
        }
    }
    // Fields the type does not name follow in statement order, hidden, at width 100.
    for (const QString &f : fields)
        if (!placed.contains(f))
            layout.append({f, 100, true});
    return layout;
}

} // namespace TBillSearch
