#include "TBillStore.h"

#include "../datastore/Common.h"
#include "../datastore/TQuery.h"
#include "../datastore/TSchema.h"
#include "../datastore/TTransactionGuard.h"
#include "../shell/TGlobals.h"
#include "../shell/Tdm.h"

#include <QSet>

namespace {

// How often a save takes the next code when other workstations keep taking the one it drew.
constexpr int SaveAttempts = 5;

// A refusal of the stock settings: rolls the audit back and is shown as a warning.
struct TStockRefusal {
    QString Text;
};

QString Cell(const QStringList &row, int i) {
    return i >= 0 && i < row.size() ? row[i].trimmed() : QString();
}
bool Blank(const QStringList &row, int i) {
    return Cell(row, i).isEmpty();
}
// Grid arithmetic reads text that is not a number as 0.
TDecimal Num0(const QString &text) {
    return TDecimal::Parse(text).value_or(TDecimal());
}

// "3)主仓库": the key before the first ")" and the name after it.
QString KeyOf(const QString &text) {
    return TextBefore(text, QStringLiteral(")")).trimmed();
}
QString NameOf(const QString &text) {
    return TextAfter(text, QStringLiteral(")")).trimmed();
}

QString PatternOf(TCellKind kind) {
    const TGlobals &g = Glob();
    switch (kind) {
    case TCellKind::Count:
        return g.sCountFormat;
    case TCellKind::Price:
        return g.sPriceFormat;
    default:
        return g.sMoneyFormat;
    }
}

// A stored number for the grid. The pattern's decimals are a minimum: a value it would round is
// shown with the decimals it has, so that saving the bill again never changes it.
QString Display(const TDecimal &d, TCellKind kind, bool patterns) {
    if (!patterns)
        return d.ToPlainText();
    const QString pattern = PatternOf(kind);
    int decimals = TDecimal::DecimalsOfPattern(pattern);
    while (decimals < 4 && d.Round(decimals) != d)
        ++decimals;
    return FormatMoneyText(d, QStringLiteral("0.") + QString(decimals, QLatin1Char('0')),
                           pattern.contains(QLatin1Char(',')));
}

// The cell a line computes from two others: the amount of a priced line, the difference of a
// stock-taking line.
struct TComputed {
    int A = -1;
    int B = -1;
    int Result = -1;
    bool Product = true;
    TCellKind Kind = TCellKind::Money;
    bool Valid() const { return A > 0 && B > 0 && Result > 0; }
    TDecimal Of(const TDecimal &a, const TDecimal &b) const { return Product ? a * b : a - b; }
};

TComputed ComputedOf(const TBillTypeInfo &t) {
    if (t.Detail == TDetailLayout::GoodsWithPrice)
        return {t.GridIndexOf(QStringLiteral("SpQty")), t.GridIndexOf(QStringLiteral("SpPrice")),
                t.GridIndexOf(QStringLiteral("SpMoney")), true, TCellKind::Money};
    if (t.Detail == TDetailLayout::StockTaking)
        return {t.GridIndexOf(QStringLiteral("SpPDQty")), t.GridIndexOf(QStringLiteral("SpSysQty")),
                t.GridIndexOf(QStringLiteral("SpQty")), false, TCellKind::Count};
    return {};
}

bool IsNumeric(TColType t) {
    return t == TColType::Money || t == TColType::Double;
}
bool IsInteger(TColType t) {
    return t == TColType::Integer || t == TColType::Counter;
}

QVariant NullText() {
    return QVariant(QMetaType::fromType<QString>());
}
QVariant NullInt() {
    return QVariant(QMetaType::fromType<int>());
}

// A key of a pick-list text into its column: a number for integer columns (NULL when the text
// carries none), the text otherwise.
QVariant KeyValue(const TColumnDef &c, const QString &key) {
    if (!IsInteger(c.Type))
        return key;
    bool ok = false;
    const int id = key.toInt(&ok);
    return ok ? QVariant(id) : NullInt();
}

TDecimal StrictNumber(const QString &text, int sh, const QString &title) {
    const auto d = TDecimal::Parse(text);
    if (!d)
        throw TDbError(QStringLiteral("表格第%1行“%2”的内容“%3”不是有效的数字。").arg(sh).arg(title, text));
    return *d;
}

// Stored and entered values compared as the column's kind holds them.
bool SameValue(TColType type, const QVariant &stored, const QVariant &entered) {
    switch (type) {
    case TColType::Money:
    case TColType::Double:
        return TDecimal::FromVariant(stored) == TDecimal::FromVariant(entered);
    case TColType::Integer:
    case TColType::Counter:
        if (stored.isNull() || entered.isNull())
            return stored.isNull() == entered.isNull();
        return stored.toLongLong() == entered.toLongLong();
    case TColType::YesNo:
        return stored.toBool() == entered.toBool();
    case TColType::DateTime:
        return TDialect::ToDateTime(stored).date() == TDialect::ToDateTime(entered).date();
    case TColType::Text:
        break;
    }
    return stored.toString().trimmed() == entered.toString().trimmed();
}

// A refusal; with no text of the type's own the window stops silently.
TResult Refuse(const QString &text) {
    return text.isEmpty() ? TResult{false, QString(), TMsgKind::None} : TResult::Warn(text);
}

QString Placeholders(int n) {
    QStringList marks;
    for (int i = 0; i < n; ++i)
        marks << QStringLiteral(":v%1").arg(i);
    return marks.join(QStringLiteral(", "));
}

} // namespace

TBillStore::TBillStore(Tdm &dm, const TBillTypeInfo &type) : FDm(dm), FType(type) {
    NextCode = [this] { return FDm.GetBillCode(FType.Table, QStringLiteral("BillCode"), FType.Prefix); };
}

TResult TBillStore::NotFound() const {
    return TResult::Warn(TBillTexts::NotFound);
}

// ---- grid arithmetic ----

TDecimal TBillStore::Recalc(const TBillTypeInfo &type, QList<QStringList> &rows) {
    const TComputed comp = ComputedOf(type);
    for (QStringList &row : rows) {
        while (row.size() < type.GridColumns.size())
            row << QString();
        if (!comp.Valid() || Blank(row, 1) || Blank(row, 2) || Blank(row, comp.A) || Blank(row, comp.B))
            continue;
        const TDecimal v = comp.Of(Num0(Cell(row, comp.A)), Num0(Cell(row, comp.B)));
        row[comp.Result] = FormatMoneyText(v, PatternOf(comp.Kind));
    }
    return Total(type, rows);
}

TDecimal TBillStore::Total(const TBillTypeInfo &type, const QList<QStringList> &rows) {
    if (type.TotalGridColumn < 0)
        return {};
    const TComputed comp = ComputedOf(type);
    TDecimal total;
    for (const QStringList &row : rows) {
        bool counts = true;
        for (int c : type.TotalRequires)
            counts = counts && !Blank(row, c);
        if (!counts)
            continue;
        // The amount shown is rounded to the money pattern; the total adds the exact amounts.
        if (comp.Valid() && type.TotalGridColumn == comp.Result)
            total += comp.Of(Num0(Cell(row, comp.A)), Num0(Cell(row, comp.B)));
        else
            total += Num0(Cell(row, type.TotalGridColumn));
    }
    return total;
}

QList<QStringList> TBillStore::GridRows(const TBillTypeInfo &type, const QList<QStringList> &lines,
                                        int rowCount) {
    QList<QStringList> rows;
    int last = 0;
    for (const QStringList &l : lines) {
        if (rows.size() >= rowCount)
            break;
        QStringList row = l;
        while (row.size() < type.GridColumns.size())
            row << QString();
        last = Cell(row, 0).toInt();
        rows << row;
    }
    while (rows.size() < rowCount) {
        QStringList row;
        for (int i = 0; i < type.GridColumns.size(); ++i)
            row << QString();
        row[0] = QString::number(++last);
        rows << row;
    }
    return rows;
}

// ---- checks ----

TCheckResult TBillStore::CheckBill(const TBillInput &bill, TOpType opt) const {
    const TBillMessages &m = FType.Msg;
    auto fail = [](TCheckStep step, const QString &text) { return TCheckResult{TResult::Warn(text), step}; };
    for (TCheckStep step : FType.CheckSteps) {
        switch (step) {
        case TCheckStep::Code:
            if (bill.Code.trimmed().isEmpty())
                return fail(step, TBillTexts::BlankCode);
            break;
        case TCheckStep::Handler:
            if (bill.Handler.trimmed().isEmpty())
                return fail(step, TBillTexts::NoHandler);
            break;
        case TCheckStep::Partner:
            if (bill.Partner.trimmed().isEmpty())
                return fail(step, m.NoPartner);
            break;
        case TCheckStep::Warehouse:
            if (bill.Warehouse.trimmed().isEmpty())
                return fail(step, m.NoWarehouse);
            break;
        case TCheckStep::OutWarehouse:
            if (bill.OutWarehouse.trimmed().isEmpty())
                return fail(step, m.NoOutWarehouse);
            break;
        case TCheckStep::SameWarehouse:
            if (KeyOf(bill.Warehouse) == KeyOf(bill.OutWarehouse))
                return fail(step, m.SameWarehouse);
            break;
        case TCheckStep::Account:
            if (bill.Account.trimmed().isEmpty())
                return fail(step, m.NoAccount);
            break;
        case TCheckStep::PositiveTotal:
            if (Total(FType, bill.Rows) <= TDecimal())
                return fail(step, m.ZeroTotal);
            break;
        case TCheckStep::Exists:
            if (opt == TOpType::otAdd) {
                try {
                    if (FDm.HaveValue(FType.Table, QStringLiteral("BillCode"), bill.Code))
                        return fail(step, TBillTexts::CodeExists);
                } catch (const TDbError &e) {
                    return {TResult::Fail(QStringLiteral("错误：") + e.Text()), step};
                }
            }
            break;
        case TCheckStep::Lines: {
            bool any = false;
            for (const QStringList &row : bill.Rows) {
                if (Blank(row, 1))
                    continue;
                any = true;
                for (int c : FType.RequiredCells)
                    if (Blank(row, c))
                        return fail(step, m.LinesIncomplete);
            }
            if (!any)
                return fail(step, m.LinesIncomplete);
            break;
        }
        }
    }
    return {TResult::Success(), TCheckStep::Code};
}

// ---- what a save writes ----

QList<TBillStore::TColValue> TBillStore::HeaderValues(const TBillInput &bill, bool isNew, const QString &code,
                                                      const TDecimal &total, const TDecimal &geted) const {
    const TTableDef *table = TSchema::FindTable(FType.Table);
    QList<TColValue> v;
    auto column = [table](const QString &name) { return name.isEmpty() ? nullptr : table->Column(name); };
    auto put = [&](const QString &name, const QVariant &value) {
        if (const TColumnDef *c = column(name))
            v.append({c->Name, value});
    };
    auto putText = [&](const QString &name, const QString &text) { put(name, text.trimmed()); };
    auto putKey = [&](const QString &name, const QString &key) {
        if (const TColumnDef *c = column(name))
            v.append({c->Name, KeyValue(*c, key)});
    };

    const QDateTime now = FDm.Now();
    const QDate day = bill.Date.isValid() ? bill.Date : now.date();
    const TDialect &d = FDm.Dialect();
    if (isNew)
        put(QStringLiteral("BillCode"), code);
    // The business date is a day; the time of the picker is not part of it.
    put(QStringLiteral("dDate"), d.DateTimeValue(QDateTime(day, QTime(0, 0))));
    putText(FType.HandlerColumn, bill.Handler);
    putKey(FType.PartnerKeyColumn, KeyOf(bill.Partner));
    putText(FType.PartnerNameColumn, NameOf(bill.Partner));
    putText(QStringLiteral("UnitAddr"), bill.PartnerAddr);
    putText(QStringLiteral("UnitPhone"), bill.PartnerPhone);
    putText(QStringLiteral("UnitMan"), bill.PartnerMan);
    putKey(FType.WarehouseColumn, KeyOf(bill.Warehouse));
    putText(FType.WarehouseNameColumn, NameOf(bill.Warehouse));
    putKey(FType.OutWarehouseColumn, KeyOf(bill.OutWarehouse));
    putText(FType.OutWarehouseNameColumn, NameOf(bill.OutWarehouse));
    putText(FType.SourceCodeColumn, bill.SourceCode);
    putText(FType.NoteColumn, bill.Note);
    putText(FType.RemarkColumn, bill.Remark);
    if (column(QStringLiteral("BankID"))) {
        bool ok = false;
        const int id = KeyOf(bill.Account).toInt(&ok);
        put(QStringLiteral("BankID"), ok ? id : -1);
        put(QStringLiteral("BankName"), GetPairMiddle(bill.Account).trimmed());
        put(QStringLiteral("BankCode"), GetPairLast(bill.Account).trimmed());
    }
    put(FType.TotalColumn, total.ToSqlText());
    const bool settledAmount =
        FType.TotalColumn.compare(QLatin1String("GetedMoney"), Qt::CaseInsensitive) != 0;
    if (isNew && settledAmount)
        put(QStringLiteral("GetedMoney"), TDecimal().ToSqlText());
    // The open amount follows the total on every save, not only the first.
    put(QStringLiteral("NotGetMoney"), (total - geted).ToSqlText());
    // The invoice box is never shown, so it is always saved empty.
    put(QStringLiteral("IsFp"), false);
    put(QStringLiteral("FpCode"), QString());
    put(QStringLiteral("OperMan"), Glob().sUserName.trimmed());
    if (isNew)
        put(QStringLiteral("InputDate"), d.DateTimeValue(now));
    put(QStringLiteral("LastDate"), d.DateTimeValue(now));
    if (isNew) {
        put(QStringLiteral("IsSH"), false);
        put(QStringLiteral("IsOver"), false);
        put(QStringLiteral("IsPrint"), false);
    }
    return v;
}

QList<TBillStore::TLineValues> TBillStore::LineValues(const TBillInput &bill) const {
    const TTableDef *detail = TSchema::FindTable(FType.DetailTable());
    const TComputed comp = ComputedOf(FType);
    QList<TLineValues> lines;
    QSet<int> numbers;
    for (const QStringList &row : bill.Rows) {
        if (FType.LineKeyColumn < 0 || Blank(row, 1) || Blank(row, FType.LineKeyColumn))
            continue;
        bool ok = false;
        const int sh = Cell(row, 0).toInt(&ok);
        if (!ok || sh <= 0)
            throw TDbError(QStringLiteral("表格中的序号“%1”不是有效的行号。").arg(Cell(row, 0)));
        if (numbers.contains(sh))
            throw TDbError(QStringLiteral("表格中的序号 %1 重复。").arg(sh));
        numbers.insert(sh);
        TLineValues line{sh, {}};
        for (int i = 1; i < FType.GridColumns.size(); ++i) {
            const TGridColumn &g = FType.GridColumns[i];
            const TColumnDef *c = g.Field.isEmpty() ? nullptr : detail->Column(g.Field);
            if (!c)
                continue;
            const QString text = Cell(row, i);
            QVariant value;
            if (comp.Valid() && i == comp.Result && !Blank(row, comp.A) && !Blank(row, comp.B)) {
                // Stored exact, not as the pattern rounded it on the screen.
                const TDecimal a = StrictNumber(Cell(row, comp.A), sh, FType.GridColumns[comp.A].Title);
                const TDecimal b = StrictNumber(Cell(row, comp.B), sh, FType.GridColumns[comp.B].Title);
                value = comp.Of(a, b).ToSqlText();
            } else if (IsNumeric(c->Type)) {
                value = text.isEmpty() ? NullText() : QVariant(StrictNumber(text, sh, g.Title).ToSqlText());
            } else if (IsInteger(c->Type)) {
                value = KeyValue(*c, text);
            } else {
                value = text;
            }
            line.Values.append({c->Name, value});
        }
        lines << line;
    }
    return lines;
}

void TBillStore::InsertLines(const QString &code, const QList<TLineValues> &lines, bool upsert) const {
    if (lines.isEmpty())
        return;
    QStringList columns{QStringLiteral("BillCode"), QStringLiteral("SH")};
    QStringList updates;
    for (const TColValue &cv : lines.first().Values) {
        columns << cv.Column;
        updates << cv.Column + QStringLiteral(" = excluded.") + cv.Column;
    }
    QString sql =
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(FType.DetailTable(), columns.join(QStringLiteral(", ")), Placeholders(columns.size()));
    if (upsert && !updates.isEmpty())
        sql +=
            QStringLiteral(" ON CONFLICT (BillCode, SH) DO UPDATE SET ") + updates.join(QStringLiteral(", "));
    TQuery q(FDm.ADOCon(), sql);
    for (const TLineValues &line : lines) {
        q.Bind(QStringLiteral("v0"), code).Bind(QStringLiteral("v1"), line.SH);
        for (int i = 0; i < line.Values.size(); ++i)
            q.Bind(QStringLiteral("v%1").arg(i + 2), line.Values[i].Value);
        q.Exec();
    }
}

// ---- save ----

TSaveResult TBillStore::SaveNew(const TBillInput &bill) {
    const TBillMessages &m = FType.Msg;
    try {
        const QList<TLineValues> lines = LineValues(bill);
        const TDecimal total = Total(FType, bill.Rows);
        for (int attempt = 0; attempt < SaveAttempts; ++attempt) {
            TTransactionGuard guard(FDm);
            const QString code = NextCode().trimmed();
            if (code.isEmpty())
                throw TDbError(QStringLiteral("不能生成单据编号。"));
            const QList<TColValue> head = HeaderValues(bill, true, code, total, TDecimal());
            QStringList columns;
            for (const TColValue &cv : head)
                columns << cv.Column;
            // Another workstation may have stored the same code since it was drawn: then nothing
            // is inserted and the next code is tried.
            TQuery q(FDm.ADOCon(),
                     QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) ON CONFLICT (BillCode) DO NOTHING")
                         .arg(FType.Table, columns.join(QStringLiteral(", ")), Placeholders(columns.size())));
            for (int i = 0; i < head.size(); ++i)
                q.Bind(QStringLiteral("v%1").arg(i), head[i].Value);
            q.Exec();
            if (q.NumRowsAffected() != 1)
                continue;
            InsertLines(code, lines, false);
            guard.Commit();
            return {TResult::Success(), code};
        }
        return {TResult::Warn(TBillTexts::CodesTaken), QString()};
    } catch (const TDbError &e) {
        if (m.SavePrefix.isEmpty())
            return {TResult{false, QString(), TMsgKind::None}, QString()};
        return {TResult::Fail(m.SavePrefix + e.Text(), m.SaveKind), QString()};
    }
}

TResult TBillStore::SaveEdit(const TBillInput &bill) {
    const TBillMessages &m = FType.Msg;
    const QString code = bill.Code.trimmed();
    if (code.isEmpty())
        return TResult::Warn(TBillTexts::BlankCode);
    try {
        const QList<TLineValues> lines = LineValues(bill);
        const TDecimal total = Total(FType, bill.Rows);
        TTransactionGuard guard(FDm);
        const TTableDef *table = TSchema::FindTable(FType.Table);
        TDecimal geted;
        if (table->Column(QStringLiteral("NotGetMoney"))) {
            TQuery g(FDm.ADOCon(),
                     QStringLiteral("SELECT GetedMoney FROM %1 WHERE BillCode=:c").arg(FType.Table));
            g.Bind(QStringLiteral("c"), code).Exec();
            if (g.Next())
                geted = TDecimal::FromVariant(g.Value(0));
        }
        const QList<TColValue> head = HeaderValues(bill, false, code, total, geted);
        QStringList sets;
        for (int i = 0; i < head.size(); ++i)
            sets << QStringLiteral("%1=:v%2").arg(head[i].Column).arg(i);
        // Only a draft may change: another workstation may have audited it since it was opened.
        TQuery q(FDm.ADOCon(),
                 QStringLiteral("UPDATE %1 SET %2 WHERE BillCode=:code AND (IsSH=%3 OR IsSH IS NULL)")
                     .arg(FType.Table, sets.join(QStringLiteral(", ")), FDm.Dialect().Bool(false)));
        for (int i = 0; i < head.size(); ++i)
            q.Bind(QStringLiteral("v%1").arg(i), head[i].Value);
        q.Bind(QStringLiteral("code"), code).Exec();
        if (q.NumRowsAffected() != 1)
            return ReadAudited(code) ? TResult::Warn(m.EditAudited) : NotFound();
        InsertLines(code, lines, true);
        guard.Commit();
        return TResult::Success();
    } catch (const TDbError &e) {
        if (m.SavePrefix.isEmpty())
            return TResult{false, QString(), TMsgKind::None};
        return TResult::Fail(m.SavePrefix + e.Text(), m.SaveKind);
    }
}

TResult TBillStore::DeleteLine(const QString &code, int sh) {
    const QString c = code.trimmed();
    try {
        TTransactionGuard guard(FDm);
        // A line of an audited bill stays: the un-audit must take back what the audit applied.
        TQuery q(
            FDm.ADOCon(),
            QStringLiteral("DELETE FROM %1 WHERE BillCode=:c AND SH=:sh AND EXISTS (SELECT 1 FROM %2 h WHERE "
                           "h.BillCode=:c2 AND (h.IsSH=%3 OR h.IsSH IS NULL))")
                .arg(FType.DetailTable(), FType.Table, FDm.Dialect().Bool(false)));
        q.Bind(QStringLiteral("c"), c).Bind(QStringLiteral("sh"), sh).Bind(QStringLiteral("c2"), c).Exec();
        if (q.NumRowsAffected() == 0)
            return ReadAudited(c).value_or(false) ? TResult::Warn(FType.Msg.EditAudited) : TResult::Success();
        // The stored total follows the stored lines, also when the window is closed without saving.
        if (!FType.TotalColumn.isEmpty() && FType.TotalGridColumn >= 0) {
            const TDecimal total = Total(FType, StoredRows(c, false));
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
        guard.Commit();
        return TResult::Success();
    } catch (const TDbError &e) {
        return TResult::Fail(QStringLiteral("错误：") + e.Text());
    }
}

// ---- reading back ----

std::optional<TSavedBill> TBillStore::Load(const QString &code) const {
    const QString c = code.trimmed();
    TQuery h(FDm.ADOCon(),
             FDm.Dialect().FirstRow(QStringLiteral("SELECT * FROM %1 WHERE BillCode=:c").arg(FType.Table)));
    h.Bind(QStringLiteral("c"), c).Exec();
    if (!h.Next())
        return std::nullopt;
    const TTableDef *table = TSchema::FindTable(FType.Table);
    auto text = [&](const QString &column) {
        return column.isEmpty() || !table->Column(column) ? QString() : h.Text(column).trimmed();
    };
    auto pair = [&](const QString &key, const QString &name) {
        const QString k = text(key);
        const QString n = text(name);
        return k.isEmpty() && n.isEmpty() ? QString() : k + QLatin1Char(')') + n;
    };
    auto warehouse = [&](const QString &column) {
        if (column.isEmpty() || !table->Column(column) || h.Value(column).isNull())
            return QString();
        return FDm.GetCKInfo(h.Value(column).toInt());
    };

    TSavedBill saved;
    TBillInput &b = saved.Input;
    b.Code = h.Text(QStringLiteral("BillCode")).trimmed();
    b.Date = TDialect::ToDateTime(h.Value(QStringLiteral("dDate"))).date();
    b.Handler = text(FType.HandlerColumn);
    b.Partner = pair(FType.PartnerKeyColumn, FType.PartnerNameColumn);
    b.PartnerAddr = text(QStringLiteral("UnitAddr"));
    b.PartnerPhone = text(QStringLiteral("UnitPhone"));
    b.PartnerMan = text(QStringLiteral("UnitMan"));
    b.Warehouse = warehouse(FType.WarehouseColumn);
    b.OutWarehouse = warehouse(FType.OutWarehouseColumn);
    b.SourceCode = text(FType.SourceCodeColumn);
    b.Note = text(FType.NoteColumn);
    b.Remark = text(FType.RemarkColumn);
    if (table->Column(QStringLiteral("BankID")))
        b.Account = text(QStringLiteral("BankID")) + QLatin1Char(')') + text(QStringLiteral("BankName")) +
                    QLatin1Char(')') + text(QStringLiteral("BankCode"));
    saved.Audited = h.Value(QStringLiteral("IsSH")).toBool();
    if (!FType.TotalColumn.isEmpty())
        saved.Total = h.Dec(FType.TotalColumn);

    b.Rows = StoredRows(c, FType.LoadWithPatterns);
    return saved;
}

QList<QStringList> TBillStore::StoredRows(const QString &code, bool patterns) const {
    QList<QStringList> rows;
    TQuery l(FDm.ADOCon(),
             QStringLiteral("SELECT * FROM %1 WHERE BillCode=:c ORDER BY SH ASC").arg(FType.DetailTable()));
    l.Bind(QStringLiteral("c"), code).Exec();
    while (l.Next()) {
        QStringList row;
        row << QString::number(l.Value(QStringLiteral("SH")).toInt());
        for (int i = 1; i < FType.GridColumns.size(); ++i) {
            const TGridColumn &g = FType.GridColumns[i];
            if (g.Field.isEmpty()) {
                row << QString();
                continue;
            }
            const QVariant v = l.Value(g.Field);
            if (g.Kind == TCellKind::Text || v.isNull())
                row << v.toString().trimmed();
            else
                row << Display(TDecimal::FromVariant(v), g.Kind, patterns);
        }
        rows << row;
    }
    return rows;
}

bool TBillStore::SameAsSaved(const TBillInput &bill) const {
    const QString code = bill.Code.trimmed();
    try {
        const TTableDef *table = TSchema::FindTable(FType.Table);
        const TTableDef *detail = TSchema::FindTable(FType.DetailTable());
        TQuery h(FDm.ADOCon(), FDm.Dialect().FirstRow(
                                   QStringLiteral("SELECT * FROM %1 WHERE BillCode=:c").arg(FType.Table)));
        h.Bind(QStringLiteral("c"), code).Exec();
        if (!h.Next())
            return false;
        // What a save would rewrite anyway whatever the window holds is left out.
        static const QStringList bookkeeping = {"OperMan", "LastDate", "NotGetMoney", "IsFp", "FpCode"};
        const TDecimal total = Total(FType, bill.Rows);
        for (const TColValue &cv : HeaderValues(bill, false, code, total, TDecimal())) {
            if (bookkeeping.contains(cv.Column, Qt::CaseInsensitive))
                continue;
            if (!SameValue(table->Column(cv.Column)->Type, h.Value(cv.Column), cv.Value))
                return false;
        }
        const QList<TLineValues> lines = LineValues(bill);
        TQuery l(FDm.ADOCon(), QStringLiteral("SELECT * FROM %1 WHERE BillCode=:c").arg(FType.DetailTable()));
        l.Bind(QStringLiteral("c"), code).Exec();
        int stored = 0;
        while (l.Next()) {
            ++stored;
            const int sh = l.Value(QStringLiteral("SH")).toInt();
            const TLineValues *line = nullptr;
            for (const TLineValues &x : lines)
                if (x.SH == sh)
                    line = &x;
            // A stored line the window would not save (its code was cleared) would still be audited.
            if (!line)
                return false;
            for (const TColValue &cv : line->Values)
                if (!SameValue(detail->Column(cv.Column)->Type, l.Value(cv.Column), cv.Value))
                    return false;
        }
        return stored == lines.size();
    } catch (const TDbError &) {
        return false;
    }
}

// ---- state ----

std::optional<bool> TBillStore::ReadAudited(const QString &code) const {
    TQuery q(FDm.ADOCon(), QStringLiteral("SELECT IsSH FROM %1 WHERE BillCode=:c").arg(FType.Table));
    q.Bind(QStringLiteral("c"), code.trimmed()).Exec();
    if (!q.Next())
        return std::nullopt;
    return q.Value(0).toBool();
}

bool TBillStore::ChangeState(const QString &code, bool audited) const {
    const TDialect &d = FDm.Dialect();
    const QString from = audited ? QStringLiteral("(IsSH=%1 OR IsSH IS NULL)").arg(d.Bool(false))
                                 : QStringLiteral("IsSH=%1").arg(d.Bool(true));
    // Exactly one row changes for the one workstation that wins; every other sees none.
    TQuery q(FDm.ADOCon(), QStringLiteral("UPDATE %1 SET IsSH=%2, SHMan=:m WHERE BillCode=:c AND %3")
                               .arg(FType.Table, d.Bool(audited), from));
    q.Bind(QStringLiteral("m"), Glob().sUserName.trimmed()).Bind(QStringLiteral("c"), code).Exec();
    return q.NumRowsAffected() == 1;
}

void TBillStore::ApplyStoredLines(const QString &code, TStockDirection direction) const {
    if (!FType.HasStockEffect())
        return;
    const TTableDef *detail = TSchema::FindTable(FType.DetailTable());
    TBillWarehouses wh;
    {
        TQuery h(FDm.ADOCon(), QStringLiteral("SELECT * FROM %1 WHERE BillCode=:c").arg(FType.Table));
        h.Bind(QStringLiteral("c"), code).Exec();
        if (!h.Next())
            throw TDbError(TBillTexts::NotFound);
        const int warehouse = h.Value(FType.WarehouseColumn).toInt();
        if (FType.Stock == TStockEffect::Transfer) {
            wh.InCK = warehouse;
            wh.OutCK = h.Value(FType.OutWarehouseColumn).toInt();
        } else {
            wh.CKid = warehouse;
        }
    }
    QList<TStockLine> lines;
    {
        TQuery l(FDm.ADOCon(),
                 QStringLiteral("SELECT * FROM %1 WHERE BillCode=:c ORDER BY SH").arg(FType.DetailTable()));
        l.Bind(QStringLiteral("c"), code).Exec();
        const bool priced = detail->Column(QStringLiteral("SpMoney")) != nullptr;
        while (l.Next()) {
            TStockLine s;
            s.SpCode = l.Text(QStringLiteral("SpCode")).trimmed();
            s.SpName = l.Text(QStringLiteral("SpName")).trimmed();
            s.SpKg = l.Text(QStringLiteral("SpKg")).trimmed();
            s.SpDw = l.Text(QStringLiteral("SpDw")).trimmed();
            s.SpColor = l.Text(QStringLiteral("SpColor")).trimmed();
            s.Qty = l.Dec(QStringLiteral("SpQty"));
            if (priced)
                s.Amount = l.Dec(QStringLiteral("SpMoney"));
            if (!s.SpCode.isEmpty())
                lines << s;
        }
    }

    const TGlobals &g = Glob();
    const bool apply = direction == TStockDirection::Apply;
    for (const TStockLine &s : lines) {
        const QList<TStockChange> changes = TStockLedger::ApplyLine(FDm, FType, wh, s, direction);
        if (!g.iIfZeroStock && !g.iNoOutStock)
            continue;
        for (const TStockChange &c : changes) {
            if (!c.Delta.IsNegative())
                continue;
            // Read after the atomic change: the row stays locked by this transaction, so what is
            // read is what another workstation's audit will find.
            TQuery q(FDm.ADOCon(),
                     QStringLiteral("SELECT SpCount FROM StockInfo WHERE StockID=:i AND SpCode=:s"));
            q.Bind(QStringLiteral("i"), c.Warehouse).Bind(QStringLiteral("s"), s.SpCode).Exec();
            const TDecimal after = q.Next() ? TDecimal::FromVariant(q.Value(0)) : c.Delta;
            const TDecimal before = after - c.Delta;
            QString whName = FDm.GetCKInfo(c.Warehouse);
            whName = whName.isEmpty() ? QString::number(c.Warehouse) : TextAfter(whName, QStringLiteral(")"));
            const QString goods = QStringLiteral("货品[%1 %2]在仓库[%3]").arg(s.SpCode, s.SpName, whName);
            if (g.iNoOutStock && apply && c.Outbound && before <= TDecimal())
                throw TStockRefusal{
                    goods +
                    QStringLiteral("的库存为 %1，库存小于等于零时不允许出库，审核失败。").arg(before.ToPlainText())};
            if (g.iIfZeroStock && after.IsNegative()) {
                const QString what = apply ? (c.Outbound ? QStringLiteral("出库") : QStringLiteral("减少"))
                                           : QStringLiteral("去审需减少");
                throw TStockRefusal{goods +
                                    QStringLiteral("的库存不足（现有 %1，%2 %3），不允许负库存，%4失败。")
                                        .arg(before.ToPlainText(), what, c.Delta.Abs().ToPlainText(),
                                             apply ? QStringLiteral("审核") : QStringLiteral("去审"))};
            }
        }
    }
}

// ---- audit and un-audit ----

TEntryAuditResult TBillStore::AuditEntry(const TBillInput &bill) {
    const TBillMessages &m = FType.Msg;
    const QString code = bill.Code.trimmed();
    try {
        const std::optional<bool> audited = ReadAudited(code);
        if (!audited)
            return {TResult::Warn(m.NotSaved), std::nullopt};
        if (*audited)
            return {TResult::Warn(m.AlreadyAudited), std::nullopt};
    } catch (const TDbError &e) {
        return {TResult::Fail(m.EntryAuditPrefix + e.Text(), m.EntryAuditKind), std::nullopt};
    }
    bool saved = false;
    if (!SameAsSaved(bill)) {
        const TCheckResult check = CheckBill(bill, TOpType::otEdit);
        if (!check)
            return {check.Result, check.Step};
        const TResult r = SaveEdit(bill);
        if (!r)
            return {r, std::nullopt};
        saved = true;
    }
    return {Audit(code, TAuditSource::Entry), std::nullopt, saved};
}


TResult TBillStore::Audit(const QString &code, TAuditSource source) {
    const TBillMessages &m = FType.Msg;
    const bool entry = source == TAuditSource::Entry;
    const QString c = code.trimmed();
    const QString failPrefix = entry ? m.EntryAuditPrefix : m.AuditFailPrefix;
    const TMsgKind failKind = entry ? m.EntryAuditKind : TMsgKind::Error;
    try {
        const std::optional<bool> audited = ReadAudited(c);
        if (!audited)
            return entry ? TResult::Warn(m.NotSaved) : NotFound();
        if (*audited)
            return TResult::Warn(m.AlreadyAudited);
        if (FDm.InTransaction())
            return entry ? TResult{false, m.EntryBusy, m.EntryBusyKind}
                         : TResult{false, m.RegisterBusy, m.RegisterBusyKind};
        TTransactionGuard guard(FDm);
        if (!ChangeState(c, true))
            return ReadAudited(c) ? TResult::Warn(m.AlreadyAudited) : NotFound();
        ApplyStoredLines(c, TStockDirection::Apply);
        if (ExtraEffect)
            ExtraEffect(FDm, c, TStockDirection::Apply);
        guard.Commit();
        return entry ? TResult::Success() : TResult{true, m.AuditOk, TMsgKind::Info};
    } catch (const TStockRefusal &r) {
        return TResult::Warn(r.Text);
    } catch (const TDbError &e) {
        return TResult::Fail(failPrefix + e.Text(), failKind);
    }
}

TResult TBillStore::UnAudit(const QString &code) {
    const TBillMessages &m = FType.Msg;
    const QString c = code.trimmed();
    try {
        const std::optional<bool> audited = ReadAudited(c);
        if (!audited)
            return NotFound();
        if (!*audited)
            return TResult::Warn(m.AlreadyDraft);
        if (IsSettled(c))
            return TResult::Warn(m.Settled);
        if (FDm.InTransaction())
            return TResult{false, m.RegisterBusy, m.RegisterBusyKind};
        TTransactionGuard guard(FDm);
        if (!ChangeState(c, false))
            return ReadAudited(c) ? TResult::Warn(m.AlreadyDraft) : NotFound();
        // A payment or receipt may have been saved against the bill since the first look.
        if (IsSettled(c))
            return TResult::Warn(m.Settled);
        ApplyStoredLines(c, TStockDirection::Reverse);
        if (ExtraEffect)
            ExtraEffect(FDm, c, TStockDirection::Reverse);
        guard.Commit();
        return TResult{true, m.UnAuditOk, TMsgKind::Info};
    } catch (const TStockRefusal &r) {
        return TResult::Warn(r.Text);
    } catch (const TDbError &e) {
        return TResult::Fail(m.UnAuditFailPrefix + e.Text());
    }
}

// ---- register ----

TResult TBillStore::CanEdit(const QString &code) const {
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
        TQuery h(FDm.ADOCon(),
                 QStringLiteral("DELETE FROM %1 WHERE BillCode=:c AND (IsSH=%2 OR IsSH IS NULL)")
                     .arg(FType.Table, FDm.Dialect().Bool(false)));
        h.Bind(QStringLiteral("c"), c).Exec();
        if (h.NumRowsAffected() != 1)
            return ReadAudited(c) ? TResult::Warn(m.DeleteAudited) : NotFound();
        // A later bill of the same day can receive this code again; it must not inherit these lines.
        TQuery l(FDm.ADOCon(), QStringLiteral("DELETE FROM %1 WHERE BillCode=:c").arg(FType.DetailTable()));
        l.Bind(QStringLiteral("c"), c).Exec();
        guard.Commit();
        return TResult{true, TBillTexts::Deleted, TMsgKind::Info};
    } catch (const TDbError &e) {
        return TResult::Fail(m.DeleteFailPrefix + e.Text());
    }
}

bool TBillStore::IsSettled(const QString &code) const {
    if (FType.SettledByTable.isEmpty())
        return false;
    TQuery q(
        FDm.ADOCon(),
        FDm.Dialect().FirstRow(
            QStringLiteral("SELECT BusBillCode FROM %1 WHERE BusBillCode=:c").arg(FType.SettledByTable)));
    q.Bind(QStringLiteral("c"), code.trimmed()).Exec();
    return q.Next();
}
