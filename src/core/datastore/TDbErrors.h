#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>

class QSqlError;

// What a failed connection or statement means, in the user's words. One table for both engines:
// an engine's code (SQLSTATE on the server, the SQLite result code) or a piece of its text leads
// to a sentence; the engine's own text follows as a detail line for the administrator. A box
// built from these texts is never empty.
namespace TDbErrors {

enum class TKind {
    None,
    ConnectionLost,
    NotAllowedHere, // the server's pg_hba.conf has no line for this workstation
    TlsHostName,    // the server's certificate names another host than the one connected to
    TlsUntrusted,   // the server's certificate is not signed by the CA file (or has expired)
    TlsNotOffered,  // encryption asked for, the server has none
    TlsNoRootCert,  // the CA file to verify with is missing or unreadable
    Tls,            // any other failure of the encrypted connection
    Login,
    Unreachable,
    DatabaseMissing,
    TooManyConnections,
    ServerStopping,
    DiskFull,
    LockWait,
    Conflict, // serialization failure or deadlock
    Timeout,
    NoPermission,
    FileLocked,
};

struct TCase {
    TKind Kind;
    QStringList Codes;          // exact engine codes
    QRegularExpression Pattern; // on the engine's text, without regard to case
    QString Sentence;
};
const QList<TCase> &Cases();

inline const QString DetailPrefix = QStringLiteral("详细信息：");
// The sentence of a lost connection, and of one lost while a unit of work was running (its
// earlier statements went with the session: nothing of it is saved).
inline const QString ConnectionLostText =
    QStringLiteral("与数据库服务器的连接已断开，请检查网络和数据库服务器是否正常，恢复后再操作一次。");
inline const QString LostInTransactionText =
    QStringLiteral("与数据库服务器的连接已断开，这次操作没有完成，已全部撤销，没有保存任何内容。请在服务器恢复后重新操作。");
inline const QString LostAtCommitText =
    QStringLiteral("与数据库服务器的连接在保存时断开，不能确定这次操作是否已保存。请在服务器恢复后刷新数据查看。");
// When the engine said nothing at all.
inline const QString NoReasonText = QStringLiteral("数据库操作失败，数据库没有给出原因。");

TKind KindOf(const QString &code, const QString &engineText);
QString SentenceOf(TKind kind);
// The engine's own words on one line, without the driver's label.
QString EngineText(const QSqlError &error);
// Sentence and detail line; the engine text alone when the table has no sentence for it.
QString Describe(const QString &code, const QString &engineText);
QString Describe(const QSqlError &error);
// A sentence of the program (one of the texts above) with the engine's words as its detail.
QString WithDetail(const QString &sentence, const QString &engineText);

} // namespace TDbErrors
