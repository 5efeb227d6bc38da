// The report templates: what a template expands to for a small bill (compared with saved files),
// expressions and bands one by one, the page set-up, and every fault a template can have.
#include "datastore/Common.h"
#include "shell/Tdm.h"
#include "reports/TReportTemplate.h"
#include "datastore/TGlobals.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Parses the text and dereferences the result without a check, so it only takes valid decimal
// literals. Wrapping a TDecimal rather than a double lets the templates print amounts exactly as
// stored, e.g. "1234.5" and not "1234.5000" or a binary fraction.
QVariant Dec(const char *text) {
    return QVariant::fromValue(*TDecimal::Parse(QString::fromLatin1(text)));
}
// A default QVariant, which is null. Cells holding it render as nothing, as the "null is empty"
// and Fmt/IIF rows below rely on.
const QVariant Null;

// A purchase receipt of three lines totalling 1234.5, with a supplier name that needs escaping.
TReportInput Bill(int lines = 3) {
    // Every call starts from a fresh session and globals, so a company name or phone set by an
    // earlier row cannot leak into the next one. Resetting must come before the two assignments,
    // or they would be wiped.
    ResetGlobals();
    ResetSession();
    ActiveSession().sCompanyName = QStringLiteral("苏州恒达五金贸易有限公司");
    ActiveSession().sCompanyPhone = QStringLiteral("0512-65881234");
    TReportInput in;
    in.Master.Name = ReportMasterName;
    in.Master.Columns = {"BillCode", "dDate", "TheUnit", "BillMoney", "JhNote", "单据编号", "原始单号(外)"};
    // The values follow the column order above. BillMoney 1234.5 equals 285 + 160 + 789.5, the
    // detail amounts. TheUnit holds <, > and &, which the escaping rows check.
    in.Master.Rows = {{"JH.20240305-00001", "2024-03-05 00:00:00", "上海<精工>&五金", Dec("1234.5"), Null,
                       "JH.20240305-00001", "PO-7"}};
    in.Detail.Name = ReportDetailName;
    in.Detail.Columns = {"商品名称", "数量", "单价", "金额", "备注", "序号"};
    // Totals of the three rows are 数量 17.5, 单价 376.3, 金额 1234.5 and 序号 6. These are the figures
    // the "sums of numeric columns only" row expects.
    const QList<QVariantList> rows = {{"钢丝钳", Dec("10"), Dec("28.5"), Dec("285"), Null, 1},
                                      {"活动扳手", Dec("5"), Dec("32"), Dec("160"), "含税", 2},
                                      {"钢卷尺", Dec("2.5"), Dec("315.8"), Dec("789.5"), Null, 3}};
    // Rows repeat in turn through i % 3. So 12 lines give rows 0,1,2,0,1,2,… and 0 lines give an
    // empty detail set.
    for (int i = 0; i < lines; ++i)
        in.Detail.Rows << rows[i % rows.size()];
    // The line count passed here becomes RecordCount (3 by default). The same list also carries
    // SumRow, which the "counts" row expects to read 10.
    in.Variables = StandardReportVariables(ActiveSession(), lines);
    return in;
}

QString DataFile(const QString &name) {
    return QStringLiteral(WMS_SOURCE_DIR "/tests/data/reports/") + name;
}

// On a failed open it returns a marker holding the path, not an empty string. The QCOMPARE against
// it then fails with the path shown, instead of passing against an empty template output.
QString ReadUtf8(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("<cannot read %1>").arg(path);
    return QString::fromUtf8(f.readAll());
}

} // namespace

class TestReportTemplate : public QObject {
    Q_OBJECT
private slots:
    // Whole templates against saved output: fields, Date(), the detail band with running
    // numbers, padding to line 9, RecordCount, sums, the amount in capitals, company variables,
    // escaping, literal brackets; and the generic list with its column bands.
    void expectedOutput_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("sumColumns");
        QTest::newRow("bill") << "bill" << QStringList();
        // The bill template uses no sum columns. The list template sums 数量 and 金额, which its saved
        // output expects.
        QTest::newRow("list") << "list" << QStringList{"数量", "金额"};
    }
    void expectedOutput() {
        QFETCH(QString, name);
        QFETCH(QStringList, sumColumns);
        TReportInput in = Bill();
        // SumColumns must be set on the input before Render, because the column bands read it
        // while filling.
        in.Detail.SumColumns = sumColumns;
        const QString out = TReportTemplate::FromFile(DataFile(name + ".html")).Render(in);
        QCOMPARE(out, ReadUtf8(DataFile(name + ".expected.html")));
    }

    void expressions_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("decimal as stored") << "[主表.BillMoney]"
                                           << "1234.5";
        QTest::newRow("null is empty") << "<[主表.JhNote]>"
                                       << "<>";
        QTest::newRow("escaped") << "[主表.TheUnit]"
                                 << "上海&lt;精工&gt;&amp;五金";
        // The attribute value is escaped the same way as text. The literal '"' in brackets comes
        // out as &quot;, so quote characters are escaped too.
        QTest::newRow("escaped in attribute") << "<td title=\"[主表.TheUnit]\">[''&'\"']"
                                              << "<td title=\"上海&lt;精工&gt;&amp;五金\">&quot;";
        // Data set fields and variables are matched without regard to case: billcode finds
        // BillCode, companyname finds CompanyName.
        QTest::newRow("names without case") << "[主表.billcode] [companyname]"
                                            << "JH.20240305-00001 苏州恒达五金贸易有限公司";
        QTest::newRow("quoted column") << "[主表.\"原始单号(外)\"] [主表.\"单据编号\"]"
                                       << "PO-7 JH.20240305-00001";
        // The expected text comes from calling SmallToBig directly with a raw TDecimal. The test
        // expects that raw value to equal the literal 1234.5 parsed by the template.
        QTest::newRow("capitals of the existing conversion")
            << "[SmallToBig(1234.5)]" << SmallToBig(TDecimal::FromRaw(12345000));
        QTest::newRow("capitals read") << "[smalltobig(SUM(从表.金额))]"
                                       << "壹仟贰佰叁拾肆元伍角零分";
        // Decimal arithmetic: 0.1 + 0.2 gives exactly 0.3, and 10 / 3 stops at four places
        // (3.3333). -(2 - 5) * 1.5 is 3 * 1.5 = 4.5. Division by zero renders as nothing rather
        // than raising an error.
        QTest::newRow("arithmetic exact") << "[0.1 + 0.2] [10 / 3] [-(2 - 5) * 1.5] [1 / 0]"
                                          << "0.3 3.3333 4.5 ";
        // SUM evaluates the expression per detail row and adds the results: 10*28.5 + 5*32 +
        // 2.5*315.8 = 285 + 160 + 789.5 = 1234.5.
        QTest::newRow("sum of an expression") << "[SUM(从表.数量 * 从表.单价)]"
                                              << "1234.5";
        QTest::newRow("counts") << "[COUNT(从表)] [COUNT(主表)] [RecordCount] [SumRow]"
                                << "3 1 3 10";
        // Fmt rounds to the given places: 2.345 with 0 places gives 2. A null argument gives an
        // empty result.
        QTest::newRow("formats") << "[Fmt(主表.BillMoney, 2)] [Fmt(2.345, 0)] [Fmt(主表.JhNote, 2)]"
                                 << "1234.50 2 ";
        QTest::newRow("dates") << "[Date(主表.dDate)] [Date('2024-02-29 13:05:00')] [Date('')]"
                               << "2024-03-05 2024-02-29 ";
        // IIF evaluates only the chosen branch, so 1 / 0 in the untaken one is never computed.
        // '10' < 9 yields "y", which shows the text is compared as the number 10, not as the
        // string "10" against "9".
        QTest::newRow("conditions")
            << "[IIF(RecordCount > 2, '多', '少')] [IIF(主表.JhNote = '', '无', 主表.JhNote)] "
               "[IIF(1 <> 1, 1 / 0, 'b')] [IIF('10' < 9, 'x', 'y')]"
            << "多 无 b y";
        QTest::newRow("concatenation") << "['第' & RecordCount & '行' & '''']"
                                       << "第3行'";
        // A doubled bracket is a literal bracket, so [[SumRow]] prints "[SumRow]" unevaluated.
        QTest::newRow("literal brackets") << "[[SumRow]] ]] [["
                                          << "[SumRow] ] [";
        QTest::newRow("comments dropped") << "a<!-- [没有这个] -->b"
                                          << "ab";
        // A < inside brackets belongs to the expression. The tag scanner does not take it as the
        // start of a tag.
        QTest::newRow("bracket hides a tag") << "<p>[IIF(主表.BillMoney<主表.BillMoney, 'x', 'y')]</p>"
                                             << "<p>y</p>";
        // The columnsums band repeats its cell once per detail column. Numeric columns get their
        // sum and right alignment; text columns get an empty sum and left alignment.
        QTest::newRow("sums of numeric columns only")
            << "<tr><td data-band=\"columnsums\" align=\"[Column.Align]\">[Column.Sum]</td></tr>"
            << "<tr><td align=\"left\"></td><td align=\"right\">17.5</td><td align=\"right\">376.3</td>"
               "<td align=\"right\">1234.5</td><td align=\"left\"></td><td align=\"right\">6</td></tr>";
        // The band ends at the </div> that matches its opening tag, not at the first </div>. The
        // inner div therefore repeats with each line.
        QTest::newRow("nested same tags")
            << "<div data-band=\"detail\"><div>[Line]</div></div>|"
            << "<div><div>1</div></div><div><div>2</div></div><div><div>3</div></div>|";
        // Forty nested parentheses and twenty unary minus signs stay within the limits. An even
        // count of minus signs leaves 2, so the result is 1 + 2 = 3.
        QTest::newRow("brackets and signs as deep as allowed")
            << "[" + QString(40, '(') + "1" + QString(40, ')') + " + " + QString(20, '-') + "2]"
            << "3";
        // A columns band inside the detail band gives one cell per column for each line. Null
        // cells print empty.
        QTest::newRow("columns inside detail")
            << "<tr data-band=\"detail\"><td data-band=\"columns\">[Column.Value]</td></tr>"
            << "<tr><td>钢丝钳</td><td>10</td><td>28.5</td><td>285</td><td></td><td>1</td></tr>"
               "<tr><td>活动扳手</td><td>5</td><td>32</td><td>160</td><td>含税</td><td>2</td></tr>"
               "<tr><td>钢卷尺</td><td>2.5</td><td>315.8</td><td>789.5</td><td></td><td>3</td></tr>";
    }
    void expressions() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // Each row renders against a freshly built bill, so no row depends on another.
        QCOMPARE(TReportTemplate::FromText(text).Render(Bill()), expected);
    }

    // Numbered empty lines from RecordCount + 1 to SumRow - 1, none when the bill fills them.
    void padding_data() {
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("expected");
        QTest::newRow("three lines") << 3 << "4 5 6 7 8 9 ";
        QTest::newRow("none") << 0 << "1 2 3 4 5 6 7 8 9 ";
        QTest::newRow("nine lines") << 9 << "";
        // With more lines than SumRow the pad band emits nothing and no error is raised.
        QTest::newRow("more than SumRow") << 12 << "";
    }
    void padding() {
        QFETCH(int, lines);
        QFETCH(QString, expected);
        const auto t = TReportTemplate::FromText("<i data-band=\"pad\">[Line][从表.金额]</i>");
        QString out = t.Render(Bill(lines));
        // Each pad element is turned into its number followed by one space, so the whole output
        // compares as a short string.
        out.replace("<i>", "").replace("</i>", " ");
        QCOMPARE(out, expected);
    }

    void pageSetup_data() {
        QTest::addColumn<QString>("head");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<QMarginsF>("margins");
        QTest::addColumn<QString>("footer");
        // Without a page meta the page is A4 portrait, 210×297 mm. Margins are read as left, top,
        // right, bottom in the QMarginsF order.
        QTest::newRow("default") << "" << QSizeF(210, 297) << false << QMarginsF(15, 12, 15, 12) << "";
        // The footer keeps [Page] and [Pages] unexpanded for the print stage. Only the entity
        // &amp; is decoded to &.
        QTest::newRow("continuous form")
            << "<meta name=\"page\" content=\"size=241x140; orientation=portrait; margins=10,8,10,6\">"
               "<meta name=\"footer\" content=\"第 [Page] 页 / 共 [Pages] 页 &amp; 完\">"
            << QSizeF(241, 140) << false << QMarginsF(10, 8, 10, 6) << "第 [Page] 页 / 共 [Pages] 页 & 完";
        // Attribute names and values are matched without regard to case, and single quotes and
        // self-closing tags are accepted. A single margin applies to all four sides. A5 keeps its
        // portrait size, with landscape given only by the flag.
        QTest::newRow("A5 landscape, one margin")
            << "<META content='size=a5;orientation=Landscape;margins=5' name='page'/>" << QSizeF(148, 210)
            << true << QMarginsF(5, 5, 5, 5) << "";
    }
    void pageSetup() {
        QFETCH(QString, head);
        QFETCH(QSizeF, size);
        QFETCH(bool, landscape);
        QFETCH(QMarginsF, margins);
        QFETCH(QString, footer);
        const auto t = TReportTemplate::FromText("<html><head>" + head + "</head><body>x</body></html>");
        QCOMPARE(t.Page().SizeMm, size);
        QCOMPARE(t.Page().Landscape, landscape);
        QCOMPARE(t.Page().MarginsMm, margins);
        QCOMPARE(t.Page().Footer, footer);
        // Page meta tags are removed from the rendered output, while the rest of the document
        // passes through unchanged.
        QCOMPARE(t.Render(Bill()), QString("<html><head></head><body>x</body></html>"));
    }

    // Every fault is an error that names it (and its line), whether it shows when the template is
    // read or when it is filled.
    void errors_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        // Errors count lines from 1, so the field on the third line is reported as 第 3 行.
        QTest::newRow("unknown column") << "a\nb\n[主表.Nope]" << QStringList{"第 3 行", "主表", "Nope"};
        QTest::newRow("unknown data set") << "[某表.X]" << QStringList{"某表"};
        QTest::newRow("unknown variable")
            << "<p title=\"[CompanyNam]\">" << QStringList{"CompanyNam", "变量"};
        QTest::newRow("page number in the body") << "[Page]" << QStringList{"Page"};
        QTest::newRow("unknown function") << "\n[Total(1)]" << QStringList{"第 2 行", "Total", "函数"};
        // The message names the function, the argument count it needs (2) and the count it was
        // given (1).
        QTest::newRow("too few arguments") << "[Fmt(1)]" << QStringList{"Fmt", "2", "1"};
        QTest::newRow("too many arguments") << "[SmallToBig(1, 2)]" << QStringList{"SmallToBig", "1", "2"};
        QTest::newRow("COUNT of a field") << "[COUNT(从表.金额)]" << QStringList{"COUNT"};
        QTest::newRow("missing ]") << "<p>\n[主表.BillCode</p>" << QStringList{"第 2 行", "]"};
        QTest::newRow("stray ]") << "a ] b" << QStringList{"]"};
        QTest::newRow("[ inside an expression") << "[主表.[BillCode]]" << QStringList{"["};
        QTest::newRow("empty expression") << "[]" << QStringList{"空"};
        QTest::newRow("syntax") << "[1 +]" << QStringList{"1 +"};
        QTest::newRow("open parenthesis") << "[(1 + 2]" << QStringList{")"};
        QTest::newRow("open quote") << "['abc]" << QStringList{"'"};
        // The message quotes the offending value itself, unescaped, along with the word for
        // "numeric".
        QTest::newRow("text in arithmetic") << "[主表.TheUnit + 1]" << QStringList{"上海<精工>&五金", "数值"};
        QTest::newRow("unclosed band") << "<table>\n<tr data-band=\"detail\"><td>x</td>\n</table>"
                                       << QStringList{"第 2 行", "detail", "</tr>"};
        QTest::newRow("unknown band") << "<tr data-band=\"rows\"></tr>" << QStringList{"rows"};
        QTest::newRow("band in a band")
            << "<tr data-band=\"detail\"><td><p data-band=\"pad\">x</p></td></tr>" << QStringList{"pad"};
        QTest::newRow("columns on a row")
            << "<tr data-band=\"columns\"></tr>" << QStringList{"columns", "<td>"};
        QTest::newRow("detail field outside the band") << "[从表.金额]" << QStringList{"从表", "detail"};
        QTest::newRow("Line outside a band") << "[Line]" << QStringList{"Line"};
        QTest::newRow("Column outside its band") << "[Column.Title]" << QStringList{"Column.Title"};
        QTest::newRow("not a date") << "[Date(主表.TheUnit)]" << QStringList{"Date", "上海<精工>&五金"};
        QTest::newRow("unclosed comment") << "<!-- a" << QStringList{"-->"};
        QTest::newRow("unclosed tag") << "<p title=\"x\"" << QStringList{">"};
        QTest::newRow("paper") << "\n<meta name=\"page\" content=\"size=Letter\">"
                               << QStringList{"第 2 行", "Letter"};
        QTest::newRow("margins") << "<meta name=\"page\" content=\"margins=10,10\">" << QStringList{"10,10"};
        QTest::newRow("margins wider than the paper")
            << "<meta name=\"page\" content=\"size=A5; margins=80,10,80,10\">" << QStringList{"页边距"};
        QTest::newRow("orientation") << "<meta name=\"page\" content=\"orientation=upright\">"
                                     << QStringList{"upright"};
        // A template from elsewhere must not take the program down or keep it busy.
        QTest::newRow("brackets 1,000 deep")
            << "[" + QString(1000, '(') + "1" + QString(1000, ')') + "]" << QStringList{"嵌套太深", "64"};
        QTest::newRow("brackets 10,000 deep")
            << "[" + QString(10000, '(') + "1" + QString(10000, ')') + "]" << QStringList{"表达式太长"};
        QTest::newRow("10,000 signs") << "[" + QString(10000, '-') + "1]" << QStringList{"嵌套太深"};
        QTest::newRow("function in function 1,000 deep")
            << "[" + QString("SmallToBig(").repeated(1000) + "1" + QString(1000, ')') + "]"
            << QStringList{"嵌套太深"};
        QTest::newRow("30,000 terms") << "[" + QString("1+").repeated(29999) + "1]" << QStringList{"太长"};
        // 1,001 additions give 2,001 terms, one past the 2,000-term limit that the message must
        // name.
        QTest::newRow("2,001 terms") << "[" + QString("1+").repeated(1000) + "1]" << QStringList{"太长", "2000"};
        QTest::newRow("unknown page setting")
            << "<meta name=\"page\" content=\"colour=red\">" << QStringList{"colour"};
    }
    void errors() {
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        QString message;
        // Some faults surface in FromText and others only in Render, so both calls sit inside one
        // try.
        try {
            TReportTemplate::FromText(text).Render(Bill());
        } catch (const TReportError &e) {
            message = e.Text();
        }
        // A template that fails silently leaves the message empty, and this check catches that
        // case.
        QVERIFY2(!message.isEmpty(), "no error");
        for (const QString &n : names)
            QVERIFY2(message.contains(n), qPrintable(message + " lacks " + n));
    }

    void unreadableFile() {
        QTemporaryDir dir;
        // The temporary directory is new and empty, so the file does not exist. The test expects
        // the error text to quote the full path.
        const QString path = dir.filePath("采购进货.html");
        try {
            TReportTemplate::FromFile(path);
            QFAIL("no error");
        } catch (const TReportError &e) {
            QVERIFY2(e.Text().contains(path), qPrintable(e.Text()));
        }
    }
};

QTEST_GUILESS_MAIN(TestReportTemplate)
#include "tst_ReportTemplate.moc"
