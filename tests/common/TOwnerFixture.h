#pragma once

#include "TTestAccount.h"
#include "datastore/TDecimal.h"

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
    bool Audit(const QString &table, const QString &code);
    bool UnAudit(const QString &table, const QString &code);

    static TDecimal D(const QString &text) { return *TDecimal::Parse(text); }

private:
    TTestAccount FAcc;
    QString FError;
};
