/*
 * Relays TCP connections from a loopback port to a server on one background thread, holding each
 * read chunk for half the round trip before it is forwarded. The constructor binds and listens,
 * then starts Loop. Loop polls the listening socket, a wake pipe and both sockets of every pair.
 * It queues incoming data per destination with a due time and sends whatever is due. The
 * destructor sets FStop and writes to the pipe so that poll returns and the thread can be joined.
 */
#include "TDelayRelay.h"

#include <QByteArray>
#include <QList>
#include <arpa/inet.h>
#include <chrono>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using TClock = std::chrono::steady_clock;

// Due is the receive time plus the one-way delay. Because receive times only grow, each queue
// stays ordered by Due, so only its front needs checking.
struct TChunk {
    TClock::time_point Due;
    QByteArray Data;
};

// One side's socket and the data held back on its way to it.
struct TSide {
    int Fd = -1;
    std::deque<TChunk> Held;
};

// LastFromClient records which side the pair's previous chunk came from; it is used for counting
// turns. Closing is set once either side ends or fails a read.
struct TPair {
    TSide Client, Server;
    bool LastFromClient = false;
    bool Closing = false;
};

void NoDelay(int fd) {
    int on = 1;
    // Without this, Nagle's algorithm could hold small writes back and add delay on top of the set
    // one.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

int ConnectTo(const QString &host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (getaddrinfo(host.toUtf8().constData(), QByteArray::number(port).constData(), &hints, &found) != 0)
        return -1;
    int fd = -1;
    // Addresses are tried in getaddrinfo's order until one connects. The result is -1 when name
    // lookup fails or no address connects.
    for (addrinfo *a = found; a && fd < 0; a = a->ai_next) {
        fd = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (fd >= 0 && ::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(found);
    if (fd >= 0)
        NoDelay(fd);
    return fd;
}

// Sends what is due; false when the peer is gone.
bool Flush(TSide &to, TClock::time_point now) {
    while (!to.Held.empty() && to.Held.front().Due <= now) {
        QByteArray &d = to.Held.front().Data;
        const ssize_t n = ::send(to.Fd, d.constData(), size_t(d.size()), MSG_NOSIGNAL);
        if (n < 0)
            return false;
        // After a partial send, the sent bytes are dropped and the rest stays at the front.
        // Because it is still due, the next poll gets a timeout of 0.
        if (n < d.size()) {
            d.remove(0, n);
            return true; // the rest goes on the next pass
        }
        to.Held.pop_front();
    }
    return true;
}

} // namespace

TDelayRelay::TDelayRelay(const QString &serverHost, int serverPort, double roundTripMs)
    : FHost(serverHost), FServerPort(serverPort), FHalfMs(roundTripMs / 2) {
    // Binding to port 0 on loopback lets the system pick a free port. getsockname reads that port
    // back into FPort. On a bind or listen failure, FPort stays 0.
    FListen = socket(AF_INET, SOCK_STREAM, 0);
    int on = 1;
    setsockopt(FListen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (bind(FListen, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || listen(FListen, 16) != 0) {
        close(FListen);
        FListen = -1;
        return;
    }
    socklen_t len = sizeof addr;
    getsockname(FListen, reinterpret_cast<sockaddr *>(&addr), &len);
    FPort = ntohs(addr.sin_port);
    if (pipe(FWake) != 0)
        return;
    // The thread starts only after the socket and the pipe exist, because Loop polls both.
    FThread = std::thread([this] { Loop(); });
}

TDelayRelay::~TDelayRelay() {
    FStop = true;
    if (FWake[1] >= 0)
        (void)::write(FWake[1], "x", 1);
    if (FThread.joinable())
        FThread.join();
    for (int fd : {FListen, FWake[0], FWake[1]})
        if (fd >= 0)
            close(fd);
}

void TDelayRelay::Loop() {
    // Each direction waits half the round trip, so a request plus its answer costs the full round
    // trip; 10 ms gives 5 ms per chunk.
    const auto delay = std::chrono::duration_cast<TClock::duration>(std::chrono::duration<double, std::milli>(FHalfMs));
    QList<std::shared_ptr<TPair>> pairs;
    char buf[65536];
    while (!FStop) {
        // The poll list is rebuilt on every pass, with index 0 for the listener and index 1 for
        // the wake pipe, followed by two entries per pair.
        QList<pollfd> fds = {{FListen, POLLIN, 0}, {FWake[0], POLLIN, 0}};
        TClock::time_point next = TClock::time_point::max();
        for (const auto &p : pairs) {
            fds.append({p->Client.Fd, POLLIN, 0});
            fds.append({p->Server.Fd, POLLIN, 0});
            for (const TSide *s : {&p->Client, &p->Server})
                if (!s->Held.empty())
                    next = std::min(next, s->Held.front().Due);
        }
        // With nothing held, poll waits indefinitely. Otherwise it waits until the earliest due
        // chunk, truncated to whole milliseconds, so 0.4 ms left gives a timeout of 0.
        int timeout = -1;
        if (next != TClock::time_point::max())
            timeout = int(std::max<qint64>(
                0, std::chrono::duration_cast<std::chrono::microseconds>(next - TClock::now()).count() / 1000));
        poll(fds.data(), nfds_t(fds.size()), timeout);
        const TClock::time_point now = TClock::now();
        if (fds[0].revents & POLLIN) {
            const int c = accept(FListen, nullptr, nullptr);
            if (c >= 0) {
                NoDelay(c);
                // Each accepted client gets its own new server connection. If that connection
                // fails, the client is closed at once.
                const int s = ConnectTo(FHost, FServerPort);
                if (s < 0) {
                    close(c);
                } else {
                    auto p = std::make_shared<TPair>();
                    p->Client.Fd = c;
                    p->Server.Fd = s;
                    pairs.append(p);
                }
            }
        }
        // A pair accepted on this pass has no poll entries yet, so cf and sf stay null and take
        // returns without reading.
        for (int i = 0; i < pairs.size(); ++i) {
            TPair &p = *pairs[i];
            const pollfd *cf = nullptr;
            const pollfd *sf = nullptr;
            for (const pollfd &f : fds) {
                if (f.fd == p.Client.Fd)
                    cf = &f;
                if (f.fd == p.Server.Fd)
                    sf = &f;
            }
            // Data read from one side waits its delay before it is sent to the other.
            auto take = [&](const pollfd *f, TSide &from, TSide &to, bool fromClient) {
                // Hang-up and error also lead to recv, which then returns 0 or -1 and marks the
                // pair as closing.
                if (!f || !(f->revents & (POLLIN | POLLHUP | POLLERR)))
                    return;
                const ssize_t n = ::recv(from.Fd, buf, sizeof buf, 0);
                if (n <= 0) {
                    p.Closing = true;
                    return;
                }
                // A turn is counted when server data follows client data. Client, client, server,
                // server counts one turn.
                if (!fromClient && p.LastFromClient)
                    ++FTurns;
                p.LastFromClient = fromClient;
                to.Held.push_back({now + delay, QByteArray(buf, int(n))});
            };
            take(cf, p.Client, p.Server, true);
            take(sf, p.Server, p.Client, false);
            // The server side is flushed first, and a failure there skips the client flush. Either
            // failure closes the pair at once.
            const bool ok = Flush(p.Server, now) && Flush(p.Client, now);
            // A pair that is closing still delivers the data it has already read, after the delay,
            // and is closed only when both queues are empty.
            if (!ok || (p.Closing && p.Client.Held.empty() && p.Server.Held.empty())) {
                close(p.Client.Fd);
                close(p.Server.Fd);
                pairs.removeAt(i--);
            }
        }
    }
    // Pairs still open when the loop stops are closed without sending what they hold.
    for (const auto &p : pairs) {
        close(p->Client.Fd);
        close(p->Server.Fd);
    }
}
