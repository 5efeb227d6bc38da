#pragma once

#include "../datastore/TDecimal.h"
#include "../datastore/TResult.h"
#include "../stock/TStockLedger.h"
#include "TBillTypes.h"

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

// A bill as the entry window holds it: the header boxes by what they hold, and the grid rows
// below the title row, each the cell texts from column 0 (the line number) on. Boxes a bill type
// does not have stay empty.
struct TBillInput {
    QString Code;
    QDate Date;
    QString Handler;
    QString Partner; // "code)name"; a department "id)name"
    QString PartnerAddr;
    QString PartnerPhone;
    QString PartnerMan;
    QString Warehouse;    // "id)name"; the destination of a transfer
    QString OutWarehouse; // "id)name"; the source of a transfer
    QString SourceCode;   // 原始单号
    QString Note;
    QString Remark;
    QString Account; // "id)bank)card"
    QList<QStringList> Rows;
};

// The first check that failed, and where: the window turns to that box (opens the employee or
// partner picker, drops the warehouse list down, focuses the code box).
struct TCheckResult {
    TResult Result;
    TCheckStep Step = TCheckStep::Code;
    explicit operator bool() const { return Result.Ok; }
};

struct TSaveResult {
    TResult Result;
    QString Code; // the code the bill was stored under; the code box shows it
    explicit operator bool() const { return Result.Ok; }
};

// The entry window's audit: the check that failed when the bill had to be saved first.
struct TEntryAuditResult {
    TResult Result;
    std::optional<TCheckStep> FailedCheck;
    bool Saved = false; // the window's changes were saved before the audit
    explicit operator bool() const { return Result.Ok; }
};

// A stored bill read back for the entry window: header boxes, the stored lines as grid rows
// (cells formatted as the type shows them), the state and the total.
struct TSavedBill {
    TBillInput Input;
    bool Audited = false;
    TDecimal Total;
};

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
    // runs inside the audit's transaction after the state change, Reverse for the un-audit.
    // Throw TDbError to roll the whole audit back.
    std::function<void(Tdm &, const QString &code, TStockDirection)> ExtraEffect;

    // ---- the entry window ----

    // Recomputes the computed cells (amount = quantity x price; a stock-taking line's
    // difference) with the settings' patterns and returns the bill's total, exact.
    static TDecimal Recalc(const TBillTypeInfo &type, QList<QStringList> &rows);
    // The total of the rows as the total box shows it, exact to four decimals.
    static TDecimal Total(const TBillTypeInfo &type, const QList<QStringList> &rows);
    // The grid of a loaded bill: its lines, then empty rows numbered on from the last line.
    static QList<QStringList> GridRows(const TBillTypeInfo &type, const QList<QStringList> &lines,
                                       int rowCount = BillGridRows - 1);

    TCheckResult CheckBill(const TBillInput &bill, TOpType opt) const;
    // Numbers the bill afresh, stores header and lines in one transaction and returns the code
    // it was stored under; a code another workstation took meanwhile is replaced by the next one.
    TSaveResult SaveNew(const TBillInput &bill);
    // Rewrites the header (never the code or the settled amount) and upserts the lines by their
    // line numbers. Refused when the bill was audited meanwhile.
    TResult SaveEdit(const TBillInput &bill);
    // "删除选中行": removes the stored line at once and brings the stored total in line with the
    // lines left; refused when the bill is audited.
    TResult DeleteLine(const QString &code, int sh);
    // The stored bill; nothing when there is none. Throws TDbError.
    std::optional<TSavedBill> Load(const QString &code) const;
    // True when saving the window's bill would change nothing stored: the window may audit it
    // as it is. Otherwise it saves first, or refuses with TBillTexts::UnsavedChanges.
    bool SameAsSaved(const TBillInput &bill) const;

    // The audit button of the entry window. A bill changed since its save is checked and saved
    // first, so that the stored lines the audit applies are the lines the window shows.
    TEntryAuditResult AuditEntry(const TBillInput &bill);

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

private:
    struct TColValue {
        QString Column;
        QVariant Value;
    };
    struct TLineValues {
        int SH = 0;
        QList<TColValue> Values;
    };

    QList<TColValue> HeaderValues(const TBillInput &bill, bool isNew, const QString &code,
                                  const TDecimal &total, const TDecimal &geted) const;
    QList<TLineValues> LineValues(const TBillInput &bill) const;
    QList<QStringList> StoredRows(const QString &code, bool patterns) const;
    void InsertLines(const QString &code, const QList<TLineValues> &lines, bool upsert) const;
    std::optional<bool> ReadAudited(const QString &code) const;
    bool ChangeState(const QString &code, bool audited) const;
    void ApplyStoredLines(const QString &code, TStockDirection direction) const;
    TResult NotFound() const;

    Tdm &FDm;
    const TBillTypeInfo &FType;
};
