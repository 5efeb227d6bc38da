/*
 * Keeps the run's single database connection under a name unique to each instance. It opens that
 * connection on a SQLite account file or a PostgreSQL server, checks and upgrades the account set,
 * then reads the company, the operators and SysSet.ini into the session. Every opener goes through
 * OpenWith, which closes any earlier connection, applies the engine's set-up and refuses a bad
 * account set before anything is written; a failure closes again, so a refused open leaves no
 * connection registered. Forms then call the lookup helpers on ADOCon(), while TTransactionGuard
 * tracks units of work through the depth counter and the rollback-only flag.
 */
#include "Tdm.h"
#include "../datastore/TRoundTrips.h"

#include "../datastore/TOpLog.h"

#include "../datastore/TConnectionKeeper.h"
#include "../datastore/TDbCatalogue.h"
#include "../datastore/TDbErrors.h"
#include "../datastore/TMessages.h"
#include "../datastore/TQuery.h"
#include "../catalogue/TSchema.h"
#include "../search/TSearchIndex.h"
#include "../datastore/TGlobals.h"
#include "../datastore/TClock.h"
#include "TMaker.h"
#include "TSysSetIni.h"

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QtEndian>
#include <utility>

namespace {

// Numbers each instance's connection name, so two data modules in one process get different Qt
// connection names.
QAtomicInt GConnCounter;
// The most recently constructed instance; it is cleared only when that same instance is destroyed.
Tdm *GInstance = nullptr;

// A crash in the middle of a commit leaves a journal beside the file that SQLite plays back
// (or a write-ahead log it reads) the next time the file is opened.
bool HasHotJournal(const QString &fileName) {
    // An empty journal left after a commit does not count as pending, but any -wal file does.
    const QFileInfo journal(fileName + QStringLiteral("-journal"));
    return (journal.isFile() && journal.size() > 0) || QFileInfo(fileName + QStringLiteral("-wal")).isFile();
}

// A cheap look at the file header: catches files that are not SQLite databases at all and
// files cut short (the header records how many pages the database has). sizes: also hold the
// file's size against the header; not before SQLite has played back a journal, since a commit
// that grows the file writes the first page (with the new page count) before the pages it
// appends, and the journal puts the file back as it was.
QString CheckSQLiteHeader(const QString &fileName, bool sizes) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("无法读取账套文件：%1").arg(f.errorString());
    const qint64 size = f.size();
    if (size == 0)
        return QStringLiteral("账套文件是空文件。");
    // The SQLite header is the first 100 bytes and begins with the 16-byte magic string, including
    // its terminating zero.
    QByteArray h = f.read(100);
    if (h.size() < 100 || !h.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        return QStringLiteral("账套文件不是有效的数据库文件（文件已损坏或格式不对）。");
    const auto *p = reinterpret_cast<const uchar *>(h.constData());
    // The page size is stored big-endian at offset 16, where the value 1 stands for 65536 because
    // 65536 does not fit in 16 bits.
    quint32 pageSize = qFromBigEndian<quint16>(p + 16);
    if (pageSize == 1)
        pageSize = 65536;
    const quint32 pages = qFromBigEndian<quint32>(p + 28);
    const quint32 changeCounter = qFromBigEndian<quint32>(p + 24);
    // The page count at offset 28 is trusted only when the change counter at offset 24 equals the
    // version-valid-for number at offset 92; otherwise it may be stale.
    const quint32 validFor = qFromBigEndian<quint32>(p + 92);
    // Valid page sizes are powers of two from 512 upward: 4096 passes, while 3000 fails because
    // 3000 & 2999 is nonzero.
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0)
        return QStringLiteral("账套文件不是有效的数据库文件（文件已损坏或格式不对）。");
    if (!sizes)
        return {};
    // With 4096-byte pages and a header count of 10 the file needs 40960 bytes, so a 36864-byte
    // file is reported as cut short.
    if (pages > 0 && changeCounter == validFor && qint64(pages) * pageSize > size)
        return QStringLiteral("账套文件不完整（文件已被截断或损坏）。");
    // A whole database is a whole number of pages, so 40000 bytes with 4096-byte pages leaves a
    // remainder and is refused.
    if (size % pageSize != 0)
        return QStringLiteral("账套文件不完整（文件已被截断或损坏）。");
    return {};
}

} // namespace

namespace {
TSession &StartupSession() {
    // Lives for the whole process, so the account set chosen before any Tdm exists survives until
    // a data module copies it.
    static TSession session;
    return session;
}
} // namespace

Tdm::Tdm(const QString &appPath, QObject *parent)
    : QObject(parent), FAppPath(appPath), FConnName(QStringLiteral("ADOCon_%1").arg(GConnCounter.fetchAndAddOrdered(1))) {
    // The account file and SysSet.ini paths are built by plain concatenation, so the separator is
    // added once here.
    if (!FAppPath.endsWith(QLatin1Char('/')))
        FAppPath += QLatin1Char('/');
    // A copy, so later changes to this instance's session do not reach the start-up session.
    FSession = StartupSession();
    GInstance = this;
}

Tdm::~Tdm() {
    Close();
    if (GInstance == this)
        GInstance = nullptr;
}

Tdm *Tdm::Instance() { return GInstance; }

// Falls back to the start-up session while no data module is current.
TSession &ActiveSession() { return GInstance ? GInstance->Session() : StartupSession(); }

void ResetSession() { StartupSession() = TSession(); }

// The false argument looks the connection up without opening it.
QSqlDatabase Tdm::ADOCon() const { return QSqlDatabase::database(FConnName, false); }

bool Tdm::Connected() const { return QSqlDatabase::contains(FConnName) && ADOCon().isOpen(); }

void Tdm::Close() {
    FStartOperators.reset();
    // The recovery registration made by OpenServerDatabase is dropped before the connection itself
    // goes.
    TConnectionKeeper::Forget(FConnName);
    if (QSqlDatabase::contains(FConnName)) {
        {
            // The handle is confined to this block so that no copy is alive when removeDatabase
            // runs, which Qt needs in order to drop the connection cleanly.
            QSqlDatabase db = QSqlDatabase::database(FConnName, false);
            if (db.isOpen())
                db.close();
        }
        QSqlDatabase::removeDatabase(FConnName);
    }
}

QString Tdm::CheckAccountFileHeader(const QString &fileName) {
    // The size comparison is skipped while a journal is pending, because SQLite has not yet put
    // the file back.
    return CheckSQLiteHeader(fileName, !HasHotJournal(fileName));
}

QString Tdm::AccountFileName() const {
    return FAppPath + QStringLiteral("data/") + FSession.sDBName.trimmed() + QStringLiteral(".MDB");
}

TResult Tdm::OpenWith(const QString &driver, const std::function<void(QSqlDatabase &)> &setup,
                      const QString &failPrefix, const std::function<QString()> &opened) {
    // Any earlier connection under this name is removed before addDatabase reuses the name.
    Close();
    // Every check comes before the upgrade, which writes: an account set refused stays as it was.
    auto refusal = [&](const QSqlDatabase &db) -> QString {
        const QStringList missing = TSchema::MissingAccountTables(db, FDialect);
        if (!missing.isEmpty())
            return QStringLiteral("数据库不是有效的账套，缺少数据表：%1")
                .arg(missing.join(QStringLiteral("、")));
        if (opened)
            if (const QString problem = opened(); !problem.isEmpty())
                return problem;
        // A column dropped by hand would otherwise surface only at first use, as the engine's own words.
        const QStringList gone = TSchema::MissingAccountColumns(db, FDialect);
        if (!gone.isEmpty())
            return QStringLiteral("数据库不是有效的账套，缺少字段：%1").arg(gone.join(QStringLiteral("、")));
        return {};
    };
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(driver, FConnName);
        if (!db.isValid()) {
            error = QStringLiteral("没有找到数据库驱动 %1。").arg(driver);
        } else {
            setup(db);
            // Numeric values come back with their full precision instead of being converted to
            // double.
            db.setNumericalPrecisionPolicy(QSql::HighPrecision);
            if (!TRoundTrips::Open(db)) {
                error = TDbErrors::Describe(db.lastError());
            } else {
                try {
                    // The checks, the upgrade and the search index read the catalogue once.
                    const TDbCatalogue::TScope catalogue(db);
                    if (!FDialect.IsServer()) {
                        // SQLite leaves foreign keys off on each new connection, so they are
                        // switched on before any check or write.
                        TQuery::ExecText(db, QStringLiteral("PRAGMA foreign_keys = ON"));
                        // 32 MB of page cache: large lists and their searches stay in memory.
                        TQuery::ExecText(db, QStringLiteral("PRAGMA cache_size = -32768"));
                    }
                    error = refusal(db);
                    if (error.isEmpty()) {
                        // Runs only once every check has passed. The search index state is then
                        // read into the dialect.
                        TSchema::UpgradeAccountSet(db, FDialect);
                        const TSearchIndexState search = TSearchIndex::State(db, FDialect);
                        FDialect.SetSearchIndex(search.ShortKeys, search.LongKeys, search.Starts);
                    }
                } catch (const TDbError &e) {
                    error = e.Text();
                }
            }
        }
    }
    // By this point db's block has ended, so Close can remove the connection.
    if (!error.isEmpty()) {
        Close();
        return TResult::Fail(failPrefix + QLatin1Char('\n') + error);
    }
    return TResult::Success();
}

TResult Tdm::ConnToAccess() { return OpenAccountFile(AccountFileName()); }

TResult Tdm::OpenAccountFile(const QString &fileName) {
    // The dialect is set first because the driver name is taken from it.
    FDialect = TDialect(TDBEngine::SQLite);
    const QString failPrefix = QStringLiteral("连接系统数据库发生错误，不能启动应用程序，请您重新启动！");
    // Checked first, since opening a path that does not exist would give SQLite a new empty file.
    if (!QFileInfo(fileName).isFile())
        return TResult::Fail(QStringLiteral("账套文件不存在，不能启动应用程序！请您与软件开发商联系 ") +
                             TMaker::WebAddress + QStringLiteral("。"));
    const QString headerProblem = CheckSQLiteHeader(fileName, !HasHotJournal(fileName));
    if (!headerProblem.isEmpty())
        return TResult::Fail(failPrefix + QLatin1Char('\n') + headerProblem);
    return OpenWith(
        FDialect.DriverName(),
        [&fileName](QSqlDatabase &db) {
            db.setDatabaseName(fileName);
            // Waits up to 5000 ms on a lock held elsewhere before an operation fails as busy.
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        },
        failPrefix,
        // SQLite has read the file by now and played back any journal: the whole check holds.
        [&fileName] { return CheckSQLiteHeader(fileName, true); });
}

TResult Tdm::ConnToMSSQL2000() {
    const TSysSetIni::TServerCfg cfg = TSysSetIni::ReadServerCfg(FAppPath);
    TBusyScope busy(TSysSetIni::ServerBusyText);
    // The busy text stays up for the whole connect and check sequence, until busy leaves scope at
    // the return.
    return OpenServerDatabase(cfg.Address(), cfg.LoginNetName, cfg.PWD, FSession.sDBName.trimmed(),
                              cfg.Tls(FAppPath));
}

TResult Tdm::OpenServerDatabase(const QString &host, int port, const QString &user, const QString &password,
                                const QString &dbName, const TServerTls &tls) {
    return OpenServerDatabase(TServerAddress::One(host, port), user, password, dbName, tls);
}

TResult Tdm::OpenServerDatabase(const TServerAddress &address, const QString &user, const QString &password,
                                const QString &dbName, const TServerTls &tls) {
    // Unusable encryption settings are refused before the dialect changes. Any earlier connection
    // is closed, so none stays open on the old settings.
    if (const QString problem = tls.Problem(); !problem.isEmpty()) {
        Close();
        return TResult::Fail(TSysSetIni::ServerConnectFailed + QLatin1Char('\n') + problem);
    }
    FDialect = TDialect(TDBEngine::PostgreSQL);
    TResult r = OpenWith(
        FDialect.DriverName(),
        [&](QSqlDatabase &db) {
            address.ApplyTo(db);
            db.setUserName(user);
            db.setPassword(password);
            db.setDatabaseName(dbName);
            db.setConnectOptions(TDialect::ServerConnectOptions(tls) + address.ConnectOptions());
        },
        TSysSetIni::ServerConnectFailed);
    // The server may restart while the program runs: the connection is taken up again.
    if (r)
        TConnectionKeeper::Keep(FConnName, [this] { return InTransaction(); });
    return r;
}

TResult Tdm::DataModuleCreate() {
    TGlobals &g = Glob();
    g.sAppPath = FAppPath;
    g.sHelpFile = FAppPath + QStringLiteral("help/index.html");
    TResult r;
    // Any value other than the two engine types is refused, and the value found is shown.
    if (g.iDBType == DBTypeAccess)
        r = ConnToAccess();
    else if (g.iDBType == DBTypeServer)
        r = ConnToMSSQL2000();
    else
        r = TResult::Fail(QStringLiteral("配置文件 SysSet.ini 中的数据库类型 DBType=%1 无效（单机版为 326，网络版为 "
                                         "929），不能启动应用程序。请改正后重新启动。")
                              .arg(g.iDBType));
    if (!r)
        return r;
    try {
        // Runs only on an open connection. A database error here closes it, so the caller is not
        // left with a half-started module.
        StartupSettingsRead();
    } catch (const TDbError &e) {
        Close();
        return TResult::Fail(QStringLiteral("连接系统数据库发生错误，不能启动应用程序，请您重新启动！\n") + e.Text());
    }
    return r;
}

void Tdm::StartupSettingsRead() {
    TSession &g = FSession;
    // The company and the operators in one statement: the login dialog comes next.
    TQuery q(ADOCon(), QStringLiteral("SELECT 'c', CAST(CompanyName AS TEXT), CAST(CompanyAddr AS TEXT), "
                                      "CAST(CompanyPhone AS TEXT), CAST(CompanyFax AS TEXT), "
                                      "CAST(CompanyMan AS TEXT), CAST(CompanyEmail AS TEXT) FROM ZlCompany "
                                      "UNION ALL SELECT 'o', CAST(UserCode AS TEXT), CAST(UserName AS TEXT), "
                                      "NULL, NULL, NULL, NULL FROM ZlUserInfo"));
    q.Exec();
    bool company = false;
    QList<QPair<QString, QString>> operators;
    while (q.Next()) {
        // Rows tagged o are operators. The first row tagged c fills the company values, and any
        // further company rows are skipped.
        if (q.Value(0).toString() == QLatin1String("o")) {
            operators.append({q.Value(1).toString(), q.Value(2).toString()});
        } else if (!company) {
            company = true;
            g.sCompanyName = q.Value(1).toString();
            g.sCompanyAddr = q.Value(2).toString();
            g.sCompanyPhone = q.Value(3).toString();
            g.sCompanyFax = q.Value(4).toString();
            g.sCompanyMan = q.Value(5).toString();
            g.sCompanyEmail = q.Value(6).toString();
        }
    }
    FStartOperators = operators;
    // ReadSettings writes iDBType from the file, so the value in force at start is saved here and
    // put back after the read.
    const int dbType = Glob().iDBType;
    TSysSetIni::ReadSettings(FAppPath, FSession);
    // The engine in use was chosen at program start and stays for the run.
    Glob().iDBType = dbType;
}

std::optional<QList<QPair<QString, QString>>> Tdm::TakeStartOperators() {
    // Hands the list over once: the member becomes nullopt, so a second call returns nullopt.
    return std::exchange(FStartOperators, std::nullopt);
}

bool Tdm::HaveValue(const QString &tableName, const QString &fieldName, const QString &fieldValue) const {
    // Names only from the schema: they go into the statement as text. The value is bound.
    const TTableDef *table = TSchema::FindTable(tableName.trimmed());
    const TColumnDef *column = table ? table->Column(fieldName.trimmed()) : nullptr;
    if (!column)
        throw TDbError(QStringLiteral("没有找到数据表字段 %1.%2").arg(tableName.trimmed(), fieldName.trimmed()));
    TQuery q(ADOCon(), FDialect.FirstRow(QStringLiteral("SELECT 1 FROM ") + table->Name + QStringLiteral(" WHERE ") +
                                         TDialect::Equals(column->Name, fieldValue.trimmed())));
    q.Exec();
    // True as soon as at least one row matches.
    return q.Next();
}

QString Tdm::GetBillCode(const QString &tableName, const QString &fieldName, const QString &billCodeHeader) const {
    const QString table = tableName.trimmed();
    const QString field = fieldName.trimmed();
    const QString prefix = billCodeHeader.trimmed();
    // A blank table, field or prefix gives an empty code rather than an error.
    if (table.isEmpty() || field.isEmpty() || prefix.isEmpty())
        return {};
    // The stem is the prefix followed by today's date as eight digits, and all codes of the day
    // share it.
    const QString stem = prefix + TClock::Today().toString(QStringLiteral("yyyyMMdd"));
    const TTableDef *def = TSchema::FindTable(table);
    if (!def || !def->Column(field))
        throw TDbError(QStringLiteral("没有找到数据表字段 %1.%2").arg(table, field));
    // The field has been checked against the schema before it goes into the text. Because the
    // sequence is zero-padded to five digits, text order matches number order, so MAX finds the
    // highest code of the day.
    TQuery q(ADOCon(), QStringLiteral("SELECT MAX(") + field + QStringLiteral(") AS MAXNO FROM ") + table +
                           QStringLiteral(" WHERE ") + TDialect::StartsWith(field, stem));
    q.Exec();
    QString maxNo;
    if (q.Next())
        maxNo = q.Value(0).toString().trimmed();
    if (maxNo.isEmpty())
        return stem + QStringLiteral("-00001");
    // Takes the five characters after the stem and its hyphen: for <stem>-00042 that is 00042,
    // which gives <stem>-00043 below.
    const QString seqText = maxNo.mid(stem.size() + 1, 5);
    // Fewer than five characters, or any non-digit, is refused with the stored code named.
    bool ok = seqText.size() == 5;
    for (QChar ch : seqText)
        ok = ok && ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
    if (!ok)
        throw TBillCodeError(QStringLiteral("单据编号“%1”的流水号不是数字，不能生成新的单据编号。").arg(maxNo));
    const int next = seqText.toInt() + 1;
    // Codes run from 00001 to 99999 for each stem, and the step after 99999 is refused.
    if (next > 99999)
        throw TBillCodeError(QStringLiteral("今天的单据编号（%1）已用完：每种单据每天最多 99999 张，请明天再录入。").arg(stem));
    return stem + QLatin1Char('-') + QString::number(next).rightJustified(5, QLatin1Char('0'));
}

TDecimal Tdm::GetCosPrice(const QString &spCode) const {
    // Database errors are swallowed here, and the caller gets a default TDecimal.
    try {
        TQuery q(ADOCon(), QStringLiteral("SELECT SUM(SpCosQty) AS CosQty, SUM(SpMoney) AS CosMoney FROM StockInfo "
                                          "WHERE SpCode=:sCode"));
        q.Bind("sCode", spCode.trimmed()).Exec();
        if (!q.Next())
            return {};
        const TDecimal qty = q.Dec("CosQty");
        const TDecimal money = q.Dec("CosMoney");
        // A weighted average: quantity 10 and money 55 give 5.5. A zero or negative quantity falls
        // through to the default.
        if (qty > TDecimal())
            return money / qty;
    } catch (const TDbError &) {
    }
    return {};
}

QString Tdm::GetCKInfo(int ckID) const {
    try {
        TQuery q(ADOCon(), QStringLiteral("SELECT ID, CKName FROM ZlCKInfo WHERE ID=:iID"));
        q.Bind("iID", ckID).Exec();
        if (q.Next())
            return q.Text("ID") + QLatin1Char(')') + q.Text("CKName").trimmed();
    } catch (const TDbError &) {
    }
    return {};
}

QString Tdm::GetZlClassCodeAndName(const QString &tableName, int id) const {
    // Only these three names can reach the statement. The match ignores case, and the listed
    // spelling is the one put into the text.
    static const QStringList classTables = {"ZlSpClass", "ZlCustomClass", "ZlEmployeeClass"};
    QString table;
    for (const QString &t : classTables)
        if (t.compare(tableName.trimmed(), Qt::CaseInsensitive) == 0)
            table = t;
    if (table.isEmpty())
        return {};
    try {
        TQuery q(ADOCon(), QStringLiteral("SELECT ClassName FROM ") + table + QStringLiteral(" WHERE MainID=:iID"));
        q.Bind("iID", id).Exec();
        if (q.Next())
            return QString::number(id) + QLatin1Char(')') + q.Text("ClassName").trimmed();
    } catch (const TDbError &) {
    }
    return {};
}

void Tdm::WriteLog(const QString &kind, const QString &table, const QString &key, const QString &text) {
    // The entry is signed with the session's current user code.
    TOpLog::Write(ADOCon(), FDialect, FSession.sUserCode, {kind, table, key, text});
}
