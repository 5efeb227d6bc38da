#pragma once

#include "basedata/TfrmBaseManager.h"

class QHBoxLayout;
class QToolButton;
class QVBoxLayout;
class TDBGrid;

// The root of the query and report pages: a toolbar (查看, 刷新, 导出, 打印, 退出) over the
// read-only grid DBGrid, whose column layout is kept per page. What the buttons run is the
// member's: ViewRecord, RefreshRecord and PrintRecord do nothing here. The toolbar answers an
// empty list itself.
class TfrmBaseQueryManager : public TfrmBaseManager {
    Q_OBJECT
public:
    explicit TfrmBaseQueryManager(QWidget *parent = nullptr);

    TDBGrid *Grid() const { return DBGrid; }

    // True when the grid shows a list with rows.
    bool HasRows() const;
    // GridDB/<form name>.db in the program folder.
    QString LayoutFileName() const;

protected:
    // What 查看, 刷新 and 打印 run.
    virtual void ViewRecord() {}
    virtual void RefreshRecord() {}
    virtual void PrintRecord() {}
    // Hides and disables 查看 (pages that view nothing).
    void HideView();

    void closeEvent(QCloseEvent *event) override;

    QVBoxLayout *FLayout = nullptr;
    QToolButton *btnView = nullptr;
    QToolButton *btnRefresh = nullptr;
    QToolButton *btnExcel = nullptr;
    QToolButton *btnPrint = nullptr;
    QToolButton *btnClose = nullptr;
    TDBGrid *DBGrid = nullptr;
};
