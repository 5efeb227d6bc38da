#pragma once

#include "../datastore/TResult.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

// The feedback mail to the maker's customer service: what the dialog checks, the mail it
// composes, and how it is sent. The mail server and its account are read from SysSet.ini
// (section Mail), never written in the program.
namespace TFeedbackMail {

struct TFeedback {
    QString Email;
    QString IM;
    QString Company;
    QString Phone;
    QString Download;
    QString Fax;
    QString Soft;
    QString Text;
};

struct TCheck {
    TResult Result;
    QString Box; // the edit to focus
};
// The checks in order, every field trimmed: mail address, download source, message.
TCheck Check(const TFeedback &f);

QString Subject();
// The HTML body: each field trimmed and escaped, line breaks of the message kept as <br>.
QString Body(const TFeedback &f);

// Where and as whom the mail goes.
struct TSettings {
    QString Url;      // smtp://host:port or smtps://host:port
    QString User;
    QString Password;
    QString From;
    QString To;
    int TimeoutSeconds = 30;
    bool Configured() const { return !Url.isEmpty() && !From.isEmpty() && !To.isEmpty(); }
};
TSettings ReadSettings(const QString &appPath);

// The whole message as sent: UTF-8, HTML, base64 body, encoded subject.
QByteArray Message(const TFeedback &f, const TSettings &s, const QDateTime &now);

// Sends a composed message; the widget layer and tests replace it.
class ISender {
public:
    virtual ~ISender() = default;
    virtual TResult Send(const TSettings &s, const QByteArray &message) = 0;
};
// libcurl SMTP (with TLS when the server offers it), bounded by the settings' timeout.
class TCurlSender : public ISender {
public:
    TResult Send(const TSettings &s, const QByteArray &message) override;
};

// The whole send: settings present, message composed, sent. The texts the dialog shows.
TResult SendFeedback(ISender &sender, const TSettings &s, const TFeedback &f, const QDateTime &now);
QString SentText();
QString SendingStatus();
QString ReadyStatus();
QString DoneStatus();

} // namespace TFeedbackMail
