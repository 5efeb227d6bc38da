#pragma once

#include "TfrmBaseManager.h"
#include "datastore/TSqlText.h"

#include <QKeySequence>
#include <memory>

class QMenu;
class QToolButton;
class QVBoxLayout;
class TDBGrid;
class TGridSource;
class TfrmBaseBaseInfoInput;

namespace TBaseInfo {
struct TMember;
}

// A master-data list page: the toolbar, the grid DBGrid over the table's rows and the grid's
// pop-up menu. With a member description it adds, changes, shows and deletes that table's rows
// through the member's edit dialog; without one (pages that only list) the operations do
// nothing but the refresh of the statement set with SetBaseSql.
class TfrmBaseBaseInfoManager : public TfrmBaseManager {
    Q_OBJECT
public:
    explicit TfrmBaseBaseInfoManager(const TBaseInfo::TMember *member, QWidget *parent = nullptr);
    ~TfrmBaseBaseInfoManager() override;

    const TBaseInfo::TMember *Member() const { return FMember; }
    TDBGrid *Grid() const { return DBGrid; }
    TGridSource *Source() const { return FSource.get(); }

    // Runs the statement again under the condition in force and makes the row of the key
    // current (kept where it was when the key is empty or no longer listed).
    void Requery(const QString &rowKey = QString());
    // The key of the current row, trimmed; empty when there is none.
    QString CurrentKey() const;
    // GridDB/<form name>.db in the program folder.
    QString LayoutFileName() const;

protected:
    // What the toolbar's buttons and the grid menu's items do.
    virtual void AddRecord();
    virtual void EditRecord();
    virtual void DelRecord();
    virtual void ViewRecord();
    // Runs the statement again with the condition (" WHERE ...", or empty for every row).
    virtual void RefreshRecord(const TSqlText &AWhere);
    virtual void PrintRecord();

    // The statement of a page without a member, and the result columns that tell its rows
    // apart (none: unknown).
    void SetBaseSql(const QString &sql, const QStringList &key = {});
    // Titles, display kinds, hidden columns and footer sums; set once, before the first opening
    // (the grid keeps them by field name).
    virtual void ApplyColumns();
    // What a refresh's error text is shown after (the page's own words for what failed).
    virtual QString RefreshFailPrefix() const { return {}; }
    // The member's dialog; the member pages create their own class.
    virtual TfrmBaseBaseInfoInput *CreateEditForm();
    // What showing the page the first time loads: every row (the tree variant loads its tree).
    virtual void FirstShow();
    // True when the list has rows; shows the member's empty-list warning otherwise.
    bool HasRows();

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

    QVBoxLayout *FLayout = nullptr;
    QToolButton *btnAdd = nullptr;
    QToolButton *btnMod = nullptr;
    QToolButton *btnDel = nullptr;
    QToolButton *btnView = nullptr;
    QToolButton *btnRefresh = nullptr;
    QToolButton *btnExcel = nullptr;
    QToolButton *btnPrint = nullptr;
    QToolButton *btnFirst = nullptr;
    QToolButton *btnUp = nullptr;
    QToolButton *btnNext = nullptr;
    QToolButton *btnLast = nullptr;
    QToolButton *btnClose = nullptr;
    TDBGrid *DBGrid = nullptr;

private:
    void OpenDialog(int opt);
    bool EnsureSource();
    void RowSaved(const QString &table, const QString &rowKey);

    const TBaseInfo::TMember *FMember;
    QString FBaseSql;
    QStringList FBaseKey;
    std::shared_ptr<TGridSource> FSource;
    bool FShown = false;
};
