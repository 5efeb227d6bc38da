/*
 * Manages the operator accounts in ZlUserInfo together with each operator's ZlUserModule rights
 * rows. List, Find and ReadForEdit read only the columns of RowColumns. Add and Change first run
 * Check on the input, then write the trimmed values inside a transaction with a log entry, storing
 * the password and answer as TPasswordHash hashes. Delete removes an account and its rights rows
 * together. ChangeCurrentPassword compares the typed old password with the login one, and on a
 * server database the server checks it again. When the logged-in operator's own row changes, the
 * session copies the new values after the commit.
 */
#include "TUsers.h"

#include "../datastore/Common.h"
#include "../datastore/TPasswordHash.h"

#include "../catalogue/TServerSecrets.h"
#include "../shell/TLogin.h"
#include "../shell/TPasswordRule.h"

#include "../datastore/TQuery.h"
#include "../catalogue/TSchema.h"
#include "../shell/TTransactionGuard.h"
#include "../datastore/TOpLog.h"
#include "../datastore/TGlobals.h"
#include "../shell/Tdm.h"
#include "TRights.h"

namespace TUsers {

namespace {

// Only ASCII 0-9, A-Z and a-z pass; letters of other scripts and full-width digits do not.
bool IsAsciiLetterOrDigit(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}

// Never the password or the answer: a server's workstation login cannot read them.
const QString RowColumns = QStringLiteral("UserCode, UserName, UserNote, UseState, UserWenTi");

// Every text is trimmed, and UseState is read as an integer.
TUserRow ReadRow(const TQuery &q) {
    TUserRow r;
    r.Code = q.Text("UserCode").trimmed();
    r.Name = q.Text("UserName").trimmed();
    r.Note = q.Text("UserNote").trimmed();
    r.UseState = q.Value("UseState").toInt();
    r.WenTi = q.Text("UserWenTi").trimmed();
    return r;
}

// Shared by Check: sets focus when a pointer is given and returns the text as a warning.
TResult Refuse(const char *text, TUserField field, TUserField *focus) {
    if (focus)
        *focus = field;
    return TResult::Warn(QString::fromUtf8(text));
}

TResult Done(const char *text) {
    return TResult{true, QString::fromUtf8(text), TMsgKind::Info};
}

// Every text is trimmed, the passwords and the answer included, so " abc" and "abc" are the same
// password.
TUserInput Trimmed(const TUserInput &in) {
    TUserInput t = in;
    for (QString *s : {&t.Code, &t.Name, &t.Password1, &t.Password2, &t.State, &t.Note, &t.WenTi, &t.Daan})
        *s = s->trimmed();
    return t;
}

// Only the exact StateInUse text gives 1; any other text, the stopped text included, gives 0.
int UseStateOf(const QString &stateText) {
    return stateText == StateInUse ? 1 : 0;
}

} // namespace

const QStringList &RecoveryQuestions() { return TLoginText::Questions; }

// 1 shows as in use and any other value as stopped, which matches UseStateOf writing 0 for
// stopped.
QString StateText(int useState) {
    return useState == 1 ? StateInUse : StateStopped;
}

bool IsCodeChar(QChar c) {
    return IsAsciiLetterOrDigit(c);
}

bool IsPasswordChar(QChar c) { return TPasswordRule::IsChar(c); }

QList<TUserRow> List(Tdm &dm) {
    // Rows are sorted by code and carry only the columns of RowColumns.
    TQuery q(dm.ADOCon(), QStringLiteral("SELECT %1 FROM ZlUserInfo ORDER BY UserCode").arg(RowColumns));
    q.Exec();
    QList<TUserRow> rows;
    while (q.Next())
        rows.append(ReadRow(q));
    return rows;
}

// A failing query throws TDbError, and the callers in this file catch it. No row gives an empty
// optional.
std::optional<TUserRow> Find(Tdm &dm, const QString &code) {
    TQuery q(dm.ADOCon(), QStringLiteral("SELECT %1 FROM ZlUserInfo WHERE UserCode=:sCode").arg(RowColumns));
    q.Bind("sCode", code.trimmed()).Exec();
    if (!q.Next())
        return std::nullopt;
    return ReadRow(q);
}

// row is changed only when the operator is found.
TResult ReadForEdit(Tdm &dm, const QString &code, TUserRow &row) {
    try {
        std::optional<TUserRow> found = Find(dm, code);
        if (!found)
            return TResult::Warn(QStringLiteral("没有此用户信息。"));
        row = *found;
    } catch (const TDbError &e) {
        return TResult::Fail(QStringLiteral("错误：") + e.Text());
    }
    return TResult::Success();
}

// Focus is reset to None first, so a success leaves it None. The texts are checked trimmed, in
// form order.
TResult Check(Tdm &dm, const TUserInput &input, bool isNew, TUserField *focus) {
    if (focus)
        *focus = TUserField::None;
    const TUserInput in = Trimmed(input);
    if (in.Code.isEmpty())
        return Refuse("用户编码不能为空。", TUserField::Code, focus);
    if (in.Name.isEmpty())
        return Refuse("用户名称不能为空。", TUserField::Name, focus);
    // The question and the answer are required only for a new operator; on a change, blank ones
    // keep the stored values (see Change).
    if (isNew) {
        if (in.WenTi.isEmpty())
            return Refuse("请输入密码提示问题，用于找回密码。", TUserField::WenTi, focus);
        if (in.Daan.isEmpty())
            return Refuse("请输入密码提示问题的回答，用于找回客码。", TUserField::Daan, focus);
    }
    // The passwords are compared after trimming, so "ab " and "ab" agree. Two blank passwords also
    // agree.
    if (in.Password1 != in.Password2)
        return Refuse("两次输入的用户密码不一致，请重新输入。", TUserField::Password2, focus);
    const struct {
        const QString &Text;
        const char *Column;
        const char *Caption;
        TUserField Field;
    } texts[] = {{in.Code, "UserCode", "用户编码", TUserField::Code},
                 {in.Name, "UserName", "用户名称", TUserField::Name},
                 {in.Password1, "UserPassWord", "登陆密码", TUserField::Password2},
                 {in.Note, "UserNote", "用户描述", TUserField::None},
                 {in.WenTi, "UserWenTi", "提示问题", TUserField::WenTi},
                 {in.Daan, "UserDaan", "问题答案", TUserField::Daan}};
    // The password and the answer are stored hashed, in a wider column than they may be typed.
    const auto check = [](const char *column, const char *caption, const QString &text) {
        // The password is held to PasswordMaxLength and the answer to DaanMaxLength; every other
        // text gets the schema's limit for its ZlUserInfo column.
        const QString c = QLatin1String(column);
        if (c == QLatin1String("UserPassWord"))
            return CheckInputText(QString::fromUtf8(caption), text, PasswordMaxLength);
        if (c == QLatin1String("UserDaan"))
            return CheckInputText(QString::fromUtf8(caption), text, DaanMaxLength);
        return TSchema::CheckText(QStringLiteral("ZlUserInfo"), c, QString::fromUtf8(caption), text);
    };
    // The first text refused decides the focus. The note has no field, so a refused note leaves
    // the focus at None.
    for (const auto &t : texts)
        if (TResult r = check(t.Column, t.Caption, t.Text); !r) {
            if (focus)
                *focus = t.Field;
            return r;
        }
    if (in.State.isEmpty())
        return Refuse("请选择该用户的状态。", TUserField::State, focus);
    // The built-in code, in any letter case, cannot be stopped; this also applies when changing.
    if (in.State == StateStopped && TBuiltinUser::IsAdminCode(in.Code))
        return Refuse("系统内置帐号，不能停用。", TUserField::State, focus);
    if (isNew) {
        bool exists = false;
        try {
            exists = Find(dm, in.Code).has_value();
        } catch (const TDbError &) {
            return TResult::Fail(QStringLiteral("添加用户失败，请关闭该窗口重试。"));
        }
        // The duplicate test comes first, so an existing built-in row is refused as a duplicate.
        if (exists)
            return Refuse("系统已存在相同的用户编码，请重新输入。", TUserField::Code, focus);
        // The built-in name is refused as well, even under another code.
        if (TBuiltinUser::IsAdminCode(in.Code) || in.Name == TBuiltinUser::Name)
            return Refuse("该用户为系统内置帐户，不能添加，请重新输入。", TUserField::Code, focus);
    }
    return TResult::Success();
}

TResult Add(Tdm &dm, const TUserInput &input, TUserField *focus) {
    // Add runs the checks itself, so input that fails Check is never written.
    if (TResult r = Check(dm, input, true, focus); !r)
        return r;
    const TUserInput in = Trimmed(input);
    try {
        struct TModule {
            int MainKey, UpKey, IfForm;
            QString EnName, ChName;
        };
        QList<TModule> modules;
        {
            // The module catalogue is read before the transaction starts. Every module becomes a
            // rights row with CanPop 0, so a new operator has nothing allowed until his rights are
            // saved.
            TQuery q(dm.ADOCon(), QStringLiteral("SELECT * FROM ZlFunModule"));
            q.Exec();
            while (q.Next())
                modules.append({q.Value("MainKey").toInt(), q.Value("UpKey").toInt(),
                                q.Value("IfForm").toInt(), q.Text("ModuleEnName").trimmed(),
                                q.Text("ModuleChName").trimmed()});
        }
        TTransactionGuard guard(dm);
        {
            // The password and the answer are stored as hashes from TPasswordHash::Make; the
            // question stays plain text, because ReadRow shows it.
            TQuery(dm.ADOCon(),
                   QStringLiteral("INSERT INTO ZlUserInfo (UserCode, UserName, UserPassWord, UseState, "
                                  "UserWenTi, UserDaan, UserNote) VALUES (:c, :n, :p, :s, :w, :d, :note)"))
                .Bind("c", in.Code)
                .Bind("n", in.Name)
                .Bind("p", TPasswordHash::Make(in.Password1))
                .Bind("s", UseStateOf(in.State))
                .Bind("w", in.WenTi)
                .Bind("d", TPasswordHash::Make(in.Daan))
                .Bind("note", in.Note)
                .Exec();
            TQuery q(dm.ADOCon(),
                     QStringLiteral("INSERT INTO ZlUserModule(UserCode, MainKey, UpKey, ModuleEnName, "
                                    "ModuleChName, IfForm, CanPop)VALUES(:sUserCode, :iMainKey, :iUpKey, "
                                    ":sModuleEnName, :sModuleChName,:iIfForm, :iCanPop)"));
            // One statement is rebound for each module.
            for (const TModule &m : modules)
                q.Bind("sUserCode", in.Code)
                    .Bind("iMainKey", m.MainKey)
                    .Bind("iUpKey", m.UpKey)
                    .Bind("sModuleEnName", m.EnName)
                    .Bind("sModuleChName", m.ChName)
                    .Bind("iIfForm", m.IfForm)
                    .Bind("iCanPop", 0)
                    .Exec();
        }
        dm.WriteLog(TOpLog::Add, QStringLiteral("ZlUserInfo"), in.Code, QStringLiteral("新增操作员：") + in.Name);
        // The commit follows the log entry, so the account, its rights rows and the log are kept
        // or dropped together.
        guard.Commit();
    } catch (const TDbError &) {
        return TResult::Fail(QStringLiteral("添加用户失败，请关闭该窗口重试。"));
    }
    return Done("添加用户成功，请返回用户帐户管理界面赋予该用户权限。");
}

TResult Change(Tdm &dm, const TUserInput &input, TUserField *focus) {
    if (TResult r = Check(dm, input, false, focus); !r)
        return r;
    const TUserInput in = Trimmed(input);
    // The same failure text is used for a missing row, an update that reached no row and a
    // database error.
    const TResult failed = TResult::Fail(QStringLiteral("修改用户失败，请关闭该窗口重试"));
    try {
        TTransactionGuard guard(dm);
        // Read inside the transaction, the stored row supplies the old values for the log and the
        // question to keep when the new one is blank.
        const std::optional<TUserRow> stored = Find(dm, in.Code);
        if (!stored) // deleted meanwhile on another workstation
            return failed;
        // Blank password or answer: the stored ones stay (the dialog cannot show them).
        TQuery q(dm.ADOCon(),
                 QStringLiteral("UPDATE ZlUserInfo SET UserName=:n, %1UseState=:s, UserWenTi=:w, %2UserNote=:note "
                                "WHERE UserCode=:c")
                     .arg(in.Password1.isEmpty() ? QString() : QStringLiteral("UserPassWord=:p, "),
                          in.Daan.isEmpty() ? QString() : QStringLiteral("UserDaan=:d, ")));
        // Example: a blank password with the answer "x" builds "SET UserName=:n, UseState=:s,
        // UserWenTi=:w, UserDaan=:d, UserNote=:note". p and d are bound only when their part is in
        // the text.
        if (!in.Password1.isEmpty())
            q.Bind("p", TPasswordHash::Make(in.Password1));
        if (!in.Daan.isEmpty())
            q.Bind("d", TPasswordHash::Make(in.Daan));
        // A blank question binds the stored one, so it is left as it was.
        q.Bind("n", in.Name)
            .Bind("s", UseStateOf(in.State))
            .Bind("w", in.WenTi.isEmpty() ? stored->WenTi : in.WenTi)
            .Bind("note", in.Note)
            .Bind("c", in.Code)
            .Exec();
        // When no row is updated, the method returns before the commit and leaves the guard
        // uncommitted.
        if (q.NumRowsAffected() == 0)
            return failed;
        // Secrets are never written to the log, only that they changed.
        dm.WriteLog(TOpLog::Edit, QStringLiteral("ZlUserInfo"), in.Code,
                    TOpLog::Join({QStringLiteral("修改操作员"), TOpLog::Change(QStringLiteral("用户名称"), stored->Name, in.Name),
                                  TOpLog::Change(QStringLiteral("状态"), StateText(stored->UseState), in.State),
                                  TOpLog::Change(QStringLiteral("备注"), stored->Note, in.Note),
                                  in.WenTi.isEmpty() ? QString() : TOpLog::Change(QStringLiteral("密码提示问题"), stored->WenTi, in.WenTi),
                                  in.Password1.isEmpty() ? QString() : QStringLiteral("密码已更改"),
                                  in.Daan.isEmpty() ? QString() : QStringLiteral("提示答案已更改")}));
        guard.Commit();
        // The logged-in operator changed his own row: the name on bills and the password the
        // password change asks for follow at once.
        if (in.Code.compare(dm.Session().sUserCode.trimmed(), Qt::CaseInsensitive) == 0) {
            // The match ignores case. The password is copied as typed after trimming, since
            // ChangeCurrentPassword compares the typed old password with the one kept here.
            dm.Session().sUserName = in.Name;
            if (!in.Password1.isEmpty())
                dm.Session().sUserPwd = in.Password1;
        }
    } catch (const TDbError &) {
        return failed;
    }
    return Done("修改用户成功，请您记住该用户的新信息。");
}

// The built-in code, in any case, is refused before the database is touched.
TResult Delete(Tdm &dm, const QString &code) {
    if (TBuiltinUser::IsAdminCode(code))
        return TResult::Warn(QStringLiteral("系统内置的管理员帐号不能删除。"));
    // Refused while a transaction is already open, before this method opens its own.
    if (dm.InTransaction())
        return TResult::Warn(QStringLiteral("系统正忙。。。请稍后再试。"));
    try {
        // The account row, the rights rows and the log entry go in one transaction.
        TTransactionGuard guard(dm);
        const QString c = code.trimmed();
        TQuery(dm.ADOCon(), QStringLiteral("DELETE FROM ZlUserInfo WHERE UserCode=:sUserCode"))
            .Bind("sUserCode", c)
            .Exec();
        TQuery(dm.ADOCon(), QStringLiteral("DELETE FROM ZlUserModule WHERE UserCode=:sUserCode"))
            .Bind("sUserCode", c)
            .Exec();
        dm.WriteLog(TOpLog::Delete, QStringLiteral("ZlUserInfo"), c, QStringLiteral("删除操作员"));
        guard.Commit();
    } catch (const TDbError &) {
        return TResult::Fail(QStringLiteral("删除失败，请重试。"));
    }
    return Done("已成功删除该操作员。");
}

TResult ChangeCurrentPassword(Tdm &dm, const QString &code, const QString &loginPassword,
                              const QString &oldPassword, const QString &newPassword,
                              const QString &newPassword2, TPasswordField *focus) {
    // Reset first, so a success leaves the focus at None.
    if (focus)
        *focus = TPasswordField::None;
    const auto refuse = [focus](const char *text, TPasswordField field) {
        if (focus)
            *focus = field;
        return TResult::Warn(QString::fromUtf8(text));
    };
    const QString c = code.trimmed();
    if (c.isEmpty())
        return refuse("当前用户不能为空。", TPasswordField::CurrentUser);
    // Compared exactly as typed, without trimming, with the login password passed in.
    if (oldPassword != loginPassword)
        return refuse("旧密码不正确。", TPasswordField::OldPassword);
    // The login trims what is typed, so a password stored with blanks around it could never
    // be typed again.
    const QString password = newPassword.trimmed();
    // Example: " abc" and "abc " both become "abc", agree, and "abc" is stored.
    if (password != newPassword2.trimmed())
        return refuse("两次输入的新密码不一致，请重新输入。", TPasswordField::NewPassword2);
    const QString failPrefix = QStringLiteral("修改失败，错误信息：");
    const TResult gone = TResult::Fail(failPrefix + QStringLiteral("没有此用户信息。"));
    try {
        TTransactionGuard guard(dm);
        // On a server, SetPasswordSql returns an outcome in its first column: 1 means changed, 2
        // means the old password is wrong, and any other value or no row means the operator is
        // gone. The old password is sent trimmed.
        if (dm.Dialect().IsServer()) {
            // The server checks the old password against the stored one: the workstations'
            // login cannot read it.
            TQuery q(dm.ADOCon(), TServerSecrets::SetPasswordSql);
            q.Bind("c", c).Bind("old", oldPassword.trimmed()).Bind("h", TPasswordHash::Make(password)).Exec();
            const int outcome = q.Next() ? q.Value(0).toInt() : 0;
            if (outcome == 2)
                return refuse("旧密码不正确。", TPasswordField::OldPassword);
            if (outcome != 1)
                return gone;
        } else {
            // Without a server, the only old-password test is the one against the login password
            // above. An update that reaches no row means the code is no longer there.
            TQuery q(dm.ADOCon(), QStringLiteral("UPDATE ZlUserInfo SET UserPassWord=:p WHERE UserCode=:sCode"));
            q.Bind("p", TPasswordHash::Make(password)).Bind("sCode", c).Exec();
            if (q.NumRowsAffected() == 0)
                return gone;
        }
        dm.WriteLog(TOpLog::Edit, QStringLiteral("ZlUserInfo"), c, QStringLiteral("修改当前操作员密码"));
        guard.Commit();
    } catch (const TDbError &e) {
        // When IsMissing accepts the error code on a server, the message is NotUpgradedText for
        // the session's database instead of the database's own text.
        if (dm.Dialect().IsServer() && TServerSecrets::IsMissing(e.Code()))
            return TResult::Fail(TServerSecrets::NotUpgradedText(dm.Session().sDBName));
        return TResult::Fail(failPrefix + e.Text());
    }
    // The operator now knows this password: a second change in the same run asks for it.
    if (c.compare(dm.Session().sUserCode.trimmed(), Qt::CaseInsensitive) == 0)
        dm.Session().sUserPwd = password;
    // Reached only after the commit; the session password has already been updated when the code
    // was the logged-in operator's.
    return Done("已成功修改当前用户密码，请您记住新密码。");
}

} // namespace TUsers
