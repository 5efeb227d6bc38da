#pragma once

#include "TfrmBaseDataManager.h"

#include <QList>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;

// A register with the search panel "查询信息" on the left: the year and month lists choose the
// period, a field of the type's field list and a key text narrow it, and the three options
// choose audited, draft or all bills.
class TfrmBaseDataLeftManager : public TfrmBaseDataManager {
    Q_OBJECT
public:
    TfrmBaseDataLeftManager(const QString &billTable, TBillFormFactory createBillForm,
                            QWidget *parent = nullptr);

    // Fills the field list from the type's search fields.
    virtual void FillComboBoxField();
    virtual void SearchRecord(const QDate &ABeginDate, const QDate &AEndDate, const QString &AFieldName,
                              const QString &AFieldValue, bool ALike, TBillState ABs);

    QListWidget *YearList() const { return lstYear; }
    QListWidget *MonthList() const { return lstMonth; }
    QComboBox *FieldList() const { return cbbField; }
    QLineEdit *KeyBox() const { return edtKey; }
    QCheckBox *ExactBox() const { return cbxLike; }
    QPushButton *SearchButton() const { return btnSearch; }
    QRadioButton *StateButton(TBillState state) const;

protected:
    // This month's bills again; the options show every bill again.
    void RefreshRecord() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // What the search panel's controls do.
    void ChooseYear(const QString &item);
    void ChooseMonth(const QString &item);
    void ChooseState(TBillState state);
    void btnSearchClick();

    QTabWidget *FPanel = nullptr;
    QListWidget *lstYear = nullptr;
    QListWidget *lstMonth = nullptr;
    QComboBox *cbbField = nullptr;
    QLineEdit *edtKey = nullptr;
    QCheckBox *cbxLike = nullptr;
    QPushButton *btnSearch = nullptr;
    QRadioButton *rbAudited = nullptr;
    QRadioButton *rbDrafts = nullptr;
    QRadioButton *rbAll = nullptr;
};
