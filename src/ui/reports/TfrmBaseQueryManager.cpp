/*
 * Builds the shared query page: a toolbar of five buttons over the grid, a context menu whose
 * items trigger those buttons, and handlers that route clicks to the virtual ViewRecord,
 * RefreshRecord and PrintRecord that a member page overrides. 查看 and 打印 check HasRows first and
 * warn on an empty list, so those overrides run only when rows are shown. On close the grid's
 * column layout is saved to the file LayoutFileName names.
 */
#include "TfrmBaseQueryManager.h"

#include "listing/TGridSource.h"
#include "datastore/TMessages.h"
#include "grid/TDBGrid.h"
#include "reports/TQueryReport.h"
#include "datastore/TGlobals.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

TfrmBaseQueryManager::TfrmBaseQueryManager(QWidget *parent) : TfrmBaseManager(parent) {
    CreateToolBar();
    btnView = AddButton("btnView", QStringLiteral("    查看     "), QStringLiteral("查看当前记录"),
                        QStyle::SP_FileDialogContentsView);
    btnRefresh = AddButton("btnRefresh", QStringLiteral("刷新"), QStringLiteral("按查询条件重新生成报表"),
                           QStyle::SP_BrowserReload);
    btnExcel = AddButton("btnExcel");
    btnPrint = AddButton("btnPrint");
    btnClose = AddButton("btnClose");
    // A stretch after the last button keeps the buttons packed to the left of the toolbar.
    static_cast<QHBoxLayout *>(FToolBar->layout())->addStretch();

    DBGrid = new TDBGrid(this);
    DBGrid->setObjectName(QStringLiteral("DBGrid"));
    DBGrid->SetOddRowTint(true);

    FLayout = new QVBoxLayout(this);
    FLayout->setContentsMargins(2, 2, 2, 2);
    FLayout->setSpacing(2);
    FLayout->addWidget(FToolBar);
    FLayout->addWidget(DBGrid, 1);

    // The 查看记录 item must stay the menu's first action, because HideView hides the first action to
    // hide it.
    AddPopupItem(QStringLiteral("查看记录"), btnView);
    AddPopupItem(QStringLiteral("刷新报表"), btnRefresh, QKeySequence(Qt::Key_F5));
    pmGrid->addSeparator();
    AddPopupItem(QStringLiteral("导出EXCEL文件"), btnExcel, QKeySequence(Qt::CTRL | Qt::Key_E));
    AddPopupItem(QStringLiteral("打印报表"), btnPrint, QKeySequence(Qt::CTRL | Qt::Key_P));
    pmGrid->addSeparator();
    AddPopupItem(QStringLiteral("关闭当前窗口"), btnClose);

    connect(btnView, &QToolButton::clicked, this, [this] {
        if (HasRows())
            ViewRecord();
        else
            ShowWarning(TQueryReport::NoViewData);
    });
    connect(btnRefresh, &QToolButton::clicked, this, [this] { RefreshRecord(); });
    connect(btnExcel, &QToolButton::clicked, this, [this] { ToExcel(DBGrid, windowTitle()); });
    connect(btnPrint, &QToolButton::clicked, this, [this] {
        if (HasRows())
            PrintRecord();
        else
            ShowWarning(TQueryReport::NoPrintData);
    });
    connect(btnClose, &QToolButton::clicked, this, &QWidget::close);
    // A double click acts as 查看 only while Usable reports that button usable, so pages that called
    // HideView ignore double clicks.
    connect(DBGrid, &TDBGrid::RowDoubleClicked, this, [this](int) {
        if (Usable(btnView))
            btnView->click();
    });
    DBGrid->SetContextMenu(pmGrid);
}

bool TfrmBaseQueryManager::HasRows() const {
    const TGridSource *source = DBGrid->Source();
    // Needs a source, that it is open, and at least one row; a page whose grid has no source
    // counts as empty.
    return source && source->IsOpen() && DBGrid->RowCount() > 0;
}

QString TfrmBaseQueryManager::LayoutFileName() const {
    return Glob().sAppPath + QStringLiteral("GridDB/") + objectName() + QStringLiteral(".db");
}

void TfrmBaseQueryManager::HideView() {
    btnView->hide();
    btnView->setEnabled(false);
    pmGrid->actions().constFirst()->setVisible(false); // its menu item, 查看记录
}

void TfrmBaseQueryManager::closeEvent(QCloseEvent *event) {
    // Saves only when the grid holds an open source, so a page whose grid never opened leaves any
    // existing layout file as it was.
    if (DBGrid->Source() && DBGrid->Source()->IsOpen())
        DBGrid->SaveLayout(LayoutFileName());
    TfrmBaseManager::closeEvent(event);
}
