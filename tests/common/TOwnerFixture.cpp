/*
 * Seeds a small trading account on a test engine and saves bills through the same draft-and-store
 * path as the entry windows. The constructor inserts classes, goods, partners, employees, a bank
 * account and two warehouses; Bill turns JSON into a draft, saves it and optionally audits it;
 * Settle builds a money bill from existing bill codes; RunPage runs a report member's statement
 * through a grid source. Each failure returns an empty code or false and leaves its reason in
 * FError, which Ok and Error report.
 */
#include "TOwnerFixture.h"

#include "bills/TBillJson.h"
#include "bills/TBillStore.h"
#include "datastore/TQuery.h"
#include "listing/TGridSource.h"
#include "money/TMoneyBills.h"
#include "reports/TReportMembers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

TOwnerFixture::TOwnerFixture(const QString &engine) : FAcc(engine) {
    // If the account itself failed, seeding is skipped and Ok stays false through FAcc.
    if (!FAcc.Ok())
        return;
    try {
        // Class 2 sits under class 1 and class 3 is a second root; goods G1, G2 and G3 fall in
        // classes 2, 3 and 1.
        for (const char *sql : {
                 "INSERT INTO ZlSpClass (MainID, ParentID, ClassName) VALUES (1, 0, '五金')",
                 "INSERT INTO ZlSpClass (MainID, ParentID, ClassName) VALUES (2, 1, '工具')",
                 "INSERT INTO ZlSpClass (MainID, ParentID, ClassName) VALUES (3, 0, '电料')",
                 "INSERT INTO ZlSpInfo (SpCode, SpName, SpKg, SpDw, ClassID, SpPrice, SpOutPrice, SpCosPrice, SpLow, "
                 "SpHi) VALUES ('G1', '扳手', '10寸', '把', 2, 5, 9, 0, 5, 20)",
                 "INSERT INTO ZlSpInfo (SpCode, SpName, SpKg, SpDw, ClassID, SpPrice, SpOutPrice, SpCosPrice, SpLow, "
                 "SpHi) VALUES ('G2', '电线', '2.5平方', '卷', 3, 100, 130, 95, 3, 0)",
                 "INSERT INTO ZlSpInfo (SpCode, SpName, SpKg, SpDw, ClassID, SpPrice, SpOutPrice, SpCosPrice, SpLow, "
                 "SpHi) VALUES ('G3', '锤子', '', '把', 1, 12, 20, 0, 0, 0)",
                 "INSERT INTO ZlCustom (CusCode, CusName, CusType, ClassID, YsMoney, YfMoney) VALUES ('K1', "
                 "'华联商场', '客户', 0, 0, 0)",
                 "INSERT INTO ZlCustom (CusCode, CusName, CusType, ClassID, YsMoney, YfMoney) VALUES ('K2', "
                 "'东方五金', '客户', 0, 0, 0)",
                 "INSERT INTO ZlCustom (CusCode, CusName, CusType, ClassID, YsMoney, YfMoney) VALUES ('S1', "
                 "'宏达工具厂', '供应商', 0, 0, 0)",
                 "INSERT INTO ZlEmployee (EmpCode, EmpName, ClassID) VALUES ('E1', '张伟', 0)",
                 "INSERT INTO ZlEmployee (EmpCode, EmpName, ClassID) VALUES ('E2', '李娜', 0)",
                 "INSERT INTO ZlBank (BankName, BankCode, BankInitMoney, BankMoney) VALUES ('工商银行', '6222', 0, 0)",
             })
            TQuery::ExecText(Dm().ADOCon(), QString::fromUtf8(sql));
        for (const char *name : {"一号仓", "二号仓"})
            TQuery(Dm().ADOCon(), QStringLiteral("INSERT INTO ZlCKInfo (CKName) VALUES (:n)"))
                .Bind("n", QString::fromUtf8(name))
                .Exec();
    } catch (const TDbError &e) {
        // The first failing statement ends the seeding, so later rows are missing and Ok is false.
        FError = e.Text();
    }
}

QString TOwnerFixture::Bill(const QString &table, const QString &date, const QString &partner,
                            const QString &linesJson, bool audit, int warehouse) {
    QJsonObject bill;
    bill.insert("type", table);
    bill.insert("date", date);
    // Partner K2 gets one employee as handler and every other partner the other.
    bill.insert("handler", partner == QLatin1String("K2") ? QStringLiteral("李娜") : QStringLiteral("张伟"));
    bill.insert("partner", partner);
    bill.insert("warehouse", QString::number(warehouse));
    // Unparsable JSON gives an empty array here, leaving ToDraft to accept or refuse the bill.
    bill.insert("lines", QJsonDocument::fromJson(linesJson.toUtf8()).array());
    QString error;
    const TBillTypeInfo *type = TBillJson::TypeOf(bill, &error);
    if (!type) {
        FError = error;
        return {};
    }
    TBillDraft draft;
    const TResult read = TBillJson::ToDraft(Dm(), *type, bill, draft);
    if (!read) {
        FError = read.Message;
        return {};
    }
    TBillStore store(Dm(), *type);
    const TSaveResult saved = store.SaveNew(draft);
    if (!saved) {
        FError = saved.Result.Message;
        return {};
    }
    // A failed audit leaves the saved draft in place but still returns an empty code; Audit has
    // already set FError.
    if (audit && !Audit(table, saved.Code))
        return {};
    return saved.Code;
}

QString TOwnerFixture::Settle(const QString &table, const QString &date, const QString &partner,
                              const QList<QPair<QString, QString>> &bills) {
    // table must name a known bill type; the pointer is dereferenced without a check.
    const TBillTypeInfo &type = *FindBillType(table);
    TBillDraft draft;
    draft.Date = QDate::fromString(date, QStringLiteral("yyyy-MM-dd"));
    draft.Handler = {QString(), QStringLiteral("张伟")};
    TQuery name(Dm().ADOCon(), QStringLiteral("SELECT CusName FROM ZlCustom WHERE CusCode=:c"));
    name.Bind("c", partner).Exec();
    // An unknown partner code gives an empty name rather than a failure.
    draft.Partner = {partner, name.Next() ? name.Value(0).toString() : QString()};
    const QString bank = FAcc.Scalar(QStringLiteral("SELECT iID FROM ZlBank")).toString();
    draft.Account = TAccountRef::FromText(bank + QStringLiteral(")工商银行)6222"));
    // One line more than there are bills; bill i fills line i, in order.
    draft.Lines = TBillLines::Cleared(bills.size() + 1);
    for (int i = 0; i < bills.size(); ++i) {
        bool filled = false;
        const TResult r = TMoneyBills::FillBill(Dm(), type, draft, i, bills[i].first, partner, &filled);
        // A refusal and a line left unfilled both fail, with the bill code in front of the
        // message.
        if (!r.Ok || !filled) {
            FError = QStringLiteral("%1: %2").arg(bills[i].first, r.Message);
            return {};
        }
        // An empty amount keeps what FillBill put on the line.
        if (!bills[i].second.isEmpty())
            draft.Lines[i].Amount = TLineNumber::Parse(bills[i].second);
    }
    std::unique_ptr<TBillStore> store = TMoneyBills::NewStore(Dm(), type);
    const TSaveResult saved = store->SaveNew(draft);
    if (!saved) {
        FError = saved.Result.Message;
        return {};
    }
    // Saved and audited in one call; a failed audit returns empty while the draft stays saved.
    const TResult audited = store->Audit(saved.Code, TAuditSource::Register);
    if (!audited) {
        FError = audited.Message;
        return {};
    }
    return saved.Code;
}

bool TOwnerFixture::Audit(const QString &table, const QString &code) {
    TBillStore store(Dm(), *FindBillType(table));
    const TResult r = store.Audit(code, TAuditSource::Register);
    if (!r)
        FError = r.Message;
    return r.Ok;
}

bool TOwnerFixture::UnAudit(const QString &table, const QString &code) {
    TBillStore store(Dm(), *FindBillType(table));
    const TResult r = store.UnAudit(code);
    if (!r)
        FError = r.Message;
    return r.Ok;
}

TOwnerFixture::TPage TOwnerFixture::RunPage(const QString &form, const QDate &first, const QDate &last,
                                            const QString &partner) {
    // form must name a known report member.
    const TReportMember &m = *TReportMembers::Find(form);
    TReportConditions c;
    c.First = first;
    c.Last = last;
    // The partner condition is ticked only when a partner is given.
    c.PartnerTicked = !partner.isEmpty();
    c.PartnerText = partner;
    const TSqlCondition cond = TQueryReport::Condition(Dm().Dialect(), m.Shape, c);
    // Through the list's own source, as the page reads it: its order, its reading of unions.
    TGridSource source(Dm().ADOCon(), m.BaseSql(Dm().Dialect()));
    source.SetReadWhole(m.ReadWhole());
    source.SetOrder(m.OrderColumn, false);
    source.SetWhere(cond.Text, cond.Binds);
    source.Open();
    // Every row from 0 to RowCount, with the field names in the source's order.
    return {source.FieldNames(), source.Rows(0, source.RowCount())};
}
