#pragma once

#include "../datastore/TNumberPatterns.h"
#include "../datastore/TResult.h"
#include "TBillDraft.h"

#include <QAbstractTableModel>
#include <functional>

// The entry window's line grid as an item model over the window's draft: a row per line, the
// columns of the bill type's catalogue row, each showing the line field the catalogue maps it
// to. Typing commits a cell as text: it is parsed once, refused when the column does not take
// it (a character its key filter drops, a text that is no number), and only the changed line
// and the total are computed again. Fills change the draft through Change().
class TBillLineModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // patterns: the settings' number patterns the computed cells are rounded with and the grid
    // draws the quantity, price and amount cells in (right aligned, DisplayText); the cells hold
    // the text as typed (display and edit role), and what a save writes stays exact.
    TBillLineModel(const TBillTypeInfo &type, const TNumberPatterns &patterns, QObject *parent = nullptr);

    const TBillTypeInfo &Type() const { return FType; }
    // The window's draft: its lines (the header is the window's boxes).
    const TBillDraft &Draft() const { return FDraft; }
    const TBillLine &Line(int row) const { return FDraft.Lines.at(row); }
    // The exact total of the lines that count, as the total box shows it.
    TDecimal Total() const { return FTotal; }

    // The lines of a loaded or cleared bill, shown as they are.
    void SetLines(const QList<TBillLine> &lines);
    // A fill (the goods pick, a scan, a money bill's pick) on the draft: the lines it changed are
    // computed again and shown, lines it added appended; a refusal leaves everything as it was.
    TResult Change(const std::function<TResult(TBillDraft &)> &edit);
    // "增加表格行": an empty line numbered on from the last; its row.
    int AppendLine();
    // "删除选中行": the lines below move up with their numbers.
    void RemoveLine(int row);
    // A bill opened for viewing takes no typing.
    void SetReadOnly(bool readOnly);
    bool ReadOnly() const { return FReadOnly; }
    // What a cell shows: a number in its column's pattern, anything else as held.
    QString DisplayText(int row, int column) const;

    // Where Enter in a cell leads: pick the row's goods and go on to Column, go to a cell, or
    // save (the last cell of the last row).
    struct TEnterTarget {
        enum TAction { Nothing, Pick, MoveTo, Save };
        TAction Action = Nothing;
        int Row = -1;
        int Column = -1;
    };
    TEnterTarget EnterFrom(int row, int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // A typed text into an editable cell (Qt::EditRole); false when refused.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

signals:
    // The total after a line changed.
    void TotalChanged();

private:
    void Show(int row);
    void UpdateTotal();

    const TBillTypeInfo &FType;
    TBillDraft FDraft;
    TDecimal FTotal;
    bool FReadOnly = false;
};
