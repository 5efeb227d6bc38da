// Backup and restore of a large account-set file against a plain file copy, with the process's
// peak resident memory. The account set is padded with a filler table to the size asked for.
// Usage: bench_backup [megabytes], default 1024.
#include "TBenchData.h"
#include "admin/TMaintenance.h"
#include "shell/TAccountStore.h"
#include "datastore/TQuery.h"
#include "datastore/TGlobals.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include "shell/Tdm.h"

namespace {
// Peak resident memory of the process in megabytes (VmHWM).
double PeakMb() {
    // Reads the kernel's status file for this process; where it cannot be opened, or has no VmHWM
    // line, the result is 0, so the growth printed at the end is 0 too.
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}
} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int mb = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1024;
    // The account set and its data and Backup folders all live in this temporary folder, which is
    // removed when the program ends.
    QTemporaryDir dir;
    const QString app_ = dir.path() + QLatin1Char('/');
    QDir(app_).mkpath(QStringLiteral("data"));
    QDir(app_).mkpath(QStringLiteral("Backup"));
    // The globals are reset, then the account name and engine are set, before the Tdm is built;
    // the template file name matches sDBName.
    ResetGlobals();
    ActiveSession().sDBName = QStringLiteral("大账套");
    Glob().iDBType = DBTypeAccess;
    const QString file = app_ + QStringLiteral("data/大账套.MDB");
    if (!TAccountStore::WriteTemplate(file)) {
        std::fprintf(stderr, "cannot write the account set\n");
        return 1;
    }
    Tdm dm(app_);
    if (!dm.DataModuleCreate()) {
        std::fprintf(stderr, "cannot open the account set\n");
        return 1;
    }
    TBenchTable table;
    try {
        TQuery::ExecText(dm.ADOCon(), QStringLiteral("CREATE TABLE BenchFill (Pad BLOB)"));
        // The recursive count makes mb * 16 rows of 65,000 random bytes, about 1 MB for each
        // megabyte asked: 1024 gives 16,384 rows, near 1,015 MiB. Random bytes keep the filler
        // from shrinking.
        TQuery::ExecText(dm.ADOCon(), QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n "
                                                     "WHERE i < %1) INSERT INTO BenchFill SELECT randomblob(65000) FROM n")
                                          .arg(mb * 16));
    } catch (const TDbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.Text()));
        return 1;
    }
    const double size = double(QFileInfo(file).size()) / (1 << 20);
    // The baseline is taken after the fill, so the growth counts only the copy, backup and
    // restore.
    const double before = PeakMb();
    const QString plain = app_ + QStringLiteral("Backup/plain.mdb");
    table.Add("sqlite", QStringLiteral("file copy (%1 MB)").arg(qRound(size)), TimeMs([&] { QFile::copy(file, plain); }));
    const QString target = app_ + QStringLiteral("Backup/backup.mdb");
    TResult r;
    // r is shared: the restore reads the file the backup just wrote. A failure is printed, but its
    // time is still added to the table.
    table.Add("sqlite", QStringLiteral("backup"), TimeMs([&] { r = TMaintenance::Backup(dm, target); }));
    if (!r)
        std::fprintf(stderr, "backup: %s\n", qPrintable(r.Message));
    table.Add("sqlite", QStringLiteral("restore"),
              TimeMs([&] { r = TMaintenance::Restore(dm, target, QDateTime::currentDateTime(), {}); }));
    if (!r)
        std::fprintf(stderr, "restore: %s\n", qPrintable(r.Message));
    // VmHWM only rises, so this difference is the largest growth reached during any of the three
    // steps.
    table.Add("sqlite", QStringLiteral("peak memory growth (MB)"), PeakMb() - before);
    table.Print(QStringLiteral("Backup and restore of a large account set"));
    return 0;
}
