// The admin command line on a file account set and on the server: its bills move stock exactly
// as the window's store does, and its maintenance commands keep their promises.
#include "TTestAccount.h"
#include "bills/TBillJson.h"
#include "bills/TBillStore.h"
#include "datastore/TQuery.h"
#include "datastore/TGlobals.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTest>

namespace {

struct TRun {
    int Exit = -1;
    QString Out;
    QString Err;
};

// wmsdb on the test's account set, with the given arguments.
TRun Wmsdb(TTestAccount &acc, QStringList args) {
    args << "--program" << acc.AppPath() << "--account" << acc.DbName();
    if (acc.IsServer())
        args << "--server" << "--host" << TTestEngines::Host() << "--port" << QString::number(TTestEngines::Port())
             << "--user" << TTestEngines::User() << "--password" << TTestEngines::Password();
    QProcess p;
    p.start(QStringLiteral(WMSDB), args);
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
            QString::fromUtf8(p.readAllStandardError()).trimmed()};
}

// Every stock row as "warehouse|goods|count|cost quantity|money".
QStringList Stock(TTestAccount &acc) {
    QStringList rows;
    TQuery q(acc.Dm().ADOCon(), "SELECT StockID, SpCode, SpCount, SpCosQty, SpMoney FROM StockInfo ORDER BY StockID, SpCode");
    q.Exec();
    while (q.Next())
        rows << QStringList{q.Text("StockID"), q.Text("SpCode"), q.Dec("SpCount").ToSqlText(), q.Dec("SpCosQty").ToSqlText(),
                            q.Dec("SpMoney").ToSqlText()}
                    .join('|');
    return rows;
}

const QByteArray BillJson = R"({"type": "CKJH", "handler": "张伟", "partner": "GY001", "warehouse": "2", "note": "命令行",
    "lines": [{"SpCode": "DD001", "SpQty": "3", "SpPrice": "12.35"}, {"SpCode": "JG001", "数量": 2.5}]})";

} // namespace

class TestWmsdb : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data() { TTestEngines::AddRows(); }

    void billLifeMovesStockAsTheWindowDoes() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount window(engine, true);
        QVERIFY2(window.Ok(), qPrintable(window.Error()));
        // The window's way: the store saves the same draft and audits it.
        const QJsonObject bill = QJsonDocument::fromJson(BillJson).object();
        const TBillTypeInfo *type = TBillJson::TypeOf(bill, nullptr);
        QVERIFY(type);
        TBillDraft draft;
        QVERIFY(TBillJson::ToDraft(window.Dm(), *type, bill, draft));
        TBillStore store(window.Dm(), *type);
        const TSaveResult saved = store.SaveNew(draft);
        QVERIFY2(saved, qPrintable(saved.Result.Message));
        QVERIFY(store.Audit(saved.Code, TAuditSource::Register));
        const QStringList windowStock = Stock(window);

        TTestAccount acc(engine, true);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        const QStringList before = Stock(acc);
        QFile json(acc.AppPath() + "bill.json");
        QVERIFY(json.open(QIODevice::WriteOnly) && json.write(BillJson) > 0);
        json.close();
        TRun r = Wmsdb(acc, {"bill", "save", json.fileName()});
        QVERIFY2(r.Exit == 0, qPrintable(r.Err));
        const QString code = r.Out;
        QVERIFY(code.startsWith("JH."));
        QCOMPARE(Stock(acc), before); // a draft moves nothing

        r = Wmsdb(acc, {"bill", "audit", code});
        QVERIFY2(r.Exit == 0, qPrintable(r.Err));
        QCOMPARE(r.Out, QStringLiteral("单据审核成功。"));
        QCOMPARE(Stock(acc), windowStock);

        r = Wmsdb(acc, {"bill", "delete", code});
        QCOMPARE(r.Exit, 1);
        QCOMPARE(r.Err, QStringLiteral("wmsdb: ") + type->Msg.DeleteAudited);
        r = Wmsdb(acc, {"bill", "show", code});
        QCOMPARE(r.Exit, 0);
        const QJsonObject shown = QJsonDocument::fromJson(r.Out.toUtf8()).object();
        QCOMPARE(shown.value("audited").toBool(), true);
        // 3 x 12.35 as given, 2.5 at the goods' purchase price 15 as the goods pick fills it.
        QCOMPARE(shown.value("total").toString(), TDecimal::Parse("74.55")->ToSqlText());

        QCOMPARE(Wmsdb(acc, {"bill", "unaudit", code}).Exit, 0);
        QCOMPARE(Stock(acc), before);
        r = Wmsdb(acc, {"bill", "delete", code});
        QVERIFY2(r.Exit == 0, qPrintable(r.Err));
        QCOMPARE(acc.Scalar("SELECT COUNT(*) FROM CKJH_2 WHERE BillCode='" + code + "'").toInt(), 0);
        r = Wmsdb(acc, {"bill", "audit", code});
        QCOMPARE(r.Exit, 1);
    }

    void refusalsAndUse() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine, true);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        QDir(acc.AppPath()).mkpath("Backup");
        const QString target = acc.AppPath() + "Backup/cli";
        TRun r = Wmsdb(acc, {"backup", target});
        if (acc.IsServer()) {
            QCOMPARE(r.Exit, 1);
            QCOMPARE(r.Err, QStringLiteral("wmsdb: 提示：网络版请联系管理员在服务器端的帐套管理程序中备份帐套信息。"));
        } else {
            QCOMPARE(r.Exit, 0);
            QVERIFY(QFile::exists(target + ".mdb"));
            QCOMPARE(Wmsdb(acc, {"backup", target}).Exit, 1); // never over an existing file
            r = Wmsdb(acc, {"restore", target + ".mdb"});
            QCOMPARE(r.Exit, 1); // not without --yes
        }
        QCOMPARE(Wmsdb(acc, {"bill", "save", acc.AppPath() + "none.json"}).Exit, 1);
        QCOMPARE(Wmsdb(acc, {"frobnicate"}).Exit, 2);
        r = Wmsdb(acc, {"--help"});
        QCOMPARE(r.Exit, 0);
        QVERIFY(r.Out.contains("bill save"));
    }
};

QTEST_GUILESS_MAIN(TestWmsdb)
#include "tst_Wmsdb.moc"
