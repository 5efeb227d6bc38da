#pragma once

#include "../datastore/TResult.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class Tdm;

// The texts of the login dialog, the password recovery and the question change.
namespace TLoginText {
// Login refusals show a warning with this caption, not the usual "系统警告".
inline const QString Caption = QStringLiteral("提示");

inline const QString NoCode = QStringLiteral("请键入用户编码。");
inline const QString NoName = QStringLiteral("用户名称不能为空。");
inline const QString UnknownCode = QStringLiteral("此用户编码不存在。");
inline const QString Stopped = QStringLiteral("该用户已经被停用，请您联系管理员开通用户。");
inline const QString WrongPassword = QStringLiteral("登陆失败，验证用户和密码错误，请重新输入您的密码。");
inline const QString DbErrorPrefix = QStringLiteral("错误：");

inline const QString FindNoCode = QStringLiteral("请输入用户编码。");
inline const QString FindNoQuestion = QStringLiteral("请输入密码提示问题。");
inline const QString FindNoAnswer = QStringLiteral("请输入密码提示答案。");
inline const QString FindOk = QStringLiteral("密码已重新设置，请用新密码登录。");
inline const QString FindNoNewPassword = QStringLiteral("请输入新密码。");
inline const QString FindNewDiffer = QStringLiteral("两次输入的新密码不一致，请重新输入。");
inline const QString FindNewTooLong = QStringLiteral("新密码不能超过 %1 个字符。");
inline const QString FindNewIllegal = QStringLiteral("非法的密码字符。");
// After this many wrong passwords in a row for one code, each further try waits.
inline constexpr int FailsBeforeWait = 5;
inline constexpr int WaitSeconds = 30;
inline const QString TooManyFails = QStringLiteral("该用户连续 %1 次登陆失败，为安全起见请等待 %2 秒后再试。");
inline const QString FindFailed = QStringLiteral("密码找回失败，请正确填入您的信息。");
inline const QString FindErrorPrefix = QStringLiteral("找回失败：");

inline const QString NoOperator =
    QStringLiteral("当前的操作员为空，不能操作，请关闭该窗口或退出软件重新登陆再重试。");
inline const QString QuestionChanged = QStringLiteral("新的密码提示问题修改成功，请您记住新的内容。");
inline const QString QuestionWrong = QStringLiteral("密码或密码提示问题错误，请重新输入。");

// The recovery questions the lists offer, in this order; any other text may be typed.
inline const QStringList Questions = {
    QStringLiteral("我最爱的人是谁"),     QStringLiteral("我爸爸的名字是什么"),
    QStringLiteral("我妈妈的名字是什么"), QStringLiteral("我的家乡在那里"),
    QStringLiteral("我的生日是多少"),     QStringLiteral("我小学的名字是什么"),
    QStringLiteral("我大学的名字是什么"), QStringLiteral("我配偶的名字是什么"),
    QStringLiteral("我的小学老师是谁"),   QStringLiteral("我的中学老师是谁"),
};
} // namespace TLoginText

// The edit a refusal sends the focus to.
enum class TLoginField { None, Code, Name, Password, Question, Answer, NewPassword, NewPassword2 };

// What a login step tells its dialog: the result (a success may carry a message to show), the
// caption of its box and where the focus goes.
struct TLoginReply {
    TResult Result;
    QString Caption;
    TLoginField Focus = TLoginField::None;
};

struct TLoginOperator {
    QString Code;
    QString Name;
};

// The start values of the login dialog.
struct TLoginStart {
    QString Code;
    bool FillNames = false; // fill the name list at once
};

// Login, password recovery and the change of the recovery question, on the shared connection.
// Every text handed in is trimmed first. Passwords and recovery answers compare exactly, letter
// case included, whatever the columns' collation; codes and questions compare as the database
// compares texts (without regard to case).
class TLogin {
public:
    explicit TLogin(Tdm &dm);

    // From IfLogin: the last operator code, or "admin" with the name list filled.
    TLoginStart StartValues() const;

    // Every operator in the order the database returns them. Empty on a database error: the
    // login itself then reports it.
    QList<TLoginOperator> Operators() const;
    // The operator of the code with stored code and name trimmed; nothing when there is none or
    // on a database error.
    std::optional<TLoginOperator> FindByCode(const QString &code) const;

    // The checks in order; success sets sUserCode, sUserName, sUserPwd and writes the code as
    // SysSet/LastLoginUser. name is the name the dialog shows. Wrong passwords are counted per
    // code: after FailsBeforeWait in a row each further try waits WaitSeconds after the last.
    TLoginReply Login(const QString &code, const QString &name, const QString &password) const;

    // The stored question of the code for the recovery dialog; nothing when not found or on error.
    std::optional<QString> QuestionOf(const QString &code) const;
    // Sets a new password when code, question and answer match (the stored one cannot be shown:
    // only its hash is kept). The new password is typed twice.
    TLoginReply FindPassword(const QString &code, const QString &question, const QString &answer,
                             const QString &newPassword, const QString &newPassword2) const;

    // "admin)超级管理员": the current operator as the question change shows it.
    QString OperatorText() const;
    // The code of such a text: what stands before the first ")", trimmed.
    static QString OperatorCode(const QString &operatorText);
    // Changes question and answer of the operator when password, old question and old answer match.
    TLoginReply ChangeQuestion(const QString &operatorText, const QString &password,
                               const QString &oldQuestion, const QString &oldAnswer,
                               const QString &newQuestion, const QString &newAnswer) const;

private:
    Tdm &FDm;
};
