/*
 * Each tab page frees itself when closed and emits PageClosed only while the close event stays
 * accepted; PageActivated gives the focus back to the page.
 */
#include "TfrmPage.h"

#include <QCloseEvent>

TfrmPage::TfrmPage(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_DeleteOnClose); }

void TfrmPage::PageActivated() {
    // The child that last had the focus gets it again; on a page never focused, the first child in
    // tab order.
    if (QWidget *w = focusWidget())
        w->setFocus();
    else
        focusNextChild();
}

void TfrmPage::closeEvent(QCloseEvent *event) {
    QWidget::closeEvent(event);
    // A subclass that ignores the event in its own closeEvent keeps the tab and sends nothing.
    if (event->isAccepted())
        emit PageClosed(this);
}
