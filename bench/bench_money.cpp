// Payments against goals: the audit and un-audit of a payment of 49 lines through the bill
// store, against the same reads and writes issued by hand (the state change, the lines, one
// settled amount per line, the supplier's balance and the account, in one transaction); and
// the bill selector's first screen for a supplier with 100,000 bills, of which a few are open.
//
//   bench_money [bills]      (default 100000)
//
// The server column runs when WMS_BENCH_PG... (or WMS_TEST_PG...) name a PostgreSQL server.
#include "TBenchData.h"
#include "catalogue/TBillTypes.h"
#include "datastore/TGlobals.h"
#include "datastore/TQuery.h"
#include "listing/TGridSource.h"
#include "money/TMoneyBills.h"

#include <QCoreApplication>
#include <cstdio>
#include "shell/Tdm.h"

namespace {

constexpr int Lines = 49;
constexpr int Screen = 40;

// Bills of one supplier: audited, each of 100.00, one in a thousand settled only in part.
void FillBills(Tdm &dm, const QString &prefix, int count) {
    TQuery(dm.ADOCon(), QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                       "INSERT INTO CKJH (BillCode, dDate, UnitCode, TheUnit, JhMan, BillMoney, GetedMoney, "
                                       "NotGetMoney, IsSH) SELECT :p || CAST(i AS VARCHAR(20)), :d, 'GY001', '上海精工五金', '张伟', 100, "
                                       "CASE WHEN i % 1000 = 7 THEN 30 ELSE 100 END, 0, %2 FROM n")
                            .arg(count)
                            .arg(dm.Dialect().Bool(true)))
        .Bind(QStringLiteral("p"), prefix)
        .Bind(QStringLiteral("d"), dm.Dialect().DateTimeValue(QDateTime(QDate(2024, 3, 1), QTime())))
        .Exec();
}

// A payment of the supplier settling the given bills, 1.00 each.
QString SavePayment(TBillStore &store, const TBillTypeInfo &t, const QString &bankText, const QStringList &bills) {
    Q_UNUSED(t);
    TBillDraft b;
    b.Date = QDate(2024, 3, 5);
    b.Handler = {QString(), QStringLiteral("张伟")};
    b.Partner = {QStringLiteral("GY001"), QStringLiteral("上海精工五金")};
    b.Account = TAccountRef::FromText(bankText);
    for (int i = 0; i < bills.size(); ++i) {
        TBillLine l = TBillLines::Empty(i + 1);
        l.Item = {bills[i], QStringLiteral("采购入库单"), QString(), QString()};
        l.BillAmount = TLineNumber::Plain(TDecimal::FromInt(100));
        l.BillSettled = TLineNumber::Plain(TDecimal());
        l.BillOpen = TLineNumber::Plain(TDecimal::FromInt(100));
        l.Amount = TLineNumber::Plain(TDecimal::FromInt(1));
        b.Lines << l;
    }
    b.Lines = TBillLines::Padded(b.Lines);
    const TSaveResult r = store.SaveNew(b);
    if (!r)
        throw TDbError(r.Result.Message);
    return r.Code;
}

// The writes of one audit (sign +1) or un-audit (-1) of the payment without the store around them.
void RawAudit(Tdm &dm, const QString &code, int bankId, int sign) {
    QSqlDatabase db = dm.ADOCon();
    db.transaction();
    const TDialect &d = dm.Dialect();
    TQuery flag(db, QStringLiteral("UPDATE JHFK SET IsSH=%1, SHMan=:m WHERE BillCode=:c AND IsSH=%2")
                        .arg(d.Bool(sign > 0), d.Bool(sign < 0)));
    flag.Bind(QStringLiteral("m"), QStringLiteral("bench")).Bind(QStringLiteral("c"), code).Exec();
    QList<QPair<QString, TDecimal>> lines;
    TQuery l(db, QStringLiteral("SELECT BusBillCode, ThisGet FROM JHFK_2 WHERE BillCode=:c ORDER BY SH"));
    l.Bind(QStringLiteral("c"), code).Exec();
    TDecimal total;
    while (l.Next()) {
        lines.append({l.Value(0).toString(), l.Dec(QStringLiteral("ThisGet"))});
        total += lines.last().second;
    }
    const TDecimal s = TDecimal::FromInt(sign);
    TQuery up(db, QStringLiteral("UPDATE CKJH SET GetedMoney=ROUND(COALESCE(GetedMoney, 0) + :d, 4) WHERE BillCode=:c"));
    for (const auto &[bill, amount] : lines)
        up.Bind(QStringLiteral("d"), amount * s).Bind(QStringLiteral("c"), bill).Exec();
    TQuery(db, QStringLiteral("UPDATE ZlCustom SET YfMoney=ROUND(COALESCE(YfMoney, 0) - :t, 4) WHERE CusCode='GY001'"))
        .Bind(QStringLiteral("t"), total * s)
        .Exec();
    TQuery(db, QStringLiteral("UPDATE ZlBank SET BankMoney=ROUND(COALESCE(BankMoney, 0) - :t, 4) WHERE iID=:i"))
        .Bind(QStringLiteral("t"), total * s)
        .Bind(QStringLiteral("i"), bankId)
        .Exec();
    db.commit();
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int bills = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    ActiveSession().sUserName = QStringLiteral("bench");
    TBenchGoals goals;
    TBenchAccount::ForEachEngine([&](TBenchAccount &acc) {
        const QString &engine = acc.Engine();
        Tdm &dm = acc.Dm();
        TQuery::ExecText(dm.ADOCon(), QStringLiteral("INSERT INTO ZlCustom (CusCode, CusName, YfMoney, YsMoney) "
                                                     "VALUES ('GY001', '上海精工五金', 0, 0)"));
        TQuery::ExecText(dm.ADOCon(), QStringLiteral("INSERT INTO ZlBank (BankName, BankCode, BankInitMoney, BankMoney) "
                                                     "VALUES ('工商银行', '6222', 0, 0)"));
        TQuery idq(dm.ADOCon(), QStringLiteral("SELECT iID FROM ZlBank"));
        idq.Exec();
        idq.Next();
        const int id = idq.Value(0).toInt();
        const QString bankText = QStringLiteral("%1)工商银行)6222").arg(id);
        {
            QSqlDatabase db = dm.ADOCon();
            db.transaction();
            FillBills(dm, QStringLiteral("JH.S"), bills);
            FillBills(dm, QStringLiteral("JH.P"), Lines);
            // The bills the payments settle are open.
            TQuery::ExecText(db, QStringLiteral("UPDATE CKJH SET GetedMoney=0 WHERE BillCode LIKE 'JH.P%'"));
            db.commit();
            if (acc.Engine() == QLatin1String("pg"))
                TQuery::ExecText(db, QStringLiteral("ANALYZE"));
        }

        const TBillTypeInfo &t = *FindBillType(QStringLiteral("JHFK"));
        auto store = TMoneyBills::NewStore(dm, t);
        QStringList paid;
        for (int i = 1; i <= Lines; ++i)
            paid << QStringLiteral("JH.P%1").arg(i);
        // Both payments settle 1.00 of every bill; each audit is taken back before the next.
        const QString ours = SavePayment(*store, t, bankText, paid);
        const QString raw = SavePayment(*store, t, bankText, paid);
        goals.Ratio(
            engine, QStringLiteral("audit and un-audit of a payment of %1 lines").arg(Lines),
            [&] {
                for (const TResult &r : {store->Audit(ours, TAuditSource::Register), store->UnAudit(ours)})
                    if (!r.Ok)
                        throw TDbError(r.Message);
            },
            [&] {
                RawAudit(dm, raw, id, 1);
                RawAudit(dm, raw, id, -1);
            },
            1.5, 21);

        const TMoneyBills::TMoneyType &money = *TMoneyBills::Find(QStringLiteral("JHFK"));
        int open = 0;
        goals.Within(
            engine, QStringLiteral("bill selector among %1 bills of one supplier, first screen").arg(bills + Lines),
            [&] {
                const std::shared_ptr<TGridSource> src = TMoneyBills::SelectorSource(dm, money, QStringLiteral("GY001"));
                src->Open();
                src->Rows(0, Screen);
                open = src->RowCount();
            },
            50);
        std::printf("%s: %d open bills listed\n", qPrintable(engine), open);
    });
    goals.Print(QStringLiteral("payments"));
    return 0;
}
