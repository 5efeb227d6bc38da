// What printing a bill hands to the report engine, on both engines: the stored header and every
// line in line order with exact amounts, and every template beside the program filled with data
// of its kind without a fault.
#include "TTestAccount.h"
#include "shell/Tdm.h"
#include "datastore/TClock.h"
#include "bills/TBillSearch.h"
#include "bills/TBillStore.h"
#include "datastore/TQuery.h"
#include "catalogue/TSchema.h"
#include "reports/TReportData.h"
#include "reports/TReportJob.h"
#include "reports/TReportKinds.h"
#include "reports/TReportTemplate.h"
#include "datastore/TGlobals.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTest>

namespace {

const QDateTime Moment(QDate(2024, 3, 5), QTime(10, 0));

class TFixture {
public:
    explicit TFixture(const QString &engine) : Acc(engine) {
        if (!Acc.Ok())
            return;
        ActiveSession().sUserName = "张三";
        ActiveSession().sCompanyName = "苏州恒达五金贸易有限公司";
        TClock::Set([] { return Moment; });
        Exec("INSERT INTO ZlCKInfo (ID, CKName) VALUES (1, '主仓库')");
    }
    bool Ok() const { return Acc.Ok(); }
    QString Error() const { return Acc.Error(); }
    Tdm &Dm() { return Acc.Dm(); }
    void Exec(const QString &sql) { TQuery::ExecText(Dm().ADOCon(), sql); }

    QString Register(const TBillTypeInfo &t) {
        // A period and no search text: nothing to bind.
        return TBillSearch::Statement(t, Dm().Dialect(), TBillSearch::CurrentMonth(Moment.date())).Sql();
    }

    // A bill of the type with three lines, every column filled with a value of its kind.
    QString InsertAnyBill(const TBillTypeInfo &t) {
        const QString code = t.Prefix + "20240305-00001";
        Insert(*TSchema::FindTable(t.Table), code, 0);
        for (int sh = 1; sh <= 3; ++sh)
            Insert(*TSchema::FindTable(t.DetailTable()), code, sh);
        return code;
    }

    TTestAccount Acc;

private:
    void Insert(const TTableDef &table, const QString &code, int sh) {
        QStringList columns, marks;
        QVariantList values;
        for (const TColumnDef &c : table.Columns) {
            if (c.Type == TColType::Counter)
                continue;
            columns << c.Name;
            marks << ":v" + QString::number(marks.size());
            if (c.Name == "BillCode")
                values << code;
            else if (c.Name == "SH" || c.Name == "CKid")
                values << qMax(sh, 1);
            else if (c.Type == TColType::Text)
                values << QString("文字%1").arg(sh);
            else if (c.Type == TColType::Integer)
                values << sh;
            else if (c.Type == TColType::YesNo)
                values << true;
            else if (c.Type == TColType::DateTime)
                values << Dm().Dialect().DateTimeValue(Moment);
            else
                values << QString("12.5");
        }
        TQuery q(Dm().ADOCon(), "INSERT INTO " + table.Name + " (" + columns.join(", ") + ") VALUES (" +
                                    marks.join(", ") + ")");
        for (int i = 0; i < values.size(); ++i)
            q.Bind(marks[i], values[i]);
        q.Exec();
    }
};

QStringList Column(const TReportDataSet &ds, const QString &name) {
    const int c = ds.ColumnIndex(name);
    QStringList out;
    for (const QVariantList &row : ds.Rows) {
        const QVariant v = row.value(c);
        out << (v.metaType() == QMetaType::fromType<TDecimal>() ? v.value<TDecimal>().ToSqlText()
                                                                : v.toString());
    }
    return out;
}

QString ReportsDir() {
    return QStringLiteral(WMS_SOURCE_DIR "/programdir/Reports");
}

} // namespace

class TestReportData : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data() { TTestEngines::AddRows(); }

    // The bill kinds are exactly the report kinds of the bill catalogue; every kind with a
    // template has its file beside the program and every file there belongs to a kind.
    void kindsAndFiles() {
        QSet<QString> billKinds, catalogue, bases, files;
        for (const TReportKind &k : ReportKinds()) {
            if (k.IsBill)
                billKinds << k.Name;
            if (k.TemplateBase.isEmpty())
                continue;
            bases << k.TemplateBase;
            const QString path = ReportTemplatePath(WMS_SOURCE_DIR "/programdir/", k);
            QVERIFY2(QFileInfo::exists(path), qPrintable(path));
        }
        for (const TBillTypeInfo &t : BillTypes())
            if (!t.ReportKind.isEmpty())
                catalogue << t.ReportKind;
        QCOMPARE(billKinds, catalogue);
        for (const QFileInfo &f : QDir(ReportsDir()).entryInfoList({"*.html"}, QDir::Files))
            files << f.completeBaseName();
        QCOMPARE(files, bases);
        QCOMPARE(ReportKinds().first().Name + " " + ReportKinds().last().Name, QString("btCKJH btSPLRCKSUM"));
        QCOMPARE(FindReportKind("BTckjh"), &ReportKinds().first());
        QCOMPARE(FindReportKind("btCKDB")->TemplateBase, QString("仓库调拨"));
        QCOMPARE(ReportTemplatePath("/opt/wms/", *FindReportKind("btNotGet")), QString());
    }

    // A saved purchase receipt: its one header row (with the warehouse's name), all its lines in
    // line order whatever order they were stored in, amounts exact, the standard variables.
    void loadBill() {
        QFETCH_GLOBAL(QString, engine);
        TFixture f(engine);
        QVERIFY2(f.Ok(), qPrintable(f.Error()));
        const TBillTypeInfo &t = *FindBillType("CKJH");
        TBillDraft b;
        b.Date = QDate(2024, 3, 4);
        b.Handler = {QString(), "李四"};
        b.Partner = {"GY001", "上海精工五金"};
        b.Warehouse = {"1", "主仓库"};
        b.Lines = TBillLines::Padded(
            TBillLines::FromRows(t, {{"1", "G01", "羊角锤", "16oz", "把", "10", "28.5", "", ""},
                                     {"2", "G02", "螺丝刀", "", "把", "0.333", "3", "", "急用"},
                                     {"3", "G03", "钢卷尺", "5m", "个", "2.5", "315.8", "", ""}}));
        b.Recalc(t);
        const TSaveResult saved = TBillStore(f.Dm(), t).SaveNew(b);
        QVERIFY2(saved, qPrintable(saved.Result.Message));
        // Line 1 stored again after the others: the print still starts with it.
        f.Exec(
            "INSERT INTO CKJH_2 (BillCode, SH, SpCode, SpName, SpQty, SpPrice, SpMoney) SELECT BillCode, 9, "
            "SpCode, SpName, SpQty, SpPrice, SpMoney FROM CKJH_2 WHERE SH=1");
        f.Exec("DELETE FROM CKJH_2 WHERE SH=1");
        f.Exec("UPDATE CKJH_2 SET SH=1 WHERE SH=9");

        TReportInput in;
        QVERIFY(LoadBillReport(f.Dm(), *FindReportKind("btCKJH"), f.Register(t), "  " + saved.Code + " ", &in));
        QCOMPARE(in.Master.Name, QString("主表"));
        QCOMPARE(in.Master.Rows.size(), 1);
        QCOMPARE(Column(in.Master, "billcode"), QStringList{saved.Code});
        QCOMPARE(Column(in.Master, "TheUnit"), QStringList{"上海精工五金"});
        QCOMPARE(Column(in.Master, "CKName"), QStringList{"主仓库"});
        QCOMPARE(Column(in.Master, "BillMoney"), QStringList{"1075.5000"}); // the sum of the printed lines
        // Dates and yes/no read alike on both engines.
        QCOMPARE(TReportTemplate::FromText("[主表.dDate]|[主表.InputDate]|[主表.IsSH]").Render(in),
                 QString("2024-03-04|2024-03-05 10:00:00|否"));
        QCOMPARE(in.Detail.Name, QString("从表"));
        QCOMPARE(in.Detail.Columns, QStringList({"商品编码", "商品名称", "规格型号", "单位", "单价", "颜色",
                                                 "数量", "折扣", "折后价", "金额", "备注", "序号", "开单单位",
                                                 "开单数量", "开单单价"}));
        QCOMPARE(Column(in.Detail, "序号"), QStringList({"1", "2", "3"}));
        QCOMPARE(Column(in.Detail, "商品名称"), QStringList({"羊角锤", "螺丝刀", "钢卷尺"}));
        QCOMPARE(Column(in.Detail, "数量"), QStringList({"10.0000", "0.3330", "2.5000"}));
        QCOMPARE(Column(in.Detail, "金额"), QStringList({"285.0000", "1.0000", "789.5000"}));
        QVERIFY(in.Detail.Rows[0][in.Detail.ColumnIndex("折扣")].isNull());

        QStringList variables;
        for (const TReportVariable &v : in.Variables)
            variables << v.Category + "/" + v.Name + "=" + v.Value.toString();
        QCOMPARE(variables,
                 QStringList({" 岑渥软件变量/SumRow=10", " 岑渥软件变量/RecordCount=3",
                              " 企业信息/CompanyName=苏州恒达五金贸易有限公司",
                              " 企业信息/CompanyPhone=", " 企业信息/CompanyFax=", " 企业信息/CompanyMan=",
                              " 企业信息/CompanyEmail=", " 企业信息/CompanyAddress="}));

        // A code that is not stored: nothing found, nothing changed.
        TReportInput untouched;
        untouched.Master.Name = "keep";
        QVERIFY(!LoadBillReport(f.Dm(), *FindReportKind("btCKJH"), f.Register(t), "JH.20240305-00099", &untouched));
        QCOMPARE(untouched.Master.Name, QString("keep"));
        QVERIFY(untouched.Variables.isEmpty());
    }

    // A printed line shows the unit it was entered in with its count and price in that unit (the
    // base count and price stay in 数量 and 单价); a line stored before units were kept prints its
    // base unit, count and price. One bill of each way the lines are read: by printed names, every
    // column of the table, a stock-taking (its counted quantity).
    void printsEnteredUnit() {
        QFETCH_GLOBAL(QString, engine);
        TFixture f(engine);
        QVERIFY2(f.Ok(), qPrintable(f.Error()));
        for (const char *name : {"btCKJH", "btSCRK", "btKCPD"}) {
            const TReportKind &kind = *FindReportKind(name);
            const TBillTypeInfo *t = nullptr;
            for (const TBillTypeInfo &b : BillTypes())
                if (b.ReportKind == kind.Name)
                    t = &b;
            QVERIFY(t);
            const QString code = f.InsertAnyBill(*t);
            const bool priced = t->Detail == TDetailLayout::GoodsWithPrice;
            const bool counting = t->Detail == TDetailLayout::StockTaking;
            const QString qty = counting ? "SpPDQty" : "SpQty";
            const QString update = "UPDATE " + t->DetailTable() + " SET SpDw='个', %1 WHERE SH=%2";
            f.Exec(update.arg("SpUnit='箱', SpRate=24, SpUnitQty=3, " + qty + "=72" +
                                  (priced ? ", SpUnitPrice=120, SpPrice=5, SpMoney=360" : ""),
                              "1"));
            f.Exec(update.arg("SpUnit=NULL, SpUnitQty=NULL, " + qty + "=5" +
                                  (priced ? ", SpUnitPrice=NULL, SpPrice=2, SpMoney=10" : ""),
                              "2"));
            f.Exec("DELETE FROM " + t->DetailTable() + " WHERE SH=3");

            TReportInput in;
            QVERIFY(LoadBillReport(f.Dm(), kind, f.Register(*t), code, &in));
            QCOMPARE(Column(in.Detail, "开单单位"), QStringList({"箱", "个"}));
            QStringList counts, prices;
            for (const QString &v : Column(in.Detail, "开单数量"))
                counts << TDecimal::Parse(v).value_or(TDecimal::FromInt(-1)).ToSqlText();
            QCOMPARE(counts, QStringList({"3.0000", "5.0000"}));
            if (priced) {
                for (const QString &v : Column(in.Detail, "开单单价"))
                    prices << TDecimal::Parse(v).value_or(TDecimal::FromInt(-1)).ToSqlText();
                QCOMPARE(prices, QStringList({"120.0000", "2.0000"}));
            }
            // The template beside the program prints them (a stock-taking's prints its three counts
            // in the base unit, side by side).
            if (counting)
                continue;
            const QString html =
                TReportTemplate::FromFile(ReportTemplatePath(WMS_SOURCE_DIR "/programdir/", kind)).Render(in);
            QVERIFY2(html.contains(">箱<"), name);
            if (priced)
                QVERIFY2(html.contains(">120.00<") && html.contains(">2.00<"), name);
        }
    }

    // Every template beside the program, filled with a bill of its kind (the lines as its detail
    // statement reads them) or with a list: a broken template fails here, not at the customer's.
    void everyTemplateRenders() {
        QFETCH_GLOBAL(QString, engine);
        TFixture f(engine);
        QVERIFY2(f.Ok(), qPrintable(f.Error()));
        const QList<QFileInfo> files = QDir(ReportsDir()).entryInfoList({"*.html"}, QDir::Files);
        QVERIFY(!files.isEmpty());
        for (const QFileInfo &file : files) {
            const TReportKind *kind = nullptr;
            for (const TReportKind &k : ReportKinds())
                if (k.TemplateBase == file.completeBaseName())
                    kind = &k;
            QVERIFY2(kind, qPrintable(file.fileName()));
            TReportInput in;
            if (kind->IsBill) {
                const TBillTypeInfo *t = nullptr;
                for (const TBillTypeInfo &b : BillTypes())
                    if (b.ReportKind == kind->Name)
                        t = &b;
                QVERIFY(t);
                QVERIFY(LoadBillReport(f.Dm(), *kind, f.Register(*t), f.InsertAnyBill(*t), &in));
                QCOMPARE(in.Detail.Rows.size(), 3);
            } else {
                // A list as the report pages hand it over, with the period line they print.
                TReportDataSet list;
                list.Columns = {"商品编码", "商品名称", "数量", "金额"};
                list.Rows = {{"G01", "羊角锤", QVariant::fromValue(TDecimal::FromInt(2)), 12.5},
                             {"G02", QVariant(), QVariant(), 3}};
                TReportJob job;
                QVERIFY(TReportJob::ForList(f.Dm(), kind->Name, list, &job, "统计期间：2025-03-01 至 2025-03-31"));
                in = job.Input();
            }
            try {
                const TReportTemplate tpl = TReportTemplate::FromFile(file.filePath());
                const QString html = tpl.Render(in);
                QVERIFY2(html.contains(ActiveSession().sCompanyName), qPrintable(file.fileName()));
                // A report says which period it covers (the stock view, the stock value and the reorder
                // suggestion are of a moment, not a period).
                if (!kind->IsBill && kind->Name != QLatin1String("btStockView") &&
                    kind->Name != QLatin1String("btStockMoney") && kind->Name != QLatin1String("btReorder"))
                    QVERIFY2(html.contains(QStringLiteral("统计期间：2025-03-01 至 2025-03-31")), qPrintable(file.fileName()));
            } catch (const TReportError &e) {
                QFAIL(qPrintable(e.Text()));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestReportData)
#include "tst_ReportData.moc"
