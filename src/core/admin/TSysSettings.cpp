/*
 * Moves the settings dialogs' values between their structs and two stores: the company row of
 * ZlCompany, read and written through Tdm queries, and the ini file that TSysSetIni::PathIn gives
 * for the program folder. Each Save checks its input first and only then writes. When an optional
 * focus is given, a refusal names the control to correct through it. Ini writes go through
 * WriteKeys, which reports the first key that cannot be written. Decimal places are kept in the
 * ini as patterns such as "0.00"; DecimalsOf turns a pattern into a count and PatternOf turns the
 * count back.
 */
#include "TSysSettings.h"

#include "../datastore/TQuery.h"
#include "../catalogue/TSchema.h"
#include "../shell/TTransactionGuard.h"
#include "../datastore/TIniFile.h"
#include "../shell/TSysSetIni.h"
#include "../shell/Tdm.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <algorithm>

namespace TSysSettings {

namespace {

using TKeyValues = QList<QPair<QString, QString>>;

// Writes the keys in the order given and stops at the first that cannot be written, so a
// failure is never reported as saved.
TResult WriteKeys(const QString &appPath, const QString &section, const TKeyValues &values,
                  const QString &done) {
    // Keys written before a failing one stay written. The failure text names the file that could
    // not be written.
    TIniFile ini(TSysSetIni::PathIn(appPath));
    for (const auto &kv : values)
        if (!ini.WriteString(section, kv.first, kv.second))
            return TResult::Fail(
                QStringLiteral("保存失败，错误信息：不能写入配置文件 %1。").arg(ini.FileName()));
    return {true, done, TMsgKind::Info};
}

// The ini's on/off texts, "1" and "0", which ReadSwitches reads back as non-zero or zero integers.
QString Flag(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

TResult ReadCompany(Tdm &dm, TCompany &company) {
    // Cleared first so that an empty table leaves every text empty.
    company = {};
    try {
        TQuery q(dm.ADOCon(), QStringLiteral("SELECT * FROM ZlCompany"));
        q.Exec();
        // Only the first row is read; any further rows are ignored.
        if (q.Next()) {
            company.Name = q.Text("CompanyName");
            company.Addr = q.Text("CompanyAddr");
            company.Man = q.Text("CompanyMan");
            company.Phone = q.Text("CompanyPhone");
            company.Fax = q.Text("CompanyFax");
            company.Email = q.Text("CompanyEmail");
            company.YB = q.Text("CompanyYB");
            company.Url = q.Text("CompanyUrl");
            company.Note = q.Text("CompanyNote");
        }
    } catch (const TDbError &e) {
        // Cleared again so that a failure never leaves a half-read company behind.
        company = {};
        return TResult::Fail(QStringLiteral("错误：") + e.Text());
    }
    return TResult::Success();
}

// The empty-name test runs before the schema limits, so an empty name always gets its own message
// and the "edtName" focus.
TResult SaveCompany(Tdm &dm, const TCompany &company, QString *focus) {
    if (company.Name.trimmed().isEmpty()) {
        if (focus)
            *focus = QStringLiteral("edtName");
        return TResult::Warn(QStringLiteral("企业名称不能为空，这里将作为所有报表的标题信息打印。"));
    }
    // Each text is paired with its column, a caption for the message and the control to focus, in
    // form order. The first text the schema refuses decides the message and the focus. The texts
    // are checked trimmed, just as they are written.
    const struct {
        const QString &Text;
        const char *Column;
        const char *Caption;
        const char *Control;
    } texts[] = {{company.Name, "CompanyName", "企业名称", "edtName"},  {company.Addr, "CompanyAddr", "联系地址", "edtAddr"},
                 {company.Man, "CompanyMan", "联系人", "edtMan"},       {company.Phone, "CompanyPhone", "联系电话", "edtPhone"},
                 {company.Fax, "CompanyFax", "传真", "edtFax"},         {company.Email, "CompanyEmail", "电子邮箱", "edtEmail"},
                 {company.YB, "CompanyYB", "邮政编码", "edtYB"},        {company.Url, "CompanyUrl", "企业网址", "edtURL"},
                 {company.Note, "CompanyNote", "企业描述", "edtNote"}};
    for (const auto &t : texts)
        if (TResult r = TSchema::CheckText(QStringLiteral("ZlCompany"), QLatin1String(t.Column),
                                           QString::fromUtf8(t.Caption), t.Text.trimmed());
            !r) {
            if (focus)
                *focus = QLatin1String(t.Control);
            return r;
        }
    try {
        TTransactionGuard guard(dm);
        // The table holds the one company row; it is created when missing.
        TQuery count(dm.ADOCon(), QStringLiteral("SELECT COUNT(*) FROM ZlCompany"));
        count.Exec();
        // A count query that returns no row is treated like a count of 0, which leads to the
        // INSERT.
        const bool empty = !count.Next() || count.Value(0).toInt() == 0;
        const QString sql =
            empty ? QStringLiteral("INSERT INTO ZlCompany (CompanyName, CompanyAddr, CompanyMan, "
                                   "CompanyPhone, CompanyFax, CompanyEmail, CompanyYB, CompanyUrl, "
                                   "CompanyNote) VALUES (:sName, :sAddr, :sMan, :sPhone, :sFax, "
                                   ":sEmail, :sYB, :sUrl, :sNote)")
                  : QStringLiteral("UPDATE ZlCompany SET CompanyName=:sName, CompanyAddr=:sAddr, "
                                   "CompanyMan=:sMan, CompanyPhone=:sPhone, CompanyFax=:sFax, "
                                   "CompanyEmail=:sEmail, CompanyYB=:sYB, CompanyUrl=:sUrl, "
                                   "CompanyNote=:sNote");
        // Both statements use the same nine parameter names, so one Bind chain serves either
        // statement.
        TQuery q(dm.ADOCon(), sql);
        q.Bind("sName", company.Name.trimmed())
            .Bind("sAddr", company.Addr.trimmed())
            .Bind("sMan", company.Man.trimmed())
            .Bind("sPhone", company.Phone.trimmed())
            .Bind("sFax", company.Fax.trimmed())
            .Bind("sEmail", company.Email.trimmed())
            .Bind("sYB", company.YB.trimmed())
            .Bind("sUrl", company.Url.trimmed())
            .Bind("sNote", company.Note.trimmed())
            .Exec();
        guard.Commit();
    } catch (const TDbError &e) {
        return TResult::Fail(QStringLiteral("保存失败，错误信息：") + e.Text());
    }
    // Focus is cleared only on success; a refusal leaves it naming the control to correct.
    if (focus)
        focus->clear();
    return {true, QStringLiteral("保存成功。"), TMsgKind::Info};
}

// Example: "0.00" has its dot at index 1, giving 4 - 2 = 2 places. "0" has no dot and gives its
// length, 1. "" gives 0, and a pattern with nine zeros after the dot is held to 8.
int DecimalsOf(const QString &pattern) {
    const qsizetype dot = pattern.indexOf(QLatin1Char('.'));
    const qsizetype n = dot < 0 ? pattern.size() : pattern.size() - (dot + 1);
    return int(std::clamp<qsizetype>(n, 0, MaxDecimals));
}

// Counts outside 0..8 are bounded first. PatternOf(-1) gives "0." and PatternOf(3) gives "0.000",
// and DecimalsOf of the result returns the bounded count.
QString PatternOf(int decimals) {
    return QStringLiteral("0.") + QString(qBound(0, decimals, MaxDecimals), QLatin1Char('0'));
}

TDecimals ReadDecimals(const QString &appPath) {
    const TIniFile ini(TSysSetIni::PathIn(appPath));
    TDecimals d;
    // A missing PriceSet reads as "0.00", that is 2 places. MoneySet below has the same default.
    d.Price =
        DecimalsOf(ini.ReadString(TSysSetIni::SecFloat, QStringLiteral("PriceSet"), QStringLiteral("0.00")));
    // The form's own default for quantities: no decimals.
    d.Count = DecimalsOf(TSysSetIni::CountSetForSettingsForm(appPath));
    d.Money =
        DecimalsOf(ini.ReadString(TSysSetIni::SecFloat, QStringLiteral("MoneySet"), QStringLiteral("0.00")));
    return d;
}

// Each count is stored as a full pattern such as "0.00", never as a bare number.
TResult SaveDecimals(const QString &appPath, const TDecimals &decimals) {
    return WriteKeys(appPath, TSysSetIni::SecFloat,
                     {{QStringLiteral("PriceSet"), PatternOf(decimals.Price)},
                      {QStringLiteral("CountSet"), PatternOf(decimals.Count)},
                      {QStringLiteral("MoneySet"), PatternOf(decimals.Money)}},
                     QStringLiteral("保存成功"));
}

TSwitches ReadSwitches(const QString &appPath) {
    const TIniFile ini(TSysSetIni::PathIn(appPath));
    // Any non-zero integer turns a switch on, and a missing key reads as 0, which is off.
    auto on = [&ini](const char *key) {
        return ini.ReadInteger(TSysSetIni::SecSys, QLatin1String(key), 0) != 0;
    };
    TSwitches s;
    s.OutIfTip = on("OutIfTip");
    s.IfZeroStock = on("IfZeroStock");
    s.NoOutStock = on("NoOutStock");
    s.StartWarning = on("StartWarning");
    s.IfLogin = on("IfLogin");
    s.AutoBackup = on("AutoBackup");
    // LastPrice alone defaults to 1, so a missing key means on.
    s.LastPrice = ini.ReadInteger(TSysSetIni::SecSys, QStringLiteral("LastPrice"), 1) != 0;
    return s;
}

TResult SaveSwitches(const QString &appPath, const TSwitches &s) {
    QList<QPair<QString, QString>> keys = {{QStringLiteral("OutIfTip"), Flag(s.OutIfTip)},
                                           {QStringLiteral("IfZeroStock"), Flag(s.IfZeroStock)},
                                           {QStringLiteral("NoOutStock"), Flag(s.NoOutStock)},
                                           {QStringLiteral("StartWarning"), Flag(s.StartWarning)},
                                           {QStringLiteral("IfLogin"), Flag(s.IfLogin)},
                                           {QStringLiteral("AutoBackup"), Flag(s.AutoBackup)}};
    // On by default: the key is written once it is turned off, and kept up to date from then on.
    const QString lastPrice = QStringLiteral("LastPrice");
    // Example: with the key absent and LastPrice on, nothing is written for it and the next read
    // still gives on through the default. Turning it off writes "0", and once the key exists each
    // save writes "1" or "0".
    if (!s.LastPrice || TIniFile(TSysSetIni::PathIn(appPath)).ValueExists(TSysSetIni::SecSys, lastPrice))
        keys.append({lastPrice, Flag(s.LastPrice)});
    return WriteKeys(appPath, TSysSetIni::SecSys, keys, QStringLiteral("保存成功"));
}

TServer ReadServer(const QString &appPath) {
    // LinkFlag 1 means the local server; any other value counts as another server.
    const TSysSetIni::TServerCfg cfg = TSysSetIni::ReadServerCfg(appPath);
    return {cfg.LinkFlag == 1, cfg.ServerIP, cfg.ServerPort, cfg.LoginNetName,
            cfg.PWD,           cfg.SSLMode,  cfg.SSLRootCert};
}

TResult SaveServer(const QString &appPath, const TServer &server, QString *focus) {
    // Sets focus when a pointer is given and returns a warning. Nothing is written after a
    // refusal.
    auto refuse = [focus](const QString &text, const char *control) {
        if (focus)
            *focus = QLatin1String(control);
        return TResult::Warn(text);
    };
    const QString ip = server.ServerIP.trimmed();
    const QString port = server.ServerPort.trimmed();
    const QString user = server.LoginNetName.trimmed();
    // The connection falls back to the standard port on a bad one, which would reach another
    // server than the one typed.
    bool inHosts = false;
    // Problem also reports through inHosts which box is to blame: the address box when it is true,
    // the port box otherwise.
    if (const QString problem = TServerAddress::Problem(ip, port, &inHosts); !problem.isEmpty())
        return refuse(problem, inHosts ? "edtIP" : "edtPort");
    if (user.isEmpty())
        return refuse(QStringLiteral("数据库用户名不能为空。默认为：") + TSysSetIni::DefaultLoginName, "edtName");
    // KnownMode gives the form of the mode that is stored, or an empty text for an unknown mode.
    // What is written as SSLMode is that form, not the text as given.
    const QString mode = TServerTls::KnownMode(server.SSLMode);
    if (mode.isEmpty())
        return refuse(TServerTls::UnknownModeText(server.SSLMode), "cbSSLMode");
    const QString cert = server.SSLRootCert.trimmed();
    if (const QString problem = TServerTls::RootCertProblem(cert); !problem.isEmpty())
        return refuse(problem, "edtSSLRootCert");
    // A relative certificate path is resolved against the program folder; an absolute one is kept
    // as it is by QDir::absoluteFilePath. An empty certificate skips this test.
    if (!cert.isEmpty() && !QFileInfo(QDir(appPath).absoluteFilePath(cert)).isFile())
        return refuse(QStringLiteral("CA证书文件“%1”不存在。").arg(QDir(appPath).absoluteFilePath(cert)),
                      "edtSSLRootCert");
    // Focus is cleared once all checks pass, before the write, so a failed write leaves it empty.
    if (focus)
        focus->clear();
    // LinkFlag gets "1" for local and "2" otherwise, which ReadServer reads back as local only for
    // 1.
    return WriteKeys(appPath, TSysSetIni::SecServer,
                     {{QStringLiteral("LinkFlag"), server.Local ? QStringLiteral("1") : QStringLiteral("2")},
                      {QStringLiteral("ServerIP"), ip},
                      {QStringLiteral("ServerPort"), port},
                      {QStringLiteral("LoginNetName"), user},
                      {QStringLiteral("PWD"), server.PWD.trimmed()},
                      {QStringLiteral("SSLMode"), mode},
                      {QStringLiteral("SSLRootCert"), cert}},
                     QStringLiteral("服务器配置信息保存成功，请重新启动本软件。"));
}

// An empty choice gives an empty value. With appPath "/app", "/app/certs/ca.pem" becomes
// "certs/ca.pem", while "/etc/ca.pem" would become "../etc/ca.pem" and so keeps its full path.
// relativeFilePath returns an absolute path when no relative one exists, and that case also keeps
// the full path.
QString RootCertForIni(const QString &appPath, const QString &chosen) {
    if (chosen.isEmpty())
        return {};
    const QString file = QFileInfo(chosen).absoluteFilePath();
    const QString relative = QDir(appPath).relativeFilePath(file);
    return relative.startsWith(QLatin1String("../")) || QDir::isAbsolutePath(relative) ? file : relative;
}

} // namespace TSysSettings
