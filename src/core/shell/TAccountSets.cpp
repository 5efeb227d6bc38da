/*
 * Keeps the registry of account sets behind the account-set form and its actions. Each instance
 * owns one named Qt connection, either to a registry database on the server or to the registry
 * file in the data folder. On the file side an account set is a ".MDB" file in the data folder
 * plus a row in MultiDBTable, and Create and Delete keep the two together. Connect must succeed
 * before List, Create, Delete or ChangePassword can reach the registry. The Check methods run
 * before the form's dialogs, and the action methods run them again before doing anything.
 */
#include "TAccountSets.h"
#include "../datastore/TRoundTrips.h"
#include "../datastore/TClock.h"
#include "../datastore/TPasswordHash.h"
#include "../catalogue/TSchema.h"
#include "../datastore/TDialect.h"

#include "../datastore/Common.h"
#include "TAccountStore.h"
#include "../datastore/TMessages.h"
#include "../datastore/TDbErrors.h"
#include "../datastore/TQuery.h"
#include "../datastore/TGlobals.h"
#include "TMaker.h"
#include "TSysSetIni.h"

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlRecord>

namespace {

// A counter shared by the whole process, so every instance gets its own connection name and Close
// on one never removes another's. fetchAndAddOrdered returns the old value, so the first instance
// uses "MultiDBCon_0" and the second "MultiDBCon_1".
QAtomicInt GConnCounter;

const QString NoAccountEnter = QStringLiteral("当前没有账套信息，不能进入系统。");
const QString NoAccount = QStringLiteral("当前没有账套信息。");
const QString CreateFailed = QStringLiteral("建立账套失败。");
const QString DemoWarning =
    QStringLiteral("当前账套为系统默认的演示账套，仅供学习演示使用，如要新开帐请新建一个公司账套。");
const QString ServerOnly =
    QStringLiteral("网络版的账套由服务器管理，请在服务器上建立、删除账套或修改账套密码。");

// A success that still carries a text for the form to show as information.
TResult Done(const QString &text) {
    return {true, text, TMsgKind::Info};
}

// SQLite keeps a rollback journal or a write-ahead log beside a file; they belong to it.
QStringList SideFiles(const QString &file) {
    // For "C:/app/data/A.MDB" this gives "C:/app/data/A.MDB-journal", "C:/app/data/A.MDB-wal" and
    // "C:/app/data/A.MDB-shm".
    return {file + QStringLiteral("-journal"), file + QStringLiteral("-wal"), file + QStringLiteral("-shm")};
}

} // namespace

// A slash is added when missing so the data folder is always the program folder plus "data/":
// "C:/app" becomes "C:/app/data/". Nothing is opened here.
TAccountSets::TAccountSets(const QString &appPath, int dbType, const QString &registryDb)
    : FAppPath(appPath), FDBType(dbType), FRegistryDb(registryDb),
      FConnName(QStringLiteral("MultiDBCon_%1").arg(GConnCounter.fetchAndAddOrdered(1))) {
    if (!FAppPath.endsWith(QLatin1Char('/')))
        FAppPath += QLatin1Char('/');
    FDBPath = FAppPath + QStringLiteral("data/");
}

TAccountSets::~TAccountSets() {
    Close();
}

QSqlDatabase TAccountSets::Db() const {
    // Passing false returns the handle as it is, so a closed connection is not quietly reopened.
    return QSqlDatabase::database(FConnName, false);
}

bool TAccountSets::Connected() const {
    // The contains test comes first because Close removes the connection, and asking for a removed
    // name yields an invalid handle.
    return QSqlDatabase::contains(FConnName) && Db().isOpen();
}

void TAccountSets::Close() {
    if (!QSqlDatabase::contains(FConnName))
        return;
    {
        QSqlDatabase db = Db();
        if (db.isOpen())
            db.close();
    }
    // This runs only after the block's handle has gone out of scope; removing a connection while a
    // copy of it is still alive makes Qt warn that it is in use.
    QSqlDatabase::removeDatabase(FConnName);
}

TResult TAccountSets::Connect() {
    // Connect closes first so a reconnect replaces the connection under the same name instead of
    // adding it a second time.
    Close();
    QString error;
    if (IsServer()) {
        const TSysSetIni::TServerCfg cfg = TSysSetIni::ReadServerCfg(FAppPath);
        TBusyScope busy(TSysSetIni::ServerBusyText);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), FConnName);
            if (const TResult applied = cfg.ApplyTo(db, FRegistryDb, FAppPath); !applied)
                error = applied.Message;
            else if (!TRoundTrips::Open(db))
                error = TDbErrors::Describe(db.lastError());
        }
        // A failed connection is removed, which keeps Connected false and lets the next Connect
        // start clean.
        if (!error.isEmpty()) {
            Close();
            return TResult::Fail(TSysSetIni::ServerConnectFailed + error,
                                 TMsgKind::Warning);
        }
        return TResult::Success();
    }

    const QString file = FDBPath + TAccountStore::RegistryName;
    if (!QFileInfo(file).isFile())
        return TResult::Fail(QStringLiteral("账套管理文件不存在，不能启动应用程序！请您与软件开发商联系 ") +
                                 TMaker::WebAddress + QStringLiteral("。"),
                             TMsgKind::Warning);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FConnName);
        db.setDatabaseName(file);
        // With this option SQLite waits up to 5000 ms for a lock held by another process instead
        // of failing at once.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (!TRoundTrips::Open(db)) {
            error = TDbErrors::Describe(db.lastError());
        } else {
            // Opening an SQLite file reads nothing yet: look at the table to catch a file that
            // is damaged or not a registry at all.
            try {
                // "WHERE 1=2" returns no rows, so the statement only makes SQLite read the table's
                // definition.
                TQuery(db, QStringLiteral("SELECT DBName FROM MultiDBTable WHERE 1=2")).Exec();
            } catch (const TDbError &e) {
                error = QStringLiteral("账套管理文件已损坏或不是账套管理文件（%1）").arg(e.Text());
            }
        }
    }
    if (!error.isEmpty()) {
        Close();
        return TResult::Fail(QStringLiteral("连接失败：") + error, TMsgKind::Warning);
    }
    // Only the file registry reaches this point, so the server's registry is never upgraded here.
    HashPlainPasswords();
    return TResult::Success();
}

void TAccountSets::HashPlainPasswords() const {
    // A registry that cannot be written (a read-only folder) keeps its older text passwords;
    // they still compare.
    try {
        // The SQLite dialect is fixed here because the server path returns before this is called.
        TSchema::UpgradeRegistry(Db(), TDialect(TDBEngine::SQLite));
    } catch (const TDbError &) {
    }
}

TResult TAccountSets::List(TListing &listing) const {
    // The listing is emptied first and again on failure, so a caller never sees a half-filled
    // listing.
    listing = {};
    try {
        // Being not connected is thrown rather than returned, so it gets the same "read failed"
        // text as a query error.
        if (!Connected())
            throw TDbError(QStringLiteral("没有连接到账套管理文件。"));
        TQuery q(Db(), ListSql);
        q.Exec();
        // The titles are the record's field names, which are ListSql's Chinese aliases; every
        // value is shown as text.
        const QSqlRecord rec = q.Raw().record();
        for (int i = 0; i < rec.count(); ++i)
            listing.Titles << rec.fieldName(i);
        while (q.Next()) {
            QStringList row;
            for (int i = 0; i < rec.count(); ++i)
                row << q.Value(i).toString();
            listing.Rows << row;
        }
    } catch (const TDbError &e) {
        listing = {};
        return TResult::Fail(QStringLiteral("读取账套管理文件失败。") + e.Text());
    }
    return TResult::Success();
}

QString TAccountSets::NameProblem(const QString &name) {
    // Lengths are counted on the trimmed name in QChars, so 51 characters are refused and 50 pass.
    // Refusing a leading dot is what lets Delete's aside names never meet an account set.
    const QString n = name.trimmed();
    if (n.size() > NameWidth)
        return QStringLiteral("账套名称不能超过%1个字符，请重新输入。").arg(NameWidth);
    if (n.startsWith(QLatin1Char('.')))
        return QStringLiteral("账套名称不能以“.”开头，请重新输入。");
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    for (const QChar ch : n)
        if (forbidden.contains(ch) || ch.category() == QChar::Other_Control)
            return QStringLiteral("账套名称中不能含有 \\ / : * ? \" < > | 等字符，请重新输入。");
    return {};
}

bool TAccountSets::IsRegistered(const QString &name) const {
    // Any query failure is thrown as TDbError and left to the caller.
    TQuery q(Db(), QStringLiteral("SELECT DBName FROM MultiDBTable WHERE DBName=:sName"));
    q.Bind("sName", name).Exec();
    return q.Next();
}

bool TAccountSets::PasswordMatches(const QString &name, const QString &password) const {
    // A password stored as NULL (a registry written before empty texts were bound as texts) is
    // the empty password. The hash is verified here: the registry compares text without regard
    // to case, and a password must match exactly.
    TQuery q(Db(), QStringLiteral("SELECT DBPwd FROM MultiDBTable WHERE DBName=:sName"));
    q.Bind("sName", name).Exec();
    // Every row that matches the name is tried. Because the registry compares case-insensitively,
    // a name can match more than one row, and one verified hash is enough.
    while (q.Next())
        if (TPasswordHash::Verify(q.Text("DBPwd"), password))
            return true;
    return false;
}

TResult TAccountSets::Enter(const std::optional<QString> &selected, QString *chosen) const {
    // selected is nullopt when the list has no current row.
    if (!selected || !Connected())
        return TResult::Fail(NoAccountEnter);
    const QString name = selected->trimmed();
    if (name.isEmpty())
        return TResult::Warn(QStringLiteral("请选择一个账套。"));
    // A name that cannot be a file in the data folder has no file there.
    if (!IsServer() && (!NameProblem(name).isEmpty() || !QFileInfo(FileOf(name)).isFile()))
        return TResult::Fail(QStringLiteral("当前选中的账套文件不存在。"));
    if (chosen)
        *chosen = name;
    // The name is compared exactly; entering the demo set still succeeds, but the result carries a
    // warning.
    if (name == TAccountStore::DefaultAccountSet)
        return {true, DemoWarning, TMsgKind::Warning};
    return TResult::Success();
}

TResult TAccountSets::CheckNew(const QString &name, const QString &password, const QString &note,
                               QString *focus) const {
    // Each refusal records the control to focus and returns a warning.
    auto refuse = [focus](const QString &text, const char *control) {
        if (focus)
            *focus = QLatin1String(control);
        return TResult::Warn(text);
    };
    const QString n = name.trimmed();
    if (n.isEmpty())
        return refuse(QStringLiteral("请输入账套名称！"), "edtName");
    // Upper-casing first makes the check ignore case, so "divezi.mdb" is refused as well.
    if (n.toUpper() == QLatin1String("DIVEZI.MDB"))
        return refuse(QStringLiteral("系统演示账套，不能建立，请重新输入。"), "edtName");
    if (const QString problem = NameProblem(n); !problem.isEmpty())
        return refuse(problem, "edtName");
    if (QFileInfo::exists(FileOf(n)))
        return refuse(QStringLiteral("该账套文件已存在，请重新输入。"), "edtName");
    // The registry compares names without regard to case, the file system does not.
    try {
        if (Connected() && IsRegistered(n))
            return refuse(QStringLiteral("该账套名称已在账套列表中，请重新输入。"), "edtName");
    } catch (const TDbError &) {
        // Reported by the insert of Create, which meets the same error.
    }
    // Widths are measured on the trimmed texts, which are the texts Create stores.
    if (password.trimmed().size() > PasswordWidth)
        return refuse(QStringLiteral("账套密码不能超过%1个字符。").arg(PasswordWidth), "edtPWD");
    if (note.trimmed().size() > NoteWidth)
        return refuse(QStringLiteral("账套说明不能超过%1个字符。").arg(NoteWidth), "mmNote");
    if (focus)
        focus->clear();
    return TResult::Success();
}

TResult TAccountSets::Create(const QString &name, const QString &password, const QString &note) {
    if (IsServer())
        return TResult::Warn(ServerOnly);
    if (TResult r = CheckNew(name, password, note); !r)
        return r;
    const QString n = name.trimmed();
    // A password that is blank after trimming becomes DefaultPassword, and only its hash is
    // stored.
    const QString pwd = password.trimmed().isEmpty() ? DefaultPassword : password.trimmed();
    const QString file = FileOf(n);
    // A journal left without its file would be played into the new copy when it is opened.
    for (const QString &side : SideFiles(file))
        QFile::remove(side);
    // QFile::copy refuses an existing target and only renames a complete copy into place.
    if (!QFile::copy(FDBPath + TAccountStore::TemplateName, file))
        return TResult::Fail(CreateFailed);
    // Owner read and write are added so the new file can be written even when the template is
    // read-only.
    QFile(file).setPermissions(QFile(file).permissions() | QFile::ReadOwner | QFile::WriteOwner);
    try {
        TQuery q(Db(), QStringLiteral("INSERT INTO MultiDBTable (DBName, DBData, DBNote, DBPwd) "
                                      "VALUES (:sName, :sData, :sNote, :sPWD)"));
        q.Bind("sName", n)
            .Bind("sData", FormatDateTime(TClock::Now()))
            .Bind("sNote", note.trimmed())
            .Bind("sPWD", TPasswordHash::Make(pwd))
            .Exec();
    } catch (const TDbError &e) {
        // No file without its registry row: the copy made just now goes again.
        QFile::remove(file);
        return TResult::Fail(CreateFailed + e.Text());
    }
    return Done(QStringLiteral("建立账套成功。"));
}

TResult TAccountSets::CheckDelete(const std::optional<QString> &selected) const {
    if (!selected || !Connected())
        return TResult::Warn(NoAccount);
    const QString name = selected->trimmed();
    if (name.isEmpty())
        return TResult::Warn(QStringLiteral("请在列表中选择一个账套。"));
    if (IsServer())
        return TResult::Warn(ServerOnly);
    if (!NameProblem(name).isEmpty() || !QFileInfo(FileOf(name)).isFile())
        return TResult::Fail(QStringLiteral("当前选中的账套文件不存在，删除失败。"));
    return TResult::Success();
}

QString TAccountSets::DeleteQuestion(const QString &name) {
    return QStringLiteral("是否真的要删除当前选中的账套文件：[ ") + name.trimmed() + QStringLiteral(" ]");
}

QString TAccountSets::DeletePasswordPrompt() {
    return QStringLiteral("输入账套密码:(默认为 ") + DefaultPassword + QStringLiteral(")");
}

TResult TAccountSets::Delete(const QString &name, const QString &typedPassword) {
    // The name is passed to CheckDelete as a set optional, so only the emptiness, server and file
    // checks can refuse.
    if (TResult r = CheckDelete(name); !r)
        return r;
    const QString n = name.trimmed();
    const QString file = FileOf(n);
    try {
        // The password is checked before the file is touched, so a wrong password leaves
        // everything as it was.
        if (!PasswordMatches(n, typedPassword.trimmed()))
            return TResult::Warn(QStringLiteral("您提供的账套密码不正确，不能删除。"));
    } catch (const TDbError &e) {
        return TResult::Fail(QStringLiteral("删除账套发生错误:") + e.Text());
    }
    // The file is first moved aside, so that a failing registry delete can put it back: neither
    // a row without its file nor a file without its row is left behind. Names never begin with
    // a dot, so the aside name cannot meet an account set.
    QString aside = FDBPath + QLatin1Char('.') + n + QStringLiteral(".MDB.deleted");
    // Suffixes are counted up until a name is free: ".A.MDB.deleted", then ".A.MDB.deleted1", then
    // ".A.MDB.deleted2".
    for (int i = 1; QFileInfo::exists(aside); ++i)
        aside = FDBPath + QLatin1Char('.') + n + QStringLiteral(".MDB.deleted%1").arg(i);
    if (!QFile::rename(file, aside))
        return TResult::Fail(QStringLiteral("删除账套失败。"));
    try {
        TQuery(Db(), QStringLiteral("DELETE FROM MultiDBTable WHERE DBName=:sName")).Bind("sName", n).Exec();
    } catch (const TDbError &e) {
        // The move back is not checked; the registry error is what gets reported.
        QFile::rename(aside, file);
        return TResult::Fail(QStringLiteral("删除账套发生错误:") + e.Text());
    }
    // The moved file and the side files are removed only after the row is gone.
    QFile::remove(aside);
    for (const QString &side : SideFiles(file))
        QFile::remove(side);
    return Done(QStringLiteral("该账套已删除。"));
}

TResult TAccountSets::CheckChangePassword(const std::optional<QString> &selected) const {
    if (!selected || !Connected())
        return TResult::Warn(NoAccount);
    const QString name = selected->trimmed();
    if (name.isEmpty())
        return TResult::Warn(QStringLiteral("请选择一个账套。"));
    if (IsServer())
        return TResult::Warn(ServerOnly);
    if (!NameProblem(name).isEmpty() || !QFileInfo(FileOf(name)).isFile())
        return TResult::Fail(QStringLiteral("当前选中的账套文件不存在。"));
    return TResult::Success();
}

QString TAccountSets::OldPasswordPrompt() {
    return QStringLiteral("请输入旧密码：(默认为 ") + DefaultPassword + QStringLiteral(")");
}

TResult TAccountSets::ChangePassword(const QString &name, const QString &oldPassword,
                                     const QString &newPassword, const QString &repeatPassword) {
    // The name is passed to CheckChangePassword as a set optional, as in Delete.
    if (TResult r = CheckChangePassword(name); !r)
        return r;
    const QString n = name.trimmed();
    const QString newPwd = newPassword.trimmed();
    // Both entries are compared after trimming, so "abc " and "abc" count as the same.
    if (newPwd != repeatPassword.trimmed())
        return TResult::Warn(QStringLiteral("两次输入的新密码不一致，请重新输入。"));
    // Unlike Create, a blank new password is not replaced by DefaultPassword; the hash of the
    // empty text is stored instead.
    if (newPwd.size() > PasswordWidth)
        return TResult::Warn(QStringLiteral("账套密码不能超过%1个字符。").arg(PasswordWidth));
    try {
        // The old password is verified and the new hash written inside one try, so a registry
        // error at either step gives the same failure text.
        if (!PasswordMatches(n, oldPassword.trimmed()))
            return TResult::Warn(QStringLiteral("输入的账套旧密码不正确，请重试。"));
        TQuery(Db(), QStringLiteral("UPDATE MultiDBTable SET DBPwd=:sPWD WHERE DBName=:sName"))
            .Bind("sPWD", TPasswordHash::Make(newPwd))
            .Bind("sName", n)
            .Exec();
    } catch (const TDbError &e) {
        return TResult::Fail(QStringLiteral("修改失败：") + e.Text());
    }
    return Done(QStringLiteral("该账套的新密码修改成功，请记住新密码。"));
}
