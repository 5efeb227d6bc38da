#pragma once

#include "shell/TfrmPage.h"

class QTextBrowser;
class QToolButton;

// 系统帮助手册: the HTML manual of help/ in the program's own browser, as a page of the main
// window. Links between the manual's pages and to its pictures stay inside the page; addresses
// on the web open in the desktop's browser. 用浏览器打开 hands the page shown to the desktop's
// browser for those who want to print it or keep it open beside the program.
class TfrmHelp : public TfrmPage {
    Q_OBJECT
public:
    explicit TfrmHelp(const QString &indexFile, QWidget *parent = nullptr);

    QTextBrowser *Browser() const { return FBrowser; }
    // Shows a page of the manual, "purchase.html#ckjh" (a page beside the index, with its anchor).
    void ShowTopic(const QString &topic);

private:
    void OpenInDesktopBrowser();

    QString FIndex;
    QTextBrowser *FBrowser;
    QToolButton *FBack;
};
