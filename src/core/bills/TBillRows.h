#pragma once

#include "../catalogue/TBillTypes.h"
#include "../datastore/TDecimal.h"
#include "TBillDraft.h"
#include "../basedata/TGoodsUnits.h"

#include <QHash>

#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

class Tdm;

// A stored bill read back: the header, the stored lines (numbers shown as the type shows them),
// the state and the total.
struct TSavedBill {
    TBillDraft Input;
    bool Audited = false;
    TDecimal Total;
};

// The rows of one bill type as a save writes them and a read gives them back: a draft's header
// and line values by column, a stored bill read into a draft, and whether saving a draft would
// change what is stored. Neither transactions nor state changes: TBillStore runs the writes.
class TBillRows {
public:
    struct TColValue {
        QString Column;
        QVariant Value;
    };
    struct TLineValues {
        int SH = 0;
        QList<TColValue> Values;
    };

    TBillRows(Tdm &dm, const TBillTypeInfo &type);

    // The header's columns as a save of the draft writes them (isNew: with what only a new
    // bill writes). Throws TDbError for a department typed by a name no department has.
    QList<TColValue> HeaderValues(const TBillDraft &bill, bool isNew, const QString &code,
                                  const TDecimal &total, const TDecimal &geted) const;
    // The lines a save writes: every line with an item whose key cell is not blank, the computed
    // cell computed again. Throws TDbError naming a cell that is no number or a line number that
    // is none or repeated.
    QList<TLineValues> LineValues(const TBillDraft &bill) const;
    // The stored bill: for the window (warehouses by their current names, numbers with the
    // settings' patterns where the type loads them so) or as stored. Nothing when there is none.
    // Throws TDbError.
    std::optional<TSavedBill> Read(const QString &code, bool forWindow) const;
    QList<TBillLine> StoredLines(const QString &code, bool patterns) const;
    // The bill read back as stored and the draft compared by what a save of each writes: true
    // when a save would change nothing stored. Throws TDbError.
    bool SameAsStored(const TBillDraft &bill) const;
    // Whether saving bill would write what saving other writes (the window's draft against the
    // one it loaded, cleared or saved last). Throws TDbError.
    bool SameWrites(const TBillDraft &bill, const TBillDraft &other) const;
    // The partner as stored: a department typed by its name is looked up (nothing when no
    // department has that name). Throws TDbError.
    std::optional<TRef> ResolvedPartner(const TRef &partner) const;

    // The first cell of a line that holds text where a number belongs (text input only: the
    // window's grid takes numbers alone), -1 when there is none; and the refusal naming it.
    static int InvalidNumberColumn(const TBillTypeInfo &type, const TBillLine &line);
    static QString NotANumber(const TBillTypeInfo &type, const TBillLine &line, int column);

    // The units a loaded line may be changed to: the base unit, the goods' further units and the
    // line's own unit.
    static void AddUnits(QList<TBillLine> &lines, const QHash<QString, QList<TGoodsUnit>> &units);

private:
    // The header columns a save of each writes, bookkeeping left out, are the same.
    bool SameHeader(const TBillDraft &bill, const TBillDraft &other, const TDecimal &otherTotal) const;
    // A stored line's values, in the order LineValues gives them.
    QList<TColValue> StoredValues(const TBillLine &line) const;

    Tdm &FDm;
    const TBillTypeInfo &FType;
};
