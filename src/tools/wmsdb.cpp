// wmsdb: builds the database files of the program folder and prepares a PostgreSQL server for
// the network set-up.
#include "shell/TAccountStore.h"
#include "tools/TDemoData.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

static int Report(const TResult &r) {
    if (!r) {
        std::fprintf(stderr, "wmsdb: %s\n", qPrintable(r.Message));
        return 1;
    }
    if (!r.Message.isEmpty())
        std::printf("%s\n", qPrintable(r.Message));
    return 0;
}

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "wmsdb assemble <program folder>\n"
        "  refresh data/diVezi.MDB, create data/MultiDB.MDB and data/默认账套.MDB when missing\n"
        "wmsdb template <file>\n"
        "  write an empty account-set template\n"
        "wmsdb server [--host H] [--port P] --user U [--password W] [--account NAME] [--demo] [--replace]\n"
        "  create the registry database MutilDB and the account-set database NAME (default 默认账套)"));
    p.addHelpOption();
    p.addPositionalArgument("command", "assemble | template | server");
    p.addOption({"host", "server address", "host", "127.0.0.1"});
    p.addOption({"port", "server port", "port", "5432"});
    p.addOption({"user", "login name", "user", "postgres"});
    p.addOption({"password", "login password (or PGPASSWORD)", "password"});
    p.addOption({"account", "account-set name", "name", TAccountStore::DefaultAccountSet});
    p.addOption({"note", "account-set description", "text", QStringLiteral("网络版账套")});
    p.addOption({"demo", "fill the account set with the demo company"});
    p.addOption({"replace", "drop and recreate an existing account-set database"});
    p.process(app);
    const QStringList args = p.positionalArguments();
    if (args.isEmpty())
        p.showHelp(2);
    const QString cmd = args.first();
    if (cmd == "assemble" && args.size() == 2)
        return Report(TAccountStore::AssembleProgramDir(args[1], TDemoData::Fill));
    if (cmd == "template" && args.size() == 2)
        return Report(TAccountStore::WriteTemplate(args[1]));
    if (cmd == "server") {
        TAccountStore::TServerLogin login;
        login.Host = p.value("host");
        login.Port = p.value("port").toInt();
        login.User = p.value("user");
        login.Password = p.isSet("password") ? p.value("password") : qEnvironmentVariable("PGPASSWORD");
        return Report(TAccountStore::PrepareServer(login, p.value("account"), p.value("note"), p.isSet("demo") ? TAccountStore::TFill(TDemoData::Fill) : TAccountStore::TFill(),
                                                   p.isSet("replace")));
    }
    p.showHelp(2);
}
