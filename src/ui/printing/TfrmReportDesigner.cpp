/*
 * Edits a report template's text beside a preview of it filled with the job's current data. Each
 * edit restarts a 500 ms single-shot timer whose timeout calls Refresh. Refresh renders the text
 * and, on success, stores the HTML and page set-up and asks the preview to repaint, which calls
 * Paint and so PrintReport on the preview's printer. Render or print faults go to FFault and the
 * status label, and Save and reject use FFault and the editor's modified flag.
 */
#include "TfrmReportDesigner.h"

#include "TReportPrinter.h"
#include "datastore/TMessages.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

TfrmReportDesigner::TfrmReportDesigner(const TReportJob &job, QWidget *parent) : TfrmBase(parent), FJob(job) {
    setObjectName(QStringLiteral("TfrmReportDesigner"));
    setWindowTitle(QStringLiteral("设计报表 - ") + QFileInfo(job.TemplatePath()).fileName());
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);

    mmSource = new QPlainTextEdit(this);
    mmSource->setObjectName(QStringLiteral("mmSource"));
    mmSource->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The fixed-width system font often lacks Chinese glyphs, so the program's font family is
    // listed as a fallback.
    mono.setFamilies({mono.family(), font().family()}); // Chinese from the program's font
    mmSource->setFont(mono);
    mmSource->setTabStopDistance(4 * mmSource->fontMetrics().horizontalAdvance(QLatin1Char(' ')));

    // The printer is created on the heap because the preview widget keeps a pointer to it and
    // paints on it, and the destructor decides the order in which they are freed.
    FPrinter = new QPrinter(QPrinter::ScreenResolution);
    FPreview = new QPrintPreviewWidget(FPrinter, this);
    FPreview->setObjectName(QStringLiteral("pvPreview"));
    FPreview->fitToWidth();
    connect(FPreview, &QPrintPreviewWidget::paintRequested, this, &TfrmReportDesigner::Paint);

    auto *split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(mmSource);
    split->addWidget(FPreview);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);

    lblState = new QLabel(this);
    lblState->setObjectName(QStringLiteral("lblState"));
    lblState->setWordWrap(true);
    btnSave = new QPushButton(QStringLiteral("保存(&S)"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnClose = new QPushButton(QStringLiteral("关闭(&C)"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    for (QPushButton *b : {btnSave, btnClose})
        b->setAutoDefault(false);
    connect(btnSave, &QPushButton::clicked, this, &TfrmReportDesigner::Save);
    connect(btnClose, &QPushButton::clicked, this, &TfrmReportDesigner::reject);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(lblState, 1);
    bottom->addWidget(ButtonRow(this, {btnSave}, btnClose));
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(10, 10, 10, 10);
    main->addWidget(split, 1);
    main->addLayout(bottom);

    // Loading the template fires textChanged and so starts the timer. Resetting the modified flag
    // keeps the loaded text from counting as an unsaved change when the window is closed.
    mmSource->setPlainText(job.TemplateText());
    mmSource->document()->setModified(false);

    FTimer = new QTimer(this);
    FTimer->setSingleShot(true);
    FTimer->setInterval(500);
    connect(FTimer, &QTimer::timeout, this, &TfrmReportDesigner::Refresh);
    // Every change restarts the timer, so typing renders only once, 500 ms after the last
    // keystroke.
    connect(mmSource, &QPlainTextEdit::textChanged, FTimer, qOverload<>(&QTimer::start));

    resize(1200, 800);
    if (QWidget *w = MainFormWidget())
        resize(w->size() * 9 / 10);
    // The first render runs at once, so the preview and the status line are filled before the
    // window is shown.
    Refresh();
}

TfrmReportDesigner::~TfrmReportDesigner() {
    delete FPreview; // it paints on the printer
    delete FPrinter;
}

void TfrmReportDesigner::Refresh() {
    // This stops a timer that may still be running, so a direct call (from Save, or a caller) is
    // not followed by a second render of the same text.
    FTimer->stop();
    QString html;
    TPageSetup page;
    const TResult r = FJob.RenderText(mmSource->toPlainText(), &html, &page);
    if (!r) {
        // The preview keeps the last good state; the fault is named below it.
        FFault = r.Message;
        lblState->setStyleSheet(QStringLiteral("color: #b00020;"));
        lblState->setText(FFault);
        return;
    }
    FFault.clear();
    FHtml = html;
    FPage = page;
    // The preview printer takes the template's paper before the preview repaints, so a changed
    // size or orientation shows at once.
    FPrinter->setPageLayout(ReportPageLayout(page));
    lblState->setStyleSheet(QString());
    lblState->setText(QStringLiteral("方括号中为字段与表达式，如 [主表.BillCode]、[从表.金额]、[SmallToBig(SUM(从表.金额))]；"
                                     "data-band=\"detail\" 的行按明细逐行重复。修改后预览自动更新。"));
    FPreview->updatePreview();
}

void TfrmReportDesigner::Paint(QPrinter *printer) {
    // Nothing is painted until some text has rendered successfully once. A template that fails
    // from the start leaves the preview blank.
    if (FHtml.isEmpty())
        return;
    try {
        PrintReport(FHtml, FPage, printer);
    } catch (const TReportError &e) {
        FFault = e.Text();
        lblState->setText(FFault);
    }
}

bool TfrmReportDesigner::Save() {
    // Save renders first, so FFault describes the text being saved and not the state left by the
    // last timer run. A faulty text can still be saved if the user agrees.
    Refresh();
    if (!FFault.isEmpty() && !AskYesNo(TReportTexts::AskSaveFaulty(FFault)))
        return false;
    const TResult r = FJob.SaveTemplate(mmSource->toPlainText());
    ShowOutcome(r);
    if (r.Ok)
        mmSource->document()->setModified(false);
    return r.Ok;
}

void TfrmReportDesigner::reject() {
    // Without changes the window just closes. A "no" discards the changes. A "yes" whose save
    // fails, or is declined because of a fault, keeps the window open. Esc and the close button
    // both come here.
    if (mmSource->document()->isModified() && AskYesNo(TReportTexts::AskSaveChanged) && !Save())
        return;
    TfrmBase::reject();
}
