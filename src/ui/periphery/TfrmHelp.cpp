/*
 * Shows the HTML manual in a QTextBrowser below a row of back, contents and open-in-browser
 * buttons. The constructor loads the index file if it exists; otherwise it disables the contents
 * and browser buttons and shows a message with the missing path. ShowTopic resolves a topic
 * against the index's folder and falls back to the index when the page is missing.
 * OpenInDesktopBrowser hands the current source to the desktop.
 */
#include "TfrmHelp.h"

#include "datastore/TMessages.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

TfrmHelp::TfrmHelp(const QString &indexFile, QWidget *parent)
    : TfrmPage(parent), FIndex(indexFile), FBrowser(new QTextBrowser(this)), FBack(new QToolButton(this)) {
    setObjectName(QStringLiteral("frmHelp"));
    setWindowTitle(QStringLiteral("系统帮助手册"));

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(6, 4, 6, 4);
    // Names, labels and adds each button to the bar, then returns it so the caller can keep a
    // pointer to the new button.
    const auto button = [bar](QToolButton *b, const char *name, const QString &caption) {
        b->setObjectName(QString::fromLatin1(name));
        b->setText(caption);
        b->setAccessibleName(caption);
        b->setAutoRaise(true);
        bar->addWidget(b);
        return b;
    };
    button(FBack, "btnBack", QStringLiteral("后退"));
    QToolButton *home = button(new QToolButton(this), "btnHome", QStringLiteral("目录"));
    QToolButton *browser = button(new QToolButton(this), "btnBrowser", QStringLiteral("用浏览器打开"));
    bar->addStretch(1);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addLayout(bar);
    lay->addWidget(FBrowser, 1);
    FBrowser->setObjectName(QStringLiteral("HelpBrowser"));
    FBrowser->setAccessibleName(windowTitle());
    FBrowser->setFrameShape(QFrame::NoFrame);
    // http and mailto go to the desktop; the manual's own pages stay here.
    FBrowser->setOpenExternalLinks(true);

    FBack->setEnabled(false);
    // Back follows the browser's history and is enabled only while there is a page to go back to.
    connect(FBrowser, &QTextBrowser::backwardAvailable, FBack, &QToolButton::setEnabled);
    connect(FBack, &QToolButton::clicked, FBrowser, &QTextBrowser::backward);
    connect(browser, &QToolButton::clicked, this, &TfrmHelp::OpenInDesktopBrowser);

    // 目录 is wired only when the index exists; otherwise it stays disabled.
    if (QFileInfo::exists(FIndex)) {
        connect(home, &QToolButton::clicked, this,
                [this] { FBrowser->setSource(QUrl::fromLocalFile(FIndex)); });
        FBrowser->setSource(QUrl::fromLocalFile(FIndex));
    } else {
        home->setEnabled(false);
        browser->setEnabled(false);
        FBrowser->setHtml(QStringLiteral("<h2>系统帮助手册</h2><p>找不到帮助文件 %1，请重新安装程序。</p>")
                              .arg(QFileInfo(FIndex).absoluteFilePath().toHtmlEscaped()));
    }
}

void TfrmHelp::ShowTopic(const QString &topic) {
    // Without the index there is no manual to navigate, so the missing-file message stays.
    if (!QFileInfo::exists(FIndex))
        return;
    // The topic is split at the first #: "purchase.html#ckjh" gives purchase.html in the index's
    // folder with fragment ckjh; with no #, the fragment is empty.
    QUrl page =
        QUrl::fromLocalFile(QFileInfo(FIndex).absoluteDir().filePath(topic.section(QLatin1Char('#'), 0, 0)));
    page.setFragment(topic.section(QLatin1Char('#'), 1));
    // A missing page falls back to the index, so an unknown topic still opens the manual.
    if (!QFileInfo::exists(page.toLocalFile()))
        page = QUrl::fromLocalFile(FIndex);
    FBrowser->setSource(page);
}

void TfrmHelp::OpenInDesktopBrowser() {
    const QUrl page = FBrowser->source();
    // An empty source, as after setHtml, gives nothing to hand over.
    if (page.isEmpty())
        return;
    if (!QDesktopServices::openUrl(page))
        ShowWarning(QStringLiteral("没有找到可以打开网页的浏览器，请在程序里阅读帮助手册。"));
}
