#pragma once

#include "reports/TReportJob.h"
#include "shell/TfrmBase.h"

class QPrinter;
class TDBGrid;
class QPrintPreviewDialog;
class QPushButton;
class QRadioButton;
class QTreeWidget;

// The report window "报表输出": every printout passes through it. It holds one job (the kind,
// its master and detail, the template beside the program) and, on 确定, previews, prints or
// opens the template in the designer.
class TfrmReport : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmReport(QWidget *parent = nullptr);

    // A register's print: the bill with this code (read with the register's statement).
    // Shows the window modally; false when nothing was shown (no such bill, no template).
    static bool ShowReport(const QString &kind, const QString &registerSql, const QString &billCode);
    // A list report's print: the list as the grid shows it, under the kind's layout.
    // conditions: what the list was made of, printed under the title.
    static bool ShowListReport(const QString &kind, const TDBGrid *grid, const QString &conditions = {});
    // An entry window's or a list report's print: a job prepared by the caller.
    static bool ShowReport(const TReportJob &job);

    // Binds the job; false (and the missing-template message shown) when there is no template.
    bool Prepare(const TReportJob &job);
    const TReportJob &Job() const { return FJob; }
    void SetOutput(TReportOutput output);
    TReportOutput Output() const;

    // The preview dialog of a filled report, with a button that saves it as PDF.
    static void Preview(const QString &html, const TPageSetup &page, QWidget *parent);

private:
    // 确定: produces the output; the window closes when it succeeded.
    void btnOKClick();
    void PrintDirect(const QString &html, const TPageSetup &page);

    TReportJob FJob;
    QTreeWidget *lvReports = nullptr;
    QRadioButton *rbPreview = nullptr;
    QRadioButton *rbPrint = nullptr;
    QRadioButton *rbDesign = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnClose = nullptr;
};
