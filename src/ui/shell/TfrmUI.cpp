/*
 * Builds the home tab: a text browser showing nav/index.html, or a short notice when it is
 * missing, beside a fixed-width scrolled figures panel. The browser does not follow links itself;
 * LinkClicked maps each address through TMainMenu::HomeTarget to a menu entry run by FRunEntry, a
 * desktop program, an external address or navigation inside the browser. closeEvent ignores every
 * close, so the page never emits PageClosed.
 */
#include "TfrmUI.h"

#include "THomePanel.h"

#include "datastore/TGlobals.h"
#include "datastore/TMessages.h"
#include "shell/TMainMenu.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QProcess>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QUrl>

namespace {
// The desktop's text editor and calculator, the first that is installed.
void StartFirstOf(const QStringList &programs) {
    // Names are tried in order; one that is installed but fails to start passes on to the next,
    // and the warning lists every name when none starts.
    for (const QString &p : programs) {
        const QString path = QStandardPaths::findExecutable(p);
        if (!path.isEmpty() && QProcess::startDetached(path, {}))
            return;
    }
    ShowWarning(QStringLiteral("没有找到可以启动的程序（%1）。").arg(programs.join(QStringLiteral("、"))));
}
} // namespace

TfrmUI::TfrmUI(TRunEntry runEntry, QWidget *parent)
    : TfrmPage(parent), FBrowser(new QTextBrowser(this)), FRunEntry(std::move(runEntry)) {
    setObjectName(QStringLiteral("frmUI"));
    setWindowTitle(QStringLiteral("软件首页"));
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(FBrowser, 1);
    // The figures beside the links; the warning opens as its menu entry does, rights checked.
    FFigures = new THomePanel([this] {
        // Without a callback a click on the warning does nothing.
        if (FRunEntry)
            FRunEntry(QStringLiteral("mmStockWarning"), true);
    });
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("scrHomeFigures"));
    scroll->setWidget(FFigures);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFixedWidth(460);
    lay->addWidget(scroll);
    FBrowser->setObjectName(QStringLiteral("WebBrowser1"));
    // Clicks reach only anchorClicked, so LinkClicked decides every link.
    FBrowser->setOpenLinks(false);
    FBrowser->setFrameShape(QFrame::NoFrame);
    const QString index = Glob().sAppPath + QStringLiteral("nav/index.html");
    // Relative images and pages in the nav pages resolve inside the nav folder.
    FBrowser->setSearchPaths({Glob().sAppPath + QStringLiteral("nav")});
    if (QFileInfo::exists(index))
        FBrowser->setSource(QUrl::fromLocalFile(index));
    else
        FBrowser->setHtml(QStringLiteral("<h2>岑渥仓库管理软件</h2><p>首页文件 nav/index.html 不存在。</p>"));
    connect(FBrowser, &QTextBrowser::anchorClicked, this, &TfrmUI::LinkClicked);
}

void TfrmUI::LinkClicked(const QUrl &url) {
    using namespace TMainMenu;
    // Percent-encoding is decoded so HomeTarget sees the address as written, non-ASCII text
    // included.
    const QString address = QUrl::fromPercentEncoding(url.toEncoded());
    const THomeTarget t = HomeTarget(address);
    switch (t.Action) {
    case THomeAction::MenuEntry:
    case THomeAction::Feedback:
        if (FRunEntry)
            FRunEntry(t.Entry, t.Action == THomeAction::MenuEntry);
        return;
    case THomeAction::Notepad:
        StartFirstOf({"gnome-text-editor", "gedit", "kate", "kwrite", "mousepad", "pluma", "xed", "leafpad"});
        return;
    case THomeAction::Calculator:
        StartFirstOf({"gnome-calculator", "kcalc", "galculator", "mate-calc", "qalculate-gtk", "xcalc"});
        return;
    case THomeAction::MakerSite:
        QDesktopServices::openUrl(QUrl(t.Entry));
        return;
    case THomeAction::Navigate:
        break;
    }
    // http and https (both start with "http") and mailto go to the desktop; any other link is
    // resolved against the current page and shown here.
    if (url.scheme().startsWith(QLatin1String("http")) || url.scheme() == QLatin1String("mailto"))
        QDesktopServices::openUrl(url);
    else
        FBrowser->setSource(FBrowser->source().resolved(url));
}

void TfrmUI::closeEvent(QCloseEvent *event) {
    // The base closeEvent is not called, so the page stays, is not deleted and emits no
    // PageClosed.
    event->ignore();
}
