// The worker of the crash and race suites: runs the bill workload on one account set through the
// program's own data module and bill store until it is killed (crash) or its time is up (race).
//
//   wms_safetydriver crash <program folder> <account set> <log file> <seed> <first-page 0|1>
//     The file account set. Every operation is logged before it starts and when it ends, each
//     line handed to the kernel at once, so that the suite knows what was acknowledged. With first-page 1 the
//     process kills itself right after SQLite has written the first page of a commit that grows
//     the file (the moment at which the file is shorter than its header says).
//   wms_safetydriver race <program folder> <account set> <seconds> <seed>
//     The server account set named in the folder's SysSet.ini. Prints "RAW <text>" for every
//     failure text that is the engine's rather than the program's.
//   wms_safetydriver failover <program folder> <account set> <seconds> <seed>
//     The server account set of the folder's SysSet.ini (a primary and its standby): new purchase
//     receipts saved and audited one after the other, through the server's loss and the
//     standby's promotion. Prints "SAVED <ms> <code>" when a save was acknowledged, "OK <ms> <code>"
//     when its audit was too, "NO <ms> <message>" for a refusal (ms: since the epoch).
#include "TSafetyWorkload.h"
#include "datastore/TGlobals.h"
#include "shell/Tdm.h"
#include "datastore/TQuery.h"
#include "bills/TBillStore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QThread>
#include <QFile>
#include <QTextStream>

#include <csignal>
#include <cstring>
#include <sqlite3.h>

namespace {

// ---- a VFS over the default one that dies after the first page of a growing commit ----

sqlite3_vfs *GBase = nullptr;
sqlite3_vfs GShim;
int GGrowingCommits = 0;
int GKillAt = 0;

struct TShimFile {
    sqlite3_file Base;
    sqlite3_file *Real;
    bool Main;
};

sqlite3_file *Real(sqlite3_file *f) { return reinterpret_cast<TShimFile *>(f)->Real; }

int ShimClose(sqlite3_file *f) { return Real(f)->pMethods->xClose(Real(f)); }
int ShimRead(sqlite3_file *f, void *b, int n, sqlite3_int64 o) { return Real(f)->pMethods->xRead(Real(f), b, n, o); }
int ShimWrite(sqlite3_file *f, const void *b, int n, sqlite3_int64 o) {
    auto *s = reinterpret_cast<TShimFile *>(f);
    bool growing = false;
    if (s->Main && o == 0 && n >= 100) {
        const auto *p = static_cast<const unsigned char *>(b);
        const quint32 pages = (quint32(p[28]) << 24) | (quint32(p[29]) << 16) | (quint32(p[30]) << 8) | p[31];
        quint32 pageSize = (quint32(p[16]) << 8) | p[17];
        if (pageSize == 1)
            pageSize = 65536;
        sqlite3_int64 size = 0;
        s->Real->pMethods->xFileSize(s->Real, &size);
        growing = sqlite3_int64(pages) * pageSize > size;
    }
    const int rc = s->Real->pMethods->xWrite(s->Real, b, n, o);
    if (growing && ++GGrowingCommits == GKillAt)
        ::raise(SIGKILL);
    return rc;
}
int ShimTruncate(sqlite3_file *f, sqlite3_int64 size) { return Real(f)->pMethods->xTruncate(Real(f), size); }
int ShimSync(sqlite3_file *f, int flags) { return Real(f)->pMethods->xSync(Real(f), flags); }
int ShimFileSize(sqlite3_file *f, sqlite3_int64 *size) { return Real(f)->pMethods->xFileSize(Real(f), size); }
int ShimLock(sqlite3_file *f, int l) { return Real(f)->pMethods->xLock(Real(f), l); }
int ShimUnlock(sqlite3_file *f, int l) { return Real(f)->pMethods->xUnlock(Real(f), l); }
int ShimCheckReserved(sqlite3_file *f, int *out) { return Real(f)->pMethods->xCheckReservedLock(Real(f), out); }
int ShimFileControl(sqlite3_file *f, int op, void *arg) { return Real(f)->pMethods->xFileControl(Real(f), op, arg); }
int ShimSectorSize(sqlite3_file *f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
int ShimDevice(sqlite3_file *f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); }
int ShimShmMap(sqlite3_file *f, int pg, int sz, int ext, void volatile **pp) {
    return Real(f)->pMethods->xShmMap(Real(f), pg, sz, ext, pp);
}
int ShimShmLock(sqlite3_file *f, int off, int n, int flags) { return Real(f)->pMethods->xShmLock(Real(f), off, n, flags); }
void ShimShmBarrier(sqlite3_file *f) { Real(f)->pMethods->xShmBarrier(Real(f)); }
int ShimShmUnmap(sqlite3_file *f, int del) { return Real(f)->pMethods->xShmUnmap(Real(f), del); }
int ShimFetch(sqlite3_file *f, sqlite3_int64 o, int n, void **pp) { return Real(f)->pMethods->xFetch(Real(f), o, n, pp); }
int ShimUnfetch(sqlite3_file *f, sqlite3_int64 o, void *p) { return Real(f)->pMethods->xUnfetch(Real(f), o, p); }

const sqlite3_io_methods ShimMethods = {3,           ShimClose,         ShimRead,       ShimWrite,     ShimTruncate,
                                        ShimSync,    ShimFileSize,      ShimLock,       ShimUnlock,    ShimCheckReserved,
                                        ShimFileControl, ShimSectorSize, ShimDevice,    ShimShmMap,    ShimShmLock,
                                        ShimShmBarrier,  ShimShmUnmap,   ShimFetch,     ShimUnfetch};

int ShimOpen(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *file, int flags, int *outFlags) {
    auto *s = reinterpret_cast<TShimFile *>(file);
    s->Real = reinterpret_cast<sqlite3_file *>(s + 1);
    s->Main = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    s->Base.pMethods = nullptr;
    const int rc = GBase->xOpen(GBase, name, s->Real, flags, outFlags);
    if (rc == SQLITE_OK && s->Real->pMethods)
        s->Base.pMethods = &ShimMethods;
    return rc;
}

void InstallShim(int killAt) {
    GBase = sqlite3_vfs_find(nullptr);
    GShim = *GBase;
    GShim.zName = "wms_crash_shim";
    GShim.szOsFile = int(sizeof(TShimFile)) + GBase->szOsFile;
    GShim.xOpen = ShimOpen;
    GKillAt = killAt;
    sqlite3_vfs_register(&GShim, 1);
}

// ---- the log ----

class TLog {
public:
    explicit TLog(const QString &fileName) : FFile(fileName) { FFile.open(QIODevice::Append); }
    void Line(const QString &text) {
        FFile.write((text + QLatin1Char('\n')).toUtf8());
        FFile.flush(); // in the kernel now: a killed process loses nothing it wrote
    }

private:
    QFile FFile;
};

int Fail(const QString &text) {
    QTextStream(stderr) << text << Qt::endl;
    return 2;
}

} // namespace

// The race: the workload until the time is up, printing the engine's words wherever they were shown.
int Race(Tdm &dm, double seconds, quint32 seed) {
    TSafety::TWorkload work(dm, seed);
    QTextStream out(stdout);
    QElapsedTimer clock;
    clock.start();
    int steps = 0, refused = 0;
    while (clock.elapsed() < qint64(seconds * 1000)) {
        QString shown;
        try {
            shown = work.Step([](const QString &) {});
        } catch (const TDbError &e) {
            // The suite's own reading of the bills, not a text the program shows.
            out << "ERR " << QString(e.Text()).replace(QLatin1Char('\n'), QLatin1Char(' ')) << Qt::endl;
            continue;
        }
        ++steps;
        if (!shown.isEmpty())
            ++refused;
        if (TSafety::IsRawEngineText(shown))
            out << "RAW " << QString(shown).replace(QLatin1Char('\n'), QLatin1Char(' ')) << Qt::endl;
    }
    out << "DONE " << steps << ' ' << refused << Qt::endl;
    return 0;
}

// The failover: new receipts saved and audited one after the other, each outcome printed with
// its time.
int Failover(Tdm &dm, double seconds, quint32 seed) {
    QRandomGenerator random(seed);
    const TBillTypeInfo &type = *FindBillType(QStringLiteral("CKJH"));
    QTextStream out(stdout);
    const auto say = [&out](const char *what, const QString &text) {
        out << what << ' ' << QDateTime::currentMSecsSinceEpoch() << ' '
            << QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')) << Qt::endl;
    };
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < qint64(seconds * 1000)) {
        TBillStore store(dm, type);
        TSaveResult saved;
        try {
            saved = store.SaveNew(TSafety::RandomReceipt(random));
        } catch (const TDbError &e) {
            say("THROW", e.Text()); // the window would meet it unhandled: the suite fails
            continue;
        }
        if (!saved.Result) {
            say("NO", saved.Result.Message);
            QThread::msleep(50); // a workstation whose server is away is not hammered
            continue;
        }
        say("SAVED", saved.Code);
        TResult audited;
        try {
            audited = store.Audit(saved.Code, TAuditSource::Register);
        } catch (const TDbError &e) {
            say("THROW", e.Text());
            continue;
        }
        if (audited)
            say("OK", saved.Code);
        else
            say("NO", audited.Message);
    }
    return 0;
}

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 4)
        return Fail(QStringLiteral("usage: see the comment at the top of the source"));
    const QString mode = a[1];
    QString appPath = a[2];
    if (!appPath.endsWith(QLatin1Char('/')))
        appPath += QLatin1Char('/');
    ActiveSession().sDBName = a[3];

    if (mode == QLatin1String("crash") && a.size() >= 7) {
        const quint32 seed = a[5].toUInt();
        if (a[6] == QLatin1String("1"))
            InstallShim(1);
        Glob().iDBType = DBTypeAccess;
        Tdm dm(appPath);
        const TResult r = dm.DataModuleCreate();
        if (!r)
            return Fail(QStringLiteral("open: ") + r.Message);
        TSafety::Adopt(dm);
        TLog log(a[4]);
        TSafety::TWorkload work(dm, seed);
        for (;;)
            work.Step([&log](const QString &line) { log.Line(line); });
    }
    if ((mode == QLatin1String("race") || mode == QLatin1String("failover")) && a.size() >= 6) {
        Glob().iDBType = DBTypeServer;
        Tdm dm(appPath);
        const TResult r = dm.DataModuleCreate();
        if (!r)
            return Fail(QStringLiteral("open: ") + r.Message);
        TSafety::Adopt(dm);
        const double seconds = a[4].toDouble();
        const quint32 seed = a[5].toUInt();
        return mode == QLatin1String("race") ? Race(dm, seconds, seed) : Failover(dm, seconds, seed);
    }
    return Fail(QStringLiteral("unknown mode or too few arguments"));
}
