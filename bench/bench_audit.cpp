// Auditing and un-auditing a bill through the bill store against the best SQL a careful hand
// could write for the same result (TBenchRaw: the state change, one read of the lines, one set
// statement for the stock rows, the sale's line costs, the operation-log row, one transaction),
// on an account set of realistic size: 100,000 goods and 200,000 stock rows (every goods in both
// warehouses). Sales deliveries of 1, 10, 49 and 500 lines, so that the audit takes goods out
// and, with the stock settings on (不允许负库存, 库存为零不允许出库), every line is checked;
// each size with the settings off and on, through both ways a user audits:
//   - the register's 审核 on a stored draft, then its 反审核;
//   - the entry window's 保存 of a new bill then its 审核 (the store's save, then the entry
//     window's audit), then the register's 反审核; against a hand-written save of the header and
//     all lines in one statement, then the same audit.
// Every line is in cartons of 24 (the stock moves 24 times the count). Saving a new 49-line
// purchase receipt is printed too.
//
//   bench_audit [goods]     (default 100000)
//
// The server column runs when WMS_BENCH_PG... (or WMS_TEST_PG...) name a PostgreSQL server;
// bench/run starts a durable one of its own.
#include "TBenchData.h"
#include "TBenchRaw.h"
#include "bills/TBillStore.h"
#include "datastore/TGlobals.h"
#include "datastore/TQuery.h"
#include "shell/Tdm.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

// Every line is entered in cartons of 24 of the goods' base unit.
const QString Carton = QStringLiteral("箱");
const TDecimal CartonRate = TDecimal::FromInt(24);

// A new bill of `lines` lines over every seventh goods, as the entry window hands it over.
TBillDraft Draft(const TBillTypeInfo &t, int lines) {
    TBillDraft b;
    b.Date = QDate::currentDate();
    b.Handler = {QString(), QStringLiteral("张伟")};
    b.Partner = {QStringLiteral("C000001"), QStringLiteral("供应商1")};
    b.Warehouse = {QStringLiteral("1"), QStringLiteral("主仓库")};
    for (int i = 1; i <= lines; ++i) {
        TBillLine l = TBillLines::Empty(i);
        l.Item = {QStringLiteral("SP%1").arg(i * 7, 7, 10, QLatin1Char('0')), QStringLiteral("货品%1").arg(i),
                  QStringLiteral("规格"), QStringLiteral("个")};
        l.PackUnit = Carton;
        l.Rate = CartonRate;
        l.Qty = TLineNumber::Plain(TDecimal::FromInt(i % 9 + 1));
        l.Price = TLineNumber::Parse(QStringLiteral("296.40"));
        b.Lines << l;
    }
    b.Lines = TBillLines::Padded(b.Lines);
    b.Recalc(t);
    return b;
}

// The same lines for the hand-written save.
QList<TBenchRaw::TLine> RawLines(const TBillDraft &b) {
    QList<TBenchRaw::TLine> out;
    for (const TBillLine &l : b.Lines)
        if (l.HasGoods())
            out.append({l.Item.Code, l.Item.Name, l.Item.Model, l.Item.Unit, QString(),
                        l.Qty.Value.value_or(TDecimal()) * l.Rate, l.Price.Value.value_or(TDecimal()) / l.Rate,
                        l.Amount.Value.value_or(TDecimal()), l.PackUnit, l.Rate, l.Qty.Value.value_or(TDecimal()),
                        l.Price.Value.value_or(TDecimal())});
    return out;
}

void Check(const TResult &r, const char *what) {
    if (!r.Ok)
        throw TDbError(QString::fromUtf8(what) + QStringLiteral(": ") + r.Message);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int goods = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    const TBillTypeInfo &sale = *FindBillType(QStringLiteral("SXCH"));
    const TBillTypeInfo &receipt = *FindBillType(QStringLiteral("CKJH"));
    const QList<int> sizes = {1, 10, 49, 500};
    TBenchTable table;
    TBenchGoals goals;
    TBenchAccount::ForEachEngine([&](TBenchAccount &acc) {
        const QString &engine = acc.Engine();
        Tdm &dm = acc.Dm();
        const QSqlDatabase db = dm.ADOCon();
        ActiveSession().sUserName = QStringLiteral("bench");
        QStringList codes;
        table.Add(
            engine, QStringLiteral("fill %1 goods, %2 stock rows").arg(goods).arg(goods * 2), TimeMs([&] {
                TBenchData::Fill(dm, goods);
                // Plenty of everything: no audit here is refused.
                TQuery::ExecText(db,
                                 QStringLiteral("INSERT INTO StockInfo (StockID, SpCode, SpName, SpKg, SpDW, "
                                                "SpColor, SpCount, SpCosQty, SpMoney) SELECT w.ID, g.SpCode, "
                                                "g.SpName, g.SpKg, g.SpDw, g.SpColor, 1000000, 1000000, "
                                                "g.SpPrice * 1000000 FROM ZlSpInfo g CROSS JOIN ZlCKInfo w"));
                // One bill of each size, a month apart: in code order they come by size.
                for (int i = 0; i < sizes.size(); ++i)
                    TBenchData::FillBills(dm, sale.Table, sizes[i], sizes[i], QDate(2025, i + 1, 1), 1);
                TQuery::ExecText(db, QStringLiteral("UPDATE %1 SET IsSH=FALSE").arg(sale.Table));
                // The stored lines in cartons too: the count and price as entered beside the base ones.
                TQuery(db, QStringLiteral("UPDATE %1 SET SpUnit=:u, SpRate=:r, SpUnitQty=SpQty, SpUnitPrice=SpPrice, "
                                          "SpQty=SpQty*:r2, SpPrice=ROUND(SpPrice/:r3, 4)")
                               .arg(sale.DetailTable()))
                    .Bind("u", Carton)
                    .Bind("r", CartonRate)
                    .Bind("r2", CartonRate)
                    .Bind("r3", CartonRate)
                    .Exec();
                TQuery q(db, QStringLiteral("SELECT BillCode FROM %1 ORDER BY BillCode").arg(sale.Table));
                q.Exec();
                while (q.Next())
                    codes << q.Value(0).toString();
            }));

        TBillStore saves(dm, receipt);
        const TBillDraft bill = Draft(receipt, 49);
        table.Add(engine, QStringLiteral("save a new 49-line purchase receipt (median of 20)"), [&] {
            QList<double> ms;
            for (int i = 0; i < 20; ++i)
                ms << TimeMs([&] {
                    if (const TSaveResult r = saves.SaveNew(bill); !r)
                        throw TDbError(r.Result.Message);
                });
            std::sort(ms.begin(), ms.end());
            return ms[ms.size() / 2];
        }());

        TBillStore store(dm, sale);
        for (const bool rules : {false, true}) {
            ActiveSession().iIfZeroStock = rules ? 1 : 0;
            ActiveSession().iNoOutStock = rules ? 1 : 0;
            const QString settings = rules ? QStringLiteral("on") : QStringLiteral("off");
            for (int i = 0; i < sizes.size(); ++i) {
                const QString code = codes[i];
                // Enough repetitions that one timing is well above the clock's noise.
                const int reps = qMax(2, 40 / sizes[i]);
                const int runs = sizes[i] >= 500 ? 5 : 7;
                goals.Ratio(
                    engine,
                    QStringLiteral("register 审核 + 反审核, %1 lines, settings %2 (x%3)").arg(sizes[i]).arg(settings).arg(reps),
                    [&] {
                        for (int r = 0; r < reps; ++r) {
                            Check(store.Audit(code, TAuditSource::Register), "audit");
                            Check(store.UnAudit(code), "un-audit");
                        }
                    },
                    [&] {
                        for (int r = 0; r < reps; ++r)
                            if (!TBenchRaw::Audit(db, sale, code, +1, rules) || !TBenchRaw::Audit(db, sale, code, -1, rules))
                                throw TDbError(QStringLiteral("raw audit refused"));
                    },
                    1.3, runs);

                const TBillDraft draft = Draft(sale, sizes[i]);
                const QList<TBenchRaw::TLine> lines = RawLines(draft);
                goals.Ratio(
                    engine,
                    QStringLiteral("entry 保存 + 审核, 反审核, %1 lines, settings %2 (x%3)").arg(sizes[i]).arg(settings).arg(reps),
                    [&] {
                        for (int r = 0; r < reps; ++r) {
                            const TSaveResult saved = store.SaveNew(draft);
                            Check(saved.Result, "save");
                            TBillDraft shown = draft;
                            shown.Code = saved.Code;
                            shown.Version = saved.Version;
                            const TEntryAuditResult audited = store.AuditEntry(shown);
                            Check(audited.Result, "entry audit");
                            if (audited.Saved)
                                throw TDbError(QStringLiteral("the entry audit saved the bill again"));
                            Check(store.UnAudit(saved.Code), "un-audit");
                        }
                    },
                    [&] {
                        for (int r = 0; r < reps; ++r) {
                            const QString c = TBenchRaw::Save(db, sale, draft.Date, draft.Partner.Key, draft.Partner.Name, 1,
                                                              draft.Handler.Name, lines);
                            if (!TBenchRaw::Audit(db, sale, c, +1, rules) || !TBenchRaw::Audit(db, sale, c, -1, rules))
                                throw TDbError(QStringLiteral("raw audit refused"));
                        }
                    },
                    1.3, runs);
            }
        }
    });
    table.Print(QStringLiteral("audit, other figures"));
    goals.Print(QStringLiteral("audit and un-audit against the best hand-written SQL"));
    return 0;
}
