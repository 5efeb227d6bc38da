// Printing to PDF: a purchase receipt of the demo company through the template beside the
// program, read back with pdftotext (a PDF that lost its Chinese text fails here), and a long list
// that runs over several pages.
#include "TTestAccount.h"
#include "shell/Tdm.h"
#include "datastore/Common.h"
#include "reports/TReportData.h"
#include "reports/TReportKinds.h"
#include "printing/TReportPrinter.h"
#include "datastore/TGlobals.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QDir>
#include <QTest>

namespace {

// WMS_SOURCE_DIR is a string literal, so it joins the folder literal at compile time. The result
// is the template beside the program in the source tree, not a copy.
QString Template(const QString &base) {
    return QStringLiteral(WMS_SOURCE_DIR "/programdir/Reports/") + base + QStringLiteral(".html");
}

// The text of every page, pages separated by form feeds.
QString PdfText(const QString &pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    // Waits up to 60 seconds. On a timeout or a nonzero exit the function returns a marker
    // containing pdftotext's stderr, so the callers' contains checks fail and print that marker.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("<pdftotext failed: %1>").arg(QString::fromLocal8Bit(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

int Pages(const QString &text) {
    // pdftotext ends each page with a form feed, so the count equals the page count. A one-page
    // PDF gives 1.
    return int(text.count(QLatin1Char('\f')));
}

// Each row's code is zero-padded to four digits, so List(200) ends with G0199. The list has the
// four stock columns with a constant name and price, and the quantity equals the row index.
TReportInput List(int rows) {
    TReportInput in;
    in.Detail.Name = ReportDetailName;
    in.Detail.Columns = {"商品编码", "商品名称", "库存数量", "库存金额"};
    for (int i = 0; i < rows; ++i)
        in.Detail.Rows << QVariantList{QString("G%1").arg(i, 4, 10, QLatin1Char('0')), "羊角锤",
                                       QVariant::fromValue(TDecimal::FromInt(i)), 12.5};
    // A list uses the same rows as master and detail. Only the master's name is changed after the
    // copy.
    in.Master = in.Detail;
    in.Master.Name = ReportMasterName;
    // The row count goes into the standard variables along with the active session.
    in.Variables = StandardReportVariables(ActiveSession(), rows);
    return in;
}

} // namespace

class TestReportPrinter : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // Every test here reads its PDF back through pdftotext, so without it the whole class is
        // skipped.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
    }

    void purchaseReceipt() {
        TTestAccount acc(QStringLiteral("sqlite"), true);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        // Reads the startup settings into ActiveSession, which supplies the company name expected
        // in the PDF.
        acc.Dm().StartupSettingsRead();
        QVERIFY(!ActiveSession().sCompanyName.isEmpty());
        const QString code = acc.Scalar("SELECT MIN(BillCode) FROM CKJH").toString();
        TReportInput in;
        QVERIFY(LoadBillReport(*Tdm::Instance(), *FindReportKind("btCKJH"), "SELECT * FROM CKJH", code, &in));
        const QString goods = in.Detail.Rows.first()[in.Detail.ColumnIndex("商品名称")].toString();
        TDecimal total;
        // The expected total adds up the 金额 column as TDecimal. SmallToBig of it must appear in
        // the printed text.
        for (const QVariantList &row : in.Detail.Rows)
            total += row[in.Detail.ColumnIndex("金额")].value<TDecimal>();

        const TReportTemplate tpl = TReportTemplate::FromFile(Template("采购进货"));
        QTemporaryDir dir;
        const QString pdf = dir.filePath("采购进货.pdf");
        QString error;
        QVERIFY2(WriteReportPdf(tpl.Render(in), tpl.Page(), pdf, &error), qPrintable(error));
        const QString text = PdfText(pdf);
        // Each of these must survive into the extracted text. Chinese text lost in the PDF fails
        // here.
        for (const QString &expected : {ActiveSession().sCompanyName, goods, SmallToBig(total), code})
            QVERIFY2(text.contains(expected), qPrintable(expected + " missing in:\n" + text));
        QCOMPARE(Pages(text), 1);
    }

    void longListRunsOverPages() {
        const TReportTemplate tpl = TReportTemplate::FromFile(Template("库存报表"));
        QTemporaryDir dir;
        QString error;
        QVERIFY2(WriteReportPdf(tpl.Render(List(5)), tpl.Page(), dir.filePath("short.pdf"), &error),
                 qPrintable(error));
        QVERIFY2(WriteReportPdf(tpl.Render(List(200)), tpl.Page(), dir.filePath("long.pdf"), &error),
                 qPrintable(error));
        QCOMPARE(Pages(PdfText(dir.filePath("short.pdf"))), 1);
        const QString longText = PdfText(dir.filePath("long.pdf"));
        const int pages = Pages(longText);
        // 200 rows must need more than two pages, while 5 rows above fit on one.
        QVERIFY2(pages > 2, qPrintable(QString::number(pages)));
        // The last line is printed, and every page carries its footer.
        QVERIFY(longText.contains("G0199"));
        // All whitespace is removed because the extracted footer can come out split by spaces or
        // line breaks. Page p of n must then read 第p页/共n页 on each page.
        const QString packed = QString(longText).remove(QRegularExpression("\\s"));
        for (int p = 1; p <= pages; ++p)
            QVERIFY2(packed.contains(QString("第%1页/共%2页").arg(p).arg(pages)),
                     qPrintable(QString::number(p)));
    }

    void unwritablePdf() {
        QString error;
        // A path inside a folder that does not exist must fail and fill in error.
        QVERIFY(!WriteReportPdf("<p>x</p>", TPageSetup(), "/nonexistent-folder/x.pdf", &error));
        QVERIFY(!error.isEmpty());
        // An existing file is replaced only by a complete one; no partial file is left.
        QTemporaryDir dir;
        const QString path = dir.filePath("again.pdf");
        QVERIFY(WriteReportPdf("<p>一</p>", TPageSetup(), path, &error));
        QVERIFY2(WriteReportPdf("<p>二</p><p>三</p>", TPageSetup(), path, &error), qPrintable(error));
        // After the second write only again.pdf remains in the folder, so no temporary or partial
        // file is left beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"again.pdf"});
    }
};

QTEST_MAIN(TestReportPrinter)
#include "tst_ReportPrinter.moc"
