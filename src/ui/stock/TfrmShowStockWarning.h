#pragma once

#include "basedata/TfrmBaseManager.h"

#include <QDialog>

class QPushButton;
class TDBGrid;

// "库存警报": the stock rows outside their goods' limits, read-only, with export. The column
// layout is restored when the dialog opens and saved when it closes.
class TfrmShowStockWarning : public QDialog {
    Q_OBJECT
public:
    explicit TfrmShowStockWarning(QWidget *parent = nullptr);

    // The menu entry: the dialog when a row is outside its limits, the message otherwise.
    static void ShowFromMenu();
    // At start-up (when the settings ask for it): the dialog only when a row is listed.
    static void ShowOnStart();

    TDBGrid *Grid() const { return FGrid; }
    // Lists the rows; false (and a message) when the database fails.
    bool Open();

    // The export's file dialog and the opening of the written file (tests answer here).
    static std::function<TfrmBaseManager::TSaveChoice(QWidget *)> &AskFile();
    static std::function<void(const QString &)> &OpenFile();

protected:
    void done(int result) override;

private:
    QString LayoutFileName() const;

    TDBGrid *FGrid = nullptr;
    QPushButton *btnExcel = nullptr;
    QPushButton *btnClose = nullptr;
};
