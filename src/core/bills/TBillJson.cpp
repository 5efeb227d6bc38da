#include "TBillJson.h"

#include "../datastore/TQuery.h"
#include "../shell/Tdm.h"
#include "TBillEntry.h"

#include <QJsonArray>
#include "../datastore/TClock.h"

namespace TBillJson {

namespace {

struct THeaderKey {
    const char *Key;
    QString TBillDraft::*Field;
};
const THeaderKey HeaderKeys[] = {
    {"handler", &TBillDraft::Handler},           {"partner", &TBillDraft::Partner},
    {"partnerAddr", &TBillDraft::PartnerAddr},   {"partnerPhone", &TBillDraft::PartnerPhone},
    {"partnerMan", &TBillDraft::PartnerMan},     {"warehouse", &TBillDraft::Warehouse},
    {"outWarehouse", &TBillDraft::OutWarehouse}, {"sourceCode", &TBillDraft::SourceCode},
    {"note", &TBillDraft::Note},                 {"remark", &TBillDraft::Remark},
    {"account", &TBillDraft::Account},
};

QString Scalar(const QJsonValue &v) {
    if (v.isDouble()) {
        // Numbers written as JSON numbers keep their digits; exact decimals are parsed later.
        return QString::number(v.toDouble(), 'g', 15);
    }
    return v.toString();
}

// "GY001" -> "GY001)华东五金"; a text that already has its name is kept.
QString PartnerText(Tdm &dm, const TBillTypeInfo &type, const QString &given) {
    if (given.isEmpty() || given.contains(QLatin1Char(')')))
        return given;
    if (type.Header == THeaderLayout::Department) {
        const QString t = dm.GetZlClassCodeAndName(QStringLiteral("ZlEmployeeClass"), given.toInt());
        return t.isEmpty() ? given : t;
    }
    TQuery q(dm.ADOCon(), QStringLiteral("SELECT CusName FROM ZlCustom WHERE CusCode=:c"));
    q.Bind("c", given).Exec();
    return q.Next() ? given + QLatin1Char(')') + q.Value(0).toString().trimmed() : given;
}

QString WarehouseText(Tdm &dm, const QString &given) {
    if (given.isEmpty() || given.contains(QLatin1Char(')')))
        return given;
    bool ok = false;
    const int id = given.toInt(&ok);
    const QString t = ok ? dm.GetCKInfo(id) : QString();
    return t.isEmpty() ? given : t;
}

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
    if (!type && error)
        *error = name.isEmpty() ? QStringLiteral("缺少单据类型（\"type\"，例如 \"CKJH\"）。")
                                : QStringLiteral("没有这种单据类型：%1").arg(name);
    return type;
}

const TBillTypeInfo *TypeOfCode(const QString &code) {
    for (const TBillTypeInfo &t : BillTypes())
        if (!t.Prefix.isEmpty() && code.trimmed().startsWith(t.Prefix, Qt::CaseInsensitive))
            return &t;
    return nullptr;
}

TResult ToDraft(Tdm &dm, const TBillTypeInfo &type, const QJsonObject &bill, TBillDraft &draft) {
    draft = {};
    try {
        const QString date = bill.value(QLatin1String("date")).toString();
        draft.Date = date.isEmpty() ? TClock::Now().date() : QDate::fromString(date, QStringLiteral("yyyy-MM-dd"));
        if (!draft.Date.isValid())
            return TResult::Fail(QStringLiteral("日期“%1”无效，应写作 yyyy-mm-dd。").arg(date));
        for (const THeaderKey &k : HeaderKeys)
            draft.*k.Field = Scalar(bill.value(QLatin1String(k.Key))).trimmed();
        draft.Partner = PartnerText(dm, type, draft.Partner);
        draft.Warehouse = WarehouseText(dm, draft.Warehouse);
        draft.OutWarehouse = WarehouseText(dm, draft.OutWarehouse);
        if (type.Header != THeaderLayout::Department && !draft.Partner.isEmpty()) {
            if (const auto info = TBillEntry::PartnerInfo(dm, draft.Partner.section(QLatin1Char(')'), 0, 0))) {
                if (draft.PartnerAddr.isEmpty())
                    draft.PartnerAddr = info->Addr;
                if (draft.PartnerPhone.isEmpty())
                    draft.PartnerPhone = info->Phone;
                if (draft.PartnerMan.isEmpty())
                    draft.PartnerMan = info->Man;
            }
        }

        const QJsonArray lines = bill.value(QLatin1String("lines")).toArray();
        QList<QStringList> rows = TBillEntry::ClearedRows(type, int(qMax<qsizetype>(lines.size(), 1)));
        for (int i = 0; i < lines.size(); ++i) {
            const QJsonObject line = lines[i].toObject();
            const int codeColumn = ColumnOf(type, QStringLiteral("SpCode"));
            QString code;
            for (auto it = line.begin(); it != line.end(); ++it)
                if (ColumnOf(type, it.key()) == codeColumn && codeColumn > 0)
                    code = Scalar(it.value()).trimmed();
            if (codeColumn > 0) {
                bool filled = false;
                const TResult r = TBillEntry::FillGoods(dm, type, type.GoodsKind, rows, i, code, &filled);
                if (!r)
                    return TResult::Fail(QStringLiteral("第 %1 行：%2").arg(i + 1).arg(r.Message));
                if (!filled)
                    return TResult::Fail(QStringLiteral("第 %1 行：没有编码为“%2”的商品。").arg(i + 1).arg(code));
            }
            for (auto it = line.begin(); it != line.end(); ++it) {
                const int column = ColumnOf(type, it.key());
                if (column < 0)
                    return TResult::Fail(QStringLiteral("第 %1 行：%2单据没有“%3”列。").arg(i + 1).arg(type.Name, it.key()));
                if (column != codeColumn)
                    rows[i][column] = Scalar(it.value());
            }
        }
        draft.SetGrid(type, rows);
        draft.Recalc(type);
    } catch (const TDbError &e) {
        return TResult::Fail(QStringLiteral("错误：") + e.Text());
    }
    return TResult::Success();
}

QJsonObject FromSaved(const TBillTypeInfo &type, const QString &code, const TSavedBill &saved) {
    QJsonObject o;
    o.insert(QStringLiteral("type"), type.Table);
    o.insert(QStringLiteral("name"), type.Name);
    o.insert(QStringLiteral("code"), code);
    o.insert(QStringLiteral("audited"), saved.Audited);
    o.insert(QStringLiteral("total"), saved.Total.ToSqlText());
    o.insert(QStringLiteral("date"), saved.Input.Date.toString(QStringLiteral("yyyy-MM-dd")));
    for (const THeaderKey &k : HeaderKeys)
        if (!(saved.Input.*k.Field).isEmpty())
            o.insert(QLatin1String(k.Key), saved.Input.*k.Field);
    QJsonArray lines;
    for (const TBillLine &line : saved.Input.Lines) {
        if (!line.HasGoods())
            continue;
        QJsonObject l;
        l.insert(QStringLiteral("SH"), line.SH);
        for (int c = 1; c < type.GridColumns.size(); ++c)
            if (!type.GridColumns[c].Field.isEmpty())
                l.insert(type.GridColumns[c].Field, line.Number(c) ? line.Number(c)->ToSqlText() : line.Text(c));
        lines.append(l);
    }
    o.insert(QStringLiteral("lines"), lines);
    return o;
}

} // namespace TBillJson
