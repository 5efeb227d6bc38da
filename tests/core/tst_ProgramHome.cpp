// Which folder the program works in, and how a user's folder is seeded from an installed program
// folder: a fresh user, an upgrade over the user's own files, a program folder that keeps them.
#include "shell/TProgramHome.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

namespace {

using TFiles = QMap<QString, QString>; // relative path -> content
// Marks a file that must not exist in the user's folder; resolve() reads each expected key with
// after.value(key, Absent), so a missing file compares equal to this value.
const QString Absent = QStringLiteral("<absent>");

// An installed program folder of the newer version.
const TFiles Installed = {
    {"wms", "program"},
    {"data/diVezi.MDB", "template v2"},
    {"data/MultiDB.MDB", "registry: 默认账套"},
    {"data/默认账套.MDB", "demo company"},
    {"GridDB/TfrmSPCK.db", "shipped layout"},
    {"Reports/SPCK.rpt", "shipped template"},
    {"nav/index.html", "home v2"},
    {"help/index.html", "manual v2"},
    {"help/img/new.png", "new picture"},
    {"Excel/商品资料模板.xls", "import template v2"},
};

// Writes each relative path under root as a UTF-8 file, making its parent folders first; a failed
// open records a failure and returns from this helper.
void WriteFiles(const QString &root, const TFiles &files) {
    for (auto it = files.begin(); it != files.end(); ++it) {
        const QString path = root + "/" + it.key();
        // Nested keys such as help/img/new.png need every folder above them to exist before QFile
        // can create the file.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(it.value().toUtf8());
    }
}

// Collects every file under root, hidden ones included, keyed by its path relative to root:
// mid(root.size() + 1) drops the root and its slash, so root/data/x.MDB becomes data/x.MDB.
TFiles ReadFiles(const QString &root) {
    TFiles out;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        out.insert(file.mid(root.size() + 1), QString::fromUtf8(f.readAll()));
    }
    return out;
}

} // namespace

class TestProgramHome : public QObject {
    Q_OBJECT
private slots:
    // Each row sets whether the marker is installed, whether the program folder is read-only and
    // what the user's folder held. It also gives which folder Resolve must choose and the files
    // expected in it.
    void resolve_data() {
        QTest::addColumn<bool>("installed");    // the package's marker in the program folder
        QTest::addColumn<bool>("readOnly");     // the program folder not writable by the user
        QTest::addColumn<TFiles>("userBefore"); // the user's folder before the start
        QTest::addColumn<bool>("usesUserDir");
        QTest::addColumn<TFiles>("expected"); // files of the user's folder after it (Absent: no such file)

        // A fresh user gets every installed file except the program itself, which is expected to
        // stay out of the user's folder.
        TFiles fresh = Installed;
        fresh.remove("wms");
        fresh.insert("wms", Absent);
        QTest::newRow("fresh user: everything seeded, demo account set included")
            << true << false << TFiles{} << true << fresh;

        const TFiles mine = {
            {"data/diVezi.MDB", "template v1"},
            {"data/MultiDB.MDB", "registry: 默认账套, 分公司"},
            {"data/默认账套.MDB", "my company"},
            {"data/分公司.MDB", "branch"},
            {"GridDB/TfrmSPCK.db", "my layout"},
            {"help/index.html", "manual v1"},
            {"SysSet.ini", "[SysSet]\nAutoBackup=1"},
            {"Backup/默认账套20250101.bak", "backup"},
        };
        // Starts from the user's own files and overwrites only what the upgrade refreshes. The
        // diVezi template and help page become v2, and the missing nav, report, picture and Excel
        // files are added. Account sets, registry, layout, settings and backups keep the user's
        // content.
        TFiles upgraded = mine;
        upgraded.insert("data/diVezi.MDB", "template v2");
        upgraded.insert("help/index.html", "manual v2");
        upgraded.insert("help/img/new.png", "new picture");
        upgraded.insert("nav/index.html", "home v2");
        upgraded.insert("Reports/SPCK.rpt", "shipped template");
        upgraded.insert("Excel/商品资料模板.xls", "import template v2");
        QTest::newRow("upgrade: account sets, registry, layout and settings untouched; program files refreshed")
            << true << false << mine << true << upgraded;

        // The registry without the default set is kept, so its database stays absent, while the
        // missing grid layout is still seeded from the shipped one.
        QTest::newRow("a user who deleted the default account set does not get the demo back")
            << true << false << TFiles{{"data/MultiDB.MDB", "registry: 分公司"}, {"data/分公司.MDB", "branch"}} << true
            << TFiles{{"data/MultiDB.MDB", "registry: 分公司"}, {"data/分公司.MDB", "branch"},
                      {"data/默认账套.MDB", Absent}, {"GridDB/TfrmSPCK.db", "shipped layout"}};

        // With no marker and a writable program folder, the program folder is used and the user
        // folder is never created.
        QTest::newRow("writable program folder keeps its files; no user folder")
            << false << false << TFiles{} << false << TFiles{};

        // A read-only folder cannot be made so for root, who writes anywhere.
        if (geteuid() != 0)
            QTest::newRow("read-only program folder without the marker: the user's folder")
                << false << true << TFiles{} << true << TFiles{{"data/默认账套.MDB", "demo company"}};
    }

    // Builds a program folder and a user folder under one temporary directory, runs Resolve and
    // checks which folder it picked. It also checks that the program folder is unchanged, that the
    // expected files exist and that a second start is a no-op.
    void resolve() {
        QFETCH(bool, installed);
        QFETCH(bool, readOnly);
        QFETCH(TFiles, userBefore);
        QFETCH(bool, usesUserDir);
        QFETCH(TFiles, expected);
        QTemporaryDir tmp;
        const QString prog = tmp.path() + "/opt/" + TProgramHome::PackageName;
        const QString user = tmp.path() + "/home/.local/share/" + TProgramHome::PackageName;
        TFiles shipped = Installed;
        // The marker goes into shipped, so the unchanged-program-folder check below expects it
        // too.
        if (installed)
            shipped.insert(TProgramHome::SharedMarker, "");
        WriteFiles(prog, shipped);
        if (!userBefore.isEmpty())
            WriteFiles(user, userBefore);
        // Owner read and execute only: listing works, creating files does not.
        if (readOnly)
            QFile::setPermissions(prog, QFile::ReadOwner | QFile::ExeOwner);

        QString appPath;
        const TResult r = TProgramHome::Resolve(prog, user, &appPath);
        // Write permission comes back before any check can end the test, so the temporary
        // directory can still be removed.
        QFile::setPermissions(prog, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY2(r.Ok, qPrintable(r.Message));

        // The chosen folder is returned with a trailing slash.
        QCOMPARE(appPath, (usesUserDir ? user : prog) + "/");
        QCOMPARE(ReadFiles(prog), shipped); // the program folder is never written
        if (!usesUserDir) {
            QVERIFY(!QFileInfo::exists(user));
            return;
        }
        // Every working subfolder must exist even when no file lies in it, such as Backup for a
        // fresh user.
        for (const char *sub : {"data", "Backup", "GridDB", "Reports", "nav", "Excel", "help"})
            QVERIFY2(QFileInfo(user + "/" + sub).isDir(), sub);
        const TFiles after = ReadFiles(user);
        for (auto it = expected.begin(); it != expected.end(); ++it)
            QCOMPARE(after.value(it.key(), Absent), it.value());
        // The user's copies are theirs to write.
        QVERIFY(QFileInfo(user + "/data/diVezi.MDB").isWritable());

        // A second start changes nothing.
        QVERIFY(TProgramHome::Resolve(prog, user, &appPath).Ok);
        // Content and file set must both match the first run, so nothing is reseeded or
        // overwritten.
        QCOMPARE(ReadFiles(user), after);
    }
};

QTEST_GUILESS_MAIN(TestProgramHome)
#include "tst_ProgramHome.moc"
