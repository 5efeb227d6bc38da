/*
 * Runs a transaction on Tdm's connection and keeps Tdm's count of open transactions in step: +1 on
 * begin, -1 on commit or on the destructor's rollback.
 */
#include "TTransactionGuard.h"

#include "../shell/Tdm.h"
#include "TQuery.h"

#include <QSqlError>

TTransactionGuard::TTransactionGuard(Tdm &dm) : FDm(dm), FDb(dm.ADOCon()) {
    if (!FDb.transaction())
        throw TDbError(FDb.lastError().text());
    FDm.NoteTransaction(+1);
}

TTransactionGuard::~TTransactionGuard() {
    if (!FDone) {
        FDb.rollback();
        FDm.NoteTransaction(-1);
    }
}

void TTransactionGuard::Commit() {
    if (FDone)
        return;
    // The guard is marked done before the commit, so after a failed commit the destructor neither
    // rolls back nor counts down a second time.
    FDone = true;
    FDm.NoteTransaction(-1);
    if (!FDb.commit()) {
        QString err = FDb.lastError().text();
        FDb.rollback();
        throw TDbError(err);
    }
}
