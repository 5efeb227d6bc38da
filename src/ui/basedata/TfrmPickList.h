#pragma once

#include "shell/TfrmBase.h"

#include <memory>

class QPushButton;
class TDBGrid;
class TGridSource;

// The word list dialog of goods colours (kind 1), brands (2) and models (规格, 3): maintained
// from the menu, and chosen from in the goods dialog (a double click or Enter on a word).
class TfrmPickList : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmPickList(QWidget *parent = nullptr);
    ~TfrmPickList() override;

    // Sets the kind, caption and list, shows the dialog modally and returns FClassName: the
    // chosen word, trimmed, or empty when none was chosen.
    QString ShowME(int tableType);
    // ShowME on a dialog of its own.
    static QString Choose(int tableType, QWidget *parent = nullptr);

    int TableType() const { return FTableType; }
    QString ClassName() const { return FClassName; }
    TDBGrid *Grid() const { return DBGrid1; }
    // Prepares kind, caption and list without showing (ShowME does this first).
    void Prepare(int tableType);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int r) override;

private:
    void btnAddClick();
    void btnModClick();
    void btnDelClick();
    void btnCloseClick();
    // Chooses the current word (double click, Enter); a blank word chooses nothing.
    void ChooseCurrent();
    // Re-reads the list and makes the row of the word current (the first row when it is gone).
    void Reopen(const QString &word);
    bool HasRow() const;
    QString CurrentWord() const;

    int FTableType = 0;
    QString FClassName;
    std::shared_ptr<TGridSource> FSource;
    TDBGrid *DBGrid1 = nullptr;
    QPushButton *btnAdd = nullptr;
    QPushButton *btnMod = nullptr;
    QPushButton *btnDel = nullptr;
    QPushButton *btnClose = nullptr;
};
