/*
 * Builds and sends the customer feedback mail. Check tests the dialog's three required fields in
 * order and names the edit to focus. ReadSettings takes the SMTP server, account, addresses and
 * timeout from the Mail section of the settings file. Message composes the full mail, with an
 * encoded subject and a base64 HTML body from Body. SendFeedback runs the check, the configuration
 * test, composition and sending in that order through an ISender; TCurlSender uploads over SMTP
 * with libcurl, and each failure after the check gets the failure prefix and the alternative
 * contact text.
 */
#include "TFeedbackMail.h"

#include "../datastore/TIniFile.h"
#include "../shell/TMaker.h"
#include "../shell/TSysSetIni.h"

#include <QLocale>
#include <QUuid>
#include <curl/curl.h>
#include <cstring>

namespace TFeedbackMail {

namespace {
const QString FailPrefix = QStringLiteral("邮件提交失败：");

QString Alternatives() {
    return QStringLiteral("您也可以直接发邮件到 %1 或访问 %2 留言。").arg(TMaker::SupportMail, TMaker::WebAddress);
}

QString Escaped(const QString &text) {
    // The text is HTML-escaped before the breaks are turned into <br>, so the inserted tags are
    // not escaped themselves. CRLF is folded to LF first, so each line break gives exactly one
    // <br>.
    QString t = text.trimmed().toHtmlEscaped();
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return t;
}

// A header value in UTF-8 that any mail program decodes.
QByteArray Encoded(const QString &text) { return "=?UTF-8?B?" + text.toUtf8().toBase64() + "?="; }
} // namespace

// Only mail address, download source and message are required. The first empty one wins, and its
// Box names the widget to focus.
TCheck Check(const TFeedback &f) {
    if (f.Email.trimmed().isEmpty())
        return {TResult::Warn(QStringLiteral("请正确输入您的邮箱地址。")), QStringLiteral("edtEmail")};
    if (f.Download.trimmed().isEmpty())
        return {TResult::Warn(QStringLiteral("请正确填上您是从那里下载到本软件。")), QStringLiteral("edtDown")};
    if (f.Text.trimmed().isEmpty())
        return {TResult::Warn(QStringLiteral("请输入您要提交的问题留言，以便我们审核。")), QStringLiteral("mmText")};
    return {TResult::Success(), QString()};
}

QString Subject() { return QStringLiteral("岑渥进销存-客户留言邮件"); }

QString Body(const TFeedback &f) {
    const QStringList parts = {
        QStringLiteral("发送者邮件：") + Escaped(f.Email),    QStringLiteral("IM:") + Escaped(f.IM),
        QStringLiteral("公司名称:") + Escaped(f.Company),     QStringLiteral("联系电话：") + Escaped(f.Phone),
        QStringLiteral("从这里下载软件：") + Escaped(f.Download), QStringLiteral("传真号码：") + Escaped(f.Fax),
        QStringLiteral("想要捅有的软件：") + Escaped(f.Soft),  QStringLiteral("反馈的问题：") + Escaped(f.Text),
    };
    // The fields are joined with <br>, so each label starts its own line in the HTML body.
    return parts.join(QStringLiteral("<br>"));
}

TSettings ReadSettings(const QString &appPath) {
    const TIniFile ini(TSysSetIni::PathIn(appPath));
    const QString sec = QStringLiteral("Mail");
    TSettings s;
    s.Url = ini.ReadString(sec, QStringLiteral("SmtpServer"), QString()).trimmed();
    s.User = ini.ReadString(sec, QStringLiteral("SmtpUser"), QString()).trimmed();
    // The password is read untrimmed; the other values are trimmed.
    s.Password = ini.ReadString(sec, QStringLiteral("SmtpPassword"), QString());
    s.From = ini.ReadString(sec, QStringLiteral("From"), QString()).trimmed();
    s.To = ini.ReadString(sec, QStringLiteral("To"), TMaker::SupportMail).trimmed();
    bool ok = false;
    // A timeout that is not a number, or is zero or negative, keeps the default of 30 seconds.
    const int t = ini.ReadString(sec, QStringLiteral("Timeout"), QStringLiteral("30")).toInt(&ok);
    if (ok && t > 0)
        s.TimeoutSeconds = t;
    return s;
}

QByteArray Message(const TFeedback &f, const TSettings &s, const QDateTime &now) {
    QByteArray m;
    // Offset in minutes from UTC. Example: +480 gives "+0800"; -90 gives "-0130".
    const int offset = now.offsetFromUtc() / 60;
    const QString zone = QStringLiteral("%1%2%3")
                             .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                             .arg(qAbs(offset) / 60, 2, 10, QLatin1Char('0'))
                             .arg(qAbs(offset) % 60, 2, 10, QLatin1Char('0'));
    // The C locale keeps the day and month names in English whatever the user's locale is, as mail
    // date headers require.
    m += "Date: " + QLocale::c().toString(now, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss ")).toLatin1() + zone.toLatin1() +
         "\r\n";
    m += "From: " + s.From.toUtf8() + "\r\n";
    m += "To: " + s.To.toUtf8() + "\r\n";
    m += "Reply-To: " + s.From.toUtf8() + "\r\n";
    // A fresh random UUID makes each message's ID unique.
    m += "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + "@wms>\r\n";
    m += "Subject: " + Encoded(Subject()) + "\r\n";
    m += "MIME-Version: 1.0\r\n";
    m += "Content-Type: text/html; charset=UTF-8\r\n";
    m += "Content-Transfer-Encoding: base64\r\n\r\n";
    const QByteArray body = ("<html><body>" + Body(f) + "</body></html>").toUtf8().toBase64();
    // The base64 body is cut into lines of 76 characters, each ending in CRLF.
    for (qsizetype i = 0; i < body.size(); i += 76)
        m += body.mid(i, 76) + "\r\n";
    return m;
}

namespace {
struct TReadState {
    const QByteArray *Data;
    qsizetype Pos = 0;
};
// libcurl's read callback. It copies at most size × count bytes from the current position and
// advances it; returning 0 at the end of the data ends the upload.
size_t ReadMessage(char *buffer, size_t size, size_t count, void *user) {
    auto *st = static_cast<TReadState *>(user);
    const size_t n = qMin<size_t>(size * count, size_t(st->Data->size() - st->Pos));
    std::memcpy(buffer, st->Data->constData() + st->Pos, n);
    st->Pos += qsizetype(n);
    return n;
}
} // namespace

TResult TCurlSender::Send(const TSettings &s, const QByteArray &message) {
    // Global libcurl initialisation runs once per process through the local static, and a failure
    // is remembered for every later call.
    static const bool init = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!init)
        return TResult::Fail(QStringLiteral("邮件组件初始化失败。"));
    CURL *curl = curl_easy_init();
    if (!curl)
        return TResult::Fail(QStringLiteral("邮件组件初始化失败。"));
    const QByteArray url = s.Url.toUtf8(), user = s.User.toUtf8(), pw = s.Password.toUtf8();
    const QByteArray from = "<" + s.From.toUtf8() + ">", to = "<" + s.To.toUtf8() + ">";
    curl_slist *rcpt = curl_slist_append(nullptr, to.constData());
    TReadState st{&message};
    char error[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    if (!user.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, pw.constData());
    }
    // CURLUSESSL_TRY upgrades to TLS when the server offers it and otherwise continues
    // unencrypted.
    curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, ReadMessage);
    curl_easy_setopt(curl, CURLOPT_READDATA, &st);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // The connect phase is capped at 15 seconds even when the overall timeout is longer.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(qMin(s.TimeoutSeconds, 15)));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, long(s.TimeoutSeconds));
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    const CURLcode rc = curl_easy_perform(curl);
    // The recipient list and the handle are released before the result is examined, so no return
    // path keeps them.
    curl_slist_free_all(rcpt);
    curl_easy_cleanup(curl);
    if (rc != CURLE_OK)
        return TResult::Fail(error[0] ? QString::fromUtf8(error) : QString::fromUtf8(curl_easy_strerror(rc)));
    return TResult::Success();
}

TResult SendFeedback(ISender &sender, const TSettings &s, const TFeedback &f, const QDateTime &now) {
    // A failed field check is returned as it is, without the failure prefix, since nothing was
    // sent.
    if (const TCheck c = Check(f); !c.Result)
        return c.Result;
    if (!s.Configured())
        return TResult::Fail(FailPrefix + Alternatives() +
                             QStringLiteral("\n没有设置发送邮件的服务器（SysSet.ini 的 [Mail] 段：SmtpServer、From、To）。"));
    const TResult r = sender.Send(s, Message(f, s, now));
    if (!r)
        return TResult::Fail(FailPrefix + Alternatives() + QLatin1Char('\n') + r.Message);
    // Success carries the thank-you text as an Info message for the dialog to show.
    return {true, SentText(), TMsgKind::Info};
}

QString SentText() { return QStringLiteral("恭喜您！ 邮件已提交给岑渥软件科技客服中心，我们会尽快给您答复。"); }
QString SendingStatus() { return QStringLiteral("正在发送......"); }
QString ReadyStatus() { return QStringLiteral("就绪："); }
QString DoneStatus() { return QStringLiteral("发送完毕。"); }

} // namespace TFeedbackMail
