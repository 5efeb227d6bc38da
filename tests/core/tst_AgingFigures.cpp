// Receivables and payables by age and the statement of account against a walk of the stored
// bills and receipts of a small account set: bills on the age borders, a partly settled bill, a
// bill settled in two receipts, one settled in one, a return, a draft, and a receipt after the
// as-of day.
#include "TOwnerFixture.h"
#include "datastore/TQuery.h"
#include "money/TMoneyBills.h"

#include <QTest>

namespace {

TDecimal Dec(const QVariant &v) { return TDecimal::FromVariant(v); }
TDecimal D(const char *t) { return TOwnerFixture::D(QString::fromLatin1(t)); }

QString Line(const char *code, const char *qty, const char *price) {
    return QStringLiteral("[{\"SpCode\":\"%1\",\"SpQty\":\"%2\",\"SpPrice\":\"%3\"}]")
        .arg(QLatin1String(code), QLatin1String(qty), QLatin1String(price));
}

struct TOpen {
    QString Partner;
    TDecimal Amount, Settled;
    int Days = 0;
};

// Every audited bill of the side dated up to the as-of day, less what audited settlements dated
// up to it took of it, by bill code; settled ones left out.
QHash<QString, TOpen> WalkOpen(Tdm &dm, const QString &moneyTable, const QDate &asOf) {
    const TMoneyBills::TMoneyType &money = *TMoneyBills::Find(moneyTable);
    QHash<QString, TOpen> open;
    for (const TMoneyBills::TSettledKind &k : money.Kinds) {
        TQuery q(dm.ADOCon(), QStringLiteral("SELECT BillCode, UnitCode, BillMoney, dDate FROM %1 WHERE IsSH=%2")
                                  .arg(k.Table, dm.Dialect().Bool(true)));
        q.Exec();
        while (q.Next()) {
            const QDate day = TDialect::ToDateTime(q.Value(3)).date();
            if (day > asOf)
                continue;
            open.insert(q.Value(0).toString(), {q.Value(1).toString(), Dec(q.Value(2)) * TDecimal::FromInt(k.Sign),
                                                TDecimal(), static_cast<int>(day.daysTo(asOf))});
        }
    }
    TQuery l(dm.ADOCon(), QStringLiteral("SELECT l.BusBillCode, l.ThisGet, h.dDate FROM %1_2 l JOIN %1 h ON "
                                         "h.BillCode=l.BillCode WHERE h.IsSH=%2")
                              .arg(moneyTable, dm.Dialect().Bool(true)));
    l.Exec();
    while (l.Next())
        if (TDialect::ToDateTime(l.Value(2)).date() <= asOf && open.contains(l.Value(0).toString()))
            open[l.Value(0).toString()].Settled += Dec(l.Value(1));
    for (auto it = open.begin(); it != open.end();)
        it = it->Amount == it->Settled ? open.erase(it) : std::next(it);
    return open;
}

QString Band(int days) {
    return days <= 30 ? "0-30天" : days <= 60 ? "31-60天" : days <= 90 ? "61-90天" : "90天以上";
}

// The sales of the fixture, by name: the day each is dated and its line.
struct TSale {
    const char *Name, *Date, *Partner, *Qty, *Price;
};
constexpr TSale Sales[] = {
    {"A", "2026-03-01", "K1", "4", "9"},  // 30 days at the end of March
    {"B", "2026-02-28", "K1", "5", "10"}, // 31 days, partly settled
    {"C", "2026-01-30", "K1", "2", "9"},  // settled in two receipts
    {"D", "2026-01-30", "K1", "1", "9"},  // 60 days
    {"E", "2026-01-29", "K1", "1", "20"}, // 61 days
    {"F", "2025-12-31", "K1", "3", "10"}, // settled in one receipt
    {"G", "2025-12-31", "K1", "1", "10"}, // 90 days
    {"H", "2025-12-30", "K1", "1", "20"}, // 91 days; part settled in April
    {"K", "2026-03-31", "K2", "1", "10"}, // today
};

class TAgingFixture : public TOwnerFixture {
public:
    explicit TAgingFixture(const QString &engine) : TOwnerFixture(engine) {
        if (!Ok() || Bill("CKJH", "2025-12-01", "S1", Line("G1", "100", "5")).isEmpty())
            return;
        for (const TSale &s : Sales)
            Codes.insert(s.Name, Bill("SXCH", s.Date, s.Partner, Line("G1", s.Qty, s.Price)));
        Codes.insert("R", Bill("SXTH", "2026-03-10", "K1", Line("G1", "1", "10")));
        Bill("SXCH", "2026-03-15", "K1", Line("G1", "1", "99"), false); // a draft
        Settle("SXSK", "2026-03-05", "K1", {{Codes["B"], "20"}, {Codes["C"], "10"}});
        Settle("SXSK", "2026-03-06", "K1", {{Codes["F"], QString()}});
        Settle("SXSK", "2026-03-20", "K1", {{Codes["C"], QString()}});
        Settle("SXSK", "2026-04-02", "K1", {{Codes["H"], "6"}});
        // Payables: the purchase of December, a return, a payment.
        Bill("CKTH", "2026-03-02", "S1", Line("G1", "2", "5"));
        TQuery q(Dm().ADOCon(), "SELECT BillCode FROM CKJH");
        q.Exec();
        q.Next();
        Codes.insert("P", q.Value(0).toString());
        Settle("JHFK", "2026-03-10", "S1", {{Codes["P"], "200"}});
    }
    bool Ready() const {
        for (const QString &c : Codes)
            if (c.isEmpty())
                return false;
        return Ok();
    }
    QHash<QString, QString> Codes;
};

} // namespace

class TestAgingFigures : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data() { TTestEngines::AddRows(); }

    // The open bills and the partner totals by age against the walk, as of two days.
    void agingAgainstTheWalk_data() {
        QTest::addColumn<QDate>("asOf");
        QTest::newRow("end of March") << QDate(2026, 3, 31);
        QTest::newRow("end of April") << QDate(2026, 4, 30);
    }
    void agingAgainstTheWalk() {
        QFETCH_GLOBAL(QString, engine);
        QFETCH(QDate, asOf);
        TAgingFixture f(engine);
        QVERIFY2(f.Ready(), qPrintable(f.Error()));
        for (const auto &[money, bills, age] :
             {std::tuple{"SXSK", "TfrmAgeYSBill", "TfrmAgeYS"}, std::tuple{"JHFK", "TfrmAgeYFBill", "TfrmAgeYF"}}) {
            const QHash<QString, TOpen> walk = WalkOpen(f.Dm(), money, asOf);
            const TOwnerFixture::TPage page = f.RunPage(bills, QDate(asOf.year(), asOf.month(), 1), asOf);
            QCOMPARE(page.Rows.size(), walk.size());
            QHash<QString, QList<TDecimal>> byPartner; // amount, settled, open, four bands
            for (int r = 0; r < page.Rows.size(); ++r) {
                const QString code = page.Value(r, "BillCode").toString();
                QVERIFY2(walk.contains(code), qPrintable(code));
                const TOpen &w = walk[code];
                QCOMPARE(page.Value(r, "UnitCode").toString(), w.Partner);
                QCOMPARE(Dec(page.Value(r, "Amount")), w.Amount);
                QCOMPARE(Dec(page.Value(r, "Settled")), w.Settled);
                QCOMPARE(Dec(page.Value(r, "OpenMoney")), w.Amount - w.Settled);
                QCOMPARE(page.Value(r, "Days").toInt(), w.Days);
                QCOMPARE(page.Value(r, "AgeBand").toString(), Band(w.Days));
                QList<TDecimal> &t = byPartner[w.Partner];
                t.resize(7);
                t[0] += w.Amount;
                t[1] += w.Settled;
                t[2] += w.Amount - w.Settled;
                t[3 + (w.Days <= 30 ? 0 : w.Days <= 60 ? 1 : w.Days <= 90 ? 2 : 3)] += w.Amount - w.Settled;
            }
            const TOwnerFixture::TPage ages = f.RunPage(age, QDate(asOf.year(), asOf.month(), 1), asOf);
            QCOMPARE(ages.Rows.size(), byPartner.size());
            for (int r = 0; r < ages.Rows.size(); ++r) {
                const QList<TDecimal> &t = byPartner[ages.Value(r, "UnitCode").toString()];
                QList<TDecimal> shown;
                for (const char *field : {"Amount", "Settled", "OpenMoney", "Age1", "Age2", "Age3", "Age4"})
                    shown << Dec(ages.Value(r, field));
                QCOMPARE(shown, t);
            }
        }
    }

    // The borders of the bands as of the end of March, bill by bill; settled bills are gone.
    void agingBorders() {
        QFETCH_GLOBAL(QString, engine);
        TAgingFixture f(engine);
        QVERIFY2(f.Ready(), qPrintable(f.Error()));
        const TOwnerFixture::TPage page = f.RunPage("TfrmAgeYSBill", QDate(2026, 3, 1), QDate(2026, 3, 31), "K1)华联商场");
        QHash<QString, QStringList> shown;
        for (int r = 0; r < page.Rows.size(); ++r)
            shown.insert(page.Value(r, "BillCode").toString(),
                         {page.Value(r, "Days").toString(), page.Value(r, "AgeBand").toString(),
                          Dec(page.Value(r, "OpenMoney")).ToPlainText()});
        const QHash<QString, QStringList> expected = {
            {f.Codes["A"], {"30", "0-30天", "36"}},   {f.Codes["B"], {"31", "31-60天", "30"}},
            {f.Codes["D"], {"60", "31-60天", "9"}},   {f.Codes["E"], {"61", "61-90天", "20"}},
            {f.Codes["G"], {"90", "61-90天", "10"}},  {f.Codes["H"], {"91", "90天以上", "20"}},
            {f.Codes["R"], {"21", "0-30天", "-10"}},
        };
        QCOMPARE(shown, expected);
        const TOwnerFixture::TPage k1 = f.RunPage("TfrmAgeYS", QDate(2026, 3, 1), QDate(2026, 3, 31), "K1)华联商场");
        QCOMPARE(k1.Rows.size(), 1);
        QCOMPARE(k1.Value(0, "Bills").toInt(), 7);
        QStringList bands;
        for (const char *field : {"Age1", "Age2", "Age3", "Age4", "OpenMoney"})
            bands << Dec(k1.Value(0, field)).ToPlainText();
        QCOMPARE(bands, (QStringList{"26", "39", "30", "20", "115"}));
    }

    // The statement: opening balance, each bill and receipt in order with its running balance,
    // closing balance, against a walk of the partner's bills and receipts; the closing balance is
    // what the aging shows open on the same day.
    void statement_data() {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("partner");
        QTest::addColumn<QString>("ageForm");
        QTest::addColumn<QString>("opening");
        QTest::addColumn<QStringList>("moves"); // kind debit credit
        QTest::newRow("customer") << "TfrmDZYS" << "K1)华联商场" << "TfrmAgeYS" << "157"
                                  << QStringList{"销售出货单 36 0", "收款单 0 30", "收款单 0 30", "销售退货单 -10 0",
                                                 "收款单 0 8"};
        QTest::newRow("supplier") << "TfrmDZYF" << "S1)宏达工具厂" << "TfrmAgeYF" << "500"
                                  << QStringList{"采购退货单 -10 0", "付款单 0 200"};
    }
    void statement() {
        QFETCH_GLOBAL(QString, engine);
        QFETCH(QString, form);
        QFETCH(QString, partner);
        QFETCH(QString, ageForm);
        QFETCH(QString, opening);
        QFETCH(QStringList, moves);
        TAgingFixture f(engine);
        QVERIFY2(f.Ready(), qPrintable(f.Error()));
        const QDate first(2026, 3, 1), last(2026, 3, 31);
        const TOwnerFixture::TPage page = f.RunPage(form, first, last, partner);
        QCOMPARE(page.Rows.size(), moves.size() + 2);
        QCOMPARE(page.Value(0, "BillKind").toString(), QString("期初余额"));
        QCOMPARE(Dec(page.Value(0, "Balance")), f.D(opening));
        TDecimal balance = f.D(opening);
        QStringList shown;
        QDateTime before;
        for (int r = 1; r <= moves.size(); ++r) {
            const TDecimal debit = Dec(page.Value(r, "Debit")), credit = Dec(page.Value(r, "Credit"));
            shown << QStringList{page.Value(r, "BillKind").toString(), debit.ToPlainText(), credit.ToPlainText()}.join(' ');
            balance += debit - credit;
            QCOMPARE(Dec(page.Value(r, "Balance")), balance);
            const QDateTime day = TDialect::ToDateTime(page.Value(r, "dDate"));
            QVERIFY(day >= before && day.date() >= first && day.date() <= last);
            before = day;
        }
        QCOMPARE(shown, moves);
        QCOMPARE(page.Value(moves.size() + 1, "BillKind").toString(), QString("期末余额"));
        QCOMPARE(Dec(page.Value(moves.size() + 1, "Balance")), balance);
        const TOwnerFixture::TPage age = f.RunPage(ageForm, first, last, partner);
        QCOMPARE(Dec(age.Value(0, "OpenMoney")), balance);
    }
};

QTEST_GUILESS_MAIN(TestAgingFigures)
#include "tst_AgingFigures.moc"
