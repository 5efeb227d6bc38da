#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QGridLayout;
class QPushButton;
class QTableWidget;
class QWidget;

// A small grid of rows typed into an edit dialog below its fields (a goods item's units, a
// partner's prices), with buttons that add a row and delete the current one. The dialog reads
// and fills the rows as text and saves them with its row.
class TInputGrid : public QObject {
    Q_OBJECT
public:
    // Placed in the dialog's field area under a label, across its field columns.
    TInputGrid(QWidget *dialog, QGridLayout *fields, const QString &name, const QString &caption,
               const QStringList &titles, const QString &addCaption, const QString &deleteCaption);

    QTableWidget *Grid() const { return FGrid; }
    QPushButton *AddButton() const { return FAdd; }
    QPushButton *DeleteButton() const { return FDelete; }

    // The rows that hold anything, their cells trimmed.
    QList<QStringList> Rows() const;
    void SetRows(const QList<QStringList> &rows);
    // Viewing: nothing typed, added or deleted.
    void SetEditable(bool editable);

private:
    QTableWidget *FGrid;
    QPushButton *FAdd;
    QPushButton *FDelete;
};
