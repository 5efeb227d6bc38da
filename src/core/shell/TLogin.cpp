#include "TLogin.h"

#include "../datastore/TMessages.h"
#include "../datastore/TQuery.h"
#include "../datastore/TGlobals.h"
#include "../datastore/TIniFile.h"
#include "../datastore/TClock.h"
#include "../datastore/TPasswordHash.h"
#include "../catalogue/TServerSecrets.h"
#include "TPasswordRule.h"
#include "../datastore/TOpLog.h"
#include "TTransactionGuard.h"
#include "TSysSetIni.h"
#include "Tdm.h"

#include <QVariant>
#include <functional>

namespace {

// Secrets are kept hashed (older plain values until the account set is upgraded) and verified
// here, exactly: text columns compare without regard to case on both engines. A NULL never
// matches, as in SQL.
bool SameSecret(const QVariant &stored, const QString &typed) {
    return !stored.isNull() && TPasswordHash::Verify(stored.toString(), typed);
}

bool SameQuestion(const QVariant &stored, const QString &typed) {
    return !stored.isNull() && stored.toString().trimmed().compare(typed, Qt::CaseInsensitive) == 0;
}

TLoginReply Refuse(const QString &text, const QString &caption, TLoginField focus) {
    return {TResult::Warn(text), caption, focus};
}

// Every try is logged, signed with the code typed, together with its count of wrong passwords.
void NoteLogin(Tdm &dm, const QString &code, bool ok, const QString &text) {
    TOpLog::Write(dm.ADOCon(), dm.Dialect(), code,
                  {ok ? TOpLog::Login : TOpLog::LoginFailed, QStringLiteral("ZlUserInfo"), code, text});
}

TLoginReply DbFailure(const QString &text) {
    return {TResult::Fail(text), TMsgCaption::Error, TLoginField::None};
}

// A server account set an older version prepared has no functions to verify with: the
// administrator's upgrade is named rather than the engine's words shown.
TLoginReply DbFailure(const Tdm &dm, const TDbError &e, const QString &prefix) {
    if (dm.Dialect().IsServer() && TServerSecrets::IsMissing(e.Code()))
        return DbFailure(TServerSecrets::NotUpgradedText(dm.Session().sDBName));
    return DbFailure(prefix + e.Text());
}

// A single boolean the server's verification returns.
bool ServerSays(const Tdm &dm, const QString &sql, const QList<QPair<QString, QString>> &values) {
    TQuery q(dm.ADOCon(), sql);
    for (const auto &[name, value] : values)
        q.Bind(name, value);
    q.Exec();
    return q.Next() && q.Value(0).toBool();
}

} // namespace

TLogin::TLogin(Tdm &dm) : FDm(dm) {}

TLoginStart TLogin::StartValues() const {
    const TSession &g = FDm.Session();
    if (g.iIfLogin == 1)
        return {g.sLastLoginUser.trimmed(), false};
    return {QStringLiteral("admin"), true};
}

QList<TLoginOperator> TLogin::Operators() const {
    QList<TLoginOperator> list;
    if (const auto kept = FDm.TakeStartOperators()) {
        for (const auto &[code, name] : *kept)
            list.append({code.trimmed(), name.trimmed()});
        return list;
    }
    try {
        // The code goes with each name so that two operators of the same name stay apart.
        TQuery q(FDm.ADOCon(), QStringLiteral("SELECT UserCode, UserName FROM ZlUserInfo"));
        q.Exec();
        while (q.Next())
            list.append({q.Text("UserCode").trimmed(), q.Text("UserName").trimmed()});
    } catch (const TDbError &) {
        list.clear();
    }
    return list;
}

std::optional<TLoginOperator> TLogin::FindByCode(const QString &code) const {
    try {
        TQuery q(FDm.ADOCon(),
                 QStringLiteral("SELECT UserCode, UserName FROM ZlUserInfo WHERE UserCode=:sCode"));
        q.Bind("sCode", code.trimmed()).Exec();
        if (q.Next())
            return TLoginOperator{q.Text("UserCode").trimmed(), q.Text("UserName").trimmed()};
    } catch (const TDbError &) {
    }
    return std::nullopt;
}

TLoginReply TLogin::Login(const QString &codeText, const QString &nameText,
                          const QString &passwordText) const {
    const QString code = codeText.trimmed();
    const QString name = nameText.trimmed();
    const QString password = passwordText.trimmed();
    if (code.isEmpty())
        return Refuse(TLoginText::NoCode, TLoginText::Caption, TLoginField::Code);
    if (name.isEmpty())
        return Refuse(TLoginText::NoName, TLoginText::Caption, TLoginField::Name);
    // No stored code holds a NUL character (and the server could not be asked for one).
    if (code.contains(QChar(0)))
        return Refuse(TLoginText::UnknownCode, TLoginText::Caption, TLoginField::Code);

    TLoginOperator who;
    // On the server the password is verified there: the workstations' login cannot read it.
    const bool server = FDm.Dialect().IsServer();
    const QDateTime now = TClock::Now();
    try {
        // The reads go first; what a try writes is its own unit of work: the change of its
        // count of wrong passwords together with its log entry, an entry alone as one statement.
        const auto note = [&](const QString &signer, bool ok, const QString &text,
                              const std::function<void()> &count = {}) {
            if (!count) {
                NoteLogin(FDm, signer, ok, text);
                return;
            }
            TTransactionGuard guard(FDm);
            count();
            NoteLogin(FDm, signer, ok, text);
            guard.Commit();
        };
        const auto refused = [&](const QString &why, const TLoginReply &reply) {
            note(code, false, why);
            return reply;
        };
        // On the server the operator's password is checked in the same statement when the
        // operator may try now (the wait below, asked of the stored values); a try the statement
        // did not answer asks on its own.
        const QString check =
            server ? QStringLiteral(", CASE WHEN UseState=1 AND (COALESCE(LoginFails, 0)<:fails OR "
                                    "LastLoginFail IS NULL OR LastLoginFail>:now OR "
                                    "LastLoginFail<=:waited) THEN %1 END AS Matches")
                         .arg(TServerSecrets::CheckPasswordCall)
                   : QString();
        TQuery q(FDm.ADOCon(), FDm.Dialect().FirstRow(
                                   QStringLiteral("SELECT UserCode, UserName, %1UseState, LoginFails, "
                                                  "LastLoginFail%2 FROM ZlUserInfo WHERE UserCode=:sCode")
                                       .arg(server ? QString() : QStringLiteral("UserPassWord, "), check)));
        q.Bind("sCode", code);
        if (server)
            q.Bind("fails", TLoginText::FailsBeforeWait)
                .Bind("now", FDm.Dialect().DateTimeValue(now))
                .Bind("waited", FDm.Dialect().DateTimeValue(now.addSecs(-TLoginText::WaitSeconds)))
                .Bind("c", code)
                .Bind("p", password);
        q.Exec();
        if (!q.Next())
            return refused(QStringLiteral("没有此操作员"),
                           Refuse(TLoginText::UnknownCode, TLoginText::Caption, TLoginField::Code));
        const QVariant state = q.Value("UseState");
        if (!state.isNull() && state.toInt() == 0)
            return refused(QStringLiteral("操作员已停用"), Refuse(TLoginText::Stopped, TLoginText::Caption, TLoginField::None));
        const int fails = q.Value("LoginFails").toInt();
        if (fails >= TLoginText::FailsBeforeWait) {
            const QDateTime last = q.Value("LastLoginFail").toDateTime();
            const qint64 waited = last.isValid() ? last.secsTo(now) : TLoginText::WaitSeconds;
            if (waited >= 0 && waited < TLoginText::WaitSeconds)
                return refused(QStringLiteral("连续输错密码 %1 次，等待中").arg(fails),
                               Refuse(TLoginText::TooManyFails.arg(fails).arg(TLoginText::WaitSeconds - waited),
                                      TLoginText::Caption, TLoginField::Password));
        }
        // Any state other than 1 (NULL included) may not log in either; it reads as a wrong password.
        const auto matches = [&] {
            if (!server)
                return SameSecret(q.Value("UserPassWord"), password);
            const QVariant said = q.Value("Matches");
            return said.isNull()
                       ? ServerSays(FDm, TServerSecrets::CheckPasswordSql, {{"c", code}, {"p", password}})
                       : said.toBool();
        };
        if (state.isNull() || state.toInt() != 1 || !matches()) {
            note(code, false, QStringLiteral("密码错误"), [&] {
                TQuery(FDm.ADOCon(),
                       QStringLiteral("UPDATE ZlUserInfo SET LoginFails=COALESCE(LoginFails, 0)+1, "
                                      "LastLoginFail=:t WHERE UserCode=:sCode"))
                    .Bind("t", FDm.Dialect().DateTimeValue(now))
                    .Bind("sCode", code)
                    .Exec();
            });
            return Refuse(TLoginText::WrongPassword, TLoginText::Caption, TLoginField::Password);
        }
        who = {q.Text("UserCode").trimmed(), q.Text("UserName").trimmed()};
        const auto clearFails = [&] {
            TQuery(FDm.ADOCon(), QStringLiteral("UPDATE ZlUserInfo SET LoginFails=0 WHERE UserCode=:sCode"))
                .Bind("sCode", code)
                .Exec();
        };
        note(who.Code, true, QStringLiteral("登录成功：") + who.Name,
             fails != 0 ? std::function<void()>(clearFails) : std::function<void()>());
    } catch (const TDbError &e) {
        return DbFailure(FDm, e, TLoginText::DbErrorPrefix);
    }
    // The list read at start-up served the first dialog only.
    FDm.TakeStartOperators();

    // The stored code and name: the dialog shows them after its look-ups, and a name list that
    // was not brought up to date cannot put another operator's name into the bills.
    TSession &g = FDm.Session();
    g.sUserCode = who.Code;
    g.sUserName = who.Name;
    g.sUserPwd = password;
    TIniFile(TSysSetIni::PathIn(FDm.AppPath()))
        .WriteString(TSysSetIni::SecSys, QStringLiteral("LastLoginUser"), who.Code);
    return {TResult::Success(), QString(), TLoginField::None};
}

std::optional<QString> TLogin::QuestionOf(const QString &code) const {
    const QString c = code.trimmed();
    if (c.isEmpty())
        return std::nullopt;
    try {
        TQuery q(FDm.ADOCon(), QStringLiteral("SELECT UserWenTi FROM ZlUserInfo WHERE UserCode=:sCode"));
        q.Bind("sCode", c).Exec();
        if (q.Next())
            return q.Text("UserWenTi").trimmed();
    } catch (const TDbError &) {
    }
    return std::nullopt;
}

TLoginReply TLogin::FindPassword(const QString &codeText, const QString &questionText, const QString &answerText,
                                 const QString &newPasswordText, const QString &newPassword2Text) const {
    const QString code = codeText.trimmed();
    const QString question = questionText.trimmed();
    const QString answer = answerText.trimmed();
    // The login trims what is typed, so a password with blanks around it could never be typed.
    const QString password = newPasswordText.trimmed();
    if (code.isEmpty())
        return Refuse(TLoginText::FindNoCode, TMsgCaption::Warning, TLoginField::Code);
    if (question.isEmpty())
        return Refuse(TLoginText::FindNoQuestion, TMsgCaption::Warning, TLoginField::Question);
    if (answer.isEmpty())
        return Refuse(TLoginText::FindNoAnswer, TMsgCaption::Warning, TLoginField::Answer);
    if (password != newPassword2Text.trimmed())
        return Refuse(TLoginText::FindNewDiffer, TMsgCaption::Warning, TLoginField::NewPassword2);
    if (password.size() > TPasswordRule::MaxLength)
        return Refuse(TLoginText::FindNewTooLong.arg(TPasswordRule::MaxLength), TMsgCaption::Warning,
                      TLoginField::NewPassword);
    if (!TPasswordRule::Accepts(password))
        return Refuse(TLoginText::FindNewIllegal, TMsgCaption::Warning, TLoginField::NewPassword);
    if (code.contains(QChar(0)))
        return Refuse(TLoginText::FindFailed, TMsgCaption::Warning, TLoginField::None);
    try {
        TTransactionGuard guard(FDm);
        if (FDm.Dialect().IsServer()) {
            // Question, answer and the new password in one step on the server, which alone reads the answer.
            if (!ServerSays(FDm, TServerSecrets::RecoverPasswordSql,
                            {{"c", code}, {"q", question}, {"a", answer}, {"h", TPasswordHash::Make(password)}}))
                return Refuse(TLoginText::FindFailed, TMsgCaption::Warning, TLoginField::None);
            TOpLog::Write(FDm.ADOCon(), FDm.Dialect(), code,
                          {TOpLog::Edit, QStringLiteral("ZlUserInfo"), code, QStringLiteral("找回密码：设置新密码")});
            guard.Commit();
            return {TResult{true, TLoginText::FindOk, TMsgKind::Info}, TMsgCaption::Info, TLoginField::None};
        }
        TQuery q(FDm.ADOCon(),
                 QStringLiteral("SELECT UserCode, UserWenTi, UserDaan FROM ZlUserInfo WHERE UserCode=:sCode"));
        q.Bind("sCode", code).Exec();
        if (!q.Next() || !SameQuestion(q.Value("UserWenTi"), question) || !SameSecret(q.Value("UserDaan"), answer))
            return Refuse(TLoginText::FindFailed, TMsgCaption::Warning, TLoginField::None);
        // A forgotten password is also the end of a run of wrong ones.
        TQuery set(FDm.ADOCon(),
                   QStringLiteral("UPDATE ZlUserInfo SET UserPassWord=:p, LoginFails=0 WHERE UserCode=:sCode"));
        set.Bind("p", TPasswordHash::Make(password)).Bind("sCode", code).Exec();
        if (set.NumRowsAffected() != 1)
            return Refuse(TLoginText::FindFailed, TMsgCaption::Warning, TLoginField::None);
        TOpLog::Write(FDm.ADOCon(), FDm.Dialect(), code,
                      {TOpLog::Edit, QStringLiteral("ZlUserInfo"), code, QStringLiteral("找回密码：设置新密码")});
        guard.Commit();
    } catch (const TDbError &e) {
        return DbFailure(FDm, e, TLoginText::FindErrorPrefix);
    }
    return {TResult{true, TLoginText::FindOk, TMsgKind::Info}, TMsgCaption::Info, TLoginField::None};
}

QString TLogin::OperatorText() const {
    const TSession &s = FDm.Session();
    return s.sUserCode + QLatin1Char(')') + s.sUserName;
}

QString TLogin::OperatorCode(const QString &operatorText) {
    const qsizetype at = operatorText.indexOf(QLatin1Char(')'));
    return (at < 0 ? QString() : operatorText.left(at)).trimmed();
}

TLoginReply TLogin::ChangeQuestion(const QString &operatorText, const QString &passwordText,
                                   const QString &oldQuestionText, const QString &oldAnswerText,
                                   const QString &newQuestionText, const QString &newAnswerText) const {
    // Without a logged-in operator the text is ")" alone: no code means no operator.
    const QString code = OperatorCode(operatorText);
    if (code.isEmpty())
        return Refuse(TLoginText::NoOperator, TMsgCaption::Warning, TLoginField::None);
    const QString password = passwordText.trimmed();
    const QString oldQuestion = oldQuestionText.trimmed();
    const QString oldAnswer = oldAnswerText.trimmed();
    const QString newAnswer = newAnswerText.trimmed();
    const QString newAnswerStored = newAnswer.isEmpty() ? QStringLiteral("") : TPasswordHash::Make(newAnswer);
    try {
        if (FDm.Dialect().IsServer()) {
            if (!ServerSays(FDm, TServerSecrets::ChangeQuestionSql,
                            {{"c", code},
                             {"p", password},
                             {"oq", oldQuestion},
                             {"oa", oldAnswer},
                             {"nq", newQuestionText.trimmed()},
                             {"na", newAnswerStored}}))
                return Refuse(TLoginText::QuestionWrong, TMsgCaption::Warning, TLoginField::Password);
            return {TResult{true, TLoginText::QuestionChanged, TMsgKind::Info}, TMsgCaption::Info,
                    TLoginField::None};
        }
        TQuery q(
            FDm.ADOCon(),
            QStringLiteral("SELECT UserPassWord, UserWenTi, UserDaan FROM ZlUserInfo WHERE UserCode=:sCode"));
        q.Bind("sCode", code).Exec();
        if (!q.Next() || !SameSecret(q.Value("UserPassWord"), password) ||
            !SameQuestion(q.Value("UserWenTi"), oldQuestion) || !SameSecret(q.Value("UserDaan"), oldAnswer))
            return Refuse(TLoginText::QuestionWrong, TMsgCaption::Warning, TLoginField::Password);
        TQuery(FDm.ADOCon(), QStringLiteral("UPDATE ZlUserInfo SET UserWenTi=:sWenTi, UserDaan=:sDaan "
                                            "WHERE UserCode=:sCode"))
            .Bind("sWenTi", newQuestionText.trimmed())
            .Bind("sDaan", newAnswerStored)
            .Bind("sCode", code)
            .Exec();
    } catch (const TDbError &e) {
        return DbFailure(FDm, e, QString());
    }
    return {TResult{true, TLoginText::QuestionChanged, TMsgKind::Info}, TMsgCaption::Info, TLoginField::None};
}
