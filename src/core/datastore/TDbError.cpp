/*
 * Decides which engine codes allow a retry, and turns a driver's QSqlError into a TDbError
 * carrying the user's sentence.
 */
#include "TDbError.h"

#include "TDbErrors.h"

#include <QSqlError>

bool TDbError::Retryable() const {
    // 40P01 deadlock detected, 40001 serialization failure.
    return FCode == QLatin1String("40P01") || FCode == QLatin1String("40001");
}

TDbError TDbError::From(const QSqlError &error) {
    return TDbError(TDbErrors::Describe(error), error.nativeErrorCode());
}
