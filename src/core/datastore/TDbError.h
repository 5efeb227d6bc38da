#pragma once

#include <QString>
#include <stdexcept>

class QSqlError;

// A database error carried to the form that reports it ("错误：" + text and the like). Code is
// the engine's own code where it gave one (SQLSTATE on the server).
class TDbError : public std::runtime_error {
public:
    explicit TDbError(const QString &text, const QString &code = QString())
        : std::runtime_error(text.toStdString()), FText(text), FCode(code) {}
    // The engine's error in the user's words, its own text as the detail line.
    static TDbError From(const QSqlError &error);
    const QString &Text() const { return FText; }
    const QString &Code() const { return FCode; }
    // A deadlock or serialization failure: the same work may succeed when run again.
    bool Retryable() const;

private:
    QString FText;
    QString FCode;
};
