// The feedback mail: checks in order, the body as composed, and the message as sent.
#include "periphery/TFeedbackMail.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimeZone>

using TFeedbackMail::TFeedback;
// Registers TFeedback with the meta-type system, so QTest::addColumn<TFeedback> and QFETCH can
// carry whole forms as row data.
Q_DECLARE_METATYPE(TFeedbackMail::TFeedback)

class TestFeedbackMail : public QObject {
    Q_OBJECT
private slots:
    // Each failing row empties the field under test and also the one checked after it, so only the
    // earlier check can give the expected message. Values made only of spaces, tabs or newlines
    // must count as empty.
    void checksInOrder_data() {
        QTest::addColumn<TFeedback>("feedback");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("box");
        // Email is the first field, Download the fifth and Text the eighth. The others stay empty
        // because nothing in these rows requires them.
        const TFeedback full{"a@b.cn", "", "", "", "网站", "", "", "问题"};
        TFeedback noMail = full, noDown = full, noText = full;
        noMail.Email = "  ";
        noMail.Download = "";
        noDown.Download = " \t";
        noDown.Text = "";
        noText.Text = "\n \n";
        QTest::newRow("mail address first") << noMail << "请正确输入您的邮箱地址。" << "edtEmail";
        QTest::newRow("then download source") << noDown << "请正确填上您是从那里下载到本软件。" << "edtDown";
        QTest::newRow("then the message") << noText << "请输入您要提交的问题留言，以便我们审核。" << "mmText";
        // A complete form gives an empty message and an empty box name, meaning there is nothing
        // to focus.
        QTest::newRow("complete") << full << "" << "";
    }
    void checksInOrder() {
        QFETCH(TFeedback, feedback);
        QFETCH(QString, message);
        QFETCH(QString, box);
        // Check returns both the result text and the name of the input box the page should focus,
        // and each is compared separately.
        const TFeedbackMail::TCheck c = TFeedbackMail::Check(feedback);
        QCOMPARE(c.Result.Message, message);
        QCOMPARE(c.Box, box);
    }

    // Email and Text are trimmed at both ends, and "<", ">" and "&" become entities in every
    // field. Both CRLF and LF inside Text turn into "<br>". Empty fields still appear with their
    // labels, e.g. the phone label followed directly by "<br>".
    void bodyEscapesAndKeepsLines() {
        const TFeedback f{" a@b.cn ", "12345", "<b>恒达</b> & 子", "", "网站", "", "进销存", " 第一行\r\n第二行 <script>\n第三行 "};
        QCOMPARE(TFeedbackMail::Body(f),
                 QStringLiteral("发送者邮件：a@b.cn<br>IM:12345<br>公司名称:&lt;b&gt;恒达&lt;/b&gt; &amp; 子<br>联系电话：<br>"
                                "从这里下载软件：网站<br>传真号码：<br>想要捅有的软件：进销存<br>"
                                "反馈的问题：第一行<br>第二行 &lt;script&gt;<br>第三行"));
    }

    void messageIsUtf8Html() {
        TFeedbackMail::TSettings s;
        s.Url = "smtp://mail.example.com";
        s.From = "wms@example.com";
        s.To = "service@example.com";
        const TFeedback f{"a@b.cn", "", "", "", "网站", "", "", "库存不对"};
        // A fixed time at an offset of 8 × 3600 seconds makes the Date header predictable: 1 March
        // 2026 09:05 is written "Sun, 01 Mar 2026 09:05:00 +0800".
        const QByteArray m = TFeedbackMail::Message(f, s, QDateTime(QDate(2026, 3, 1), QTime(9, 5), QTimeZone(8 * 3600)));
        QVERIFY(m.startsWith("Date: Sun, 01 Mar 2026 09:05:00 +0800\r\n"));
        QVERIFY(m.contains("Content-Type: text/html; charset=UTF-8\r\n"));
        // The subject is UTF-8 in base64 inside an encoded word, the form non-ASCII header text
        // needs.
        QVERIFY(m.contains(QByteArray("Subject: =?UTF-8?B?" + TFeedbackMail::Subject().toUtf8().toBase64() + "?=\r\n")));
        QVERIFY(m.contains("To: service@example.com\r\n"));
        // The body starts after the first empty line. indexOf finds the CRLF CRLF and +4 skips it,
        // then the line breaks inside the base64 are removed before decoding.
        const QByteArray body = QByteArray::fromBase64(m.mid(m.indexOf("\r\n\r\n") + 4).replace("\r\n", ""));
        QCOMPARE(QString::fromUtf8(body), "<html><body>" + TFeedbackMail::Body(f) + "</body></html>");
    }

    // Default settings carry no server URL, so SendFeedback must fail before reaching the sender.
    // The Called flag proves Send was never invoked, and the message must name the SmtpServer
    // setting.
    void sendWithoutServerIsAClearFailure() {
        struct TNever : TFeedbackMail::ISender {
            bool Called = false;
            TResult Send(const TFeedbackMail::TSettings &, const QByteArray &) override {
                Called = true;
                return {};
            }
        } sender;
        const TFeedback f{"a@b.cn", "", "", "", "网站", "", "", "问题"};
        const TResult r = TFeedbackMail::SendFeedback(sender, {}, f, QDateTime::currentDateTime());
        QVERIFY(!r);
        QVERIFY(r.Message.startsWith(QStringLiteral("邮件提交失败：")));
        QVERIFY(r.Message.contains("SmtpServer"));
        QVERIFY(!sender.Called);
    }

    // An address nobody answers: the send gives up within the timeout with the library's reason.
    void unreachableServerTimesOut() {
        TFeedbackMail::TSettings s;
        s.Url = "smtp://10.255.255.1:25";
        s.From = "wms@example.com";
        s.To = "service@example.com";
        // TimeoutSeconds bounds how long the send waits on the silent address.
        s.TimeoutSeconds = 2;
        TFeedbackMail::TCurlSender sender;
        QElapsedTimer t;
        t.start();
        const TResult r = TFeedbackMail::SendFeedback(sender, s, {"a@b.cn", "", "", "", "网站", "", "", "问题"},
                                                      QDateTime::currentDateTime());
        QVERIFY(!r);
        QVERIFY(r.Message.startsWith(QStringLiteral("邮件提交失败：")));
        // The 30-second limit stays far above the two-second timeout, so a slow machine does not
        // fail the case, yet it still catches a send that waits without bound.
        QVERIFY(t.elapsed() < 30000);
    }
};

QTEST_GUILESS_MAIN(TestFeedbackMail)
#include "tst_FeedbackMail.moc"
