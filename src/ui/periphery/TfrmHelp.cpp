#include "TfrmHelp.h"

#include "datastore/TMessages.h"

#include <QDesktopServices>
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

    auto *home = new QToolButton(this);
    auto *browser = new QToolButton(this);
    const QList<QPair<QToolButton *, QString>> buttons = {
        {FBack, QStringLiteral("后退")}, {home, QStringLiteral("目录")}, {browser, QStringLiteral("用浏览器打开")}};
    const QStringList names = {QStringLiteral("btnBack"), QStringLiteral("btnHome"), QStringLiteral("btnBrowser")};
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(6, 4, 6, 4);
    for (int i = 0; i < buttons.size(); ++i) {
        QToolButton *b = buttons[i].first;
        b->setObjectName(names[i]);
        b->setText(buttons[i].second);
        b->setAccessibleName(buttons[i].second);
        b->setAutoRaise(true);
        bar->addWidget(b);
    }
    bar->addStretch(1);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addLayout(bar);
    lay->addWidget(FBrowser, 1);
    FBrowser->setObjectName(QStringLiteral("HelpBrowser"));
    FBrowser->setAccessibleName(windowTitle());
    FBrowser->setFrameShape(QFrame::NoFrame);
    FBrowser->setOpenExternalLinks(true); // http and mailto go to the desktop; the manual's own pages stay here

    FBack->setEnabled(false);
    connect(FBrowser, &QTextBrowser::backwardAvailable, FBack, &QToolButton::setEnabled);
    connect(FBack, &QToolButton::clicked, FBrowser, &QTextBrowser::backward);
    connect(browser, &QToolButton::clicked, this, &TfrmHelp::OpenInDesktopBrowser);

    if (QFileInfo::exists(FIndex)) {
        connect(home, &QToolButton::clicked, this, [this] { FBrowser->setSource(QUrl::fromLocalFile(FIndex)); });
        FBrowser->setSource(QUrl::fromLocalFile(FIndex));
    } else {
        home->setEnabled(false);
        browser->setEnabled(false);
        FBrowser->setHtml(QStringLiteral("<h2>系统帮助手册</h2><p>找不到帮助文件 %1，请重新安装程序。</p>")
                              .arg(QFileInfo(FIndex).absoluteFilePath().toHtmlEscaped()));
    }
}

void TfrmHelp::OpenInDesktopBrowser() {
    QUrl page = FBrowser->source();
    if (page.isEmpty())
        return;
    if (!QDesktopServices::openUrl(page))
        ShowWarning(QStringLiteral("没有找到可以打开网页的浏览器，请在程序里阅读帮助手册。"));
}
