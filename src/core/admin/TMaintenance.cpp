/*
 * Backs up, restores and compacts the account-set file, and clears chosen tables. Each file
 * operation first runs its Check function, which requires a file setup, does the work and returns
 * a TResult with the text to show. Work on the file gets its own named SQLite connection through
 * WithFileConnection. A log row is written after success, and a failure to write it does not fail
 * the operation. Restore stages the chosen file beside the current one, closes the data module,
 * keeps a safety copy, swaps the files and reopens them, putting the old file back if the new one
 * does not open. Clean deletes each ticked table in its own transaction.
 */
#include "TMaintenance.h"

#include "../datastore/TMessages.h"
#include "../datastore/TDbErrors.h"
#include "../datastore/TQuery.h"
#include "../catalogue/TSchema.h"
#include "../shell/TTransactionGuard.h"
#include "../datastore/TOpLog.h"
#include "../datastore/TGlobals.h"
#include "../shell/TMaker.h"
#include "../shell/Tdm.h"
#include "../datastore/TFileSafety.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>

namespace TMaintenance {

namespace {

// CheckFileSetup returns one of these three texts as a warning, depending on the operation, when
// the account set is not a file setup.
const QString NetBackup = QStringLiteral("提示：网络版请联系管理员在服务器端的帐套管理程序中备份帐套信息。");
const QString NetRestore = QStringLiteral("提示：网络版请联系管理员在服务器端的帐套管理程序中做帐套恢复。");
const QString NetCompact = QStringLiteral("提示：网络版请联系管理员在服务器端的帐套管理程序中做帐套优化。");
const QString BackupFailed = QStringLiteral("数据备份失败，可能指定目录下已存在相同文件名的数据文件。");
const QString RestoreFailed = QStringLiteral("数据恢复失败，可能数据文件已经被占用，请稍后再试。");
const QString CompactFailed = QStringLiteral("系统维护失败。");

// A file setup needs both a non-server dialect and the global database type DBTypeAccess.
bool IsFileSetup(const Tdm &dm) { return !dm.Dialect().IsServer() && Glob().iDBType == DBTypeAccess; }

// Runs work on a connection of its own to an account-set file; its text on failure.
QString WithFileConnection(const QString &fileName, bool readOnly, const std::function<QString(QSqlDatabase &)> &work) {
    // The atomic counter gives each call a distinct connection name, so calls on different threads
    // or nested calls never share one registered connection.
    static QAtomicInt counter;
    const QString conn = QStringLiteral("wms_maint_%1").arg(counter.fetchAndAddOrdered(1));
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
        db.setDatabaseName(fileName);
        // The busy timeout makes SQLite wait up to 5000 ms for another connection's lock instead
        // of failing at once.
        db.setConnectOptions(readOnly ? QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000")
                                      : QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open())
            error = TDbErrors::Describe(db.lastError());
        else
            error = work(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(conn);
    return error;
}

// Whether the file is a whole account set, looked at through a connection of its own (read
// only, so that the candidate itself is never changed); empty when it is.
QString CheckAccountFile(const QString &fileName) {
    // The table and integrity checks run only when the header check reports nothing.
    const QString header = Tdm::CheckAccountFileHeader(fileName);
    if (!header.isEmpty())
        return header;
    return WithFileConnection(fileName, true, [](QSqlDatabase &db) {
        try {
            // The SQLite dialect is used whatever the current engine is, because the candidate is
            // always a file.
            const QStringList missing = TSchema::MissingAccountTables(db, TDialect(TDBEngine::SQLite));
            if (!missing.isEmpty())
                return QStringLiteral("缺少数据表：%1").arg(missing.join(QStringLiteral("、")));
            TQuery q(db, QStringLiteral("PRAGMA quick_check"));
            q.Exec();
            // quick_check returns the single row "ok" when it finds nothing. Otherwise only its
            // first row is reported, and no row at all counts as a pass.
            if (q.Next() && q.Value(0).toString() != QLatin1String("ok"))
                return QStringLiteral("文件已损坏：%1").arg(q.Value(0).toString());
        } catch (const TDbError &e) {
            return e.Text();
        }
        return QString();
    });
}

bool SameFile(const QString &a, const QString &b) {
    const QFileInfo fa(a), fb(b);
    // Both files must exist because canonicalFilePath is empty for a missing file, so two missing
    // paths would otherwise compare equal.
    return fa.exists() && fb.exists() && fa.canonicalFilePath() == fb.canonicalFilePath();
}

// A name in folder that no file has yet: stem + suffix, or stem + "(2)" + suffix and so on.
QString UniqueName(const QString &folder, const QString &stem, const QString &suffix) {
    QString name = folder + QLatin1Char('/') + stem + suffix;
    // For example, with a.MDB and a(2).MDB already present, stem "a" and suffix ".MDB" give
    // a(3).MDB.
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = folder + QLatin1Char('/') + stem + QStringLiteral("(%1)").arg(n) + suffix;
    return name;
}

// The log entry of work on the file itself (a copy, a swap, a compaction), written once it is
// done. The work cannot be taken back, so a log that cannot be written does not turn it into a
// failure.
void LogFileWork(Tdm &dm, const QString &kind, const QString &key, const QString &text) {
    // A log error is swallowed, and the guard is expected to roll back the unfinished transaction.
    try {
        TTransactionGuard guard(dm);
        dm.WriteLog(kind, QString(), key, text);
        guard.Commit();
    } catch (const TDbError &) {
    }
}

} // namespace

QString FileFilter() { return QStringLiteral("岑渥软件账套文件 (*.mdb *.MDB)"); }
// appPath is joined without a separator, so it must end with one: "/opt/wms/" gives
// "/opt/wms/Backup".
QString BackupFolder(const QString &appPath) { return appPath + QStringLiteral("Backup"); }
QString BackupDialogTitle() { return QStringLiteral("备份当前帐套"); }
QString RestoreDialogTitle() { return QStringLiteral("恢复当前帐套文件"); }

QString BackupFileName(const QString &chosen) {
    // ".mdb" anywhere in the name, in any case, keeps the name as given. "x.MDB" and "a.mdb.old"
    // stay unchanged, while "x" becomes "x.mdb".
    if (chosen.toLower().contains(QLatin1String(".mdb")))
        return chosen;
    return chosen + QStringLiteral(".mdb");
}

TResult CheckFileSetup(const Tdm &dm, TFileOp op) {
    if (IsFileSetup(dm))
        return TResult::Success();
    return TResult::Warn(op == TFileOp::Backup ? NetBackup : op == TFileOp::Restore ? NetRestore : NetCompact);
}

TResult CheckBackup(const Tdm &dm) {
    if (TResult r = CheckFileSetup(dm, TFileOp::Backup); !r)
        return r;
    // The account file must still be present as a regular file.
    if (!QFileInfo(dm.AccountFileName()).isFile())
        return TResult::Fail(QStringLiteral("源数据文件已经不存在，备份数据失败，请您与开发商联系。") + TMaker::WebAddress);
    return TResult::Success();
}

TResult Backup(Tdm &dm, const QString &chosen) {
    if (TResult r = CheckBackup(dm); !r)
        return r;
    const QString source = dm.AccountFileName();
    const QString target = BackupFileName(chosen.trimmed());
    // An empty name, or a target that already exists, fails the backup, so no file is ever
    // overwritten.
    if (chosen.trimmed().isEmpty() || QFileInfo::exists(target))
        return TResult::Fail(BackupFailed);
    // A shared lock held through the copy: no writer can commit meanwhile, so the copy is one
    // consistent state of the account set, while this program's own pages go on reading.
    QString copyError;
    // BEGIN alone is deferred in SQLite, so the SELECT is what actually takes the shared lock
    // before the copy.
    const QString lockError = WithFileConnection(source, true, [&](QSqlDatabase &db) {
        try {
            TQuery::ExecText(db, QStringLiteral("BEGIN"));
            TQuery::ExecText(db, QStringLiteral("SELECT COUNT(*) FROM sqlite_master"));
        } catch (const TDbError &e) {
            return e.Text();
        }
        // The copy's error is kept apart from the lambda's result, which reports only lock
        // failures. The lock error is the one shown when both are present.
        copyError = TFileSafety::CopyToNewFile(source, target);
        TQuery::ExecText(db, QStringLiteral("COMMIT"));
        return QString();
    });
    if (!lockError.isEmpty() || !copyError.isEmpty())
        return TResult::Fail(BackupFailed + QLatin1Char('\n') + (lockError.isEmpty() ? copyError : lockError));
    // The log names only the target's file name as key, with the full native path in the text.
    LogFileWork(dm, TOpLog::Backup, QFileInfo(target).fileName(),
                QStringLiteral("备份当前账套到：") + QDir::toNativeSeparators(QFileInfo(target).absoluteFilePath()));
    return {true, QStringLiteral("已成功备份当前账套。"), TMsgKind::Info};
}

TResult CheckRestore(Tdm &dm, const QString &chosen) {
    if (TResult r = CheckFileSetup(dm, TFileOp::Restore); !r)
        return r;
    // The checks run in this order: the file exists, it is not the file in use, and then its
    // content is valid.
    if (chosen.trimmed().isEmpty() || !QFileInfo(chosen).isFile())
        return TResult::Fail(QStringLiteral("源文件不存在。"));
    if (SameFile(chosen, dm.AccountFileName()))
        return TResult::Fail(QStringLiteral("所选文件就是当前正在使用的账套文件，不能用它恢复自己，请选择备份文件。"));
    // The content check opens the candidate read-only, so a refused file changes nothing on either
    // side.
    const QString problem = CheckAccountFile(chosen);
    if (!problem.isEmpty())
        return TResult::Fail(QStringLiteral("所选文件不是有效的账套文件，当前账套没有改动。\n") + problem);
    return TResult::Success();
}

QString RestoreQuestion(const QString &chosen) {
    return QStringLiteral("恢复后当前账套的数据将被文件“%1”中的数据替换（原文件会另存一份安全副本），继续吗？")
        .arg(QDir::toNativeSeparators(chosen));
}

TResult Restore(Tdm &dm, const QString &chosen, const QDateTime &now,
                const std::function<bool(const QString &question)> &confirm) {
    TResult r = CheckRestore(dm, chosen);
    if (!r)
        return r;
    // A declined question gives a failure with an empty text and kind None, so nothing needs
    // showing. A null confirm skips the question.
    if (confirm && !confirm(RestoreQuestion(chosen)))
        return {false, QString(), TMsgKind::None};
    const QString current = dm.AccountFileName();
    const QString dataDir = QFileInfo(current).absolutePath();
    // The candidate is copied beside the account file first: the switch is then one rename.
    const QString staged = UniqueName(dataDir, QFileInfo(current).fileName(), QStringLiteral(".restore"));
    // The copy is made before the data module is closed, so a failed copy leaves the open account
    // set untouched.
    QString error = TFileSafety::CopyToNewFile(chosen, staged);
    if (!error.isEmpty())
        return TResult::Fail(RestoreFailed + QLatin1Char('\n') + error);

    // The current file must be closed before it is copied and replaced.
    dm.Close();
    const QString backupDir = BackupFolder(dm.AppPath());
    // The safety copy goes to the Backup folder when it exists, otherwise beside the account file.
    // Its name is the trimmed account-set name, a marker and the time as yyyyMMdd_hhmmss, made
    // unique.
    const QString safety =
        UniqueName(QFileInfo(backupDir).isDir() ? backupDir : dataDir,
                   dm.Session().sDBName.trimmed() + QStringLiteral("_恢复前_") + now.toString(QStringLiteral("yyyyMMdd_hhmmss")),
                   QStringLiteral(".MDB"));
    // The swap happens only after the safety copy succeeded, so the previous data always exists
    // somewhere first.
    error = TFileSafety::KeepCopy(current, safety);
    if (error.isEmpty())
        error = TFileSafety::ReplaceFile(staged, current);
    // On failure the staged copy is removed and the current file reopened. A reopen failure's text
    // is added to the message.
    if (!error.isEmpty()) {
        QFile::remove(staged);
        const TResult reopened = dm.OpenAccountFile(current);
        return TResult::Fail(RestoreFailed + QLatin1Char('\n') + error +
                             (reopened ? QString() : QLatin1Char('\n') + reopened.Message));
    }
    const TResult opened = dm.OpenAccountFile(current);
    if (!opened) {
        // The restored file does not open here: the previous account set goes back in its place.
        const QString back = TFileSafety::ReplaceFile(safety, current);
        const TResult reopened = dm.OpenAccountFile(current);
        return TResult::Fail(RestoreFailed + QLatin1Char('\n') + opened.Message + QLatin1Char('\n') +
                             (back.isEmpty() && reopened ? QStringLiteral("原来的账套文件已放回。")
                                                         : QStringLiteral("原来的账套文件保存在：") +
                                                               QDir::toNativeSeparators(safety)));
    }
    // Written into the account set now in use, which is the restored one.
    LogFileWork(dm, TOpLog::Restore, QFileInfo(chosen).fileName(),
                QStringLiteral("从备份恢复：") + QDir::toNativeSeparators(QFileInfo(chosen).absoluteFilePath()) +
                    QStringLiteral("；恢复前的账套另存为：") + QDir::toNativeSeparators(safety));
    return {true,
            QStringLiteral("数据恢复成功，请重新启动本软件。\n恢复前的账套文件已另存为：") +
                QDir::toNativeSeparators(safety),
            TMsgKind::Info};
}

QString CompactQuestion() {
    return QStringLiteral("警告！在执行账套数据维护前，为了保证您的数据安全，推荐先备份一次数据后再执行此操作，"
                          "点击【否】按钮执行数据备份，\n点击【是】按钮放弃备份数据立即执行账套数据维护。");
}

TResult CompressDB(Tdm &dm, const QString &fileName) {
    if (!QFileInfo(fileName).isFile())
        return TResult::Fail(QStringLiteral("数据文件不存在：") + QDir::toNativeSeparators(fileName));
    // VACUUM rebuilds the file under its own journal: on any failure SQLite leaves the file as
    // it was. The data module's connection does it when it holds the file, so no second
    // connection has to wait for it.
    auto vacuum = [](const QSqlDatabase &db) -> QString {
        try {
            TQuery::ExecText(db, QStringLiteral("VACUUM"));
        } catch (const TDbError &e) {
            return e.Text();
        }
        return {};
    };
    QString error;
    // The data module's connection is used only when it holds this very file in a file setup.
    // VACUUM cannot run inside an open transaction, so that case is refused as busy.
    if (dm.Connected() && !dm.Dialect().IsServer() && SameFile(dm.ADOCon().databaseName(), fileName)) {
        if (dm.InTransaction())
            return TResult::Fail(QStringLiteral("系统正在忙...请稍后再试。"), TMsgKind::Warning);
        error = vacuum(dm.ADOCon());
    } else {
        // Otherwise a separate writable connection runs VACUUM on the named file.
        error = WithFileConnection(fileName, false, [&](QSqlDatabase &db) { return vacuum(db); });
    }
    if (!error.isEmpty())
        return TResult::Fail(error);
    return TResult::Success();
}

TResult Compact(Tdm &dm) {
    if (TResult r = CheckFileSetup(dm, TFileOp::Compact); !r)
        return r;
    const TResult r = CompressDB(dm, dm.AccountFileName());
    // A failure keeps VACUUM's own text under the general failure text.
    if (!r)
        return TResult::Fail(CompactFailed + QLatin1Char('\n') + r.Message);
    LogFileWork(dm, TOpLog::Compact, QString(), QStringLiteral("维护\\整理当前账套"));
    return {true, QStringLiteral("系统维护成功，请重新启动本软件。"), TMsgKind::Info};
}

const QList<TCleanRow> &CleanRows() {
    // Row positions match the indices of the ticked list that StockMismatchWarning and Clean
    // receive.
    static const QList<TCleanRow> rows = {
        {"ZlEmployeeClass", "清空部门表"},     {"ZlCustomClass", "清空往来单位分类表"},
        {"ZlSpClass", "清空商品分类表"},       {"ZlSpColor", "清空商品颜色表"},
        {"ZlSpKg", "清空商品规格表"},          {"ZlSpPinPai", "清空商品品牌表"},
        {"ZlCkInfo", "清空仓库信息表"},        {"ZlEmployee", "清空职员信息表"},
        {"ZlCustom", "清空往来单位表"},        {"ZlSpClass", "清空商品类别表"},
        {"ZlSpInfo", "清空商品资料表"},        {"ZlFeeClass", "清空费用项目类别表"},
        {"StockInfo", "清空库存表"},           {"CKJH", "清空采购入库表"},
        {"CKTH", "清空采购退货表"},            {"SXCH", "清空销售出库表"},
        {"SXTH", "清空销售退货表"},            {"SPRK", "清空其它入库表"},
        {"SPCK", "清空其它出库表"},            {"KCPD", "清空库存盘点表"},
        {"CKDB", "清空仓库调拨表"},            {"JCRK", "清空借出还入表"},
        {"JHCH", "清空借货出库表"},            {"JHRK", "清空借货入库表"},
        {"JRHC", "清空借入还出表"},            {"LRCH", "清空领用出库表"},
        {"LRTH", "清空领用退回表"},            {"SCRK", "清空生产入库表"},
    };
    return rows;
}

QString CleanQuestion() {
    return QStringLiteral("是否真的要执行系统初始化\\清除所有系统数据操作，系统初始化后，数据将不能再恢复，继续吗？");
}

TResult CheckCleanSelection(const QList<bool> &ticked) {
    // At least one ticked row is required.
    if (!ticked.contains(true))
        return TResult::Warn(QStringLiteral("至少要选中列表中的一个项目。"));
    return TResult::Success();
}

namespace {
// The detail table whose rows follow the header's BillCode; empty for other tables.
QString DetailOf(const QString &table) {
    // A table has a detail only when the schema has "<table>_2" whose Parent is the table,
    // ignoring case; for example, "CKJH" gives "CKJH_2" if the schema has it with parent CKJH.
    const TTableDef *detail = TSchema::FindTable(table + QStringLiteral("_2"));
    return detail && detail->Parent.compare(table, Qt::CaseInsensitive) == 0 ? detail->Name : QString();
}
} // namespace

QString StockMismatchWarning(const QList<bool> &ticked) {
    const QList<TCleanRow> &rows = CleanRows();
    bool bills = false, stock = false;
    // Rows past the end of ticked count as unticked.
    for (int i = 0; i < rows.size() && i < ticked.size(); ++i) {
        if (!ticked[i])
            continue;
        stock = stock || rows[i].Table == QLatin1String("StockInfo");
        bills = bills || !DetailOf(rows[i].Table).isEmpty();
    }
    // The warning applies only when some bill table is ticked and the stock table is not. An empty
    // result means nothing needs asking.
    if (!bills || stock)
        return {};
    return QStringLiteral("您选择了清除单据而保留库存表：清除后库存数量将与剩下的单据不再相符，"
                          "清除后可以立即核算库存（或同时勾选“清空库存表”）。继续吗？");
}

QStringList Clean(Tdm &dm, const QList<bool> &ticked, QStringList *errors) {
    const QList<TCleanRow> &rows = CleanRows();
    QStringList status;
    if (errors)
        errors->clear();
    // Each ticked row runs in its own transaction. A failure marks only that row, and earlier rows
    // stay cleared.
    for (int i = 0; i < rows.size(); ++i) {
        QString error;
        if (i < ticked.size() && ticked[i]) {
            // A bill's lines go with its header: a new bill that receives a removed bill's code
            // must not show the old lines.
            try {
                TTransactionGuard guard(dm);
                const QString detail = DetailOf(rows[i].Table);
                if (!detail.isEmpty())
                    TQuery::ExecText(dm.ADOCon(), QStringLiteral("DELETE FROM ") + detail);
                TQuery::ExecText(dm.ADOCon(), QStringLiteral("DELETE FROM ") + rows[i].Table);
                dm.WriteLog(TOpLog::Init, rows[i].Table, QString(), QStringLiteral("系统初始化：") + rows[i].Description);
                guard.Commit();
                status << Cleared;
            } catch (const TDbError &e) {
                status << CleanFailed;
                error = e.Text();
            }
        } else {
            // status, and errors when given, get exactly one entry per row in row order; an
            // unticked row gets an empty string.
            status << QString();
        }
        if (errors)
            *errors << error;
    }
    return status;
}

} // namespace TMaintenance
