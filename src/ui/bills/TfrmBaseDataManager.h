#pragma once

#include "basedata/TfrmBaseManager.h"
#include "bills/TBillSearch.h"
#include "bills/TBillStore.h"

#include <QKeySequence>
#include <functional>
#include <memory>

class QHBoxLayout;
class QMenu;
class QToolButton;
class QVBoxLayout;
class TDBGrid;
class TGridSource;
class TfrmBaseBillInput;

// Creates the entry window of a register's bill type.
using TBillFormFactory = std::function<TfrmBaseBillInput *(QWidget *parent)>;

// The register of one bill type: the toolbar, the list grid DBGridMain over the bills of the
// search state's period, the grid's menu and the commands, all from the type's catalogue row.
// New, changed and viewed bills go through the type's entry window; deleting, auditing and
// un-auditing through TBillStore. After every change the list is read again, the current row
// kept.
class TfrmBaseDataManager : public TfrmBaseManager {
    Q_OBJECT
public:
    TfrmBaseDataManager(const QString &billTable, TBillFormFactory createBillForm, QWidget *parent = nullptr);
    ~TfrmBaseDataManager() override;

    const TBillTypeInfo &BillType() const { return FType; }
    TDBGrid *Grid() const { return DBGridMain; }
    TGridSource *Source() const { return FSource.get(); }
    const TSearchObj &SearchState() const { return FSearch; }

    // The code of the current bill, trimmed; empty when there is none.
    QString CurrentCode() const;
    // Reads the list again under the search state; the bill with the code becomes current
    // when it is listed, otherwise the current row stays where it was.
    void Requery(const QString &code = QString());
    // GridDB/<form name>.db in the program folder.
    QString LayoutFileName() const;

protected:
    // What the toolbar's buttons and the grid menu's items do.
    virtual void AddRecord();
    virtual void EditRecord();
    virtual void DelRecord();
    virtual void ViewRecord();
    // Back to this month's bills, every state, no field condition.
    virtual void RefreshRecord();
    virtual void PrintRecord();
    virtual void ConfirRecord();
    virtual void CancelRecord();

    // Runs the search state's statement and shows its bills from the first.
    void OpenList();
    // The day the periods count from: the data module's clock.
    QDate Today() const;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

    TSearchObj FSearch;
    QHBoxLayout *FBody = nullptr; // the search panel of a register with one goes in front of the grid
    TDBGrid *DBGridMain = nullptr;

private:
    bool EnsureSource();
    bool HasRows() const;
    // The list is empty: the type's text for the command, in its kind of box.
    void Empty(const QString &text, TMsgKind kind = TMsgKind::Warning);
    void OpenBillForm(TOpType opt, const QString &code);
    void ApplyLayout();

    const TBillTypeInfo &FType;
    TBillFormFactory FCreateBillForm;
    std::unique_ptr<TBillStore> FStore;
    std::shared_ptr<TGridSource> FSource;
    bool FShown = false;

    QToolButton *btnAdd = nullptr;
    QToolButton *btnMod = nullptr;
    QToolButton *btnDel = nullptr;
    QToolButton *btnView = nullptr;
    QToolButton *btnRefresh = nullptr;
    QToolButton *btnExcel = nullptr;
    QToolButton *btnPrint = nullptr;
    QToolButton *btnSh = nullptr;
    QToolButton *btnNoSh = nullptr;
    QToolButton *btnClose = nullptr;
    QToolButton *btnFirst = nullptr;
    QToolButton *btnUp = nullptr;
    QToolButton *btnNext = nullptr;
    QToolButton *btnLast = nullptr;
};
