/*
 * Turns a report page's shape and the user's conditions into what a run needs: the WHERE text with
 * its bound values, the line printed under the title, the default period, and the names and item
 * lists of the filter boxes. Condition and ConditionsText walk the shape's filters and the
 * condition values side by side by index. Both count a box only when it is ticked and not blank.
 * FilterNames ties each filter kind to its widget name suffix and to whether its box takes typing
 * or drops down a list.
 */
#include "TQueryReport.h"

#include "../datastore/Common.h"
#include "../datastore/TQuery.h"
#include "../shell/Tdm.h"
#include "../bills/TBillEntry.h"
#include "../datastore/TOpLog.h"

namespace TQueryReport {

QPair<QDate, QDate> DefaultPeriod(const QDate &today, bool wholeYear) {
    if (wholeYear)
        return {QDate(today.year(), 1, 1), QDate(today.year(), 12, 31)};
    return {QDate(today.year(), today.month(), 1), MonthLastDay(today)};
}

QString ConditionsText(const TReportShape &shape, const TReportConditions &c, const QString &partnerCaption) {
    // The ideographic space separates the parts of the line.
    const QString gap = QStringLiteral("\u3000");
    const QString day = QStringLiteral("yyyy-MM-dd");
    QString text = QStringLiteral("统计期间：%1 至 %2").arg(c.First.toString(day), c.Last.toString(day));
    // A page without a state column prints no state, just as Condition adds no state test for it.
    if (!shape.StateColumn.isEmpty()) {
        const QString state = c.State == TReportState::Audited     ? QStringLiteral("统计已审核单据")
                              : c.State == TReportState::Unaudited ? QStringLiteral("统计未审核单据")
                                                                   : QStringLiteral("统计全部单据");
        text += gap + QStringLiteral("单据状态：") + state;
    }
    // A box counts as it does in the condition: ticked and not blank.
    const auto add = [&](bool ticked, const QString &caption, const QString &value) {
        if (ticked && !value.trimmed().isEmpty())
            text += gap + caption + QStringLiteral("：") + value.trimmed();
    };
    if (!shape.PartnerColumn.isEmpty())
        add(c.PartnerTicked, partnerCaption, c.PartnerText);
    // Filters pair up by index; extra entries on either side are ignored.
    for (qsizetype i = 0; i < shape.Filters.size() && i < c.Filters.size(); ++i)
        add(c.Filters[i].Ticked, shape.Filters[i].Caption, c.Filters[i].Text);
    return text;
}

// Example: "K001)name" gives "K001". A text without ")" gives an empty code, which Condition still
// binds.
QString PartnerCode(const QString &text) {
    const qsizetype at = text.indexOf(QLatin1Char(')'));
    return at < 0 ? QString() : text.left(at).trimmed();
}

namespace {
struct TFilterNames {
    TReportFilterKind Kind;
    const char *Suffix;
    bool Typing;
    bool List;
};
constexpr TFilterNames FilterNames[] = {
    {TReportFilterKind::Handler, "Man", true, false},       {TReportFilterKind::GoodsCode, "SpCode", false, false},
    {TReportFilterKind::GoodsName, "SpName", false, false}, {TReportFilterKind::GoodsSpec, "SpKg", false, false},
    {TReportFilterKind::Warehouse, "Stock", false, true},   {TReportFilterKind::Fee, "Fee", true, true},
    {TReportFilterKind::Operator, "Oper", true, true},      {TReportFilterKind::LogKind, "LogKind", false, true},
};
// Looks the kind up linearly; a kind missing from the table falls back to the handler's names.
const TFilterNames &NamesOf(TReportFilterKind kind) {
    for (const TFilterNames &n : FilterNames)
        if (n.Kind == kind)
            return n;
    return FilterNames[0];
}
} // namespace

QString FilterCheckName(TReportFilterKind kind) { return QStringLiteral("btn") + QLatin1String(NamesOf(kind).Suffix); }
QString FilterBoxName(TReportFilterKind kind) { return QStringLiteral("cbb") + QLatin1String(NamesOf(kind).Suffix); }
bool FilterTyping(TReportFilterKind kind) { return NamesOf(kind).Typing; }
bool FilterIsList(TReportFilterKind kind) { return NamesOf(kind).List; }
bool FilterEmptiedByNoChoice(TReportFilterKind kind) { return kind == TReportFilterKind::Handler; }

// A code is returned as it is, with no lookup. For a name or spec, the query reads that column of
// the goods with this code. Any kind other than GoodsCode and GoodsName reads SpKg.
QString GoodsFilterText(Tdm &dm, TReportFilterKind kind, const QString &code) {
    const QString c = code.trimmed();
    if (c.isEmpty() || kind == TReportFilterKind::GoodsCode)
        return c;
    const QString column = kind == TReportFilterKind::GoodsName ? QStringLiteral("SpName") : QStringLiteral("SpKg");
    TQuery q(dm.ADOCon(), QStringLiteral("SELECT %1 FROM ZlSpInfo WHERE SpCode=:sCode").arg(column));
    q.Bind(QStringLiteral("sCode"), c).Exec();
    return q.Next() ? q.Value(0).toString().trimmed() : QString();
}

// The statement has no ORDER BY, so the names come in the order the database returns them, each
// trimmed.
QStringList FeeNames(Tdm &dm) {
    QStringList names;
    TQuery q(dm.ADOCon(), QStringLiteral("SELECT FeeName FROM ZlFeeClass"));
    q.Exec();
    while (q.Next())
        names << q.Value(0).toString().trimmed();
    return names;
}

// Kinds without a list, such as the handler and the goods filters, give an empty list.
QStringList FilterItems(Tdm &dm, TReportFilterKind kind) {
    switch (kind) {
    case TReportFilterKind::Warehouse:
        return TBillEntry::WarehouseItems(dm);
    case TReportFilterKind::Fee:
        return FeeNames(dm);
    case TReportFilterKind::Operator: {
        QStringList codes;
        TQuery q(dm.ADOCon(), QStringLiteral("SELECT UserCode FROM ZlUserInfo ORDER BY UserCode"));
        q.Exec();
        while (q.Next())
            codes << q.Value(0).toString().trimmed();
        return codes;
    }
    case TReportFilterKind::LogKind:
        return TOpLog::Kinds();
    default:
        return {};
    }
}

// The parts are appended in a fixed order: period, partner, filters, state, and the GROUP BY last,
// because it must follow every WHERE term.
TSqlCondition Condition(const TDialect &dialect, const TReportShape &shape, const TReportConditions &c) {
    TSqlCondition out;
    if (shape.PeriodInside) {
        out.Text = QStringLiteral(" WHERE 1=1");
        out.Binds.append({QStringLiteral(":wms_from"), c.First.toString(QStringLiteral("yyyy-MM-dd"))});
        // The upper bound is the day after Last, and the statement compares with <. A Last on the
        // 31st therefore binds the 1st of the next month, and every time on the last day counts.
        out.Binds.append({QStringLiteral(":wms_to"), c.Last.addDays(1).toString(QStringLiteral("yyyy-MM-dd"))});
    } else {
        out.Text = QStringLiteral(" WHERE ") + dialect.DateRange(shape.DateColumn, c.First, c.Last);
    }
    if (!shape.PartnerColumn.isEmpty() && c.PartnerTicked && !c.PartnerText.trimmed().isEmpty()) {
        out.Text += QStringLiteral(" AND ") + shape.PartnerColumn + QStringLiteral("=:PartnerCode");
        out.Binds.append({QStringLiteral(":PartnerCode"), PartnerCode(c.PartnerText)});
    }
    for (qsizetype i = 0; i < shape.Filters.size() && i < c.Filters.size(); ++i) {
        const TFilterValue &v = c.Filters[i];
        const QString text = v.Text.trimmed();
        if (!v.Ticked || text.isEmpty())
            continue;
        // Placeholders are numbered by the filter's index, so two filters never share a name, even
        // when skipped filters leave gaps.
        const QString name = QStringLiteral(":Filter%1").arg(i);
        out.Text += QStringLiteral(" AND ") + shape.Filters[i].Column + QLatin1Char('=') + name;
        if (shape.Filters[i].Kind == TReportFilterKind::Warehouse) {
            bool ok = false;
            // A warehouse box holds "id)name", and its id is bound as a number. A text without a
            // numeric id binds -1.
            const int id = PartnerCode(text).toInt(&ok);
            out.Binds.append({name, ok ? id : -1});
        } else {
            out.Binds.append({name, text});
        }
    }
    // A page without a state column is forced to All, so no state test names an empty column.
    switch (shape.StateColumn.isEmpty() ? TReportState::All : c.State) {
    case TReportState::Audited:
        out.Text += QStringLiteral(" AND ") + shape.StateColumn + QLatin1Char('=') + dialect.Bool(true);
        break;
    case TReportState::Unaudited:
        // Not audited also takes a bill whose state is null.
        out.Text += QStringLiteral(" AND (%1=%2 OR %1 IS NULL)").arg(shape.StateColumn, dialect.Bool(false));
        break;
    case TReportState::All:
        break;
    }
    out.Text += shape.GroupBy;
    return out;
}

} // namespace TQueryReport
