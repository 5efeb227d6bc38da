/*
 * Copies, renames and keeps second names of files through POSIX calls so that a name the user
 * relies on only ever points at a complete file. CopyToNewFile streams into a temporary ".part"
 * file stamped with the process id, syncs it, then moves it into place with RenameNoReplace, which
 * refuses to overwrite. ReplaceFile renames over the target, and KeepCopy tries a hard link before
 * falling back to the copy. After each successful rename or link the containing folder is synced
 * so the new entry survives a crash.
 */
#include "TFileSafety.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace TFileSafety {

namespace {

QString SysError() { return QString::fromLocal8Bit(std::strerror(errno)); }

// After a rename the directory entry itself must reach the disk.
void SyncFolderOf(const QString &file) {
    // O_DIRECTORY makes the open fail on anything but a folder; a failed open is skipped, so this
    // sync is best effort.
    const int fd = ::open(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

QString RenameNoReplace(const QString &from, const QString &to) {
    const QByteArray f = QFile::encodeName(from), t = QFile::encodeName(to);
    // RENAME_NOREPLACE makes the kernel answer EEXIST instead of replacing an existing target, so
    // no other file can appear between a check and the rename.
    if (::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE) == 0)
        return {};
    // EINVAL or ENOSYS means the flag or the call is not supported here, and the link route below
    // is tried; any other failure is reported as it is.
    if (errno != EINVAL && errno != ENOSYS)
        return errno == EEXIST ? QStringLiteral("目标文件已经存在。") : SysError();
    // File systems without the flag: a hard link fails as well when the name is taken.
    if (::link(f.constData(), t.constData()) != 0)
        return errno == EEXIST ? QStringLiteral("目标文件已经存在。") : SysError();
    ::unlink(f.constData());
    return {};
}

} // namespace

QString CopyToNewFile(const QString &source, const QString &target) {
    // An early answer for the common case; the rename at the end still refuses a target that
    // appears meanwhile.
    if (QFileInfo::exists(target))
        return QStringLiteral("目标文件已经存在。");
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return in.errorString();
    // The process id keeps two running copies from writing the same ".part" file, and NewOnly
    // fails if that name exists anyway.
    const QString part = target + QStringLiteral(".%1.part").arg(QCoreApplication::applicationPid());
    QFile out(part);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return out.errorString();
    QString error;
    // A fixed 1 MiB buffer keeps memory constant; read returns 0 at the end of the file and -1 on
    // an error.
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(buffer.data(), buffer.size());
        if (n < 0) {
            error = in.errorString();
            break;
        }
        if (n == 0)
            break;
        if (out.write(buffer.constData(), n) != n) {
            error = out.errorString();
            break;
        }
    }
    if (error.isEmpty() && !out.flush())
        error = out.errorString();
    // flush only hands Qt's buffer to the kernel; fsync forces the bytes to disk before the rename
    // makes them visible under the target name.
    if (error.isEmpty() && ::fsync(out.handle()) != 0)
        error = SysError();
    out.close();
    if (error.isEmpty() && out.error() != QFileDevice::NoError)
        error = out.errorString();
    if (error.isEmpty())
        error = RenameNoReplace(part, target);
    // On any failure the partial file is removed, so no ".part" is left beside the target.
    if (!error.isEmpty()) {
        QFile::remove(part);
        return error;
    }
    SyncFolderOf(target);
    return {};
}

QString ReplaceFile(const QString &from, const QString &to) {
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return SysError();
    SyncFolderOf(to);
    return {};
}

QString KeepCopy(const QString &file, const QString &keep) {
    if (QFileInfo::exists(keep))
        return QStringLiteral("目标文件已经存在。");
    // A hard link gives the same data a second name without copying; where it fails, for example
    // across file systems, a full copy is made.
    if (::link(QFile::encodeName(file).constData(), QFile::encodeName(keep).constData()) == 0) {
        SyncFolderOf(keep);
        return {};
    }
    return CopyToNewFile(file, keep);
}

} // namespace TFileSafety
