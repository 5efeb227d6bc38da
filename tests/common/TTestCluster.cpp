/*
 * Builds a private PostgreSQL cluster in a new temporary folder by running the project's
 * pgtest-cluster bash script, then stops, restarts and finally removes it. Every call goes through
 * Script, which passes the listen address, port and TLS folder as environment variables and the
 * command and folder as arguments. A failing call keeps the script's stderr in FError. Ok must be
 * true before Host, Port or Password are of use; the password is read from what the start command
 * prints.
 */
#include "TTestCluster.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

TTestCluster::TTestCluster(const TOptions &options) : FOptions(options) {
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/wms-cluster-XXXXXX"));
    dir.setAutoRemove(false); // the script removes it
    FDir = dir.path();
    QString out;
    FOk = dir.isValid() && Script(QStringLiteral("start"), &out);
    if (FOk) {
        // The start output holds a line WMS_TEST_PGPASSWORD=value, and \S+ takes the value up to
        // the first blank; with no such line FPassword stays empty.
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("WMS_TEST_PGPASSWORD=(\\S+)")).match(out);
        FPassword = m.captured(1);
    }
}

TTestCluster::~TTestCluster() {
    // FDir is set even when start failed, so stop still runs and the script can clear the folder.
    if (!FDir.isEmpty())
        Script(QStringLiteral("stop"));
}

bool TTestCluster::Stop() { return Script(QStringLiteral("halt")); }
bool TTestCluster::Start() { return Script(QStringLiteral("start")); }

bool TTestCluster::Script(const QString &command, QString *out) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("WMS_TEST_PGLISTEN"), FOptions.Listen);
    env.insert(QStringLiteral("WMS_TEST_PGPORT"), QString::number(Port()));
    env.insert(QStringLiteral("WMS_TEST_PGSSL"), FOptions.SslDir);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("bash"), {QStringLiteral(WMS_SOURCE_DIR "/scripts/pgtest-cluster"), command, FDir});
    // The script gets two minutes; a timeout, a crash or a nonzero exit all count as failure, and
    // its output is then never read.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        FError = QStringLiteral("pgtest-cluster %1: %2").arg(command, QString::fromUtf8(p.readAllStandardError()));
        return false;
    }
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput());
    return true;
}
