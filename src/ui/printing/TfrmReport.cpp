/*
 * Runs the report window, where one report job is previewed, printed on the default printer or
 * opened in the template designer. The static ShowReport and ShowListReport build or take a
 * TReportJob and open a modal window on the main form. Prepare must bind the job before exec, and
 * btnOKClick then renders the job's template to HTML and a page set-up. PrintDirect and Preview
 * hand these to PrintReport, and any TReportError they raise is caught in btnOKClick, which leaves
 * the window open.
 */
#include "TfrmReport.h"
#include "shell/Tdm.h"

#include "TReportPrinter.h"
#include "TfrmReportDesigner.h"
#include "catalogue/TBillTypes.h"
#include "datastore/TMessages.h"
#include "datastore/TQuery.h"
#include "grid/TDBGrid.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

TfrmReport::TfrmReport(QWidget *parent) : TfrmBase(parent) {
    setObjectName(QStringLiteral("TfrmReport"));
    setWindowTitle(TReportTexts::WindowTitle);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    lvReports = new QTreeWidget(this);
    lvReports->setObjectName(QStringLiteral("lvReports"));
    lvReports->setHeaderLabels({TReportTexts::ListTitle});
    lvReports->setRootIsDecorated(false);
    lvReports->setMinimumSize(260, 150);
    lvReports->header()->setStretchLastSection(true);

    auto *options = new QGroupBox(QStringLiteral("输出选项"), this);
    options->setObjectName(QStringLiteral("rgOutput"));
    rbPreview = new QRadioButton(QStringLiteral("预览打印"), options);
    rbPreview->setObjectName(QStringLiteral("rbPreview"));
    rbPrint = new QRadioButton(QStringLiteral("直接打印"), options);
    rbPrint->setObjectName(QStringLiteral("rbPrint"));
    rbDesign = new QRadioButton(QStringLiteral("设计报表"), options);
    rbDesign->setObjectName(QStringLiteral("rbDesign"));
    rbPreview->setChecked(true);
    auto *optionsLayout = new QVBoxLayout(options);
    optionsLayout->setSpacing(10);
    for (QRadioButton *r : {rbPreview, rbPrint, rbDesign})
        optionsLayout->addWidget(r);
    optionsLayout->addStretch();

    btnOK = new QPushButton(QStringLiteral("确定(&Y)"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnClose = new QPushButton(QStringLiteral("关闭(&C)"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &TfrmReport::btnOKClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    top->addWidget(lvReports, 1);
    top->addWidget(options);
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(16, 14, 16, 12);
    main->setSpacing(12);
    main->addLayout(top, 1);
    main->addWidget(ButtonRow(this, {btnOK}, btnClose));
    ApplyAccessibleNames(this);
    // Enter prints at once, as the window is meant for.
    btnOK->setFocus();
}

// The job is read through the data module; when that fails, the TResult's message is shown here
// and no window opens.
bool TfrmReport::ShowReport(const QString &kind, const QString &registerSql, const QString &billCode) {
    TReportJob job;
    const TResult r = TReportJob::ForBill(*Tdm::Instance(), kind, registerSql, billCode, &job);
    if (!r) {
        ShowResult(r);
        return false;
    }
    return ShowReport(job);
}

// The grid's ReportData supplies the rows as the grid shows them. A database error while the job
// is built is shown with the bill print's read-failure text, and no window opens.
bool TfrmReport::ShowListReport(const QString &kind, const TDBGrid *grid, const QString &conditions) {
    TReportJob job;
    try {
        TReportJob::ForList(*Tdm::Instance(), kind, grid->ReportData(), &job, conditions);
    } catch (const TDbError &e) {
        ShowError(TBillTexts::PrintReadFailed + e.Text());
        return false;
    }
    return ShowReport(job);
}

// The window is a local object, so this call returns only after the user has closed it. It returns
// false only when Prepare found no template, and Prepare has already shown that message.
bool TfrmReport::ShowReport(const TReportJob &job) {
    TfrmReport w(MainFormWidget());
    if (!w.Prepare(job))
        return false;
    w.exec();
    return true;
}

// The list always holds the same single entry, made current so the window looks as if a report is
// selected. FJob is set before the template check, so Job() returns the job even when this returns
// false.
bool TfrmReport::Prepare(const TReportJob &job) {
    lvReports->clear();
    auto *item = new QTreeWidgetItem(lvReports, {TReportTexts::ListItem});
    lvReports->setCurrentItem(item);
    FJob = job;
    if (!FJob.TemplateExists()) {
        ShowError(TReportTexts::MissingTemplate);
        return false;
    }
    return true;
}

void TfrmReport::SetOutput(TReportOutput output) {
    switch (output) {
    case TReportOutput::Preview:
        rbPreview->setChecked(true);
        break;
    case TReportOutput::Print:
        rbPrint->setChecked(true);
        break;
    case TReportOutput::Design:
        rbDesign->setChecked(true);
        break;
    }
}

// Preview is the fallback whenever neither of the other two buttons is checked.
TReportOutput TfrmReport::Output() const {
    if (rbPrint->isChecked())
        return TReportOutput::Print;
    if (rbDesign->isChecked())
        return TReportOutput::Design;
    return TReportOutput::Preview;
}

// The template is checked again when the output is made, not only in Prepare, and a missing file
// leaves the window open.
void TfrmReport::btnOKClick() {
    if (!FJob.TemplateExists()) {
        ShowError(TReportTexts::MissingOnOutput());
        return;
    }
    // Design closes the report window once the designer closes, whether or not the template was
    // saved.
    if (Output() == TReportOutput::Design) {
        ShowWarning(TReportTexts::DesignWarning);
        TfrmReportDesigner designer(FJob, this);
        designer.exec();
        accept();
        return;
    }
    QString html;
    TPageSetup page;
    // A render failure keeps the window open, so the user can pick another output or close.
    if (const TResult r = FJob.Render(&html, &page); !r) {
        ShowError(r.Message);
        return;
    }
    try {
        if (Output() == TReportOutput::Print)
            PrintDirect(html, page);
        else
            Preview(html, page, this);
    } catch (const TReportError &e) {
        ShowError(TReportTexts::OutputFailed(e.Text()));
        return;
    }
    // The window is accepted only after the printing, or the preview dialog, has returned without
    // a TReportError.
    accept();
}

void TfrmReport::PrintDirect(const QString &html, const TPageSetup &page) {
    // Without any installed printer, QPrinterInfo::defaultPrinter would give a null printer.
    // Failing here gives the user the no-printer message instead.
    if (QPrinterInfo::availablePrinterNames().isEmpty())
        throw TReportError(TReportTexts::NoPrinter);
    QPrinter printer(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
    PrintReport(html, page, &printer);
}

void TfrmReport::Preview(const QString &html, const TPageSetup &page, QWidget *parent) {
    // The layout is set before the dialog is made, so the preview opens on the template's paper.
    // PrintReport sets it again on each repaint.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(ReportPageLayout(page));
    QPrintPreviewDialog dlg(&printer, parent);
    dlg.setObjectName(QStringLiteral("dlgPreview"));
    dlg.setWindowTitle(QStringLiteral("打印预览"));
    QString fault;
    // The dialog can ask for a repaint several times, for example when it opens or its page set-up
    // changes. A TReportError cannot leave the slot, so its text is kept and thrown after exec
    // returns.
    connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg, [&](QPrinter *p) {
        try {
            PrintReport(html, page, p);
        } catch (const TReportError &e) {
            fault = e.Text();
        }
    });
    // The PDF action is added to the dialog's own toolbar. If the dialog has no toolbar, there is
    // no export button and the preview still works.
    if (auto *bar = dlg.findChild<QToolBar *>()) {
        bar->addSeparator();
        QAction *pdf = bar->addAction(QStringLiteral("导出PDF"));
        pdf->setObjectName(QStringLiteral("actPdf"));
        pdf->setToolTip(QStringLiteral("把报表保存为PDF文件"));
        // WriteReportPdf makes its own PDF printer from the same HTML and page set-up, so the
        // export does not depend on the preview printer's state. The dialog stays open after both
        // success and failure.
        connect(pdf, &QAction::triggered, &dlg, [&] {
            const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
            QString path = QFileDialog::getSaveFileName(&dlg, QStringLiteral("导出PDF"), folder,
                                                        QStringLiteral("PDF 文件 (*.pdf)"));
            if (path.isEmpty())
                return;
            // A name such as "月报" becomes "月报.pdf", and "A.PDF" is kept as it is.
            if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
                path += QStringLiteral(".pdf");
            QString error;
            if (!WriteReportPdf(html, page, path, &error))
                ShowError(TReportTexts::OutputFailed(error));
            else
                ShowInfo(TReportTexts::PdfSaved(QFileInfo(path).fileName()));
        });
    }
    // 1000 x 760 applies only without a main form. Otherwise, for example, a 1600 x 1000 main form
    // gives a 1440 x 900 dialog.
    dlg.resize(1000, 760);
    if (QWidget *main = MainFormWidget())
        dlg.resize(main->size() * 9 / 10);
    dlg.exec();
    if (!fault.isEmpty())
        throw TReportError(fault);
}
