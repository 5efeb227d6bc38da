/*
 * Saves, audits, un-audits and deletes the bills of one bill type through a Tdm connection, using
 * the TBillTypeInfo for tables, columns, check steps and message texts. CheckBill validates a
 * draft before SaveNew or SaveEdit writes its header and lines in one transaction. Every write to
 * a stored bill first takes its header row by a conditional UPDATE on IsSH and BillVersion
 * (LockDraft, ChangeState), so a concurrent change by another workstation shows as a row count
 * other than one rather than through an earlier read. Audit and UnAudit go through Post and
 * PostTaken, which post stock, the sales cost and the ExtraEffect hook. AuditEntry may first save
 * the window's draft, and FWritten remembers the last committed save so an audit just after it can
 * skip the read-back.
 */
#include "TBillStore.h"

#include "../catalogue/TSalesCost.h"
#include "../catalogue/TSchema.h"
#include "../datastore/TOpLog.h"
#include "../datastore/TQuery.h"
#include "../shell/TTransactionGuard.h"
#include "../shell/Tdm.h"
#include "TSaleCostRecord.h"

#include <QRandomGenerator>

namespace {

// How often a save takes the next code when other workstations keep taking the one it drew.
constexpr int SaveAttempts = 5;

// Runs the work once more when the engine gave up on a deadlock or a serialization failure,
// but only when this call owns the transaction: part of a larger unit cannot be replayed alone.
template <class F> auto Retrying(Tdm &dm, F work) -> decltype(work()) {
    // Whether a transaction was open is read before the first attempt; with attempt above 0
    // rethrowing, the work runs at most twice.
    const bool own = !dm.InTransaction();
    for (int attempt = 0;; ++attempt) {
        try {
            // Each caller's work opens its own TTransactionGuard, so a failed attempt has been
            // rolled back by the time the exception reaches here.
            return work();
        } catch (const TDbError &e) {
            if (!own || attempt > 0 || !e.Retryable())
                throw;
        }
    }
}

// A database error as the tail of a failure message; a conflict with another workstation that
// outlived the retry in the program's own words.
QString ErrorText(const TDbError &e) {
    return e.Retryable() ? TBillTexts::StockBusy : e.Text();
}

// A refusal; with no text of the type's own the window stops silently.
TResult Refuse(const QString &text) {
    // With no text the result is a failure carrying no message and TMsgKind::None.
    return text.isEmpty() ? TResult{false, QString(), TMsgKind::None} : TResult::Warn(text);
}

// For n = 3 gives ":v0, :v1, :v2", the names SaveNew binds as "v0", "v1" and "v2".
QString Placeholders(int n) {
    QStringList marks;
    for (int i = 0; i < n; ++i)
        marks << QStringLiteral(":v%1").arg(i);
    return marks.join(QStringLiteral(", "));
}

} // namespace

TBillStore::TBillStore(Tdm &dm, const TBillTypeInfo &type) : FDm(dm), FType(type), FRows(dm, type) {
    // SaveNew draws each code through NextCode, which by default numbers the type's table on
    // BillCode with the type's prefix.
    NextCode = [this] { return FDm.GetBillCode(FType.Table, QStringLiteral("BillCode"), FType.Prefix); };
}

TResult TBillStore::NotFound() const {
    return TResult::Warn(TBillTexts::NotFound);
}

TStockRules TBillStore::Rules() const {
    const TSession &s = FDm.Session();
    // The session's integer switches become booleans: nonzero means on.
    return {s.iIfZeroStock != 0, s.iNoOutStock != 0};
}

TStockPosting BillPosting(const TBillTypeInfo &type, const TBillWarehouses &wh, const QList<TStockLine> &lines,
                          TStockDirection direction, const TStockRules &rules) {
    TStockPosting p;
    p.Effect = type.Stock;
    p.CostSign = type.CostSign;
    // The colour is written only when a bill of a type with ColourOnUnAudit is taken back.
    p.WriteColour = type.ColourOnUnAudit && direction == TStockDirection::Reverse;
    p.Warehouses = wh;
    p.Lines = lines;
    p.Direction = direction;
    p.Rules = rules;
    return p;
}

// ---- checks ----

TCheckResult TBillStore::CheckBill(const TBillDraft &bill, TOpType opt) const {
    const TBillMessages &m = FType.Msg;
    auto fail = [](TCheckStep step, const QString &text) { return TCheckResult{TResult::Warn(text), step}; };
    // Steps run in the type's own order and the first failure is returned with its step, so the
    // window can point at the box concerned.
    for (TCheckStep step : FType.CheckSteps) {
        switch (step) {
        case TCheckStep::Code:
            // A new bill's code is drawn when it is saved.
            if (opt != TOpType::otAdd && bill.Code.trimmed().isEmpty())
                return fail(step, TBillTexts::BlankCode);
            break;
        case TCheckStep::Handler:
            if (bill.Handler.IsEmpty())
                return fail(step, TBillTexts::NoHandler);
            break;
        case TCheckStep::Partner:
            if (bill.Partner.IsEmpty())
                return fail(step, m.NoPartner);
            try {
                // Resolving the partner can query the database; an error there becomes the refusal
                // text instead of escaping.
                if (!FRows.ResolvedPartner(bill.Partner))
                    return fail(step, TBillTexts::UnknownDepartment.arg(bill.Partner.Name.trimmed()));
            } catch (const TDbError &e) {
                return fail(step, e.Text());
            }
            break;
        case TCheckStep::Warehouse:
            if (bill.Warehouse.IsEmpty())
                return fail(step, m.NoWarehouse);
            break;
        case TCheckStep::OutWarehouse:
            if (bill.OutWarehouse.IsEmpty())
                return fail(step, m.NoOutWarehouse);
            break;
        case TCheckStep::SameWarehouse:
            // Keys are compared trimmed, so two blank keys count as the same warehouse.
            if (bill.Warehouse.Key.trimmed() == bill.OutWarehouse.Key.trimmed())
                return fail(step, m.SameWarehouse);
            break;
        case TCheckStep::Account:
            if (bill.Account.IsEmpty())
                return fail(step, m.NoAccount);
            break;
        case TCheckStep::PositiveTotal:
            // A total of zero or below is refused.
            if (bill.Total(FType) <= TDecimal())
                return fail(step, m.ZeroTotal);
            break;
        case TCheckStep::Lines: {
            // The type's optional CheckLines hook runs before the generic line checks; its refusal
            // or database error ends the check.
            if (CheckLines) {
                try {
                    const TResult r = CheckLines(FDm, bill);
                    if (!r)
                        return {r, step};
                } catch (const TDbError &e) {
                    return fail(step, e.Text());
                }
            }
            bool any = false;
            for (const TBillLine &line : bill.Lines) {
                if (!line.HasGoods())
                    continue;
                any = true;
                // A result above 0 names the first column whose cell is not a number.
                const int bad = TBillRows::InvalidNumberColumn(FType, line);
                if (bad > 0)
                    return fail(step, TBillRows::NotANumber(FType, line, bad));
                for (int c : FType.RequiredCells)
                    if (TBillLines::Blank(FType, line, c, bill.Patterns))
                        return fail(step, m.LinesIncomplete);
            }
            // Lines without goods are skipped, so a bill holding only such lines is refused as
            // incomplete.
            if (!any)
                return fail(step, m.LinesIncomplete);
            break;
        }
        }
    }
    // Texts the columns cannot hold (a NUL, too many characters) are refused naming their box,
    // before the database would refuse them in its own words.
    const QList<QPair<THeaderBox, QPair<QString, QString>>> texts = {
        {THeaderBox::Handler, {FType.HandlerColumn, bill.Handler.Name}},
        {THeaderBox::SourceCode, {FType.SourceCodeColumn, bill.SourceCode}},
        {THeaderBox::Note, {FType.NoteColumn, bill.Note}},
        {THeaderBox::Remark, {FType.RemarkColumn, bill.Remark}}};
    // Columns the type does not have carry empty names and are skipped; a refusal here is reported
    // under the Code step.
    for (const auto &[box, text] : texts) {
        if (text.first.isEmpty())
            continue;
        const TResult r = TSchema::CheckText(FType.Table, text.first, FType.HeaderLabel(box).trimmed(), text.second.trimmed());
        if (!r.Ok)
            return {r, TCheckStep::Code};
    }
    for (int i = 0; i < bill.Lines.size(); ++i) {
        const TBillLine &line = bill.Lines[i];
        if (!line.HasGoods())
            continue;
        // Column 0 is never checked; cells for which TBillLines::Value is true are skipped, so
        // only the remaining cells are checked as text. The row in the message counts every line
        // from 1, empty ones included.
        for (int c = 1; c < FType.GridColumns.size(); ++c) {
            const TGridColumn &col = FType.GridColumns[c];
            if (col.Field.isEmpty() || TBillLines::Value(FType, line, c))
                continue;
            const TResult r = TSchema::CheckText(FType.DetailTable(), col.Field,
                                                 QStringLiteral("表格第%1行“%2”").arg(i + 1).arg(col.Title),
                                                 TBillLines::Text(FType, line, c).trimmed());
            if (!r.Ok)
                return {r, TCheckStep::Lines};
        }
    }
    return {TResult::Success(), TCheckStep::Code};
}

void TBillStore::InsertLines(const QString &code, const QList<TBillRows::TLineValues> &lines,
                             bool upsert) const {
    // An empty list sends no statement.
    if (lines.isEmpty())
        return;
    QStringList columns{QStringLiteral("BillCode"), QStringLiteral("SH")};
    QStringList updates;
    // Columns and binding positions come from the first line, so every line must carry the same
    // columns in the same order.
    for (const TBillRows::TColValue &cv : lines.first().Values) {
        columns << cv.Column;
        updates << cv.Column + QStringLiteral(" = excluded.") + cv.Column;
    }
    QString conflict;
    // Only an edit upserts, and only when there are value columns to overwrite; a new bill inserts
    // plainly.
    if (upsert && !updates.isEmpty())
        conflict = QStringLiteral(" ON CONFLICT (BillCode, SH) DO UPDATE SET ") + updates.join(QStringLiteral(", "));
    // Many lines to one statement: a bill of any length is a round trip or two to the server.
    // Chunks stay within the older file engines' 999 values to a statement.
    const int perRow = int(columns.size());
    // Example: BillCode, SH and 10 value columns make 12 values a row, so 999 / 12 = 83 rows a
    // statement, and 200 lines take three statements of 83, 83 and 34. qMax keeps at least one row
    // when a row alone has over 999 values.
    const int rowsPerStatement = qMax(1, 999 / perRow);
    for (qsizetype first = 0; first < lines.size(); first += rowsPerStatement) {
        const qsizetype count = qMin<qsizetype>(rowsPerStatement, lines.size() - first);
        QStringList rows;
        for (qsizetype r = 0; r < count; ++r) {
            QStringList marks;
            for (int c = 0; c < perRow; ++c)
                marks << QStringLiteral(":r%1c%2").arg(r).arg(c);
            rows << QLatin1Char('(') + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
        TQuery q(FDm.ADOCon(), QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                                   .arg(FType.DetailTable(), columns.join(QStringLiteral(", ")),
                                        rows.join(QStringLiteral(", "))) +
                                   conflict);
        for (qsizetype r = 0; r < count; ++r) {
            const TBillRows::TLineValues &line = lines[first + r];
            // Placeholders are named ":r<row>c<column>", the row counted within the current chunk.
            const QString row = QStringLiteral("r%1c").arg(r);
            q.Bind(row + QLatin1Char('0'), code).Bind(row + QLatin1Char('1'), line.SH);
            for (int i = 0; i < line.Values.size(); ++i)
                q.Bind(row + QString::number(i + 2), line.Values[i].Value);
        }
        q.Exec();
    }
}

// ---- save ----

TSaveResult TBillStore::SaveNew(const TBillDraft &bill) {
    const TBillMessages &m = FType.Msg;
    try {
        // Line values and the total are worked out once, outside the retries; a database error
        // from them ends in the same catch.
        const QList<TBillRows::TLineValues> lines = FRows.LineValues(bill);
        const TDecimal total = bill.Total(FType);
        return Retrying(FDm, [&]() -> TSaveResult {
            // Each attempt has its own guard, so an attempt that loses the code to another
            // workstation rolls back before the next code is drawn.
            for (int attempt = 0; attempt < SaveAttempts; ++attempt) {
                TTransactionGuard guard(FDm);
                QString code;
                try {
                    code = NextCode().trimmed();
                } catch (const TBillCodeError &e) {
                    // The day's numbers are used up (or a stored code cannot be continued): the
                    // operator must read why, not a blank code.
                    return {TResult::Warn(e.Text()), QString()};
                }
                // A blank code is turned into a TDbError so it fails through the save's own error
                // message.
                if (code.isEmpty())
                    throw TDbError(QStringLiteral("不能生成单据编号。"));
                QList<TBillRows::TColValue> head = FRows.HeaderValues(bill, true, code, total, TDecimal());
                // A new bill's versions start anywhere: a code used again after its bill was
                // deleted must not let a window still holding the old bill change the new one.
                const qint64 firstVersion = QRandomGenerator::global()->bounded(1, 1 << 30);
                head.append({QStringLiteral("BillVersion"), firstVersion});
                QStringList columns;
                for (const TBillRows::TColValue &cv : head)
                    columns << cv.Column;
                // Another workstation may have stored the same code since it was drawn: then
                // nothing is inserted and the next code is tried.
                TQuery q(FDm.ADOCon(),
                         QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) ON CONFLICT (BillCode) DO NOTHING")
                             .arg(FType.Table, columns.join(QStringLiteral(", ")), Placeholders(columns.size())));
                for (int i = 0; i < head.size(); ++i)
                    q.Bind(QStringLiteral("v%1").arg(i), head[i].Value);
                q.Exec();
                // No row inserted means the code was taken meanwhile; the loop draws the next one.
                if (q.NumRowsAffected() != 1)
                    continue;
                InsertLines(code, lines, false);
                FDm.WriteLog(TOpLog::Add, FType.Table, code, FType.Name + QStringLiteral("：保存新单据"));
                guard.Commit();
                // FWritten is set only after the commit, and only when guard.Outermost() is true;
                // otherwise it is cleared.
                NoteWritten(guard.Outermost(), code, firstVersion, bill);
                return {TResult::Success(), code, firstVersion};
            }
            // After SaveAttempts conflicts nothing is stored and no code is returned.
            return {TResult::Warn(TBillTexts::CodesTaken), QString()};
        });
    } catch (const TDbError &e) {
        // A type with no save prefix fails silently.
        if (m.SavePrefix.isEmpty())
            return {TResult{false, QString(), TMsgKind::None}, QString()};
        return {TResult::Fail(m.SavePrefix + ErrorText(e), m.SaveKind), QString()};
    }
}

// Bumps BillVersion only on a draft (IsSH false or NULL) and, for a version of 0 or more, only at
// that version; a negative version skips the version test. Example: a window holding version 41
// after another save made it 42 matches no row and gets false.
bool TBillStore::LockDraft(const QString &code, qint64 version) const {
    // The header row first, before any line: a concurrent audit or save of the same bill waits
    // here (or finds the bill changed), never between the lines.
    TQuery q(FDm.ADOCon(),
             QStringLiteral("UPDATE %1 SET BillVersion = BillVersion + 1 WHERE BillCode=:c AND (IsSH=%2 OR IsSH IS "
                            "NULL)%3")
                 .arg(FType.Table, FDm.Dialect().Bool(false),
                      version >= 0 ? QStringLiteral(" AND BillVersion=:v") : QString()));
    q.Bind(QStringLiteral("c"), code);
    if (version >= 0)
        q.Bind(QStringLiteral("v"), QVariant(version));
    q.Exec();
    return q.NumRowsAffected() == 1;
}

TSaveResult TBillStore::Refusal(const QString &code, qint64 version) const {
    // After a failed lock it says why: no row means not found, an audited row means it can no
    // longer be edited, and otherwise the version moved, flagged Stale so the window can reload.
    const std::optional<bool> audited = ReadAudited(code);
    if (!audited)
        return {NotFound(), code};
    if (*audited)
        return {TResult::Warn(FType.Msg.EditAudited), code};
    Q_UNUSED(version);
    TSaveResult r{TResult::Warn(TBillTexts::ChangedElsewhere), code};
    r.Stale = true;
    return r;
}

TSaveResult TBillStore::SaveEdit(const TBillDraft &bill) {
    const TBillMessages &m = FType.Msg;
    const QString code = bill.Code.trimmed();
    if (code.isEmpty())
        return {TResult::Warn(TBillTexts::BlankCode), code};
    try {
        const QList<TBillRows::TLineValues> lines = FRows.LineValues(bill);
        const TDecimal total = bill.Total(FType);
        TTransactionGuard guard(FDm);
        // The lock's increment becomes the bill's new version, which ReadVersion reads back after
        // the writes.
        if (!LockDraft(code, bill.Version))
            return Refusal(code, bill.Version);
        const TTableDef *table = TSchema::FindTable(FType.Table);
        TDecimal geted;
        // GetedMoney is read under the lock and handed to HeaderValues, so the settled amount used
        // is the one current in this transaction.
        if (table->Column(QStringLiteral("NotGetMoney"))) {
            TQuery g(FDm.ADOCon(),
                     QStringLiteral("SELECT GetedMoney FROM %1 WHERE BillCode=:c").arg(FType.Table));
            g.Bind(QStringLiteral("c"), code).Exec();
            if (g.Next())
                geted = TDecimal::FromVariant(g.Value(0));
        }
        const QList<TBillRows::TColValue> head = FRows.HeaderValues(bill, false, code, total, geted);
        QStringList sets;
        for (int i = 0; i < head.size(); ++i)
            sets << QStringLiteral("%1=:v%2").arg(head[i].Column).arg(i);
        TQuery q(FDm.ADOCon(),
                 QStringLiteral("UPDATE %1 SET %2 WHERE BillCode=:code").arg(FType.Table, sets.join(QStringLiteral(", "))));
        for (int i = 0; i < head.size(); ++i)
            q.Bind(QStringLiteral("v%1").arg(i), head[i].Value);
        q.Bind(QStringLiteral("code"), code).Exec();
        // Lines are matched on (BillCode, SH): those already stored are overwritten, the others
        // inserted.
        InsertLines(code, lines, true);
        // A stored line the window no longer holds would otherwise stay and be audited.
        QStringList keep;
        for (int i = 0; i < lines.size(); ++i)
            keep << QStringLiteral(":s%1").arg(i);
        TQuery d(FDm.ADOCon(), QStringLiteral("DELETE FROM %1 WHERE BillCode=:c%2")
                                   .arg(FType.DetailTable(),
                                        keep.isEmpty() ? QString()
                                                       : QStringLiteral(" AND SH NOT IN (%1)")
                                                             .arg(keep.join(QStringLiteral(", ")))));
        d.Bind(QStringLiteral("c"), code);
        for (int i = 0; i < lines.size(); ++i)
            d.Bind(QStringLiteral("s%1").arg(i), lines[i].SH);
        d.Exec();
        // -1 if the header row cannot be read back.
        const qint64 version = ReadVersion(code).value_or(-1);
        FDm.WriteLog(TOpLog::Edit, FType.Table, code, FType.Name + QStringLiteral("：保存修改"));
        guard.Commit();
        NoteWritten(guard.Outermost(), code, version, bill);
        return {TResult::Success(), code, version};
    } catch (const TDbError &e) {
        if (m.SavePrefix.isEmpty())
            return {TResult{false, QString(), TMsgKind::None}, code};
        return {TResult::Fail(m.SavePrefix + ErrorText(e), m.SaveKind), code};
    }
}

TSaveResult TBillStore::DeleteLine(const QString &code, int sh, qint64 version) {
    const QString c = code.trimmed();
    try {
        TTransactionGuard guard(FDm);
        // A line of an audited bill stays: the un-audit must take back what the audit applied.
        if (!LockDraft(c, version))
            return Refusal(c, version);
        TQuery q(FDm.ADOCon(), QStringLiteral("DELETE FROM %1 WHERE BillCode=:c AND SH=:sh").arg(FType.DetailTable()));
        q.Bind(QStringLiteral("c"), c).Bind(QStringLiteral("sh"), sh).Exec();
        // A stored bill keeps at least one line: a header without lines is no bill.
        if (q.NumRowsAffected() > 0) {
            TQuery left(FDm.ADOCon(), QStringLiteral("SELECT COUNT(*) FROM %1 WHERE BillCode=:c").arg(FType.DetailTable()));
            left.Bind(QStringLiteral("c"), c).Exec();
            if (left.Next() && left.Value(0).toInt() == 0)
                return {TResult::Warn(TBillTexts::LastLine), c}; // the guard rolls the delete back
        }
        // The stored total follows the stored lines, also when the window is closed without saving.
        if (!FType.TotalColumn.isEmpty() && FType.TotalGridColumn >= 0) {
            // Every stored line counts with its stored amount: the cells a window only shows
            // (a settled bill's amounts) are not stored and must not drop a line from the total.
            TBillTypeInfo stored = FType;
            // A copy of the type whose TotalRequires names column 1 and the total column only, so
            // every stored line with goods and an amount counts.
            stored.TotalRequires = {1, FType.TotalGridColumn};
            TBillDraft lines;
            // Read after the delete, so the removed line is already gone from the total.
            lines.Lines = FRows.StoredLines(c, false);
            const TDecimal total = lines.Total(stored);
            const bool open =
                TSchema::FindTable(FType.Table)->Column(QStringLiteral("NotGetMoney")) != nullptr;
            TQuery u(
                FDm.ADOCon(),
                QStringLiteral("UPDATE %1 SET %2=:t%3 WHERE BillCode=:c")
                    .arg(FType.Table, FType.TotalColumn,
                         open ? QStringLiteral(", NotGetMoney=:t2 - COALESCE(GetedMoney, 0)") : QString()));
            u.Bind(QStringLiteral("t"), total).Bind(QStringLiteral("c"), c);
            if (open)
                u.Bind(QStringLiteral("t2"), total);
            u.Exec();
        }
        // The version after the lock's bump, so the window can keep editing without looking stale.
        const qint64 now = ReadVersion(c).value_or(-1);
        FDm.WriteLog(TOpLog::Edit, FType.Table, c, FType.Name + QStringLiteral("：删除第 %1 行").arg(sh));
        guard.Commit();
        return {TResult::Success(), c, now};
    } catch (const TDbError &e) {
        // Unlike the saves, no type prefix: the message is the generic error word plus the
        // database text.
        return {TResult::Fail(QStringLiteral("错误：") + ErrorText(e)), c};
    }
}

// ---- reading back ----

std::optional<TSavedBill> TBillStore::Load(const QString &code) const {
    std::optional<TSavedBill> saved = FRows.Read(code, true);
    // The type's CompleteLines hook, if set, fills in the loaded lines.
    if (saved && CompleteLines)
        CompleteLines(FDm, saved->Input);
    return saved;
}

bool TBillStore::HoldsWritten(const TBillDraft &bill) const {
    // True only when the draft carries the code and version of this store's last committed save
    // and writes the same values; a lookup error counts as different, so callers fall back to
    // reading the stored bill.
    if (!FWritten || bill.Version < 0 || FWritten->Version != bill.Version ||
        FWritten->Code != bill.Code.trimmed())
        return false;
    // A department typed by name is looked up at each save: the stored one may be another.
    if (bill.Partner.Key.trimmed().isEmpty() && !bill.Partner.IsEmpty())
        return false;
    try {
        return FRows.SameWrites(bill, FWritten->Bill);
    } catch (const TDbError &) {
        return false;
    }
}

void TBillStore::NoteWritten(bool committed, const QString &code, qint64 version, const TBillDraft &bill) {
    // A negative version or an uncommitted write clears the memory instead of keeping stale data.
    if (committed && version >= 0)
        FWritten = TWritten{code, version, bill};
    else
        FWritten.reset();
}

bool TBillStore::SameAsSaved(const TBillDraft &bill) const {
    try {
        // A read error counts as different, which makes AuditEntry check and save before auditing.
        return FRows.SameAsStored(bill);
    } catch (const TDbError &) {
        return false;
    }
}

bool TBillStore::HasUnsavedChanges(const TBillDraft &bill, const TBillDraft &baseline) const {
    try {
        // A cell that cannot be turned into stored values makes this return true instead of
        // throwing.
        return !FRows.SameWrites(bill, baseline);
    } catch (const TDbError &) {
        // A cell a save would refuse is still something typed that would be lost.
        return true;
    }
}

// ---- state ----

std::optional<bool> TBillStore::ReadAudited(const QString &code) const {
    TQuery q(FDm.ADOCon(), QStringLiteral("SELECT IsSH FROM %1 WHERE BillCode=:c").arg(FType.Table));
    q.Bind(QStringLiteral("c"), code.trimmed()).Exec();
    // No row gives nullopt; a NULL IsSH converts to false and so reads as a draft.
    if (!q.Next())
        return std::nullopt;
    return q.Value(0).toBool();
}

std::optional<qint64> TBillStore::ReadVersion(const QString &code) const {
    TQuery q(FDm.ADOCon(), QStringLiteral("SELECT BillVersion FROM %1 WHERE BillCode=:c").arg(FType.Table));
    q.Bind(QStringLiteral("c"), code.trimmed()).Exec();
    if (!q.Next())
        return std::nullopt;
    return q.Value(0).toLongLong();
}

bool TBillStore::ChangeState(const QString &code, bool audited, qint64 version) const {
    const TDialect &d = FDm.Dialect();
    // An audit starts only from a draft (false or NULL), an un-audit only from audited; both write
    // the session's user into SHMan.
    const QString from = audited ? QStringLiteral("(IsSH=%1 OR IsSH IS NULL)").arg(d.Bool(false))
                                 : QStringLiteral("IsSH=%1").arg(d.Bool(true));
    // Exactly one row changes for the one workstation that wins; every other sees none.
    TQuery q(FDm.ADOCon(), QStringLiteral("UPDATE %1 SET IsSH=%2, SHMan=:m WHERE BillCode=:c AND %3%4")
                               .arg(FType.Table, d.Bool(audited), from,
                                    version >= 0 ? QStringLiteral(" AND BillVersion=:v") : QString()));
    q.Bind(QStringLiteral("m"), FDm.Session().sUserName.trimmed()).Bind(QStringLiteral("c"), code);
    if (version >= 0)
        q.Bind(QStringLiteral("v"), QVariant(version));
    q.Exec();
    // Exactly one row means this call won the change; zero means another state, another version or
    // no bill.
    return q.NumRowsAffected() == 1;
}

TResult TBillStore::Post(const QString &code, TStockDirection direction, bool entry) const {
    const TBillMessages &m = FType.Msg;
    const bool apply = direction == TStockDirection::Apply;
    // The header row first: from here on no other workstation can change or post this bill.
    if (!ChangeState(code, apply)) {
        const std::optional<bool> audited = ReadAudited(code);
        // When entry is true the missing bill is reported as not saved, otherwise as not found.
        if (!audited)
            return entry ? TResult::Warn(m.NotSaved) : NotFound();
        return TResult::Warn(apply ? m.AlreadyAudited : m.AlreadyDraft);
    }
    return PostTaken(code, direction);
}

TResult TBillStore::PostTaken(const QString &code, TStockDirection direction) const {
    const TBillMessages &m = FType.Msg;
    const bool apply = direction == TStockDirection::Apply;
    // A payment or receipt may have been saved against the bill since the first look.
    if (!apply && IsSettled(code))
        return TResult::Warn(m.Settled);
    if (FType.HasStockEffect()) {
        // The lines with their header's warehouses, and for a sale the figures of their cost, in
        // one statement.
        TBillWarehouses wh;
        QList<TStockLine> lines;
        QList<TSaleCostRecord::TLine> costs;
        // Cost figures are read only when auditing a table whose sales cost TSalesCost keeps.
        const bool costed = apply && TSalesCost::Kept(FType.Table);
        {
            const bool priced = TSchema::FindTable(FType.DetailTable())->Column(QStringLiteral("SpMoney")) != nullptr;
            const bool transfer = FType.Stock == TStockEffect::Transfer;
            // Result columns: 0 to 4 goods, 5 quantity, 6 amount or NULL, 7 the header warehouse,
            // 8 the out warehouse for a transfer, then the cost columns.
            TQuery l(
                FDm.ADOCon(),
                QStringLiteral("SELECT d.SpCode, d.SpName, d.SpKg, d.SpDw, d.SpColor, %5, %1, %2%6 FROM %3 d "
                               "JOIN %4 h ON h.BillCode=d.BillCode WHERE d.BillCode=:c")
                    .arg(priced ? QStringLiteral("d.SpMoney") : QStringLiteral("NULL"),
                         QStringLiteral("h.") + FType.WarehouseColumn +
                             (transfer ? QStringLiteral(", h.") + FType.OutWarehouseColumn : QString()),
                         FType.DetailTable(), FType.Table, TStockLedger::LineQty(QStringLiteral("d")),
                         costed ? QStringLiteral(", ") + TSaleCostRecord::ReadColumns(QStringLiteral("d"))
                                : QString()));
            l.Bind(QStringLiteral("c"), code).Exec();
            // Example: a transfer has its cost columns at 9, 10 and 11; any other type at 8, 9 and
            // 10.
            const int cost = transfer ? 9 : 8; // where the cost's columns start
            while (l.Next()) {
                // The same on every row: {CKid, OutCK, InCK}.
                wh = transfer ? TBillWarehouses{0, l.Value(8).toInt(), l.Value(7).toInt()}
                              : TBillWarehouses{l.Value(7).toInt(), 0, 0};
                TStockLine s;
                s.SpCode = l.Value(0).toString().trimmed();
                s.SpName = l.Value(1).toString().trimmed();
                s.SpKg = l.Value(2).toString().trimmed();
                s.SpDw = l.Value(3).toString().trimmed();
                s.SpColor = l.Value(4).toString().trimmed();
                s.Qty = TDecimal::FromVariant(l.Value(5));
                if (priced)
                    s.Amount = TDecimal::FromVariant(l.Value(6));
                if (costed)
                    costs.append({l.Value(cost).toInt(), s.Qty, TDecimal::FromVariant(l.Value(cost + 1)),
                                  TDecimal::FromVariant(l.Value(cost + 2))});
                // Lines with a blank goods code are left out of the stock posting.
                if (!s.SpCode.isEmpty())
                    lines << s;
            }
        }
        const TPostOutcome outcome = TStockLedger::Post(FDm, BillPosting(FType, wh, lines, direction, Rules()));
        // A ledger refusal returns before the cost and the hook run; the caller then rolls
        // everything back.
        if (!outcome.Ok())
            return TResult::Warn(outcome.Refusal);
        TSaleCostRecord::Write(FDm, FType.Table, code, direction, costs);
    }
    // The type's extra effect runs after stock, inside the same transaction; its refusal also
    // aborts.
    if (ExtraEffect) {
        const TResult r = ExtraEffect(FDm, code, direction);
        if (!r)
            return r;
    }
    FDm.WriteLog(apply ? TOpLog::Audit : TOpLog::UnAudit, FType.Table, code,
                 FType.Name + (apply ? QStringLiteral("：审核") : QStringLiteral("：反审核")));
    return TResult::Success();
}

// ---- audit and un-audit ----

TEntryAuditResult TBillStore::AuditEntry(const TBillDraft &bill) {
    const TBillMessages &m = FType.Msg;
    const QString code = bill.Code.trimmed();
    try {
        // Inside a transaction opened elsewhere nothing is audited; only the state is reported, or
        // EntryBusy.
        if (FDm.InTransaction()) {
            const std::optional<bool> audited = ReadAudited(code);
            if (!audited)
                return {TResult::Warn(m.NotSaved), std::nullopt};
            if (*audited)
                return {TResult::Warn(m.AlreadyAudited), std::nullopt};
            return {TResult{false, m.EntryBusy, m.EntryBusyKind}, std::nullopt};
        }
        const auto stale = [] {
            TEntryAuditResult r{TResult::Warn(TBillTexts::ChangedElsewhere), std::nullopt};
            r.Stale = true;
            return r;
        };
        return Retrying(FDm, [&]() -> TEntryAuditResult {
            TTransactionGuard guard(FDm);
            bool saved = false;
            TSaveResult written;
            // The window holds what this store saved: the audit's state change takes the header
            // row at that version, and the stored bill need not be read back to compare.
            if (!HoldsWritten(bill) || !ChangeState(code, true, bill.Version)) {
                // State and version in one read; a refusal here has written nothing.
                TQuery q(
                    FDm.ADOCon(),
                    QStringLiteral("SELECT IsSH, BillVersion FROM %1 WHERE BillCode=:c").arg(FType.Table));
                q.Bind(QStringLiteral("c"), code).Exec();
                if (!q.Next())
                    return {TResult::Warn(m.NotSaved), std::nullopt};
                if (q.Value(0).toBool())
                    return {TResult::Warn(m.AlreadyAudited), std::nullopt};
                qint64 version = q.Value(1).toLongLong();
                // The version is compared only when the window holds one.
                if (bill.Version >= 0 && version != bill.Version)
                    return stale();
                // A window that differs from the stored bill is checked and saved first;
                // SaveEdit's guard nests inside this one.
                if (!SameAsSaved(bill)) {
                    const TCheckResult check = CheckBill(bill, TOpType::otEdit);
                    if (!check)
                        return {check.Result, check.Step};
                    written = SaveEdit(bill);
                    if (!written) {
                        // A failed save keeps its Stale flag, so the window can tell a changed
                        // bill from other refusals.
                        TEntryAuditResult out{written.Result, std::nullopt};
                        out.Stale = written.Stale;
                        return out;
                    }
                    saved = true;
                    // The version SaveEdit's lock produced, which the state change below must
                    // match.
                    version = written.Version;
                }
                // At the version compared: a save by another workstation since then is not
                // posted in place of the lines the window shows.
                if (!ChangeState(code, true, version)) {
                    const std::optional<bool> audited = ReadAudited(code);
                    if (!audited)
                        return {TResult::Warn(m.NotSaved), std::nullopt};
                    if (*audited)
                        return {TResult::Warn(m.AlreadyAudited), std::nullopt};
                    return stale();
                }
            }
            // Stock and the hooks are posted only after the header row has been taken.
            const TResult posted = PostTaken(code, TStockDirection::Apply);
            if (!posted)
                return {posted, std::nullopt};
            guard.Commit();
            // FWritten is refreshed only when this audit saved the draft; the fast path leaves it
            // as it was.
            if (saved)
                NoteWritten(guard.Outermost(), code, written.Version, bill);
            // saved tells the window that its draft was stored as well.
            return {TResult::Success(), std::nullopt, saved};
        });
    } catch (const TDbError &e) {
        return {TResult::Fail(m.EntryAuditPrefix + ErrorText(e), m.EntryAuditKind), std::nullopt};
    }
}

TResult TBillStore::Audit(const QString &code, TAuditSource source) {
    const TBillMessages &m = FType.Msg;
    const bool entry = source == TAuditSource::Entry;
    const QString c = code.trimmed();
    const QString failPrefix = entry ? m.EntryAuditPrefix : m.AuditFailPrefix;
    const TMsgKind failKind = entry ? m.EntryAuditKind : TMsgKind::Error;
    try {
        // Inside a transaction opened elsewhere only the state is reported, with the entry or
        // register wording.
        if (FDm.InTransaction()) {
            const std::optional<bool> audited = ReadAudited(c);
            if (!audited)
                return entry ? TResult::Warn(m.NotSaved) : NotFound();
            if (*audited)
                return TResult::Warn(m.AlreadyAudited);
            return entry ? TResult{false, m.EntryBusy, m.EntryBusyKind}
                         : TResult{false, m.RegisterBusy, m.RegisterBusyKind};
        }
        // No look before the transaction: the audit's own state change finds a bill missing or
        // audited already, and says which.
        return Retrying(FDm, [&]() -> TResult {
            TTransactionGuard guard(FDm);
            // Post takes the row, posts and reports a missing or audited bill in the wording of
            // the source.
            const TResult r = Post(c, TStockDirection::Apply, entry);
            if (!r)
                return r;
            guard.Commit();
            // An entry's success is silent; the register shows AuditOk.
            return entry ? TResult::Success() : TResult{true, m.AuditOk, TMsgKind::Info};
        });
    } catch (const TDbError &e) {
        return TResult::Fail(failPrefix + ErrorText(e), failKind);
    }
}

TResult TBillStore::UnAudit(const QString &code) {
    const TBillMessages &m = FType.Msg;
    const QString c = code.trimmed();
    try {
        if (FDm.InTransaction()) {
            const std::optional<bool> audited = ReadAudited(c);
            if (!audited)
                return NotFound();
            if (!*audited)
                return TResult::Warn(m.AlreadyDraft);
            // Settlement is reported before busy, as it would refuse the un-audit anyway.
            if (IsSettled(c))
                return TResult::Warn(m.Settled);
            return TResult{false, m.RegisterBusy, m.RegisterBusyKind};
        }
        // As the audit: the state change and the settled check of the un-audit itself decide.
        return Retrying(FDm, [&]() -> TResult {
            TTransactionGuard guard(FDm);
            // The settled check in PostTaken runs after the state change, inside this transaction.
            const TResult r = Post(c, TStockDirection::Reverse);
            if (!r)
                return r;
            guard.Commit();
            return TResult{true, m.UnAuditOk, TMsgKind::Info};
        });
    } catch (const TDbError &e) {
        return TResult::Fail(m.UnAuditFailPrefix + ErrorText(e));
    }
}

// ---- register ----

TResult TBillStore::CanEdit(const QString &code) const {
    // A blank code gets the type's refusal text, or a silent refusal if the type has none.
    if (code.trimmed().isEmpty())
        return Refuse(FType.Msg.BlankCodeEdit);
    try {
        const std::optional<bool> audited = ReadAudited(code);
        if (!audited)
            return NotFound();
        if (*audited)
            return TResult::Warn(FType.Msg.EditAudited);
        return TResult::Success();
    } catch (const TDbError &e) {
        return TResult::Fail(TBillTexts::OpenFailed + e.Text());
    }
}

TResult TBillStore::CanView(const QString &code) const {
    if (code.trimmed().isEmpty())
        return Refuse(FType.Msg.BlankCodeView);
    try {
        // A missing bill is refused without a message.
        return ReadAudited(code) ? TResult::Success() : TResult{false, QString(), TMsgKind::None};
    } catch (const TDbError &e) {
        return TResult::Fail(TBillTexts::OpenFailed + e.Text());
    }
}

TResult TBillStore::CanDelete(const QString &code) const {
    try {
        const std::optional<bool> audited = ReadAudited(code);
        if (!audited)
            return NotFound();
        return *audited ? TResult::Warn(FType.Msg.DeleteAudited) : TResult::Success();
    } catch (const TDbError &e) {
        return TResult::Fail(FType.Msg.DeleteFailPrefix + e.Text());
    }
}

TResult TBillStore::Delete(const QString &code) {
    const TBillMessages &m = FType.Msg;
    const QString c = code.trimmed();
    try {
        TTransactionGuard guard(FDm);
        // Only a draft header is deleted; an audited one stays.
        TQuery h(FDm.ADOCon(),
                 QStringLiteral("DELETE FROM %1 WHERE BillCode=:c AND (IsSH=%2 OR IsSH IS NULL)")
                     .arg(FType.Table, FDm.Dialect().Bool(false)));
        h.Bind(QStringLiteral("c"), c).Exec();
        // The optional is tested for presence: any existing row here is audited, since a draft
        // would have been deleted.
        if (h.NumRowsAffected() != 1)
            return ReadAudited(c) ? TResult::Warn(m.DeleteAudited) : NotFound();
        // A later bill of the same day can receive this code again; it must not inherit these lines.
        TQuery l(FDm.ADOCon(), QStringLiteral("DELETE FROM %1 WHERE BillCode=:c").arg(FType.DetailTable()));
        l.Bind(QStringLiteral("c"), c).Exec();
        FDm.WriteLog(TOpLog::Delete, FType.Table, c, FType.Name + QStringLiteral("：删除单据"));
        guard.Commit();
        return TResult{true, TBillTexts::Deleted, TMsgKind::Info};
    } catch (const TDbError &e) {
        return TResult::Fail(m.DeleteFailPrefix + e.Text());
    }
}

bool TBillStore::IsSettled(const QString &code) const {
    // A type naming no settling table is never settled.
    if (FType.SettledByTable.isEmpty())
        return false;
    TQuery q(
        FDm.ADOCon(),
        FDm.Dialect().FirstRow(
            QStringLiteral("SELECT BusBillCode FROM %1 WHERE BusBillCode=:c").arg(FType.SettledByTable)));
    q.Bind(QStringLiteral("c"), code.trimmed()).Exec();
    // Any row in the settling table that names the bill counts as settled; FirstRow limits the
    // read to one row.
    return q.Next();
}
