/*
 * Builds and checks a random workload of receipt bills of type CKJH. Prepare seeds two warehouses,
 * a supplier and six goods with fixed codes, and Adopt fixes the session user and the clock.
 * TWorkload::Step reads the stored bills, picks one operation with a seeded roll and logs a "B"
 * line before it and an "O" or "R" line after; CompareWithLog replays the "O" lines over a
 * snapshot and also accepts the effect of a still-pending "B" line. Problems checks the database
 * itself: integrity, headers against lines, duplicate codes, totals, the operation log, and stock
 * against audited lines.
 */
#include "TSafetyWorkload.h"

#include "bills/TBillStore.h"
#include "datastore/TDecimal.h"
#include "datastore/TQuery.h"
#include "datastore/TOpLog.h"
#include "datastore/TGlobals.h"

#include <QHash>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include "shell/Tdm.h"
#include "datastore/TClock.h"

namespace TSafety {

namespace {

// RandomReceipt draws an index below 6, so this array must keep six entries.
const char *const GoodsCodes[] = {"G01", "G02", "G03", "G04", "G05", "G06"};
// Caps saves chosen by the roll; with no bills at all a save happens regardless.
constexpr int MaxBills = 40;

const TBillTypeInfo &Receipt() { return *FindBillType(QStringLiteral("CKJH")); }

// Gives a stable text form, e.g. {3,1,2} becomes "1,2,3", used in the log and in descriptions.
QString Sorted(const QSet<int> &lines) {
    QList<int> l(lines.begin(), lines.end());
    std::sort(l.begin(), l.end());
    QStringList s;
    for (int n : l)
        s << QString::number(n);
    return s.join(QLatin1Char(','));
}

// The inverse of Sorted; empty parts are skipped, so an empty text gives an empty set.
QSet<int> ParseLines(const QString &text) {
    QSet<int> out;
    for (const QString &n : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        out.insert(n.toInt());
    return out;
}

QString Describe(const TBills &bills, const QString &code) {
    if (!bills.contains(code))
        return QStringLiteral("none");
    const TBill &b = bills[code];
    // Yields e.g. "draft 1,2" or "audited 3".
    return (b.Audited ? QStringLiteral("audited ") : QStringLiteral("draft ")) + Sorted(b.Lines);
}

} // namespace

void Prepare(Tdm &dm) {
    const QSqlDatabase db = dm.ADOCon();
    // Fixed IDs 1 and 2 match the warehouse references RandomReceipt puts on every draft.
    TQuery::ExecText(db, QStringLiteral("INSERT INTO ZlCKInfo (ID, CKName) VALUES (1, '主仓库')"));
    TQuery::ExecText(db, QStringLiteral("INSERT INTO ZlCKInfo (ID, CKName) VALUES (2, '二号仓库')"));
    TQuery::ExecText(db, QStringLiteral("INSERT INTO ZlCustom (CusCode, CusName) VALUES ('GY001', '上海精工五金')"));
    for (const char *code : GoodsCodes)
        TQuery(db, QStringLiteral("INSERT INTO ZlSpInfo (SpCode, SpName, SpKg, SpDw, SpState) "
                                  "VALUES (:c, :n, '16oz', '把', '启用')"))
            .Bind("c", QString::fromLatin1(code))
            .Bind("n", QStringLiteral("商品") + QString::fromLatin1(code))
            .Exec();
}

void Adopt(Tdm &dm) {
    ActiveSession().sUserName = QStringLiteral("张三");
    // Every operation then sees the same current time, so stamped times do not vary between runs.
    TClock::Set([] { return QDateTime(QDate(2024, 3, 5), QTime(10, 0)); });
}

TBills ReadBills(Tdm &dm) {
    TBills bills;
    // Headers first, then lines by code; a line whose code has no header still creates an entry
    // through operator[], with only its Lines filled from the data.
    TQuery h(dm.ADOCon(), QStringLiteral("SELECT BillCode, IsSH, BillVersion FROM CKJH"));
    h.Exec();
    while (h.Next()) {
        TBill &b = bills[h.Value(0).toString()];
        b.Audited = h.Value(1).toBool();
        b.Version = h.Value(2).toLongLong();
    }
    TQuery l(dm.ADOCon(), QStringLiteral("SELECT BillCode, SH FROM CKJH_2"));
    l.Exec();
    while (l.Next())
        bills[l.Value(0).toString()].Lines.insert(l.Value(1).toInt());
    return bills;
}

namespace {
// The operation log against the bills: an entry for every change kept and none for a change lost.
// Per code, the new bills saved less the bills deleted is 1 for a bill that is there and 0 for
// one that is not, and the audits less the un-audits its audit state (codes come again after a
// delete, but only drafts are deleted).
QStringList LogProblems(Tdm &dm) {
    QHash<QString, int> made, audits;
    TQuery q(dm.ADOCon(), QStringLiteral("SELECT KeyCode, LogKind FROM ZlOpLog WHERE TableName = 'CKJH'"));
    q.Exec();
    while (q.Next()) {
        // Codes are lower-cased here and for stored bills, so spellings that differ only in case
        // count as one bill.
        const QString code = q.Value(0).toString().toLower();
        const QString kind = q.Value(1).toString();
        if (kind == TOpLog::Add || kind == TOpLog::Delete)
            made[code] += kind == TOpLog::Add ? 1 : -1;
        else if (kind == TOpLog::Audit || kind == TOpLog::UnAudit)
            audits[code] += kind == TOpLog::Audit ? 1 : -1;
    }
    QHash<QString, bool> bills; // lower-cased code -> audited
    const TBills stored = ReadBills(dm);
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        bills.insert(it.key().toLower(), it->Audited);
    // The union covers bills without log entries and log entries without bills, so both kinds of
    // mismatch are seen.
    QSet<QString> codes(bills.keyBegin(), bills.keyEnd());
    for (auto it = made.cbegin(); it != made.cend(); ++it)
        codes.insert(it.key());
    for (auto it = audits.cbegin(); it != audits.cend(); ++it)
        codes.insert(it.key());
    QStringList problems;
    for (const QString &c : codes) {
        const bool there = bills.contains(c);
        // E.g. a bill saved, audited, un-audited and audited again has 1 and 1 and must be present
        // and audited; a draft saved and then deleted has 0 and 0 and must be absent.
        if (made.value(c) != (there ? 1 : 0) || audits.value(c) != (there && bills.value(c) ? 1 : 0))
            problems << QStringLiteral("log of %1: saved less deleted %2, audits less un-audits %3, bill %4")
                            .arg(c)
                            .arg(made.value(c))
                            .arg(audits.value(c))
                            .arg(!there ? QStringLiteral("none") : bills.value(c) ? QStringLiteral("audited") : QStringLiteral("draft"));
    }
    return problems;
}
} // namespace

QStringList Problems(Tdm &dm) {
    QStringList problems;
    const QSqlDatabase db = dm.ADOCon();
    // Collects the first column of each row as text.
    auto rows = [&db](const QString &sql) {
        QStringList out;
        TQuery q(db, sql);
        q.Exec();
        while (q.Next())
            out << q.Value(0).toString();
        return out;
    };
    // A database error stops the remaining checks and becomes one problem line instead of an
    // exception.
    try {
        // integrity_check runs only on a non-server engine; any answer other than the single row
        // "ok" is reported.
        if (!dm.Dialect().IsServer()) {
            const QStringList check = rows(QStringLiteral("PRAGMA integrity_check"));
            if (check != QStringList{QStringLiteral("ok")})
                problems << QStringLiteral("integrity check: ") + check.join(QStringLiteral("; "));
        }
        {
            TQuery q(db, QStringLiteral("SELECT BillCode, IsSH, BillVersion, BillMoney FROM CKJH AS h WHERE NOT EXISTS "
                                        "(SELECT 1 FROM CKJH_2 AS l WHERE l.BillCode = h.BillCode)"));
            q.Exec();
            while (q.Next())
                problems << QStringLiteral("header without lines: %1 (audited %2, version %3, total %4)")
                                .arg(q.Value(0).toString(), q.Value(1).toString(), q.Value(2).toString(),
                                     q.Value(3).toString());
        }
        for (const QString &c : rows(QStringLiteral("SELECT DISTINCT BillCode FROM CKJH_2 AS l WHERE NOT EXISTS "
                                                    "(SELECT 1 FROM CKJH AS h WHERE h.BillCode = l.BillCode)")))
            problems << QStringLiteral("lines without header: ") + c;
        // Duplicates are counted case-insensitively, matching the lower-casing in the log check.
        for (const QString &c : rows(QStringLiteral("SELECT lower(BillCode) FROM CKJH GROUP BY lower(BillCode) "
                                                    "HAVING COUNT(*) > 1")))
            problems << QStringLiteral("code twice: ") + c;
        {
            TQuery q(db, QStringLiteral("SELECT h.BillCode, h.BillMoney, (SELECT SUM(l.SpMoney) FROM CKJH_2 AS l "
                                        "WHERE l.BillCode = h.BillCode) FROM CKJH AS h"));
            q.Exec();
            while (q.Next())
                if (TDecimal::FromVariant(q.Value(1)) != TDecimal::FromVariant(q.Value(2)))
                    problems << QStringLiteral("total of %1: %2, lines %3")
                                    .arg(q.Value(0).toString(), q.Value(1).toString(), q.Value(2).toString());
        }
        problems << LogProblems(dm);
        // Stock against the audited lines.
        struct TSum {
            TDecimal Count, Money;
        };
        QHash<QString, TSum> audited;
        {
            // Only audited headers count toward stock; each line is summed under a key of
            // warehouse ID, "/" and the lower-cased goods code, e.g. "1/g01".
            TQuery q(db, QStringLiteral("SELECT h.CKid, l.SpCode, l.SpQty, l.SpMoney FROM CKJH AS h JOIN CKJH_2 AS l "
                                        "ON l.BillCode = h.BillCode WHERE h.IsSH = TRUE"));
            q.Exec();
            while (q.Next()) {
                TSum &s = audited[q.Value(0).toString() + QLatin1Char('/') + q.Value(1).toString().toLower()];
                s.Count = s.Count + TDecimal::FromVariant(q.Value(2));
                s.Money = s.Money + TDecimal::FromVariant(q.Value(3));
            }
        }
        TQuery q(db, QStringLiteral("SELECT StockID, SpCode, SpCount, SpMoney FROM StockInfo"));
        q.Exec();
        QSet<QString> seen;
        while (q.Next()) {
            const QString key = q.Value(0).toString() + QLatin1Char('/') + q.Value(1).toString().toLower();
            seen.insert(key);
            // value gives a default TSum for a key with no audited lines, so a stock row whose
            // count or money differs from that default is reported.
            const TSum s = audited.value(key);
            const TDecimal count = TDecimal::FromVariant(q.Value(2));
            const TDecimal money = TDecimal::FromVariant(q.Value(3));
            if (count != s.Count || money != s.Money)
                problems << QStringLiteral("stock %1: %2/%3, audited lines %4/%5")
                                .arg(key, count.ToSqlText(), money.ToSqlText(), s.Count.ToSqlText(),
                                     s.Money.ToSqlText());
        }
        for (auto it = audited.cbegin(); it != audited.cend(); ++it)
            if (!seen.contains(it.key()) && it->Count != TDecimal())
                problems << QStringLiteral("no stock row for audited lines of ") + it.key();
    } catch (const TDbError &e) {
        problems << QStringLiteral("check failed: ") + e.Text();
    }
    return problems;
}

bool IsRawEngineText(const QString &message) {
    static const QRegularExpression raw(
        QStringLiteral("ERROR:|QPSQL|QSQLITE|SQLSTATE|duplicate key|deadlock|serializ|violates|constraint|syntax|"
                       "database is locked|no such"),
        QRegularExpression::CaseInsensitiveOption);
    // True when the message contains any of these driver or engine fragments, ignoring case.
    return raw.match(message).hasMatch();
}

// The seed fixes the sequence of rolls and picks for a given set of stored bills.
TWorkload::TWorkload(Tdm &dm, quint32 seed) : FDm(dm), FRandom(seed) {}

QString TWorkload::Step(const std::function<void(const QString &)> &log) {
    const TBills bills = ReadBills(FDm);
    // The lists are rebuilt from the database on every step, so changes from earlier steps and
    // from anything else writing the same tables are seen.
    QStringList drafts, audited, cuttable;
    for (auto it = bills.cbegin(); it != bills.cend(); ++it) {
        (it->Audited ? audited : drafts) << it.key();
        // Only drafts with more than one line may lose a line, so this workload never deletes a
        // bill's last line itself.
        if (!it->Audited && it->Lines.size() > 1)
            cuttable << it.key();
    }
    // Called only on lists its branch has checked as non-empty.
    auto pick = [this](const QStringList &l) { return l.at(int(FRandom.bounded(quint32(l.size())))); };
    TBillStore store(FDm, Receipt());
    const int roll = int(FRandom.bounded(100u));
    TResult r;
    QString op, code, detail;
    // Roll bands: below 35 save, below 55 audit, below 70 un-audit, below 85 delete a line,
    // otherwise delete a bill; when a band's list is empty or bills are at MaxBills, the test
    // falls through to the next band, e.g. roll 40 with no drafts tries an un-audit.
    if ((roll < 35 && bills.size() < MaxBills) || bills.isEmpty()) {
        op = QStringLiteral("save");
        int n = 0;
        const TBillDraft b = RandomReceipt(FRandom, &n);
        // The "B" line goes out before the call, so if the process is killed during the operation
        // the log still shows what was under way.
        log(QStringLiteral("B save -"));
        const TSaveResult s = store.SaveNew(b);
        r = s.Result;
        code = s.Code;
        QSet<int> shs;
        // The expected line numbers, 1 to n, for the new bill.
        for (int i = 1; i <= n; ++i)
            shs.insert(i);
        detail = Sorted(shs);
    } else if (roll < 55 && !drafts.isEmpty()) {
        op = QStringLiteral("audit");
        code = pick(drafts);
        log(QStringLiteral("B audit ") + code);
        r = store.Audit(code, TAuditSource::Register);
    } else if (roll < 70 && !audited.isEmpty()) {
        op = QStringLiteral("unaudit");
        code = pick(audited);
        log(QStringLiteral("B unaudit ") + code);
        r = store.UnAudit(code);
    } else if (roll < 85 && !cuttable.isEmpty()) {
        op = QStringLiteral("delline");
        code = pick(cuttable);
        const QList<int> shs(bills[code].Lines.begin(), bills[code].Lines.end());
        const int sh = shs.at(int(FRandom.bounded(quint32(shs.size()))));
        detail = QString::number(sh);
        log(QStringLiteral("B delline ") + code + QLatin1Char(' ') + detail);
        // As the entry window does: with the version it read, so that two windows cutting the
        // last two lines of one bill cannot leave it without lines.
        r = store.DeleteLine(code, sh, bills[code].Version).Result;
    } else if (drafts.size() > 1 || (drafts.size() == 1 && drafts.first() != bills.lastKey())) {
        // Never the bill of the highest code: numbering gives a deleted bill's code to the next
        // new bill, which starts again at version 0, and a workstation still holding the old
        // bill at version 0 could then cut lines from the new one (a fault of the numbering and
        // versions, reported, not the subject of this suite).
        QStringList deletable = drafts;
        deletable.removeAll(bills.lastKey());
        op = QStringLiteral("delete");
        code = pick(deletable);
        log(QStringLiteral("B delete ") + code);
        r = store.Delete(code);
    } else {
        // No operation fits the current bills; the step does nothing and logs nothing.
        return {};
    }
    if (r.Ok) {
        // E.g. "O audit <code>" or "O delline <code> 2"; CompareWithLog splits these on spaces.
        log(QStringLiteral("O ") + op + QLatin1Char(' ') + code + (detail.isEmpty() ? QString() : QLatin1Char(' ') + detail));
        return {};
    }
    QString message = r.Message;
    // Newlines are removed only in the logged copy so each entry stays one line; the caller gets
    // the message unchanged.
    message.replace(QLatin1Char('\n'), QLatin1Char(' '));
    log(QStringLiteral("R ") + op + QLatin1Char(' ') + code + QLatin1Char(' ') + message);
    // An empty return means success, so a refusal with no message gets placeholder text.
    return r.Message.isEmpty() ? QStringLiteral("(refused without a message)") : r.Message;
}

TBillDraft RandomReceipt(QRandomGenerator &random, int *lineCount) {
    TBillDraft b;
    // Dated the day before the clock set in Adopt, with warehouse 1 or 2 as seeded by Prepare.
    b.Date = QDate(2024, 3, 4);
    b.Handler = {QString(), QStringLiteral("李四")};
    b.Partner = {QStringLiteral("GY001"), QStringLiteral("上海精工五金")};
    b.Warehouse = random.bounded(2u) ? TRef{QStringLiteral("1"), QStringLiteral("主仓库")}
                                     : TRef{QStringLiteral("2"), QStringLiteral("二号仓库")};
    // One to four lines numbered from 1; goods may repeat across lines.
    const int n = 1 + int(random.bounded(4u));
    for (int i = 1; i <= n; ++i) {
        const QString goods = QString::fromLatin1(GoodsCodes[random.bounded(6u)]);
        TBillLine l = TBillLines::Empty(i);
        l.Item = {goods, QStringLiteral("商品") + goods, QStringLiteral("16oz"), QStringLiteral("把")};
        // Raw quantities from 1 to 200000 and raw prices in multiples of 100 from 100 to 1000000,
        // both through FromRaw.
        l.Qty = TLineNumber::Plain(TDecimal::FromRaw(qint64(1 + random.bounded(200000u))));
        l.Price = TLineNumber::Plain(TDecimal::FromRaw(qint64(100 * (1 + random.bounded(10000u)))));
        b.Lines << l;
    }
    b.Lines = TBillLines::Padded(b.Lines);
    b.Recalc(Receipt());
    // n counts the lines filled before Padded; Step uses 1 to n as the line numbers of the saved
    // bill.
    if (lineCount)
        *lineCount = n;
    return b;
}

QStringList CompareWithLog(const TBills &before, const QStringList &log, const TBills &now) {
    TBills expected = before;
    QString pending; // the last "B" line not followed by its outcome
    for (const QString &line : log) {
        if (line.startsWith(QLatin1String("B "))) {
            pending = line;
            continue;
        }
        if (!line.startsWith(QLatin1String("O ")) && !line.startsWith(QLatin1String("R ")))
            continue; // a line cut by the kill
        // An "O" or "R" line ends the pending operation; only "O" lines change the expected state.
        pending.clear();
        if (!line.startsWith(QLatin1String("O ")))
            continue;
        const QStringList p = line.split(QLatin1Char(' '));
        if (p.size() < 3)
            continue;
        const QString &op = p[1];
        const QString &code = p[2];
        // A saved bill is expected to be unaudited, with the line numbers logged after its code.
        if (op == QLatin1String("save") && p.size() >= 4)
            expected[code] = TBill{false, ParseLines(p[3])};
        else if (op == QLatin1String("audit"))
            expected[code].Audited = true;
        else if (op == QLatin1String("unaudit"))
            expected[code].Audited = false;
        else if (op == QLatin1String("delline") && p.size() >= 4)
            expected[code].Lines.remove(p[3].toInt());
        else if (op == QLatin1String("delete"))
            expected.remove(code);
    }
    QStringList diffs;
    QSet<QString> codes;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        codes.insert(it.key());
    for (auto it = now.cbegin(); it != now.cend(); ++it)
        codes.insert(it.key());
    // E.g. a pending "B delline C1 2" splits into B, delline, C1 and 2; a pending save is logged
    // as "B save -" with no code, so any new unaudited bill with lines is accepted for it; with
    // nothing pending the split has one part and explains nothing.
    const QStringList p = pending.split(QLatin1Char(' '));
    for (const QString &code : codes) {
        const auto ei = expected.constFind(code);
        const auto ni = now.constFind(code);
        const TBill *e = ei != expected.cend() ? &*ei : nullptr;
        const TBill *n = ni != now.cend() ? &*ni : nullptr;
        // Bills that are equal in both states need no explanation.
        if (e && n && *e == *n)
            continue;
        // The operation begun last may have committed before the kill.
        bool explained = false;
        if (p.size() >= 2) {
            const QString &op = p[1];
            if (op == QLatin1String("save"))
                explained = !e && n && !n->Audited && !n->Lines.isEmpty();
            else if (p.size() >= 3 && p[2] == code && e && n) {
                TBill after = *e;
                if (op == QLatin1String("audit"))
                    after.Audited = true;
                else if (op == QLatin1String("unaudit"))
                    after.Audited = false;
                else if (op == QLatin1String("delline") && p.size() >= 4)
                    after.Lines.remove(p[3].toInt());
                // The pending operation applied to the expected bill must give exactly what was
                // found.
                explained = after == *n;
            } else if (p.size() >= 3 && p[2] == code && op == QLatin1String("delete")) {
                // A pending delete explains only a bill that was expected but is now absent.
                explained = e && !n;
            }
        }
        if (!explained)
            diffs << QStringLiteral("%1: expected %2, found %3").arg(code, Describe(expected, code), Describe(now, code));
    }
    return diffs;
}

} // namespace TSafety
