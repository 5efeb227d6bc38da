#pragma once

#include "basedata/TGoodsImport.h"
#include "basedata/TWorkbook.h"
#include "shell/TfrmBase.h"

#include <QHash>
#include <memory>

class QComboBox;
class QPushButton;
class QTableView;
class TSheetModel;
class Tdm;

// 商品资料导入: a workbook's sheet previewed, its columns mapped to the goods columns, and every
// row imported in one transaction.
class TfrmExcelToSp : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmExcelToSp(Tdm &dm, QWidget *parent = nullptr);
    ~TfrmExcelToSp() override;

    QComboBox *Box(const QString &name) const { return FBoxes.value(name); }
    QTableView *Preview() const { return DBGrid; }

private:
    void BuildMappingBoxes(class QGroupBox *group);
    // Sets the boxes whose goods field a sheet column names by its title ("商品编码", "进价" …).
    void MatchColumns();
    void RefillBox(const TGoodsImport::TField &field);
    void btnExcelClick();
    void btnYesClick();
    // Opens the workbook and fills the sheet list (the first sheet is read); false when it cannot.
    bool OpenWorkbook(const QString &fileName);
    void OpenSheet(const QString &sheetName);
    TGoodsImport::TMapping Mapping() const;

    Tdm &FDm;
    QString strExcel;
    std::unique_ptr<TWorkbook> FBook;
    TSheetTable FSheet;
    bool FSheetOpen = false;
    TSheetModel *FModel = nullptr;

    QComboBox *cbbSheet = nullptr;
    QPushButton *btnExcel = nullptr;
    QTableView *DBGrid = nullptr;
    QHash<QString, QComboBox *> FBoxes; // box name -> box
    QPushButton *btnMoudle = nullptr;
    QPushButton *btnYes = nullptr;
    QPushButton *btnClose = nullptr;
    QPushButton *btnHelp = nullptr;
};
