#include "TfrmBaseManager.h"

#include "datastore/TMessages.h"
#include "datastore/TSheetWriter.h"
#include "grid/TDBGrid.h"
#include "shell/TMaker.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>

TfrmBaseManager::TfrmBaseManager(QWidget *parent) : TfrmPage(parent) {}

QString TfrmBaseManager::ExportTitle() {
    return QStringLiteral("岑渥软件数据导出程序 ") + TMaker::WebAddress;
}

QString TfrmBaseManager::ExportFilter() {
    return QStringLiteral("Excel文件类型 (*.xls);;Excel 2007 文件 (*.xlsx)");
}

QString TfrmBaseManager::ExportTarget(const QString &chosen, bool xlsx) {
    if (xlsx && !chosen.contains(QStringLiteral(".xls"), Qt::CaseInsensitive))
        return chosen + QStringLiteral(".xlsx");
    return TSheetWriter::ExportFileName(chosen);
}

bool TfrmBaseManager::ToExcel(TDBGrid *grid, const QString &sheetName) {
    if (!grid || grid->RowCount() <= 0) {
        ShowWarning(QStringLiteral("没有数据可导出。"));
        return false;
    }
    const TSaveChoice choice = AskExportFile();
    const QString chosen = choice.FileName;
    if (chosen.trimmed().isEmpty())
        return false;
    const QString target = ExportTarget(chosen, choice.Xlsx);
    // The written name counts too: "报表" must not overwrite an existing "报表.xls".
    if (QFileInfo::exists(chosen) || QFileInfo::exists(target)) {
        ShowWarning(QStringLiteral("文件已经存在，请输入其它的文件名。"));
        return false;
    }
    if (!grid->ExportTo(target, sheetName)) {
        ShowError(QStringLiteral("导出文件失败，请您重新试一下次。"));
        return false;
    }
    if (AskYesNo(QStringLiteral("文件已经成功导出，是否现在打开该文件？")))
        OpenExportedFile(target);
    return true;
}

TfrmBaseManager::TSaveChoice TfrmBaseManager::AskExportFile() {
    QString selected;
    // Existing files are refused afterwards with the program's own message.
    const QString name = QFileDialog::getSaveFileName(this, ExportTitle(), QString(), ExportFilter(),
                                                      &selected, QFileDialog::DontConfirmOverwrite);
    return {name, selected.contains(QStringLiteral("xlsx"))};
}

void TfrmBaseManager::OpenExportedFile(const QString &fileName) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
}
