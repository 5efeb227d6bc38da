/*
 * Picks the folder the program works in and, for an installed program folder, seeds the user's own
 * folder from it. Resolve uses the program folder itself when KeepsUserFiles holds; otherwise it
 * calls Seed. Seed creates the folders, then walks SeedItems in order, copying each file or folder
 * tree through CopyItem and CopyOne under its TKeep rule. The first failing copy stops the run and
 * its TResult is returned; files copied before it stay in place.
 */
#include "TProgramHome.h"

#include "TAccountStore.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

enum class TKeep {
    Refresh,    // the program's own file: brought up to the installed version
    IfMissing,  // the user may change it: copied only when the user has none
    FirstStart, // account sets: copied only when the user has no registry yet
};

struct TSeedItem {
    QString Path; // a file or a folder, relative to the program folder
    TKeep Keep;
};

// If a run fails before the registry is copied, the next start is still a first start. Its copies
// then skip the files that already exist.
const QList<TSeedItem> &SeedItems() {
    static const QList<TSeedItem> items = {
        {QStringLiteral("nav"), TKeep::Refresh},
        {QStringLiteral("help"), TKeep::Refresh},
        {QStringLiteral("data/") + TAccountStore::TemplateName, TKeep::Refresh},
        {TProgramHome::GoodsTemplateFile, TKeep::Refresh},
        {QStringLiteral("GridDB"), TKeep::IfMissing},
        {QStringLiteral("Reports"), TKeep::IfMissing},
        {QStringLiteral("SysSet.ini"), TKeep::IfMissing},
        // The registry last: once the user has it, the first start is done.
        {QStringLiteral("data/") + TAccountStore::DefaultAccountSet + QStringLiteral(".MDB"), TKeep::FirstStart},
        {QStringLiteral("data/") + TAccountStore::RegistryName, TKeep::FirstStart},
    };
    return items;
}

TResult CannotWrite(const QString &path) { return TResult::Fail(QStringLiteral("不能写入 %1").arg(path)); }

// The user's copy is theirs to write, whatever the installed file's permissions are.
void MakeOwnersFile(const QString &path) {
    // Owner read-write; group and others read only.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser |
                                    QFile::ReadGroup | QFile::ReadOther);
}

// Sizes are compared first, so files of different sizes are never read. A file that cannot be
// opened counts as different and is rewritten. Both files are read whole into memory.
bool SameContent(const QString &a, const QString &b) {
    QFile fa(a), fb(b);
    if (fa.size() != fb.size() || !fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly))
        return false;
    return fa.readAll() == fb.readAll();
}

TResult CopyOne(const QString &from, const QString &to, TKeep keep) {
    if (!QDir().mkpath(QFileInfo(to).absolutePath()))
        return CannotWrite(QFileInfo(to).absolutePath());
    // IfMissing and FirstStart alike never touch an existing target.
    if (keep != TKeep::Refresh) {
        if (QFileInfo::exists(to))
            return TResult::Success();
        if (!QFile::copy(from, to))
            return CannotWrite(to);
        MakeOwnersFile(to);
        return TResult::Success();
    }
    // Unchanged files are skipped. QSaveFile writes to a temporary file and replaces the target
    // only on commit, so a failed write leaves the old file in place.
    if (QFileInfo::exists(to) && SameContent(from, to))
        return TResult::Success();
    QFile in(from);
    QSaveFile out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly) || out.write(in.readAll()) != in.size() ||
        !out.commit())
        return CannotWrite(to);
    MakeOwnersFile(to);
    return TResult::Success();
}

TResult CopyItem(const QString &programDir, const QString &userDir, const TSeedItem &item) {
    const QString from = programDir + item.Path;
    const QFileInfo fi(from);
    if (!fi.exists())
        return TResult::Success();
    if (!fi.isDir())
        return CopyOne(from, userDir + item.Path, item.Keep);
    // Hidden files are included. Example: from ".../nav" and file ".../nav/a/b.html" give the
    // relative part "/a/b.html", so the target is userDir + "nav/a/b.html". Empty folders are not
    // created.
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const TResult r = CopyOne(file, userDir + item.Path + file.mid(from.size()), item.Keep);
        if (!r)
            return r;
    }
    return TResult::Success();
}

// Example: "/opt/x" becomes "/opt/x/"; "/" stays "/".
QString WithSlash(QString dir) {
    dir = QDir(dir).absolutePath();
    return dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
}

} // namespace

namespace TProgramHome {

QString UserDataDir() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1Char('/') + PackageName;
}

// An installed folder carries the marker. A folder this user cannot write to also sends the files
// to the user's folder.
bool KeepsUserFiles(const QString &programDir) {
    const QString dir = WithSlash(programDir);
    return !QFileInfo::exists(dir + SharedMarker) && QFileInfo(dir).isWritable();
}

TResult Seed(const QString &programDir, const QString &userDir) {
    const QString from = WithSlash(programDir);
    const QString to = WithSlash(userDir);
    const QDir dir(to);
    for (const QString &sub : TAccountStore::ProgramFolders())
        if (!dir.mkpath(sub))
            return CannotWrite(dir.filePath(sub));
    // Decided once, before any copy, so copying the registry later in this run does not change it.
    const bool firstStart = !QFileInfo::exists(to + QStringLiteral("data/") + TAccountStore::RegistryName);
    for (const TSeedItem &item : SeedItems()) {
        if (item.Keep == TKeep::FirstStart && !firstStart)
            continue;
        const TResult r = CopyItem(from, to, item);
        if (!r)
            return r;
    }
    return TResult::Success();
}

// appPath is set only on success; on failure it is left as it was.
TResult Resolve(const QString &programDir, const QString &userDir, QString *appPath) {
    if (KeepsUserFiles(programDir)) {
        *appPath = WithSlash(programDir);
        return TResult::Success();
    }
    const TResult r = Seed(programDir, userDir);
    if (r)
        *appPath = WithSlash(userDir);
    return r;
}

} // namespace TProgramHome
