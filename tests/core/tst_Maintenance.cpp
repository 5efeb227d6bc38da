// Backup, restore, compaction and initialisation: no path through them may lose data.
#include "TTestAccount.h"
#include "admin/TMaintenance.h"
#include "datastore/TQuery.h"
#include "datastore/TGlobals.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTest>

namespace {

// True only if the file opened and every byte was written; an empty array writes nothing and still
// counts as success.
bool WriteFile(const QString &file, const QByteArray &bytes) {
    QFile f(file);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Every goods code, in order: what an account set holds, as a user would check it.
QStringList GoodsCodes(Tdm &dm) {
    QStringList codes;
    // The ORDER BY makes the lists of two account files comparable element by element.
    TQuery q(dm.ADOCon(), QStringLiteral("SELECT SpCode FROM ZlSpInfo ORDER BY SpCode"));
    q.Exec();
    while (q.Next())
        codes << q.Value(0).toString();
    return codes;
}

// The statement's result is not checked; a failed insert shows up in the comparisons of GoodsCodes
// that follow.
void AddGoods(Tdm &dm, const QString &code) {
    TQuery(dm.ADOCon(), QStringLiteral("INSERT INTO ZlSpInfo (SpCode, SpName, ClassID) VALUES (:c, :n, 0)"))
        .Bind("c", code)
        .Bind("n", QStringLiteral("测试商品"))
        .Exec();
}

// One flag per CleanRows() entry, in that order, set where the row's table is named; names
// matching no row are ignored and an empty list ticks nothing.
QList<bool> Ticked(const QStringList &tables) {
    QList<bool> ticked;
    for (const TMaintenance::TCleanRow &row : TMaintenance::CleanRows())
        ticked << tables.contains(row.Table);
    return ticked;
}

} // namespace

// Each slot runs once per engine row that TTestEngines::AddRows adds; slots about account files
// skip every engine but sqlite, and the network refusals run only on pg.
class TestMaintenance : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data() { TTestEngines::AddRows(); }

    void networkSetUpRefusesFileOperations() {
        QFETCH_GLOBAL(QString, engine);
        if (engine != QLatin1String("pg"))
            QSKIP("network set-up only");
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        // The path is only offered; the slot later checks that no file appeared there.
        const QString any = acc.AppPath() + "Backup/a.mdb";
        TResult r = TMaintenance::Backup(acc.Dm(), any);
        QCOMPARE(r.Message, QStringLiteral("提示：网络版请联系管理员在服务器端的帐套管理程序中备份帐套信息。"));
        QCOMPARE(r.Kind, TMsgKind::Warning);
        // The confirmation always agrees, so the refusal comes before any question.
        r = TMaintenance::Restore(acc.Dm(), any, QDateTime::currentDateTime(), [](const QString &) { return true; });
        QCOMPARE(r.Message, QStringLiteral("提示：网络版请联系管理员在服务器端的帐套管理程序中做帐套恢复。"));
        r = TMaintenance::Compact(acc.Dm());
        QCOMPARE(r.Message, QStringLiteral("提示：网络版请联系管理员在服务器端的帐套管理程序中做帐套优化。"));
        QVERIFY(!QFile::exists(any));
        // Refusing leaves the connection open.
        QVERIFY(acc.Dm().Connected());
    }

    // chosen is the path the user picks, written where the copy must land, exists whether a file
    // is already there; with no extension .mdb is appended, a given extension is kept as typed.
    void backup_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::addColumn<bool>("exists");
        QTest::newRow("normal") << "Backup/周一.MDB" << "Backup/周一.MDB" << false;
        QTest::newRow("no extension") << "Backup/周二" << "Backup/周二.mdb" << false;
        QTest::newRow("exists") << "Backup/old.mdb" << "Backup/old.mdb" << true;
    }
    void backup() {
        QFETCH_GLOBAL(QString, engine);
        if (engine != QLatin1String("sqlite"))
            QSKIP("file set-up only");
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        QFETCH(bool, exists);
        TTestAccount acc(engine, true);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        QDir(acc.AppPath()).mkpath("Backup");
        const QString target = acc.AppPath() + written;
        // Known bytes in the way let the hash prove the existing file is left untouched.
        if (exists)
            QVERIFY(WriteFile(target, "not to be touched"));
        const QString current = acc.Dm().AccountFileName();
        const QByteArray before = FileHash(current), targetBefore = FileHash(target);
        // A page of the program stays open on the connection while the copy is made.
        QSqlQuery open(acc.Dm().ADOCon());
        QVERIFY(open.exec("SELECT * FROM ZlSpInfo") && open.next());

        const TResult r = TMaintenance::Backup(acc.Dm(), acc.AppPath() + chosen);
        // In either outcome no .part file remains in the Backup folder.
        QVERIFY(QDir(acc.AppPath() + "Backup").entryList({"*.part"}, QDir::Files).isEmpty());
        if (exists) {
            QCOMPARE(FileHash(current), before);
            QVERIFY(!r);
            // Only the first line of the message is fixed; later lines may carry detail.
            QCOMPARE(r.Message.section('\n', 0, 0), QStringLiteral("数据备份失败，可能指定目录下已存在相同文件名的数据文件。"));
            QCOMPARE(FileHash(target), targetBefore);
            return;
        }
        QVERIFY2(r, qPrintable(r.Message));
        QCOMPARE(r.Message, QStringLiteral("已成功备份当前账套。"));
        // The copy is the account set as it was, byte for byte; the account set itself changed by
        // the backup's entry in the operation log alone.
        QCOMPARE(FileHash(target), before);
        QCOMPARE(acc.Scalar("SELECT COUNT(*) FROM ZlOpLog").toInt(), 1);
        QCOMPARE(acc.Scalar("SELECT LogKind FROM ZlOpLog").toString(), QStringLiteral("备份"));
        // Opening the copy through its own Tdm proves it is a usable account set with the same
        // goods as the original.
        Tdm copy(acc.AppPath());
        const TResult opened = copy.OpenAccountFile(target);
        QVERIFY2(opened, qPrintable(opened.Message));
        QCOMPARE(GoodsCodes(copy), GoodsCodes(acc.Dm()));
    }

    void restoreRefusesWithEverythingIntact_data() {
        QTest::addColumn<QString>("candidate"); // "" : the current account file itself
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        QTest::newRow("not an account set") << "Backup/junk.mdb" << QByteArray("just some text\n")
                                            << QStringLiteral("所选文件不是有效的账套文件，当前账套没有改动。");
        // No content, so nothing is written and the file stays missing.
        QTest::newRow("missing") << "Backup/none.mdb" << QByteArray() << QStringLiteral("源文件不存在。");
        QTest::newRow("current file") << "" << QByteArray()
                                       << QStringLiteral("所选文件就是当前正在使用的账套文件，不能用它恢复自己，请选择备份文件。");
    }
    // Every refusal happens before the confirmation is asked, and leaves the current file, the
    // candidate and the goods as they were.
    void restoreRefusesWithEverythingIntact() {
        QFETCH_GLOBAL(QString, engine);
        if (engine != QLatin1String("sqlite"))
            QSKIP("file set-up only");
        QFETCH(QString, candidate);
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        TTestAccount acc(engine, true);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        QDir(acc.AppPath()).mkpath("Backup");
        const QString current = acc.Dm().AccountFileName();
        const QString chosen = candidate.isEmpty() ? current : acc.AppPath() + candidate;
        if (!content.isEmpty())
            QVERIFY(WriteFile(chosen, content));
        const QByteArray before = FileHash(current), candidateBefore = FileHash(chosen);
        const QStringList goods = GoodsCodes(acc.Dm());
        bool asked = false;
        const TResult r = TMaintenance::Restore(acc.Dm(), chosen, QDateTime::currentDateTime(), [&](const QString &) {
            asked = true;
            return true;
        });
        QVERIFY(!r);
        QCOMPARE(r.Message.section('\n', 0, 0), message);
        QVERIFY(!asked);
        QCOMPARE(FileHash(current), before);
        QCOMPARE(FileHash(chosen), candidateBefore);
        QCOMPARE(GoodsCodes(acc.Dm()), goods);
        // Only the candidate written here may be in the Backup folder, so a refusal makes no
        // safety copy.
        QCOMPARE(QDir(acc.AppPath() + "Backup").entryList(QDir::Files).size(), content.isEmpty() ? 0 : 1);
    }

    void restoreReplacesAndKeepsASafetyCopy() {
        QFETCH_GLOBAL(QString, engine);
        if (engine != QLatin1String("sqlite"))
            QSKIP("file set-up only");
        TTestAccount acc(engine, true);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        QDir(acc.AppPath()).mkpath("Backup");
        const QString backup = acc.AppPath() + "Backup/before.mdb";
        // The backup is made first and a goods row added after it, so the restore shows by that
        // row vanishing.
        QVERIFY(TMaintenance::Backup(acc.Dm(), backup));
        const QStringList backedUp = GoodsCodes(acc.Dm());
        AddGoods(acc.Dm(), "AFTER-BACKUP");

        // Saying no changes nothing.
        TResult r = TMaintenance::Restore(acc.Dm(), backup, QDateTime(QDate(2026, 3, 1), QTime(9, 30)),
                                          [](const QString &) { return false; });
        QVERIFY(!r);
        // Declining yields a failure with no message, so there is nothing to show.
        QVERIFY(r.Message.isEmpty());
        QVERIFY(GoodsCodes(acc.Dm()).contains("AFTER-BACKUP"));

        // The time passed here is written, as date and time digits, into the name of the safety
        // copy checked below.
        r = TMaintenance::Restore(acc.Dm(), backup, QDateTime(QDate(2026, 3, 1), QTime(9, 30)),
                                  [](const QString &) { return true; });
        QVERIFY2(r, qPrintable(r.Message));
        QVERIFY(r.Message.startsWith(QStringLiteral("数据恢复成功，请重新启动本软件。")));
        // The connection is open again, now on the replaced file.
        QVERIFY(acc.Dm().Connected());
        QCOMPARE(GoodsCodes(acc.Dm()), backedUp);
        // The replaced account set is kept, dated, in the backup folder.
        const QString safety = acc.AppPath() + "Backup/" + acc.DbName() + QStringLiteral("_恢复前_20260301_093000.MDB");
        QVERIFY(QFile::exists(safety));
        Tdm old(acc.AppPath());
        QVERIFY(old.OpenAccountFile(safety));
        QVERIFY(GoodsCodes(old).contains("AFTER-BACKUP"));
        // The restore leaves the chosen backup in place.
        QVERIFY(QFile::exists(backup));
        // No temporary file matching *.restore* is left in the data folder.
        QCOMPARE(QDir(acc.AppPath() + "data").entryList({"*.restore*"}, QDir::Files), QStringList());
    }

    void compactionKeepsRows() {
        QFETCH_GLOBAL(QString, engine);
        if (engine != QLatin1String("sqlite"))
            QSKIP("file set-up only");
        TTestAccount acc(engine, true);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        // Leftovers of an earlier run under the old temporary names are neither used nor harmed.
        const QString besides = acc.AppPath() + "data/tmp.mdb";
        QVERIFY(WriteFile(besides, "stale"));
        // A second stale file in the working directory; it is removed at the end of the slot so
        // later runs start without it.
        QVERIFY(WriteFile(QDir::currentPath() + "/tmp.mdb", "stale"));
        // Deleting all goods but the lowest code frees space, so the compacted file can only keep
        // its size or shrink.
        TQuery::ExecText(acc.Dm().ADOCon(), "DELETE FROM ZlSpInfo WHERE SpCode > (SELECT MIN(SpCode) FROM ZlSpInfo)");
        const QStringList goods = GoodsCodes(acc.Dm());
        const qint64 sizeBefore = QFileInfo(acc.Dm().AccountFileName()).size();

        const TResult r = TMaintenance::Compact(acc.Dm());
        QVERIFY2(r, qPrintable(r.Message));
        QCOMPARE(r.Message, QStringLiteral("系统维护成功，请重新启动本软件。"));
        QVERIFY(acc.Dm().Connected());
        QCOMPARE(GoodsCodes(acc.Dm()), goods);
        QVERIFY(QFileInfo(acc.Dm().AccountFileName()).size() <= sizeBefore);
        // The stale file still hashes as the bytes written, which makes FileHash a SHA-256 of the
        // file's contents.
        QCOMPARE(FileHash(besides), QCryptographicHash::hash("stale", QCryptographicHash::Sha256));
        QFile::remove(QDir::currentPath() + "/tmp.mdb");
    }

    void compactionFailureLeavesTheFileAndSaysSo() {
        QFETCH_GLOBAL(QString, engine);
        if (engine != QLatin1String("sqlite"))
            QSKIP("file set-up only");
        TTestAccount acc(engine, true);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        const QString file = acc.Dm().AccountFileName();
        const QByteArray before = FileHash(file);
        // r lives outside the block so the reading query is destroyed before the checks run on the
        // connection.
        TResult r;
        {
            // A list still reading from the connection: the engine refuses to rebuild the file.
            QSqlQuery reading(acc.Dm().ADOCon());
            QVERIFY(reading.exec("SELECT * FROM ZlSpInfo") && reading.next());
            r = TMaintenance::Compact(acc.Dm());
        }
        QVERIFY(!r);
        // A failed compaction is an Error, unlike the Warning of the network refusals.
        QCOMPARE(r.Kind, TMsgKind::Error);
        QCOMPARE(r.Message.section('\n', 0, 0), QStringLiteral("系统维护失败。"));
        // After the fixed first line the message carries further, non-empty detail.
        QVERIFY(r.Message.section('\n', 1).size() > 0);
        QCOMPARE(FileHash(file), before);
        QVERIFY(acc.Dm().Connected());
    }

    // tables is what the user ticks, emptied what must end with no rows, kept what must keep its
    // rows; ticking a bill header also empties its line table, as the second row shows.
    void initialisation_data() {
        QTest::addColumn<QStringList>("tables");
        QTest::addColumn<QStringList>("emptied");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("stock only") << QStringList{"StockInfo"} << QStringList{"StockInfo"}
                                    << QStringList{"CKJH", "CKJH_2", "SXCH", "SXCH_2"};
        QTest::newRow("bill header takes its lines") << QStringList{"CKJH"} << QStringList{"CKJH", "CKJH_2"}
                                                     << QStringList{"StockInfo", "SXCH", "SXCH_2"};
    }
    // Runs on every engine; each table starts with rows, so emptying it is observable.
    void initialisation() {
        QFETCH_GLOBAL(QString, engine);
        QFETCH(QStringList, tables);
        QFETCH(QStringList, emptied);
        QFETCH(QStringList, kept);
        TTestAccount acc(engine, true);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        for (const QString &t : emptied + kept)
            QVERIFY2(acc.Scalar("SELECT COUNT(*) FROM " + t).toInt() > 0, qPrintable(t));
        const QList<bool> ticked = Ticked(tables);
        QVERIFY(TMaintenance::CheckCleanSelection(ticked));
        const QStringList status = TMaintenance::Clean(acc.Dm(), ticked);
        for (int i = 0; i < status.size(); ++i)
            QCOMPARE(status[i], ticked[i] ? TMaintenance::Cleared : QString());
        for (const QString &t : emptied)
            QCOMPARE(acc.Scalar("SELECT COUNT(*) FROM " + t).toInt(), 0);
        for (const QString &t : kept)
            QVERIFY2(acc.Scalar("SELECT COUNT(*) FROM " + t).toInt() > 0, qPrintable(t));
    }

    void initialisationGoesOnAfterAFailure() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine, true);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        // Dropping the table makes the clean of its row fail while its neighbours still run.
        TQuery::ExecText(acc.Dm().ADOCon(), "DROP TABLE ZlSpKg");
        const QList<bool> ticked = Ticked({"ZlSpColor", "ZlSpKg", "ZlSpPinPai"});
        QStringList errors;
        const QStringList status = TMaintenance::Clean(acc.Dm(), ticked, &errors);
        const int kg = 4; // the row of ZlSpKg
        QCOMPARE(TMaintenance::CleanRows()[kg].Table, QStringLiteral("ZlSpKg"));
        // Rows 3 to 5 hold the three ticked tables, the failed one between the two cleared ones.
        QCOMPARE(status.mid(3, 3), (QStringList{TMaintenance::Cleared, TMaintenance::CleanFailed, TMaintenance::Cleared}));
        QVERIFY(!errors[kg].isEmpty());
        QCOMPARE(acc.Scalar("SELECT COUNT(*) FROM ZlSpPinPai").toInt(), 0);
        QCOMPARE(acc.Scalar("SELECT COUNT(*) FROM ZlSpColor").toInt(), 0);
        // No transaction is left open after the failure.
        QVERIFY(!acc.Dm().InTransaction());
    }

    void initialisationChoiceChecks() {
        QFETCH_GLOBAL(QString, engine);
        // Runs once, on the sqlite row, since nothing touches a database.
        if (engine != QLatin1String("sqlite"))
            QSKIP("no database involved");
        const TResult none = TMaintenance::CheckCleanSelection(Ticked({}));
        QVERIFY(!none);
        QCOMPARE(none.Message, QStringLiteral("至少要选中列表中的一个项目。"));
        QCOMPARE(none.Kind, TMsgKind::Warning);
        // Ticking SXCH without StockInfo draws a warning; ticking both, or an unrelated table,
        // draws none.
        QVERIFY(!TMaintenance::StockMismatchWarning(Ticked({"SXCH"})).isEmpty());
        QVERIFY(TMaintenance::StockMismatchWarning(Ticked({"SXCH", "StockInfo"})).isEmpty());
        QVERIFY(TMaintenance::StockMismatchWarning(Ticked({"ZlSpInfo"})).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestMaintenance)
#include "tst_Maintenance.moc"
