#pragma once

#include <QString>

// File steps that never leave a half-written file under a name the user relies on. Each returns
// an empty text on success, otherwise what went wrong.
namespace TFileSafety {

// Copies source to target, which must not exist: the bytes go to a ".part" file beside the
// target, are flushed to disk, and the file is then renamed to the target without replacing
// anything. Memory stays constant whatever the file's size.
QString CopyToNewFile(const QString &source, const QString &target);
// Renames from to to, replacing to in one step (the directory entry is switched atomically).
QString ReplaceFile(const QString &from, const QString &to);
// Leaves a copy of file under keep (which must not exist): a second name for the same data
// where the file system allows it, a full copy otherwise.
QString KeepCopy(const QString &file, const QString &keep);

} // namespace TFileSafety
