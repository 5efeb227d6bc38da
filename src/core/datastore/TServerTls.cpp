/*
 * Checks and renders the TLS settings of a server connection. KnownMode normalizes a mode against
 * the fixed list from Modes(). Problem() returns the first refusal in the user's words, the mode
 * before the CA path. ConnectOptions() turns the settings into the driver's option string. An
 * unknown mode makes KnownMode empty, so ConnectOptions would write a bare "sslmode=" unless
 * Problem() was found empty first.
 */
#include "TServerTls.h"

namespace {

// A value of libpq's connect string: single-quoted, with backslash and quote escaped.
QString ConnValue(const QString &value) {
    QString s = value;
    // Backslashes are doubled before quotes are escaped, so the backslash added before a quote is
    // not doubled again: C:\a'b becomes 'C:\\a\'b'.
    s.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    s.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

} // namespace

const QList<TServerTls::TModeInfo> &TServerTls::Modes() {
    static const QList<TModeInfo> modes = {
        {QStringLiteral("disable"), QStringLiteral("不加密 (disable)")},
        {QStringLiteral("prefer"), QStringLiteral("尽量加密 (prefer)")},
        {QStringLiteral("require"), QStringLiteral("必须加密 (require)")},
        {QStringLiteral("verify-full"), QStringLiteral("加密并验证服务器 (verify-full)")},
    };
    return modes;
}

QString TServerTls::KnownMode(const QString &mode) {
    // " Require " becomes "require"; a mode that is blank after trimming counts as DefaultMode
    // ("prefer").
    const QString m = mode.trimmed().toLower();
    if (m.isEmpty())
        return DefaultMode;
    for (const TModeInfo &info : Modes())
        if (info.Value == m)
            return m;
    // Empty means unknown; Problem() and its callers treat that as a refusal.
    return {};
}

QString TServerTls::UnknownModeText(const QString &mode) {
    return QStringLiteral("加密方式 SSLMode=“%1”无效，只能是 disable（不加密）、prefer（尽量加密）、"
                          "require（必须加密）或 verify-full（加密并验证服务器）。")
        .arg(mode.trimmed());
}

QString TServerTls::RootCertProblem(const QString &path) {
    // The driver turns every ';' of its options into a space, quoted or not: such a name would
    // reach libpq as another file.
    if (path.contains(QLatin1Char(';')))
        return QStringLiteral("CA证书文件“%1”的路径中有分号（;），数据库驱动不能使用这样的路径。"
                              "请把证书文件放到路径中没有分号的文件夹中。")
            .arg(path);
    return {};
}

QString TServerTls::Problem() const {
    // Only one message is returned: a bad mode hides any problem with the CA path.
    if (KnownMode(Mode).isEmpty())
        return UnknownModeText(Mode);
    return RootCertProblem(RootCert);
}

QString TServerTls::ConnectOptions() const {
    QString options = QStringLiteral("sslmode=") + KnownMode(Mode);
    // An empty path adds no option, leaving libpq to find its own root certificate.
    if (!RootCert.isEmpty())
        options += QStringLiteral(";sslrootcert=") + ConnValue(RootCert);
    return options;
}
