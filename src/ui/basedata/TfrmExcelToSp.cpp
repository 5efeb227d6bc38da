/*
 * Builds the goods import dialog. The user picks a workbook, and one of its sheets is read into
 * FSheet under a progress window that can be cancelled, then shown read-only through TSheetModel.
 * One combo box per TGoodsImport field maps a sheet column, a class or a state to that field.
 * Opening a sheet first clears FSheetOpen and the preview; only a successful read sets them again
 * and runs MatchColumns to preselect boxes by column title. On 开始导入 the boxes are gathered into a
 * mapping, checked, and passed with FSheet to TGoodsImport::Import, and the dialog closes only
 * when that succeeds.
 */
#include "TfrmExcelToSp.h"

#include "basedata/TWorkbookFile.h"
#include "datastore/TMessages.h"
#include "datastore/TQuery.h"
#include "grid/TRefillCombo.h"
#include "shell/TFormRegistry.h"
#include "datastore/TGlobals.h"
#include "shell/Tdm.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

// The preview: the sheet's rows as they were read.
class TSheetModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    // The model holds only a pointer to the table, so the dialog detaches it before FSheet is
    // rewritten. The reset brackets make attached views ask for counts and cells again.
    void SetSheet(const TSheetTable *sheet) {
        beginResetModel();
        FSheet = sheet;
        endResetModel();
    }
    // The table is flat: a valid parent has no children, and with no sheet the view is empty.
    int rowCount(const QModelIndex &parent) const override { return parent.isValid() || !FSheet ? 0 : int(FSheet->Rows.size()); }
    int columnCount(const QModelIndex &parent) const override {
        return parent.isValid() || !FSheet ? 0 : int(FSheet->Columns.size());
    }
    QVariant data(const QModelIndex &index, int role) const override {
        if (role != Qt::DisplayRole || !FSheet)
            return {};
        const QVariantList &row = FSheet->Rows.at(index.row());
        // A row shorter than the column list shows blank cells instead of reading past its end.
        // For example, a 3-cell row in a 5-column sheet shows columns 3 and 4 empty.
        return index.column() < row.size() ? TWorkbook::CellText(row.at(index.column())) : QString();
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (role != Qt::DisplayRole || !FSheet)
            return {};
        // Horizontal headers are the sheet's column titles, and value() gives an empty title for a
        // section past the list. Vertical headers number rows from 1, so section 0 shows 1.
        return o == Qt::Horizontal ? QVariant(FSheet->Columns.value(section)) : QVariant(section + 1);
    }

private:
    const TSheetTable *FSheet = nullptr;
};

namespace {

// A progress window with a cancel button; false from Step once the user cancelled.
class TProgress {
public:
    // The range 0..100 matches Step, which reports a percentage.
    TProgress(const QString &text, QWidget *parent) : FDialog(text, QStringLiteral("取消"), 0, 100, parent) {
        FDialog.setWindowTitle(QStringLiteral("商品资料导入"));
        FDialog.setWindowModality(Qt::WindowModal);
        // Reads shorter than 300 ms never show a window.
        FDialog.setMinimumDuration(300);
        // Without auto close and auto reset, reaching 100 neither hides nor resets the dialog. It
        // stays until the TProgress goes out of scope.
        FDialog.setAutoClose(false);
        FDialog.setAutoReset(false);
        FDialog.setMinimumWidth(380);
    }
    bool Step(qint64 done, qint64 total) {
        // The percentage is computed in 64 bits, so 250 of 1000 gives 25. A total of 0 or less
        // shows 0 instead of dividing by zero.
        FDialog.setValue(total > 0 ? int(done * 100 / total) : 0);
        // Processing events here lets the window repaint and the cancel button be clicked while
        // the caller's loop runs. The returned false tells that loop to stop.
        QApplication::processEvents();
        return !FDialog.wasCanceled();
    }

private:
    QProgressDialog FDialog;
};

} // namespace

// Lays out the sheet bar, the preview, the mapping group and the button row from top to bottom,
// then wires the buttons. Help and the template need no sheet.
TfrmExcelToSp::TfrmExcelToSp(Tdm &dm, QWidget *parent) : TfrmBase(parent), FDm(dm) {
    setObjectName(QStringLiteral("TfrmExcelToSp"));
    setWindowTitle(QStringLiteral("商品资料导入"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);

    cbbSheet = new QComboBox(this);
    cbbSheet->setObjectName(QStringLiteral("cbbSheet"));
    cbbSheet->setMinimumWidth(220);
    btnExcel = new QPushButton(QStringLiteral("打开要导入的EXCEL文件"), this);
    btnExcel->setObjectName(QStringLiteral("btnExcel"));
    auto *sheetLabel = new QLabel(QStringLiteral("EXCEL数据表格"), this);
    sheetLabel->setBuddy(cbbSheet);
    auto *top = new QHBoxLayout;
    top->addWidget(sheetLabel);
    top->addWidget(cbbSheet);
    top->addWidget(btnExcel);
    top->addStretch(1);

    FModel = new TSheetModel(this);
    DBGrid = new QTableView(this);
    DBGrid->setObjectName(QStringLiteral("DBGrid"));
    DBGrid->setAccessibleName(QStringLiteral("EXCEL数据"));
    DBGrid->setModel(FModel);
    DBGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid->horizontalHeader()->setSectionsMovable(true);
    // Rows are just one text line high plus 6 px.
    DBGrid->verticalHeader()->setDefaultSectionSize(DBGrid->fontMetrics().height() + 6);
    DBGrid->setMinimumSize(820, 300);

    auto *group = new QGroupBox(QStringLiteral("请选择与系统商品表对应的字段"), this);
    BuildMappingBoxes(group);

    btnMoudle = new QPushButton(QStringLiteral("打开导入模板"), this);
    btnMoudle->setObjectName(QStringLiteral("btnMoudle"));
    btnYes = new QPushButton(QStringLiteral("开始导入"), this);
    btnYes->setObjectName(QStringLiteral("btnYes"));
    btnClose = new QPushButton(QStringLiteral("退出"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnHelp = new QPushButton(QStringLiteral("导入帮助"), this);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnMoudle);
    // 退出 before 导入帮助: only the acting role keeps a button ahead of another on every desktop.
    buttons->addWidget(ButtonRow(this, {btnYes, btnClose, btnHelp}));

    auto *lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(DBGrid, 1);
    lay->addWidget(group);
    lay->addLayout(buttons);

    connect(btnExcel, &QPushButton::clicked, this, &TfrmExcelToSp::btnExcelClick);
    connect(cbbSheet, &QComboBox::textActivated, this, &TfrmExcelToSp::OpenSheet);
    connect(btnYes, &QPushButton::clicked, this, &TfrmExcelToSp::btnYesClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, [] { ShowInfo(TGoodsImport::HelpText()); });
    connect(btnMoudle, &QPushButton::clicked, this, [] {
        // Opens the import template under the application path with the desktop's default program
        // for it.
        QDesktopServices::openUrl(QUrl::fromLocalFile(TGoodsImport::TemplatePath(Glob().sAppPath)));
    });
    ApplyAccessibleNames(this);
}

TfrmExcelToSp::~TfrmExcelToSp() = default;

// Creates one TRefillCombo per TGoodsImport field, in the order of Fields(), and files each box
// under its name.
void TfrmExcelToSp::BuildMappingBoxes(QGroupBox *group) {
    auto *grid = new QGridLayout(group);
    grid->setHorizontalSpacing(8);
    int n = 0;
    for (const TGoodsImport::TField &f : TGoodsImport::Fields()) {
        auto *box = new TRefillCombo(group);
        // The box is refilled each time just before its list opens, so class lists and sheet
        // columns are current when the user picks.
        box->BeforePopup = [this, &f] { RefillBox(f); };
        box->setObjectName(f.Box);
        box->setMinimumWidth(130);
        // State boxes get their fixed list once, with the first item chosen. RefillBox leaves them
        // alone afterwards.
        if (f.Kind == TGoodsImport::TKind::State) {
            box->addItems(TGoodsImport::States());
            box->setCurrentIndex(0);
        }
        auto *label = new QLabel(f.Label, group);
        label->setBuddy(box);
        // Four rows of four, filled row by row in tab order.
        grid->addWidget(label, n / 4, (n % 4) * 2, Qt::AlignRight);
        // The fifth field (n = 4) lands on row 1, with its label in column 0 and its box in column
        // 1.
        grid->addWidget(box, n / 4, (n % 4) * 2 + 1);
        // Mapping, MatchColumns and the failed check's Box name all find boxes through this hash.
        FBoxes.insert(f.Box, box);
        ++n;
    }
}

// Rebuilds a box's list while keeping its current choice when that text is still offered.
void TfrmExcelToSp::RefillBox(const TGoodsImport::TField &f) {
    QComboBox *box = FBoxes.value(f.Box);
    if (f.Kind == TGoodsImport::TKind::State)
        return;
    QStringList items;
    if (f.Kind == TGoodsImport::TKind::Class) {
        // Class items are read from the database through FDm on every refill.
        items = TGoodsImport::ClassItems(FDm);
    } else {
        // Until a sheet has been read, column boxes keep whatever list they hold.
        if (!FSheetOpen)
            return;
        // The blank item takes a choice back.
        items << QString() << FSheet.Columns;
    }
    const QString chosen = box->currentText();
    box->clear();
    box->addItems(items);
    // If the old choice is missing from the new list, indexOf gives -1 and qMax falls back to item
    // 0. For column boxes item 0 is the blank entry.
    box->setCurrentIndex(qMax(0, items.indexOf(chosen)));
    // Class lists have no blank entry, so an unchosen class box is left with no current item
    // rather than taking the first class. For example, chosen "" with items A, B gives index 0,
    // then -1.
    if (chosen.isEmpty() && f.Kind == TGoodsImport::TKind::Class)
        box->setCurrentIndex(-1);
}

// AutoMapping pairs goods columns with sheet titles. Fields it leaves out are not touched.
void TfrmExcelToSp::MatchColumns() {
    const TGoodsImport::TMapping matched = TGoodsImport::AutoMapping(FSheet.Columns);
    for (const TGoodsImport::TField &f : TGoodsImport::Fields()) {
        if (!matched.contains(f.Column))
            continue;
        // Refilling first puts this sheet's columns into the box. Otherwise findText would search
        // an older or empty list.
        RefillBox(f);
        QComboBox *box = FBoxes.value(f.Box);
        // A title the box does not hold selects index 0, the blank entry.
        box->setCurrentIndex(qMax(0, box->findText(matched.value(f.Column))));
    }
}

// All earlier book and sheet state is dropped before opening. A file that cannot be opened
// therefore leaves no book, an empty sheet list and an empty preview.
bool TfrmExcelToSp::OpenWorkbook(const QString &fileName) {
    FBook.reset();
    FSheetOpen = false;
    FModel->SetSheet(nullptr);
    cbbSheet->clear();
    QString error;
    FBook = TWorkbookFile::Open(fileName.trimmed(), &error);
    if (!FBook) {
        ShowError(QStringLiteral("错误，不能打开EXCEL文件：") + error);
        return false;
    }
    cbbSheet->addItems(FBook->SheetNames());
    if (cbbSheet->count() > 0)
        cbbSheet->setCurrentIndex(0);
    // The first sheet is read at once. Later sheets are read when the user activates their names
    // in cbbSheet.
    OpenSheet(cbbSheet->currentText());
    // Returns true once the file opens, even when reading its first sheet fails.
    return true;
}

void TfrmExcelToSp::OpenSheet(const QString &sheetName) {
    if (!FBook)
        return;
    FSheetOpen = false;
    // The preview is detached before ReadSheet writes into FSheet, so the view never reads a table
    // being filled.
    FModel->SetSheet(nullptr);
    QString error;
    bool ok = false;
    {
        TProgress progress(QStringLiteral("正在读取工作表“%1”...").arg(sheetName.trimmed()), this);
        ok = FBook->ReadSheet(sheetName.trimmed(), FSheet,
                              &error, [&progress](qint64 done, qint64 total) { return progress.Step(done, total); });
    }
    if (!ok) {
        // FSheet is emptied so that no half-read rows are left for the preview or the import.
        FSheet = {};
        ShowError(error);
        return;
    }
    FSheetOpen = true;
    FModel->SetSheet(&FSheet);
    MatchColumns();
    // Columns are fitted to their contents, then given 8 px padding capped at 320 px. A column
    // measured at 100 px becomes 108; one measured at 400 px becomes 320.
    DBGrid->resizeColumnsToContents();
    for (int c = 0; c < FModel->columnCount({}); ++c)
        DBGrid->setColumnWidth(c, qMin(DBGrid->columnWidth(c) + 8, 320));
}

// The file dialog starts in the Excel folder under the application path. Cancelling gives an empty
// name and keeps the current workbook.
void TfrmExcelToSp::btnExcelClick() {
    const QString chosen = AskOpenFile(QStringLiteral("打开要导入的EXCEL文件"), Glob().sAppPath + QStringLiteral("Excel"),
                                       TGoodsImport::WorkbookFilter());
    if (chosen.trimmed().isEmpty())
        return;
    strExcel = chosen;
    OpenWorkbook(strExcel);
}

// Every field is entered, keyed by its goods column, even when its box is blank. CheckMapping
// judges what is missing.
TGoodsImport::TMapping TfrmExcelToSp::Mapping() const {
    TGoodsImport::TMapping m;
    for (const TGoodsImport::TField &f : TGoodsImport::Fields())
        m.insert(f.Column, FBoxes.value(f.Box)->currentText());
    return m;
}

// Checks the mapping, then imports FSheet with it under a progress window.
void TfrmExcelToSp::btnYesClick() {
    const TGoodsImport::TMapping mapping = Mapping();
    if (const TGoodsImport::TCheck c = TGoodsImport::CheckMapping(mapping); !c.Result) {
        ShowResult(c.Result);
        // The check names the box at fault, which gets focus and opens its list so the user can
        // pick at once. A name with no box yields null and is skipped.
        if (QComboBox *box = FBoxes.value(c.Box)) {
            box->setFocus();
            box->showPopup();
        }
        return;
    }
    TResult r;
    {
        // The scope ends the progress window before the outcome message.
        TProgress progress(QStringLiteral("正在导入商品资料..."), this);
        r = TGoodsImport::Import(FDm, FSheet, mapping,
                                 [&progress](qint64 done, qint64 total) { return progress.Step(done, total); });
    }
    ShowOutcome(r);
    // Only a successful import closes the dialog. A failure keeps it open with its mapping so the
    // user can try again.
    if (r)
        accept();
}

// Registers the class name as a form action. The action runs the dialog modally on the stack with
// the main window as parent, and does nothing when there is no Tdm instance.
void RegisterGoodsImportForm() {
    TFormRegistry::Instance().RegisterAction(QStringLiteral("TfrmExcelToSp"), [] {
        if (Tdm *dm = Tdm::Instance()) {
            TfrmExcelToSp form(*dm, MainFormWidget());
            form.exec();
        }
    });
}
