#pragma once

#include "bills/TBillDraft.h"
#include "shell/Tdm.h"

#include <QMap>
#include <QRandomGenerator>
#include <QSet>
#include <QString>
#include <QStringList>

// The work of the crash and race suites: purchase receipts saved, audited, un-audited, cut by a
// line and deleted through the program's own bill store, on one account set; and the checks
// that the account set is whole afterwards.
namespace TSafety {

// What the suites know of a stored purchase receipt.
struct TBill {
    bool Audited = false;
    QSet<int> Lines; // line numbers
    qint64 Version = -1; // as read; not part of the comparison
    bool operator==(const TBill &o) const { return Audited == o.Audited && Lines == o.Lines; }
};
using TBills = QMap<QString, TBill>;

// Two warehouses, six goods, a supplier and the operator; a fixed day for the numbering.
void Prepare(Tdm &dm);
// Sets the operator and the clock of a data module that opens a prepared account set.
void Adopt(Tdm &dm);
TBills ReadBills(Tdm &dm);

// Everything that must hold after any crash or race, as a list of what does not (empty: whole):
// the file's own integrity check; no header without lines, no line without a header; no code
// twice (letter case aside); every stored total equal to its lines; every stock row equal to
// the audited lines of its warehouse and goods, and no audited line without its stock row; the
// operation log's entries of the bills agreeing with the bills (no entry without its change).
QStringList Problems(Tdm &dm);

// A failure text the program shows must be its own, never the engine's words.
bool IsRawEngineText(const QString &message);

// One operation on the bills: chosen from what the account set holds now, run through the bill
// store. Log lines: "B <op> <code>" before, then "O <op> <code> [lines]" when it succeeded or
// "R <op> <code> <message>" when it was refused.
class TWorkload {
public:
    TWorkload(Tdm &dm, quint32 seed);
    // Runs one operation; log gets its lines (flushed by the caller's sink as they come).
    // Returns the failure text shown when the store refused, empty on success.
    QString Step(const std::function<void(const QString &line)> &log);

private:
    Tdm &FDm;
    QRandomGenerator FRandom;
};

// A new purchase receipt of one to four lines of the prepared goods, priced and computed;
// lineCount gets its number of lines.
TBillDraft RandomReceipt(QRandomGenerator &random, int *lineCount = nullptr);

// Whether the account set now is what the log of one run says it must be, starting from the
// bills read before the run: every acknowledged operation is there; only the last operation
// begun and not acknowledged may or may not have happened. Returns what differs.
QStringList CompareWithLog(const TBills &before, const QStringList &log, const TBills &now);

} // namespace TSafety
