#include "TTransactionGuard.h"
#include "../datastore/TRoundTrips.h"

#include "Tdm.h"
#include "../datastore/TConnectionKeeper.h"
#include "../datastore/TDbErrors.h"
#include "../datastore/TQuery.h"

#include <QSqlError>

TTransactionGuard::TTransactionGuard(Tdm &dm) : FDm(dm), FDb(dm.ADOCon()), FOuter(!dm.InTransaction()) {
    if (FOuter) {
        // Nothing has run yet: a connection found lost may be taken up again before the begin
        // (on the server, before the first statement that carries it).
        if (!TRoundTrips::BeginWithFirst(FDb)) {
            const QSqlError error = FDb.lastError();
            if (!TConnectionKeeper::Recover(FDb, error))
                throw TDbError::From(error);
            if (!TRoundTrips::BeginWithFirst(FDb))
                throw TDbError::From(FDb.lastError());
        }
        FDm.SetRollbackOnly(false);
    }
    FDm.NoteTransaction(+1);
}

TTransactionGuard::~TTransactionGuard() {
    if (FDone)
        return;
    FDm.NoteTransaction(-1);
    // A lost session took its transaction with it; a BEGIN not yet sent is only forgotten.
    if (FOuter && (FDb.isOpen() || TRoundTrips::BeginPending(FDb)))
        TRoundTrips::End(FDb, false);
    else
        FDm.SetRollbackOnly(true);
}

void TTransactionGuard::Commit() {
    if (FDone)
        return;
    FDone = true;
    FDm.NoteTransaction(-1);
    if (!FOuter)
        return;
    if (FDm.RollbackOnly()) {
        TRoundTrips::End(FDb, false);
        FDm.SetRollbackOnly(false);
        throw TDbError(QStringLiteral("事务中的一部分操作未完成，全部操作已撤销。"));
    }
    // Nothing of the unit went to the server: nothing to commit.
    if (TRoundTrips::BeginPending(FDb)) {
        TRoundTrips::End(FDb, true);
        return;
    }
    // The session went before the commit was sent: nothing of the unit reached the database.
    if (TConnectionKeeper::IsLost(FDb, QSqlError()))
        throw TDbError(TDbErrors::LostInTransactionText, QStringLiteral("08006"));
    if (!TRoundTrips::Commit(FDb)) {
        const QSqlError err = FDb.lastError();
        // A session gone at the commit may or may not have committed: the user is told so.
        if (TConnectionKeeper::IsLost(FDb, err))
            throw TDbError(TDbErrors::WithDetail(TDbErrors::LostAtCommitText, TDbErrors::EngineText(err)),
                           err.nativeErrorCode());
        TRoundTrips::Rollback(FDb);
        throw TDbError::From(err);
    }
}
