#pragma once

#include "../datastore/TResult.h"
#include "../shell/TPasswordRule.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class Tdm;

// One row of ZlUserInfo.
struct TUserRow {
    QString Code;
    QString Name;
    QString Note;
    int UseState = 1;
    QString WenTi; // the answer and the password stay with the database: only their hashes are kept
};

// What the operator edit dialog holds when 保存 is pressed.
struct TUserInput {
    QString Code;
    QString Name;
    QString Password1;
    QString Password2;
    QString State; // "使用", "停用", or empty when nothing is chosen
    QString Note;
    QString WenTi;
    QString Daan;
};

// The control of the edit dialog a refusal sends the user to.
enum class TUserField { None, Code, Name, WenTi, Daan, Password2, State };

// The controls of the password change a refusal sends the user to.
enum class TPasswordField { None, CurrentUser, OldPassword, NewPassword2 };

namespace TUsers {

inline const QString StateInUse = QStringLiteral("使用");
inline const QString StateStopped = QStringLiteral("停用");
inline constexpr int CodeMaxLength = 10;
inline constexpr int NameMaxLength = 20;
inline constexpr int PasswordMaxLength = TPasswordRule::MaxLength;
inline constexpr int NoteMaxLength = 255;
inline constexpr int WenTiMaxLength = 50;
inline constexpr int DaanMaxLength = 50;

// The password-recovery questions the lists offer, in their order.
const QStringList &RecoveryQuestions();
// "使用" for UseState 1, "停用" otherwise.
QString StateText(int useState);

// Characters the code and the password edits accept (the control keys Backspace, Tab and Enter
// are the edit's own business).
bool IsCodeChar(QChar c);
bool IsPasswordChar(QChar c);
// The same as patterns of whole texts, for the edits' validators (pasted text obeys them too).
inline const QString CodePattern = QStringLiteral("[A-Za-z0-9]*");
inline const QString &PasswordPattern = TPasswordRule::Pattern;
inline const QString IllegalCodeText = QStringLiteral("非法的用户编号。");
inline const QString IllegalPasswordText = QStringLiteral("非法的密码字符。");

// Every operator, ordered by code. Throws TDbError.
QList<TUserRow> List(Tdm &dm);
// The operator with that code. Throws TDbError.
std::optional<TUserRow> Find(Tdm &dm, const QString &code);

// The row the edit dialog opens on; a warning when the operator is gone.
TResult ReadForEdit(Tdm &dm, const QString &code, TUserRow &row);

// The checks of 保存 in the edit dialog, in their order; focus names the control to go to.
TResult Check(Tdm &dm, const TUserInput &input, bool isNew, TUserField *focus = nullptr);

// Saves a new operator and one rights row per catalogue row, all not allowed, in one
// transaction. Runs Check first. Success carries the info text.
TResult Add(Tdm &dm, const TUserInput &input, TUserField *focus = nullptr);
// Saves the changes to an existing operator; empty passwords, question and answer keep the
// stored ones. Runs Check first. Success carries the info text.
TResult Change(Tdm &dm, const TUserInput &input, TUserField *focus = nullptr);

// Deletes the operator and his rights rows in one transaction. Success carries the info text.
TResult Delete(Tdm &dm, const QString &code);

// The current operator's password change. loginPassword is the password the operator is known
// by this run (sUserPwd). Success carries the info text.
TResult ChangeCurrentPassword(Tdm &dm, const QString &code, const QString &loginPassword,
                              const QString &oldPassword, const QString &newPassword,
                              const QString &newPassword2, TPasswordField *focus = nullptr);

} // namespace TUsers
