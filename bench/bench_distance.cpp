// The user actions of a workstation that reaches its server over a LAN or a VPN: each action of
// the round-trip catalogue (TUserActions) through a relay that holds every packet back, at 0, 1
// and 20 ms round-trip time, on the demo company. Prints each action's median time and round
// trips (counted by the program and by the relay); the goals hold at 20 ms.
//
//   bench_distance
//
// Runs on the server only: WMS_BENCH_PG... (or WMS_TEST_PG...) name it.
#include "TBenchData.h"
#include "TDelayRelay.h"
#include "datastore/TGlobals.h"
#include "datastore/TIniFile.h"
#include "datastore/TRoundTrips.h"
#include "shell/Tdm.h"
#include "tools/TDemoData.h"
#include "tools/TUserActions.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>

namespace {

// The goals at 20 ms, by action.
const QList<QPair<QString, double>> Goals = {
    {QStringLiteral("save + audit, 49 lines, from the entry window"), 400},
    {QStringLiteral("open a register (menu check, first screen)"), 150},
    {QStringLiteral("pick goods: open the picker, search a name"), 150},
    {QStringLiteral("login to the main window"), 1000},
};

double Median(QList<double> v) {
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (!TBenchAccount::Engines().contains(QStringLiteral("pg"))) {
        std::printf("no server configured: nothing to measure\n");
        return 0;
    }
    TBenchAccount acc(QStringLiteral("pg"));
    if (!acc.Ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(acc.Error()));
        return 1;
    }
    TDemoData::Fill(acc.Dm());
    TUserActions::Prepare(acc.Dm());
    const QString appPath = acc.Dm().AppPath();
    TBenchGoals goals;
    std::printf("%-8s %-52s %10s %8s %8s\n", "rtt", "action", "median ms", "ours", "relay");
    for (const double rtt : {0.0, 1.0, 20.0}) {
        TDelayRelay relay(TBenchServer::Host(), TBenchServer::Port(), rtt);
        if (relay.Port() == 0) {
            std::fprintf(stderr, "the relay cannot listen\n");
            return 1;
        }
        // The workstation's settings name the relay: the login reads them as the program does.
        TIniFile ini(appPath + QStringLiteral("SysSet.ini"));
        ini.WriteString("SysSet", "DBType", "929");
        ini.WriteString("Servercfg", "ServerIP", QStringLiteral("127.0.0.1"));
        ini.WriteString("Servercfg", "ServerPort", QString::number(relay.Port()));
        ini.WriteString("Servercfg", "LoginNetName", TBenchServer::User());
        ini.WriteString("Servercfg", "PWD", TBenchServer::Password());
        Glob().iDBType = DBTypeServer;
        Tdm station(appPath);
        station.Session().sDBName = acc.DbName();
        if (const TResult r = station.DataModuleCreate(); !r) {
            std::fprintf(stderr, "%s\n", qPrintable(r.Message));
            return 1;
        }
        station.Session().sUserCode = QStringLiteral("admin");
        for (const TUserActions::TAction &a : TUserActions::All(station)) {
            QList<double> ms;
            quint64 ours = 0, theirs = 0;
            try {
                for (int i = 0; i < 5; ++i) {
                    if (a.Before)
                        a.Before();
                    const quint64 o = TRoundTrips::Count();
                    const quint64 t = relay.Turns();
                    ms << TimeMs(a.Run);
                    ours = TRoundTrips::Count() - o;
                    theirs = relay.Turns() - t;
                }
            } catch (const TDbError &e) {
                std::fprintf(stderr, "%s: %s\n", qPrintable(a.Name), qPrintable(e.Text()));
                continue;
            }
            std::printf("%-8s %s%*s %10.1f %8llu %8llu\n", qPrintable(QStringLiteral("%1 ms").arg(rtt)),
                        qPrintable(a.Name), qMax(0, 52 - int(a.Name.size())), "", Median(ms),
                        static_cast<unsigned long long>(ours), static_cast<unsigned long long>(theirs));
            if (rtt == 20.0)
                for (const auto &[name, goal] : Goals)
                    if (name == a.Name)
                        goals.Measured(QStringLiteral("pg"), QStringLiteral("20 ms away: ") + a.Name, Median(ms), goal);
        }
    }
    goals.Print(QStringLiteral("user actions 20 ms away from the server"));
    return 0;
}
