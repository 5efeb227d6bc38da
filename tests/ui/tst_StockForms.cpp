// The stock warning as the user meets it: from the menu, at start-up, and its export.
#include "TTestAccount.h"
#include "TUiTest.h"
#include "datastore/TMessages.h"
#include "datastore/TQuery.h"
#include "grid/TDBGrid.h"
#include "shell/TFormRegistry.h"
#include "stock/TfrmShowStockWarning.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

void RegisterStockForms();

using namespace TUiTest;

class TestStockForms : public QObject {
    Q_OBJECT
    TScriptedMessages FMsgs;
    std::unique_ptr<TTestAccount> FAcc;

    QStringList Shown() const {
        QStringList out;
        for (const TScriptedMessages::TShown &s : FMsgs.Shown)
            out << s.Kind + ":" + s.Text;
        return out;
    }

private slots:
    void initTestCase() {
        SetMessages(&FMsgs);
        RegisterStockForms();
    }
    void init() {
        FAcc = std::make_unique<TTestAccount>(QStringLiteral("sqlite"));
        QVERIFY2(FAcc->Ok(), qPrintable(FAcc->Error()));
        SignInAdmin(*FAcc);
        FMsgs.Shown.clear();
        FMsgs.Answers.clear();
    }
    void cleanup() { FAcc.reset(); }

    void nothingToWarnOf() {
        QVERIFY(TFormRegistry::Instance().Run("mmStockWarning"));
        QCOMPARE(Shown(), QStringList{"warning:当前还没有货品库存上下限报警。"});
        FMsgs.Shown.clear();
        bool shown = false;
        QTimer::singleShot(0, [&] {
            if (auto *d = qobject_cast<TfrmShowStockWarning *>(QApplication::activeModalWidget())) {
                shown = true;
                d->reject();
            }
        });
        QVERIFY(TFormRegistry::Instance().Run("StockWarningOnStart"));
        QApplication::processEvents();
        QVERIFY(!shown);
        QVERIFY(Shown().isEmpty());
    }

    void warningListsAndExports() {
        for (const char *sql : {"INSERT INTO ZlSpInfo (SpCode, SpName, ClassID, SpLow, SpHi) VALUES ('G1', '锤', 0, 10, 0)",
                                "INSERT INTO StockInfo (StockID, SpCode, SpCount) VALUES (1, 'G1', 3)"})
            TQuery::ExecText(FAcc->Dm().ADOCon(), sql);
        QTemporaryDir out;
        const QString file = out.filePath("库存警报");
        TfrmShowStockWarning::AskFile() = [&](QWidget *) { return TfrmBaseManager::TSaveChoice{file, false}; };
        TfrmShowStockWarning::OpenFile() = [](const QString &) {};
        for (const char *entry : {"mmStockWarning", "StockWarningOnStart"}) {
            int rows = -1;
            WhenModal<TfrmShowStockWarning>([&](TfrmShowStockWarning *d) {
                QCOMPARE(d->windowTitle(), QString("库存警报"));
                rows = d->Grid()->RowCount();
                if (QString(entry) == "mmStockWarning") {
                    FMsgs.Answers = {false};
                    QVERIFY(Press(d->findChild<QPushButton *>("btnExcel")));
                }
                QVERIFY(Press(d->findChild<QPushButton *>("btnClose")));
            });
            QVERIFY(TFormRegistry::Instance().Run(entry));
            QVERIFY2(rows == 1, qPrintable(Shown().join("|")));
        }
        QVERIFY(QFileInfo::exists(file + ".xls"));
        QCOMPARE(Shown(), QStringList{"ask:文件已经成功导出，是否现在打开该文件？"});
        // The layout is kept for the next opening.
        QVERIFY(QFileInfo::exists(FAcc->AppPath() + "GridDB/TfrmShowStockWarning.db"));
    }
};

QTEST_MAIN(TestStockForms)
#include "tst_StockForms.moc"
