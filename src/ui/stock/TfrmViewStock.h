#pragma once

#include "reports/TfrmBaseQueryManager.h"
#include "datastore/TSqlText.h"

#include <QColor>
#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTreeWidget;
class TGridSource;

// 查看商品库存: the stock rows per warehouse, listed by goods class (the tree on the left), by
// warehouse (按仓库查) or by a search; low rows drawn red on request; 核算库存 recounts every
// stock row from the audited bills.
class TfrmViewStock : public TfrmBaseQueryManager {
    Q_OBJECT
public:
    explicit TfrmViewStock(QWidget *parent = nullptr);
    ~TfrmViewStock() override;

    QTreeWidget *ClassTree() const { return tvSpClass; }

protected:
    // 刷新: every stock row.
    void RefreshRecord() override;
    // The list through the stock view's print kind.
    void PrintRecord() override;
    void showEvent(QShowEvent *event) override;

private:
    // Runs the statement with the condition; a failure is shown, the grid then empty.
    void List(const TSqlText &where);
    void ClassChosen();
    void WarehouseChosen();
    void Search();
    void Recount();
    void HighlightChanged();
    // Red for a low row while the highlight is on; otherwise the grid's own colour.
    QColor RowColour(int row) const;

    std::shared_ptr<TGridSource> FSource;
    bool FShown = false;
    bool FLayoutSet = false;
    bool FShowWarning = false; // IsShowWarning: low rows are drawn red
    QSplitter *FSplitter = nullptr;
    QTreeWidget *tvSpClass = nullptr;
    QComboBox *cbbStock = nullptr;
    QComboBox *cbbField = nullptr;
    QLineEdit *edtKey = nullptr;
    QCheckBox *cbxLike = nullptr;
    QPushButton *btnSearch = nullptr;
    QCheckBox *btnCheckCount = nullptr;
    QLineEdit *edtCount = nullptr;
    QToolButton *btnReCount = nullptr;
};
