// The failover suite: a primary and a synchronous standby on the loopback, two workstations
// saving and auditing purchase receipts on the pair (SysSet.ini naming both servers), the
// primary killed in the middle and the standby promoted. Afterwards every receipt a workstation
// was told was saved (and audited) is on the new primary, stock equals the audited lines, no
// code is stored twice, both workstations worked again within ten seconds, and what they were
// shown meanwhile was the program's own Chinese. WMS_FAILOVER_SECONDS sets the length
// (scripts/safety-suites runs a long one); WMS_FAILOVER_PORTS the two ports.
#include "TSafetyWorkload.h"
#include "TTestAccount.h"
#include "datastore/TIniFile.h"
#include "datastore/TQuery.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

const QString PairScript = QStringLiteral(WMS_SOURCE_DIR "/scripts/pgtest-pair");

bool Pair(const QStringList &args, QString *out) {
    QProcess p;
    p.start(QStringLiteral("bash"), QStringList{PairScript} + args);
    if (!p.waitForFinished(180000))
        return false;
    *out = QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

struct TLine {
    QString Kind; // SAVED, OK, NO, THROW
    qint64 At = 0;
    QString Text;
};

QList<TLine> Lines(const QString &output) {
    QList<TLine> lines;
    for (const QString &l : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList p = l.split(QLatin1Char(' '));
        if (p.size() >= 3)
            lines << TLine{p[0], p[1].toLongLong(), p.mid(2).join(QLatin1Char(' '))};
    }
    return lines;
}

} // namespace

class TestFailoverSuite : public QObject {
    Q_OBJECT
private slots:
    void standbyTakesOver() {
        if (!QFile::exists(QStringLiteral("/usr/bin/pg_config")) &&
            QDir(QStringLiteral("/usr/lib/postgresql")).isEmpty())
            QSKIP("no PostgreSQL server binaries");
        const double seconds = qEnvironmentVariableIsSet("WMS_FAILOVER_SECONDS")
                                   ? qEnvironmentVariable("WMS_FAILOVER_SECONDS").toDouble()
                                   : 12;
        const QStringList ports = qEnvironmentVariable("WMS_FAILOVER_PORTS", QStringLiteral("55611,55612"))
                                      .split(QLatin1Char(','));
        QVERIFY(ports.size() == 2);
        QTemporaryDir dir;
        // The servers run as their own user, which must reach its folders.
        QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFileDevice::ExeOther | QFileDevice::ExeGroup);
        const QString pair = dir.path() + QStringLiteral("/pair");
        QString out;
        QVERIFY2(Pair({QStringLiteral("start"), pair, ports[0], ports[1]}, &out), qPrintable(out));
        struct TStop {
            QString Dir;
            ~TStop() {
                QString ignored;
                Pair({QStringLiteral("stop"), Dir}, &ignored);
            }
        } stop{pair};
        // The account set is made on the primary, as the test account makes one on any server.
        for (const QString &kv : out.trimmed().section(QLatin1Char(' '), 1).split(QLatin1Char(' '))) {
            const QString name = kv.section(QLatin1Char('='), 0, 0);
            qputenv(name.toLatin1().constData(), kv.section(QLatin1Char('='), 1).toUtf8());
        }
        TTestAccount acc("pg");
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        TSafety::Prepare(acc.Dm());
        // The workstations are given both servers.
        {
            TIniFile ini(acc.AppPath() + QStringLiteral("SysSet.ini"));
            ini.WriteString("Servercfg", "ServerIP", QStringLiteral("127.0.0.1,127.0.0.1"));
            ini.WriteString("Servercfg", "ServerPort", ports.join(QLatin1Char(',')));
        }
        std::vector<std::unique_ptr<QProcess>> drivers;
        for (int i = 0; i < 2; ++i) {
            auto p = std::make_unique<QProcess>();
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p->start(WMS_SAFETY_DRIVER, {"failover", acc.AppPath(), acc.DbName(), QString::number(seconds),
                                         QString::number(QRandomGenerator::global()->generate())});
            QVERIFY(p->waitForStarted());
            drivers.push_back(std::move(p));
        }
        QTest::qWait(int(seconds * 1000 / 3));
        const qint64 killed = QDateTime::currentMSecsSinceEpoch();
        QVERIFY2(Pair({QStringLiteral("failover"), pair}, &out), qPrintable(out));
        const qint64 promoted = QDateTime::currentMSecsSinceEpoch();

        QSet<QString> saved, audited;
        QStringList problems;
        for (auto &p : drivers) {
            QVERIFY(p->state() == QProcess::NotRunning || p->waitForFinished(int(seconds * 1000) + 60000));
            QCOMPARE(p->exitStatus(), QProcess::NormalExit);
            QCOMPARE(p->exitCode(), 0);
            const QList<TLine> lines = Lines(QString::fromUtf8(p->readAllStandardOutput()));
            bool before = false;
            qint64 backAt = 0;
            for (const TLine &l : lines) {
                if (l.Kind == QLatin1String("SAVED"))
                    saved.insert(l.Text);
                else if (l.Kind == QLatin1String("OK"))
                    audited.insert(l.Text);
                else if (l.Kind == QLatin1String("THROW"))
                    problems << QStringLiteral("unhandled: ") + l.Text;
                else if (TSafety::IsRawEngineText(l.Text) ||
                         !l.Text.contains(QRegularExpression(QStringLiteral("\\p{Han}"))))
                    problems << QStringLiteral("shown: ") + l.Text;
                if (l.Kind == QLatin1String("OK") && l.At < killed)
                    before = true;
                if (l.Kind == QLatin1String("OK") && l.At > promoted && !backAt)
                    backAt = l.At;
            }
            if (!before)
                problems << QStringLiteral("a workstation did nothing before the failover");
            if (!backAt || backAt - promoted > 10000)
                problems << QStringLiteral("a workstation did not work again within 10 s of the promotion");
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));

        // A workstation opening the pair now reaches the promoted standby, which holds everything.
        Tdm dm(acc.AppPath());
        dm.Session().sDBName = acc.DbName();
        const TResult opened = dm.DataModuleCreate();
        QVERIFY2(opened.Ok, qPrintable(opened.Message));
        TQuery port(dm.ADOCon(), QStringLiteral("SELECT inet_server_port()"));
        port.Exec();
        QVERIFY(port.Next());
        QCOMPARE(port.Value(0).toString(), ports[1]);
        const TSafety::TBills bills = TSafety::ReadBills(dm);
        for (const QString &code : std::as_const(saved))
            if (!bills.contains(code))
                problems << QStringLiteral("saved and lost: ") + code;
        for (const QString &code : std::as_const(audited))
            if (!bills.value(code).Audited)
                problems << QStringLiteral("audited and lost: ") + code;
        problems << TSafety::Problems(dm);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
        qInfo("%lld saved, %lld audited", qint64(saved.size()), qint64(audited.size()));
        dm.Close();
    }
};

QTEST_GUILESS_MAIN(TestFailoverSuite)
#include "tst_FailoverSuite.moc"
