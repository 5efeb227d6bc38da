/*
 * Turns a JSON bill into an entry draft, and a stored bill back into JSON. ToDraft fills the
 * header from the object and names partners, departments and warehouses given by key alone through
 * Named. It fills partner details left blank from TBillEntry::PartnerInfo, and it builds each line
 * by first running the entry window's goods fill on the line's code and then overwriting cells
 * with the line's other keys. FromSaved walks the same header table and the grid's fields in the
 * other direction. Tables of member pointers let both directions share one list of header keys.
 */
#include "TBillJson.h"

#include "../datastore/TQuery.h"
#include "../shell/Tdm.h"
#include "TBillEntry.h"

#include <QJsonArray>
#include "../datastore/TClock.h"

namespace TBillJson {

namespace {

// The header keys that are plain texts, and those that are references (given as "key)name" or
// by the key alone).
struct THeaderKey {
    const char *Key;
    // Points at the draft field that the key is read into and written from, so one loop serves
    // both ToDraft and FromSaved.
    QString TBillDraft::*Field;
};
const THeaderKey HeaderKeys[] = {
    {"partnerAddr", &TBillDraft::PartnerAddr},
    {"partnerPhone", &TBillDraft::PartnerPhone},
    {"partnerMan", &TBillDraft::PartnerMan},
    {"sourceCode", &TBillDraft::SourceCode},
    {"note", &TBillDraft::Note},
    {"remark", &TBillDraft::Remark},
};
struct TRefKey {
    const char *Key;
    TRef TBillDraft::*Field;
};
// Used only when writing out; ToDraft reads each reference by its own rule, since the handler, the
// partner and the warehouses are named differently.
const TRefKey RefKeys[] = {
    {"handler", &TBillDraft::Handler},
    {"partner", &TBillDraft::Partner},
    {"warehouse", &TBillDraft::Warehouse},
    {"outWarehouse", &TBillDraft::OutWarehouse},
};

// Numbers keep up to 15 significant digits, so 12.5 stays "12.5" and 3 becomes "3"; a boolean,
// null, array or object goes through toString and reads as an empty text.
QString Scalar(const QJsonValue &v) {
    if (v.isDouble()) {
        // Numbers written as JSON numbers keep their digits; exact decimals are parsed later.
        return QString::number(v.toDouble(), 'g', 15);
    }
    return v.toString();
}

// "GY001" -> GY001 with its name 华东五金 (a department or a warehouse by its id); a text that
// has its name already is taken as it is. A key nothing has stays a key without a name.
TRef Named(Tdm &dm, const QString &sql, const QString &given, bool numeric) {
    // A text containing ')' is read as "key)name", and an empty text as an empty reference;
    // neither is queried.
    if (given.isEmpty() || given.contains(QLatin1Char(')')))
        return TRef::FromText(given);
    bool ok = true;
    const int id = numeric ? given.toInt(&ok) : 0;
    // A key that must be numeric but is not, such as "A1" for a warehouse, stays without a name
    // and no query runs.
    if (!ok)
        return {given, QString()};
    TQuery q(dm.ADOCon(), sql);
    q.Bind(QStringLiteral("k"), numeric ? QVariant(id) : QVariant(given)).Exec();
    // When no row matches, the name is left blank; a database error propagates to ToDraft's catch.
    return {given, q.Next() ? q.Value(0).toString().trimmed() : QString()};
}

TRef PartnerRef(Tdm &dm, const TBillTypeInfo &type, const QString &given) {
    // A department bill's partner is an employee class found by numeric MainID; any other bill's
    // partner is a customer found by CusCode.
    if (type.Header == THeaderLayout::Department)
        return Named(dm, QStringLiteral("SELECT ClassName FROM ZlEmployeeClass WHERE MainID=:k"), given,
                     true);
    return Named(dm, QStringLiteral("SELECT CusName FROM ZlCustom WHERE CusCode=:k"), given, false);
}

TRef WarehouseRef(Tdm &dm, const QString &given) {
    return Named(dm, QStringLiteral("SELECT CKName FROM ZlCKInfo WHERE ID=:k"), given, true);
}

// Column 0 is never matched. A field matches case-insensitively and a title only exactly; -1 means
// the key is no column of the type.
int ColumnOf(const TBillTypeInfo &type, const QString &key) {
    for (int i = 1; i < type.GridColumns.size(); ++i) {
        const TGridColumn &c = type.GridColumns[i];
        if ((!c.Field.isEmpty() && c.Field.compare(key, Qt::CaseInsensitive) == 0) || c.Title == key)
            return i;
    }
    return -1;
}

} // namespace

const TBillTypeInfo *TypeOf(const QJsonObject &bill, QString *error) {
    const QString name = bill.value(QLatin1String("type")).toString().trimmed();
    const TBillTypeInfo *type = FindBillType(name);
    // The error is written only when no type is found and a pointer was given; a missing name and
    // an unknown name get different messages.
    if (!type && error)
        *error = name.isEmpty() ? QStringLiteral("缺少单据类型（\"type\"，例如 \"CKJH\"）。")
                                : QStringLiteral("没有这种单据类型：%1").arg(name);
    return type;
}

const TBillTypeInfo *TypeOfCode(const QString &code) {
    // The first type in BillTypes order whose non-empty prefix begins the trimmed code wins,
    // case-insensitively.
    for (const TBillTypeInfo &t : BillTypes())
        if (!t.Prefix.isEmpty() && code.trimmed().startsWith(t.Prefix, Qt::CaseInsensitive))
            return &t;
    return nullptr;
}

TResult ToDraft(Tdm &dm, const TBillTypeInfo &type, const QJsonObject &bill, TBillDraft &draft) {
    // The draft is reset first, so a failure leaves a partly filled draft rather than the caller's
    // old one.
    draft = {};
    try {
        const QString date = bill.value(QLatin1String("date")).toString();
        draft.Patterns = dm.Session().Patterns();
        // A missing date means today; otherwise only the strict yyyy-MM-dd form parses, so a month
        // written without its leading zero is refused.
        draft.Date = date.isEmpty() ? TClock::Now().date() : QDate::fromString(date, QStringLiteral("yyyy-MM-dd"));
        if (!draft.Date.isValid())
            return TResult::Fail(QStringLiteral("日期“%1”无效，应写作 yyyy-mm-dd。").arg(date));
        for (const THeaderKey &k : HeaderKeys)
            draft.*k.Field = Scalar(bill.value(QLatin1String(k.Key))).trimmed();
        auto given = [&bill](const char *key) { return Scalar(bill.value(QLatin1String(key))).trimmed(); };
        // The handler is taken as text, without a lookup.
        draft.Handler = TRef::FromText(given("handler"));
        draft.Partner = PartnerRef(dm, type, given("partner"));
        draft.Warehouse = WarehouseRef(dm, given("warehouse"));
        draft.OutWarehouse = WarehouseRef(dm, given("outWarehouse"));
        draft.Account = TAccountRef::FromText(given("account"));
        // Partner details are filled only where the object left them blank, and never for a
        // department bill.
        if (type.Header != THeaderLayout::Department && !draft.Partner.IsEmpty()) {
            if (const auto info = TBillEntry::PartnerInfo(dm, draft.Partner.Key)) {
                if (draft.PartnerAddr.isEmpty())
                    draft.PartnerAddr = info->Addr;
                if (draft.PartnerPhone.isEmpty())
                    draft.PartnerPhone = info->Phone;
                if (draft.PartnerMan.isEmpty())
                    draft.PartnerMan = info->Man;
            }
        }

        const QJsonArray lines = bill.value(QLatin1String("lines")).toArray();
        // At least one line exists, so an object without lines still gives a draft with one empty
        // line.
        draft.Lines = TBillLines::Cleared(int(qMax<qsizetype>(lines.size(), 1)));
        for (int i = 0; i < lines.size(); ++i) {
            const QJsonObject line = lines[i].toObject();
            const int codeColumn = ColumnOf(type, QStringLiteral("SpCode"));
            QString code;
            // The code may be given under the code column's field or its title. The codeColumn > 0
            // test keeps a type without that column from treating every unknown key (also -1) as
            // the code.
            for (auto it = line.begin(); it != line.end(); ++it)
                if (ColumnOf(type, it.key()) == codeColumn && codeColumn > 0)
                    code = Scalar(it.value()).trimmed();
            // When the type has a code column, the fill must write the line; an empty or unknown
            // code, or a goods kind the fill ignores, fails the whole draft with the line's
            // number.
            if (codeColumn > 0) {
                bool filled = false;
                const TResult r = TBillEntry::FillGoods(dm, type, type.GoodsKind, draft, i, code, &filled);
                if (!r)
                    return TResult::Fail(QStringLiteral("第 %1 行：%2").arg(i + 1).arg(r.Message));
                if (!filled)
                    return TResult::Fail(QStringLiteral("第 %1 行：没有编码为“%2”的商品。").arg(i + 1).arg(code));
            }
            // Cells given besides the code overwrite what the fill put there; a key that names no
            // column fails the draft.
            for (auto it = line.begin(); it != line.end(); ++it) {
                const int column = ColumnOf(type, it.key());
                if (column < 0)
                    return TResult::Fail(QStringLiteral("第 %1 行：%2单据没有“%3”列。").arg(i + 1).arg(type.Name, it.key()));
                if (column == codeColumn)
                    continue;
                // Taken as given; a text that is no number is refused by the save's check.
                TBillLine &l = draft.Lines[i];
                const TLineField field = type.GridColumns[column].Line;
                // A field that is neither a text nor a number on the line takes nothing.
                if (QString *text = l.Text(field))
                    *text = Scalar(it.value());
                else if (TLineNumber *number = l.Number(field))
                    *number = TLineNumber::Parse(Scalar(it.value()));
            }
        }
        // The whole draft is recalculated once, after every line is in.
        draft.Recalc(type);
    } catch (const TDbError &e) {
        return TResult::Fail(QStringLiteral("错误：") + e.Text());
    }
    return TResult::Success();
}

QJsonObject FromSaved(const TBillTypeInfo &type, const QString &code, const TSavedBill &saved) {
    QJsonObject o;
    // The "type" written out is the type's Table value.
    o.insert(QStringLiteral("type"), type.Table);
    o.insert(QStringLiteral("name"), type.Name);
    o.insert(QStringLiteral("code"), code);
    o.insert(QStringLiteral("audited"), saved.Audited);
    o.insert(QStringLiteral("total"), saved.Total.ToSqlText());
    o.insert(QStringLiteral("date"), saved.Input.Date.toString(QStringLiteral("yyyy-MM-dd")));
    // Empty header texts and empty references are left out rather than written blank.
    for (const THeaderKey &k : HeaderKeys)
        if (!(saved.Input.*k.Field).isEmpty())
            o.insert(QLatin1String(k.Key), saved.Input.*k.Field);
    for (const TRefKey &k : RefKeys)
        if (!(saved.Input.*k.Field).IsEmpty())
            o.insert(QLatin1String(k.Key), (saved.Input.*k.Field).Text());
    if (!saved.Input.Account.IsEmpty())
        o.insert(QStringLiteral("account"), saved.Input.Account.Text());
    QJsonArray lines;
    for (const TBillLine &line : saved.Input.Lines) {
        // Lines without goods are not written.
        if (!line.HasGoods())
            continue;
        QJsonObject l;
        l.insert(QStringLiteral("SH"), line.SH);
        for (int c = 1; c < type.GridColumns.size(); ++c) {
            if (type.GridColumns[c].Field.isEmpty())
                continue;
            // A cell with a numeric value is written as SQL number text and any other cell as
            // trimmed display text; columns without a field are skipped.
            const std::optional<TDecimal> n = TBillLines::Value(type, line, c);
            l.insert(type.GridColumns[c].Field,
                     n ? n->ToSqlText() : TBillLines::Text(type, line, c).trimmed());
        }
        lines.append(l);
    }
    o.insert(QStringLiteral("lines"), lines);
    return o;
}

} // namespace TBillJson
