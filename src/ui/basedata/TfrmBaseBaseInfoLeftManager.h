#pragma once

#include "TfrmBaseBaseInfoManager.h"
#include "basedata/TBaseInfo.h"

#include <QList>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// A master-data list with the class tree tvClass on the left and the search bar above the grid.
// Choosing a class lists the rows of that class and of every class below it; a search and a
// class choice replace each other.
class TfrmBaseBaseInfoLeftManager : public TfrmBaseBaseInfoManager {
    Q_OBJECT
public:
    explicit TfrmBaseBaseInfoLeftManager(const TBaseInfo::TMember *member, QWidget *parent = nullptr);

    // The member's search fields, in its order.
    virtual void FillFieldList();
    virtual void SearchByField(const QString &AFieldName, const QString &AFieldValue, bool AExact);

    QTreeWidget *Tree() const { return tvClass; }
    const QList<TBaseInfo::TFieldObj> &FieldList() const { return FFields; }

protected:
    void FirstShow() override;
    void AddField(const QString &enName, const QString &chName);
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void RebuildFieldList();
    void btnSearchClick();
    // Loads the tree again; selecting its root lists every row.
    void ReloadTree();
    void ClassChanged(QTreeWidgetItem *node);

    QTreeWidget *tvClass = nullptr;
    QComboBox *cbbField = nullptr;
    QLineEdit *edtKey = nullptr;
    QCheckBox *cbxLike = nullptr;
    QPushButton *btnSearch = nullptr;
    QList<TBaseInfo::TFieldObj> FFields;
};
