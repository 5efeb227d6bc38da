// wmsdb: builds the database files of the program folder, prepares a PostgreSQL server for the
// network set-up, and does what an administrator scripts on an account set: backup, restore,
// compaction, the goods import and the bill commands, with the windows' checks and messages.
#include "admin/TMaintenance.h"
#include "basedata/TGoodsImport.h"
#include "basedata/TWorkbookFile.h"
#include "bills/TBillJson.h"
#include "bills/TBillStore.h"
#include "datastore/TGlobals.h"
#include "datastore/TQuery.h"
#include "datastore/TServerTls.h"
#include "listing/TSheetWriter.h"
#include "money/TMoneyBills.h"
#include "shell/TAccountStore.h"
#include "shell/TProgramHome.h"
#include "stock/TStockLedger.h"
#include "shell/Tdm.h"
#include "tools/TDemoData.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <memory>
#include "datastore/TClock.h"

namespace {

// Exit codes: 0 done, 1 refused or failed (the reason on stderr), 2 wrong use.
// The encryption of a server connection, from --sslmode and --sslrootcert (a relative file name
// is taken from the current folder, as a shell user means it).
TServerTls TlsOf(const QCommandLineParser &p) {
    // Mode is --sslmode or its default. RootCert stays unset when --sslrootcert is missing or only
    // spaces.
    TServerTls tls;
    tls.Mode = p.value("sslmode");
    if (p.isSet("sslrootcert") && !p.value("sslrootcert").trimmed().isEmpty())
        tls.RootCert = QFileInfo(p.value("sslrootcert").trimmed()).absoluteFilePath();
    return tls;
}

// Wrong use: the mistake, then the usage; exit 2.
[[noreturn]] void WrongUse(QCommandLineParser &p, const QString &mistake) {
    // stderr is flushed first so the mistake prints before the usage. showHelp ends the process
    // with code 2, which is why this function never returns.
    std::fprintf(stderr, "wmsdb: %s\n\n", qPrintable(mistake));
    std::fflush(stderr);
    p.showHelp(2);
}

// The commands and the words each takes after its name.
struct TCommand {
    const char *Name;
    // The exact number of positional words after the command name; MistakeOf accepts neither more
    // nor fewer.
    int Words;
    const char *Usage;
};
// A command not listed here is rejected by MistakeOf. For example, bill takes exactly two words
// (an action and its argument), and compact takes none.
const TCommand Commands[] = {
    {"assemble", 1, "wmsdb assemble <program folder>"},
    {"template", 1, "wmsdb template <file>"},
    {"server", 0, "wmsdb server [options]"},
    {"backup", 1, "wmsdb backup <target>"},
    {"restore", 1, "wmsdb restore <backup> --yes"},
    {"compact", 0, "wmsdb compact"},
    {"recount", 0, "wmsdb recount"},
    {"import-goods", 1, "wmsdb import-goods <workbook> --class ID"},
    {"bill", 2, "wmsdb bill save <file.json|->  或  wmsdb bill audit|unaudit|delete|show <code>"},
};

// What is wrong with the command line's words; empty when nothing is.
QString MistakeOf(const QStringList &args) {
    // main has already refused an empty argument list, so first() is safe to call here.
    const QString cmd = args.first();
    for (const TCommand &c : Commands) {
        if (cmd != QLatin1String(c.Name))
            continue;
        // For example, "backup" alone gives 0 words against the 1 wanted, so the message names 0
        // given, 1 wanted, and the usage.
        if (args.size() - 1 != c.Words)
            return QStringLiteral("命令 %1 的参数个数不对（给了 %2 个，要 %3 个）。用法：%4")
                .arg(cmd)
                .arg(args.size() - 1)
                .arg(c.Words)
                .arg(QString::fromUtf8(c.Usage));
        static const QStringList billActions = {"save", "audit", "unaudit", "delete", "show"};
        // Only bill has a second check: its first word must be one of the five listed actions.
        if (cmd == QLatin1String("bill") && !billActions.contains(args[1]))
            return QStringLiteral("没有单据命令“%1”，可用的是 save、audit、unaudit、delete、show。")
                .arg(args[1]);
        return {};
    }
    // An unknown command gets back the name list in table order.
    QStringList names;
    for (const TCommand &c : Commands)
        names << QString::fromLatin1(c.Name);
    return QStringLiteral("没有命令“%1”。可用的命令：%2。").arg(cmd, names.join(QStringLiteral("、")));
}

// Turns a result into the exit status. A failure with no message is reported as cancelled. A
// success prints its message on stdout only when it has one.
int Report(const TResult &r) {
    if (!r) {
        std::fprintf(stderr, "wmsdb: %s\n", qPrintable(r.Message.isEmpty() ? QStringLiteral("已取消。") : r.Message));
        return 1;
    }
    if (!r.Message.isEmpty())
        std::printf("%s\n", qPrintable(r.Message));
    return 0;
}

QString DefaultProgramDir() {
    const QString here = QCoreApplication::applicationDirPath();
    // Prefers a program subfolder beside the executable when that subfolder holds a data folder.
    // Otherwise uses the executable's own folder.
    return QFileInfo(here + QStringLiteral("/program/data")).isDir() ? here + QStringLiteral("/program") : here;
}

// The account set the command works on: a file in the program folder's data/, or with
// --server a database on the server. The operator's name signs what the command writes.
TResult OpenAccount(const QCommandLineParser &p, std::unique_ptr<Tdm> &dm) {
    // Globals and session go back to their defaults before any of the settings below are set.
    ResetGlobals();
    ResetSession();
    TGlobals &g = Glob();
    // The trailing '/' lets later code append file names straight onto the folder path.
    QString program = QDir(p.isSet("program") ? p.value("program") : DefaultProgramDir()).absolutePath() + QLatin1Char('/');
    // Installed beside a shared program folder, it works on the user's own account sets, as the program does.
    if (!p.isSet("program"))
        if (const TResult r = TProgramHome::Resolve(program, TProgramHome::UserDataDir(), &program); !r)
            return r;
    dm = std::make_unique<Tdm>(program);
    dm->Session().sDBName = p.value("account").trimmed();
    TResult r;
    // For a server, the type and app path are set before connecting. The password comes from
    // --password or PGPASSWORD. A TDbError from reading the startup settings becomes a failed
    // result.
    if (p.isSet("server")) {
        g.iDBType = DBTypeServer;
        g.sAppPath = program;
        r = dm->OpenServerDatabase(p.value("host"), p.value("port").toInt(), p.value("user"),
                                   p.isSet("password") ? p.value("password") : qEnvironmentVariable("PGPASSWORD"),
                                   dm->Session().sDBName, TlsOf(p));
        if (r) {
            try {
                dm->StartupSettingsRead();
            } catch (const TDbError &e) {
                r = TResult::Fail(e.Text());
            }
        }
    } else {
        g.iDBType = DBTypeAccess;
        // The file's existence is checked first, so a missing account set is reported by name and
        // path.
        if (!QFileInfo::exists(dm->AccountFileName()))
            return TResult::Fail(
                QStringLiteral("没有账套“%1”：账套文件 %2 不存在。请用 --account 指定账套名称，"
                               "或用 --program 指定程序文件夹。")
                    .arg(dm->Session().sDBName, QDir::toNativeSeparators(dm->AccountFileName())));
        r = dm->DataModuleCreate();
    }
    if (!r)
        return r;
    try {
        // The operator code, admin by default, must exist in ZlUserInfo. Its stored name then goes
        // into the session beside the code.
        TQuery q(dm->ADOCon(), QStringLiteral("SELECT UserName FROM ZlUserInfo WHERE UserCode=:c"));
        q.Bind("c", p.value("operator")).Exec();
        if (!q.Next())
            return TResult::Fail(QStringLiteral("没有操作员“%1”。").arg(p.value("operator")));
        dm->Session().sUserCode = p.value("operator");
        dm->Session().sUserName = q.Value(0).toString();
    } catch (const TDbError &e) {
        return TResult::Fail(e.Text());
    }
    return TResult::Success();
}

TResult ImportGoods(Tdm &dm, const QCommandLineParser &p, const QString &file) {
    QString error;
    auto book = TWorkbookFile::Open(file, &error);
    if (!book)
        return TResult::Fail(QStringLiteral("错误，不能打开EXCEL文件：") + error);
    // The sheet defaults to the workbook's first sheet name, or an empty name when none is listed.
    const QString sheetName = p.isSet("sheet") ? p.value("sheet") : book->SheetNames().value(0);
    TSheetTable sheet;
    if (!book->ReadSheet(sheetName, sheet, &error))
        return TResult::Fail(error);
    // Columns titled as the dialog's boxes are mapped by themselves; --map changes or adds.
    TGoodsImport::TMapping m;
    // Every field whose label is a column title maps to that column. The --map pairs then override
    // those or add more, because they are inserted later.
    for (const TGoodsImport::TField &f : TGoodsImport::Fields())
        if (sheet.Columns.contains(f.Label))
            m.insert(f.Column, f.Label);
    for (const QString &pair : p.values("map")) {
        // The text before the first '=' names the field's column, trimmed. Everything after it,
        // untrimmed, is the sheet title, so a title may itself hold '='.
        const TGoodsImport::TField *f = TGoodsImport::FieldOfColumn(pair.section(QLatin1Char('='), 0, 0).trimmed());
        if (!f)
            return TResult::Fail(QStringLiteral("--map %1：没有这个商品字段。").arg(pair));
        m.insert(f->Column, pair.section(QLatin1Char('='), 1));
    }
    QString cls = p.value("class").trimmed();
    // An id without ')' gets one appended; for example, 03 becomes 03).
    if (!cls.isEmpty() && !cls.contains(QLatin1Char(')')))
        cls += QLatin1Char(')');
    m.insert(QStringLiteral("ClassID"), cls);
    m.insert(QStringLiteral("SpState"), p.value("state"));
    int imported = 0;
    TResult r = TGoodsImport::Import(dm, sheet, m, {}, &imported);
    if (r)
        r.Message += QStringLiteral("（%1 种商品）").arg(imported);
    return r;
}

// A backup names the file it made, and a refusal says why in the terms of this command.
TResult BackupCommand(Tdm &dm, const QString &chosen) {
    const QString target = QFileInfo(TMaintenance::BackupFileName(chosen.trimmed())).absoluteFilePath();
    const QString shown = QDir::toNativeSeparators(target);
    // The existing-file and missing-folder checks apply only to a file account set. For a server,
    // the target goes to TMaintenance::Backup unchecked.
    if (!dm.Dialect().IsServer()) {
        if (QFileInfo::exists(target))
            return TResult::Fail(
                QStringLiteral("备份失败：文件 %1 已经存在，备份从不覆盖已有的文件。请换一个文件名。")
                    .arg(shown));
        if (!QFileInfo(target).absoluteDir().exists())
            return TResult::Fail(QStringLiteral("备份失败：文件夹 %1 不存在。")
                                     .arg(QDir::toNativeSeparators(QFileInfo(target).absolutePath())));
    }
    TResult r = TMaintenance::Backup(dm, target);
    if (r)
        r.Message += QStringLiteral("\n备份文件：") + shown;
    return r;
}

TResult BillCommand(Tdm &dm, const QString &action, const QString &arg) {
    if (action == QLatin1String("save")) {
        QFile f(arg);
        // An argument of "-" reads the bill from stdin; any other argument is a file path.
        if (arg == QLatin1String("-") ? !f.open(stdin, QIODevice::ReadOnly) : !f.open(QIODevice::ReadOnly))
            return TResult::Fail(QStringLiteral("不能读取文件 %1：%2").arg(arg, f.errorString()));
        QJsonParseError perr;
        const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &perr);
        // Anything other than a JSON object is refused, with the parser's error text.
        if (!doc.isObject())
            return TResult::Fail(QStringLiteral("JSON 格式错误：%1").arg(perr.errorString()));
        QString error;
        const TBillTypeInfo *type = TBillJson::TypeOf(doc.object(), &error);
        if (!type)
            return TResult::Fail(error);
        TBillDraft draft;
        if (TResult r = TBillJson::ToDraft(dm, *type, doc.object(), draft); !r)
            return r;
        const std::unique_ptr<TBillStore> store = TMoneyBills::NewStore(dm, *type);
        // The add checks run before SaveNew, so a bill that fails them is never stored.
        if (const TCheckResult c = store->CheckBill(draft, TOpType::otAdd); !c)
            return c.Result;
        const TSaveResult s = store->SaveNew(draft);
        if (!s)
            return s.Result;
        // On success the message is the new code alone, which Report prints on stdout.
        return {true, s.Code, TMsgKind::Info};
    }
    // The other actions find the type from the code. The bill is loaded first, so a code of a
    // known type with no stored bill is refused naming that code.
    const TBillTypeInfo *type = TBillJson::TypeOfCode(arg);
    if (!type)
        return TResult::Fail(QStringLiteral("单据编号“%1”不属于任何单据类型。").arg(arg));
    // The money bills' audits move balances besides the bill itself.
    const std::unique_ptr<TBillStore> owned = TMoneyBills::NewStore(dm, *type);
    TBillStore &store = *owned;
    // A script names the bill it meant: the refusal repeats the code.
    try {
        if (!store.Load(arg))
            return TResult::Fail(QStringLiteral("找不到单据“%1”：账套中没有这个编号的单据。").arg(arg));
    } catch (const TDbError &e) {
        return TResult::Fail(QStringLiteral("错误：") + e.Text());
    }
    if (action == QLatin1String("audit"))
        return store.Audit(arg, TAuditSource::Register);
    if (action == QLatin1String("unaudit"))
        return store.UnAudit(arg);
    if (action == QLatin1String("delete")) {
        // Delete runs only after CanDelete passes; its refusal is returned unchanged.
        if (TResult r = store.CanDelete(arg); !r)
            return r;
        return store.Delete(arg);
    }
    if (action == QLatin1String("show")) {
        try {
            // Loaded a second time here to build the JSON; the first Load above only decided
            // whether the bill exists.
            const auto saved = store.Load(arg);
            if (!saved)
                return TResult::Fail(TBillTexts::NotFound);
            // The JSON is indented and trimmed of its trailing newline before it becomes the
            // printed message.
            return {true, QString::fromUtf8(QJsonDocument(TBillJson::FromSaved(*type, arg, *saved)).toJson()).trimmed(),
                    TMsgKind::Info};
        } catch (const TDbError &e) {
            return TResult::Fail(QStringLiteral("错误：") + e.Text());
        }
    }
    // Reached only when an action passes MistakeOf but matches none of the branches above.
    return TResult::Fail(QStringLiteral("没有这个单据命令：%1").arg(action));
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "wmsdb assemble <program folder>\n"
        "  refresh data/diVezi.MDB and Excel/商品资料模板.xls, create data/MultiDB.MDB and data/默认账套.MDB when missing\n"
        "wmsdb template <file>\n"
        "  write an empty account-set template\n"
        "wmsdb server [--host H] [--port P] --user U [--password W] [--account NAME] [--demo]\n"
        "             [--sslmode MODE [--sslrootcert CA-FILE]]\n"
        "             [--create-role ROLE --role-password PW] [--replace [--force]]\n"
        "  create the registry database MutilDB and the account-set database NAME (default 默认账套);\n"
        "  an account set that exists already keeps its data (exit 0); its operators' passwords are\n"
        "  handed to the role wms_keeper and checked by server functions only (the upgrade of an\n"
        "  account set an older version prepared). --create-role: a login without\n"
        "  superuser rights for the workstations, owner of the account set, reader of the registry\n"
        "  (password also from WMSDB_ROLE_PASSWORD). --replace: drop and recreate the account set,\n"
        "  refused while workstations are connected; --force ends their sessions first\n"
        "  --sslmode disable|prefer|require|verify-full (default prefer) and --sslrootcert: the\n"
        "  encryption of every server connection, as SSLMode and SSLRootCert in SysSet.ini\n"
        "\n"
        "On an account set (the file <program>/data/NAME.MDB, or with --server the server database NAME):\n"
        "wmsdb backup <target>            copy the account-set file (never over an existing file)\n"
        "wmsdb restore <backup> --yes     replace the account-set file, keeping a dated safety copy\n"
        "wmsdb compact                    compact the account-set file in place\n"
        "wmsdb recount                    set every stock count from the audited bills\n"
        "wmsdb import-goods <workbook> --class ID [--state 启用|停用] [--sheet S] [--map SpCode=编码 ...]\n"
        "wmsdb bill save <file.json|->    save a bill as a draft; prints its code\n"
        "wmsdb bill audit|unaudit|delete|show <code>\n"
        "Exit status: 0 done, 1 refused or failed (reason on stderr), 2 wrong use."));
    p.addHelpOption();
    p.addPositionalArgument("command", "assemble | template | server | backup | restore | compact | recount | import-goods | bill");
    p.addOption({"host", "server address", "host", "127.0.0.1"});
    p.addOption({"port", "server port", "port", "5432"});
    p.addOption({"user", "login name", "user", "postgres"});
    p.addOption({"password", "login password (or PGPASSWORD)", "password"});
    p.addOption({"sslmode", "server connection encryption: disable, prefer, require or verify-full", "mode",
                 TServerTls::DefaultMode});
    p.addOption({"sslrootcert", "the CA certificate file that verifies the server (with verify-full)",
                 "file"});
    p.addOption({"account", "account-set name", "name", TAccountStore::DefaultAccountSet});
    p.addOption({"note", "account-set description", "text", QStringLiteral("网络版账套")});
    p.addOption({"demo", "fill the account set with the demo company"});
    p.addOption({"replace", "drop and recreate an existing account-set database (refused while it is in use)"});
    p.addOption({"force", "with --replace: end the workstations' sessions on the account set first"});
    p.addOption({"create-role", "server: create (or update) the workstations' login ROLE", "role"});
    p.addOption({"role-password", "server: the password of that login (or WMSDB_ROLE_PASSWORD)", "password"});
    p.addOption({"program", "the program folder (default: the one beside wmsdb)", "folder"});
    p.addOption({"server", "work on the server database named by --account (with --host, --port, --user, "
                           "--password, --sslmode, --sslrootcert)"});
    p.addOption({"operator", "operator code that signs the changes", "code", QStringLiteral("admin")});
    p.addOption({"yes", "confirm a restore"});
    p.addOption({"sheet", "import-goods: the sheet (default: the first)", "name"});
    p.addOption({"class", "import-goods: goods class id for every row", "id"});
    p.addOption({"state", "import-goods: 启用 or 停用", "state", QStringLiteral("启用")});
    p.addOption({"map", "import-goods: goods column=sheet column title", "pair"});
    // process answers --help and rejects unknown options before any command runs.
    p.process(app);
    const QStringList args = p.positionalArguments();
    if (args.isEmpty())
        WrongUse(p, QStringLiteral("没有给出命令。"));
    if (const QString mistake = MistakeOf(args); !mistake.isEmpty())
        WrongUse(p, mistake);
    const QString cmd = args.first();
    // assemble and template need no open account set, so they return before OpenAccount.
    if (cmd == "assemble") {
        TResult r = TAccountStore::AssembleProgramDir(args[1], TDemoData::Fill);
        // The goods import template, written by the program's own spreadsheet writer.
        if (r)
            r = TSheetWriter::WriteXls(TGoodsImport::TemplatePath(args[1] + QLatin1Char('/')), TGoodsImport::TemplateSheet());
        return Report(r);
    }
    if (cmd == "template")
        return Report(TAccountStore::WriteTemplate(args[1]));
    if (cmd == "server") {
        // --force without --replace is wrong use, so it exits 2 before any connection.
        if (p.isSet("force") && !p.isSet("replace")) {
            std::fprintf(stderr, "wmsdb: %s\n", qPrintable(QStringLiteral("--force 只和 --replace 一起使用。")));
            return 2;
        }
        TAccountStore::TServerLogin login;
        login.Host = p.value("host");
        login.Port = p.value("port").toInt();
        login.User = p.value("user");
        login.Password = p.isSet("password") ? p.value("password") : qEnvironmentVariable("PGPASSWORD");
        login.Tls = TlsOf(p);
        TAccountStore::TPrepareOptions options;
        options.Replace = p.isSet("replace");
        options.Force = p.isSet("force");
        if (p.isSet("create-role")) {
            options.Role = p.value("create-role");
            // The role password comes from --role-password or WMSDB_ROLE_PASSWORD. Without
            // --create-role, both stay unset.
            options.RolePassword =
                p.isSet("role-password") ? p.value("role-password") : qEnvironmentVariable("WMSDB_ROLE_PASSWORD");
        }
        // The demo fill is passed only with --demo; otherwise an empty TFill is passed.
        return Report(TAccountStore::PrepareServer(login, p.value("account"), p.value("note"),
                                                   p.isSet("demo") ? TAccountStore::TFill(TDemoData::Fill) : TAccountStore::TFill(),
                                                   options));
    }

    // These refusals come before OpenAccount, so a missing --yes or --class never opens the
    // account set.
    if (cmd == "restore" && !p.isSet("yes"))
        return Report(TResult::Fail(QStringLiteral("恢复会用备份文件替换当前账套，请加 --yes 确认。")));
    if (cmd == "import-goods" && !p.isSet("class"))
        return Report(TResult::Fail(QStringLiteral("请用 --class 指定商品类别（类别编号）。")));
    // From here on, every command works on the account set that OpenAccount opened.
    std::unique_ptr<Tdm> dm;
    if (TResult r = OpenAccount(p, dm); !r)
        return Report(r);
    if (cmd == "backup")
        return Report(BackupCommand(*dm, args[1]));
    if (cmd == "restore")
        return Report(TMaintenance::Restore(*dm, args[1], TClock::Now(), {}));
    if (cmd == "compact")
        return Report(TMaintenance::Compact(*dm));
    if (cmd == "recount") {
        try {
            // A TDbError from the recount is reported after the RecountFailed text.
            TStockLedger::Recount(*dm);
        } catch (const TDbError &e) {
            return Report(TResult::Fail(TStockLedger::RecountFailed + e.Text()));
        }
        return Report(TResult{true, QStringLiteral("库存数量已按已审核的单据重新核算。"), TMsgKind::Info});
    }
    if (cmd == "import-goods")
        return Report(ImportGoods(*dm, p, args[1]));
    // Only bill is left after MistakeOf, so args[1] is its action and args[2] its argument.
    return Report(BillCommand(*dm, args[1], args[2]));
}
