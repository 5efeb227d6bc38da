// The system settings dialog and the server settings dialog: pages loaded, saved and re-read,
// refusals with the cursor on the field, and the radio buttons' effect on the server edit.
#include "TTestAccount.h"
#include "TUiTest.h"
#include "admin/TfrmNetConfig.h"
#include "admin/TfrmSysSet.h"
#include "datastore/TMessages.h"
#include "datastore/TQuery.h"
#include "shell/TFormRegistry.h"
#include "datastore/TGlobals.h"
#include "datastore/TIniFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace TUiTest;

namespace {

} // namespace

// Each test gets a fresh account and a fresh TScriptedMessages installed as the message sink.
// cleanup removes the sink before dropping the account, so no later message reaches a dead object.
class TestSysSetForms : public QObject {
    Q_OBJECT
    std::unique_ptr<TTestAccount> FAcc;
    TScriptedMessages FMsg;

    // SysSet.ini in the account's program folder. The decimals page and the system page write
    // their settings here.
    QString Ini() const { return FAcc->AppPath() + QStringLiteral("SysSet.ini"); }
    QString Key(const char *section, const char *key) {
        return TIniFile(Ini()).ReadString(QLatin1String(section), QLatin1String(key),
                                          QStringLiteral("<none>"));
    }

private slots:
    void init() {
        FAcc = std::make_unique<TTestAccount>(QStringLiteral("sqlite"));
        QVERIFY2(FAcc->Ok(), qPrintable(FAcc->Error()));
        // Reassigning drops the previous test's shown messages, scripted answers and files before
        // the sink is installed.
        FMsg = TScriptedMessages();
        SetMessages(&FMsg);
    }
    void cleanup() {
        SetMessages(nullptr);
        FAcc.reset();
    }

    // Checks the dialog's layout without showing it. There are three tabs with the first selected,
    // button captions with their & accelerators, and six system check boxes of which IfZeroStock
    // is present but hidden.
    void pagesAndControls() {
        TfrmSysSet form(FAcc->Dm());
        QCOMPARE(form.windowTitle(), QStringLiteral("系统设置"));
        auto *pages = Child<QTabWidget>(&form, "MainPage");
        QCOMPARE(pages->count(), 3);
        QCOMPARE(pages->tabText(0), QStringLiteral("企业信息设置"));
        QCOMPARE(pages->tabText(1), QStringLiteral("小数点设置"));
        QCOMPARE(pages->tabText(2), QStringLiteral("系统参数"));
        QCOMPARE(pages->currentIndex(), 0);
        QCOMPARE(Child<QPushButton>(&form, "btnSave")->text(), QStringLiteral("保存(&S)"));
        QCOMPARE(Child<QPushButton>(&form, "btnClose")->text(), QStringLiteral("关闭(&C)"));
        // Each company edit is looked up by name; the result is not used further.
        for (const char *name :
             {"edtName", "edtAddr", "edtMan", "edtPhone", "edtFax", "edtEmail", "edtYB", "edtURL", "edtNote"})
            Child<QLineEdit>(&form, name);
        QCOMPARE(Child<QLineEdit>(&form, "edtName")->maxLength(), 100);
        const QList<QPair<const char *, QString>> checks = {
            {"OutIfTip", "退出系统时不显示提示信息框"}, {"NoOutStock", "当商品库存小于等于零时不允许出库"},
            {"IfLogin", "记住上次登陆的用户名"},        {"AutoBackup", "退出系统时自动备份当前账套"},
            {"StartWarning", "启动商品库存警报"},       {"IfZeroStock", "不允许负库存"}};
        for (const auto &[name, text] : checks)
            QCOMPARE(Child<QCheckBox>(&form, name)->text(), text);
        QVERIFY(Child<QCheckBox>(&form, "IfZeroStock")->isHidden());
        // The three decimals lists hold 9 items, "0" to "8". The index equals the number of
        // decimals: index 2 is saved as "0.00", 3 as "0.000", 4 as "0.0000", and 0 as "0." (see
        // decimalsPage).
        for (const char *name : {"cbbPrice", "cbbCnt", "cbbMoney"}) {
            auto *combo = Child<QComboBox>(&form, name);
            QVERIFY(!combo->isEditable());
            QCOMPARE(combo->count(), 9);
            QCOMPARE(combo->itemText(8), QStringLiteral("8"));
        }
        // The note is matched by its exact text, including the line break.
        bool note = false;
        for (QLabel *l : form.findChildren<QLabel *>())
            note = note || l->text() == QStringLiteral(
                                            "提示：建议在系统正式开帐前设置好小数位数，使用过程中设置小数点\n"
                                            "位数会影响已录入单据的小数点位数。");
        QVERIFY(note);
    }

    void companyPage() {
        // The company name goes in as a bound parameter, and the postcode (CompanyYB) goes in
        // literally. The form must show both on opening.
        TQuery(FAcc->Dm().ADOCon(), "UPDATE ZlCompany SET CompanyName=:n, CompanyYB='215000'")
            .Bind("n", QStringLiteral("恒达五金"))
            .Exec();
        TfrmSysSet form(FAcc->Dm());
        // The form is shown and exposed, because the focus checks below need a window that can
        // hold focus.
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto *name = Child<QLineEdit>(&form, "edtName");
        QCOMPARE(name->text(), QStringLiteral("恒达五金"));
        QCOMPARE(Child<QLineEdit>(&form, "edtYB")->text(), QStringLiteral("215000"));
        auto *save = Child<QPushButton>(&form, "btnSave");
        // A name of spaces only is refused, though focus had been moved to edtAddr before saving.
        // The refusal is a warning with its caption, and it puts the cursor back in edtName.
        name->setText(QStringLiteral("  "));
        Child<QLineEdit>(&form, "edtAddr")->setFocus();
        save->click();
        QCOMPARE(FMsg.Shown.size(), 1);
        QCOMPARE(FMsg.Shown[0].Kind, QStringLiteral("warning"));
        QCOMPARE(FMsg.Shown[0].Caption, QStringLiteral("系统警告"));
        QCOMPARE(FMsg.LastText(), QStringLiteral("企业名称不能为空，这里将作为所有报表的标题信息打印。"));
        QVERIFY(name->hasFocus());
        // Surrounding spaces are trimmed on save: " 恒达五金公司 " is stored as "恒达五金公司". The postcode
        // the user never touched is written back unchanged.
        name->setText(QStringLiteral(" 恒达五金公司 "));
        Child<QLineEdit>(&form, "edtURL")->setText(QStringLiteral("www.hd.cn"));
        save->click();
        QCOMPARE(FMsg.Shown.last().Kind, QStringLiteral("info"));
        QCOMPARE(FMsg.Shown.last().Caption, QStringLiteral("友情提示"));
        QCOMPARE(FMsg.LastText(), QStringLiteral("保存成功。"));
        QCOMPARE(FAcc->Scalar("SELECT CompanyName FROM ZlCompany").toString(),
                 QStringLiteral("恒达五金公司"));
        QCOMPARE(FAcc->Scalar("SELECT CompanyUrl FROM ZlCompany").toString(), QStringLiteral("www.hd.cn"));
        QCOMPARE(FAcc->Scalar("SELECT CompanyYB FROM ZlCompany").toString(), QStringLiteral("215000"));
        // An unsaved change is gone after visiting another page.
        Child<QLineEdit>(&form, "edtAddr")->setText(QStringLiteral("未保存"));
        auto *pages = Child<QTabWidget>(&form, "MainPage");
        // Leaving the page and returning reloads it from the database. edtAddr was never saved, so
        // it comes back empty, and the saved name stays.
        pages->setCurrentIndex(2);
        pages->setCurrentIndex(0);
        QCOMPARE(Child<QLineEdit>(&form, "edtAddr")->text(), QString());
        QCOMPARE(name->text(), QStringLiteral("恒达五金公司"));
    }

    // The file created at start-up gives 0.00, 0. and 0.00, which are indices 2, 0 and 2.
    void decimalsPage() {
        TfrmSysSet form(FAcc->Dm());
        auto *pages = Child<QTabWidget>(&form, "MainPage");
        auto *price = Child<QComboBox>(&form, "cbbPrice");
        auto *count = Child<QComboBox>(&form, "cbbCnt");
        auto *money = Child<QComboBox>(&form, "cbbMoney");
        pages->setCurrentIndex(1);
        // The file start-up created: 0.00, 0., 0.00.
        QCOMPARE(price->currentIndex(), 2);
        QCOMPARE(count->currentIndex(), 0);
        QCOMPARE(money->currentIndex(), 2);
        // Typing does not choose.
        QTest::keyClick(price, Qt::Key_5);
        QCOMPARE(price->currentIndex(), 2);
        // Indices 3, 0 and 4 are saved as "0.000", "0." and "0.0000". This page's success text has
        // no final full stop, unlike the company page's.
        price->setCurrentIndex(3);
        count->setCurrentIndex(0);
        money->setCurrentIndex(4);
        Child<QPushButton>(&form, "btnSave")->click();
        QCOMPARE(FMsg.LastText(), QStringLiteral("保存成功"));
        QCOMPARE(FMsg.Shown.last().Kind, QStringLiteral("info"));
        QCOMPARE(Key("FloatSet", "PriceSet"), QStringLiteral("0.000"));
        QCOMPARE(Key("FloatSet", "CountSet"), QStringLiteral("0."));
        QCOMPARE(Key("FloatSet", "MoneySet"), QStringLiteral("0.0000"));
        // Not saved: discarded when the page is left.
        count->setCurrentIndex(5);
        pages->setCurrentIndex(0);
        pages->setCurrentIndex(1);
        QCOMPARE(count->currentIndex(), 0);
        QCOMPARE(price->currentIndex(), 3);
        QCOMPARE(Key("FloatSet", "CountSet"), QStringLiteral("0."));
        // Saving on the company page leaves the decimals alone.
        TfrmSysSet again(FAcc->Dm());
        Child<QComboBox>(&again, "cbbPrice")->setCurrentIndex(7);
        Child<QLineEdit>(&again, "edtName")->setText(QStringLiteral("公司"));
        Child<QPushButton>(&again, "btnSave")->click();
        QCOMPARE(Key("FloatSet", "PriceSet"), QStringLiteral("0.000"));
    }

    void systemPage() {
        // Written before the form opens, so the page loads IfLogin as checked.
        TIniFile(Ini()).WriteString("SysSet", "IfLogin", "1");
        TfrmSysSet form(FAcc->Dm());
        Child<QTabWidget>(&form, "MainPage")->setCurrentIndex(2);
        QVERIFY(Child<QCheckBox>(&form, "IfLogin")->isChecked());
        QVERIFY(!Child<QCheckBox>(&form, "OutIfTip")->isChecked());
        Child<QCheckBox>(&form, "IfLogin")->setChecked(false);
        Child<QCheckBox>(&form, "OutIfTip")->setChecked(true);
        Child<QCheckBox>(&form, "StartWarning")->setChecked(true);
        // Every check box is written as "1" or "0", including AutoBackup, which was not touched,
        // and the hidden IfZeroStock.
        Child<QPushButton>(&form, "btnSave")->click();
        QCOMPARE(FMsg.LastText(), QStringLiteral("保存成功"));
        QCOMPARE(Key("SysSet", "OutIfTip"), QStringLiteral("1"));
        QCOMPARE(Key("SysSet", "IfLogin"), QStringLiteral("0"));
        QCOMPARE(Key("SysSet", "StartWarning"), QStringLiteral("1"));
        QCOMPARE(Key("SysSet", "AutoBackup"), QStringLiteral("0"));
        QCOMPARE(Key("SysSet", "IfZeroStock"), QStringLiteral("0"));
        // A new form reads back what was saved.
        TfrmSysSet again(FAcc->Dm());
        Child<QTabWidget>(&again, "MainPage")->setCurrentIndex(2);
        QVERIFY(Child<QCheckBox>(&again, "OutIfTip")->isChecked());
        QVERIFY(Child<QCheckBox>(&again, "StartWarning")->isChecked());
        QVERIFY(!Child<QCheckBox>(&again, "IfLogin")->isChecked());
    }

    // RegisterAllForms makes both admin entries known. With the account dropped there is no data
    // module. Run still returns true, but it shows exactly one error, "打开窗体失败。", instead of the
    // dialog.
    void openWithoutDataModule() {
        RegisterAllForms();
        QVERIFY(TFormRegistry::Instance().HasAction("mmSysSet"));
        QVERIFY(TFormRegistry::Instance().HasAction("mmNetConn"));
        FAcc.reset(); // no data module
        QVERIFY(TFormRegistry::Instance().Run("mmSysSet"));
        QCOMPARE(FMsg.Shown.size(), 1);
        QCOMPARE(FMsg.Shown[0].Kind, QStringLiteral("error"));
        QCOMPARE(FMsg.LastText(), QStringLiteral("打开窗体失败。"));
    }

    void serverDialog() {
        QTemporaryDir dir;
        const QString app = dir.path() + QLatin1Char('/');
        TfrmNetConfig form(app);
        QCOMPARE(form.windowTitle(), QStringLiteral("服务器配置程序"));
        auto *local = Child<QRadioButton>(&form, "btnLocal");
        auto *net = Child<QRadioButton>(&form, "btnNet");
        auto *ip = Child<QLineEdit>(&form, "edtIP");
        auto *port = Child<QLineEdit>(&form, "edtPort");
        auto *user = Child<QLineEdit>(&form, "edtName");
        auto *pwd = Child<QLineEdit>(&form, "edtPwd");
        QCOMPARE(local->text(), QStringLiteral("登陆到本机"));
        QCOMPARE(net->text(), QStringLiteral("登陆到其它服务器"));
        QCOMPARE(Child<QPushButton>(&form, "btnSave")->text(), QStringLiteral("保存(&Y)"));
        QCOMPARE(Child<QPushButton>(&form, "btnCancel")->text(), QStringLiteral("取消(&C)"));
        QCOMPARE(pwd->echoMode(), QLineEdit::Password);
        // Defaults without a file.
        QVERIFY(local->isChecked());
        QCOMPARE(ip->text(), QStringLiteral("127.0.0.1"));
        QCOMPARE(port->text(), QStringLiteral("5432"));
        QCOMPARE(user->text(), QStringLiteral("wms"));
        QCOMPARE(pwd->text(), QString());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The radio buttons set the server edit.
        net->click();
        QCOMPARE(ip->text(), QString());
        ip->setText(QStringLiteral("db.example.cn"));
        local->click();
        QCOMPARE(ip->text(), QStringLiteral("127.0.0.1"));
        net->click();
        // Refusals keep the dialog open and write nothing.
        auto *save = Child<QPushButton>(&form, "btnSave");
        // Fields are checked in order: server, port, user name. Each refusal shows a 系统警告 warning,
        // puts the cursor in that field, keeps the dialog open and writes no file.
        save->click();
        QCOMPARE(FMsg.LastText(), QStringLiteral("服务器名或IP地址不能为空。"));
        QCOMPARE(FMsg.Shown.last().Caption, QStringLiteral("系统警告"));
        QVERIFY(ip->hasFocus());
        // Surrounding spaces are trimmed, so the saved ServerIP is "db.example.cn".
        ip->setText(QStringLiteral(" db.example.cn "));
        port->clear();
        save->click();
        QCOMPARE(FMsg.LastText(), QStringLiteral("请输入服务器端口号。"));
        QVERIFY(port->hasFocus());
        port->setText(QStringLiteral("6543"));
        user->setText(QStringLiteral(" "));
        save->click();
        QCOMPARE(FMsg.LastText(), QStringLiteral("数据库用户名不能为空。默认为：wms"));
        QVERIFY(user->hasFocus());
        QVERIFY(form.isVisible());
        QVERIFY(!QFile::exists(app + "SysSet.ini"));
        user->setText(QStringLiteral("wms"));
        pwd->setText(QStringLiteral("secret"));
        // A save that passes every check shows an info message, accepts the dialog and writes the
        // Servercfg section. LinkFlag "2" goes with the other-server button.
        save->click();
        QCOMPARE(FMsg.Shown.last().Kind, QStringLiteral("info"));
        QCOMPARE(FMsg.LastText(), QStringLiteral("服务器配置信息保存成功，请重新启动本软件。"));
        QCOMPARE(form.result(), int(QDialog::Accepted));
        TIniFile ini(app + "SysSet.ini");
        QCOMPARE(ini.ReadString("Servercfg", "LinkFlag", ""), QStringLiteral("2"));
        QCOMPARE(ini.ReadString("Servercfg", "ServerIP", ""), QStringLiteral("db.example.cn"));
        QCOMPARE(ini.ReadString("Servercfg", "ServerPort", ""), QStringLiteral("6543"));
        QCOMPARE(ini.ReadString("Servercfg", "LoginNetName", ""), QStringLiteral("wms"));
        QCOMPARE(ini.ReadString("Servercfg", "PWD", ""), QStringLiteral("secret"));
        // Shown again: the saved values, the other-server button, the name not cleared.
        TfrmNetConfig again(app);
        QVERIFY(Child<QRadioButton>(&again, "btnNet")->isChecked());
        QCOMPARE(Child<QLineEdit>(&again, "edtIP")->text(), QStringLiteral("db.example.cn"));
        QCOMPARE(Child<QLineEdit>(&again, "edtPwd")->text(), QStringLiteral("secret"));
        // Cancel writes nothing.
        Child<QLineEdit>(&again, "edtPort")->setText(QStringLiteral("1"));
        // Cancel rejects the dialog and writes nothing: the port edited to 1 is not saved, and the
        // file keeps 6543.
        Child<QPushButton>(&again, "btnCancel")->click();
        QCOMPARE(again.result(), int(QDialog::Rejected));
        QCOMPARE(ini.ReadString("Servercfg", "ServerPort", ""), QStringLiteral("6543"));
    }

    // The encryption rows: the modes in words and by value, the CA file through the file dialog
    // (kept relative inside the program folder), refusals on the control, an unknown value shown.
    void serverDialogEncryption() {
        QTemporaryDir dir;
        const QString app = dir.path() + QLatin1Char('/');
        // Two empty certificate files are made: one inside the program folder at certs/ca.crt, one
        // outside it beside the temporary folder. Each QFile closes at the end of its loop pass.
        QVERIFY(QDir(app).mkpath(QStringLiteral("certs")));
        for (const QString &file : QStringList{app + "certs/ca.crt", dir.path() + "-ca.crt"}) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        TfrmNetConfig form(app);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto *mode = Child<QComboBox>(&form, "cbSSLMode");
        auto *cert = Child<QLineEdit>(&form, "edtSSLRootCert");
        auto *browse = Child<QPushButton>(&form, "btnSSLRootCert");
        auto *save = Child<QPushButton>(&form, "btnSave");
        QStringList labels;
        for (int i = 0; i < mode->count(); ++i)
            labels << mode->itemText(i);
        QCOMPARE(labels, (QStringList{"不加密 (disable)", "尽量加密 (prefer)", "必须加密 (require)",
                                      "加密并验证服务器 (verify-full)"}));
        QCOMPARE(mode->currentText(), QStringLiteral("尽量加密 (prefer)"));
        QCOMPARE(cert->text(), QString());
        QCOMPARE(mode->accessibleName(), QStringLiteral("加密方式"));
        QCOMPARE(cert->accessibleName(), QStringLiteral("CA证书文件"));

        // Chosen outside the program folder: the whole path; inside: relative to it.
        FMsg.Files = {dir.path() + "-ca.crt"};
        QVERIFY(Press(browse));
        QCOMPARE(cert->text(), dir.path() + "-ca.crt");
        FMsg.Files = {app + "certs/ca.crt"};
        QVERIFY(Press(browse));
        QCOMPARE(cert->text(), QStringLiteral("certs/ca.crt"));
        // A cancelled dialog keeps what was there.
        QVERIFY(Press(browse));
        QCOMPARE(cert->text(), QStringLiteral("certs/ca.crt"));

        mode->setFocus();
        // End selects the last mode, verify-full.
        QTest::keyClick(mode, Qt::Key_End);
        QCOMPARE(mode->currentText(), QStringLiteral("加密并验证服务器 (verify-full)"));
        cert->setText(QStringLiteral("certs/none.crt"));
        QVERIFY(Press(save));
        // A relative path is resolved against the program folder when checked. The message names
        // app plus "certs/none.crt", the cursor returns to the certificate edit, and no file is
        // written.
        QCOMPARE(FMsg.LastText(), QStringLiteral("CA证书文件“%1certs/none.crt”不存在。").arg(app));
        QVERIFY(cert->hasFocus());
        QVERIFY(!QFile::exists(app + "SysSet.ini"));
        cert->setText(QStringLiteral("certs/ca.crt"));
        QVERIFY(Press(save));
        QCOMPARE(FMsg.LastText(), QStringLiteral("服务器配置信息保存成功，请重新启动本软件。"));
        TIniFile ini(app + "SysSet.ini");
        QCOMPARE(ini.ReadString("Servercfg", "SSLMode", ""), QStringLiteral("verify-full"));
        QCOMPARE(ini.ReadString("Servercfg", "SSLRootCert", ""), QStringLiteral("certs/ca.crt"));

        TfrmNetConfig again(app);
        QCOMPARE(Child<QComboBox>(&again, "cbSSLMode")->currentText(),
                 QStringLiteral("加密并验证服务器 (verify-full)"));
        QCOMPARE(Child<QLineEdit>(&again, "edtSSLRootCert")->text(), QStringLiteral("certs/ca.crt"));

        // A value written by hand that the program does not know: shown as such, and saving it
        // is refused by name until another mode is chosen.
        ini.WriteString("Servercfg", "SSLMode", "verify-ca");
        TfrmNetConfig odd(app);
        odd.show();
        QVERIFY(QTest::qWaitForWindowExposed(&odd));
        auto *oddMode = Child<QComboBox>(&odd, "cbSSLMode");
        QCOMPARE(oddMode->currentText(), QStringLiteral("无效的设置 (verify-ca)"));
        QVERIFY(Press(Child<QPushButton>(&odd, "btnSave")));
        QCOMPARE(
            FMsg.LastText(),
            QStringLiteral("加密方式 SSLMode=“verify-ca”无效，只能是 disable（不加密）、"
                           "prefer（尽量加密）、require（必须加密）或 verify-full（加密并验证服务器）。"));
        QVERIFY(oddMode->hasFocus());
        QCOMPARE(ini.ReadString("Servercfg", "SSLMode", ""), QStringLiteral("verify-ca"));
        QTest::keyClick(oddMode, Qt::Key_Home);
        QCOMPARE(oddMode->currentText(), QStringLiteral("不加密 (disable)"));
        QVERIFY(Press(Child<QPushButton>(&odd, "btnSave")));
        QCOMPARE(ini.ReadString("Servercfg", "SSLMode", ""), QStringLiteral("disable"));
    }
};

QTEST_MAIN(TestSysSetForms)
#include "tst_SysSetForms.moc"
