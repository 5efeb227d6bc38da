// The operation log: every logged action leaves its entry with the operator, kind, table and key,
// in the unit of work of its change, so a refused or rolled-back change leaves none.
#include "TSafetyWorkload.h"
#include "TTestAccount.h"
#include "admin/TMaintenance.h"
#include "admin/TRights.h"
#include "admin/TUsers.h"
#include "basedata/TBaseInfo.h"
#include "basedata/TClassTree.h"
#include "bills/TBillStore.h"
#include "datastore/TClock.h"
#include "datastore/TOpLog.h"
#include "datastore/TQuery.h"
#include "money/TMoneyBills.h"
#include "shell/TLogin.h"
#include "shell/TTransactionGuard.h"
#include "stock/TStockLedger.h"

#include <QDir>
#include <QTest>
#include <functional>

namespace {

// Runs the action on a prepared account set; returns the key its entry must carry.
using TAction = std::function<QString(TTestAccount &)>;

// Builds a one-line draft with a fixed date, handler, partner and warehouse, and a price of 2.5.
// The quantity text is parsed and dereferenced without a check, so callers pass only numeric
// literals. For example, "3" gives 3 at 2.5. Padded fills out the line list around the single
// line.
TBillDraft Receipt(const QString &goods, const char *qty) {
    TBillDraft b;
    b.Date = QDate(2024, 3, 4);
    b.Handler = {QString(), QStringLiteral("李四")};
    b.Partner = {QStringLiteral("GY001"), QStringLiteral("上海精工五金")};
    b.Warehouse = {QStringLiteral("1"), QStringLiteral("主仓库")};
    TBillLine l = TBillLines::Empty(1);
    l.Item = {goods, QStringLiteral("商品") + goods, QStringLiteral("16oz"), QStringLiteral("把")};
    l.Qty = TLineNumber::Plain(*TDecimal::Parse(QString::fromLatin1(qty)));
    l.Price = TLineNumber::Plain(*TDecimal::Parse(QStringLiteral("2.5")));
    b.Lines = TBillLines::Padded({l});
    return b;
}

// A bill of the type saved as a draft; its code.
QString Saved(TTestAccount &acc, const char *table, const char *qty = "3") {
    // Looks up the bill type by its table name and saves a fresh draft of goods G01 through that
    // type's store. Recalc runs before the save so the totals match the type.
    TBillStore store(acc.Dm(), *FindBillType(QString::fromLatin1(table)));
    TBillDraft b = Receipt(QStringLiteral("G01"), qty);
    b.Recalc(store.Type());
    const TSaveResult r = store.SaveNew(b);
    // A refused save returns a text that carries the refusal message instead of an empty code. The
    // refused save therefore cannot be counted as an entry whose key is empty.
    return r ? r.Code : QStringLiteral("(save refused: %1)").arg(r.Result.Message);
}

// Saves a draft and then audits it as a register audit. The audit's result is ignored, because the
// caller checks only the log.
QString Audited(TTestAccount &acc, const char *table) {
    const QString code = Saved(acc, table);
    TBillStore(acc.Dm(), *FindBillType(QString::fromLatin1(table))).Audit(code, TAuditSource::Register);
    return code;
}

// Form values for one goods record. Only the price varies between calls, so an edit between two of
// these changes that column alone.
TBaseInfo::TValues Goods(const QString &code, const QString &price) {
    return {{"edtCode", code}, {"edtName", QStringLiteral("钢丝钳")}, {"edtKg", QStringLiteral("8寸")},
            {"cbbState", QStringLiteral("启用")}, {"edtPrices", price}};
}

// Counts entries that match the kind, table, key and operator, the current machine's host name,
// and a set time. A missing result row gives -1, which never equals the 0 or 1 the tests expect.
int Entries(TTestAccount &acc, const QString &kind, const QString &table, const QString &key, const QString &user) {
    TQuery q(acc.Dm().ADOCon(), "SELECT COUNT(*) FROM ZlOpLog WHERE LogKind=:k AND TableName=:t AND KeyCode=:key AND "
                                "UserCode=:u AND HostName=:h AND LogTime IS NOT NULL");
    // Entries keep empty texts, never NULL.
    q.Bind("k", kind).Bind("t", table.isNull() ? QStringLiteral("") : table).Bind("key", key.isNull() ? QStringLiteral("") : key).Bind("u", user).Bind("h", TOpLog::HostName()).Exec();
    // If the count query returns no row, the result is -1 rather than 0, so the comparison fails.
    return q.Next() ? q.Value(0).toInt() : -1;
}

} // namespace

// Registers the std::function alias with Qt's type system, so QTest::addColumn and QFETCH can
// carry an action as row data.
Q_DECLARE_METATYPE(TAction)

class TestOpLog : public QObject {
    Q_OBJECT
private slots:
    // Adds one global row per engine, so every test runs once per engine and reads it through
    // QFETCH_GLOBAL.
    void initTestCase_data() { TTestEngines::AddRows(); }
    // Pins the clock to one moment before each test, and cleanup restores it afterwards, so
    // time-dependent behaviour is the same on every run.
    void init() { TClock::Set([] { return QDateTime(QDate(2024, 3, 5), QTime(10, 0)); }); }
    void cleanup() { TClock::Reset(); }

    void logged_data();
    void logged();
    void goodsChangeNamesOldAndNewValues();
    void backupIsLoggedOnTheFile();
};

// Each row pairs an action with the entry it must leave: kind, table and operator, and whether
// exactly one entry exists or none.
void TestOpLog::logged_data() {
    QTest::addColumn<TAction>("action");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("user"); // the operator the entry names
    QTest::addColumn<bool>("present");
    using namespace TOpLog;
    const QString admin = QStringLiteral("admin");

    // ---- bills ----
    QTest::newRow("bill saved") << TAction([](TTestAccount &a) { return Saved(a, "CKJH"); }) << Add << "CKJH" << admin << true;
    // Saves the bill, reloads its input, changes the quantity of the first line to 7 and saves the
    // edit under the same code. The save's own Add entry is excluded because the count filters on
    // Edit.
    QTest::newRow("bill changed") << TAction([](TTestAccount &a) {
        const QString code = Saved(a, "CKJH");
        TBillStore store(a.Dm(), *FindBillType("CKJH"));
        TBillDraft b = store.Load(code)->Input;
        b.Code = code;
        b.Version = -1;
        b.Lines[0].Qty = TLineNumber::Plain(*TDecimal::Parse(QStringLiteral("7")));
        b.Recalc(store.Type());
        store.SaveEdit(b);
        return code;
    }) << Edit << "CKJH" << admin << true;
    QTest::newRow("bill audited") << TAction([](TTestAccount &a) { return Audited(a, "CKJH"); }) << Audit << "CKJH" << admin << true;
    // Audits and then un-audits the same bill. The Audit entry also exists, but only entries of
    // kind UnAudit are counted.
    QTest::newRow("bill un-audited") << TAction([](TTestAccount &a) {
        const QString code = Audited(a, "CKJH");
        TBillStore(a.Dm(), *FindBillType("CKJH")).UnAudit(code);
        return code;
    }) << UnAudit << "CKJH" << admin << true;
    QTest::newRow("bill deleted") << TAction([](TTestAccount &a) {
        const QString code = Saved(a, "CKJH");
        TBillStore(a.Dm(), *FindBillType("CKJH")).Delete(code);
        return code;
    }) << Delete << "CKJH" << admin << true;
    // Inserts one bank row and reads back its iID. The account reference text is then built with
    // that id, so the income bill points at that row.
    QTest::newRow("money bill audited") << TAction([](TTestAccount &a) {
        // Income booked to a bank account: its audit moves the account's balance.
        TQuery::ExecText(a.Dm().ADOCon(), "INSERT INTO ZlBank (BankName, BankCode, BankInitMoney, BankMoney) VALUES "
                                          "('工商银行', '6222', 0, 0)");
        const int bank = a.Scalar("SELECT iID FROM ZlBank").toInt();
        const TBillTypeInfo &t = *FindBillType("SRDJ");
        auto store = TMoneyBills::NewStore(a.Dm(), t);
        TBillDraft b;
        b.Date = QDate(2024, 3, 4);
        b.Handler = {QString(), QStringLiteral("李四")};
        b.Account = TAccountRef::FromText(QStringLiteral("%1)工商银行)6222").arg(bank));
        // Clears BillGridRows - 1 lines and fills only the first line, with an item and an amount
        // of 300.
        b.Lines = TBillLines::Cleared(BillGridRows - 1);
        b.Lines[0].Item.Code = QStringLiteral("房租");
        b.Lines[0].Amount = TLineNumber::Parse(QStringLiteral("300"));
        const TSaveResult s = store->SaveNew(b);
        store->Audit(s.Code, TAuditSource::Register);
        return s.Code;
    }) << Audit << "SRDJ" << admin << true;
    // Sets iNoOutStock on the session and saves a quantity of 999, then expects the audit to leave
    // no Audit entry. The draft's Add entry is of another kind and is not counted.
    QTest::newRow("audit refused for negative stock") << TAction([](TTestAccount &a) {
        a.Dm().Session().iNoOutStock = 1;
        const QString code = Saved(a, "SXCH", "999");
        TBillStore(a.Dm(), *FindBillType("SXCH")).Audit(code, TAuditSource::Register);
        return code;
    }) << Audit << "SXCH" << admin << false;

    // ---- master data ----
    QTest::newRow("goods added") << TAction([](TTestAccount &a) {
        TBaseInfo::SaveNew(a.Dm(), TBaseInfo::Member("Sp"), Goods("N1", "3"));
        return QStringLiteral("N1");
    }) << Add << "ZlSpInfo" << admin << true;
    // With writes to ZlSpInfo refused, the save fails, and the row expects that no Add entry was
    // written alongside it.
    QTest::newRow("goods add refused by the database") << TAction([](TTestAccount &a) {
        a.RefuseWrites("ZlSpInfo");
        TBaseInfo::SaveNew(a.Dm(), TBaseInfo::Member("Sp"), Goods("N1", "3"));
        return QStringLiteral("N1");
    }) << Add << "ZlSpInfo" << admin << false;
    QTest::newRow("goods add rolled back by the unit around it") << TAction([](TTestAccount &a) {
        // The guard opens an outer unit and is destroyed when the lambda returns, without a
        // commit. The inner save and its entry are therefore undone together, and logged() then
        // checks that no unit is left open.
        TTransactionGuard outer(a.Dm());
        TBaseInfo::SaveNew(a.Dm(), TBaseInfo::Member("Sp"), Goods("N1", "3"));
        return QStringLiteral("N1"); // the outer unit ends without its commit
    }) << Add << "ZlSpInfo" << admin << false;
    QTest::newRow("goods deleted") << TAction([](TTestAccount &a) {
        // Deletes G06, which the row expects to exist in the data that TSafety::Prepare sets up.
        TBaseInfo::Delete(a.Dm(), TBaseInfo::Member("Sp"), QStringLiteral("G06"));
        return QStringLiteral("G06");
    }) << Delete << "ZlSpInfo" << admin << true;
    QTest::newRow("class added") << TAction([](TTestAccount &a) {
        // Adds a class under parent 0. The entry's key is the class name itself, not a numeric id.
        TClassTree::AddSubLevel(a.Dm(), QStringLiteral("ZlSpClass"), 0, QStringLiteral("五金"));
        return QStringLiteral("五金");
    }) << Add << "ZlSpClass" << admin << true;

    // ---- operators and rights ----
    QTest::newRow("operator added") << TAction([](TTestAccount &a) {
        // Adds operator bob with the password typed twice and the first recovery question. The
        // entry's key is the operator code.
        TUsers::Add(a.Dm(), {"bob", QStringLiteral("老王"), "pw1", "pw1", TUsers::StateInUse, {},
                             TUsers::RecoveryQuestions().first(), "x"});
        return QStringLiteral("bob");
    }) << Add << "ZlUserInfo" << admin << true;
    QTest::newRow("rights saved") << TAction([](TTestAccount &a) {
        // Saves a single right for admin: module 101 set to false. It is logged as Rights against
        // ZlUserModule.
        TRights::SaveRights(a.Dm(), QStringLiteral("admin"), {{101, false}});
        return QStringLiteral("admin");
    }) << Rights << "ZlUserModule" << admin << true;
    QTest::newRow("login") << TAction([](TTestAccount &a) {
        // Clears the session operator so the login starts signed out. The entry must still name
        // admin.
        a.Dm().Session().sUserCode.clear();
        TLogin(a.Dm()).Login("admin", QStringLiteral("超级管理员"), QString());
        return QStringLiteral("admin");
    }) << Login << "ZlUserInfo" << admin << true;
    QTest::newRow("wrong password") << TAction([](TTestAccount &a) {
        TLogin(a.Dm()).Login("admin", QStringLiteral("超级管理员"), "wrong");
        return QStringLiteral("admin");
    }) << LoginFailed << "ZlUserInfo" << admin << true;
    QTest::newRow("unknown operator") << TAction([](TTestAccount &a) {
        // For an unknown code, the entry names the attempted code, not the session operator admin.
        TLogin(a.Dm()).Login("nobody", QStringLiteral("谁"), "x");
        return QStringLiteral("nobody");
    }) << LoginFailed << "ZlUserInfo" << "nobody" << true;
    QTest::newRow("try while waiting after wrong passwords") << TAction([](TTestAccount &a) {
        // Five wrong passwords come first. The log is then emptied, so only the sixth attempt can
        // match. That attempt uses the empty password that the successful login row uses, yet it
        // must log LoginFailed.
        for (int i = 0; i < 5; ++i)
            TLogin(a.Dm()).Login("admin", QStringLiteral("超级管理员"), "wrong");
        TQuery::ExecText(a.Dm().ADOCon(), "DELETE FROM ZlOpLog");
        TLogin(a.Dm()).Login("admin", QStringLiteral("超级管理员"), QString());
        return QStringLiteral("admin");
    }) << LoginFailed << "ZlUserInfo" << admin << true;

    // ---- maintenance ----
    QTest::newRow("recount") << TAction([](TTestAccount &a) {
        // Recount has no key. It returns a null string, which Entries binds as an empty text.
        TStockLedger::Recount(a.Dm());
        return QString();
    }) << Recount << "StockInfo" << admin << true;
    QTest::newRow("initialisation") << TAction([](TTestAccount &a) {
        QList<bool> ticked;
        // Ticks only the ZlSpColor entry, keeping the order of CleanRows, because Clean reads the
        // flags by position.
        for (const TMaintenance::TCleanRow &row : TMaintenance::CleanRows())
            ticked << (row.Table == QLatin1String("ZlSpColor"));
        TMaintenance::Clean(a.Dm(), ticked);
        return QString();
    }) << Init << "ZlSpColor" << admin << true;
}

// Runs once per row and engine on a fresh, prepared account with admin signed in. Before counting,
// it checks that no transaction was left open, so every commit or rollback has finished when the
// entries are counted.
void TestOpLog::logged() {
    QFETCH_GLOBAL(QString, engine);
    QFETCH(TAction, action);
    QFETCH(QString, kind);
    QFETCH(QString, table);
    QFETCH(QString, user);
    QFETCH(bool, present);
    TTestAccount acc(engine);
    QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
    TSafety::Prepare(acc.Dm());
    acc.Dm().Session().sUserCode = QStringLiteral("admin");
    const QString key = action(acc);
    QVERIFY(!acc.Dm().InTransaction());
    QCOMPARE(Entries(acc, kind, table, key, user), present ? 1 : 0);
}

// The log names the changed columns with their old and new values, and only those.
void TestOpLog::goodsChangeNamesOldAndNewValues() {
    QFETCH_GLOBAL(QString, engine);
    TTestAccount acc(engine);
    QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
    acc.Dm().Session().sUserCode = QStringLiteral("admin");
    const TBaseInfo::TMember &sp = TBaseInfo::Member("Sp");
    QVERIFY(TBaseInfo::SaveNew(acc.Dm(), sp, Goods("N1", "3")).Result.Ok);
    // Changes only the price from 3 to 12.50. The log must show 12.5 without the trailing zero and
    // must not mention the unchanged name.
    QVERIFY(TBaseInfo::SaveEdit(acc.Dm(), sp, "N1", Goods("N1", "12.50")).Result.Ok);
    const QString text = acc.Scalar("SELECT LogText FROM ZlOpLog WHERE LogKind='修改' AND KeyCode='N1'").toString();
    QVERIFY2(text.contains(QStringLiteral("入库价：3→12.5")), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("商品名称")), qPrintable(text));
}

void TestOpLog::backupIsLoggedOnTheFile() {
    QFETCH_GLOBAL(QString, engine);
    // The backup is checked only on the sqlite engine; every other engine skips this test.
    if (engine != QLatin1String("sqlite"))
        QSKIP("the server's own tools back it up");
    TTestAccount acc(engine);
    QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
    acc.Dm().Session().sUserCode = QStringLiteral("admin");
    // Creates the Backup folder first, since the backup writes its file into it.
    QVERIFY(QDir(acc.AppPath()).mkpath("Backup"));
    QVERIFY(TMaintenance::Backup(acc.Dm(), acc.AppPath() + "Backup/月底").Ok);
    // The entry's key is the backup name with .mdb appended, and its table is empty.
    QCOMPARE(Entries(acc, TOpLog::Backup, QString(), QStringLiteral("月底.mdb"), "admin"), 1);
    // A second backup to the same name is refused. Counting the whole log then shows that the
    // refusal added no entry.
    QVERIFY(!TMaintenance::Backup(acc.Dm(), acc.AppPath() + "Backup/月底").Ok); // never over a file
    QCOMPARE(acc.Scalar("SELECT COUNT(*) FROM ZlOpLog").toInt(), 1);
}

// Runs the test object without a GUI application; the moc include supplies the slot metadata.
QTEST_GUILESS_MAIN(TestOpLog)
#include "tst_OpLog.moc"
