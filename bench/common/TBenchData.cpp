/*
 * Builds and removes benchmark account sets and fills them with the same generated data on every
 * run. It also collects the timings and prints them. TBenchAccount makes a fresh account set for
 * one engine: a template file in its own directory, or a server database named per process that is
 * created and dropped over a separate connection to the maintenance database. Fill must run before
 * FillBills, because FillBills reads back the goods and partners that Fill wrote. Each runs inside
 * one transaction guard and, on the server, ends with a vacuum. TBenchTable keeps milliseconds per
 * engine and step, and TBenchGoals keeps medians set against a limit or a ratio, printed both as a
 * table and as tab-separated RESULT lines.
 */
#include "TBenchData.h"
#include "reports/TReportMember.h"

#include "catalogue/TBillTypes.h"
#include "shell/TAccountStore.h"
#include "datastore/TDecimal.h"
#include "datastore/TQuery.h"
#include "catalogue/TSchema.h"
#include "shell/TTransactionGuard.h"

#include <algorithm>
#include <cstdio>
#include <QAtomicInt>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QFile>
#include <cstdio>
#include <unistd.h>

namespace {

// A non-empty bench variable wins, then a non-empty test variable, then the default. For example,
// with WMS_BENCH_PGHOST unset and WMS_TEST_PGHOST set to "db", the host is "db".
QString Env(const char *bench, const char *test, const QString &def) {
    const QString b = qEnvironmentVariable(bench);
    if (!b.isEmpty())
        return b;
    const QString t = qEnvironmentVariable(test);
    return t.isEmpty() ? def : t;
}
QString PgHost() {
    return Env("WMS_BENCH_PGHOST", "WMS_TEST_PGHOST", QStringLiteral("127.0.0.1"));
}
// With neither variable set, the empty string converts to 0, and Engines takes a port of 0 to mean
// that there is no server.
int PgPort() {
    return Env("WMS_BENCH_PGPORT", "WMS_TEST_PGPORT", QString()).toInt();
}
QString PgUser() {
    return Env("WMS_BENCH_PGUSER", "WMS_TEST_PGUSER", QStringLiteral("postgres"));
}
QString PgPassword() {
    return Env("WMS_BENCH_PGPASSWORD", "WMS_TEST_PGPASSWORD", QString());
}

// Runs work on a connection of its own to the named server database.
template <typename F> bool OnServer(const QString &dbName, F work, QString *error) {
    // The shared atomic counter gives each call its own connection name, so a call made while
    // another connection is registered never reuses its name.
    static QAtomicInt n;
    const QString conn = QStringLiteral("wms_bench_%1").arg(n.fetchAndAddOrdered(1));
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), conn);
        db.setHostName(PgHost());
        db.setPort(PgPort());
        db.setUserName(PgUser());
        db.setPassword(PgPassword());
        db.setDatabaseName(dbName);
        if (!db.open()) {
            if (error)
                *error = db.lastError().text();
        } else {
            // Only TDbError is caught here: its text goes to error and ok stays false, so the
            // caller sees the failure as a false return.
            try {
                work(db);
                ok = true;
            } catch (const TDbError &e) {
                if (error)
                    *error = e.Text();
            }
            db.close();
        }
    }
    // The inner scope has already destroyed the QSqlDatabase handle, which Qt needs before
    // removeDatabase can drop the named connection without it still being in use.
    QSqlDatabase::removeDatabase(conn);
    return ok;
}

// The same pseudo-random sequence on every run.
class TRandom {
public:
    // The multiply-add wraps modulo 2^32 through unsigned arithmetic, and the shift drops the low
    // 8 bits, so each value lies in 0..16777215.
    quint32 Next() {
        FState = FState * 1664525u + 1013904223u;
        return FState >> 8;
    }
    // Gives a value in 0..n-1; n must be positive, since n = 0 would divide by zero.
    int Below(int n) { return int(Next() % quint32(n)); }
    template <typename T, size_t N> const T &Pick(const T (&list)[N]) { return list[Below(int(N))]; }

private:
    // Every TRandom starts from this same state, so each of Fill and FillBills replays the same
    // sequence and a rerun writes identical rows.
    quint32 FState = 20240101u;
};

// Rows inserted a batch at a time, each batch one prepared statement with positional values.
class TBatchInsert {
public:
    // Rows are queued until batch of them are waiting; each row must hold exactly one value per
    // column, because binding is by position across the whole batch.
    TBatchInsert(const QSqlDatabase &db, const QString &table, const QStringList &columns, int batch = 100)
        : FDb(db), FTable(table), FColumns(columns), FBatch(batch) {}

    void Add(const QVariantList &row) {
        FRows << row;
        if (FRows.size() == FBatch)
            Flush();
    }
    void Finish() {
        if (!FRows.isEmpty())
            Flush();
    }

private:
    // For columns {A,B} and 3 rows this gives "INSERT INTO T (A,B) VALUES (?,?),(?,?),(?,?)".
    QString Sql(int rows) const {
        const QString one = QLatin1Char('(') +
                            QStringList(FColumns.size(), QStringLiteral("?")).join(QLatin1Char(',')) +
                            QLatin1Char(')');
        return QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(FTable, FColumns.join(QLatin1Char(','))) +
               QStringList(rows, one).join(QLatin1Char(','));
    }
    // Full batches share one statement, prepared on first use and kept in FFull. A shorter final
    // batch prepares a one-off statement sized to its row count.
    void Flush() {
        std::unique_ptr<QSqlQuery> partial;
        QSqlQuery *q = nullptr;
        if (FRows.size() == FBatch) {
            if (!FFull) {
                FFull = std::make_unique<QSqlQuery>(FDb);
                if (!FFull->prepare(Sql(FBatch)))
                    throw TDbError(FFull->lastError().text());
            }
            q = FFull.get();
        } else {
            partial = std::make_unique<QSqlQuery>(FDb);
            if (!partial->prepare(Sql(int(FRows.size()))))
                throw TDbError(partial->lastError().text());
            q = partial.get();
        }
        // The value in row r, column c binds at index r*columns+c, which matches the placeholder
        // order Sql writes.
        int i = 0;
        for (const QVariantList &row : FRows)
            for (const QVariant &v : row)
                q->bindValue(i++, v);
        if (!q->exec())
            throw TDbError(q->lastError().text());
        // The queue is cleared only after a successful exec; a throw leaves the rows queued.
        FRows.clear();
    }

    QSqlDatabase FDb;
    QString FTable;
    QStringList FColumns;
    int FBatch;
    QList<QVariantList> FRows;
    std::unique_ptr<QSqlQuery> FFull;
};

// Reads the whole class table and maps name to id, so a repeated name keeps the id of the row read
// last.
QHash<QString, int> ClassIds(const QSqlDatabase &db, const QString &table) {
    QHash<QString, int> ids;
    TQuery q(db, QStringLiteral("SELECT MainID, ClassName FROM ") + table);
    q.Exec();
    while (q.Next())
        ids.insert(q.Value(1).toString(), q.Value(0).toInt());
    return ids;
}

// A class tree written level by level; returns the ids of the lowest level.
QList<int> WriteTree(const QSqlDatabase &db, const QString &table, const QStringList &top, int perLevel,
                     int levels) {
    QStringList parents;
    QHash<QString, int> ids;
    QStringList level = top;
    for (int depth = 0; depth < levels; ++depth) {
        TBatchInsert ins(db, table, {QStringLiteral("ParentID"), QStringLiteral("ClassName")});
        for (const QString &name : level) {
            // Dropping the last '-' segment gives the parent's name, for example "A-1-2" gives
            // "A-1". At depth 0 the parent id is written as 0 instead.
            const QString parent = name.section(QLatin1Char('-'), 0, -2);
            ins.Add({depth == 0 ? 0 : ids.value(parent), name});
        }
        ins.Finish();
        // The ids are assigned by the database, so the table is read again after each level before
        // the next level looks its parents up by name.
        ids = ClassIds(db, table);
        // Stops before building the names of a level that would never be written; with levels 1
        // only the top names are written and returned.
        if (depth + 1 == levels)
            break;
        QStringList next;
        for (const QString &name : level)
            for (int k = 1; k <= perLevel; ++k)
                next << name + QStringLiteral("-%1").arg(k);
        level = next;
    }
    QList<int> leaves;
    for (const QString &name : level)
        leaves << ids.value(name);
    return leaves;
}

const char *const Adjectives[] = {"精密", "重型", "轻型",   "不锈钢", "镀锌",
                                  "加长", "迷你", "工业级", "专业",   "经济型"};
const char *const Nouns[] = {"钢丝钳",   "活动扳手", "螺丝刀",   "钢卷尺", "充电式电钻", "角磨机",   "羊角锤",
                             "钢锯条",   "六角螺栓", "螺母",     "平垫片", "劳保手套",   "防尘口罩", "安全帽",
                             "绝缘胶带", "砂纸",     "麻花钻头", "水平仪", "尼龙扎带",   "抽芯铆钉"};
const char *const Sizes[] = {"M6×20",   "M8×30",     "M10×40", "8寸",   "10寸",   "12寸",  "5m×19mm",
                             "3m×16mm", "PH2×150mm", "100mm",  "125mm", "φ6mm",   "φ8mm",  "φ10mm",
                             "500g",    "1kg",       "L号",    "XL号",  "标准型", "加厚型"};
const char *const Units[] = {"个", "把", "台", "盒", "包", "套", "米", "卷", "只", "副"};
const char *const Colours[] = {"红色", "黄色", "蓝色", "黑色", "白色", "银色"};
const char *const Brands[] = {"精工", "恒力", "金锐", "固特", "安达", "宏达", "东成", "长城"};
// Series a goods name starts with, so that names vary as a real catalogue's do: with the
// adjectives, nouns and numbers above, 540,000 names, of which a million goods hold about
// 460,000. None holds a character of the nouns or a digit: the searches' keys keep their shares.
const char *const Series[] = {"博世", "牧田", "得力", "世达", "史丹利", "长江", "飞鹰", "力易得", "威克士", "田岛",
                              "巨力", "宝工", "罗宾汉", "卡夫威", "新锐", "华盛", "永康", "中南", "美耐", "泰和",
                              "百威", "丰源", "科达", "雅马", "凯特", "亚太", "联达", "天宇", "金鹿", "鑫源"};
const char *const Cities[] = {"苏州", "无锡", "常州", "南京", "杭州", "宁波", "上海", "合肥", "济南", "青岛"};
const char *const Trades[] = {"五金", "机电", "建材", "工具", "工贸", "实业", "商贸", "贸易"};
const char *const Surnames[] = {"王", "李", "张", "刘", "陈", "杨", "赵", "黄", "周", "吴", "徐", "孙"};
const char *const Given[] = {"伟", "芳", "娜", "敏", "静", "强", "磊",
                             "军", "洋", "勇", "艳", "杰", "涛", "明"};
const char *const TopClasses[] = {"手动工具", "电动工具", "紧固件",   "劳保用品", "五金配件",
                                  "测量工具", "焊接设备", "气动工具", "园林工具", "清洁用品"};

// The tables above hold UTF-8 byte strings, and U turns one into a QString.
QString U(const char *s) {
    return QString::fromUtf8(s);
}

} // namespace

// ---- TBenchAccount ----

QStringList TBenchAccount::Engines() {
    // The file engine always runs. The server runs only when a port is set, and
    // WMS_BENCH_ENGINES=pg with no port leaves the list empty.
    QStringList e{QStringLiteral("sqlite")};
    if (PgPort() > 0)
        e << QStringLiteral("pg");
    // WMS_BENCH_ENGINES=pg (or sqlite) runs those only.
    const QStringList only = qEnvironmentVariable("WMS_BENCH_ENGINES").split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (!only.isEmpty())
        e.removeIf([&](const QString &engine) { return !only.contains(engine); });
    return e;
}

// Each engine gets a fresh account set, destroyed at the end of its turn. An account that fails to
// open, or a TDbError during work, is reported on stderr and the next engine still runs.
void TBenchAccount::ForEachEngine(const std::function<void(TBenchAccount &)> &work) {
    for (const QString &engine : Engines()) {
        TBenchAccount acc(engine);
        if (!acc.Ok()) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(engine), qPrintable(acc.Error()));
            continue;
        }
        try {
            work(acc);
        } catch (const TDbError &e) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(engine), qPrintable(e.Text()));
        }
    }
}

namespace TBenchServer {
// Exposes the same resolved server settings that the account sets connect with.
QString Host() { return PgHost(); }
int Port() { return PgPort(); }
QString User() { return PgUser(); }
QString Password() { return PgPassword(); }
} // namespace TBenchServer

TBenchAccount::TBenchAccount(const QString &engine) : FEngine(engine) {
    // WMS_BENCH_KEEP=1 keeps the account set (the file, or the server's database) for a look afterwards.
    if (qEnvironmentVariableIntValue("WMS_BENCH_KEEP") != 0) {
        FDir.setAutoRemove(false);
        std::fprintf(stderr, "keeping %s\n", qPrintable(FDir.path()));
    }
    // The data module gets the directory with a trailing slash on both engines.
    FDm = std::make_unique<Tdm>(FDir.path() + QLatin1Char('/'));
    if (engine == QLatin1String("pg")) {
        // The process id together with this counter keeps names apart, for example the second
        // account set of process 4242 is wmsbench_4242_2.
        static int made = 0; // a benchmark may hold more than one account set at a time
        FDbName = QStringLiteral("wmsbench_%1_%2").arg(QCoreApplication::applicationPid()).arg(++made);
        // The database is created over a connection to the maintenance database, because it cannot
        // be dropped while connected to itself. TEMPLATE template0 lets ENCODING 'UTF8' be given
        // whatever template1 holds.
        const bool created = OnServer(
            QStringLiteral("postgres"),
            [this](QSqlDatabase &db) {
                TQuery::ExecText(db,
                                 QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(FDbName));
                TQuery::ExecText(
                    db,
                    QStringLiteral("CREATE DATABASE \"%1\" ENCODING 'UTF8' TEMPLATE template0").arg(FDbName));
            },
            &FError);
        // On failure it returns with FError set and without assigning FOk.
        if (!created ||
            !OnServer(
                FDbName,
                [](QSqlDatabase &db) { TSchema::CreateAccountSet(db, TDialect(TDBEngine::PostgreSQL)); },
                &FError))
            return;
        const TResult r = FDm->OpenServerDatabase(PgHost(), PgPort(), PgUser(), PgPassword(), FDbName);
        FOk = r.Ok;
        FError = r.Message;
        return;
    }
    // The file engine writes the account template to data/bench.MDB inside the directory and opens
    // it only if writing succeeded.
    QDir(FDir.path()).mkpath(QStringLiteral("data"));
    const QString file = FDir.filePath(QStringLiteral("data/bench.MDB"));
    TResult r = TAccountStore::WriteTemplate(file);
    if (r.Ok)
        r = FDm->OpenAccountFile(file);
    FOk = r.Ok;
    FError = r.Message;
}

// The data module is closed and released before the drop, so none of its connections hold the
// database; a failed drop is ignored because no error pointer is passed.
TBenchAccount::~TBenchAccount() {
    if (FDm)
        FDm->Close();
    FDm.reset();
    if (!FDbName.isEmpty() && qEnvironmentVariableIntValue("WMS_BENCH_KEEP") != 0)
        std::fprintf(stderr, "keeping the server database %s\n", qPrintable(FDbName));
    else if (!FDbName.isEmpty())
        OnServer(
            QStringLiteral("postgres"),
            [this](QSqlDatabase &db) {
                TQuery::ExecText(db,
                                 QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(FDbName));
            },
            nullptr);
}

// ---- TBenchData ----

namespace TBenchData {

// This is one of the 20 nouns, and the series hold none of its characters, so about one goods name
// in 20 contains it.
QString SearchWord() {
    return U("角磨机");
}

// Writes classes, two warehouses, goods, partners and staff in one transaction and returns how
// many of each it wrote.
TCounts Fill(Tdm &dm, int goods) {
    const QSqlDatabase db = dm.ADOCon();
    const TDialect &dialect = dm.Dialect();
    TRandom rnd;
    TCounts counts;
    const QString oper = QStringLiteral("超级管理员");
    const QDateTime base(QDate(2023, 1, 1), QTime(8, 0));

    TTransactionGuard guard(dm);

    QStringList top;
    for (const char *t : TopClasses)
        top << U(t);
    const QList<int> goodsLeaves = WriteTree(db, QStringLiteral("ZlSpClass"), top, 5, 3);
    // Ten top classes with 5 children each and 5 grandchildren each make 10 × 31 = 310 classes;
    // goods go only to the 250 lowest ones.
    counts.GoodsClasses = int(top.size() * (1 + 5 + 25));

    // Two top classes with 3 children each; partners go to the 6 children.
    const QList<int> partnerLeaves =
        WriteTree(db, QStringLiteral("ZlCustomClass"), {U("客户"), U("供应商")}, 3, 2);
    // With perLevel 0 and one level, only the five top classes are written, and those are the
    // departments.
    const QList<int> departments =
        WriteTree(db, QStringLiteral("ZlEmployeeClass"),
                  {U("采购部"), U("销售部"), U("仓储部"), U("生产部"), U("财务部")}, 0, 1);

    {
        TBatchInsert ins(db, QStringLiteral("ZlCKInfo"),
                         {"CKName", "CKMan", "CKPhone", "CKAddr", "OperMan", "InputDate", "LastDate"});
        ins.Add({U("主仓库"), U("王建国"), "0512-65550001", U("苏州市工业园区星海街8号"), oper,
                 dialect.DateTimeValue(base), dialect.DateTimeValue(base)});
        ins.Add({U("分仓库"), U("李志强"), "0512-65550002", U("苏州市吴中区东吴北路99号"), oper,
                 dialect.DateTimeValue(base), dialect.DateTimeValue(base)});
        ins.Finish();
        counts.Warehouses = 2;
    }

    {
        TBatchInsert ins(db, QStringLiteral("ZlSpInfo"),
                         {"SpCode", "SpName", "SpKg", "ClassID", "SpDw", "SpPrice", "SpOutPrice",
                          "SpCosPrice", "SpCount", "SpLow", "SpHi", "SpColor", "SpPinPai", "SpSN", "SpNote",
                          "SpState", "OperMan", "InputDate", "LastModDate"});
        for (int i = 1; i <= goods; ++i) {
            // The selling price is the cost price times FromRaw(13000), rounded to 2 places;
            // FillBills draws its line prices the same way.
            const TDecimal price = TDecimal::FromRaw(int64_t(100 + rnd.Below(99900)) * 100);
            const TDecimal out = (price * TDecimal::FromRaw(13000)).Round(2);
            // The day steps through 700 days from the base by goods number, and the time is 08:00
            // plus 0 to 35999 seconds, so it stays before 18:00.
            const QDateTime at = base.addDays(i % 700).addSecs(rnd.Below(36000));
            // Codes are SP plus seven zero-padded digits, for example goods 42 is SP0000042, which
            // FillBills relies on when it sorts by SpCode. Every 7th goods gets a note, and every
            // 20th gets the other state value.
            ins.Add(
                {QStringLiteral("SP%1").arg(i, 7, 10, QLatin1Char('0')),
                 QString(U(rnd.Pick(Series)) + U(rnd.Pick(Adjectives)) + U(rnd.Pick(Nouns)) +
                         QString::number(rnd.Below(90) + 10)),
                 U(rnd.Pick(Sizes)), goodsLeaves[rnd.Below(int(goodsLeaves.size()))], U(rnd.Pick(Units)),
                 price.ToSqlText(), out.ToSqlText(), price.ToSqlText(), 0, 5, 500, U(rnd.Pick(Colours)),
                 U(rnd.Pick(Brands)),
                 QStringLiteral("69%1").arg(qulonglong(rnd.Next()) * 977 % 100000000000ull, 11, 10,
                                            QLatin1Char('0')),
                 i % 7 == 0 ? U("常用商品，注意库存") : QString(), i % 20 == 0 ? U("停用") : U("启用"), oper,
                 dialect.DateTimeValue(at), dialect.DateTimeValue(at)});
        }
        ins.Finish();
        counts.Goods = goods;
    }

    {
        TBatchInsert ins(db, QStringLiteral("ZlCustom"),
                         {"CusCode", "CusName", "CusMan", "CusAddr", "CusPhone", "CusState", "YsMoney",
                          "YfMoney", "CusPrice", "ClassID", "OperMan", "InputDate", "LastModDate"});
        // One partner per ten goods, at least one: 20,000 goods give 2,000 partners, and 5 goods
        // give 1.
        const int partners = qMax(1, goods / 10);
        for (int i = 1; i <= partners; ++i) {
            const QString city = U(rnd.Pick(Cities));
            ins.Add({QStringLiteral("C%1").arg(i, 6, 10, QLatin1Char('0')),
                     QString(city + U(rnd.Pick(Trades)) + QString::number(i) + U("有限公司")),
                     QString(U(rnd.Pick(Surnames)) + U(rnd.Pick(Given))),
                     QString(city + U("市") + QString::number(rnd.Below(900) + 1) + U("号")),
                     QStringLiteral("1%1").arg(rnd.Next() % 1000000000u, 10, 10, QLatin1Char('0')), U("启用"),
                     TDecimal().ToSqlText(), TDecimal().ToSqlText(), TDecimal::FromInt(1).ToSqlText(),
                     partnerLeaves[rnd.Below(int(partnerLeaves.size()))], oper, dialect.DateTimeValue(base),
                     dialect.DateTimeValue(base)});
        }
        ins.Finish();
        counts.Partners = partners;
    }

    {
        TBatchInsert ins(db, QStringLiteral("ZlEmployee"),
                         {"EmpCode", "EmpName", "EmpSex", "EmpPhone", "EmpInDate", "EmpState", "ClassID",
                          "OperMan", "InputDate", "LastModDate"});
        // One employee per 500 goods, held to 20..2000: 100,000 goods give 200, and 1,000 goods
        // give 20.
        const int staff = qBound(20, goods / 500, 2000);
        for (int i = 1; i <= staff; ++i)
            ins.Add({QStringLiteral("E%1").arg(i, 4, 10, QLatin1Char('0')),
                     QString(U(rnd.Pick(Surnames)) + U(rnd.Pick(Given))), i % 2 ? U("男") : U("女"),
                     QStringLiteral("139%1").arg(rnd.Next() % 100000000u, 8, 10, QLatin1Char('0')),
                     dialect.DateTimeValue(base.addDays(-rnd.Below(3000))), U("在职"),
                     departments[rnd.Below(int(departments.size()))], oper, dialect.DateTimeValue(base),
                     dialect.DateTimeValue(base)});
        ins.Finish();
        counts.Employees = staff;
    }

    guard.Commit();
    // The server's autovacuum vacuums and analyses freshly loaded tables within a minute or so
    // (marking their pages visible to all, which lets an index answer alone); it is done here at
    // once. The program never analyses a file database, so its lists are measured without
    // statistics, as users have them.
    if (dialect.IsServer())
        TQuery::ExecText(db, QStringLiteral("VACUUM ANALYZE"));
    return counts;
}

int FillReceipts(Tdm &dm, int lines, int perBill, const QDate &firstMonth, int months) {
    return FillBills(dm, QStringLiteral("CKJH"), lines, perBill, firstMonth, months);
}

// Writes lines spread over the given months, grouped perBill to a bill, into any bill table whose
// header is for a partner or a department and whose lines carry priced goods. Returns the number
// of bills, not lines.
int FillBills(Tdm &dm, const QString &billTable, int lines, int perBill, const QDate &firstMonth, int months) {
    const TBillTypeInfo *type = FindBillType(billTable);
    if (!type || (type->Header != THeaderLayout::Trade && type->Header != THeaderLayout::Department) ||
        type->Detail != TDetailLayout::GoodsWithPrice)
        throw TDbError(QStringLiteral("FillBills fills priced goods bills of partners or departments"));
    const bool trade = type->Header == THeaderLayout::Trade;
    const QSqlDatabase db = dm.ADOCon();
    const TDialect &dialect = dm.Dialect();
    TRandom rnd;
    // What Fill wrote: goods codes SP0000001.. and partners C000001..
    int goods = 0, partners = 0;
    {
        TQuery q(db, QStringLiteral("SELECT COUNT(*) FROM ZlSpInfo"));
        q.Exec();
        goods = q.Next() ? q.Value(0).toInt() : 0;
        TQuery p(db, QStringLiteral("SELECT COUNT(*) FROM ZlCustom"));
        p.Exec();
        partners = p.Next() ? p.Value(0).toInt() : 0;
    }
    // Throws rather than write lines with no goods or partners to point to.
    if (goods == 0 || partners == 0)
        throw TDbError(QStringLiteral("FillBills needs the goods and partners of Fill"));
    // A line carries its goods' own name, model, unit and colour, as picking the goods writes them.
    QList<QVariantList> goodsRows;
    {
        // Sorting by code keeps the row list in the same order on every run, so the seeded picks
        // choose the same goods.
        TQuery q(db, QStringLiteral("SELECT SpCode, SpName, SpKg, SpDw, SpColor FROM ZlSpInfo ORDER BY SpCode"));
        q.Exec();
        while (q.Next())
            goodsRows.append({q.Value(0), q.Value(1), q.Value(2), q.Value(3), q.Value(4)});
    }
    // The bill count is rounded up: 25 lines at 10 per bill make 3 bills, and the last bill gets 5
    // lines.
    const int bills = (lines + perBill - 1) / perBill;
    // Twelve months from 2025-01-01 end on 2025-12-31, a span of 365 days.
    const QDate last = firstMonth.addMonths(months).addDays(-1);
    const qint64 span = firstMonth.daysTo(last) + 1;
    const QString oper = QStringLiteral("超级管理员");

    TTransactionGuard guard(dm);
    const QStringList headColumns =
        trade ? QStringList{"BillCode", "dDate", "IsSH", "SHMan", "OperMan", "InputDate", "LastDate",
                            type->HandlerColumn, "UnitCode", "TheUnit", "CKid", "DBillCode", "BillMoney",
                            "GetedMoney", "NotGetMoney", "IsOver", "IsPrint", "IsFp", type->NoteColumn}
              : QStringList{"BillCode", "dDate", "IsSH", "SHMan", "OperMan", "InputDate", "LastDate", "JhMan",
                            "DeptID", "DeptName", "CKid", "OldBillCode", "BillMoney", "GetedMoney", "JhNote"};
    // The server takes far larger statements than the file's 999 values of older versions.
    const int batch = dialect.IsServer() ? 1000 : 100;
    // Each header batch holds half as many rows as a line batch.
    TBatchInsert head(db, type->Table, headColumns, batch / 2);
    TBatchInsert body(db, type->DetailTable(),
                      {"BillCode", "SH", "SpCode", "SpName", "SpKg", "SpDw", "SpColor", "SpQty", "SpPrice",
                       "SpMoney", "SpNote"},
                      batch);
    QHash<QDate, int> perDay;
    // Lines wait because each one refers to its bill's header, which must already be in the table.
    QList<QVariantList> pending; // lines wait until their headers are written
    // On the server each line's foreign key looks its header up with a plan kept from when the
    // header table was nearly empty: a scan of every header, so that the fill grew with the
    // square of the bills. The header table is analysed whenever it has grown fourfold since,
    // which makes the look-up go by the key again.
    int headers = 0;
    // The header table is analysed at 100 headers, then at 400, then 1,600, and so on, each time
    // at four times the count of the last analysis.
    int analyseAt = 100;
    // The pending header batch is flushed first, so every header that the waiting lines name is
    // already written when they are added.
    auto writeLines = [&] {
        head.Finish();
        if (dialect.IsServer() && headers >= analyseAt) {
            TQuery::ExecText(db, QStringLiteral("ANALYZE ") + type->Table);
            analyseAt = headers * 4;
        }
        for (const QVariantList &row : pending)
            body.Add(row);
        pending.clear();
    };
    int written = 0;
    for (int b = 0; b < bills; ++b) {
        // Bills spread evenly over the span, computed in 64 bits: 100,000 bills over 365 days put
        // about 274 on each day.
        const QDate day = firstMonth.addDays(qint64(b) * span / bills);
        // The sequence restarts at 1 on each day, so each code is unique within a prefix.
        const int seq = ++perDay[day];
        // Numbered as the program numbers its bills: prefix, day, "-", five digits.
        const QString code =
            QStringLiteral("%1%2-%3").arg(type->Prefix, day.toString(QStringLiteral("yyyyMMdd"))).arg(seq, 5, 10, QLatin1Char('0'));
        // Only the last bill can be short, taking just what is left of lines.
        const int n = qMin(perBill, lines - written);
        TDecimal total;
        for (int sh = 1; sh <= n; ++sh) {
            const QVariantList &g = goodsRows[rnd.Below(int(goodsRows.size()))];
            const TDecimal qty = TDecimal::FromInt(1 + rnd.Below(50));
            const TDecimal price = TDecimal::FromRaw(int64_t(100 + rnd.Below(99900)) * 100);
            const TDecimal money = (qty * price).Round(2);
            total = total + money;
            pending.append({code, sh, g[0], g[1], g[2], g[3], g[4], qty.ToSqlText(), price.ToSqlText(),
                            money.ToSqlText(), QString()});
        }
        written += n;
        // Bills 4, 9, 14 and so on stay unaudited with no auditor, so four in five are audited.
        const bool audited = b % 5 != 4;
        const QDateTime at(day, QTime(9, 0).addSecs(seq * 7));
        const QVariantList common{code, dialect.DateTimeValue(QDateTime(day, QTime())), audited,
                                  audited ? QVariant(oper) : QVariant(), oper, dialect.DateTimeValue(at),
                                  dialect.DateTimeValue(at), U("张伟")};
        // The common values fill the first 8 columns; the trade values fill the next 11 of the 19
        // trade columns, and the department values fill the next 7 of 15, in column order.
        if (trade) {
            const int partner = 1 + rnd.Below(partners);
            head.Add(common + QVariantList{QStringLiteral("C%1").arg(partner, 6, 10, QLatin1Char('0')),
                                           QString(U("供应商") + QString::number(partner)), 1, QString(),
                                           total.ToSqlText(), TDecimal().ToSqlText(), total.ToSqlText(), false,
                                           false, false, QString()});
        } else {
            const int dept = 1 + rnd.Below(8);
            head.Add(common + QVariantList{dept, QString(U("部门") + QString::number(dept)), 1, QString(),
                                           total.ToSqlText(), TDecimal().ToSqlText(), QString()});
        }
        ++headers;
        // Lines are written in rounds of at least 1,000, not once per bill.
        if (pending.size() >= 1000)
            writeLines();
    }
    // The last bills' headers and lines are written here, and body.Finish sends whatever lines are
    // still queued.
    writeLines();
    body.Finish();
    guard.Commit();
    if (dialect.IsServer())
        TQuery::ExecText(db, QStringLiteral("VACUUM ANALYZE")); // as after the goods
    return bills;
}

} // namespace TBenchData

// ---- TBenchTable ----

void TBenchTable::Add(const QString &engine, const QString &step, double ms) {
    if (!FEngines.contains(engine))
        FEngines << engine;
    if (!FSteps.contains(step))
        FSteps << step;
    FMs.insert({engine, step}, ms);
}

// Each step is padded to 44 display columns, for example 10 Chinese characters and 4 ASCII ones
// take 24 columns and get 20 spaces. A missing engine and step pair prints "-".
void TBenchTable::Print(const QString &title, const QString &unit) const {
    std::printf("\n%s (%s)\n", qPrintable(title), qPrintable(unit));
    std::printf("%-44s", "");
    for (const QString &e : FEngines)
        std::printf("%12s", qPrintable(e));
    std::printf("\n");
    for (const QString &s : FSteps) {
        // Pad by display width: a Chinese character takes two columns.
        int width = 0;
        for (QChar c : s)
            width += c.unicode() < 0x80 ? 1 : 2;
        std::printf("%s%*s", qPrintable(s), qMax(0, 44 - width), "");
        for (const QString &e : FEngines) {
            auto it = FMs.constFind({e, s});
            if (it == FMs.constEnd())
                std::printf("%12s", "-");
            else
                std::printf("%12.1f", *it);
        }
        std::printf("\n");
    }
    std::fflush(stdout);
}

// The second field of /proc/self/statm is the resident page count; with 4096-byte pages each page
// counts as 4 KB. An unreadable file or a short line gives 0.
long ResidentKb() {
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

namespace {
// Declares the Median defined further down, so that MedianMs can call it.
double Median(QList<double> v);
} // namespace

// Runs the work at least once, even when runs is 0 or less.
double MedianMs(int runs, const std::function<void()> &work) {
    QList<double> ms;
    for (int i = 0; i < qMax(1, runs); ++i)
        ms << TimeMs(work);
    return Median(ms);
}

namespace {
double Median(QList<double> v) {
    std::sort(v.begin(), v.end());
    // Takes the middle value when the count is odd and the mean of the two middle values when it
    // is even: {3,1,4,2} sorts to 1,2,3,4 and gives 2.5. An empty list gives 0.
    return v.isEmpty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}
// Uses the same rule as TBenchTable::Print: one column below 0x80, two otherwise.
int DisplayWidth(const QString &s) {
    int width = 0;
    for (QChar c : s)
        width += c.unicode() < 0x80 ? 1 : 2;
    return width;
}
} // namespace

// Even runs time ours first and odd runs time raw first, so neither side always runs right after
// the other. Both medians are stored as a ratio row.
void TBenchGoals::Ratio(const QString &engine, const QString &work, const std::function<void()> &ours,
                        const std::function<void()> &raw, double maxRatio, int runs) {
    QList<double> a, b;
    for (int i = 0; i < runs; ++i) {
        if (i % 2 == 0) {
            a << TimeMs(ours);
            b << TimeMs(raw);
        } else {
            b << TimeMs(raw);
            a << TimeMs(ours);
        }
    }
    FRows.append({engine, work, Median(a), Median(b), maxRatio, true});
}

// A row from Within is met at or below maxMs, and its goal shows as "<=".
void TBenchGoals::Within(const QString &engine, const QString &work, const std::function<void()> &ours, double maxMs,
                         int runs) {
    QList<double> a;
    for (int i = 0; i < runs; ++i)
        a << TimeMs(ours);
    FRows.append({engine, work, Median(a), -1, maxMs, false});
}

// Below records through AddBelow, so its goal is strict.
void TBenchGoals::Below(const QString &engine, const QString &work, const std::function<void()> &ours, double maxMs,
                        int runs) {
    AddBelow(engine, work, MedianMs(runs, ours), maxMs);
}

// A Raw of -1 marks a row with no reference, and Strict makes GoalText show "<" in place of "<=".
void TBenchGoals::AddBelow(const QString &engine, const QString &work, double ours, double maxMs) {
    TRow row{engine, work, ours, -1, maxMs, false};
    row.Strict = true;
    FRows.append(row);
}

void TBenchGoals::AddRatio(const QString &engine, const QString &work, double ours, double reference,
                           double maxRatio) {
    FRows.append({engine, work, ours, reference, maxRatio, true});
}

// For example, a ratio goal of 1.5 gives "<= 1.5x", and a strict goal of 100 gives "< 100 ms".
QString TBenchGoals::TRow::GoalText() const {
    if (IsRatio)
        return QStringLiteral("<= %1x").arg(Goal);
    return (Strict ? QStringLiteral("< %1 ms") : QStringLiteral("<= %1 ms")).arg(Goal);
}

void TBenchGoals::Measured(const QString &engine, const QString &work, double ms, double maxMs) {
    AddBelow(engine, work, ms, maxMs); // the distance goals say "under"
}

// Counts the rows whose Met() is false.
int TBenchGoals::Missed() const {
    return int(std::count_if(FRows.begin(), FRows.end(), [](const TRow &r) { return !r.Met(); }));
}

void TBenchGoals::Print(const QString &title) const {
    std::printf("\n%s (medians, milliseconds)\n", qPrintable(title));
    std::printf("%-8s%-58s%10s%10s%8s%12s%6s\n", "engine", "work", "ours", "raw", "ratio", "goal", "met");
    for (const TRow &r : FRows) {
        const QString goal = r.GoalText();
        const QString raw = r.IsRatio ? QString::number(r.Raw, 'f', 1) : QStringLiteral("-");
        // The ratio is printed only when the reference is positive; a zero reference shows "-" and
        // is never divided by.
        const QString ratio = r.IsRatio && r.Raw > 0 ? QString::number(r.Ours / r.Raw, 'f', 2) : QStringLiteral("-");
        std::printf("%-8s%s%*s%10.1f%10s%8s%12s%6s\n", qPrintable(r.Engine), qPrintable(r.Work),
                    qMax(0, 58 - DisplayWidth(r.Work)), "", r.Ours, qPrintable(raw), qPrintable(ratio), qPrintable(goal),
                    r.Met() ? "yes" : "NO");
    }
    // The same rows again as tab-separated RESULT lines, one per row, for reading by other
    // programs.
    for (const TRow &r : FRows)
        std::printf("RESULT\t%s\t%s\t%.1f\t%s\t%s\t%s\n", qPrintable(r.Engine), qPrintable(r.Work), r.Ours,
                    r.IsRatio ? qPrintable(QString::number(r.Raw, 'f', 1)) : "-",
                    qPrintable(r.GoalText()),
                    r.Met() ? "yes" : "NO");
    std::printf("%d met, %d missed\n", int(FRows.size()) - Missed(), Missed());
    std::fflush(stdout);
}

// FooterSums is split on commas only, so a title matches a column only when it is exactly equal,
// with no spaces trimmed. Fields come in the order of m.Columns, and titles that name no column
// are dropped.
QStringList FooterFields(const TReportMember &m) {
    QStringList fields;
    const QStringList titles = m.FooterSums.split(QLatin1Char(','));
    for (const TReportColumn &c : m.Columns)
        if (titles.contains(c.Title))
            fields << c.Field;
    return fields;
}
