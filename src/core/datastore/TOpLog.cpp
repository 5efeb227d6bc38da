/*
 * Writes operation-log rows into ZlOpLog and builds their description texts. Write passes every
 * text field through Cut, which trims it and shortens it to its column width, and stamps the time
 * with the server's CURRENT_TIMESTAMP or with a bound TClock value, depending on the dialect.
 * Change and Join build an entry's Text: Change gives one "caption：before→after" piece or nothing,
 * and Join drops the empty pieces.
 */
#include "TOpLog.h"

#include "TClock.h"
#include "TQuery.h"

#include <QSysInfo>

namespace TOpLog {

namespace {
// The widths of the table's text columns (the schema's definition of ZlOpLog).
constexpr int UserWidth = 50;
constexpr int HostWidth = 100;
constexpr int KindWidth = 20;
constexpr int TableWidth = 50;
constexpr int KeyWidth = 255;
constexpr int TextWidth = 1000;

// Never NULL: a filter compares with the empty text.
QString Cut(const QString &text, int width) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QStringLiteral("");
    // Example: a 1200-character text at width 1000 keeps 999 characters plus the ellipsis, exactly
    // 1000 in all; a blank text gives an empty, non-null string.
    return t.size() <= width ? t : t.left(width - 1) + QChar(0x2026);
}
} // namespace

const QStringList &Kinds() {
    static const QStringList kinds = {Add,   Edit,        Delete, Audit,   UnAudit, Rights, Login,
                                      LoginFailed, Backup, Restore, Compact, Init,    Recount};
    return kinds;
}

QString HostName() {
    return QSysInfo::machineHostName();
}

void Write(const QSqlDatabase &db, const TDialect &dialect, const QString &userCode, const TEntry &entry) {
    const bool server = dialect.IsServer();
    // On a server the SQL holds CURRENT_TIMESTAMP and has no :time placeholder, so :time is bound
    // only on the file path and placeholders and bindings always match.
    TQuery q(db, QStringLiteral("INSERT INTO ZlOpLog (LogTime, UserCode, HostName, LogKind, TableName, KeyCode, LogText) "
                                "VALUES (%1, :u, :h, :k, :t, :key, :text)")
                     .arg(server ? QStringLiteral("CURRENT_TIMESTAMP") : QStringLiteral(":time")));
    if (!server)
        q.Bind("time", dialect.DateTimeValue(TClock::Now()));
    q.Bind("u", Cut(userCode, UserWidth))
        .Bind("h", Cut(HostName(), HostWidth))
        .Bind("k", Cut(entry.Kind, KindWidth))
        .Bind("t", Cut(entry.Table, TableWidth))
        .Bind("key", Cut(entry.Key, KeyWidth))
        .Bind("text", Cut(entry.Text, TextWidth))
        .Exec();
}

QString Change(const QString &caption, const QString &before, const QString &after) {
    const QString b = before.trimmed(), a = after.trimmed();
    // The comparison is made after trimming, so "abc " against "abc" counts as unchanged and gives
    // the empty text that Join then drops.
    if (b == a)
        return {};
    return caption.trimmed() + QStringLiteral("：") + b + QStringLiteral("→") + a;
}

QString Join(const QStringList &parts) {
    // Example: Join({"A", "", "B"}) gives "A；B"; an all-empty list gives an empty text.
    QStringList kept;
    for (const QString &p : parts)
        if (!p.isEmpty())
            kept << p;
    return kept.join(QStringLiteral("；"));
}

} // namespace TOpLog
