// The race suite: several workstations (processes) on one server account set saving, auditing,
// un-auditing, cutting lines from and deleting the same purchase receipts at once. Afterwards no
// bill is posted twice (stock equals the audited lines), no code is stored twice, and no
// workstation was shown the engine's own words. WMS_RACE_SECONDS and WMS_RACE_WORKERS set the
// length and the number of workstations (scripts/safety-suites runs minutes).
#include "TSafetyWorkload.h"
#include "TTestAccount.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <memory>

class TestRaceSuite : public QObject {
    Q_OBJECT
private slots:
    void workstationsAtOnce() {
        if (!TTestEngines::ServerAvailable())
            QSKIP("no server");
        const double seconds =
            qEnvironmentVariableIsSet("WMS_RACE_SECONDS") ? qEnvironmentVariable("WMS_RACE_SECONDS").toDouble() : 30;
        const int workers =
            qEnvironmentVariableIsSet("WMS_RACE_WORKERS") ? qEnvironmentVariableIntValue("WMS_RACE_WORKERS") : 4;
        TTestAccount acc("pg");
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        TSafety::Prepare(acc.Dm());
        std::vector<std::unique_ptr<QProcess>> drivers;
        for (int i = 0; i < workers; ++i) {
            auto p = std::make_unique<QProcess>();
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p->start(WMS_SAFETY_DRIVER, {"race", acc.AppPath(), acc.DbName(), QString::number(seconds),
                                         QString::number(QRandomGenerator::global()->generate())});
            QVERIFY(p->waitForStarted());
            drivers.push_back(std::move(p));
        }
        QStringList raw;
        for (auto &p : drivers) {
            QVERIFY(p->waitForFinished(int(seconds * 1000) + 60000));
            QCOMPARE(p->exitStatus(), QProcess::NormalExit);
            QCOMPARE(p->exitCode(), 0);
            const QStringList out = QString::fromUtf8(p->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
            for (const QString &line : out) {
                if (line.startsWith("RAW ") || line.startsWith("ERR "))
                    raw << line;
                else if (line.startsWith("DONE "))
                    qInfo("%s", qPrintable(line));
            }
        }
        QVERIFY2(raw.isEmpty(), qPrintable(raw.join("\n")));
        const QStringList problems = TSafety::Problems(acc.Dm());
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join("\n")));
    }
};

QTEST_GUILESS_MAIN(TestRaceSuite)
#include "tst_RaceSuite.moc"
