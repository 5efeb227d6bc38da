/*
 * Turns a database failure into a sentence for the user by running its engine code, then its text,
 * down one ordered table of cases. KindOf picks the kind, SentenceOf finds its sentence, and
 * Describe joins that sentence with the engine's own words on a detail line. Where no case fits,
 * Describe falls back to the bare text or NoReasonText, so the result is never empty. EngineText
 * and WithDetail serve callers that build the message themselves, such as TConnectionKeeper.
 */
#include "TDbErrors.h"

#include <QSqlError>

namespace TDbErrors {

namespace {

// Every pattern is compiled from UTF-8 and ignores case, so 'Connection Refused' matches as
// 'connection refused' does.
QRegularExpression Rx(const char *pattern) {
    return QRegularExpression(QString::fromUtf8(pattern), QRegularExpression::CaseInsensitiveOption);
}

} // namespace

// The table is a function-local static built once on first call; a new case must go where no
// earlier case's text can catch it first.
const QList<TCase> &Cases() {
    // The first case that matches decides: codes are looked at before texts, and the more
    // particular texts come first (a refused pg_hba line before a failed login).
    static const QList<TCase> cases = {
        {TKind::ConnectionLost,
         {"08000", "08003", "08006", "57P01", "57P02"},
         Rx("server closed the connection|terminating connection|no connection to the server|connection not open|"
            "database not open|could not receive data from server|could not send data to server|"
            "connection to server was lost|connection pointer is null|"
            "SSL connection has been closed unexpectedly|SSL SYSCALL error: EOF detected"),
         ConnectionLostText},
        {TKind::NotAllowedHere,
         {},
         Rx("no pg_hba\\.conf entry"),
         QStringLiteral("数据库服务器不接受本机的登录：服务器的 pg_hba.conf 中没有为本机所在的网络开放密码登录，请联系管理员。")},
        // The encrypted connection's failures, looked at before an unreachable server: libpq puts
        // the refusal of another address of the same name (localhost's ::1) before them.
        {TKind::TlsHostName,
         {},
         Rx("server certificate for .* does not match host name|"
            "could not get server's host name from server certificate"),
         QStringLiteral("加密连接失败：服务器证书上的名称与要连接的服务器名或IP不符。请在服务器连接设置中填写证书上的"
                        "服务器名，或请管理员重新签发包含这个名称的服务器证书。")},
        {TKind::TlsUntrusted,
         {},
         Rx("certificate verify failed|unable to get local issuer certificate|self[- ]signed certificate|"
            "certificate has expired"),
         QStringLiteral("加密连接失败：服务器证书没有通过验证（不是由 CA证书文件中的证书颁发机构签发的，或已过期）。"
                        "请确认服务器连接设置中的 CA证书文件是管理员提供的那一个。")},
        {TKind::TlsNotOffered,
         {},
         Rx("server does not support SSL"),
         QStringLiteral("加密连接失败：数据库服务器没有开启加密连接（SSL），而本机的加密方式要求加密。请管理员在服务器上"
                        "开启 SSL，或在服务器连接设置中改变加密方式。")},
        {TKind::TlsNoRootCert,
         {},
         Rx("root certificate file .* does not exist|could not read root certificate file"),
         QStringLiteral("加密连接失败：找不到或不能读取用来验证服务器证书的 CA证书文件。请在服务器连接设置中选择管理员"
                        "提供的 CA证书文件。")},
        {TKind::Tls,
         {},
         Rx("SSL error|SSL negotiation|SSL handshake"),
         QStringLiteral("加密连接失败：不能与数据库服务器建立加密连接。请检查服务器连接设置中的加密方式和 CA证书文件，"
                        "或请管理员检查服务器的证书设置。")},
        {TKind::Login,
         {"28P01", "28000"},
         Rx("password authentication failed|role \".*\" does not exist|no password supplied|authentication failed"),
         QStringLiteral("登录数据库服务器失败：数据库用户名或密码不正确。")},
        {TKind::DatabaseMissing,
         {"3D000"},
         Rx("database \".*\" does not exist"),
         QStringLiteral("数据库服务器上没有这个账套的数据库，请确认账套名称，或请管理员在服务器上建立该账套。")},
        {TKind::TooManyConnections,
         {"53300"},
         Rx("too many clients|remaining connection slots are reserved|too many connections"),
         QStringLiteral("数据库服务器的连接数已满，请稍后再试，或请管理员调大服务器的 max_connections。")},
        {TKind::ServerStopping,
         {"57P03"},
         Rx("the database system is (shutting down|starting up|in recovery mode)|not yet accepting connections"),
         QStringLiteral("数据库服务器正在关闭或正在启动，请稍后再试。")},
        {TKind::Unreachable,
         {"08001"},
         Rx("connection refused|could not connect to server|could not translate host name|timeout expired|"
            "no route to host|network is unreachable|name or service not known|connection timed out|"
            "temporary failure in name resolution|on socket .* failed: no such file or directory"),
         QStringLiteral("连接不到数据库服务器：服务器名或端口不对，或服务器没有运行，或被防火墙挡住了。")},
        {TKind::DiskFull,
         {"53100", "13"},
         Rx("no space left on device|could not extend file|database or disk is full"),
         QStringLiteral("数据库的磁盘空间已满，这次操作没有保存。请管理员清理出磁盘空间后再试。")},
        {TKind::LockWait,
         {"55P03"},
         Rx("lock timeout|could not obtain lock"),
         QStringLiteral("要修改的数据正被其他工作站占用，等待超时，这次操作没有完成。请稍后再试。")},
        {TKind::Conflict,
         {"40001", "40P01"},
         Rx("could not serialize access|deadlock detected"),
         QStringLiteral("其他工作站同时修改了相同的数据，这次操作没有完成，已全部撤销。请再操作一次。")},
        {TKind::Timeout,
         {"57014"},
         Rx("canceling statement due to statement timeout"),
         QStringLiteral("数据库操作超时，已被取消，请稍后再试。")},
        {TKind::NoPermission,
         {"42501"},
         Rx("permission denied|must be owner of"),
         QStringLiteral("登录数据库的用户没有做这项操作的权限，请联系管理员。")},
        {TKind::FileLocked,
         {"5", "6"},
         Rx("database is locked|database table is locked"),
         QStringLiteral("账套文件正被其他程序使用（已锁定），请稍后再试。")},
    };
    return cases;
}

// The code pass runs over the whole table before any text is tried, so a code decides even when an
// earlier case's text would also match. For example, code '53300' gives TooManyConnections; an
// empty code with the text 'FATAL: password authentication failed for user' falls to the text pass
// and gives Login; when both are empty the result is None.
TKind KindOf(const QString &code, const QString &engineText) {
    const QString c = code.trimmed();
    if (!c.isEmpty())
        for (const TCase &k : Cases())
            if (k.Codes.contains(c))
                return k.Kind;
    if (!engineText.isEmpty())
        for (const TCase &k : Cases())
            if (k.Pattern.match(engineText).hasMatch())
                return k.Kind;
    return TKind::None;
}

// None, or any kind without a row, gives an empty string, which Describe treats as having no
// sentence.
QString SentenceOf(TKind kind) {
    for (const TCase &k : Cases())
        if (k.Kind == kind)
            return k.Sentence;
    return {};
}

namespace {

// simplified turns the newline and the indentation before a hint into single spaces and trims both
// ends.
QString OneLine(const QString &text) {
    // libpq writes a hint on a second, indented line; a box shows it better after the first.
    return text.simplified();
}

} // namespace

QString EngineText(const QSqlError &error) {
    // The driver's label ("QPSQL: Unable to connect", translated or not) says nothing the
    // sentence does not; the engine's own words are the useful part.
    const QString engine = OneLine(error.databaseText());
    // When the engine gave no text, the driver's text stands in, so the result is empty only when
    // both are.
    return engine.isEmpty() ? OneLine(error.driverText()) : engine;
}

// The detail is left off when it is empty or the same as the sentence; otherwise it follows on a
// second line after DetailPrefix.
QString WithDetail(const QString &sentence, const QString &engineText) {
    const QString detail = OneLine(engineText);
    if (detail.isEmpty() || detail == sentence)
        return sentence;
    return sentence + QLatin1Char('\n') + DetailPrefix + detail;
}

// A recognised failure gets its sentence with the engine text as detail; an unrecognised one shows
// the engine text alone, and with no text at all NoReasonText.
QString Describe(const QString &code, const QString &engineText) {
    const QString sentence = SentenceOf(KindOf(code, engineText));
    if (!sentence.isEmpty())
        return WithDetail(sentence, engineText);
    const QString text = OneLine(engineText);
    return text.isEmpty() ? NoReasonText : text;
}

// Prefers the engine's databaseText; the driver text is used only when the engine said nothing.
QString Describe(const QSqlError &error) {
    const QString engine = OneLine(error.databaseText());
    if (!engine.isEmpty())
        return Describe(error.nativeErrorCode(), engine);
    // Only the driver spoke: its label goes on the detail line under a sentence of ours.
    const QString driver = OneLine(error.driverText());
    // Classifies on the driver's label, so a label containing 'connection not open' still maps to
    // ConnectionLost.
    const QString sentence = SentenceOf(KindOf(error.nativeErrorCode(), driver));
    return WithDetail(sentence.isEmpty() ? NoReasonText : sentence, driver);
}

} // namespace TDbErrors
