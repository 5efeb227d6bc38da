// The main menu model, the home page's tokens and the decisions of closing and switching.
#include "datastore/TGlobals.h"
#include "datastore/TIniFile.h"
#include "shell/TMainMenu.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include "shell/TMaker.h"

#include <QTest>

using namespace TMainMenu;

// Tests of the menu catalogue, of the tokens the home pages link to, of the maker addresses and
// no-right messages, of switching the database kind and of the automatic backup; none of them
// opens a database or a window.
class TestMainMenu : public QObject {
    Q_OBJECT
private slots:
    // Walks Items() once in catalogue order, so both lists are compared in that order; an entry
    // can be a heading and hidden at once, as N6 shows.
    void menuFollowsTheCatalogue() {
        QStringList headings;
        QStringList hidden;
        for (const TItem &i : Items()) {
            if (i.Level == 0)
                headings << i.Name;
            if (i.Hidden)
                hidden << i.Name;
        }
        QCOMPARE(headings, (QStringList{"N38", "N15", "N7", "N20", "N31", "N6", "N8", "N57"}));
        QCOMPARE(hidden, (QStringList{"mmFeeClass", "mmBank", "N6", "N9"}));
        // A name not in the catalogue yields a default TItem, so a missing entry fails the
        // comparisons below instead of stopping the slot.
        auto find = [](const QString &n) {
            for (const TItem &i : Items())
                if (i.Name == n)
                    return i;
            return TItem{};
        };
        QCOMPARE(find("mmCKReport").HasChildren, true);
        QCOMPARE(find("mmGYSum").Level, 2);
        QCOMPARE(find("mmCKJH").Caption, QStringLiteral("采购收货入库管理"));
        QCOMPARE(find("mmCKJH").HasChildren, false); // its guarded buttons are not menu entries
    }

    // The action is stored as an int so it fits an int column; entry is the menu entry the address
    // opens, or empty for actions that open none.
    void homeTargets_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("entry");
        const int entry = int(THomeAction::MenuEntry);
        QTest::newRow("receipt") << "file:///opt/wms/nav/$ckjh$" << entry << "mmCKJH";
        QTest::newRow("movement, not exit") << "file:///nav/$spinout$" << entry << "mmInOutDetail";
        QTest::newRow("exit") << "$out$" << entry << "mmOut";
        QTest::newRow("exit page") << "file:///nav/sub7.html" << entry << "mmOut";
        // When an address holds two tokens, the earlier one decides, here the entry of $ckdb$.
        QTest::newRow("first token wins") << "$ckdb$$ckjh$" << entry << "mmCKDB";
        QTest::newRow("customer before class") << "$zlcustomclass$" << entry << "mmCustomClass";
        QTest::newRow("employee class") << "$zlemployeeclass$" << entry << "mmEmpClass";
        QTest::newRow("case of operMan") << "$operman$" << entry << "mmOperMan";
        QTest::newRow("feedback") << "$linkqz$" << int(THomeAction::Feedback) << "N26";
        QTest::newRow("manual") << "file:///nav/$help$" << entry << "N40";
        QTest::newRow("notepad") << "$notedpad$" << int(THomeAction::Notepad) << "";
        QTest::newRow("calculator") << "$cale$" << int(THomeAction::Calculator) << "";
        // An address with no known token that is not the exit page is simply navigated to.
        QTest::newRow("plain page") << "file:///nav/help.html" << int(THomeAction::Navigate) << "";
        // The maker's three addresses: the same the menu entries 官方网站, 专卖店 and 在线咨询 open.
        const int site = int(THomeAction::MakerSite);
        QTest::newRow("maker's site") << "$homepage$" << site << MakerAddressOf("N24");
        QTest::newRow("shop") << "$shop$" << site << MakerAddressOf("n9");
        QTest::newRow("chat") << "$qq$" << site << MakerAddressOf("QQQQ1");
    }
    // For MakerSite rows Entry carries the web address to open, not the name of a menu entry.
    void homeTargets() {
        QFETCH(QString, address);
        QFETCH(int, action);
        QFETCH(QString, entry);
        const THomeTarget t = HomeTarget(address);
        QCOMPARE(int(t.Action), action);
        QCOMPARE(t.Entry, entry);
    }

    // Joins the text of every html page under the source tree's programdir/nav and requires each
    // token to appear as an exact href value, naming the token on failure.
    void homePagesUseEveryToken() {
        QString html;
        const QDir nav(QStringLiteral(WMS_SOURCE_DIR "/programdir/nav"));
        for (const QString &f : nav.entryList({"*.html"})) {
            QFile file(nav.filePath(f));
            QVERIFY(file.open(QIODevice::ReadOnly));
            html += QString::fromUtf8(file.readAll());
        }
        for (const QString &token : HomeTokens())
            QVERIFY2(html.contains(QStringLiteral("href=\"") + token + QLatin1Char('"')), qPrintable(token));
        QCOMPARE(QStringList({MakerAddressOf("N24"), MakerAddressOf("N9"), MakerAddressOf("QQQQ1")}),
                 QStringList({TMaker::WebAddress, TMaker::ShopAddress, TMaker::ChatAddress}));
        // An entry that opens no maker address gets an empty string.
        QCOMPARE(MakerAddressOf("mmCKJH"), QString());
        // The two no-right texts differ only in a final full stop, so the message depends on the
        // entry asked for.
        QCOMPARE(NoRightMessage("mmCustomClass"), QStringLiteral("没有分配此权限"));
        QCOMPARE(NoRightMessage("mmBank"), QStringLiteral("没有分配此权限。"));
    }

    void switchKind() {
        QTemporaryDir dir;
        // The functions take the application folder with its trailing slash and append file names
        // to it directly.
        const QString app = dir.path() + "/";
        TIniFile ini(app + "SysSet.ini");
        ini.WriteString("SysSet", "MultiDB", "326");
        ini.WriteString("SysSet", "dbtype", "326");
        TResult r = SwitchDatabaseKind(app, true);
        QVERIFY(r.Ok);
        QCOMPARE(r.Message, QStringLiteral("已成功升级到网络版，请重新启动软件。"));
        QCOMPARE(ini.ReadSection("SysSet"), (QStringList{"MultiDB", "dbtype"})); // the existing key, in place
        // The section holds the key as dbtype, yet DBType reads 929, so keys are matched without
        // regard to case.
        QCOMPARE(ini.ReadInteger("SysSet", "DBType", 0), 929);
        r = SwitchDatabaseKind(app, false);
        QCOMPARE(r.Message, QStringLiteral("已成功转换为单机版，请重新启动软件。"));
        QCOMPARE(ini.ReadInteger("SysSet", "DBType", 0), 326);
        // The same two codes written to the ini file name the two kinds.
        QCOMPARE(StatusKind(326), QStringLiteral("单机版"));
        QCOMPARE(StatusKind(929), QStringLiteral("网络版"));
        // The text is a fixed prefix, the user name in brackets, then the role.
        QCOMPARE(StatusOperator("admin", QStringLiteral("超级管理员")), QStringLiteral("操作员：[admin]超级管理员"));
    }

    void autoBackup() {
        QTemporaryDir dir;
        const QString app = dir.path() + "/";
        QDir(dir.path()).mkpath("data");
        // The fixed time becomes the backup's file name, with the colons of the time written as
        // underscores, as the file opened below shows.
        const QDateTime at(QDate(2024, 3, 5), QTime(14, 7, 9));
        const QString fail = QStringLiteral("提示：自动备份帐套失败，请手工备份。");
        {
            // The account set's file is data/<name>.MDB under the application folder.
            QFile f(app + QStringLiteral("data/账套A.MDB"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("content");
        }
        QCOMPARE(AutoBackup(app, QStringLiteral("账套A"), at).Message, fail); // no Backup folder: not created
        QVERIFY(!QDir(app + "Backup").exists());
        QDir(dir.path()).mkpath("Backup");
        // Spaces around the account name are trimmed before the source file is looked for.
        QVERIFY(AutoBackup(app, QStringLiteral(" 账套A "), at).Ok);
        QFile copy(app + "Backup/2024-03-05 14_07_09.MDB");
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), QByteArray("content"));
        const TResult again = AutoBackup(app, QStringLiteral("账套A"), at); // never overwrites
        QCOMPARE(again.Kind, TMsgKind::Warning);
        QCOMPARE(again.Message, fail);
        // One second later the target name is new, so this failure comes from the missing source
        // file.
        QCOMPARE(AutoBackup(app, QStringLiteral("没有"), at.addSecs(1)).Message, fail);
        QCOMPARE(QDir(app + "Backup").entryList(QDir::Files).size(), 1); // no partial files left
    }
};

QTEST_GUILESS_MAIN(TestMainMenu)
#include "tst_MainMenu.moc"
