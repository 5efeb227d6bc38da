#pragma once

#include <QString>
#include <atomic>
#include <thread>

// A TCP relay that stands for the network between a workstation and the server: it listens on a
// port of its own on loopback, forwards every connection to the server, and holds every chunk of
// data back by a set delay in each direction (half the round-trip time). It counts turns: each
// time the server answers after the client has sent, one round trip. The connection's own TCP
// handshake is not delayed.
class TDelayRelay {
public:
    TDelayRelay(const QString &serverHost, int serverPort, double roundTripMs);
    ~TDelayRelay();

    // The port to connect to instead of the server's; 0 when the relay could not listen.
    int Port() const { return FPort; }
    quint64 Turns() const { return FTurns.load(); }

private:
    void Loop();

    QString FHost;
    int FServerPort = 0;
    double FHalfMs = 0;
    int FListen = -1;
    int FPort = 0;
    int FWake[2] = {-1, -1};
    std::atomic<bool> FStop{false};
    std::atomic<quint64> FTurns{0};
    std::thread FThread;
};
