#pragma once

#include "reports/TReportJob.h"
#include "shell/TfrmBase.h"

class QLabel;
class QPlainTextEdit;
class QPrintPreviewWidget;
class QPrinter;
class QPushButton;
class QTimer;

// "设计报表": a report template's text beside a live preview with the current data. Saving writes
// the text back to the template's file.
class TfrmReportDesigner : public TfrmBase {
    Q_OBJECT
public:
    TfrmReportDesigner(const TReportJob &job, QWidget *parent = nullptr);
    ~TfrmReportDesigner() override;

    QPlainTextEdit *Editor() const { return mmSource; }
    // The fault of the text as it stands, empty when it renders.
    QString Fault() const { return FFault; }
    // Renders the text now (the editor does it shortly after each change).
    void Refresh();
    // Closing asks whether to save a changed text.
    void reject() override;

private:
    bool Save();
    void Paint(QPrinter *printer);

    TReportJob FJob;
    QString FHtml;
    TPageSetup FPage;
    QString FFault;
    QPlainTextEdit *mmSource = nullptr;
    QPrintPreviewWidget *FPreview = nullptr;
    QPrinter *FPrinter = nullptr;
    QLabel *lblState = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnClose = nullptr;
    QTimer *FTimer = nullptr;
};
