/*
 * Builds the timed user actions over one shared TState. All creates that state once, and every
 * action's lambdas hold it through a shared_ptr, so a Before step leaves a draft, a saved code, a
 * list or a settlement that its Run step then reads. The helpers read the first goods, partner,
 * warehouse and bank rows of the account set, so they can build drafts the way an entry window
 * does. FirstScreen replays how a list window opens. Prepare adds 450 goods, and a bank row when
 * the bank table is empty, so the paging and settlement actions have data to work on.
 */
#include "TUserActions.h"

#include "../admin/TRights.h"
#include "../basedata/TPickers.h"
#include "../bills/TBillEntry.h"
#include "../bills/TBillSearch.h"
#include "../bills/TBillStore.h"
#include "../catalogue/TBillTypes.h"
#include "../datastore/TClock.h"
#include "../datastore/TQuery.h"
#include "../listing/TGridSource.h"
#include "../money/TMoneyBills.h"
#include "../reports/THomeFigures.h"
#include "../reports/TQueryReport.h"
#include "../reports/TReportMembers.h"
#include "../shell/TLogin.h"
#include "../shell/Tdm.h"
#include "../stock/TStockView.h"

#include <memory>

namespace TUserActions {

namespace {

// Row count of every list read: the first screen in FirstScreen, and the next page read from
// offset TGridSource::PageRows.
constexpr int ScreenRows = 40; // rows a list shows at once

struct TGoods {
    QString Code, Name, Spec, Unit;
};

// Returns at most count goods in code order, and fewer when the table holds fewer. GoodsBill wraps
// around whatever comes back.
QList<TGoods> FirstGoods(Tdm &dm, int count) {
    TQuery q(dm.ADOCon(), QStringLiteral("SELECT SpCode, SpName, SpKg, SpDw FROM ZlSpInfo ORDER BY SpCode LIMIT %1")
                              .arg(count));
    q.Exec();
    QList<TGoods> out;
    while (q.Next())
        out << TGoods{q.Text("SpCode"), q.Text("SpName"), q.Text("SpKg"), q.Text("SpDw")};
    return out;
}

// Gives the first column of the first row, trimmed. Gives an empty string when the query returns
// no row.
QString FirstText(Tdm &dm, const QString &sql) {
    TQuery q(dm.ADOCon(), sql);
    q.Exec();
    return q.Next() ? q.Value(0).toString().trimmed() : QString();
}

// Turns a failed result into a TDbError carrying the result's message, which is how the actions
// report failure.
void Check(const TResult &r) {
    if (!r.Ok)
        throw TDbError(r.Message);
}

// Today's bill of the first partner, as a new window starts it.
TBillDraft Header(Tdm &dm) {
    TBillDraft b;
    b.Patterns = dm.Session().Patterns();
    b.Date = TClock::Today();
    b.Handler = {QString(), QStringLiteral("张伟")};
    // The first partner's code serves as both the key and the shown text. When no partner row
    // exists, both are empty.
    const QString partner = FirstText(dm, QStringLiteral("SELECT CusCode FROM ZlCustom ORDER BY CusCode"));
    b.Partner = {partner, partner};
    return b;
}

// A new goods bill of `lines` lines as the entry window hands it over.
TBillDraft GoodsBill(Tdm &dm, const TBillTypeInfo &type, int lines) {
    const QList<TGoods> goods = FirstGoods(dm, lines);
    // An empty goods list would make the modulo below divide by zero, so the bill stops here.
    if (goods.isEmpty())
        throw TDbError(QStringLiteral("no goods"));
    TBillDraft b = Header(dm);
    const QString warehouse = FirstText(dm, QStringLiteral("SELECT ID FROM ZlCKInfo ORDER BY ID"));
    b.Warehouse = {warehouse, warehouse};
    // Line i takes goods (i-1) mod the count found, with quantity i and price 12.35. For example,
    // with 2 goods and 5 lines, the lines take goods 1,2,1,2,1 with quantities 1 to 5.
    for (int i = 1; i <= lines; ++i) {
        const TGoods &g = goods[(i - 1) % goods.size()];
        TBillLine l = TBillLines::Empty(i);
        l.Item = {g.Code, g.Name, g.Spec, g.Unit};
        l.Qty = TLineNumber::Plain(TDecimal::FromInt(i));
        l.Price = TLineNumber::Parse(QStringLiteral("12.35"));
        b.Lines << l;
    }
    // Padding and Recalc come after every typed line is in, so the totals that Recalc works out
    // for the given type see the final line list.
    b.Lines = TBillLines::Padded(b.Lines);
    b.Recalc(type);
    return b;
}

// What a list window does when it opens: the rows of the first screen and the footer sums.
void FirstScreen(TGridSource &src, const QStringList &sums) {
    // The sum fields are set before Open, as the grid hands them over. Sums is only asked when
    // there are fields to total.
    src.SetSumFields(sums); // as the grid hands over its footer
    src.Open();
    src.Rows(0, ScreenRows);
    if (!sums.isEmpty())
        src.Sums(sums);
}

// State shared by every action: the three bill types, a receipt store, and whatever each Before
// leaves for its Run.
struct TState {
    // Each FindBillType result is dereferenced, so each of the three codes must name a known type.
    // Store is declared after Receipt, so Receipt is already bound when Store is built on it.
    explicit TState(Tdm &dm)
        : Dm(dm), Receipt(*FindBillType(QStringLiteral("CKJH"))), Sale(*FindBillType(QStringLiteral("SXCH"))),
          Money(*FindBillType(QStringLiteral("SXSK"))), Store(dm, Receipt) {}
    Tdm &Dm;
    const TBillTypeInfo &Receipt;
    const TBillTypeInfo &Sale;
    const TBillTypeInfo &Money;
    TBillStore Store;
    QString Code; // the bill the last Before saved
    // The last typed bill. The entry-window actions write the saved Code and Version back into it.
    TBillDraft Draft;
    // The goods list that a Before opens, so its Run reads the next page from the same source.
    std::shared_ptr<TGridSource> List;
    // The receipt that ThreeSales builds; the settlement action's Run saves and audits it.
    TBillDraft Settlement;

    // The window's bill: what the user typed and picked, before the action.
    void Type(int lines) { Draft = GoodsBill(Dm, Receipt, lines); }
    // A failed save throws before Code is touched, so Code still holds the previous bill's code.
    void SaveNew() {
        const TSaveResult r = Store.SaveNew(Draft);
        Check(r.Result);
        Code = r.Code;
    }
    // Each call builds a new source, restricted to the current month's receipts and keyed by
    // BillCode, so every run opens the register from scratch.
    std::shared_ptr<TGridSource> Register() {
        auto src = std::make_shared<TGridSource>(
            Dm.ADOCon(), TRowQuery{TBillSearch::BaseStatement(Receipt), {QStringLiteral("BillCode")}});
        src->SetWhere(TBillSearch::Condition(Receipt, Dm.Dialect(), TBillSearch::CurrentMonth(TClock::Today())));
        return src;
    }
    // Three audited sales to one customer, and the receipt that settles them, its lines filled
    // as the selector fills them.
    void ThreeSales() {
        // Each sale is saved, then audited from the register. The codes are kept in order, so sale
        // i later fills receipt line i.
        TBillStore sales(Dm, Sale);
        QStringList codes;
        for (int i = 0; i < 3; ++i) {
            TBillDraft b = GoodsBill(Dm, Sale, 2);
            const TSaveResult saved = sales.SaveNew(b);
            Check(saved.Result);
            Check(sales.Audit(saved.Code, TAuditSource::Register));
            codes << saved.Code;
        }
        TBillDraft s = Header(Dm);
        const QString partner = s.Partner.Key;
        // With no bank row the account stays unset. The account text joins the id, name and code
        // with ')' between them.
        TQuery bank(Dm.ADOCon(), QStringLiteral("SELECT iID, BankName, BankCode FROM ZlBank ORDER BY iID"));
        bank.Exec();
        if (bank.Next())
            s.Account = TAccountRef::FromText(
                QStringLiteral("%1)%2)%3").arg(bank.Text("iID"), bank.Text("BankName").trimmed(), bank.Text("BankCode").trimmed()));
        s.Lines = TBillLines::Cleared(BillGridRows - 1);
        for (int i = 0; i < codes.size(); ++i) {
            bool filled = false;
            // Every GoodsBill takes its partner from Header, so the three sales and the receipt
            // share the partner passed here.
            Check(TMoneyBills::FillBill(Dm, Money, s, i, codes[i], partner, &filled));
        }
        Settlement = s;
    }
};

} // namespace

void Prepare(Tdm &dm) {
    const QSqlDatabase db = dm.ADOCon();
    // Goods enough for a list's second page.
    TQuery::ExecText(db, QStringLiteral("INSERT INTO ZlSpInfo (SpCode, SpName, SpKg, SpDw, SpPrice, SpState, SpCount) "
                                        "SELECT 'ZZ' || LPAD(CAST(n AS text), 5, '0'), '货品' || CAST(n AS text), "
                                        "'规格', '个', 10, 0, 0 FROM generate_series(1, 450) AS n"));
    // The bank row is added only when the table is empty, which gives ThreeSales an account to
    // set.
    if (FirstText(dm, QStringLiteral("SELECT COUNT(*) FROM ZlBank")) == QLatin1String("0"))
        TQuery::ExecText(db, QStringLiteral("INSERT INTO ZlBank (BankName, BankCode, BankInitMoney, BankMoney) "
                                            "VALUES ('工商银行', '6222', 1000, 0)"));
}

// All actions share the one TState, and dm is captured by reference, so dm must outlive the
// returned list. A later Before overwrites what an earlier one left.
QList<TAction> All(Tdm &dm) {
    auto s = std::make_shared<TState>(dm);
    const QString user = QStringLiteral("admin");
    QList<TAction> out;
    // A second data module opens the same account set name, so the login runs on its own
    // connection instead of dm's.
    out << TAction{QStringLiteral("login to the main window"), 15, {}, [&dm, user] {
                       Tdm station(dm.AppPath());
                       station.Session().sDBName = dm.Session().sDBName;
                       Check(station.DataModuleCreate());
                       TLogin login(station);
                       // The dialog shows the name from its list, or looks the typed code up.
                       QString name;
                       // This follows the dialog. With a name list, the name comes from the
                       // operator whose trimmed code matches. Otherwise FindByCode looks it up. An
                       // unknown user leaves the name empty for Login to judge.
                       if (login.StartValues().FillNames) {
                           for (const TLoginOperator &op : login.Operators())
                               if (op.Code.trimmed() == user)
                                   name = op.Name.trimmed();
                       } else if (const auto op = login.FindByCode(user)) {
                           name = op->Name;
                       }
                       Check(login.Login(user, name, QString()).Result);
                       TRights::MenuRights(station, user);
                   }};
    // Includes the menu-rights check in the timing. The next action times the register alone.
    out << TAction{QStringLiteral("open a register (menu check, first screen)"), -1, {}, [s, &dm, user] {
                       TRights::MenuRights(dm, user);
                       auto src = s->Register();
                       FirstScreen(*src, {QStringLiteral("BillMoney")});
                   }};
    out << TAction{QStringLiteral("a register's first screen"), 3, {}, [s] {
                       auto src = s->Register();
                       FirstScreen(*src, {QStringLiteral("BillMoney")});
                   }};
    // Before opens the goods picker's list and reads its first screen uncounted. Run then reads
    // ScreenRows rows from offset PageRows on that same source.
    out << TAction{QStringLiteral("a list's next page"), -1,
                   [s, &dm] {
                       const TPickerDef &goods = TPickers::Def(TPickerKind::Goods);
                       s->List = std::make_shared<TGridSource>(dm.ADOCon(), TRowQuery{goods.BaseSql, goods.Key});
                       FirstScreen(*s->List, {});
                   },
                   [s] { s->List->Rows(TGridSource::PageRows, ScreenRows); }};
    out << TAction{QStringLiteral("open an entry window (new bill)"), 6, {}, [s, &dm, user] {
                       TRights::MenuRights(dm, user);
                       TRights::DeniedControls(dm, user, s->Receipt.ModuleName);
                       TBillEntry::Warehouses(dm);
                       s->Store.NextCode();
                   }};
    // Before saves a 49-line receipt. Run loads it by the saved code and throws when no bill comes
    // back.
    out << TAction{QStringLiteral("open an entry window (stored bill)"), 6,
                   [s] {
                       s->Type(49);
                       s->SaveNew();
                   },
                   [s, &dm, user] {
                       TRights::DeniedControls(dm, user, s->Receipt.ModuleName);
                       TBillEntry::Warehouses(dm);
                       if (!s->Store.Load(s->Code))
                           throw TDbError(QStringLiteral("bill not found"));
                   }};
    out << TAction{QStringLiteral("pick goods: open the picker, search a name"), -1, {}, [&dm] {
                       TPicker picker(dm, TPickerKind::Goods);
                       Check(picker.Open());
                       Check(picker.Search(QStringLiteral("商品名称"), QStringLiteral("货品1")));
                   }};
    out << TAction{QStringLiteral("save a new 49-line bill"), -1, [s] { s->Type(49); }, [s] { s->SaveNew(); }};
    out << TAction{QStringLiteral("audit it from the register"), -1,
                   [s] {
                       s->Type(49);
                       s->SaveNew();
                   },
                   [s] { Check(s->Store.Audit(s->Code, TAuditSource::Register)); }};
    // One action each for 49 and 5 lines. lines is captured by value, so each Before types its own
    // count.
    for (const int lines : {49, 5})
        out << TAction{QStringLiteral("save + audit, %1 lines, from the register").arg(lines), 12,
                       [s, lines] { s->Type(lines); },
                       [s] {
                           s->SaveNew();
                           Check(s->Store.Audit(s->Code, TAuditSource::Register));
                       }};
    // The window saves, then audits what it shows: the saved bill, unchanged.
    for (const int lines : {49, 5})
        out << TAction{QStringLiteral("save + audit, %1 lines, from the entry window").arg(lines), 12,
                       [s, lines] { s->Type(lines); },
                       [s] {
                           const TSaveResult saved = s->Store.SaveNew(s->Draft);
                           Check(saved.Result);
                           // The saved code and version go into the draft, so AuditEntry audits
                           // the bill exactly as it was saved.
                           s->Draft.Code = saved.Code;
                           s->Draft.Version = saved.Version;
                           Check(s->Store.AuditEntry(s->Draft).Result);
                       }};
    out << TAction{QStringLiteral("un-audit"), -1,
                   [s] {
                       s->Type(49);
                       s->SaveNew();
                       Check(s->Store.Audit(s->Code, TAuditSource::Register));
                   },
                   [s] { Check(s->Store.UnAudit(s->Code)); }};
    out << TAction{QStringLiteral("save + audit of a receipt settling three bills"), -1, [s] { s->ThreeSales(); },
                   [s, &dm] {
                       // Money bills use the store from TMoneyBills::NewStore. The saved code and
                       // version go into the settlement before AuditEntry.
                       auto store = TMoneyBills::NewStore(dm, s->Money);
                       const TSaveResult saved = store->SaveNew(s->Settlement);
                       Check(saved.Result);
                       s->Settlement.Code = saved.Code;
                       s->Settlement.Version = saved.Version;
                       Check(store->AuditEntry(s->Settlement).Result);
                   }};
    out << TAction{QStringLiteral("the stock view's first screen"), 3, {}, [&dm] {
                       TGridSource src(dm.ADOCon(), TStockView::Rows(dm.Dialect()));
                       src.SetRowFiller(TStockView::UnitCounts());
                       src.SetWhere(TStockView::AllRows());
                       FirstScreen(src, {QStringLiteral("SpCount")});
                   }};
    out << TAction{QStringLiteral("a report's month summary"), 3, {}, [&dm] {
                       // Takes the first report member, so TReportMembers::All() must not be
                       // empty.
                       const TReportMember &m = TReportMembers::All().first();
                       TGridSource src(dm.ADOCon(), m.BaseSql(dm.Dialect()));
                       src.SetReadWhole(m.ReadWhole());
                       src.SetOrder(m.OrderColumn, false);
                       TReportConditions c;
                       // The period is today's default one, a whole year when the member says so.
                       // One empty filter value is added per shape filter, so the condition has
                       // one value for each filter.
                       std::tie(c.First, c.Last) = TQueryReport::DefaultPeriod(TClock::Today(), m.WholeYear);
                       for (int i = 0; i < m.Shape.Filters.size(); ++i)
                           c.Filters << TFilterValue{};
                       const TSqlCondition where = TQueryReport::Condition(dm.Dialect(), m.Shape, c);
                       src.SetWhere(where.Text, where.Binds);
                       FirstScreen(src, {});
                   }};
    out << TAction{QStringLiteral("the home page's figures"), -1, {}, [&dm, user] {
                       // The rights that MenuRights reads feed THomeFigures, so the rights read is
                       // part of the timed action.
                       THomeFigures::Load(dm, TRights::MenuRights(dm, user), TClock::Today());
                   }};
    return out;
}

} // namespace TUserActions
