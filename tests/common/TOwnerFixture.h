#pragma once

#include "TTestAccount.h"
#include "datastore/TDecimal.h"

#include <QDate>
#include <QList>
#include <QRegularExpression>
#include <QStringList>
#include <QVariant>
#include <QPair>
#include <QString>

// A small trading account set for the owner's figures: goods, a customer and a supplier, two
// warehouses, and bills saved and audited through the bill store as the windows do.
class TOwnerFixture {
public:
    explicit TOwnerFixture(const QString &engine);

    TTestAccount &Acc() { return FAcc; }
    Tdm &Dm() { return FAcc.Dm(); }
    bool Ok() const { return FAcc.Ok() && FError.isEmpty(); }
    QString Error() const { return FError.isEmpty() ? FAcc.Error() : FError; }

    // Saves a bill of the table from JSON lines ("[{\"SpCode\":\"G1\",\"SpQty\":\"4\",\"SpPrice\":\"9\"}]")
    // dated on the day, for the partner and warehouse given, and audits it when asked; returns
    // its code (empty on failure, the reason in Error()).
    QString Bill(const QString &table, const QString &date, const QString &partner, const QString &linesJson,
                 bool audit = true, int warehouse = 1);
    // A receipt (SXSK) or payment (JHFK) of the partner dated on the day that settles the bills
    // given as {code, amount} (an empty amount: the whole open amount), saved and audited;
    // returns its code (empty on failure, the reason in Error()).
    QString Settle(const QString &table, const QString &date, const QString &partner,
                   const QList<QPair<QString, QString>> &bills);
    bool Audit(const QString &table, const QString &code);
    bool UnAudit(const QString &table, const QString &code);

    // The rows of a report page run over the period (for one partner when given), in the page's
    // order.
    struct TPage {
        QStringList Fields;
        QList<QVariantList> Rows;
        // By field name, its case ignored (the server names result columns in lower case).
        QVariant Value(int row, const QString &field) const {
            return Rows.value(row).value(Fields.indexOf(QRegularExpression(
                QStringLiteral("^%1$").arg(field), QRegularExpression::CaseInsensitiveOption)));
        }
    };
    TPage RunPage(const QString &form, const QDate &first, const QDate &last, const QString &partner = QString());

    static TDecimal D(const QString &text) { return *TDecimal::Parse(text); }

private:
    TTestAccount FAcc;
    QString FError;
};
