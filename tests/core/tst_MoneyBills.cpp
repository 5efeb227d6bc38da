// Payments, receipts, income and expense bills on both engines: the bill selector, what an audit
// moves (settled amounts, partner balances, bank accounts) and that the un-audit takes back
// exactly that, every refusal that keeps the balances equal to what the audited bills say, and
// two workstations auditing at once.
#include "TTestAccount.h"
#include "shell/Tdm.h"
#include "datastore/TClock.h"
#include "datastore/TQuery.h"
#include "datastore/TGlobals.h"
#include "money/TMoneyBills.h"

#include <QTest>

using TFeeLines = QList<QPair<QString, QString>>;

namespace {

// Partners in the text form Header passes to TRef::FromText; roundTrip takes the code as the first
// five characters.
const QString Supplier = QStringLiteral("GY001)上海精工五金");
const QString Customer = QStringLiteral("KH001)杭州华联商厦");

// Looks up the registered type of a table by name and returns it by reference.
const TBillTypeInfo &Type(const QString &table) {
    return *FindBillType(table);
}

// Renders a column value as plain decimal text, so the figures compare as texts like 100 or -50 on
// either engine.
QString Money(const QVariant &v) {
    return TDecimal::FromVariant(v).ToPlainText();
}

// An account set with a supplier, a customer (and a second partner of each kind), one bank
// account and a fixed clock.
class TFixture {
public:
    // When the account cannot be made the fixture is left unseeded; each slot checks Ok() before
    // using it.
    explicit TFixture(const QString &engine) : Acc(engine) {
        if (!Acc.Ok())
            return;
        ActiveSession().sUserName = QStringLiteral("张三");
        // A fixed clock keeps every date and generated value of the run the same.
        TClock::Set([] { return QDateTime(QDate(2024, 3, 5), QTime(10, 0)); });
        // Four partners, each with zero receivable and payable.
        for (const char *code : {"GY001", "GY002", "KH001", "KH002"})
            TQuery(Dm().ADOCon(), "INSERT INTO ZlCustom (CusCode, CusName, YsMoney, YfMoney) VALUES (:c, :n, 0, 0)")
                .Bind("c", QString::fromLatin1(code))
                .Bind("n", QString::fromLatin1(code))
                .Exec();
        // The bank starts at BankMoney 0, the column every expected bank figure reads.
        Exec("INSERT INTO ZlBank (BankName, BankCode, BankInitMoney, BankMoney) VALUES ('工商银行', '6222', 1000, 0)");
        Exec("INSERT INTO ZlFeeClass (FeeName) VALUES ('房租')");
        Exec("INSERT INTO ZlFeeClass (FeeName) VALUES ('运费')");
        // The id is read back after the insert because the engine assigns it; Account() embeds it.
        BankId = Scalar("SELECT iID FROM ZlBank").toInt();
    }
    bool Ok() const { return Acc.Ok(); }
    QString Error() const { return Acc.Error(); }
    Tdm &Dm() { return Acc.Dm(); }
    void Exec(const QString &sql) { TQuery::ExecText(Dm().ADOCon(), sql); }
    QVariant Scalar(const QString &sql) { return Acc.Scalar(sql); }
    // Account text as id, name and number joined by parentheses, for TAccountRef::FromText.
    QString Account() const { return QStringLiteral("%1)工商银行)6222").arg(BankId); }

    // A purchase or sales bill (or return) of a partner with its amount and what is settled.
    void Business(const QString &table, const QString &code, const QString &partner, const char *amount,
                  const char *settled = "0", bool audited = true) {
        // The handler's column differs per bill type, so its name comes from the type; the date
        // goes through the engine's dialect and the amounts are bound as text.
        TQuery(Dm().ADOCon(), QStringLiteral("INSERT INTO %1 (BillCode, dDate, UnitCode, TheUnit, BillMoney, GetedMoney, "
                                             "IsSH, %2) VALUES (:c, :d, :u, :n, :m, :g, :s, '李四')")
                                  .arg(table, Type(table).HandlerColumn))
            .Bind("c", code)
            .Bind("d", Dm().Dialect().DateTimeValue(QDateTime(QDate(2024, 3, 1), QTime())))
            .Bind("u", partner)
            .Bind("n", partner)
            .Bind("m", QString::fromLatin1(amount))
            .Bind("g", QString::fromLatin1(settled))
            .Bind("s", audited)
            .Exec();
    }
    QString Settled(const QString &table, const QString &code) {
        return Money(Scalar(QStringLiteral("SELECT GetedMoney FROM %1 WHERE BillCode='%2'").arg(table, code)));
    }
    QString Balance(const QString &column, const QString &partner) {
        return Money(Scalar(QStringLiteral("SELECT %1 FROM ZlCustom WHERE CusCode='%2'").arg(column, partner)));
    }
    QString Bank() { return Money(Scalar("SELECT BankMoney FROM ZlBank")); }
    // Every balance a settlement moves, in one line.
    QString Balances(const QString &t1, const QString &c1, const QString &t2, const QString &c2) {
        // Order: settled of the first bill, settled of the second, payable of GY001, receivable of
        // KH001, bank; "30 0 0 0 0" is the state before any audit.
        return QStringList{Settled(t1, c1), Settled(t2, c2), Balance("YfMoney", "GY001"),
                           Balance("YsMoney", "KH001"), Bank()}
            .join(' ');
    }

    // A payment or receipt whose lines are the bills picked in the selector, in order.
    TBillDraft Settlement(const TBillTypeInfo &t, const QString &partner, const QStringList &codes) {
        TBillDraft b = Header(partner);
        // BillGridRows - 1 empty lines to fill.
        b.Lines = TBillLines::Cleared(BillGridRows - 1);
        for (int i = 0; i < codes.size(); ++i) {
            bool filled = false;
            // Line i takes the i-th code, with the partner key passed along; a failure only warns,
            // so the slot goes on and the comparisons that follow show the gap.
            const TResult r = TMoneyBills::FillBill(Dm(), t, b, i, codes[i], b.Partner.Key, &filled);
            if (!r.Ok || !filled)
                qWarning("not filled: %s %s", qPrintable(codes[i]), qPrintable(r.Message));
        }
        return b;
    }
    // An income or expense bill with fee lines {fee, amount}.
    TBillDraft Fees(const TBillTypeInfo &t, const QList<QPair<QString, QString>> &lines) {
        Q_UNUSED(t);
        // Income and expense bills carry no partner.
        TBillDraft b = Header(QString());
        b.Lines = TBillLines::Cleared(BillGridRows - 1);
        for (int i = 0; i < lines.size(); ++i) {
            // The fee item goes in by name and the amount is parsed from its text.
            b.Lines[i].Item.Code = lines[i].first;
            b.Lines[i].Amount = TLineNumber::Parse(lines[i].second);
        }
        return b;
    }
    // Dated on the clock's day, with a handler named but without code, the fixture's account and a
    // fixed note.
    TBillDraft Header(const QString &partner) const {
        TBillDraft b;
        b.Date = QDate(2024, 3, 5);
        b.Handler = {QString(), QStringLiteral("李四")};
        b.Partner = TRef::FromText(partner);
        b.Account = TAccountRef::FromText(Account());
        b.Note = QStringLiteral("三月结算");
        return b;
    }

    TTestAccount Acc;
    // Set by the constructor from the inserted bank row; 0 until then.
    int BankId = 0;
};

} // namespace

class TestMoneyBills : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data() { TTestEngines::AddRows(); }

    // The selector lists the partner's audited bills not fully settled, returns negated; a
    // partner code is bound, never part of the statement.
    void selector() {
        QFETCH_GLOBAL(QString, engine);
        TFixture f(engine);
        QVERIFY2(f.Ok(), qPrintable(f.Error()));
        // JH.1's 100 less 30 settled leaves 70 open; each row after it is excluded for the reason
        // noted beside it.
        f.Business("CKJH", "JH.1", "GY001", "100", "30");
        f.Business("CKTH", "TH.1", "GY001", "20");
        f.Business("CKJH", "JH.2", "GY001", "80", "80");           // settled
        f.Business("CKJH", "JH.3", "GY001", "50", "0", false);     // a draft
        f.Business("CKJH", "JH.4", "GY002", "60");                 // another supplier
        f.Business("SXCH", "SX.1", "GY001", "40");                 // a sale is no purchase
        // Inserted without GetedMoney, so the settled amount is empty and the selector counts it
        // as 0, listing 25 open.
        f.Exec("INSERT INTO CKJH (BillCode, UnitCode, BillMoney, IsSH) VALUES ('JH.5', 'GY001', 25, TRUE)"); // settled empty
        auto list = [&](const QString &table, const QString &partner) {
            QStringList out;
            // Each open bill rendered as code, kind, amount, settled and open part.
            for (const TMoneyBills::TOpenBill &b : TMoneyBills::OpenBills(f.Dm(), *TMoneyBills::Find(table), partner))
                out << QStringList{b.Code, b.Kind, b.Amount.ToPlainText(), b.Settled.ToPlainText(), b.Open.ToPlainText()}.join(' ');
            return out;
        };
        // The return is listed with its amount negated and after the purchase bills.
        QCOMPARE(list("JHFK", "GY001"), QStringList({"JH.1 采购入库单 100 30 70", "JH.5 采购入库单 25 0 25",
                                                     "TH.1 采购退货单 -20 0 -20"}));
        QCOMPARE(list("SXSK", "GY001"), QStringList({"SX.1 销售出货单 40 0 40"}));
        // A quoted partner text matches no code and lists nothing.
        QCOMPARE(list("JHFK", "GY001' OR '1'='1"), QStringList());
        QCOMPARE(list("JHFK", "GY002"), QStringList({"JH.4 采购入库单 60 0 60"}));
    }

    // A payment and a receipt with lines 70 and -20 total 50; the audit moves every balance and
    // the un-audit brings each back exactly; the settled bills leave the selector and return.
    void roundTrip_data() {
        // before and audited are Balances() strings; the payment settles 70 on JH.1 (30 to 100)
        // and 20 on TH.1 and moves the supplier's payable and the bank by -50; the receipt moves
        // the customer's receivable by -50 and the bank by +50.
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("audited");
        QTest::newRow("payment") << "JHFK" << "30 0 0 0 0" << "100 20 -50 0 -50";
        QTest::newRow("receipt") << "SXSK" << "30 0 0 0 0" << "100 20 0 -50 50";
    }
    void roundTrip() {
        QFETCH_GLOBAL(QString, engine);
        QFETCH(QString, table);
        QFETCH(QString, before);
        QFETCH(QString, audited);
        TFixture f(engine);
        QVERIFY2(f.Ok(), qPrintable(f.Error()));
        const TBillTypeInfo &t = Type(table);
        const TMoneyBills::TMoneyType &money = *TMoneyBills::Find(table);
        const QString partner = table == "JHFK" ? Supplier : Customer;
        // The first five characters of the partner text are its code.
        const QString code = partner.left(5);
        // Kinds[0] provides the bill's table and prefix, Kinds[1] those of the return; each prefix
        // with .1 makes a code.
        const TMoneyBills::TSettledKind &bill = money.Kinds[0], &ret = money.Kinds[1];
        const QString billCode = bill.Prefix + ".1", returnCode = ret.Prefix + ".1";
        // A bill of 100 with 30 settled leaves 70 open; the return of 20 shows as -20.
        f.Business(bill.Table, billCode, code, "100", "30");
        f.Business(ret.Table, returnCode, code, "20");
        const TBillDraft draft = f.Settlement(t, partner, {billCode, returnCode});
        // Column 6 of a line is what this payment settles; the total is 70 + -20 = 50.
        QCOMPARE(TBillLines::Text(t, draft.Lines[0], 6), QString("70"));
        QCOMPARE(TBillLines::Text(t, draft.Lines[1], 6), QString("-20"));
        QCOMPARE(draft.Total(t).ToPlainText(), QString("50"));

        auto store = TMoneyBills::NewStore(f.Dm(), t);
        QVERIFY(store->CheckBill(draft, TOpType::otAdd));
        const TSaveResult saved = store->SaveNew(draft);
        QVERIFY2(saved, qPrintable(saved.Result.Message));
        // The stored header carries that total of 50.
        QCOMPARE(Money(f.Scalar("SELECT GetedMoney FROM " + table + " WHERE BillCode='" + saved.Code + "'")), QString("50"));
        // The lines keep the amounts the window showed, for the printed bill.
        QCOMPARE(Money(f.Scalar("SELECT NotGetMoney FROM " + table + "_2 WHERE SH=1")), QString("70"));
        QCOMPARE(Money(f.Scalar("SELECT BillMoney FROM " + table + "_2 WHERE SH=2")), QString("-20"));
        // A draft moves nothing.
        QCOMPARE(f.Balances(bill.Table, billCode, ret.Table, returnCode), before);

        // Auditing by the saved code moves every balance.
        QVERIFY(store->Audit(saved.Code, TAuditSource::Register).Ok);
        QCOMPARE(f.Balances(bill.Table, billCode, ret.Table, returnCode), audited);
        // Both bills are now fully settled, so the selector lists none.
        QCOMPARE(TMoneyBills::OpenBills(f.Dm(), money, code).size(), 0);
        // Loaded again, the lines show the bills' current amounts.
        const std::optional<TSavedBill> loaded = store->Load(saved.Code);
        QVERIFY(loaded);
        // Column 4 keeps the bill's 100 while column 5 shows 0, now that the remaining 70 is
        // settled.
        QCOMPARE(TBillLines::Text(t, loaded->Input.Lines[0], 4), QString("100"));
        QCOMPARE(TBillLines::Text(t, loaded->Input.Lines[0], 5), QString("0"));
        QCOMPARE(TBillLines::Text(t, loaded->Input.Lines[1], 3), QString("-20"));

        // The un-audit restores every balance and both bills return to the selector.
        QVERIFY(store->UnAudit(saved.Code).Ok);
        QCOMPARE(f.Balances(bill.Table, billCode, ret.Table, returnCode), before);
        QCOMPARE(TMoneyBills::OpenBills(f.Dm(), money, code).size(), 2);
    }

    // What keeps the balances equal to what the audited bills say: each case changes the world
    // after the payment (lines 70 and -20) was saved, then audits it (or deletes a line).
    void mends_data() {
        // Each row: a statement run after saving, the action, the expected message part, the
        // balances afterwards and the stored total; "-" marks a row that no longer exists.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("message"); // a part of it; empty for success
        QTest::addColumn<QString>("balances"); // JH.1, TH.1 settled, supplier, customer, bank
        QTest::addColumn<QString>("total");    // the stored total afterwards
        const QString unmoved = "30 0 0 0 0";
        // The audit recomputes the total from the lines, so a stale 999 comes back as 50.
        QTest::newRow("a stale stored total") << "UPDATE JHFK SET GetedMoney=999" << "audit" << ""
                                              << "100 20 -50 0 -50" << "50";
        // A refusal leaves every balance where the save left it; only the deleted row shows "-".
        QTest::newRow("the supplier gone") << "DELETE FROM ZlCustom WHERE CusCode='GY001'" << "audit"
                                           << "往来单位【GY001】已不存在。本单据不能审核。" << "30 0 - 0 0" << "50";
        QTest::newRow("the account gone") << "DELETE FROM ZlBank" << "audit" << "银行帐户【%1)工商银行)6222】已不存在。"
                                          << "30 0 0 0 -" << "50";
        QTest::newRow("a bill gone") << "DELETE FROM CKTH" << "audit" << "业务单据【TH.1】已不存在。" << "30 - 0 0 0"
                                     << "50";
        QTest::newRow("a bill of another supplier") << "UPDATE CKJH SET UnitCode='GY002'" << "audit"
                                                    << "业务单据【JH.1】不属于往来单位【GY001】。" << unmoved << "50";
        QTest::newRow("a bill un-audited") << "UPDATE CKJH SET IsSH=FALSE" << "audit" << "业务单据【JH.1】尚未审核。"
                                           << unmoved << "50";
        // 31 already settled plus the 70 of this payment is 101, more than the bill's 100.
        QTest::newRow("settled meanwhile") << "UPDATE CKJH SET GetedMoney=31" << "audit" << "将超出单据金额"
                                           << "31 0 0 0 0" << "50";
        QTest::newRow("the window's change saved first") << "" << "window audit of a change" << ""
                                                         << "80 20 -30 0 -30" << "30";
        // Deleting the return's line leaves one line of 70 as the stored total, with nothing
        // audited.
        QTest::newRow("deleting a line") << "" << "delete line 2" << "" << unmoved << "70";
        // The bill vanished after saving: loading shows it marked with an empty column 5, and
        // checking the loaded bill names table row 1.
        QTest::newRow("saving a vanished line") << "DELETE FROM CKJH" << "load and save" << "表格第1行：业务单据【JH.1】已不存在。"
                                                << "- 0 0 0 0" << "50";
        QTest::newRow("saving for another supplier") << "" << "change supplier and save"
                                                     << "表格第1行：业务单据【JH.1】不属于往来单位【GY002】。" << unmoved << "50";
    }
    void mends() {
        QFETCH_GLOBAL(QString, engine);
        QFETCH(QString, change);
        QFETCH(QString, action);
        QFETCH(QString, message);
        QFETCH(QString, balances);
        QFETCH(QString, total);
        TFixture f(engine);
        QVERIFY2(f.Ok(), qPrintable(f.Error()));
        const TBillTypeInfo &t = Type("JHFK");
        f.Business("CKJH", "JH.1", "GY001", "100", "30");
        f.Business("CKTH", "TH.1", "GY001", "20");
        auto store = TMoneyBills::NewStore(f.Dm(), t);
        TBillDraft draft = f.Settlement(t, Supplier, {"JH.1", "TH.1"});
        const TSaveResult saved = store->SaveNew(draft);
        QVERIFY(saved);
        // The draft takes the stored code and version, so the window actions below act on the
        // saved bill.
        draft.Code = saved.Code;
        draft.Version = saved.Version;
        // The change lands between saving and auditing.
        if (!change.isEmpty())
            f.Exec(change);
        TResult r;
        if (action == "audit") {
            r = store->Audit(saved.Code, TAuditSource::Register);
        } else if (action == "window audit of a change") {
            draft.Lines[0].Amount = TLineNumber::Parse("50");
            r = store->AuditEntry(draft).Result;
        } else if (action == "delete line 2") {
            r = store->DeleteLine(saved.Code, 2).Result;
        } else if (action == "load and save") {
            const std::optional<TSavedBill> loaded = store->Load(saved.Code);
            QVERIFY(loaded);
            QCOMPARE(TBillLines::Text(t, loaded->Input.Lines[0], 2),
                     "采购入库单" + TMoneyBills::VanishedMark);
            QCOMPARE(TBillLines::Text(t, loaded->Input.Lines[0], 5), QString());
            r = store->CheckBill(loaded->Input, TOpType::otEdit).Result;
            if (r.Ok)
                r = store->AuditEntry(loaded->Input).Result;
        } else {
            // Changing the supplier of a bill whose lines belong to GY001.
            draft.Partner = {"GY002", "GY002"};
            r = store->CheckBill(draft, TOpType::otEdit).Result;
        }
        if (message.isEmpty()) {
            QVERIFY2(r.Ok, qPrintable(r.Message));
        } else {
            QVERIFY(!r.Ok);
            // The account message quotes the bank's id, so it is put into the expected text.
            QVERIFY2(r.Message.contains(QString(message).replace("%1", QString::number(f.BankId))), qPrintable(r.Message));
        }
        auto value = [&](const QString &sql) {
            const QVariant v = f.Scalar(sql);
            // An invalid value means no row, shown as "-".
            return v.isValid() ? Money(v) : QString("-");
        };
        const QString now = QStringList{value("SELECT GetedMoney FROM CKJH"), value("SELECT GetedMoney FROM CKTH"),
                                        value("SELECT YfMoney FROM ZlCustom WHERE CusCode='GY001'"),
                                        value("SELECT YsMoney FROM ZlCustom WHERE CusCode='KH001'"),
                                        value("SELECT BankMoney FROM ZlBank")}
                                .join(' ');
        QCOMPARE(now, balances);
        QCOMPARE(value("SELECT GetedMoney FROM JHFK"), total);
        // A refused audit leaves the bill a draft, and no balance row is made up.
        QCOMPARE(f.Scalar("SELECT IsSH FROM JHFK").toBool(), action.contains("audit") && message.isEmpty());
        QVERIFY(f.Scalar("SELECT COUNT(*) FROM ZlCustom").toInt() <= 4);
        QVERIFY(f.Scalar("SELECT COUNT(*) FROM ZlBank").toInt() <= 1);
    }

    // Two drafts naming the same bill: the second audit finds it settled by the first.
    void noOverSettlement() {
        QFETCH_GLOBAL(QString, engine);
        TFixture f(engine);
        QVERIFY2(f.Ok(), qPrintable(f.Error()));
        const TBillTypeInfo &t = Type("JHFK");
        f.Business("CKJH", "JH.1", "GY001", "100", "30");
        auto store = TMoneyBills::NewStore(f.Dm(), t);
        // Both drafts save, since saving settles nothing.
        const TSaveResult first = store->SaveNew(f.Settlement(t, Supplier, {"JH.1"}));
        const TSaveResult second = store->SaveNew(f.Settlement(t, Supplier, {"JH.1"}));
        QVERIFY(first && second);
        QVERIFY(store->Audit(first.Code, TAuditSource::Register).Ok);
        // The first audit brought JH.1 to 100; the second would add 70 more, so it is refused and
        // only the first 70 left the bank.
        const TResult r = store->Audit(second.Code, TAuditSource::Register);
        QCOMPARE(r.Message, QString("业务单据【JH.1】的单据金额为 100.00，已结 100.00，本次再结 70.00 将超出单据金额。请重新选择该单据。"));
        QCOMPARE(f.Settled("CKJH", "JH.1"), QString("100"));
        QCOMPARE(f.Bank(), QString("-70"));
    }

    // Income and expense: signed lines with a positive total; the audit books the total.
    void incomeExpense_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<TFeeLines>("lines");
        QTest::addColumn<QString>("message"); // the check's refusal; empty: saved and audited
        QTest::addColumn<QString>("bank");    // after the audit
        using L = TFeeLines;
        const QString incomplete = "表格中的费用项目资料填写不完整。";
        const QString zero = "本次发生的单据金额为0,请您认真填写好商品的单价或数量。";
        QTest::newRow("income 300 and -50") << "SRDJ" << L{{"房租", "300"}, {"运费", "-50"}} << "" << "250";
        QTest::newRow("expense 300 and -50") << "ZCDJ" << L{{"房租", "300"}, {"运费", "-50"}} << "" << "-250";
        QTest::newRow("50 and -50") << "SRDJ" << L{{"房租", "50"}, {"运费", "-50"}} << zero << "0";
        QTest::newRow("a fee without amount") << "ZCDJ" << L{{"房租", "30"}, {"运费", ""}} << incomplete << "0";
        // A line with an amount but no fee is left out, so only 30 is booked.
        QTest::newRow("an amount without fee") << "SRDJ" << L{{"房租", "30"}, {"", "99"}} << "" << "30";
        // With its only line left out the total is 0.
        QTest::newRow("no fee at all") << "SRDJ" << L{{"", "99"}} << zero << "0";
    }
    void incomeExpense() {
        QFETCH_GLOBAL(QString, engine);
        QFETCH(QString, table);
        QFETCH(TFeeLines, lines);
        QFETCH(QString, message);
        QFETCH(QString, bank);
        TFixture f(engine);
        QVERIFY2(f.Ok(), qPrintable(f.Error()));
        const TBillTypeInfo &t = Type(table);
        auto store = TMoneyBills::NewStore(f.Dm(), t);
        const TBillDraft draft = f.Fees(t, lines);
        const TCheckResult check = store->CheckBill(draft, TOpType::otAdd);
        // The check's message is compared whole; an empty one means the bill may be saved.
        QCOMPARE(check.Result.Message, message);
        if (!message.isEmpty())
            return;
        const TSaveResult saved = store->SaveNew(draft);
        QVERIFY(saved);
        QVERIFY(store->Audit(saved.Code, TAuditSource::Register).Ok);
        QCOMPARE(f.Bank(), bank);
        // The un-audit returns the bank to its starting 0.
        QVERIFY(store->UnAudit(saved.Code).Ok);
        QCOMPARE(f.Bank(), QString("0"));
    }

    // Deleting lines never lets a total of 0 or less reach the account.
    void storedTotalNotPositive() {
        QFETCH_GLOBAL(QString, engine);
        TFixture f(engine);
        QVERIFY2(f.Ok(), qPrintable(f.Error()));
        const TBillTypeInfo &t = Type("ZCDJ");
        auto store = TMoneyBills::NewStore(f.Dm(), t);
        const TSaveResult saved = store->SaveNew(f.Fees(t, {{"房租", "300"}, {"运费", "-50"}}));
        QVERIFY(saved);
        // Deleting the 300 line leaves a stored total of -50.
        QVERIFY(store->DeleteLine(saved.Code, 1));
        QCOMPARE(Money(f.Scalar("SELECT BillMoney FROM ZCDJ")), QString("-50"));
        const TResult r = store->Audit(saved.Code, TAuditSource::Register);
        // The audit refuses with the type's zero-total message, moves no money and leaves the bill
        // a draft.
        QCOMPARE(r.Message, t.Msg.ZeroTotal);
        QCOMPARE(f.Bank(), QString("0"));
        QVERIFY(!f.Scalar("SELECT IsSH FROM ZCDJ").toBool());
    }

    // The fee item a line takes: one per bill, and only a known one.
    void feeFill() {
        QFETCH_GLOBAL(QString, engine);
        TFixture f(engine);
        QVERIFY2(f.Ok(), qPrintable(f.Error()));
        const TBillTypeInfo &t = Type("SRDJ");
        TBillDraft fees;
        fees.Lines = TBillLines::Cleared(BillGridRows - 1);
        bool filled = false;
        // Spaces around the name are trimmed and the fee is filled.
        QVERIFY(TMoneyBills::FillFee(f.Dm(), t, fees, 0, " 房租 ", &filled).Ok && filled);
        QCOMPARE(TBillLines::Text(t, fees.Lines[0], 1), QString("房租"));
        // The same fee on a second line is refused as a duplicate.
        QCOMPARE(TMoneyBills::FillFee(f.Dm(), t, fees, 1, "房租", &filled).Message,
                 TBillTexts::DuplicateLine);
        // An unknown fee is no error but fills nothing, leaving the line empty.
        QVERIFY(TMoneyBills::FillFee(f.Dm(), t, fees, 1, "水电", &filled).Ok && !filled);
        QCOMPARE(TBillLines::Text(t, fees.Lines[1], 1), QString());
        // The duplicate pick of a business bill names it.
        f.Business("CKJH", "JH.1", "GY001", "100");
        const TBillTypeInfo &p = Type("JHFK");
        TBillDraft bills;
        bills.Lines = TBillLines::Cleared(BillGridRows - 1);
        QVERIFY(TMoneyBills::FillBill(f.Dm(), p, bills, 0, "JH.1", "GY001", &filled).Ok && filled);
        QCOMPARE(TMoneyBills::FillBill(f.Dm(), p, bills, 1, "JH.1", "GY001", &filled).Message,
                 QString("本单据【单据编号：JH.1】已经存在于列表中，请重新选择。"));
        // An unknown bill code behaves the same way.
        QVERIFY(TMoneyBills::FillBill(f.Dm(), p, bills, 1, "JH.1x", "GY002", &filled).Ok && !filled);
    }

    // Two workstations audit payments of one supplier from one account at the same moment: both
    // count. Two payments settling the same bill: the second finds it settled.
    void twoWorkstations() {
        QFETCH_GLOBAL(QString, engine);
        if (engine != "pg")
            QSKIP("workstations share balances only on the server");
        TFixture f(engine);
        QVERIFY2(f.Ok(), qPrintable(f.Error()));
        const TBillTypeInfo &t = Type("JHFK");
        f.Business("CKJH", "JH.1", "GY001", "100");
        f.Business("CKJH", "JH.2", "GY001", "40");
        auto store = TMoneyBills::NewStore(f.Dm(), t);
        const TSaveResult a = store->SaveNew(f.Settlement(t, Supplier, {"JH.1"}));
        const TSaveResult b = store->SaveNew(f.Settlement(t, Supplier, {"JH.2"}));
        const TSaveResult c = store->SaveNew(f.Settlement(t, Supplier, {"JH.2"}));
        QVERIFY(a && b && c);
        // Each audit is wrapped to run on whatever Tdm it is given, so the two can run on separate
        // connections.
        auto audit = [&t](const QString &code) {
            return [&t, code](Tdm &dm) { return TMoneyBills::NewStore(dm, t)->Audit(code, TAuditSource::Register); };
        };
        int waiting = 0;
        // Both audits are expected to wait on the row the given statement locks, then both to
        // succeed.
        QList<TResult> results = TTestServer::Queued(
            f.Acc, QStringLiteral("SELECT iID FROM ZlBank WHERE iID=%1 FOR UPDATE").arg(f.BankId),
            {audit(a.Code), audit(b.Code)}, &waiting);
        QCOMPARE(waiting, 2);
        QVERIFY2(results[0].Ok && results[1].Ok, qPrintable(results[0].Message + results[1].Message));
        // JH.1's open 100 plus JH.2's open 40: both payments count, -140 in bank and payable.
        QCOMPARE(f.Bank(), QString("-140"));
        QCOMPARE(f.Balance("YfMoney", "GY001"), QString("-140"));

        // b is un-audited; c and b again race for JH.2: exactly one settles it.
        QVERIFY(store->UnAudit(b.Code).Ok);
        // Un-auditing b reopens JH.2's 40, taking the bank back to -100 before the race.
        results = TTestServer::Queued(f.Acc, "SELECT BillCode FROM CKJH WHERE BillCode='JH.2' FOR UPDATE",
                                      {audit(c.Code), audit(b.Code)}, &waiting);
        QCOMPARE(waiting, 2);
        // Whichever audit comes second finds JH.2 settled and is refused; the bank ends at -140
        // again.
        QCOMPARE(int(results[0].Ok) + int(results[1].Ok), 1);
        QVERIFY((results[0].Ok ? results[1] : results[0]).Message.contains("将超出单据金额"));
        QCOMPARE(f.Settled("CKJH", "JH.2"), QString("40"));
        QCOMPARE(f.Bank(), QString("-140"));
    }
};

QTEST_GUILESS_MAIN(TestMoneyBills)
#include "tst_MoneyBills.moc"
