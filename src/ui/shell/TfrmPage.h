#pragma once

#include <QWidget>

// A module page hosted as a tab of the main window: list pages, registers, reports, the
// operator page and the home page. Closing it (close()) frees it and its tab; a page may refuse
// in closeEvent. Its caption is windowTitle(); ModuleName() names the menu entry whose rights
// guard its controls.
class TfrmPage : public QWidget {
    Q_OBJECT
public:
    explicit TfrmPage(QWidget *parent = nullptr);

    // Called each time the page becomes the active tab again.
    virtual void PageActivated();

signals:
    void PageClosed(TfrmPage *page);

protected:
    void closeEvent(QCloseEvent *event) override;
};
