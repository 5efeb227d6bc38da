#pragma once

#include <QSqlDatabase>

class Tdm;

// One unit of work on the shared connection. The outermost guard begins the transaction and
// commits or rolls it back; a guard created while one is running joins it, so "save the
// window's changes, then audit" is one transaction. An inner guard that ends without Commit()
// (a refusal or an exception passing through) dooms the whole unit: the outer Commit() then
// rolls back and throws, so nothing half-done is ever committed.
class TTransactionGuard {
public:
    explicit TTransactionGuard(Tdm &dm);
    ~TTransactionGuard();
    TTransactionGuard(const TTransactionGuard &) = delete;
    TTransactionGuard &operator=(const TTransactionGuard &) = delete;

    // Outermost: commits (throws TDbError when the commit fails, or when an inner guard gave
    // up; the work is rolled back). Inner: marks its part as done.
    void Commit();
    bool Committed() const { return FDone; }
    bool Outermost() const { return FOuter; }

private:
    Tdm &FDm;
    QSqlDatabase FDb;
    bool FOuter = false;
    bool FDone = false;
};
