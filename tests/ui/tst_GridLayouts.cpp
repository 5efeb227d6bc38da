// The column layouts shipped in GridDB/: every grid window of the program has one, and on the
// demo company no shown column cuts a date, with the program's own font.
#include "TTestAccount.h"
#include "shell/Tdm.h"
#include "datastore/TGlobals.h"
#include "datastore/TMessages.h"
#include "grid/TDBGrid.h"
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

    void shippedLayoutFitsDates_data() {
        QTest::addColumn<int>("index");
        const QList<TGridForm> forms = GridForms();
        QVERIFY(forms.size() > 40);
        for (int i = 0; i < forms.size(); ++i)
            QTest::newRow(qPrintable(forms[i].Label)) << i;
    }
    void shippedLayoutFitsDates() {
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
        // A date is shown whole when the column is as wide as its text and the cell's room: the
        // dates of the demo company's rows, and in a list the demo company leaves empty any date
        // of a date column (it gets rows later), unless the page fits its columns to each
        // refresh's rows itself.
        static const QRegularExpression date(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}"));
        const QDateTime latest(QDate(2099, 12, 28), QTime(23, 58, 58));
        const QFontMetrics fm(grid->View()->font());
        const QHeaderView *h = grid->View()->horizontalHeader();
        const QStringList fields = grid->Source()->FieldNames();
        for (int c = 0; c < h->count(); ++c) {
            if (h->isSectionHidden(c))
                continue;
            QStringList dates;
            const TGridColKind kind = grid->ColumnKind(fields[c]);
            if (grid->RowCount() == 0 && (kind == TDBGrid::Date || kind == TDBGrid::DateTime) &&
                shippedWidth.value(fields[c].toLower()) == h->sectionSize(c))
                dates << TGridText::CellText(latest, kind, ActiveSession().Patterns());
            for (int r = 0; r < grid->RowCount(); ++r)
                if (const QString text = grid->DisplayText(r, c); date.match(text).hasMatch())
                    dates << text;
            for (const QString &text : dates)
                QVERIFY2(fm.horizontalAdvance(text) + TGridLayout::CellRoom <= h->sectionSize(c),
                         qPrintable(
                             QStringLiteral("%1: %2 in %3 px").arg(fields[c], text).arg(h->sectionSize(c))));
        }
        form->close();
    }
};

QTEST_MAIN(TestGridLayouts)
#include "tst_GridLayouts.moc"
