/*
 * The stock-warning dialog: the constructor builds a fixed-size grid with titled columns and the
 * export and close buttons; Open binds a grid source over the warning statement, keyed on StockID
 * and SpCode, and restores the column layout, which done saves on every close. ShowFromMenu and
 * ShowOnStart first ask TStockWarning::Any; the menu reports an empty result or an error, start-up
 * passes over both silently. AskFile and OpenFile are static hooks that can be replaced.
 */
#include "TfrmShowStockWarning.h"

#include "datastore/TGlobals.h"
#include "datastore/TMessages.h"
#include "datastore/TQuery.h"
#include "grid/TDBGrid.h"
#include "listing/TGridSource.h"
#include "shell/Tdm.h"
#include "shell/TfrmBase.h"
#include "stock/TStockWarning.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

TfrmShowStockWarning::TfrmShowStockWarning(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TfrmShowStockWarning"));
    setWindowTitle(TStockWarning::Caption);
    setModal(true);
    FGrid = new TDBGrid(this);
    FGrid->setObjectName(QStringLiteral("DBGrid"));
    FGrid->SetOddRowTint(true);
    const QList<QPair<const char *, const char *>> titles{
        {"StockID", "仓库ID"},   {"CKName", "仓库名称"}, {"SpCode", "商品编码"}, {"SpName", "商品名称"}, {"SpKg", "规格型号"},
        {"SpDW", "计量单位"},    {"SpColor", "颜色"},    {"SpPinPai", "品牌"},   {"SpLow", "库存下限"},
        {"SpHi", "库存上限"},    {"SpCount", "库存数量"}};
    for (const auto &[field, title] : titles)
        FGrid->SetColumnTitle(QString::fromLatin1(field), QString::fromUtf8(title));
    for (const char *field : {"SpLow", "SpHi", "SpCount"})
        FGrid->SetColumnKind(QString::fromLatin1(field), TDBGrid::Count);

    btnExcel = new QPushButton(QStringLiteral("导出EXCEL(&E)"), this);
    btnExcel->setObjectName(QStringLiteral("btnExcel"));
    btnClose = new QPushButton(QStringLiteral("退出(&C)"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    connect(btnExcel, &QPushButton::clicked, this, [this] {
        // AskFile is read at each click, so a hook replaced after construction still applies.
        TfrmBaseManager::ExportGrid(
            FGrid, TStockWarning::SheetName, [this] { return AskFile()(this); }, OpenFile());
    });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(new QLabel(TStockWarning::Note, this), 1);
    buttons->addWidget(ButtonRow(this, {btnExcel}, btnClose));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FGrid, 1);
    layout->addLayout(buttons);
    resize(980, 460);
    // The size set just before becomes both minimum and maximum.
    setFixedSize(size()); // a fixed border
}

std::function<TfrmBaseManager::TSaveChoice(QWidget *)> &TfrmShowStockWarning::AskFile() {
    // A function-local static: one hook for the whole process, replaceable through the returned
    // reference.
    static std::function<TfrmBaseManager::TSaveChoice(QWidget *)> ask = &TfrmBaseManager::AskExportFileIn;
    return ask;
}

std::function<void(const QString &)> &TfrmShowStockWarning::OpenFile() {
    static std::function<void(const QString &)> open = [](const QString &file) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(file));
    };
    return open;
}

QString TfrmShowStockWarning::LayoutFileName() const {
    // With the default object name this gives the application path followed by
    // GridDB/TfrmShowStockWarning.db.
    return Glob().sAppPath + QStringLiteral("GridDB/") + objectName() + QStringLiteral(".db");
}

bool TfrmShowStockWarning::Open() {
    Tdm *dm = Tdm::Instance();
    if (!dm)
        return false;
    try {
        auto source = std::make_shared<TGridSource>(
            dm->ADOCon(), TRowQuery{TStockWarning::Sql(), {QStringLiteral("StockID"), QStringLiteral("SpCode")}});
        FGrid->SetSource(source); // opens it
    } catch (const TDbError &e) {
        ShowError(e.Text());
        return false;
    }
    // The layout is restored only once the source has opened.
    FGrid->RestoreLayout(LayoutFileName());
    return true;
}

void TfrmShowStockWarning::done(int result) {
    // Accept, reject and the close button all pass here, so the layout is saved in every case.
    FGrid->SaveLayout(LayoutFileName());
    QDialog::done(result);
}

void TfrmShowStockWarning::ShowFromMenu() {
    Tdm *dm = Tdm::Instance();
    if (!dm)
        return;
    try {
        // The emptiness check comes first, so an empty dialog never opens from the menu.
        if (!TStockWarning::Any(*dm)) {
            ShowWarning(TStockWarning::Nothing);
            return;
        }
    } catch (const TDbError &e) {
        ShowError(e.Text());
        return;
    }
    TfrmShowStockWarning dlg;
    if (dlg.Open())
        dlg.exec();
}

void TfrmShowStockWarning::ShowOnStart() {
    Tdm *dm = Tdm::Instance();
    if (!dm)
        return;
    try {
        if (!TStockWarning::Any(*dm))
            return;
    } catch (const TDbError &) {
        return; // the start goes on; the menu entry says what fails
    }
    TfrmShowStockWarning dlg;
    // A failed Open has already shown its error, and the dialog then stays closed.
    if (dlg.Open())
        dlg.exec();
}
