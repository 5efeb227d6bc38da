#pragma once

#include "shell/TfrmPage.h"

class TDBGrid;

// The root of every list page (master-data lists, registers, report pages): a module page of
// the main window with the export of its grid to a spreadsheet file.
class TfrmBaseManager : public TfrmPage {
    Q_OBJECT
public:
    explicit TfrmBaseManager(QWidget *parent = nullptr);

    // Writes every row of the grid, as shown, to a file the user names, and offers to open it.
    // True when a file was written.
    bool ToExcel(TDBGrid *grid, const QString &sheetName);

    // The save dialog's title and file types.
    static QString ExportTitle();
    static QString ExportFilter();
    // The file an export writes for the chosen name: ".xls" appended unless the name contains
    // it; ".xlsx" when the 2007 type was chosen and the name has no ending of its own.
    static QString ExportTarget(const QString &chosen, bool xlsx);

protected:
    struct TSaveChoice {
        QString FileName; // empty: cancelled
        bool Xlsx = false;
    };
    // The save-file dialog (tests supply a name here).
    virtual TSaveChoice AskExportFile();
    // Opens a written file with the desktop's handler for it.
    virtual void OpenExportedFile(const QString &fileName);
};
