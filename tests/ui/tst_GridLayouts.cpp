// The column layouts shipped in GridDB/: every grid window of the program has one, and on the
// demo company no shown column cuts a code, a date or an amount, with the program's own font.
#include "TTestAccount.h"
#include "shell/Tdm.h"
#include "datastore/TGlobals.h"
#include "datastore/TMessages.h"
#include "grid/TDBGrid.h"
#include "money/TfrmSelectBill.h"
#include "listing/TGridLayout.h"
#include "listing/TGridText.h"
#include "shell/TGridForms.h"
#include "shell/TfrmBase.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QHash>
#include <QHeaderView>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>

class TestGridLayouts : public QObject {
    Q_OBJECT
    TScriptedMessages FMsgs;
    std::unique_ptr<TTestAccount> FAcc;
    const QString FShipped = QStringLiteral(WMS_SOURCE_DIR "/programdir/GridDB/");

    // A date is shown whole when the column is as wide as its text and the cell's room: the
    // dates of the demo company's rows, and in a list the demo company leaves empty any date of a
    // date column (it gets rows later), unless the page fits its columns to each refresh's rows
    // itself (shipped: the widths the list was opened with, by field). Codes (a column named
    // …Code or …编号) and numbers are shown whole on the demo company's rows and in the footer.
    static void ShowsWhole(TDBGrid *grid, const QHash<QString, int> &shippedWidth) {
        static const QRegularExpression date(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}"));
        static const QRegularExpression code(QStringLiteral("(code|编号)$"), QRegularExpression::CaseInsensitiveOption);
        const QDateTime latest(QDate(2099, 12, 28), QTime(23, 58, 58));
        const QFontMetrics fm(grid->View()->font());
        const QHeaderView *h = grid->View()->horizontalHeader();
        const QStringList fields = grid->Source()->FieldNames();
        for (int c = 0; c < h->count(); ++c) {
            if (h->isSectionHidden(c))
                continue;
            QStringList texts;
            const TGridColKind kind = grid->ColumnKind(fields[c]);
            if (grid->RowCount() == 0 && (kind == TDBGrid::Date || kind == TDBGrid::DateTime) &&
                shippedWidth.value(fields[c].toLower()) == h->sectionSize(c))
                texts << TGridText::CellText(latest, kind, ActiveSession().Patterns());
            const bool whole = code.match(fields[c]).hasMatch() || kind == TDBGrid::Money ||
                               kind == TDBGrid::Price || kind == TDBGrid::Count;
            for (int r = 0; r < grid->RowCount(); ++r)
                if (const QString text = grid->DisplayText(r, c); date.match(text).hasMatch() || whole)
                    texts << text;
            if (whole)
                texts << grid->FooterText(c);
            for (const QString &text : texts)
                QVERIFY2(fm.horizontalAdvance(text) + TGridLayout::CellRoom <= h->sectionSize(c),
                         qPrintable(
                             QStringLiteral("%1: %2 in %3 px").arg(fields[c], text).arg(h->sectionSize(c))));
        }
    }

private slots:
    void initTestCase() {
        SetMessages(&FMsgs);
        // The program's font: widths are measured with it.
        if (const QString family = InstalledChineseFont(); !family.isEmpty()) {
            QFont f(family);
            f.setPointSize(10);
            QApplication::setFont(f);
        }
        FAcc = std::make_unique<TTestAccount>(QStringLiteral("sqlite"), /*demo=*/true);
        QVERIFY2(FAcc->Ok(), qPrintable(FAcc->Error()));
        ActiveSession().sUserCode = QStringLiteral("admin");
        ActiveSession().sUserName = QStringLiteral("超级管理员");
        // What assembly puts in a new program folder.
        QDir().mkpath(FAcc->AppPath() + "GridDB");
        for (const QString &f : QDir(FShipped).entryList({"*.db"}, QDir::Files))
            QVERIFY(QFile::copy(FShipped + f, FAcc->AppPath() + "GridDB/" + f));
    }
    void cleanupTestCase() { FAcc.reset(); }

    void shippedLayoutShowsCodesDatesAndAmounts_data() {
        QTest::addColumn<int>("index");
        const QList<TGridForm> forms = GridForms();
        QVERIFY(forms.size() > 40);
        for (int i = 0; i < forms.size(); ++i)
            QTest::newRow(qPrintable(forms[i].Label)) << i;
    }
    void shippedLayoutShowsCodesDatesAndAmounts() {
        QFETCH(int, index);
        std::unique_ptr<QWidget> form(GridForms()[index].Create());
        QVERIFY(form);
        form->resize(1280, 800);
        form->show();
        QCoreApplication::processEvents();
        if (form->findChildren<TDBGrid *>().isEmpty())
            QSKIP("a window without a list");
        TDBGrid *grid = OpenGrid(form.get());
        QVERIFY2(grid, qPrintable(FMsgs.LastText()));
        QVERIFY2(QFile::exists(FShipped + form->objectName() + ".db"),
                 qPrintable(form->objectName() + ": no layout in programdir/GridDB; run scripts/grid-layouts"));
        QList<TGridLayoutColumn> shipped;
        QVERIFY(TGridLayout::Read(FShipped + form->objectName() + ".db", shipped));
        QHash<QString, int> shippedWidth;
        for (const TGridLayoutColumn &c : shipped)
            shippedWidth.insert(c.Field.toLower(), c.Width);
        // A column the list has gained since the layouts were made would open at the bare width:
        // scripts/grid-layouts makes them again.
        for (const QString &field : grid->Source()->FieldNames())
            QVERIFY2(shippedWidth.contains(field.toLower()),
                     qPrintable(field + ": not in the shipped layout; run scripts/grid-layouts"));
        ShowsWhole(grid, shippedWidth);
        QVERIFY(!QTest::currentTestFailed());
        form->close();
    }

    // The bill selector of a receipt and a payment fits its columns to the partner's open bills.
    void billSelectorShowsCodesDatesAndAmounts_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("partner");
        QTest::newRow("receipt") << "OUT" << "KH001";
        QTest::newRow("payment") << "IN" << "GY001";
    }
    void billSelectorShowsCodesDatesAndAmounts() {
        QFETCH(QString, type);
        QFETCH(QString, partner);
        TfrmSelectBill s;
        s.FType = type;
        s.FCode = partner;
        s.show();
        QVERIFY(QTest::qWaitForWindowExposed(&s));
        QVERIFY(s.Grid()->RowCount() > 0);
        ShowsWhole(s.Grid(), {});
        QVERIFY(!QTest::currentTestFailed());
    }
};

QTEST_MAIN(TestGridLayouts)
#include "tst_GridLayouts.moc"
