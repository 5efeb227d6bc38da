// Saving, changing, deleting, auditing and un-auditing goods bills, on both engines: what is
// written, what each refusal says, what the stock rows become, and what two workstations
// sharing one server can and cannot do to the same bill.
#include "TTestAccount.h"
#include "shell/Tdm.h"
#include "datastore/TClock.h"
#include "bills/TBillStore.h"
#include "datastore/TQuery.h"
#include "shell/TTransactionGuard.h"
#include "datastore/TGlobals.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QThread>

#include <thread>

namespace {

// The fixed clock value. Saved codes take their day from it, and InputDate and LastDate equal it.
// The bill date that Bill sets is the day before.
const QDateTime Moment(QDate(2024, 3, 5), QTime(10, 0));

// Goods names for the four codes used here; any other code gets an empty name.
QString Name(const QString &code) {
    static const QHash<QString, QString> names = {
        {"G01", "羊角锤"}, {"G02", "螺丝刀"}, {"G03", "钢卷尺"}, {"G04", "扳手"}};
    return names.value(code);
}

// A grid row as the window holds it: line number, goods, quantity, price; the amount is filled
// in by the recalculation, as the grid does.
QStringList Line(int sh, const QString &code, const QString &qty, const QString &price,
                 const QString &note = {}) {
    // Nine cells in grid order: number, code, name, specification, unit, quantity, price, amount
    // and note. The amount stays empty until Recalc fills it.
    return {QString::number(sh), code, Name(code), "16oz", "把", qty, price, QString(), note};
}

// FindBillType's result is dereferenced unchecked, so only known bill tables may be passed.
const TBillTypeInfo &Type(const QString &table) {
    return *FindBillType(table);
}

// Builds a draft complete enough to pass CheckBill. The code has the type's prefix, the handler
// has a name but an empty id, and partner, contact and warehouse 1 are filled in.
TBillDraft Bill(const TBillTypeInfo &t, const QList<QStringList> &lines) {
    TBillDraft b;
    b.Code = t.Prefix + "20240305-00001";
    b.Date = QDate(2024, 3, 4);
    b.Handler = {QString(), "李四"};
    b.Partner = {"GY001", "上海精工五金"};
    b.PartnerAddr = "上海市嘉定区";
    b.PartnerPhone = "021-59121234";
    b.PartnerMan = "马志刚";
    b.Warehouse = {"1", "主仓库"};
    b.SourceCode = "PO-7";
    b.Note = "月初备货";
    // The rows are padded to the grid size first and then recalculated, so every coded line has
    // its amount, as the window would show it.
    b.Lines = TBillLines::Padded(TBillLines::FromRows(t, lines));
    b.Recalc(t);
    return b;
}

// Changes one cell or one row of a bill's lines as text (a text that is no number included).
void SetCell(const TBillTypeInfo &t, TBillDraft &b, int row, int column, const QString &text) {
    // Goes through the text row so a cell can hold text that is no number; the parsed line keeps
    // it for the check or save to report.
    QStringList cells = TBillLines::ToRow(t, b.Lines[row]);
    cells[column] = text;
    b.Lines[row] = TBillLines::FromRow(t, cells);
}
void SetRow(const TBillTypeInfo &t, TBillDraft &b, int row, const QStringList &cells) {
    b.Lines[row] = TBillLines::FromRow(t, cells);
}

// An account set with two warehouses, a fixed clock and an operator.
class TFixture {
public:
    // When the account does not open it returns before touching the session, the clock or any
    // table; every test checks Ok() first. After that it sets the operator name, fixes the clock
    // at Moment and adds warehouses 1 and 2.
    explicit TFixture(const QString &engine) : Acc(engine) {
        if (!Acc.Ok())
            return;
        ActiveSession().sUserName = "张三";
        TClock::Set([] { return Moment; });
        Exec("INSERT INTO ZlCKInfo (ID, CKName) VALUES (1, '主仓库')");
        Exec("INSERT INTO ZlCKInfo (ID, CKName) VALUES (2, '二号仓库')");
    }
    bool Ok() const { return Acc.Ok(); }
    QString Error() const { return Acc.Error(); }
    Tdm &Dm() { return Acc.Dm(); }
    void Exec(const QString &sql) { TQuery::ExecText(Dm().ADOCon(), sql); }
    QVariant Scalar(const QString &sql) { return Acc.Scalar(sql); }

    // Adds a stock row with count, money and cost quantity given as text; money and cost quantity
    // default to zero.
    void SetStock(int wh, const QString &code, const char *count, const char *money = "0",
                  const char *cosQty = "0") {
        TQuery(Dm().ADOCon(), "INSERT INTO StockInfo (StockID, SpCode, SpName, SpCount, SpMoney, SpCosQty) "
                              "VALUES (:w, :c, :n, :q, :m, :k)")
            .Bind("w", wh)
            .Bind("c", code)
            .Bind("n", Name(code))
            .Bind("q", QString(count))
            .Bind("m", QString(money))
            .Bind("k", QString(cosQty))
            .Exec();
    }
    // "count/money/cost quantity" of a stock row; "-" when there is none.
    QString Stock(int wh, const QString &code) {
        // Each number comes back through ToSqlText with four decimals, for example
        // 10.0000/100.0000/10.0000.
        TQuery q(Dm().ADOCon(),
                 "SELECT SpCount, SpMoney, SpCosQty FROM StockInfo WHERE StockID=:w AND SpCode=:c");
        q.Bind("w", wh).Bind("c", code).Exec();
        if (!q.Next())
            return "-";
        return q.Dec("SpCount").ToSqlText() + "/" + q.Dec("SpMoney").ToSqlText() + "/" +
               q.Dec("SpCosQty").ToSqlText();
    }
    // Returns an empty record when no header has the code, so Audited reads false for a missing
    // bill.
    QSqlRecord Header(const QString &table, const QString &code) {
        QSqlQuery q(Dm().ADOCon());
        q.prepare("SELECT * FROM " + table + " WHERE BillCode=:c");
        q.bindValue(":c", code);
        q.exec();
        return q.next() ? q.record() : QSqlRecord();
    }
    // "SH code quantity price amount note" per stored line, in line order.
    QStringList Lines(const QString &table, const QString &code) {
        // The detail rows live in the table named with an _2 suffix, ordered by their line number
        // SH. An empty note leaves a trailing space in the joined text.
        TQuery q(Dm().ADOCon(), "SELECT * FROM " + table + "_2 WHERE BillCode=:c ORDER BY SH");
        q.Bind("c", code).Exec();
        QStringList out;
        while (q.Next())
            out << QStringList{q.Text("SH"),
                               q.Text("SpCode"),
                               q.Dec("SpQty").ToSqlText(),
                               q.Dec("SpPrice").ToSqlText(),
                               q.Dec("SpMoney").ToSqlText(),
                               q.Text("SpNote")}
                       .join(' ');
        return out;
    }
    bool Audited(const QString &table, const QString &code) {
        return Header(table, code).value("IsSH").toBool();
    }

    TTestAccount Acc;
};


// Renders a money column as four-decimal text, so money is compared as exact decimals rather than
// doubles.
QString Money(const QVariant &v) {
    return TDecimal::FromVariant(v).ToSqlText();
}

} // namespace

// Exercises TBillStore against each engine row. It covers the grid's recalculation, saving new and
// edited bills, the checks and their messages, audit and un-audit with their stock effects,
// deletion, and the version guards between windows and workstations.
class TestBillStore : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data() { TTestEngines::AddRows(); }

    // ---- the grid ----

    void recalc_data() {
        // Each row gives one line's quantity and price, the money pattern, the amount the line
        // should show and the bill total.
        QTest::addColumn<QString>("qty");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("total");
        // 2 × 3.5 = 7, shown as 7.00 with the two-decimal pattern; the total is 7.0000.
        QTest::newRow("plain") << "2"
                               << "3.5"
                               << "0.00"
                               << "7.00"
                               << "7.0000";
        // The amount is stored as shown, and the total is the sum of what is shown.
        QTest::newRow("shown rounded, total of the shown") << "0.333"
                                                           << "3"
                                                           << "0.00"
                                                           << "1.00"
                                                           << "1.0000";
        // A quantity that is no number gives no amount, and the line adds nothing to the total.
        QTest::newRow("not a number: no amount") << "2x"
                                                 << "3.5"
                                                 << "0.00"
                                                 << ""
                                                 << "0.0000";
        // 1.5 × 0.125 = 0.1875. The digit kept is 7, which is odd, so half to even rounds up to
        // 0.188.
        QTest::newRow("three decimals, half to even") << "1.5"
                                                      << "0.125"
                                                      << "0.000"
                                                      << "0.188"
                                                      << "0.1880";
        // 2.5 × 3.3 = 8.25, shown as 8 under the whole-number pattern; the total sums the shown 8.
        QTest::newRow("whole money") << "2.5"
                                     << "3.3"
                                     << "0"
                                     << "8"
                                     << "8.0000";
    }
    void recalc() {
        QFETCH(QString, qty);
        QFETCH(QString, price);
        QFETCH(QString, pattern);
        QFETCH(QString, amount);
        QFETCH(QString, total);
        const TBillTypeInfo &t = Type("CKJH");
        TBillDraft b;
        // The money pattern set on the draft decides how many decimals an amount keeps.
        b.Patterns.Money = pattern;
        b.Lines = TBillLines::Padded(
            TBillLines::FromRows(t, {Line(1, "G01", qty, price), Line(2, "G02", "4", "")}));
        b.Lines[1].Amount =
            TLineNumber::Parse("99"); // the price was emptied after the amount was computed: no stale amount
        b.Recalc(t);
        QCOMPARE(b.Total(t).ToSqlText(), total);
        QCOMPARE(b.Lines[0].Amount.Text, amount);
        QCOMPARE(b.Lines[1].Amount.Text, QString());
        // Padded fills the lines to one fewer than BillGridRows.
        QCOMPARE(b.Lines.size(), BillGridRows - 1);
        QCOMPARE(TBillLines::ToRow(t, b.Lines[2])[0], QString("3")); // empty rows numbered on
    }

    // Uses no fixture, so globals and session are reset to their defaults before the formats
    // apply.
    void stockTakingDifference() {
        ResetGlobals();
        ResetSession();
        const TBillTypeInfo &t = Type("KCPD");
        TBillDraft b;
        b.Lines = TBillLines::FromRows(t, {{"1", "G01", "羊角锤", "", "把", "8", "10.5", "", ""},
                                           {"2", "G02", "螺丝刀", "", "把", "", "3", "", ""}});
        b.Recalc(t);
        // The difference column is the first number minus the second: 8 − 10.5 = −2.50.
        QCOMPARE(TBillLines::ToRow(t, b.Lines[0])[7], QString("-2.50"));
        QCOMPARE(TBillLines::ToRow(t, b.Lines[1])[7], QString()); // no counted quantity, no difference
    }

    // ---- saving ----

    void saveNew() {
        QFETCH_GLOBAL(QString, engine);
        TFixture f(engine);
        QVERIFY2(f.Ok(), qPrintable(f.Error()));
        const TBillTypeInfo &t = Type("CKJH");
        TBillStore store(f.Dm(), t);
        TBillDraft b = Bill(t, {Line(1, "G01", "2", "3.5", "急用"), Line(2, "G02", "0.333", "3")});
        // Row 3 has a code but no quantity or price, and row 5 has numbers under a blank code.
        // Neither appears among the stored lines below.
        SetRow(t, b, 2, Line(3, "G03", "", "")); // a coded line without an amount is not a line of the bill
        SetRow(t, b, 4, {"5", " ", "", "", "", "9", "9", "81", ""});
        QVERIFY(!store.CheckBill(b, TOpType::otAdd)); // ...and fails the check
        // CheckBill refuses the draft, yet SaveNew stores it. The save skips incomplete rows
        // instead of refusing the bill.
        const TSaveResult r = store.SaveNew(b);
        QVERIFY2(r, qPrintable(r.Result.Message));
        // The code carries the clock's day 20240305, not the bill date of the 4th.
        QCOMPARE(r.Code, QString("JH.20240305-00001"));

        const QSqlRecord h = f.Header("CKJH", r.Code);
        // The bill date is stored at midnight.
        QCOMPARE(TDialect::ToDateTime(h.value("dDate")), QDateTime(QDate(2024, 3, 4), QTime(0, 0)));
        QCOMPARE(h.value("JhMan").toString(), QString("李四"));
        QCOMPARE(h.value("UnitCode").toString() + "|" + h.value("TheUnit").toString(),
                 QString("GY001|上海精工五金"));
        QCOMPARE(h.value("UnitAddr").toString() + "|" + h.value("UnitPhone").toString() + "|" +
                     h.value("UnitMan").toString(),
                 QString("上海市嘉定区|021-59121234|马志刚"));
        QCOMPARE(h.value("CKid").toInt(), 1);
        QCOMPARE(h.value("DBillCode").toString(), QString("PO-7"));
        QCOMPARE(h.value("JhNote").toString(), QString("月初备货"));
        QCOMPARE(Money(h.value("BillMoney")), QString("8.0000")); // 7.00 + 1.00, as the lines show
        QCOMPARE(Money(h.value("GetedMoney")), QString("0.0000"));
        QCOMPARE(Money(h.value("NotGetMoney")), QString("8.0000"));
        // The four flags are stored as false, not left NULL.
        for (const char *flag : {"IsSH", "IsOver", "IsPrint", "IsFp"}) {
            QVERIFY2(!h.value(flag).isNull() && !h.value(flag).toBool(), flag);
        }
        // No auditor is recorded until an audit.
        QVERIFY(h.value("SHMan").isNull());
        QCOMPARE(h.value("OperMan").toString(), QString("张三"));
        QCOMPARE(TDialect::ToDateTime(h.value("InputDate")), Moment);
        QCOMPARE(TDialect::ToDateTime(h.value("LastDate")), Moment);
        QCOMPARE(f.Lines("CKJH", r.Code),
                 QStringList({"1 G01 2.0000 3.5000 7.0000 急用", "2 G02 0.3330 3.0000 1.0000 "}));

        // The next bill of the day takes the next code, whatever the code box said.
        const TSaveResult r2 = store.SaveNew(b);
        // The same draft, saved again, becomes a second bill with the next number of the day.
        QCOMPARE(r2.Code, QString("JH.20240305-00002"));
        QCOMPARE(f.Lines("CKJH", r2.Code).size(), 2);
    }

    void saveEdit() {
        QFETCH_GLOBAL(QString, engine);
        TFixture f(engine);
        QVERIFY2(f.Ok(), qPrintable(f.Error()));
        const TBillTypeInfo &t = Type("SXCH");
        TBillStore store(f.Dm(), t);
        // The count pattern shows one decimal at least, as the reopened rows below show.
        ActiveSession().sCountFormat = "0.0";
        const TSaveResult r = store.SaveNew(
            Bill(t, {Line(1, "G01", "1.25", "10"), Line(2, "G02", "2", "10"), Line(3, "G03", "3", "10")}));
        QVERIFY2(r, qPrintable(r.Result.Message));
        // Sets a settled amount of 5 directly, so the later checks can show how deleting a line
        // and editing treat it.
        f.Exec("UPDATE SXCH SET GetedMoney=5 WHERE BillCode='" + r.Code + "'");
        QVERIFY(store.DeleteLine(r.Code, 2));
        QCOMPARE(f.Lines("SXCH", r.Code).size(), 2);

        // Reopened: lines 1 and 3, the empty rows numbered 4, 5, ...
        const std::optional<TSavedBill> saved = store.Load(r.Code);
        QVERIFY(saved);
        TBillDraft b = saved->Input;
        // A reference's text form is id, then a closing parenthesis, then the name.
        QCOMPARE(b.Partner.Text(), QString("GY001)上海精工五金"));
        QCOMPARE(b.Warehouse.Text(), QString("1)主仓库"));
        QCOMPARE(b.Date, QDate(2024, 3, 4));
        QCOMPARE(saved->Total.ToSqlText(), QString("42.5000")); // the deleted line left the total
        QCOMPARE(Money(f.Header("SXCH", r.Code).value("NotGetMoney")), QString("37.5000"));
        // Load returns only the stored lines, so they are padded before grid positions are used.
        b.Lines = TBillLines::Padded(b.Lines);
        // The patterns are a minimum: 1.25 is not shown as 1.3, or saving again would change it.
        QCOMPARE(TBillLines::ToRow(t, b.Lines[0]),
                 QStringList({"1", "G01", "羊角锤", "16oz", "把", "1.25", "10.00", "12.50", "", "把"}));
        // Under the count pattern 0.0 the quantity 3 shows as 3.0. This type's row has a tenth
        // cell holding the unit again.
        QCOMPARE(TBillLines::ToRow(t, b.Lines[1])[5], QString("3.0"));
        // A freshly loaded draft compares equal to what is stored.
        QVERIFY(store.SameAsSaved(b));
        QCOMPARE(TBillLines::ToRow(t, b.Lines[1])[0] + TBillLines::ToRow(t, b.Lines[2])[0], QString("34"));

        // A new day and a new operator show which header columns an edit rewrites and which it
        // keeps.
        TClock::Set([] { return Moment.addDays(1); });
        ActiveSession().sUserName = "王五";
        b.Handler = {QString(), "赵六"};
        b.Warehouse = {"2", "二号仓库"};
        SetCell(t, b, 0, 5, "1.5");
        // Row 3 becomes a new line numbered 4, so the edit both changes and adds lines.
        SetRow(t, b, 2, Line(4, "G04", "1", "0.25"));
        b.Recalc(t);
        const TCheckResult check =
            store.CheckBill(b, TOpType::otEdit); // an existing code is fine when editing
        QVERIFY2(check, qPrintable(check.Result.Message));
        QVERIFY2(store.SaveEdit(b), "edit");

        // Stored lines keep their own numbers: 1, 3 and the new 4.
        QCOMPARE(f.Lines("SXCH", r.Code),
                 QStringList({"1 G01 1.5000 10.0000 15.0000 ", "3 G03 3.0000 10.0000 30.0000 ",
                              "4 G04 1.0000 0.2500 0.2500 "}));
        const QSqlRecord h = f.Header("SXCH", r.Code);
        QCOMPARE(h.value("SXMan").toString(), QString("赵六"));
        QCOMPARE(h.value("CKid").toInt(), 2);
        // 1.5 × 10 + 3 × 10 + 1 × 0.25 = 45.25; less the settled 5, 40.25 is still to be paid.
        QCOMPARE(Money(h.value("BillMoney")), QString("45.2500"));
        QCOMPARE(Money(h.value("GetedMoney")), QString("5.0000")); // settled amounts are not the window's
        QCOMPARE(Money(h.value("NotGetMoney")), QString("40.2500"));
        QCOMPARE(h.value("OperMan").toString(), QString("王五"));
        // The first input time stays at Moment while the last-change time moves to the new day.
        QCOMPARE(TDialect::ToDateTime(h.value("InputDate")), Moment);
        QCOMPARE(TDialect::ToDateTime(h.value("LastDate")), Moment.addDays(1));
        // The edit updated the existing header; it inserted no second one.
        QCOMPARE(f.Scalar("SELECT COUNT(*) FROM SXCH").toInt(), 1);
    }

    void saveRefusesTextThatIsNotANumber() {
        QFETCH_GLOBAL(QString, engine);
        TFixture f(engine);
        QVERIFY2(f.Ok(), qPrintable(f.Error()));
        const TBillTypeInfo &t = Type("CKJH");
        TBillStore store(f.Dm(), t);
        TBillDraft b = Bill(t, {Line(1, "G01", "1", "2"), Line(2, "G02", "1.2.3", "2")});
        // Gives row 2 an amount, since a row without one is left out of the save; only then is its
        // quantity text reached.
        SetCell(t, b, 1, 7, "0.00");
        const TSaveResult r = store.SaveNew(b);
        QVERIFY(!r);
        // The save's message names the row, the column and the text, with the prompt prefix in
        // front.
        QCOMPARE(r.Result.Message, QString("提示：表格第2行“数量”的内容“1.2.3”不是有效的数字。"));
        QCOMPARE(r.Result.Kind, TMsgKind::Warning);
        QCOMPARE(f.Scalar("SELECT COUNT(*) FROM CKJH").toInt(), 0);
        // A type whose save has no message of its own reports the failure without text.
        const TBillTypeInfo &rk = Type("SPRK");
        TBillDraft q = Bill(rk, {{"1", "G01", "羊角锤", "", "把", "x", ""}});
        const TSaveResult r2 = TBillStore(f.Dm(), rk).SaveNew(q);
        QVERIFY(!r2);
        QVERIFY(r2.Result.Message.isEmpty());
    }

    // Another workstation stores a bill between the numbering and the insert: the save takes the
    // next code and reports it.
    void collisionRenumbers() {
        QFETCH_GLOBAL(QString, engine);
        TFixture f(engine);
        QVERIFY2(f.Ok(), qPrintable(f.Error()));
        const TBillTypeInfo &t = Type("CKJH");
        TBillStore store(f.Dm(), t);
        // A header with this code and no lines is already stored, as if another workstation had
        // saved it.
        f.Exec("INSERT INTO CKJH (BillCode, IsSH, JhMan) VALUES ('JH.20240305-00001', FALSE, '别人')");
        int calls = 0;
        // Keeps the store's own code generator so the replacement can hand later draws back to it.
        const auto draw = store.NextCode;
        // The first draw returns the taken code; later draws use the real generator, which sees
        // 00001 stored and gives 00002.
        store.NextCode = [&] { return ++calls == 1 ? QString("JH.20240305-00001") : draw(); };
        const TSaveResult r = store.SaveNew(Bill(t, {Line(1, "G01", "1", "2")}));
        QVERIFY2(r, qPrintable(r.Result.Message));
        QCOMPARE(r.Code, QString("JH.20240305-00002"));
        // Exactly one retry: the collision cost a single extra draw.
        QCOMPARE(calls, 2);
        // The other bill's header is left as it was, and none of this save's lines were attached
        // to it.
        QCOMPARE(f.Header("CKJH", "JH.20240305-00001").value("JhMan").toString(), QString("别人"));
        QCOMPARE(f.Lines("CKJH", "JH.20240305-00001").size(), 0);
        QCOMPARE(f.Lines("CKJH", r.Code).size(), 1);

        // A code that stays taken ends in a refusal, with nothing stored.
        store.NextCode = [] { return QString("JH.20240305-00001"); };
        // A generator that keeps returning the taken code makes the save give up with CodesTaken.
        const TSaveResult stuck = store.SaveNew(Bill(t, {Line(1, "G01", "1", "2")}));
        QVERIFY(!stuck);
        QCOMPARE(stuck.Result.Message, TBillTexts::CodesTaken);
        // Two headers: the other workstation's and the renumbered bill. The only stored line is
        // the renumbered bill's.
        QCOMPARE(f.Scalar("SELECT COUNT(*) FROM CKJH").toInt(), 2);
        QCOMPARE(f.Scalar("SELECT COUNT(*) FROM CKJH_2").toInt(), 1);
    }

    // When the day's numbers are used up the save says so, and stores nothing.
    void dayNumbersUsedUp() {
        QFETCH_GLOBAL(QString, engine);
        TFixture f(engine);
        QVERIFY2(f.Ok(), qPrintable(f.Error()));
        const TBillTypeInfo &t = Type("SXCH");
        // With the day's number 99999 already stored, the next number would need a sixth digit, so
        // the save refuses.
        f.Exec("INSERT INTO SXCH (BillCode, IsSH) VALUES ('SX.20240305-99999', FALSE)");
        TBillStore store(f.Dm(), t);
        const TSaveResult r = store.SaveNew(Bill(t, {Line(1, "G01", "1", "2")}));
        QVERIFY(!r);
        QVERIFY2(r.Result.Message.startsWith("今天的单据编号（SX.20240305）已用完"), qPrintable(r.Result.Message));
        QCOMPARE(r.Result.Kind, TMsgKind::Warning);
        // The refusal left only the pre-inserted header and no lines.
        QCOMPARE(f.Scalar("SELECT COUNT(*) FROM SXCH").toInt(), 1);
        QCOMPARE(f.Scalar("SELECT COUNT(*) FROM SXCH_2").toInt(), 0);
    }

    // Line amounts are stored as they are shown, and the bill's total is their sum: a bill adds
    // up on screen, in the database and on paper.
    void linesAddUp() {
        QFETCH_GLOBAL(QString, engine);
        TFixture f(engine);
        QVERIFY2(f.Ok(), qPrintable(f.Error()));
        const TBillTypeInfo &t = Type("SXCH");
        TBillStore store(f.Dm(), t);
        TBillDraft b =
            Bill(t, {Line(1, "G01", "2.5", "3.333"), Line(2, "G02", "2.5", "3.333"), Line(3, "G03", "2.5", "3.333")});
        // 2.5 × 3.333 = 8.3325 is shown as 8.33, so three lines total 24.99, not the 25.00 that
        // rounding 24.9975 would give.
        QCOMPARE(b.Total(t).ToSqlText(), QString("24.9900"));
        const TSaveResult r = store.SaveNew(b);
        QVERIFY2(r, qPrintable(r.Result.Message));
        QCOMPARE(f.Lines("SXCH", r.Code),
                 QStringList({"1 G01 2.5000 3.3330 8.3300 ", "2 G02 2.5000 3.3330 8.3300 ",
                              "3 G03 2.5000 3.3330 8.3300 "}));
        const QSqlRecord h = f.Header("SXCH", r.Code);
        QCOMPARE(Money(h.value("BillMoney")), QString("24.9900"));
        QCOMPARE(Money(h.value("NotGetMoney")), QString("24.9900"));
        // Reloading computes the same total from the stored amounts.
        QCOMPARE(store.Load(r.Code)->Total.ToSqlText(), QString("24.9900"));
    }

    // Two windows on one draft: each change counts; a window that read the bill before another
    // workstation's change can neither save over it nor audit lines its user never saw.
    void versionGuardsTheDraft() {
        QFETCH_GLOBAL(QString, engine);
        TFixture f(engine);
        QVERIFY2(f.Ok(), qPrintable(f.Error()));
        const TBillTypeInfo &t = Type("CKJH");
        TBillStore store(f.Dm(), t);
        const TSaveResult r = store.SaveNew(
            Bill(t, {Line(1, "G01", "1", "10"), Line(2, "G02", "2", "10"), Line(3, "G03", "3", "10")}));
        QVERIFY2(r, qPrintable(r.Result.Message));
        const qint64 v0 = r.Version;
        // Two loads of the same bill play two windows, both holding version v0.
        TBillDraft first = store.Load(r.Code)->Input;
        TBillDraft second = store.Load(r.Code)->Input;
        QCOMPARE(first.Version, v0);

        // The second window removes line 2 and changes line 3: the stored line 2 goes.
        SetRow(t, second, 1, {"2", "", "", "", "", "", "", "", ""});
        SetCell(t, second, 2, 5, "4");
        second.Recalc(t);
        const TSaveResult edited = store.SaveEdit(second);
        QVERIFY2(edited, qPrintable(edited.Result.Message));
        // A successful edit raises the version by exactly one.
        QCOMPARE(edited.Version, v0 + 1);
        const QStringList stored = {"1 G01 1.0000 10.0000 10.0000 ", "3 G03 4.0000 10.0000 40.0000 "};
        QCOMPARE(f.Lines("CKJH", r.Code), stored);

        // The first window still holds line 2 and its own change.
        SetCell(t, first, 0, 5, "9");
        first.Recalc(t);
        // The first window still holds v0, so its save is refused as stale.
        const TSaveResult stale = store.SaveEdit(first);
        QVERIFY(!stale);
        QVERIFY(stale.Stale);
        QCOMPARE(stale.Result.Message, TBillTexts::ChangedElsewhere);
        // An entry audit from the stale draft is refused the same way, and nothing is posted.
        const TEntryAuditResult staleAudit = store.AuditEntry(first);
        QVERIFY(!staleAudit);
        QVERIFY(staleAudit.Stale);
        QCOMPARE(staleAudit.Result.Message, TBillTexts::ChangedElsewhere);
        // A line delete carrying the old version is refused as well.
        QCOMPARE(store.DeleteLine(r.Code, 1, first.Version).Result.Message, TBillTexts::ChangedElsewhere);
        QCOMPARE(f.Lines("CKJH", r.Code), stored);
        QVERIFY(!f.Audited("CKJH", r.Code));
        // G02 never got a stock row, so nothing from the stale draft was posted.
        QCOMPARE(f.Stock(1, "G02"), QString("-"));

        // Read again, the first window audits what is stored.
        first = store.Load(r.Code)->Input;
        // After reloading, the first window holds v0 + 1 and may audit.
        QCOMPARE(first.Version, v0 + 1);
        const TEntryAuditResult audited = store.AuditEntry(first);
        QVERIFY2(audited, qPrintable(audited.Result.Message));
        QCOMPARE(f.Stock(1, "G01") + " " + f.Stock(1, "G02") + " " + f.Stock(1, "G03"),
                 QString("1.0000/10.0000/1.0000 - 4.0000/40.0000/4.0000"));
        // An audited bill can no longer be saved over.
        QCOMPARE(store.SaveEdit(first).Result.Message, t.Msg.EditAudited);
    }

    // The entry window audits the bill it has just saved without reading it back: it holds what
    // this store wrote at that version. A change since, by the window or by another workstation,
    // still goes the long way (saved first, or refused), and a save rolled back with its audit is
    // never taken for what is stored.
    void entryAuditOfWhatTheWindowSaved() {
        QFETCH_GLOBAL(QString, engine);
        TFixture f(engine);
        QVERIFY2(f.Ok(), qPrintable(f.Error()));
        // Takes only the count, the first of the three stock figures.
        const auto count = [&](const QString &code) { return f.Stock(1, code).section('/', 0, 0); };
        const TBillTypeInfo &t = Type("CKJH");
        // Two stores on one connection act as two windows: each keeps its own record of what it
        // wrote.
        TBillStore window(f.Dm(), t), other(f.Dm(), t);
        // Copies the returned code and version into the draft, as the window does after a save.
        const auto saveNew = [](TBillStore &store, TBillDraft b) {
            const TSaveResult r = store.SaveNew(b);
            b.Code = r.Code;
            b.Version = r.Version;
            return b;
        };

        // As saved: posted as it stands.
        const TBillDraft asSaved = saveNew(window, Bill(t, {Line(1, "G01", "2", "5")}));
        // The draft matches what this store wrote at that version, so the audit posts without
        // saving first; Saved stays false.
        TEntryAuditResult r = window.AuditEntry(asSaved);
        QVERIFY2(r, qPrintable(r.Result.Message));
        QVERIFY(!r.Saved);
        QVERIFY(f.Audited("CKJH", asSaved.Code));
        QCOMPARE(count("G01"), QString("2.0000"));

        // Changed in the window after its save: saved, then the change is posted.
        TBillDraft edited = saveNew(window, Bill(t, {Line(1, "G01", "3", "5")}));
        SetCell(t, edited, 0, 5, "4");
        edited.Recalc(t);
        // The window changed quantity 3 to 4 after its save, so the audit saves first. The count
        // becomes 2 + 4 = 6.
        r = window.AuditEntry(edited);
        QVERIFY2(r, qPrintable(r.Result.Message));
        QVERIFY(r.Saved);
        QCOMPARE(f.Lines("CKJH", edited.Code), QStringList({"1 G01 4.0000 5.0000 20.0000 "}));
        QCOMPARE(count("G01"), QString("6.0000"));

        // Changed by another workstation after the window's save: refused, nothing posted.
        const TBillDraft overtaken = saveNew(window, Bill(t, {Line(1, "G01", "5", "5")}));
        // The other store saves the bill at the next version, so the window's draft is now one
        // version behind.
        TBillDraft theirs = other.Load(overtaken.Code)->Input;
        SetCell(t, theirs, 0, 5, "50");
        theirs.Recalc(t);
        QVERIFY(other.SaveEdit(theirs));
        // The window's audit is refused as stale; the bill stays unaudited and the count stays 6.
        r = window.AuditEntry(overtaken);
        QVERIFY(!r);
        QVERIFY(r.Stale);
        QCOMPARE(r.Result.Message, TBillTexts::ChangedElsewhere);
        QVERIFY(!f.Audited("CKJH", overtaken.Code));
        QCOMPARE(count("G01"), QString("6.0000"));

        // The window's save inside an audit that was refused is rolled back; another workstation's
        // save then stores other lines at the very version it had. The window reads that bill,
        // types its own lines again and audits: its lines are saved and posted, not the stored ones.
        ActiveSession().iIfZeroStock = 1;
        // Negative stock is forbidden from here on. G02 has 5 on hand and the sale's quantity is
        // raised from 1 to 9.
        const TBillTypeInfo &sale = Type("SXCH");
        TBillStore seller(f.Dm(), sale), elsewhere(f.Dm(), sale);
        f.SetStock(1, "G02", "5", "5", "5");
        TBillDraft mine = saveNew(seller, Bill(sale, {Line(1, "G02", "1", "1")}));
        SetCell(sale, mine, 0, 5, "9");
        mine.Recalc(sale);
        // The audit saves 9 and then fails on stock, 5 < 9. Both roll back together, so the stored
        // line still says 1, and the refusal is not stale.
        r = seller.AuditEntry(mine);
        QVERIFY(!r);
        QVERIFY(!r.Stale);
        QCOMPARE(f.Lines("SXCH", mine.Code), QStringList({"1 G02 1.0000 1.0000 1.0000 "}));
        TBillDraft three = elsewhere.Load(mine.Code)->Input;
        SetCell(sale, three, 0, 5, "3");
        three.Recalc(sale);
        const TSaveResult stored = elsewhere.SaveEdit(three);
        QVERIFY(stored);
        // The other workstation's save lands on the version number the rolled-back save had used.
        // A matching version alone must not let the window's old write pass as stored.
        QCOMPARE(stored.Version, mine.Version + 1); // what the rolled-back save had
        mine = seller.Load(mine.Code)->Input;
        SetCell(sale, mine, 0, 5, "9");
        mine.Recalc(sale);
        // With 20 on hand the retyped 9 can be posted: 20 − 9 = 11.
        f.Exec("UPDATE StockInfo SET SpCount=20 WHERE StockID=1 AND SpCode='G02'");
        r = seller.AuditEntry(mine);
        QVERIFY2(r, qPrintable(r.Result.Message));
        QVERIFY(r.Saved);
        QCOMPARE(f.Lines("SXCH", mine.Code), QStringList({"1 G02 9.0000 1.0000 9.0000 "}));
        QCOMPARE(count("G02"), QString("11.0000"));
        // The fixture does not reset this setting on the shared session, so it is put back here.
        ActiveSession().iIfZeroStock = 0;
    }

    // A stored bill keeps at least one line; a code used again after its bill was deleted is a
    // new bill that a window still holding the old one cannot change.
    void lastLineAndAReusedCode() {
        QFETCH_GLOBAL(QString, engine);
        TFixture f(engine);
        QVERIFY2(f.Ok(), qPrintable(f.Error()));
        const TBillTypeInfo &t = Type("CKJH");
        TBillStore store(f.Dm(), t);
        const TSaveResult r = store.SaveNew(Bill(t, {Line(1, "G01", "1", "2")}));
        QVERIFY(r);
        // The only line of a stored bill cannot be deleted.
        const TSaveResult last = store.DeleteLine(r.Code, 1);
        QCOMPARE(last.Result.Message, TBillTexts::LastLine);
        QCOMPARE(f.Lines("CKJH", r.Code).size(), 1);
        // A draft read before the delete, still holding the old bill's version.
        const TBillDraft stale = store.Load(r.Code)->Input;
        QVERIFY(store.Delete(r.Code).Ok);
        // The freed code is drawn again for the new bill.
        const TSaveResult again = store.SaveNew(Bill(t, {Line(1, "G02", "1", "2"), Line(2, "G03", "1", "2")}));
        QCOMPARE(again.Code, r.Code);
        // The code matches but the version does not, so the old draft cannot touch the new bill.
        QCOMPARE(store.DeleteLine(again.Code, 1, stale.Version).Result.Message, TBillTexts::ChangedElsewhere);
        QCOMPARE(f.Lines("CKJH", again.Code).size(), 2);
    }

    // Texts a column cannot hold are refused naming their box or line, before the database.
    void textsTheColumnsCannotHold() {
        QFETCH_GLOBAL(QString, engine);
        TFixture f(engine);
        QVERIFY2(f.Ok(), qPrintable(f.Error()));
        const TBillTypeInfo &t = Type("CKJH");
        TBillStore store(f.Dm(), t);
        TBillDraft b = Bill(t, {Line(1, "G01", "1", "2")});
        // 300 copies of one character, more than the note column holds; the refusal names the note
        // box by its label.
        b.Note = QString(300, QChar(0x5907));
        TCheckResult r = store.CheckBill(b, TOpType::otAdd);
        QVERIFY(!r);
        QVERIFY2(r.Result.Message.contains(t.HeaderLabel(THeaderBox::Note).trimmed()), qPrintable(r.Result.Message));
        b.Note.clear();
        // A NUL character in row 1's note cell is refused with the row named.
        SetCell(t, b, 0, 8, QString("急") + QChar(0) + "用");
        r = store.CheckBill(b, TOpType::otAdd);
        QVERIFY(!r);
        QVERIFY2(r.Result.Message.contains("表格第1行"), qPrintable(r.Result.Message));
        QCOMPARE(f.Scalar("SELECT COUNT(*) FROM CKJH").toInt(), 0);
    }

    // ---- the checks before a save ----

    void checkBill_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("message");
        // The step the check reports as failing, so each refusal is checked for where it stopped,
        // not only for its text.
        const int code = int(TCheckStep::Code), handler = int(TCheckStep::Handler),
                  partner = int(TCheckStep::Partner), warehouse = int(TCheckStep::Warehouse),
                  lines = int(TCheckStep::Lines);
        // The same changes are tried on four types; the partner, warehouse and line messages come
        // from each type's own table.
        for (const char *table : {"CKJH", "CKTH", "SXCH", "SXTH"}) {
            auto row = [table](const char *change, int step, const QString &message) {
                QTest::addRow("%s %s", table, change) << QString(table) << QString(change) << step << message;
            };
            const TBillMessages &m = Type(table).Msg;
            // The code and handler messages are the same for every type.
            row("blank code", code, "单据编号不能为空。");
            row("blank handler", handler, "请选择经手人。");
            row("blank partner", partner, m.NoPartner);
            row("blank warehouse", warehouse, m.NoWarehouse);
            row("no lines", lines, m.LinesIncomplete);
            row("line without quantity", lines, m.LinesIncomplete);
            row("line without name", lines, m.LinesIncomplete);
            // A price emptied after the amount was computed leaves no amount behind.
            row("line without price", lines, m.LinesIncomplete);
            // CheckBill's number message carries no prompt prefix; SaveNew adds one when it
            // reports the same kind of fault.
            row("line with text for a number", lines, "表格第2行“数量”的内容“1..”不是有效的数字。");
            // With both partner and warehouse blank the partner step is reported, so partner is
            // checked before warehouse.
            row("partner and warehouse blank", partner, m.NoPartner); // the order of the checks
        }
        // Step -1 marks a row whose unchanged bill must pass.
        QTest::newRow("CKJH partner text") << "CKJH"
                                           << "none" << -1 << QString();
        // Spot checks of the exact text for some types, independent of their message tables.
        QTest::newRow("messages of the types") << "SXTH"
                                               << "blank partner" << partner << "请选择销退的客户名称。";
        QTest::newRow("CKJH warehouse") << "CKJH"
                                        << "blank warehouse" << warehouse << "请选择进货仓。";
        QTest::newRow("SXCH lines") << "SXCH"
                                    << "no lines" << lines << "表格中的商品资料填写不完整。如数量，单价等";
    }
    void checkBill() {
        QFETCH_GLOBAL(QString, engine);
        QFETCH(QString, table);
        QFETCH(QString, change);
        QFETCH(int, step);
        QFETCH(QString, message);
        TFixture f(engine);
        QVERIFY2(f.Ok(), qPrintable(f.Error()));
        const TBillTypeInfo &t = Type(table);
        TBillStore store(f.Dm(), t);
        TBillDraft b = Bill(t, {Line(1, "G01", "2", "3"), Line(2, "G02", "1", "4")});
        // A reference whose text is only a space counts as blank. An emptied name, quantity or
        // price leaves row 2 incomplete.
        if (change == "blank code")
            b.Code = "  ";
        else if (change == "blank handler")
            b.Handler = {};
        else if (change == "blank partner")
            b.Partner = {};
        else if (change == "blank warehouse")
            b.Warehouse = {};
        else if (change == "partner and warehouse blank")
            b.Partner = b.Warehouse = {QString(), " "};
        else if (change == "no lines")
            b.Lines = TBillLines::Cleared(BillGridRows - 1);
        else if (change == "line without quantity")
            SetCell(t, b, 1, 5, "");
        else if (change == "line without name")
            SetCell(t, b, 1, 2, "");
        else if (change == "line without price")
            SetCell(t, b, 1, 6, "");
        else if (change == "line with text for a number")
            SetCell(t, b, 1, 5, "1..");
        // A new bill's code is drawn at save: only a stored bill's code box must hold one.
        if (change == "blank code")
            QVERIFY(store.CheckBill(b, TOpType::otAdd));
        // The blank-code row is checked as an edit, because a new bill passes with a blank code.
        const TCheckResult r = store.CheckBill(b, change == "blank code" ? TOpType::otEdit : TOpType::otAdd);
        if (step < 0) {
            QVERIFY2(r, qPrintable(r.Result.Message));
            return;
        }
        QVERIFY(!r);
        QCOMPARE(r.Result.Message, message);
        QCOMPARE(r.Result.Kind, TMsgKind::Warning);
        QCOMPARE(int(r.Step), step);
    }

    // ---- audit and un-audit ----

    // Each of the four types from the register: what the stock rows become, the texts, and the
    // way back to exactly where they were.
    void auditEffects_data() {
        // Warehouse 1 starts at 10 / 100.00 / 10 for G01. The bill has 2.5 × 12.34 = 30.85 for G01
        // and 3 × 1.2333 shown as 3.70 for G02.
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("afterG01"); // warehouse 1 held 10 / 100.00 / 10
        QTest::addColumn<QString>("afterG02"); // warehouse 1 held nothing
        // A purchase adds count, money and cost quantity: 10 + 2.5 = 12.5 and 100 + 30.85 =
        // 130.85.
        QTest::newRow("CKJH") << "CKJH"
                              << "12.5000/130.8500/12.5000"
                              << "3.0000/3.7000/3.0000";
        // A purchase return subtracts the same figures: 100 − 30.85 = 69.15, and G02 gets a new
        // negative row.
        QTest::newRow("CKTH") << "CKTH"
                              << "7.5000/69.1500/7.5000"
                              << "-3.0000/-3.7000/-3.0000";
        // A sale moves only the count, 10 − 2.5 = 7.5; money and cost quantity stay.
        QTest::newRow("SXCH") << "SXCH"
                              << "7.5000/100.0000/10.0000"
                              << "-3.0000/0.0000/0.0000";
        // A sales return raises only the count.
        QTest::newRow("SXTH") << "SXTH"
                              << "12.5000/100.0000/10.0000"
                              << "3.0000/0.0000/0.0000";
    }
    void auditEffects() {
        QFETCH_GLOBAL(QString, engine);
        QFETCH(QString, table);
        QFETCH(QString, afterG01);
        QFETCH(QString, afterG02);
        TFixture f(engine);
        QVERIFY2(f.Ok(), qPrintable(f.Error()));
        f.SetStock(1, "G01", "10", "100", "10");
        f.SetStock(2, "G01", "50", "500", "50"); // another warehouse stays as it is
        const TBillTypeInfo &t = Type(table);
        const TBillMessages &m = t.Msg;
        TBillStore store(f.Dm(), t);
        const TSaveResult saved =
            store.SaveNew(Bill(t, {Line(1, "G01", "2.5", "12.34"), Line(2, "G02", "3", "1.2333")}));
        QVERIFY2(saved, qPrintable(saved.Result.Message));

        // Un-auditing a draft is refused and touches no stock.
        TResult r = store.UnAudit(saved.Code);
        QCOMPARE(r.Message, m.AlreadyDraft);
        QCOMPARE(f.Stock(1, "G01"), QString("10.0000/100.0000/10.0000"));

        r = store.Audit(saved.Code, TAuditSource::Register);
        QVERIFY2(r.Ok, qPrintable(r.Message));
        QCOMPARE(r.Message, m.AuditOk);
        QCOMPARE(r.Kind, TMsgKind::Info);
        QCOMPARE(f.Stock(1, "G01"), afterG01);
        QCOMPARE(f.Stock(1, "G02"), afterG02);
        QCOMPARE(f.Stock(2, "G01"), QString("50.0000/500.0000/50.0000"));
        QVERIFY(f.Audited(table, saved.Code));
        // The auditor column takes the current operator.
        QCOMPARE(f.Header(table, saved.Code).value("SHMan").toString(), QString("张三"));

        // A second audit is refused, and the stock is not posted twice.
        r = store.Audit(saved.Code, TAuditSource::Register);
        QVERIFY(!r.Ok);
        QCOMPARE(r.Message, m.AlreadyAudited);
        QCOMPARE(f.Stock(1, "G01"), afterG01);

        // The operator who un-audits replaces the auditor's name.
        ActiveSession().sUserName = "王五";
        r = store.UnAudit(saved.Code);
        QVERIFY2(r.Ok, qPrintable(r.Message));
        QCOMPARE(r.Message, m.UnAuditOk);
        QCOMPARE(f.Stock(1, "G01"), QString("10.0000/100.0000/10.0000"));
        QCOMPARE(f.Stock(1, "G02"), QString("0.0000/0.0000/0.0000")); // the row stays, at zero
        QVERIFY(!f.Audited(table, saved.Code));
        QCOMPARE(f.Header(table, saved.Code).value("SHMan").toString(), QString("王五"));

        // Audit, un-audit, audit again: one application of the quantities.
        QVERIFY(store.Audit(saved.Code, TAuditSource::Entry).Ok);
        // After audit, un-audit and another audit, the stock equals a single audit's effect.
        QCOMPARE(f.Stock(1, "G01"), afterG01);
        // Saving and auditing never touch the settled amount.
        QCOMPARE(Money(f.Header(table, saved.Code).value("GetedMoney")), QString("0.0000"));
    }

    // The entry window's audit applies the stored lines, so the un-audit always takes back
    // what the audit did, whatever the grid shows by then.
    void auditAppliesStoredLines() {
        QFETCH_GLOBAL(QString, engine);
        TFixture f(engine);
        QVERIFY2(f.Ok(), qPrintable(f.Error()));
        const TBillTypeInfo &t = Type("CKJH");
        TBillStore store(f.Dm(), t);
        TBillDraft b = Bill(t, {Line(1, "G01", "4", "5"), Line(2, "G02", "1", "1")});
        const TSaveResult saved = store.SaveNew(b);
        QVERIFY(saved);
        b.Code = saved.Code;
        // With the saved code set, the draft compares equal to what is stored.
        QVERIFY(store.SameAsSaved(b));

        TBillDraft changed = b;
        SetCell(t, changed, 0, 5, "40"); // typed after the save
        changed.Recalc(t);
        // A changed quantity, a changed note, a cleared code and another warehouse each make the
        // draft differ from the stored bill.
        QVERIFY(!store.SameAsSaved(changed));
        TBillDraft note = b;
        note.Note = "改了备注";
        QVERIFY(!store.SameAsSaved(note));
        TBillDraft cleared = b;
        SetCell(t, cleared, 1, 1, ""); // a cleared code: the stored line stays and would be audited
        QVERIFY(!store.SameAsSaved(cleared));
        TBillDraft moved = b;
        moved.Warehouse = {"2", "二号仓库"};
        QVERIFY(!store.SameAsSaved(moved));

        // The audit posts the stored quantity 4 (4 × 5 = 20), not the 40 typed afterwards.
        QVERIFY(store.Audit(saved.Code, TAuditSource::Entry).Ok);
        QCOMPARE(f.Stock(1, "G01"), QString("4.0000/20.0000/4.0000"));
        QVERIFY(store.UnAudit(saved.Code).Ok);
        // The un-audit takes back exactly those 4.
        QCOMPARE(f.Stock(1, "G01"), QString("0.0000/0.0000/0.0000"));

        // Saving the changed grid first makes the two agree again.
        QVERIFY(store.SaveEdit(changed));
        QVERIFY(store.SameAsSaved(changed));
        QVERIFY(store.Audit(saved.Code, TAuditSource::Entry).Ok);
        // After the edit is saved, the audit posts 40 × 5 = 200.
        QCOMPARE(f.Stock(1, "G01"), QString("40.0000/200.0000/40.0000"));
    }

    void auditRefusals_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("kind");
        const int warn = int(TMsgKind::Warning), info = int(TMsgKind::Info);
        // The not-saved text differs between types, and the busy texts and kinds differ between
        // the entry window and the register or un-audit.
        QTest::newRow("CKJH not saved") << "CKJH"
                                        << "entry, not saved"
                                        << "单据尚未保存，不能执行审核操作。" << warn;
        QTest::newRow("SXTH not saved") << "SXTH"
                                        << "entry, not saved"
                                        << "本单据尚未保存，不能执行审核操作。" << warn;
        QTest::newRow("CKJH entry busy") << "CKJH"
                                         << "entry, busy"
                                         << "系统正忙...请稍后再试。" << warn;
        QTest::newRow("SXCH register busy") << "SXCH"
                                            << "register, busy"
                                            << "系统正在忙...请稍后再试。" << info;
        QTest::newRow("CKTH un-audit busy") << "CKTH"
                                            << "un-audit, busy"
                                            << "系统正在忙...请稍后再试。" << info;
        // Auditing an unknown code from the register gives the shared not-found text, not the
        // type's not-saved text.
        QTest::newRow("CKJH gone") << "CKJH"
                                   << "register, not saved" << TBillTexts::NotFound << warn;
        QTest::newRow("CKJH paid") << "CKJH"
                                   << "un-audit, settled"
                                   << "单据去审失败，已发生付款记录，此单据不能去审。" << warn;
        QTest::newRow("CKTH paid") << "CKTH"
                                   << "un-audit, settled"
                                   << "单据去审失败，已有付款记录，不能去审。" << warn;
        QTest::newRow("SXCH received") << "SXCH"
                                       << "un-audit, settled"
                                       << "单据去审失败，已有收款记录，不能去审。" << warn;
        QTest::newRow("SXTH received") << "SXTH"
                                       << "un-audit, settled"
                                       << "单据去审失败，已有收款记录，不能去审。" << warn;
        QTest::newRow("CKJH entry audited") << "CKJH"
                                            << "entry, audited"
                                            << "单据已经处于审核状态，不需再执行此操作。" << warn;
    }
    void auditRefusals() {
        QFETCH_GLOBAL(QString, engine);
        QFETCH(QString, table);
        QFETCH(QString, situation);
        QFETCH(QString, message);
        QFETCH(int, kind);
        TFixture f(engine);
        QVERIFY2(f.Ok(), qPrintable(f.Error()));
        const TBillTypeInfo &t = Type(table);
        TBillStore store(f.Dm(), t);
        const TSaveResult saved = store.SaveNew(Bill(t, {Line(1, "G01", "4", "5")}));
        QVERIFY(saved);
        // The un-audit cases and the already-audited entry case need an audited bill first.
        const bool unAudit = situation.startsWith("un-audit") || situation == "entry, audited";
        if (unAudit)
            QVERIFY(store.Audit(saved.Code, TAuditSource::Register).Ok);
        const QString stockBefore = f.Stock(1, "G01");
        // A code with the day's number 00009 that was never stored.
        const QString code = situation.endsWith("not saved") ? t.Prefix + "20240305-00009" : saved.Code;
        if (situation.endsWith("settled")) {
            // The payment header table is named by the first four letters of the settlement table.
            const QString pay = t.SettledByTable.left(4);
            // The payment referring to the bill is only a draft, yet the un-audit is still
            // refused.
            f.Exec("INSERT INTO " + pay + " (BillCode, IsSH) VALUES ('P1', FALSE)"); // a draft refers to it
            f.Exec("INSERT INTO " + t.SettledByTable +
                   " (BillCode, SH, BusBillCode, ThisGet) VALUES ('P1', 1, '" + saved.Code + "', 20)");
        }
        TResult r;
        {
            // Holding a transaction guard on the same connection for the call brings the busy
            // refusals; it is released at the end of the block.
            std::optional<TTransactionGuard> busy;
            if (situation.endsWith("busy"))
                busy.emplace(f.Dm());
            if (situation.startsWith("un-audit"))
                r = store.UnAudit(code);
            else
                r = store.Audit(code,
                                situation.startsWith("entry") ? TAuditSource::Entry : TAuditSource::Register);
        }
        QVERIFY(!r.Ok);
        QCOMPARE(r.Message, message);
        QCOMPARE(int(r.Kind), kind);
        QCOMPARE(f.Stock(1, "G01"), stockBefore);
        // Each refusal leaves stock and audit state as they were: still audited where the bill had
        // been audited.
        QCOMPARE(f.Audited(table, saved.Code), unAudit);
    }

    // Two workstations, one after the other: the second finds the bill audited and stock moves once.
    void secondWorkstationFindsTheState() {
        QFETCH_GLOBAL(QString, engine);
        TFixture f(engine);
        QVERIFY2(f.Ok(), qPrintable(f.Error()));
        const TBillTypeInfo &t = Type("SXCH");
        TBillStore a(f.Dm(), t);
        const TSaveResult saved = a.SaveNew(Bill(t, {Line(1, "G01", "3", "5")}));
        QVERIFY(saved);
        // A second connection to the same data: the server by its credentials, a file account by
        // its path.
        Tdm other(f.Acc.AppPath());
        const TResult open =
            f.Acc.IsServer()
                ? other.OpenServerDatabase(TTestEngines::Host(), TTestEngines::Port(), TTestEngines::User(),
                                           TTestEngines::Password(), f.Acc.DbName())
                : other.OpenAccountFile(f.Dm().AccountFileName());
        QVERIFY2(open, qPrintable(open.Message));
        TBillStore b(other, t);
        QVERIFY(a.Audit(saved.Code, TAuditSource::Register).Ok);
        // The second workstation reads the audit from the database, so its audit is refused and
        // stock moves once.
        QCOMPARE(b.Audit(saved.Code, TAuditSource::Register).Message, t.Msg.AlreadyAudited);
        // A sale moves only the count: 0 − 3 = −3.
        QCOMPARE(f.Stock(1, "G01"), QString("-3.0000/0.0000/0.0000"));
        // Opened for editing before the audit, saved after it: refused, nothing changes.
        TBillDraft stale = Bill(t, {Line(1, "G01", "30", "5")});
        stale.Code = saved.Code;
        // A draft that was never loaded is refused for the audit, not for its version.
        QCOMPARE(b.SaveEdit(stale).Result.Message, t.Msg.EditAudited);
        QCOMPARE(b.DeleteLine(saved.Code, 1).Result.Message, t.Msg.EditAudited);
        QCOMPARE(f.Lines("SXCH", saved.Code), QStringList({"1 G01 3.0000 5.0000 15.0000 "}));
        QCOMPARE(b.Delete(saved.Code).Message, t.Msg.DeleteAudited);
        QVERIFY(b.UnAudit(saved.Code).Ok);
        // After the second workstation's un-audit, the first finds the bill already a draft.
        QCOMPARE(a.UnAudit(saved.Code).Message, t.Msg.AlreadyDraft);
        QCOMPARE(f.Stock(1, "G01"), QString("0.0000/0.0000/0.0000"));
        other.Close();
    }

    // Two workstations audit the same bill at the same moment on one server: exactly one posts it.
    void twoWorkstationsRaceToAudit() {
        QFETCH_GLOBAL(QString, engine);
        // The row locks this needs are taken only with the server engine.
        if (engine != "pg")
            QSKIP("workstations share a bill only on the server");
        TFixture f(engine);
        QVERIFY2(f.Ok(), qPrintable(f.Error()));
        const TBillTypeInfo &t = Type("CKJH");
        TBillStore store(f.Dm(), t);
        const TSaveResult saved =
            store.SaveNew(Bill(t, {Line(1, "G01", "4", "5"), Line(2, "G02", "1", "2")}));
        QVERIFY(saved);

        // Both audits are queued behind a third session that holds the bill's row, then released
        // together.
        auto audit = [&](Tdm &dm) { return TBillStore(dm, t).Audit(saved.Code, TAuditSource::Register); };
        int waiting = 0;
        // A third session holds the bill's row with FOR UPDATE while both audits run on their own
        // connections.
        const QList<TResult> results = TTestServer::Queued(
            f.Acc, "SELECT BillCode FROM CKJH WHERE BillCode='" + saved.Code + "' FOR UPDATE", {audit, audit}, &waiting);
        // Both audits were waiting on the held row before it was released.
        QCOMPARE(waiting, 2);
        const int wins = int(results[0].Ok) + int(results[1].Ok);
        QCOMPARE(wins, 1);
        // The audit that lost sees the bill already audited, so stock shows a single posting of 4
        // × 5 and 1 × 2.
        const TResult &loser = results[0].Ok ? results[1] : results[0];
        QCOMPARE(loser.Message, t.Msg.AlreadyAudited);
        QCOMPARE(f.Stock(1, "G01"), QString("4.0000/20.0000/4.0000"));
        QCOMPARE(f.Stock(1, "G02"), QString("1.0000/2.0000/1.0000"));
    }

    // A line delete queued behind an audit of the same bill waits for it and is then refused:
    // it never removes a line the audit has just posted.
    void lineDeleteQueuedBehindAnAudit() {
        QFETCH_GLOBAL(QString, engine);
        if (engine != "pg")
            QSKIP("workstations share a bill only on the server");
        TFixture f(engine);
        QVERIFY2(f.Ok(), qPrintable(f.Error()));
        const TBillTypeInfo &t = Type("CKJH");
        const TSaveResult saved =
            TBillStore(f.Dm(), t).SaveNew(Bill(t, {Line(1, "G01", "4", "5"), Line(2, "G02", "1", "2")}));
        QVERIFY(saved);
        int waiting = 0;
        // The audit is queued before the line delete on the same held row.
        const QList<TResult> results = TTestServer::Queued(
            f.Acc, "SELECT BillCode FROM CKJH WHERE BillCode='" + saved.Code + "' FOR UPDATE",
            {[&](Tdm &dm) { return TBillStore(dm, t).Audit(saved.Code, TAuditSource::Register); },
             [&](Tdm &dm) { return TBillStore(dm, t).DeleteLine(saved.Code, 2).Result; }},
            &waiting);
        QCOMPARE(waiting, 2);
        QVERIFY2(results[0].Ok, qPrintable(results[0].Message));
        QVERIFY(!results[1].Ok);
        // The delete waits for the audit and then finds the bill audited, so both lines stay.
        QCOMPARE(results[1].Message, t.Msg.EditAudited);
        QCOMPARE(f.Lines("CKJH", saved.Code).size(), 2);
        // The un-audit takes back exactly what the audit posted.
        QVERIFY(TBillStore(f.Dm(), t).UnAudit(saved.Code));
        // The un-audit brings both rows back to zero: it reverses exactly the two posted lines.
        QCOMPARE(f.Stock(1, "G01") + " " + f.Stock(1, "G02"),
                 QString("0.0000/0.0000/0.0000 0.0000/0.0000/0.0000"));
    }

    // Two bills with the same goods in opposite line order, audited at the same moment: the
    // stock rows are taken in one fixed order, so neither audit deadlocks.
    void auditsInOppositeLineOrder() {
        QFETCH_GLOBAL(QString, engine);
        if (engine != "pg")
            QSKIP("concurrent audits happen only on the server");
        TFixture f(engine);
        QVERIFY2(f.Ok(), qPrintable(f.Error()));
        const TBillTypeInfo &t = Type("CKJH");
        TBillStore store(f.Dm(), t);
        // Both goods start at 1 / 1 / 1 in warehouse 1.
        f.SetStock(1, "G01", "1", "1", "1");
        f.SetStock(1, "G02", "1", "1", "1");
        // Bill a lists G01 then G02; bill b lists G02 then G01.
        const TSaveResult a = store.SaveNew(Bill(t, {Line(1, "G01", "1", "1"), Line(2, "G02", "2", "1")}));
        const TSaveResult b = store.SaveNew(Bill(t, {Line(1, "G02", "3", "1"), Line(2, "G01", "4", "1")}));
        QVERIFY(a && b);
        // Both audits wait for the first stock row they take; released together, the one that gets
        // it first finishes before the other goes on.
        auto audit = [&](const QString &code) {
            return [&, code](Tdm &dm) { return TBillStore(dm, t).Audit(code, TAuditSource::Register); };
        };
        int waiting = 0;
        // Holding only G01's row blocks both audits, so each takes G01 before G02 whatever its
        // line order.
        const QList<TResult> results = TTestServer::Queued(
            f.Acc, "SELECT SpCode FROM StockInfo WHERE StockID=1 AND SpCode='G01' FOR UPDATE",
            {audit(a.Code), audit(b.Code)}, &waiting);
        QCOMPARE(waiting, 2);
        QVERIFY2(results[0].Ok, qPrintable(results[0].Message));
        QVERIFY2(results[1].Ok, qPrintable(results[1].Message));
        // Both audits post: G01 1 + 1 + 4 = 6 and G02 1 + 2 + 3 = 6 in all three figures.
        QCOMPARE(f.Stock(1, "G01") + " " + f.Stock(1, "G02"),
                 QString("6.0000/6.0000/6.0000 6.0000/6.0000/6.0000"));
    }

    // ---- the stock settings ----

    void stockSettings_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("ifZero");
        QTest::addColumn<bool>("noOut");
        QTest::addColumn<QString>("onHand");  // G01 in warehouse 1 before the audit; empty: no row
        QTest::addColumn<QString>("qty");     // of G01; G02 (1 unit) comes first on the bill
        QTest::addColumn<QString>("message"); // empty: the audit passes
        // Without either setting, 2 − 5 = −3 is allowed.
        QTest::newRow("negative allowed") << "SXCH" << false << false << "2"
                                          << "5"
                                          << "";
        // The no-negative setting still allows issuing exactly what is on hand.
        QTest::newRow("down to zero") << "SXCH" << true << false << "2"
                                      << "2"
                                      << "";
        // The message quotes the goods, the warehouse, the quantity on hand and the quantity
        // issued.
        QTest::newRow("below zero")
            << "SXCH" << true << false << "2"
            << "5"
            << "货品[G01 羊角锤]在仓库[主仓库]的库存不足（现有 2，出库 5），不允许负库存，审核失败。";
        // A purchase return is outbound too, so the same rule applies.
        QTest::newRow("purchase return")
            << "CKTH" << true << false << "1.5"
            << "2"
            << "货品[G01 羊角锤]在仓库[主仓库]的库存不足（现有 1.5，出库 2），不允许负库存，审核失败。";
        // A missing stock row counts as zero on hand.
        QTest::newRow("no stock row")
            << "SXCH" << true << false << ""
            << "1"
            << "货品[G01 羊角锤]在仓库[主仓库]的库存不足（现有 0，出库 1），不允许负库存，审核失败。";
        // The second setting refuses any issue when the quantity on hand is zero or less.
        QTest::newRow("nothing on hand")
            << "SXCH" << false << true << "0"
            << "1"
            << "货品[G01 羊角锤]在仓库[主仓库]的库存为 0，库存小于等于零时不允许出库，审核失败。";
        // That setting looks only at the quantity on hand: with 2 on hand, issuing 5 passes and
        // goes negative.
        QTest::newRow("some on hand") << "SXCH" << false << true << "2"
                                      << "5"
                                      << "";
        // An inbound type is never held back, even with −4 on hand and both settings on.
        QTest::newRow("inbound untouched") << "SXTH" << true << true << "-4"
                                           << "1"
                                           << "";
    }
    void stockSettings() {
        QFETCH_GLOBAL(QString, engine);
        QFETCH(QString, table);
        QFETCH(bool, ifZero);
        QFETCH(bool, noOut);
        QFETCH(QString, onHand);
        QFETCH(QString, qty);
        QFETCH(QString, message);
        TFixture f(engine);
        QVERIFY2(f.Ok(), qPrintable(f.Error()));
        ActiveSession().iIfZeroStock = ifZero;
        ActiveSession().iNoOutStock = noOut;
        if (!onHand.isEmpty())
            f.SetStock(1, "G01", qPrintable(onHand), "30", "3");
        // G02 comes first on the bill and has enough stock, so its posting must be undone when G01
        // fails.
        f.SetStock(1, "G02", "10", "10", "10");
        const TBillTypeInfo &t = Type(table);
        TBillStore store(f.Dm(), t);
        const TSaveResult saved =
            store.SaveNew(Bill(t, {Line(1, "G02", "1", "1"), Line(2, "G01", qty, "1")}));
        QVERIFY(saved);
        const QString g01 = f.Stock(1, "G01"), g02 = f.Stock(1, "G02");
        const TResult r = store.Audit(saved.Code, TAuditSource::Register);
        if (message.isEmpty()) {
            QVERIFY2(r.Ok, qPrintable(r.Message));
            return;
        }
        QVERIFY(!r.Ok);
        QCOMPARE(r.Message, message);
        QCOMPARE(r.Kind, TMsgKind::Warning);
        QCOMPARE(f.Stock(1, "G01"), g01); // the whole audit is rolled back, the line before too
        QCOMPARE(f.Stock(1, "G02"), g02);
        QVERIFY(!f.Audited(table, saved.Code));
    }

    // Un-auditing a receipt whose goods were sold meanwhile would leave stock negative.
    void unAuditHonoursNoNegativeStock() {
        QFETCH_GLOBAL(QString, engine);
        TFixture f(engine);
        QVERIFY2(f.Ok(), qPrintable(f.Error()));
        ActiveSession().iIfZeroStock = 1;
        const TBillTypeInfo &t = Type("CKJH");
        TBillStore store(f.Dm(), t);
        // The audit posts 10 / 20 / 10. The count is then set to 3, so taking back 10 would leave
        // −7.
        const TSaveResult saved = store.SaveNew(Bill(t, {Line(1, "G01", "10", "2")}));
        QVERIFY(store.Audit(saved.Code, TAuditSource::Register).Ok);
        f.Exec("UPDATE StockInfo SET SpCount=3 WHERE SpCode='G01'");
        const TResult r = store.UnAudit(saved.Code);
        QCOMPARE(r.Message, QString("货品[G01 羊角锤]在仓库[主仓库]的库存不足（现有 3，去审需减少 "
                                    "10），不允许负库存，去审失败。"));
        QVERIFY(f.Audited("CKJH", saved.Code));
        // The refused un-audit leaves the bill audited and its stock as it was.
        QCOMPARE(f.Stock(1, "G01"), QString("3.0000/20.0000/10.0000"));
    }

    // ---- deleting ----

    void deleteDraftWithItsLines() {
        QFETCH_GLOBAL(QString, engine);
        TFixture f(engine);
        QVERIFY2(f.Ok(), qPrintable(f.Error()));
        const TBillTypeInfo &t = Type("CKTH");
        TBillStore store(f.Dm(), t);
        const TSaveResult saved =
            store.SaveNew(Bill(t, {Line(1, "G01", "1", "2"), Line(2, "G02", "1", "2")}));
        QVERIFY(saved);
        QVERIFY(store.Audit(saved.Code, TAuditSource::Register).Ok);
        TResult r = store.Delete(saved.Code);
        QCOMPARE(r.Message, QString("已审核的单据不能删除，请去审后再删除。"));
        QCOMPARE(f.Lines("CKTH", saved.Code).size(), 2);
        // CanEdit gives the type's audited text before any edit is tried.
        QCOMPARE(store.CanEdit(saved.Code).Message, QString("已审核的单据不能修改，请去审后再修改。"));

        QVERIFY(store.UnAudit(saved.Code).Ok);
        QVERIFY(store.CanEdit(saved.Code));
        r = store.Delete(saved.Code);
        QVERIFY(r.Ok);
        QCOMPARE(r.Message, QString("已成功删除本张单据信息。"));
        QCOMPARE(f.Scalar("SELECT COUNT(*) FROM CKTH").toInt(), 0);
        QCOMPARE(f.Scalar("SELECT COUNT(*) FROM CKTH_2").toInt(), 0);
        // Once deleted, both Delete and CanEdit report the shared not-found text.
        QCOMPARE(store.Delete(saved.Code).Message, TBillTexts::NotFound);
        QCOMPARE(store.CanEdit(saved.Code).Message, TBillTexts::NotFound);
        QCOMPARE(store.CanEdit(" ").Message, QString("单据编号不能为空。"));
        // CanView on a missing bill fails without any message.
        QVERIFY(!store.CanView(saved.Code) && store.CanView(saved.Code).Message.isEmpty());

        // The next bill of the day receives the freed code and only its own line.
        const TSaveResult again = store.SaveNew(Bill(t, {Line(1, "G03", "7", "1")}));
        // The freed code is reused, and only the new bill's line is stored under it.
        QCOMPARE(again.Code, saved.Code);
        QCOMPARE(f.Lines("CKTH", again.Code), QStringList({"1 G03 7.0000 1.0000 7.0000 "}));
        QVERIFY(store.Audit(again.Code, TAuditSource::Register).Ok);
        // A purchase return posts −7 in all three figures. G01, from the deleted bill, stays at
        // the zeros its un-audit left.
        QCOMPARE(f.Stock(1, "G03"), QString("-7.0000/-7.0000/-7.0000"));
        QCOMPARE(f.Stock(1, "G01"), QString("0.0000/0.0000/0.0000"));
    }

    // ---- the other goods layouts go through the same code ----

    // The department of a requisition: picked from the list ("id)name"), or typed by its name
    // and looked up; a name no department has is refused, never stored empty.
    void departmentBox_data() {
        QTest::addColumn<QString>("typed");
        // A refusal row has no |; its text is expected with the prompt prefix in front.
        QTest::addColumn<QString>("stored"); // DeptID|DeptName, or the refusal
        QTest::newRow("picked") << "5)生产部" << "5|生产部";
        QTest::newRow("typed name") << " 仓储部 " << "8|仓储部";
        QTest::newRow("unknown name") << "后勤部" << "没有名为“后勤部”的部门，请从列表中选择部门。";
        QTest::newRow("name with a quote") << "O'Brien's" << "9|O'Brien's";
    }
    void departmentBox() {
        QFETCH_GLOBAL(QString, engine);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        TFixture f(engine);
        QVERIFY2(f.Ok(), qPrintable(f.Error()));
        // The departments are rows of ZlEmployeeClass; the quotes in the last name are doubled for
        // the SQL text.
        for (const char *sql : {"INSERT INTO ZlEmployeeClass (MainID, ParentID, ClassName) VALUES (5, 0, '生产部')",
                                "INSERT INTO ZlEmployeeClass (MainID, ParentID, ClassName) VALUES (8, 0, '仓储部')",
                                "INSERT INTO ZlEmployeeClass (MainID, ParentID, ClassName) VALUES (9, 0, 'O''Brien''s')"})
            f.Exec(sql);
        const TBillTypeInfo &t = Type("LRCH");
        TBillStore store(f.Dm(), t);
        TBillDraft b = Bill(t, {Line(1, "G01", "2", "3")});
        // FromText takes either the picked id)name form or a bare typed name.
        b.Partner = TRef::FromText(typed); // as the box hands it over
        const TSaveResult r = store.SaveNew(b);
        if (!stored.contains('|')) {
            QVERIFY(!r);
            QCOMPARE(r.Result.Message, "提示：" + stored);
            QCOMPARE(f.Scalar("SELECT COUNT(*) FROM LRCH").toInt(), 0);
            return;
        }
        QVERIFY2(r, qPrintable(r.Result.Message));
        const QSqlRecord h = f.Header("LRCH", r.Code);
        QCOMPARE(h.value("DeptID").toString() + "|" + h.value("DeptName").toString(), stored);
        // replace changes stored itself into the id)name form that a loaded reference shows.
        QCOMPARE(store.Load(r.Code)->Input.Partner.Text(), stored.replace('|', ')'));
    }

    // The other receipts and issues keep their note and remark in their own columns, both ways.
    void noteAndRemark() {
        QFETCH_GLOBAL(QString, engine);
        TFixture f(engine);
        QVERIFY2(f.Ok(), qPrintable(f.Error()));
        for (const char *table : {"SPRK", "SPCK", "KCPD"}) {
            const TBillTypeInfo &t = Type(table);
            TBillStore store(f.Dm(), t);
            // Stock-taking rows have nine cells, the other two layouts seven.
            const QStringList line = t.Detail == TDetailLayout::StockTaking
                                         ? QStringList{"1", "G01", "羊角锤", "", "把", "2", "1", "", ""}
                                         : QStringList{"1", "G01", "羊角锤", "", "把", "2", ""};
            TBillDraft b = Bill(t, {line});
            b.Note = "说明";
            b.Remark = "备注";
            const TSaveResult r = store.SaveNew(b);
            QVERIFY2(r, qPrintable(table + (": " + r.Result.Message)));
            const QSqlRecord h = f.Header(table, r.Code);
            // Each type names its own note and remark columns.
            QCOMPARE(h.value(t.NoteColumn).toString() + "|" + h.value(t.RemarkColumn).toString(), QString("说明|备注"));
            const TBillDraft loaded = store.Load(r.Code)->Input;
            QCOMPARE(loaded.Note + "|" + loaded.Remark, QString("说明|备注"));
        }
    }

    void transferAndStockTaking() {
        QFETCH_GLOBAL(QString, engine);
        TFixture f(engine);
        QVERIFY2(f.Ok(), qPrintable(f.Error()));
        const TBillTypeInfo &db = Type("CKDB");
        TBillStore transfer(f.Dm(), db);
        TBillDraft b = Bill(db, {{"1", "G01", "羊角锤", "16oz", "把", "4", "整箱"}});
        b.Warehouse = {"2", "二号仓库"};
        b.OutWarehouse = {"2", "二号仓库"};
        // A transfer whose out and in warehouses are the same is refused.
        QCOMPARE(transfer.CheckBill(b, TOpType::otAdd).Result.Message,
                 QString("调出与调入仓库相同，不能执行操作，请重新选择。"));
        b.OutWarehouse = {"1", "主仓库"};
        QVERIFY(transfer.CheckBill(b, TOpType::otAdd));
        const TSaveResult moved = transfer.SaveNew(b);
        QVERIFY2(moved, qPrintable(moved.Result.Message));
        const QSqlRecord h = f.Header("CKDB", moved.Code);
        // Puts both ids in one number: in-warehouse 2 and out-warehouse 1 give 21.
        QCOMPARE(h.value("InCK").toInt() * 10 + h.value("OutCK").toInt(), 21);
        QCOMPARE(h.value("InCKName").toString() + h.value("OutCKName").toString(), QString("二号仓库主仓库"));
        QVERIFY(transfer.Audit(moved.Code, TAuditSource::Register).Ok);
        // A transfer moves only the count: 4 out of warehouse 1 and 4 into warehouse 2.
        QCOMPARE(f.Stock(1, "G01"), QString("-4.0000/0.0000/0.0000"));
        QCOMPARE(f.Stock(2, "G01"), QString("4.0000/0.0000/0.0000"));
        // The transfer type has its own un-audit text.
        QCOMPARE(transfer.UnAudit(moved.Code).Message, QString("单据去核成功。"));
        QCOMPARE(f.Stock(2, "G01"), QString("0.0000/0.0000/0.0000"));

        const TBillTypeInfo &pd = Type("KCPD");
        TBillStore taking(f.Dm(), pd);
        TBillDraft c = Bill(pd, {{"1", "G02", "螺丝刀", "", "把", "8", "10.25", "", ""}});
        const TSaveResult counted = taking.SaveNew(c);
        QVERIFY2(counted, qPrintable(counted.Result.Message));
        // The stored line quantity is the counted difference, 8 − 10.25 = −2.25.
        QCOMPARE(f.Scalar("SELECT SpQty FROM KCPD_2").toDouble(), -2.25);
        QVERIFY(taking.Audit(counted.Code, TAuditSource::Entry).Ok);
        // Auditing posts that difference to the count alone.
        QCOMPARE(f.Stock(1, "G02"), QString("-2.2500/0.0000/0.0000"));
    }
};

QTEST_GUILESS_MAIN(TestBillStore)
#include "tst_BillStore.moc"
