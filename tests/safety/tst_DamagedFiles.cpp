// The damaged-files suite: account sets, the account-set registry, settings files, grid layouts
// and report templates as a crash, a bad disk or a careless administrator leave them. Each one
// gives a clear message (or, where the program has a sound default, the default), never a crash
// or a hang, and the file is left as it was. scripts/safety-suites also runs this suite built
// with AddressSanitizer and UndefinedBehaviorSanitizer.
#include "TTestAccount.h"
#include "shell/TAccountStore.h"
#include "datastore/TDecimal.h"
#include "listing/TGridSource.h"
#include "listing/TGridLayout.h"
#include "reports/TReportTemplate.h"
#include "shell/TAccountSets.h"
#include "datastore/TGlobals.h"
#include "shell/TSysSetIni.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray Bytes(const QString &file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void Write(const QString &file, const QByteArray &content) {
    QFile f(file);
    if (f.open(QIODevice::WriteOnly))
        f.write(content);
}

QByteArray Hash(const QString &file) { return QCryptographicHash::hash(Bytes(file), QCryptographicHash::Sha256); }

// A damaged file as a case writes it, and whether the program left it as it was.
struct TDamaged {
    TDamaged(const QString &file, const QByteArray &content) : File(file) {
        Write(file, content);
        Before = Hash(file);
    }
    bool Unchanged() const { return Hash(File) == Before; }
    QString File;
    QByteArray Before;
};

// Bytes of every value, NUL and invalid UTF-8 among them; the same for every run.
QByteArray Noise(int size, quint32 seed) {
    QRandomGenerator r(seed);
    QByteArray b(size, '\0');
    for (char &c : b)
        c = char(r.bounded(256u));
    return b;
}

QByteArray Template() {
    static const QByteArray bytes = [] {
        QTemporaryDir d;
        TAccountStore::WriteTemplate(d.path() + "/t.MDB");
        return Bytes(d.path() + "/t.MDB");
    }();
    return bytes;
}

int PageSize(const QByteArray &db) { return (uchar(db[16]) << 8) | uchar(db[17]); }

QByteArray Patched(QByteArray db, int at, const QByteArray &with) {
    db.replace(at, with.size(), with);
    return db;
}

QByteArray Registry() {
    static const QByteArray bytes = [] {
        QTemporaryDir d;
        QDir(d.path()).mkpath("data");
        TAccountStore::EnsureRegistry(d.path() + "/data/MultiDB.MDB", QDateTime(QDate(2024, 3, 5), QTime(9, 0)));
        return Bytes(d.path() + "/data/MultiDB.MDB");
    }();
    return bytes;
}

} // namespace

class TestDamagedFiles : public QObject {
    Q_OBJECT
    QTemporaryDir FDir;
    QString App() const { return FDir.path() + "/"; }

private slots:
    void initTestCase() {
        for (const char *d : {"data", "GridDB", "Reports"})
            QDir(FDir.path()).mkpath(d);
    }
    void init() {
        ResetGlobals();
        for (const QString &f : QDir(App() + "data").entryList(QDir::Files))
            QFile::remove(App() + "data/" + f);
        QFile::remove(App() + "SysSet.ini");
    }

    // Account sets. An empty message: the open may succeed (SQLite reads around the damage);
    // otherwise its message must start with the program's own text and name the trouble.
    void accountSets_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("journal");
        QTest::addColumn<QString>("message");
        const QByteArray t = Template();
        const int page = PageSize(t);
        const QString invalid = QStringLiteral("账套文件不是有效的数据库文件（文件已损坏或格式不对）。");
        const QString cut = QStringLiteral("账套文件不完整（文件已被截断或损坏）。");
        QTest::newRow("noise") << Noise(64 * 1024, 1) << QByteArray() << invalid;
        QTest::newRow("page size zero") << Patched(t, 16, QByteArray(2, '\0')) << QByteArray() << invalid;
        QTest::newRow("page size not a power of two") << Patched(t, 16, QByteArray::fromHex("0300")) << QByteArray()
                                                      << invalid;
        QTest::newRow("header counts more pages")
            << Patched(t, 28, QByteArray::fromHex("00ffffff")) << QByteArray() << cut;
        QTest::newRow("schema page overwritten")
            << Patched(t, 100, QByteArray(page - 100, '\xff')) << QByteArray()
            << QStringLiteral("连接系统数据库发生错误");
        QTest::newRow("a middle page overwritten")
            << Patched(t, page * (t.size() / page / 2), Noise(page, 2)) << QByteArray() << QString();
        QTest::newRow("the last page missing, no journal") << t.left(t.size() - page) << QByteArray() << cut;
        QTest::newRow("a journal of noise beside it") << t << Noise(4096, 3) << QString();
        QTest::newRow("an empty journal beside a short file") << t.left(t.size() - page) << QByteArray("") << cut;
    }
    void accountSets() {
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, journal);
        QFETCH(QString, message);
        Glob().sDBName = QStringLiteral("坏账套");
        const QString file = App() + "data/坏账套.MDB";
        const TDamaged damaged(file, content);
        if (!journal.isNull())
            Write(file + "-journal", journal);
        {
            Tdm dm(App());
            const TResult r = dm.DataModuleCreate();
            if (!message.isEmpty()) {
                QVERIFY2(!r.Ok, "opened");
                QVERIFY2(r.Message.startsWith(QStringLiteral("连接系统数据库发生错误，不能启动应用程序，请您重新启动！\n")),
                         qPrintable(r.Message));
                QVERIFY2(r.Message.contains(message), qPrintable(r.Message));
                QVERIFY(!dm.Connected());
            } else if (!r.Ok) {
                QVERIFY2(r.Message.startsWith(QStringLiteral("连接系统数据库发生错误")), qPrintable(r.Message));
            }
        }
        QVERIFY(damaged.Unchanged());
    }

    void registry_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        const QByteArray reg = Registry();
        const QString damaged = QStringLiteral("连接失败：账套管理文件已损坏或不是账套管理文件");
        QTest::newRow("empty") << QByteArray("") << damaged;
        QTest::newRow("noise") << Noise(8192, 4) << damaged;
        QTest::newRow("cut in half") << reg.left(reg.size() / 2) << damaged;
        QTest::newRow("an account set in its place") << Template() << damaged;
    }
    void registry() {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        const TDamaged damaged(App() + "data/MultiDB.MDB", content);
        {
            TAccountSets sets(App(), DBTypeAccess);
            TResult r = sets.Connect();
            TAccountSets::TListing listing;
            if (r.Ok)
                r = sets.List(listing);
            QVERIFY(!r.Ok);
            QVERIFY2(r.Message.startsWith(message), qPrintable(r.Message));
        }
        QVERIFY(damaged.Unchanged());
    }

    // SysSet.ini: whatever it holds, the start-up read ends with usable values.
    void settings_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("money");
        QTest::newRow("noise") << Noise(256 * 1024, 5) << "0.00";
        QTest::newRow("NUL bytes") << QByteArray("[FloatSet]\nMoneySet=0.0\0\0\n", 26) << "0.00";
        QTest::newRow("one line of 8 MB") << QByteArray(8 << 20, 'x') << "0.00";
        QByteArray many("[FloatSet]\n");
        for (int i = 0; i < 400000; ++i)
            many += "K" + QByteArray::number(i) + "=v\n";
        many += "MoneySet=0.000\n";
        QTest::newRow("400,000 keys") << many << "0.000";
        QTest::newRow("a pattern of a million decimals")
            << "[FloatSet]\nMoneySet=0." + QByteArray(1 << 20, '0') + "\n" << "0.00";
        QTest::newRow("letters") << QByteArray("[FloatSet]\nMoneySet=abc\nPriceSet=%s%n\n") << "0.00";
    }
    void settings() {
        QFETCH(QByteArray, content);
        QFETCH(QString, money);
        const TDamaged damaged(App() + "SysSet.ini", content);
        TSysSetIni::ReadIntoGlobals(App());
        const TGlobals &g = Glob();
        QCOMPARE(g.sMoneyFormat, money);
        for (const QString &p : {g.sMoneyFormat, g.sPriceFormat, g.sCountFormat})
            QVERIFY2(TDecimal::IsNumberPattern(p), qPrintable(p.left(40)));
        QVERIFY(damaged.Unchanged());
    }

    // GridDB/<form>.db: a layout that cannot be read is no layout (the grid keeps its default).
    void layouts_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("columns"); // -1: refused
        QByteArray wide("[DBGridParams]\nCount=3000\n");
        for (int i = 1; i <= 3000; ++i)
            wide += "Col" + QByteArray::number(i) + "=80,0,F" + QByteArray::number(i) + "\n";
        QTest::newRow("3,000 columns") << wide << 3000;
        QTest::newRow("a count of two billion") << QByteArray("[DBGridParams]\nCount=2147483647\nCol1=80,0,A\n") << -1;
        QTest::newRow("negative count") << QByteArray("[DBGridParams]\nCount=-5\n") << -1;
        QTest::newRow("count not a number") << QByteArray("[DBGridParams]\nCount=abc\n") << -1;
        QTest::newRow("width beyond any number")
            << QByteArray("[DBGridParams]\nCount=1\nCol1=99999999999999999999,0,A\n") << -1;
        QTest::newRow("no field") << QByteArray("[DBGridParams]\nCount=1\nCol1=10,0,\n") << -1;
        QTest::newRow("noise") << Noise(64 * 1024, 6) << -1;
    }
    void layouts() {
        QFETCH(QByteArray, content);
        QFETCH(int, columns);
        const TDamaged damaged(App() + "GridDB/TfrmTest.db", content);
        QList<TGridLayoutColumn> read;
        QCOMPARE(TGridLayout::Read(damaged.File, read), columns >= 0);
        QCOMPARE(int(read.size()), qMax(columns, 0));
        QVERIFY(damaged.Unchanged());
    }

    // Reports/*.html: a template error names the trouble; nothing brings the program down.
    void templates_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message"); // empty: the template reads
        QTest::newRow("noise") << Noise(64 * 1024, 7) << QStringLiteral("报表模板");
        QTest::newRow("invalid UTF-8") << QByteArray("<p>\xff\xfe[主表.BillCode</p>") << QStringLiteral("报表模板");
        QTest::newRow("brackets 100,000 deep")
            << "[" + QByteArray(100000, '(') + "1" + QByteArray(100000, ')') + "]" << QStringLiteral("表达式");
        QTest::newRow("signs 100,000 deep") << "[" + QByteArray(100000, '-') + "1]" << QStringLiteral("表达式");
        QTest::newRow("30,000 terms") << "[" + QByteArray("1+").repeated(29999) + "1]" << QStringLiteral("表达式太长");
        QTest::newRow("200,000 nested elements")
            << QByteArray("<div>").repeated(200000) + QByteArray("</div>").repeated(200000) << QString();
        QTest::newRow("5 MB of literal brackets") << QByteArray("[[").repeated(5 << 19) << QString();
        QTest::newRow("unclosed at the end of 1 MB") << QByteArray(1 << 20, 'x') + "[" << QStringLiteral("]");
    }
    void templates() {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        const TDamaged damaged(App() + "Reports/坏模板.html", content);
        QString error;
        try {
            TReportTemplate::FromFile(damaged.File);
        } catch (const TReportError &e) {
            error = e.Text();
        }
        if (message.isEmpty())
            QVERIFY2(error.isEmpty(), qPrintable(error.left(300)));
        else
            QVERIFY2(error.contains(message), qPrintable(error.left(300)));
        QVERIFY(damaged.Unchanged());
    }
};

QTEST_GUILESS_MAIN(TestDamagedFiles)
#include "tst_DamagedFiles.moc"
