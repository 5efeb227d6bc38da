// Every dialog's buttons on the demo company: in a button box, in the order the users know
// whatever way the desktop orders a box (Windows and the generic desktops, KDE, GNOME each
// place a box's buttons by their roles, and differently), with the default button the dialog
// chose and no other.
#include "TTestAccount.h"
#include "TUiTest.h"
#include "admin/TfrmCleanData.h"
#include "admin/TfrmEditUser.h"
#include "admin/TfrmModPwd.h"
#include "admin/TfrmNetConfig.h"
#include "admin/TfrmSysSet.h"
#include "basedata/TfrmClassSelect.h"
#include "basedata/TfrmEditSp.h"
#include "basedata/TfrmExcelToSp.h"
#include "basedata/TfrmPickList.h"
#include "basedata/TfrmSelectSp.h"
#include "datastore/TGlobals.h"
#include "datastore/TMessages.h"
#include "money/TfrmSelectBill.h"
#include "money/TfrmSelectFee.h"
#include "periphery/TfrmAbout.h"
#include "periphery/TfrmMail.h"
#include "printing/TfrmReport.h"
#include "shell/TAccountSets.h"
#include "shell/TfrmAddDB.h"
#include "shell/TfrmFindPwd.h"
#include "shell/TfrmLogin.h"
#include "shell/TfrmModWenTi.h"
#include "shell/TfrmSelectDB.h"
#include "stock/TfrmShowStockWarning.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleFactory>
#include <QTest>
#include <memory>

using namespace TUiTest;

namespace {

// The program's style with the desktop's way of ordering a button box put in.
class TBoxOrderStyle : public QProxyStyle {
public:
    // Wraps a newly created Fusion style, so all drawing and every other hint come from Fusion.
    // Only the button-box layout hint is replaced, by layout, which is one of the QDialogButtonBox
    // layout values listed in buttonsInTheirOrder_data.
    explicit TBoxOrderStyle(int layout)
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))), FLayout(layout) {}
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *data) const override {
        // A QDialogButtonBox asks its style for SH_DialogButtonLayout when it places its buttons
        // by role. Answering with FLayout makes every box lay out as that desktop would, whatever
        // desktop the test runs on.
        return hint == SH_DialogButtonLayout ? FLayout : QProxyStyle::styleHint(hint, option, widget, data);
    }

private:
    int FLayout;
};

// Mail sender that returns success for any settings and body and does nothing else, so TfrmMail
// can be constructed here.
struct TNoMail : TFeedbackMail::ISender {
    TResult Send(const TFeedbackMail::TSettings &, const QByteArray &) override { return TResult::Success(); }
};

} // namespace

// Each data row builds one dialog under one desktop's box ordering. It then checks that the listed
// buttons sit in a button box in that order, and that only the expected push button is the
// default.
class TestDialogButtons : public QObject {
    Q_OBJECT
    TScriptedMessages FMsgs;
    // A fresh account for each test function, made in init and dropped in cleanup. The dialogs
    // that take a Tdm or the program path get them from it.
    std::unique_ptr<TTestAccount> FAcc;
    // Needed only by TfrmAddDB. It is built on the account's program path, so cleanup resets it
    // before FAcc.
    std::unique_ptr<TAccountSets> FSets;
    // Passed by reference to TfrmMail. As a member it lives as long as the test object, so it
    // outlives every dialog.
    TNoMail FMail;

    // Turns a row's form name into a newly constructed dialog, passing each one the arguments its
    // constructor needs. An unknown name yields nullptr, which buttonsInTheirOrder stops on with
    // QVERIFY. The caller then requires the dialog's objectName to equal that same name.
    std::unique_ptr<QDialog> Create(const QString &form) {
        Tdm &dm = FAcc->Dm();
        const QString app = FAcc->AppPath();
        if (form == "TfrmEditSp")
            return std::make_unique<TfrmEditSp>();
        if (form == "frmLogin")
            return std::make_unique<TfrmLogin>();
        if (form == "frmFindPwd")
            return std::make_unique<TfrmFindPwd>();
        if (form == "frmModWenTi")
            return std::make_unique<TfrmModWenTi>();
        if (form == "TfrmAddDB")
            return std::make_unique<TfrmAddDB>(*FSets);
        if (form == "TfrmSelectDB")
            return std::make_unique<TfrmSelectDB>(app, DBTypeAccess);
        if (form == "TfrmModPWD")
            return std::make_unique<TfrmModPWD>();
        if (form == "TfrmEditUser")
            return std::make_unique<TfrmEditUser>();
        if (form == "TfrmNetConfig")
            return std::make_unique<TfrmNetConfig>(app);
        if (form == "TfrmSysSet")
            return std::make_unique<TfrmSysSet>(dm);
        if (form == "TfrmCleanData")
            return std::make_unique<TfrmCleanData>(dm);
        if (form == "TfrmSelectSp")
            return std::make_unique<TfrmSelectSp>();
        if (form == "TfrmSelectFee")
            return std::make_unique<TfrmSelectFee>();
        if (form == "TfrmSelectBill") {
            // The type and partner code are set as fields before the dialog is returned, and so
            // before it is shown.
            auto s = std::make_unique<TfrmSelectBill>();
            s->FType = QStringLiteral("IN");
            s->FCode = QStringLiteral("GY001");
            return s;
        }
        if (form == "TfrmClassSelect")
            return std::make_unique<TfrmClassSelect>();
        if (form == "TfrmGroup") {
            // The row is named TfrmGroup but builds a TfrmPickList with Prepare(1) already called.
            // The objectName comparison in buttonsInTheirOrder therefore requires the prepared
            // list to carry the name TfrmGroup.
            auto list = std::make_unique<TfrmPickList>();
            list->Prepare(1);
            return list;
        }
        if (form == "TfrmExcelToSp")
            return std::make_unique<TfrmExcelToSp>(dm);
        if (form == "TfrmMail")
            return std::make_unique<TfrmMail>(FMail, TFeedbackMail::TSettings());
        if (form == "TfrmAbout")
            return std::make_unique<TfrmAbout>();
        if (form == "TfrmReport")
            return std::make_unique<TfrmReport>();
        if (form == "TfrmShowStockWarning")
            return std::make_unique<TfrmShowStockWarning>();
        return nullptr;
    }

private slots:
    // Message boxes go to the scripted messages for the whole run, not to real windows.
    void initTestCase() { SetMessages(&FMsgs); }
    void init() {
        // A new sqlite demo account for every row, signed in as admin, so no row sees another
        // row's changes.
        FAcc = std::make_unique<TTestAccount>(QStringLiteral("sqlite"), true);
        QVERIFY2(FAcc->Ok(), qPrintable(FAcc->Error()));
        SignInAdmin(*FAcc);
        FSets = std::make_unique<TAccountSets>(FAcc->AppPath(), DBTypeAccess);
    }
    void cleanup() {
        // QApplication owns the style set by the row, and setting Fusion again deletes it. FSets
        // is reset before FAcc, the reverse of the order init built them.
        QApplication::setStyle(QStringLiteral("Fusion"));
        FSets.reset();
        FAcc.reset();
    }

    // One row per desktop for each case: 3 desktops times 21 cases gives 63 rows, named like
    // "frmLogin, kde".
    void buttonsInTheirOrder_data() {
        QTest::addColumn<int>("desktop");
        QTest::addColumn<QString>("form");
        QTest::addColumn<QStringList>("buttons"); // left to right, or top to bottom in a column
        QTest::addColumn<bool>("column");
        // The dialog's own default; a dialog whose buttons keep Qt's automatic default gets the
        // first of them after the focused control when it opens.
        QTest::addColumn<QString>("defaultButton");
        struct TCase {
            const char *Form;
            QStringList Buttons;
            // False means buttons run left to right and x positions are compared. True means a
            // column, compared by y.
            bool Column = false;
            const char *Default = "";
        };
        const QList<TCase> cases{
            {"TfrmEditSp", {"btnAdd", "btnSave", "btnClose"}},
            {"frmLogin", {"btnLogin", "btnExit"}, false, "btnLogin"},
            {"frmFindPwd", {"btnOK", "btnClose"}},
            {"frmModWenTi", {"btnOK", "btnClose"}},
            {"TfrmAddDB", {"btnOK", "btnCancel"}},
            {"TfrmSelectDB", {"btnIn", "btnNew", "btnDel", "btnMod", "btnClose"}, true, "btnIn"},
            {"TfrmModPWD", {"btnSave", "btnClose"}},
            {"TfrmEditUser", {"btnSave", "btnClose"}},
            {"TfrmNetConfig", {"btnSave", "btnCancel"}},
            {"TfrmSysSet", {"btnSave", "btnClose"}},
            {"TfrmCleanData", {"btnYes", "btnClose"}, false, "btnYes"},
            {"TfrmSelectSp", {"btnFind", "btnSelect", "btnAddSp", "btnOut"}},
            {"TfrmSelectFee", {"btnSelect", "btnClose"}},
            {"TfrmSelectBill", {"btnSelect", "btnClose"}},
            {"TfrmClassSelect", {"btnYes", "btnNo"}, true},
            {"TfrmGroup", {"btnAdd", "btnMod", "btnDel", "btnClose"}, true},
            {"TfrmExcelToSp", {"btnYes", "btnClose", "btnHelp"}, false, "btnExcel"},
            {"TfrmMail", {"btnSend", "btnClose"}, false, "btnSend"},
            {"TfrmAbout", {"btnOK"}, false, "btnOK"},
            {"TfrmReport", {"btnOK", "btnClose"}, false, "btnOK"},
            {"TfrmShowStockWarning", {"btnExcel", "btnClose"}, false, "btnExcel"},
        };
        const QList<QPair<const char *, int>> desktops{{"windows", QDialogButtonBox::WinLayout},
                                                       {"kde", QDialogButtonBox::KdeLayout},
                                                       {"gnome", QDialogButtonBox::GnomeLayout}};
        // The desktop loop is outermost, so the rows come grouped by desktop.
        for (const auto &[desktop, layout] : desktops)
            for (const TCase &c : cases)
                QTest::addRow("%s, %s", c.Form, desktop) << layout << QString::fromLatin1(c.Form) << c.Buttons
                                                         << c.Column << QString::fromLatin1(c.Default);
    }
    void buttonsInTheirOrder() {
        QFETCH(int, desktop);
        QFETCH(QString, form);
        QFETCH(QStringList, buttons);
        QFETCH(bool, column);
        QFETCH(QString, defaultButton);
        // The style must be in place before the dialog is created, so that its button boxes use
        // this desktop's order when they lay out.
        QApplication::setStyle(new TBoxOrderStyle(desktop));
        std::unique_ptr<QDialog> dlg = Create(form);
        QVERIFY(dlg);
        QCOMPARE(dlg->objectName(), form);
        dlg->show();
        // Waiting until the window is exposed lets the layout settle before any position is read.
        QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
        QVERIFY(dlg->isVisible());
        // Each position must be strictly greater than the one before, starting from -1. With x
        // values 10, 95, 180 the check passes. If two buttons share an x, or one comes before its
        // predecessor, the row fails and names that button.
        int last = -1;
        for (const QString &name : buttons) {
            auto *b = Child<QPushButton>(dlg.get(), qPrintable(name));
            QVERIFY2(b->isVisible(), qPrintable(name));
            // The button must sit directly in a button box, since only a box reorders its buttons
            // by desktop.
            QVERIFY2(qobject_cast<QDialogButtonBox *>(b->parentWidget()), qPrintable(name));
            // The positions are mapped into the dialog's coordinates. A button's own pos is
            // relative to its box, so this lets buttons be compared across the whole dialog.
            const QPoint at = b->mapTo(dlg.get(), QPoint(0, 0));
            const int position = column ? at.y() : at.x();
            QVERIFY2(position > last, qPrintable(name));
            last = position;
        }
        // Every push button of the dialog is checked, not only the listed ones. For example,
        // TfrmExcelToSp's default btnExcel is not among its ordered buttons.
        for (QPushButton *b : dlg->findChildren<QPushButton *>())
            QVERIFY2(b->isDefault() == (b->objectName() == defaultButton), qPrintable(b->objectName()));
    }
};

QTEST_MAIN(TestDialogButtons)
#include "tst_DialogButtons.moc"
