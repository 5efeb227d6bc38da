#include "TTransactionGuard.h"

#include "Tdm.h"
#include "../datastore/TQuery.h"

#include <QSqlError>

TTransactionGuard::TTransactionGuard(Tdm &dm) : FDm(dm), FDb(dm.ADOCon()), FOuter(!dm.InTransaction()) {
    if (FOuter) {
        if (!FDb.transaction())
            throw TDbError(FDb.lastError().text(), FDb.lastError().nativeErrorCode());
        FDm.SetRollbackOnly(false);
    }
    FDm.NoteTransaction(+1);
}

TTransactionGuard::~TTransactionGuard() {
    if (FDone)
        return;
    FDm.NoteTransaction(-1);
    if (FOuter)
        FDb.rollback();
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
        FDb.rollback();
        FDm.SetRollbackOnly(false);
        throw TDbError(QStringLiteral("事务中的一部分操作未完成，全部操作已撤销。"));
    }
    if (!FDb.commit()) {
        const QSqlError err = FDb.lastError();
        FDb.rollback();
        throw TDbError(err.text(), err.nativeErrorCode());
    }
}
