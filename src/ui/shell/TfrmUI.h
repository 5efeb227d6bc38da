#pragma once

#include "TfrmPage.h"

#include <functional>

class QTextBrowser;
class THomePanel;
class QUrl;

// The home page: the local pages of nav/ in a browser whose links to program functions are
// intercepted, beside the panel of how the business goes. It cannot be closed.
class TfrmUI : public TfrmPage {
    Q_OBJECT
public:
    // runEntry: runs a menu entry; with checkRights only when the entry is enabled and shown.
    using TRunEntry = std::function<void(const QString &entry, bool checkRights)>;
    explicit TfrmUI(TRunEntry runEntry, QWidget *parent = nullptr);

    QTextBrowser *Browser() const { return FBrowser; }
    THomePanel *Figures() const { return FFigures; }
    // What a click on a link does (public for the tests).
    void LinkClicked(const QUrl &url);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QTextBrowser *FBrowser;
    THomePanel *FFigures;
    TRunEntry FRunEntry;
};
