#pragma once

#include "reports/TfrmBaseQueryManager.h"

#include <QSet>
#include <memory>

class QComboBox;
class QToolButton;
class TGridSource;

// 补货建议: the goods below their lower stock limit, in the warehouse chosen or over all of them,
// each with a tick box; 生成采购入库单 opens a new purchase receipt filled with the ticked lines,
// which the user checks and saves.
class TfrmReorder : public TfrmBaseQueryManager {
    Q_OBJECT
public:
    explicit TfrmReorder(QWidget *parent = nullptr);
    ~TfrmReorder() override;

    // The goods codes ticked.
    QStringList Ticked() const;

protected:
    void RefreshRecord() override;
    void PrintRecord() override;
    void showEvent(QShowEvent *event) override;

private:
    QString CodeAt(int row) const;
    void TickAll(bool on);
    void MakeBill();

    std::shared_ptr<TGridSource> FSource;
    QSet<QString> FTicked;
    bool FShown = false;
    bool FLayoutSet = false;
    QComboBox *cbbStock = nullptr;
    QToolButton *btnSelAll = nullptr;
    QToolButton *btnClearAll = nullptr;
    QToolButton *btnMakeBill = nullptr;
};
