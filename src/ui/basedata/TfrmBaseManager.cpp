/*
 * Base of the list pages: it gives derived pages a toolbar row of QToolButtons, a grid menu whose
 * items click those buttons, navigation wiring for a TDBGrid, a reload that makes a row current
 * again by key, and export of the grid to a spreadsheet file. CreateToolBar must run before
 * AddButton and AddPopupItem, since buttons live in FToolBar and items go into pmGrid. Common
 * commands get caption, hint and icon from the CommandLooks table by object name. Export goes
 * through the virtual AskExportFile and OpenExportedFile, and ExportGrid takes both as callbacks.
 */
#include "TfrmBaseManager.h"

#include "datastore/TMessages.h"
#include "datastore/TQuery.h"
#include "listing/TSheetWriter.h"
#include "grid/TDBGrid.h"
#include "shell/TMaker.h"

#include <QAction>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMenu>
#include <QStyle>
#include <QToolButton>
#include <QUrl>

namespace {

// The commands the list pages share, as every one of them shows them.
struct TCommandLook {
    // Name is both the button's object name and the key AddButton matches with qstrcmp; Caption
    // and Hint are UTF-8 literals converted with QString::fromUtf8 at use.
    const char *Name;
    const char *Caption;
    const char *Hint;
    QStyle::StandardPixmap Icon;
};
const TCommandLook CommandLooks[] = {
    {"btnAdd", "新增", "打开新增记录窗体", QStyle::SP_FileIcon},
    {"btnMod", "修改", "打开修改当前记录的窗体", QStyle::SP_FileDialogDetailedView},
    {"btnDel", "删除", "删除记录选中的记录", QStyle::SP_TrashIcon},
    {"btnView", "查看", "打开查看当前记录的窗体", QStyle::SP_FileDialogContentsView},
    {"btnRefresh", "刷新", "刷新当前数据列表", QStyle::SP_BrowserReload},
    {"btnExcel", "导出", "把当前数据列表中的所有记录导出到EXCEL文件", QStyle::SP_DialogSaveButton},
    {"btnPrint", "打印", "打印当前数据列表中的所有记录", QStyle::SP_FileDialogListView},
    {"btnSh", "审核", "过帐(审核)当前记录", QStyle::SP_DialogApplyButton},
    {"btnNoSh", "去审", "出帐(去审)当前记录", QStyle::SP_DialogCancelButton},
    {"btnFirst", "首笔", "定位到第一条记录", QStyle::SP_MediaSkipBackward},
    {"btnUp", "上笔", "当前记录的上一条记录", QStyle::SP_MediaSeekBackward},
    {"btnNext", "下笔", "当前记录的下一条记录", QStyle::SP_MediaSeekForward},
    {"btnLast", "尾笔", "定位到最后一条记录", QStyle::SP_MediaSkipForward},
    {"btnClose", "退出", "退出当前窗体", QStyle::SP_DialogCloseButton},
};

} // namespace

TfrmBaseManager::TfrmBaseManager(QWidget *parent) : TfrmPage(parent) {}

// Also creates pmGrid, which AddPopupItem and ConnectGrid use, so this must come first.
void TfrmBaseManager::CreateToolBar() {
    FToolBar = new QWidget(this);
    FToolBar->setObjectName(QStringLiteral("ToolBar1"));
    auto *bar = new QHBoxLayout(FToolBar);
    bar->setContentsMargins(2, 2, 2, 2);
    bar->setSpacing(1);
    pmGrid = new QMenu(this);
    pmGrid->setObjectName(QStringLiteral("pmGrid"));
}

QToolButton *TfrmBaseManager::AddButton(const char *name, const QString &caption, const QString &hint, int icon) {
    auto *b = new QToolButton(FToolBar);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    b->setToolTip(hint);
    b->setIcon(style()->standardIcon(static_cast<QStyle::StandardPixmap>(icon)));
    b->setIconSize(QSize(24, 24));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    b->setMinimumWidth(55);
    // The buttons never take focus, so a click leaves keyboard focus on the grid.
    b->setFocusPolicy(Qt::NoFocus);
    FToolBar->layout()->addWidget(b);
    return b;
}

// Linear search of CommandLooks; an empty caption takes the table's caption. A name not in the
// table ends the program through qFatal.
QToolButton *TfrmBaseManager::AddButton(const char *name, const QString &caption) {
    for (const TCommandLook &c : CommandLooks)
        if (qstrcmp(c.Name, name) == 0)
            return AddButton(name, caption.isEmpty() ? QString::fromUtf8(c.Caption) : caption,
                             QString::fromUtf8(c.Hint), c.Icon);
    qFatal("no list command %s", name);
}

void TfrmBaseManager::AddPopupItems(const QList<TPopupItem> &items) {
    for (const TPopupItem &item : items) {
        // An item with a null Button stands for a separator.
        if (item.Button)
            AddPopupItem(item.Caption, item.Button, item.Shortcut);
        else
            pmGrid->addSeparator();
    }
}

void TfrmBaseManager::AddPopupItem(const QString &caption, QToolButton *button, const QKeySequence &shortcut) {
    QAction *item = pmGrid->addAction(caption);
    if (!shortcut.isEmpty()) {
        item->setShortcut(shortcut);
        item->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // With WidgetWithChildrenShortcut the shortcut fires while focus is anywhere inside the
        // page.
        addAction(item); // the shortcut works on the page without opening the menu
    }
    connect(item, &QAction::triggered, this, [button] {
        // Usable is checked when the item fires, so a shortcut cannot reach a button the rights
        // have since disabled or hidden.
        if (Usable(button))
            button->click();
    });
}

QToolButton *TfrmBaseManager::Button(const QString &name) const {
    // findChild searches FToolBar's children recursively by object name; before CreateToolBar
    // there is no toolbar and the result is nullptr.
    return FToolBar ? FToolBar->findChild<QToolButton *>(name) : nullptr;
}

bool TfrmBaseManager::Usable(const QToolButton *button) {
    // isHidden rather than !isVisible: a button hidden on purpose is unusable, while one that is
    // merely not on screen yet, because the page is not shown, still counts.
    return button && button->isEnabled() && !button->isHidden();
}

void TfrmBaseManager::ReloadAndFind(TDBGrid *grid, const QString &field, const QString &key,
                                    const QString &errorPrefix) {
    // Rows looked through for the key: all of a list this long, otherwise its two ends (where a
    // new row usually lands) besides the old current row.
    constexpr int FindWindow = 2000;
    // The row is taken before the reload so the fallback position survives it.
    const int keep = grid->CurrentRow();
    try {
        grid->ReloadKeepingRow();
    } catch (const TDbError &e) {
        ShowError(errorPrefix + e.Text());
        return;
    }
    const int rows = grid->RowCount();
    if (rows <= 0)
        return;
    int found = -1;
    const QString k = key.trimmed();
    if (!k.isEmpty()) {
        // Example: keep 10 in 100 rows gives 8..12, then 0..99; in 10000 rows it gives 8..12,
        // 8000..9999, 0..1999. With no current row (keep -1) the first range is 0..1.
        QList<QPair<int, int>> ranges{{qBound(0, keep - 2, rows - 1), qBound(0, keep + 2, rows - 1)}};
        if (rows <= 2 * FindWindow)
            ranges.append({0, rows - 1});
        else
            ranges << QPair<int, int>{rows - FindWindow, rows - 1} << QPair<int, int>{0, FindWindow - 1};
        for (const auto &[first, last] : ranges) {
            // Each range is scanned from its end down, so the lowest-position match in it is not
            // preferred; the found < 0 test stops at the first hit.
            for (int r = last; r >= first && found < 0; --r)
                if (grid->Value(r, field).toString().trimmed().compare(k, Qt::CaseInsensitive) == 0)
                    found = r;
            if (found >= 0)
                break;
        }
    }
    // Without a match the old row is clamped, e.g. keep 120 after the list shrank to 100 rows
    // gives row 99, and keep -1 gives row 0.
    grid->SetCurrentRow(found >= 0 ? found : qBound(0, keep, rows - 1));
}

void TfrmBaseManager::ConnectGrid(TDBGrid *grid, QToolButton *first, QToolButton *up, QToolButton *next,
                                  QToolButton *last, QToolButton *view, const std::function<void()> &viewRecord) {
    // goTo clamps, so Up on the first row and Next on the last stay put; an empty grid is left
    // alone.
    const auto goTo = [grid](int row) {
        const int rows = grid->RowCount();
        if (rows > 0)
            grid->SetCurrentRow(qBound(0, row, rows - 1));
    };
    connect(first, &QToolButton::clicked, this, [goTo] { goTo(0); });
    connect(up, &QToolButton::clicked, this, [grid, goTo] { goTo(grid->CurrentRow() - 1); });
    connect(next, &QToolButton::clicked, this, [grid, goTo] { goTo(grid->CurrentRow() + 1); });
    connect(last, &QToolButton::clicked, this, [grid, goTo] { goTo(grid->RowCount() - 1); });
    // The view button's rights also govern the double click, so a hidden or disabled view button
    // blocks it.
    connect(grid, &TDBGrid::RowDoubleClicked, this, [view, viewRecord](int) {
        if (Usable(view))
            viewRecord();
    });
    grid->SetContextMenu(pmGrid);
}

QString TfrmBaseManager::ExportTitle() {
    return QStringLiteral("岑渥软件数据导出程序 ") + TMaker::WebAddress;
}

QString TfrmBaseManager::ExportFilter() {
    return QStringLiteral("Excel文件类型 (*.xls);;Excel 2007 文件 (*.xlsx)");
}

bool TfrmBaseManager::ToExcel(TDBGrid *grid, const QString &sheetName) {
    return ExportGrid(
        grid, sheetName, [this] { return AskExportFile(); },
        [this](const QString &file) { OpenExportedFile(file); });
}

bool TfrmBaseManager::ExportGrid(TDBGrid *grid, const QString &sheetName, const std::function<TSaveChoice()> &askFile,
                                 const std::function<void(const QString &)> &openFile) {
    // A null or empty grid is refused before any dialog opens.
    if (!grid || grid->RowCount() <= 0) {
        ShowWarning(QStringLiteral("没有数据可导出。"));
        return false;
    }
    const TSaveChoice choice = askFile();
    const QString chosen = choice.FileName;
    // A blank or whitespace-only name is treated as a cancel.
    if (chosen.trimmed().isEmpty())
        return false;
    const QString target = TSheetWriter::ExportFileName(chosen, choice.Xlsx);
    // The written name counts too: "报表" must not overwrite an existing "报表.xls".
    if (QFileInfo::exists(chosen) || QFileInfo::exists(target)) {
        ShowWarning(QStringLiteral("文件已经存在，请输入其它的文件名。"));
        return false;
    }
    // A failed write is reported and nothing is offered to open.
    if (!grid->ExportTo(target, sheetName)) {
        ShowError(QStringLiteral("导出文件失败，请您重新试一下次。"));
        return false;
    }
    // Returns true once the file is written, whether or not the user opens it.
    if (AskYesNo(QStringLiteral("文件已经成功导出，是否现在打开该文件？")))
        openFile(target);
    return true;
}

TfrmBaseManager::TSaveChoice TfrmBaseManager::AskExportFile() {
    return AskExportFileIn(this);
}

TfrmBaseManager::TSaveChoice TfrmBaseManager::AskExportFileIn(QWidget *parent) {
    QString selected;
    // Existing files are refused afterwards with the program's own message.
    const QString name = QFileDialog::getSaveFileName(parent, ExportTitle(), QString(), ExportFilter(), &selected,
                                                      QFileDialog::DontConfirmOverwrite);
    // Xlsx depends only on the chosen filter text, so a name typed with .xlsx under the .xls
    // filter still gives false.
    return {name, selected.contains(QStringLiteral("xlsx"))};
}

void TfrmBaseManager::OpenExportedFile(const QString &fileName) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
}
