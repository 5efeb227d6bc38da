// A purchase receipt of 49 lines on the file database: saving it, auditing it and un-auditing
// it through the bill store, against the same writes issued directly (the state change and one
// stock upsert per line in one transaction). Prints milliseconds per operation and the ratio.
//
//   bench_audit [repetitions]      (default 200)
#include "bills/TBillStore.h"
#include "shell/TAccountStore.h"
#include "datastore/TQuery.h"
#include "datastore/TGlobals.h"
#include "shell/Tdm.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int Lines = 49;

TBillDraft Receipt(const TBillTypeInfo &t) {
    TBillDraft b;
    b.Code = QStringLiteral("JH.bench");
    b.Date = QDate::currentDate();
    b.Handler = QStringLiteral("张伟");
    b.Partner = QStringLiteral("GY001)上海精工五金工具有限公司");
    b.Warehouse = QStringLiteral("1)主仓库");
    QList<QStringList> lines;
    for (int i = 1; i <= Lines; ++i)
        lines << QStringList{QString::number(i),
                             QStringLiteral("SP%1").arg(i, 3, 10, QLatin1Char('0')),
                             QStringLiteral("货品%1").arg(i),
                             QStringLiteral("规格"),
                             QStringLiteral("个"),
                             QString::number(i),
                             QStringLiteral("12.35"),
                             QString(),
                             QString()};
    b.SetGrid(t, TBillStore::GridRows(t, lines));
    b.Recalc(t);
    return b;
}

// The writes of one audit (sign +1) or un-audit (-1) without the store around them.
void RawAudit(Tdm &dm, const QString &code, int sign) {
    QSqlDatabase db = dm.ADOCon();
    db.transaction();
    TQuery flag(db, QStringLiteral("UPDATE CKJH SET IsSH=%1, SHMan=:m WHERE BillCode=:c AND IsSH=%2")
                        .arg(sign > 0 ? "TRUE" : "FALSE", sign > 0 ? "FALSE" : "TRUE"));
    flag.Bind(QStringLiteral("m"), QStringLiteral("bench")).Bind(QStringLiteral("c"), code).Exec();
    TQuery up(db,
              QStringLiteral(
                  "INSERT INTO StockInfo (StockID, SpCode, SpName, SpKg, SpDW, SpColor, SpCount, SpMoney, "
                  "SpCosQty) "
                  "VALUES (1, :c, :n, :k, :d, NULL, :q, :m, :q2) ON CONFLICT (StockID, SpCode) DO UPDATE SET "
                  "SpName = excluded.SpName, SpKg = excluded.SpKg, SpDW = excluded.SpDW, "
                  "SpCount = ROUND(COALESCE(StockInfo.SpCount, 0) + excluded.SpCount, 4), "
                  "SpMoney = ROUND(COALESCE(StockInfo.SpMoney, 0) + excluded.SpMoney, 4), "
                  "SpCosQty = ROUND(COALESCE(StockInfo.SpCosQty, 0) + excluded.SpCosQty, 4)"));
    for (int i = 1; i <= Lines; ++i) {
        const TDecimal qty = TDecimal::FromInt(i * sign);
        up.Bind(QStringLiteral("c"), QStringLiteral("SP%1").arg(i, 3, 10, QLatin1Char('0')))
            .Bind(QStringLiteral("n"), QStringLiteral("货品%1").arg(i))
            .Bind(QStringLiteral("k"), QStringLiteral("规格"))
            .Bind(QStringLiteral("d"), QStringLiteral("个"))
            .Bind(QStringLiteral("q"), qty)
            .Bind(QStringLiteral("m"), qty * *TDecimal::Parse(QStringLiteral("12.35")))
            .Bind(QStringLiteral("q2"), qty)
            .Exec();
    }
    db.commit();
}

double Ms(qint64 ns, int reps) {
    return double(ns) / 1e6 / reps;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int reps = argc > 1 ? qMax(1, QString::fromLocal8Bit(argv[1]).toInt()) : 200;

    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("data"));
    ResetGlobals();
    const QString file = dir.path() + QStringLiteral("/data/bench.MDB");
    if (TResult r = TAccountStore::WriteTemplate(file); !r) {
        std::fprintf(stderr, "template: %s\n", qPrintable(r.Message));
        return 1;
    }
    Tdm dm(dir.path());
    if (TResult r = dm.OpenAccountFile(file); !r) {
        std::fprintf(stderr, "open: %s\n", qPrintable(r.Message));
        return 1;
    }
    Glob().sUserName = QStringLiteral("bench");
    TQuery::ExecText(dm.ADOCon(), QStringLiteral("INSERT INTO ZlCKInfo (ID, CKName) VALUES (1, '主仓库')"));

    const TBillTypeInfo &t = *FindBillType(QStringLiteral("CKJH"));
    TBillStore store(dm, t);
    const TBillDraft bill = Receipt(t);

    QElapsedTimer clock;
    clock.start();
    QString code;
    for (int i = 0; i < reps; ++i) {
        const TSaveResult r = store.SaveNew(bill);
        if (!r) {
            std::fprintf(stderr, "save: %s\n", qPrintable(r.Result.Message));
            return 1;
        }
        code = r.Code;
    }
    const qint64 save = clock.nsecsElapsed();

    clock.restart();
    for (int i = 0; i < reps; ++i) {
        const TResult a = store.Audit(code, TAuditSource::Register);
        const TResult u = store.UnAudit(code);
        if (!a.Ok || !u.Ok) {
            std::fprintf(stderr, "audit: %s%s\n", qPrintable(a.Message), qPrintable(u.Message));
            return 1;
        }
    }
    const qint64 audit = clock.nsecsElapsed();

    clock.restart();
    for (int i = 0; i < reps; ++i) {
        RawAudit(dm, code, +1);
        RawAudit(dm, code, -1);
    }
    const qint64 raw = clock.nsecsElapsed();
    dm.Close();

    std::printf("purchase receipt, %d lines, SQLite file, %d repetitions\n", Lines, reps);
    std::printf("  save new           %8.3f ms\n", Ms(save, reps));
    std::printf("  audit + un-audit   %8.3f ms\n", Ms(audit, reps));
    std::printf("  raw same writes    %8.3f ms\n", Ms(raw, reps));
    std::printf("  ratio store / raw  %8.2f\n", raw > 0 ? double(audit) / double(raw) : 0.0);
    return 0;
}
