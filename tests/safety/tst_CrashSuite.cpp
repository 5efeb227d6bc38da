// The crash suite: the bill workload on a file account set, killed with SIGKILL at random moments
// and right after SQLite wrote the first page of a commit that grows the file. After every kill
// the program's own open must accept the file, and the account set must be whole with every
// acknowledged operation in it. WMS_CRASH_KILLS sets the number of kills (scripts/safety-suites
// runs 1,000); WMS_CRASH_SEED repeats a run.
#include "TSafetyWorkload.h"
#include "TTestAccount.h"
#include "datastore/TQuery.h"
#include "datastore/TGlobals.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

class TestCrashSuite : public QObject {
    Q_OBJECT
private slots:
    void killsDuringWork() {
        const int kills = qEnvironmentVariableIsSet("WMS_CRASH_KILLS") ? qEnvironmentVariableIntValue("WMS_CRASH_KILLS") : 50;
        const quint32 seed = qEnvironmentVariableIsSet("WMS_CRASH_SEED")
                                 ? quint32(qEnvironmentVariableIntValue("WMS_CRASH_SEED"))
                                 : QRandomGenerator::global()->generate();
        qInfo("seed %u, %d kills", seed, kills);
        QRandomGenerator random(seed);
        TTestAccount acc("sqlite");
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        TSafety::Prepare(acc.Dm());
        const QString log = acc.AppPath() + "work.log";
        int firstPageKills = 0;
        int acknowledged = 0;
        for (int round = 0; round < kills; ++round) {
            // The program's own open accepts what the last kill left.
            const TResult opened = acc.Dm().DataModuleCreate();
            QVERIFY2(opened.Ok, qPrintable(QStringLiteral("round %1: %2").arg(round).arg(opened.Message)));
            const QStringList problems = TSafety::Problems(acc.Dm());
            QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("round %1: ").arg(round) + problems.join("\n")));
            const TSafety::TBills before = TSafety::ReadBills(acc.Dm());
            const bool firstPage = round % 3 == 2;
            // Without free pages the next commits that need a page grow the file.
            if (firstPage)
                TQuery::ExecText(acc.Dm().ADOCon(), "VACUUM");
            acc.Dm().Close();

            QFile::remove(log);
            QProcess driver;
            driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            driver.start(WMS_SAFETY_DRIVER, {"crash", acc.AppPath(), acc.DbName(), log,
                                             QString::number(random.generate()), firstPage ? "1" : "0"});
            QVERIFY(driver.waitForStarted());
            if (firstPage) {
                // The driver dies by its own hand at the moment chosen; a run that never grows the
                // file within the time is killed like the others.
                driver.waitForFinished(10000);
                if (driver.state() == QProcess::NotRunning && driver.exitStatus() == QProcess::CrashExit)
                    ++firstPageKills;
            } else {
                QThread::msleep(30 + random.bounded(400u));
            }
            if (driver.state() != QProcess::NotRunning) {
                driver.kill(); // SIGKILL
                driver.waitForFinished();
            }
            QVERIFY2(driver.exitStatus() == QProcess::CrashExit,
                     qPrintable(QStringLiteral("round %1: the driver stopped by itself (%2)").arg(round).arg(driver.exitCode())));

            const TResult reopened = acc.Dm().DataModuleCreate();
            QVERIFY2(reopened.Ok, qPrintable(QStringLiteral("round %1 after the kill: %2").arg(round).arg(reopened.Message)));
            const QStringList after = TSafety::Problems(acc.Dm());
            QVERIFY2(after.isEmpty(), qPrintable(QStringLiteral("round %1: ").arg(round) + after.join("\n")));
            QStringList lines;
            QFile f(log);
            if (f.open(QIODevice::ReadOnly))
                lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
            acknowledged += int(lines.filter(QRegularExpression("^O ")).size());
            const QStringList lost = TSafety::CompareWithLog(before, lines, TSafety::ReadBills(acc.Dm()));
            QVERIFY2(lost.isEmpty(), qPrintable(QStringLiteral("round %1: ").arg(round) + lost.join("\n")));
            acc.Dm().Close();
        }
        qInfo("%d operations acknowledged; %d of the kills came right after the first page of a growing commit",
              acknowledged, firstPageKills);
        QVERIFY(kills < 3 || firstPageKills > 0);
    }
};

QTEST_GUILESS_MAIN(TestCrashSuite)
#include "tst_CrashSuite.moc"
