/*
 * Turns the comma-separated host and port texts of the settings into a TServerAddress and applies
 * it to a connection. FromSettings repairs what it can: it drops empty hosts, replaces a bad port
 * with 5432 and cuts a port list of the wrong length down to one port. Problem reports the same
 * mistakes as messages for the settings form. ApplyTo and ConnectOptions divide the address
 * between the driver's host and port fields and its option string, and Text formats it for
 * messages.
 */
#include "TServerAddress.h"

#include <QSqlDatabase>

namespace {

const QString ThisMachine = QStringLiteral("127.0.0.1");
constexpr int UsualPort = 5432;

QStringList Parts(const QString &text) {
    QStringList out;
    // KeepEmptyParts keeps "a,,b" as three items, so Problem can report the empty one;
    // FromSettings skips it.
    for (const QString &p : text.split(QLatin1Char(','), Qt::KeepEmptyParts))
        out << p.trimmed();
    return out;
}

int PortOf(const QString &text, bool *ok) {
    // Only base-10 numbers from 1 to 65535 pass: "0", "70000" and "abc" fail.
    const int port = text.toInt(ok, 10);
    *ok = *ok && port >= 1 && port <= 65535;
    return *ok ? port : UsualPort;
}

} // namespace

TServerAddress TServerAddress::FromSettings(const QString &hosts, const QString &ports) {
    TServerAddress a;
    for (const QString &h : Parts(hosts))
        if (!h.isEmpty())
            a.Hosts << h;
    // With no usable host, the address falls back to 127.0.0.1.
    if (a.Hosts.isEmpty())
        a.Hosts << ThisMachine;
    for (const QString &p : Parts(ports)) {
        bool ok = false;
        a.Ports << PortOf(p, &ok);
    }
    // Example: hosts "a,b,c" with ports "5432,5433" gives two ports for three hosts, so Ports
    // becomes {5432}. An empty port text gives one failed item, so Ports becomes {5432}.
    if (a.Ports.size() != 1 && a.Ports.size() != a.Hosts.size())
        a.Ports = {a.Ports.value(0, UsualPort)};
    return a;
}

TServerAddress TServerAddress::One(const QString &host, int port) {
    return {{host}, {port}};
}

QString TServerAddress::Problem(const QString &hosts, const QString &ports, bool *inHosts) {
    const QStringList h = Parts(hosts);
    const QStringList p = Parts(ports);
    // inHosts is true while the hosts are checked and false once they pass, so it shows which
    // field the returned message is about; on success it ends up false.
    if (inHosts)
        *inHosts = true;
    if (hosts.trimmed().isEmpty())
        return QStringLiteral("服务器名或IP地址不能为空。");
    // An item that is empty after trimming, as in "a, ,b", is reported together with the whole
    // text.
    if (h.contains(QString()))
        return QStringLiteral("服务器地址“%1”中有空的一项，多个地址请用逗号分开，例如：192.168.1.10,192.168.1.11。")
            .arg(hosts.trimmed());
    if (inHosts)
        *inHosts = false;
    if (ports.trimmed().isEmpty())
        return QStringLiteral("请输入服务器端口号。");
    for (const QString &one : p) {
        bool ok = false;
        PortOf(one, &ok);
        if (!ok)
            return QStringLiteral("服务器端口号必须是1到65535之间的数字。");
    }
    // One port for all hosts, or exactly one per host; any other count is rejected here, which
    // FromSettings would silently cut to one port.
    if (p.size() != 1 && p.size() != h.size())
        return QStringLiteral("服务器地址有%1个，端口号请填一个（各服务器相同）或%1个（用逗号分开）。").arg(h.size());
    return {};
}

void TServerAddress::ApplyTo(QSqlDatabase &db) const {
    db.setHostName(Hosts.join(QLatin1Char(',')));
    // A list of ports cannot go in the driver's port field; it goes with the connect options.
    db.setPort(Ports.size() == 1 ? Ports.first() : -1);
}

QString TServerAddress::ConnectOptions() const {
    // Each option after a separator: they follow whatever options come before them.
    QString o;
    if (Ports.size() > 1) {
        QStringList p;
        for (int port : Ports)
            p << QString::number(port);
        // Each option begins with ';', so the text can be appended to options that are already
        // set.
        o += QStringLiteral(";port=") + p.join(QLatin1Char(','));
    }
    // Of a primary and its standby, the one that takes writes: after a failover the promoted
    // standby, whichever comes first in the list.
    if (Several())
        o += QStringLiteral(";target_session_attrs=read-write");
    return o;
}

QString TServerAddress::Text() const {
    QStringList out;
    for (int i = 0; i < Hosts.size(); ++i)
        out << Hosts[i] + QLatin1Char(':') + QString::number(Ports.value(i, Ports.value(0)));
    return out.join(QStringLiteral(", "));
}
