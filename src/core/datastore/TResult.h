#pragma once

#include <QString>

// What a core operation tells its form: success, and if not, the text and kind of box to show.
enum class TMsgKind { None, Info, Warning, Error, Tip };

struct TResult {
    bool Ok = true;
    QString Message;
    TMsgKind Kind = TMsgKind::None;

    static TResult Success() { return {}; }
    static TResult Fail(const QString &msg, TMsgKind kind = TMsgKind::Error) { return {false, msg, kind}; }
    static TResult Warn(const QString &msg) { return {false, msg, TMsgKind::Warning}; }
    static TResult Info(const QString &msg) { return {false, msg, TMsgKind::Info}; }
    explicit operator bool() const { return Ok; }
};
