#pragma once

#include "basedata/TPickers.h"
#include "shell/TfrmBase.h"

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class TDBGrid;

// The names and captions of one picker's controls: the pickers are alike in everything else.
struct TSelectNames {
    QString FormName;
    QString FieldLabel;    // caption before the field list
    QString KeyName;       // the key box
    QString TreeName;      // the class tree
    QString FindCaption;   // 查询
    QString SelectCaption; // 选中 / 选择
    QString AddName;       // 增加
    QString AddCaption;
    QString OutName; // 返回 / 关闭
    QString OutCaption;
};

// The modal picker every bill and report uses to choose one master row. The keyboard does it
// all: typing into the key box filters the list, the arrow and page keys move in the list from
// there, Enter picks the current row, Esc leaves without a choice. A double click picks too.
// The result is the picker's own text (a goods code, "code)name", a name), empty for no choice.
class TfrmSelectBase : public TfrmBase {
    Q_OBJECT
public:
    TfrmSelectBase(TPickerKind kind, const TSelectNames &names, QWidget *parent = nullptr);
    ~TfrmSelectBase() override;

    // Text to start with in the key box: the list opens filtered by it.
    void SetInitialText(const QString &text);
    // Shows the picker modally and returns its result.
    QString Execute();
    // The chosen text, trimmed; empty when nothing was chosen.
    QString Result() const { return FResult.trimmed(); }

    const TPicker &Picker() const { return *FPicker; }
    TDBGrid *Grid() const { return gdGrid; }
    QComboBox *FieldList() const { return cbbField; }
    QLineEdit *KeyBox() const { return FKey; }
    QTreeWidget *ClassTree() const { return FTree; }

    // Runs a pending filter of the key box at once.
    void FlushFilter();

protected:
    // What 增加 does: the master row's edit dialog in adding mode, modally.
    virtual void AddNewRecord() {}

    void showEvent(QShowEvent *event) override;
    void done(int r) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void btnFindClick();
    void btnSelectClick();
    void btnAddClick();
    void btnOutClick();
    void LoadFirst();
    void ApplyFilter();
    void ClassChanged(QTreeWidgetItem *node);
    void AfterQuery(const TResult &r);
    QString LayoutFile() const;

    std::unique_ptr<TPicker> FPicker;
    QComboBox *cbbField = nullptr;
    QLineEdit *FKey = nullptr;
    QTreeWidget *FTree = nullptr;
    TDBGrid *gdGrid = nullptr;
    QPushButton *btnFind = nullptr;
    QPushButton *btnSelect = nullptr;
    QPushButton *btnAdd = nullptr;
    QPushButton *btnOut = nullptr;
    QTimer *FFilterTimer = nullptr;
    QString FResult;
    QString FInitialText;
    bool FLoaded = false;
};
