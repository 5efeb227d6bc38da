#pragma once

#include <QSqlDatabase>

class Tdm;

// Begins a transaction on the shared connection; rolls it back when it goes out of scope
// without Commit(), including when an exception passes through.
class TTransactionGuard {
public:
    explicit TTransactionGuard(Tdm &dm);
    ~TTransactionGuard();
    TTransactionGuard(const TTransactionGuard &) = delete;
    TTransactionGuard &operator=(const TTransactionGuard &) = delete;

    void Commit(); // throws TDbError when the commit fails (and the work is rolled back)
    bool Committed() const { return FDone; }

private:
    Tdm &FDm;
    QSqlDatabase FDb;
    bool FDone = false;
};
