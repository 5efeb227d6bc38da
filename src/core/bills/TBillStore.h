#pragma once

#include "../catalogue/TBillTypes.h"
#include "../datastore/TDecimal.h"
#include "../datastore/TResult.h"
#include "../stock/TStockLedger.h"
#include "TBillDraft.h"
#include "TBillRows.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class Tdm;

enum class TOpType { otAdd, otEdit, otView };
// Who asks for an audit: the entry window and the register answer with different texts.
enum class TAuditSource { Entry, Register };

// The first check that failed, and where: the window turns to that box (opens the employee or
// partner picker, drops the warehouse list down, focuses the code box).
struct TCheckResult {
    TResult Result;
    TCheckStep Step = TCheckStep::Code;
    explicit operator bool() const { return Result.Ok; }
};

struct TSaveResult {
    TResult Result;
    QString Code;       // the code the bill was stored under; the code box shows it
    qint64 Version = -1; // the stored version after the change
    // Refused because another workstation changed the bill since the window read it: the
    // window offers to read it again.
    bool Stale = false;
    explicit operator bool() const { return Result.Ok; }
};

// The entry window's audit: the check that failed when the bill had to be saved first.
struct TEntryAuditResult {
    TResult Result;
    std::optional<TCheckStep> FailedCheck;
    bool Saved = false; // the window's changes were saved before the audit
    bool Stale = false; // another workstation changed the bill since the window read it
    explicit operator bool() const { return Result.Ok; }
};

// The stock posting of a bill's stored lines: the type's effect, handed to the ledger.
TStockPosting BillPosting(const TBillTypeInfo &type, const TBillWarehouses &wh, const QList<TStockLine> &lines,
                          TStockDirection direction, const TStockRules &rules = {});

// Saving, changing, deleting, auditing and un-auditing the bills of one type, for the entry
// window and the register alike. Every per-type fact comes from the catalogue; every write that
// belongs together is one transaction; every state change is conditional in the database, so
// two workstations on one server can neither post a bill twice nor change an audited bill.
// Operations report through TResult with the type's own texts and never throw.
class TBillStore {
public:
    TBillStore(Tdm &dm, const TBillTypeInfo &type);

    const TBillTypeInfo &Type() const { return FType; }

    // The numbering used at save time; the default draws the next code of the day. Replaced by
    // tests to play a workstation that took the same code first.
    std::function<QString()> NextCode;
    // What bill types without stock rows (receipts, payments, income, expense) add to their audit:
    // runs inside the audit's transaction after the state change, Reverse for the un-audit. A
    // refusal (or a thrown TDbError) rolls the whole audit back.
    std::function<TResult(Tdm &, const QString &code, TStockDirection)> ExtraEffect;
    // Fills what a loaded bill's grid shows besides its stored cells (the settled bills' current
    // amounts) and flags lines that refer to what no longer exists. Throws TDbError.
    std::function<void(Tdm &, TBillDraft &)> CompleteLines;
    // The type's own check of the lines against the database, run first in the lines step of
    // CheckBill; a refusal stops the save.
    std::function<TResult(Tdm &, const TBillDraft &)> CheckLines;

    // ---- the entry window ----

    // The checks before a save, in the type's order. A new bill's code is not checked: it is
    // drawn at save.
    TCheckResult CheckBill(const TBillDraft &bill, TOpType opt) const;
    // Numbers the bill (the code shown is only provisional), stores header and lines in one
    // transaction and returns the code it was stored under; a code another workstation took
    // meanwhile is replaced by the next one.
    TSaveResult SaveNew(const TBillDraft &bill);
    // Rewrites the header (never the code or the settled amount), upserts the lines by their
    // line numbers and removes the stored lines the window no longer holds. Refused when the
    // bill was audited, or changed by another workstation since bill.Version was read.
    TSaveResult SaveEdit(const TBillDraft &bill);
    // "删除选中行": removes the stored line at once and brings the stored total in line with the
    // lines left; refused when the bill is audited or (version >= 0) changed elsewhere since.
    TSaveResult DeleteLine(const QString &code, int sh, qint64 version = -1);
    // The stored bill; nothing when there is none. Throws TDbError.
    std::optional<TSavedBill> Load(const QString &code) const;
    // True when saving the window's bill would change nothing stored (the bill read back as
    // stored, compared with the window's draft by what a save writes): the window may audit it
    // as it is. Otherwise it saves first, or refuses with TBillTexts::UnsavedChanges.
    bool SameAsSaved(const TBillDraft &bill) const;
    // Whether the window's draft holds changes a save would write, against the draft as the
    // window loaded, cleared or saved it last: closing it then asks TBillTexts::LeaveUnsavedAsk.
    bool HasUnsavedChanges(const TBillDraft &bill, const TBillDraft &baseline) const;

    // The audit button of the entry window. A bill changed since its save is checked and saved
    // first, in the same transaction, so that the stored lines the audit applies are the lines
    // the window shows; a bill another workstation changed since the window read it is refused.
    TEntryAuditResult AuditEntry(const TBillDraft &bill);

    // ---- the entry window and the register ----

    // Both apply the stored lines, so an un-audit always takes back what the audit did.
    TResult Audit(const QString &code, TAuditSource source);
    TResult UnAudit(const QString &code);

    // ---- the register ----

    // Whether the bill may be opened for editing / viewing (a failure with an empty text: open
    // nothing, say nothing).
    TResult CanEdit(const QString &code) const;
    TResult CanView(const QString &code) const;
    // Whether the register may ask to delete the bill: refused for an audited one.
    TResult CanDelete(const QString &code) const;
    // Deletes a draft with its lines; asks the database, not the list row, whether it is one.
    TResult Delete(const QString &code);
    // A payment or receipt line refers to the bill (CheckJHFKBill / CheckSXSKBill). Throws TDbError.
    bool IsSettled(const QString &code) const;

    // The stock rules of the settings, as audits hand them to the ledger.
    TStockRules Rules() const;

private:
    void InsertLines(const QString &code, const QList<TBillRows::TLineValues> &lines, bool upsert) const;
    std::optional<bool> ReadAudited(const QString &code) const;
    std::optional<qint64> ReadVersion(const QString &code) const;
    // Takes the header row for a change of a draft: bumps its version when it is a draft and,
    // with version >= 0, still at that version. False when no row changed.
    bool LockDraft(const QString &code, qint64 version) const;
    // Why LockDraft changed nothing, as the save's refusal.
    TSaveResult Refusal(const QString &code, qint64 version) const;
    // Takes the header row with the state change itself; with version >= 0 only while the bill
    // is still at that version. False when no row changed.
    bool ChangeState(const QString &code, bool audited, qint64 version = -1) const;
    // The audit or un-audit itself, inside a running transaction; returns a refusal or success.
    // A bill not found is refused in the entry window's words with entry.
    TResult Post(const QString &code, TStockDirection direction, bool entry = false) const;
    // What follows the state change: stock, cost, the type's own effect and the log.
    TResult PostTaken(const QString &code, TStockDirection direction) const;
    TResult NotFound() const;

    // What this store last saw committed: the bill as the window handed it to a save, and the
    // version it was stored at. Every writer of a bill moves its version, and a new bill starts
    // at a random one, so while the header row is at that version the stored bill is this one.
    struct TWritten {
        QString Code;
        qint64 Version = -1;
        TBillDraft Bill;
    };
    std::optional<TWritten> FWritten;
    // The window holds exactly the bill this store wrote at the window's version.
    bool HoldsWritten(const TBillDraft &bill) const;
    // After a save: kept only when its own guard committed (a save inside a larger unit may
    // still be rolled back, and its version then comes round again with other lines).
    void NoteWritten(bool committed, const QString &code, qint64 version, const TBillDraft &bill);

    Tdm &FDm;
    const TBillTypeInfo &FType;
    TBillRows FRows;
};
