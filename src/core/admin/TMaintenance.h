#pragma once

#include "../datastore/TResult.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class Tdm;

// Backup, restore, compaction and initialisation of the current account set. None of them may
// lose data, whatever the user picks or the disk does: files are written beside their target
// and renamed into place, a restore keeps the replaced file, and every step's result is checked.
namespace TMaintenance {

// The file dialogs' kind of file, and the folder they start in.
QString FileFilter();
QString BackupFolder(const QString &appPath);
QString BackupDialogTitle();
QString RestoreDialogTitle();

// The refusal of the network set-up, where the server's own tools do these jobs.
enum class TFileOp { Backup, Restore, Compact };
TResult CheckFileSetup(const Tdm &dm, TFileOp op);
// Before the backup's file dialog: the file set-up, and the account-set file still there.
TResult CheckBackup(const Tdm &dm);

// The name a backup is written under: ".mdb" appended when the chosen name lacks it.
QString BackupFileName(const QString &chosen);

// Copies the current account-set file to the chosen name, never over an existing file.
TResult Backup(Tdm &dm, const QString &chosen);

// Why a restore would be refused before anything is touched (network set-up, missing file, the
// current file itself, a file that is not an account set); success when it may go on.
TResult CheckRestore(Tdm &dm, const QString &chosen);
QString RestoreQuestion(const QString &chosen);
// Replaces the current account-set file by the chosen backup. confirm is asked once the file
// has passed its checks; a "no" ends the restore without a message. The replaced file stays as
// a dated safety copy; if the restored file cannot be opened, the previous one is put back.
TResult Restore(Tdm &dm, const QString &chosen, const QDateTime &now,
                const std::function<bool(const QString &question)> &confirm);

// Compaction of the current account set (mmReBuildData without its question).
QString CompactQuestion();
TResult Compact(Tdm &dm);
// Compacts a database file in place; the file is unchanged when it fails.
TResult CompressDB(Tdm &dm, const QString &fileName);

// Initialisation: the list of tables the dialog offers, in its order.
struct TCleanRow {
    QString Table;
    QString Description;
};
const QList<TCleanRow> &CleanRows();
QString CleanQuestion();
inline const QString Cleared = QStringLiteral("已清除");
inline const QString CleanFailed = QStringLiteral("已失败");
// A refusal when no row is ticked (ticked: one flag per row of CleanRows()).
TResult CheckCleanSelection(const QList<bool> &ticked);
// The warning when bill tables are emptied while the stock table keeps its rows; empty when
// the choice leaves stock and bills agreeing. After such a clean the window offers the recount.
QString StockMismatchWarning(const QList<bool> &ticked);
inline const QString RecountOffer =
    QStringLiteral("单据已清除。是否现在核算库存，使库存数量与剩下的已审核单据相符？");
inline const QString Recounted = QStringLiteral("库存核算完成。");
// Empties the ticked tables in list order, a bill's lines with its header. Returns the status
// text of every row: empty for unticked rows, Cleared or CleanFailed; a failure does not stop
// the walk. errors (optional) receives the database's text per failed row.
QStringList Clean(Tdm &dm, const QList<bool> &ticked, QStringList *errors = nullptr);

} // namespace TMaintenance
