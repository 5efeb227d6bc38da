#pragma once

#include "../datastore/TResult.h"

#include <QString>

// Where the program keeps the files it writes: SysSet.ini, data/ (the account sets and their
// registry), Backup/, GridDB/ and the rest of the program folder.
//
// A program folder a user assembled or unpacked (a build's program folder, a copy on a shared
// drive) keeps them itself, as it always has. An installed program folder is shared by every
// user of the machine and belongs to the package: it carries the file SharedMarker, and each
// user then works in a folder of their own, seeded from the installed one at every start:
//   - files the program owns (the home page, the manual, the account-set template, the goods
//     import template) are brought up to the installed version;
//   - files the user changes (list layouts, print templates, SysSet.ini an administrator placed
//     in the installed folder) are copied only when missing;
//   - the registry and the default account set are copied only at the user's first start, and
//     an existing account set is never written to.
namespace TProgramHome {

// The name of the package, of its folder under /opt and of each user's data folder.
inline const QString PackageName = QStringLiteral("cenwo-wms");
inline const QString SharedMarker = QStringLiteral("PER-USER-DATA");
// The goods import template, relative to the program folder (the goods import writes and opens it).
inline const QString GoodsTemplateFile = QStringLiteral("Excel/商品资料模板.xls");

// $XDG_DATA_HOME/cenwo-wms (by default ~/.local/share/cenwo-wms).
QString UserDataDir();

// True when the program folder keeps the user's files itself: not an installed folder and
// writable by this user.
bool KeepsUserFiles(const QString &programDir);

// The folder the program works in (always ending in '/'): programDir itself when it keeps the
// user's files, else userDir, created and seeded from programDir.
TResult Resolve(const QString &programDir, const QString &userDir, QString *appPath);

// Brings userDir up to date from the installed programDir (the rules above).
TResult Seed(const QString &programDir, const QString &userDir);

} // namespace TProgramHome
