// The report pages' core: the condition builder over period, state, partner and grouping on a
// fixture of purchase bills, and every member's statement with its rows and footer, on both
// engines; the member table against the menu, the print kinds and their templates.
#include "TTestAccount.h"
#include "shell/Tdm.h"
#include "listing/TGridSource.h"
#include "listing/TGridText.h"
#include "datastore/TQuery.h"
#include "reports/TQueryReport.h"
#include "reports/TReportKinds.h"
#include "reports/TReportMembers.h"
#include "datastore/TGlobals.h"
#include "shell/TMainMenu.h"

#include <QFileInfo>
#include <QSet>
#include <QTest>
#include <memory>

namespace {

QString Codes(const QStringList &list) {
    QStringList sorted = list;
    sorted.sort();
    return sorted.join(' ');
}

// The bill codes a set of letters names ("A1 A2"), intersected.
QString Both(const QString &a, const QString &b, const QString &c) {
    const auto set = [](const QString &s) {
        const QStringList l = s.split(' ', Qt::SkipEmptyParts);
        return QSet<QString>(l.begin(), l.end());
    };
    const QSet<QString> all = set(a) & set(b) & set(c);
    return Codes(QStringList(all.begin(), all.end()));
}

} // namespace

Q_DECLARE_METATYPE(QList<TFilterValue>)

Q_DECLARE_METATYPE(TReportConditions)

class TestQueryReport : public QObject {
    Q_OBJECT
    std::unique_ptr<TTestAccount> FAcc;
    QString FEngine;

    // One account per engine, filled once: the rows below never change.
    TTestAccount &Account(const QString &engine) {
        if (!FAcc || FEngine != engine) {
            FAcc.reset();
            FAcc = std::make_unique<TTestAccount>(engine);
            FEngine = engine;
            if (FAcc->Ok())
                Fill();
        }
        return *FAcc;
    }

    void Header(const QString &table, const QString &code, const QString &date, const QVariant &audited,
                const QString &unit, bool trade) {
        Tdm &dm = FAcc->Dm();
        const QString sql = "INSERT INTO " + table +
                            (trade ? QString(" (BillCode, dDate, IsSH, UnitCode, TheUnit, BillMoney) VALUES (:c, :d, :s, :u, :n, 0)")
                                   : QString(" (BillCode, dDate, IsSH, DeptID, DeptName, BillMoney) VALUES (:c, :d, :s, 1, :n, 0)"));
        TQuery q(dm.ADOCon(), sql);
        q.Bind("c", code)
            .Bind("d", dm.Dialect().DateTimeValue(QDateTime::fromString(date, "yyyy-MM-dd hh:mm:ss")))
            .Bind("s", audited)
            .Bind("n", trade ? QStringLiteral("单位") + unit : QStringLiteral("生产部"));
        if (trade)
            q.Bind("u", unit);
        q.Exec();
    }
    void Line(const QString &table, const QString &code, int sh, const QString &goods, const QString &qty,
              const QString &price) {
        TQuery(FAcc->Dm().ADOCon(), "INSERT INTO " + table +
                                        "_2 (BillCode, SH, SpCode, SpName, SpKg, SpDw, SpQty, SpPrice, SpMoney) "
                                        "VALUES (:c, :sh, :g, :n, 'M', '个', :q, :p, :m)")
            .Bind("c", code)
            .Bind("sh", sh)
            .Bind("g", goods)
            .Bind("n", "货品" + goods)
            .Bind("q", *TDecimal::Parse(qty))
            .Bind("p", *TDecimal::Parse(price))
            .Bind("m", (*TDecimal::Parse(qty) * *TDecimal::Parse(price)).Round(2))
            .Exec();
    }

    void Fill() {
        // Purchases for the condition table. K'\2 is a partner code with a quote and a backslash.
        struct TBill {
            const char *Code, *Date;
            QVariant State;
            const char *Unit;
            int Lines;
        };
        const TBill bills[] = {
            {"A1", "2025-03-01 00:00:00", true, "K1", 2},         // the first day
            {"A2", "2025-03-31 23:59:59", true, "K1", 1},         // late on the last day
            {"D1", "2025-03-15 10:00:00", false, "K1", 1},        // a draft
            {"N1", "2025-03-20 10:00:00", QVariant(), "K1", 1},   // no state at all
            {"O1", "2025-04-01 00:00:00", true, "K1", 1},         // the next month
            {"P2", "2025-03-10 10:00:00", true, "K2", 1},         // another partner
            {"E1", "2025-03-12 10:00:00", true, "K1", 0},         // no lines
            {"Q1", "2025-03-05 10:00:00", true, "K'\\2", 1},      // a code that needs care
        };
        for (const TBill &b : bills) {
            Header("CKJH", b.Code, b.Date, b.State, b.Unit, true);
            for (int sh = 1; sh <= b.Lines; ++sh)
                Line("CKJH", b.Code, sh, "G" + QString::number(sh), "1", "2");
        }
        // One audited bill of the month and one draft in each family's other tables. Lines: G1
        // twice (2 and 3 at 10) and G2 k times at 5.5, k numbering the tables.
        const QStringList tables = {"CKTH", "SXCH", "SXTH", "LRCH", "LRTH", "SCRK"};
        for (int i = 0; i < tables.size(); ++i) {
            const QString &t = tables[i];
            const bool trade = i < 3;
            Header(t, t + "-1", "2025-03-18 09:00:00", true, "K1", trade);
            Line(t, t + "-1", 1, "G1", "2", "10");
            Line(t, t + "-1", 2, "G1", "3", "10");
            Line(t, t + "-1", 3, "G2", QString::number(i + 2), "5.5");
            Header(t, t + "-D", "2025-03-18 09:00:00", false, "K1", trade);
            Line(t, t + "-D", 1, "G3", "7", "1");
        }
        // The same for the purchases (k = 1), beside the condition fixture: partner K9.
        Header("CKJH", "B1", "2025-03-18 09:00:00", true, "K9", true);
        Line("CKJH", "B1", 1, "G1", "2", "10");
        Line("CKJH", "B1", 2, "G1", "3", "10");
        Line("CKJH", "B1", 3, "G2", "1", "5.5");
    }

private slots:
    void initTestCase_data() { TTestEngines::AddRows(); }

    void defaultPeriod_data() {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<bool>("year");
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        QTest::newRow("month") << QDate(2025, 2, 14) << false << QDate(2025, 2, 1) << QDate(2025, 2, 28);
        QTest::newRow("December") << QDate(2025, 12, 31) << false << QDate(2025, 12, 1) << QDate(2025, 12, 31);
        QTest::newRow("year") << QDate(2025, 6, 1) << true << QDate(2025, 1, 1) << QDate(2025, 12, 31);
    }
    void defaultPeriod() {
        QFETCH(QDate, today);
        QFETCH(bool, year);
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        const auto period = TQueryReport::DefaultPeriod(today, year);
        QCOMPARE(period.first, first);
        QCOMPARE(period.second, last);
    }

    // {period} x {state} x {partner} x {grouped}: the bills listed are those every condition
    // admits; a summary lists each once, a detail once per line (and a bill without lines once).
    void condition_data() {
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        QTest::addColumn<int>("state"); // -1: a page without state options
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<QString>("partner");
        QTest::addColumn<bool>("grouped");
        QTest::addColumn<QString>("codes");
        const QString all = "A1 A2 D1 N1 O1 P2 E1 Q1";
        struct TPeriod {
            const char *Name;
            QDate First, Last;
            QString Admits;
        };
        const TPeriod periods[] = {
            {"month", QDate(2025, 3, 1), QDate(2025, 3, 31), "A1 A2 D1 N1 P2 E1 Q1"},
            {"year", QDate(2025, 1, 1), QDate(2025, 12, 31), all},
            {"first after last", QDate(2025, 3, 31), QDate(2025, 3, 1), ""},
        };
        struct TState {
            const char *Name;
            TReportState State;
            QString Admits;
        };
        const TState states[] = {
            {"audited", TReportState::Audited, "A1 A2 O1 P2 E1 Q1"},
            {"unaudited", TReportState::Unaudited, "D1 N1"},
            {"all", TReportState::All, all},
            {"no state options", TReportState(-1), all},
        };
        struct TPartner {
            const char *Name;
            bool Ticked;
            QString Text, Admits;
        };
        const TPartner partners[] = {
            {"unticked", false, "K1)甲", all},
            {"ticked blank", true, "  ", all},
            {"K1", true, "K1)名", "A1 A2 D1 N1 O1 E1"},
            {"no bracket", true, "K1", ""},
            {"quote and backslash", true, "K'\\2)O'Brien\\名", "Q1"},
        };
        for (const TPeriod &p : periods)
            for (const TState &s : states)
                for (const TPartner &u : partners)
                    for (const bool grouped : {false, true}) {
                        const QString name = QString("%1, %2, %3%4")
                                                 .arg(p.Name, s.Name, u.Name, grouped ? ", grouped" : "");
                        QString codes = Both(p.Admits, s.Admits, u.Admits);
                        if (!grouped && codes.contains("A1")) // its two lines
                            codes = Codes(codes.split(' ') << "A1");
                        QTest::newRow(qPrintable(name)) << p.First << p.Last << int(s.State) << u.Ticked << u.Text
                                                        << grouped << codes;
                    }
    }
    void condition() {
        QFETCH_GLOBAL(QString, engine);
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        QFETCH(int, state);
        QFETCH(bool, ticked);
        QFETCH(QString, partner);
        QFETCH(bool, grouped);
        QFETCH(QString, codes);
        TTestAccount &acc = Account(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        TReportShape shape;
        shape.PartnerColumn = "a.UnitCode";
        if (state < 0)
            shape.StateColumn.clear();
        QString base = "SELECT a.BillCode, b.SpQty FROM CKJH a LEFT JOIN CKJH_2 b ON a.BillCode=b.BillCode";
        if (grouped) {
            shape.GroupBy = " GROUP BY a.BillCode";
            base = "SELECT a.BillCode, SUM(b.SpQty) AS SpQty FROM CKJH a LEFT JOIN CKJH_2 b ON "
                   "a.BillCode=b.BillCode WHERE 1=1" + shape.GroupBy;
        }
        TReportConditions c;
        c.First = first;
        c.Last = last;
        c.State = state < 0 ? TReportState::Audited : TReportState(state);
        c.PartnerTicked = ticked;
        c.PartnerText = partner;
        const TSqlCondition cond = TQueryReport::Condition(acc.Dm().Dialect(), shape, c);
        TGridSource source(acc.Dm().ADOCon(), base);
        source.SetReadWhole(grouped);
        // Twice: every run starts again from the base statement.
        for (int run = 0; run < 2; ++run) {
            source.SetWhere(cond.Text, cond.Binds);
            source.Open();
            QStringList found;
            auto next = source.ReadAll();
            QVariantList row;
            while (next(row))
                if (!row[0].toString().startsWith('B') && row[0].toString().size() == 2)
                    found << row[0].toString();
            QCOMPARE(Codes(found), codes);
        }
    }

    // Every member on the fixture's March: audited bills only, one page's rows and footer.
    void members_data() {
        QTest::addColumn<QString>("form");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("footer");
        // Quantities show whole, amounts with two decimals (set in members()): where a page shows a
        // quantity with the amount's pattern, it shows. Prices are never added up.
        // Purchases: the condition fixture's audited March bills come on top of B1 (k = 1).
        QTest::newRow("TfrmGYGHSum") << "TfrmGYGHSum" << 4 << "11,65.50"; // K1, K2, K'\2, K9
        QTest::newRow("TfrmGYGHDetail") << "TfrmGYGHDetail" << 9 << "11,65.50";
        QTest::newRow("TfrmSPCKSum") << "TfrmSPCKSum" << 3 << "11,65.50"; // G1, G2 and the bill without lines
        QTest::newRow("TfrmGYTHSum") << "TfrmGYTHSum" << 1 << "7,61.00";
        QTest::newRow("TfrmGYTHDetail") << "TfrmGYTHDetail" << 3 << "7.00,61.00";
        QTest::newRow("TfrmSPCTSum") << "TfrmSPCTSum" << 2 << "7,61.00";
        QTest::newRow("TfrmKHSXSum") << "TfrmKHSXSum" << 1 << "8,66.50";
        QTest::newRow("TfrmKHSXDetail") << "TfrmKHSXDetail" << 3 << "8,66.50";
        QTest::newRow("TfrmSPSXSum") << "TfrmSPSXSum" << 2 << "8,66.50";
        QTest::newRow("TfrmKHSTSum") << "TfrmKHSTSum" << 1 << "9,72.00";
        QTest::newRow("TfrmKHSTDETAIL") << "TfrmKHSTDETAIL" << 3 << "9,72.00";
        QTest::newRow("TfrmSpSTSum") << "TfrmSpSTSum" << 2 << "9,72.00";
        QTest::newRow("TfrmDeptLRCKSum") << "TfrmDeptLRCKSum" << 1 << "10,77.50";
        QTest::newRow("TfrmDeptLRCKDetail") << "TfrmDeptLRCKDetail" << 3 << "10,77.50";
        QTest::newRow("TfrmSpLRCKSum") << "TfrmSpLRCKSum" << 2 << "10,77.50";
        QTest::newRow("TfrmLRRKSum") << "TfrmLRRKSum" << 1 << "11.00,83.00";
        QTest::newRow("TfrmLRRKDetail") << "TfrmLRRKDetail" << 3 << "11,83.00";
        QTest::newRow("TfrmSpLRSum") << "TfrmSpLRSum" << 2 << "11,83.00";
        QTest::newRow("TfrmDeptSCSum") << "TfrmDeptSCSum" << 1 << "12,88.50";
        QTest::newRow("TfrmDeptSCDetail") << "TfrmDeptSCDetail" << 3 << "88.50"; // the amount only
        QTest::newRow("TfrmSpSCSum") << "TfrmSpSCSum" << 2 << "12,88.50";
    }
    void members() {
        QFETCH_GLOBAL(QString, engine);
        QFETCH(QString, form);
        QFETCH(int, rows);
        QFETCH(QString, footer);
        TTestAccount &acc = Account(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        const TReportMember *m = TReportMembers::Find(form);
        QVERIFY(m);
        ActiveSession().sCountFormat = "0";
        ActiveSession().sPriceFormat = "0.000";
        ActiveSession().sMoneyFormat = "0.00";
        TReportConditions c;
        c.First = QDate(2025, 3, 1);
        c.Last = QDate(2025, 3, 31);
        const TSqlCondition cond = TQueryReport::Condition(acc.Dm().Dialect(), m->Shape, c);
        TGridSource source(acc.Dm().ADOCon(), m->BaseSql(acc.Dm().Dialect()));
        source.SetPatterns(ActiveSession().Patterns());
        source.SetReadWhole(m->ReadWhole());
        source.SetWhere(cond.Text, cond.Binds);
        source.Open();
        QCOMPARE(source.RowCount(), rows);
        // The page's columns are the statement's, in the member's order.
        QStringList fields, titles, columns;
        QList<int> at;
        QList<TGridColKind> kinds;
        for (const TReportColumn &col : m->Columns) {
            QVERIFY2(source.FieldIndex(col.Field) >= 0, qPrintable(col.Field));
            at << source.FieldIndex(col.Field);
            titles << col.Title;
            kinds << col.Kind;
        }
        QCOMPARE(at.size(), source.FieldNames().size());
        const QHash<int, QString> sums = TGridText::FooterSums(source, at, kinds, titles, m->FooterSums);
        QStringList shown;
        for (int i = 0; i < at.size(); ++i)
            if (sums.contains(at[i]))
                shown << sums[at[i]];
        QCOMPARE(shown.join(','), footer);
    }

    // A footer (on screen and in print, which prints the same list) adds up quantities and
    // amounts: a sum of unit prices or of ratios means nothing to the reader.
    void footersSumNoPrices_data() {
        QTest::addColumn<QString>("form");
        for (const TReportMember &m : TReportMembers::All())
            QTest::newRow(qPrintable(m.FormName)) << m.FormName;
    }
    void footersSumNoPrices() {
        QFETCH(QString, form);
        const TReportMember &m = *TReportMembers::Find(form);
        if (m.FooterSums.isEmpty()) {
            // A list of no quantities or amounts (the operation log) has nothing to add up.
            for (const TReportColumn &c : m.Columns)
                QVERIFY2(!c.Title.contains(QStringLiteral("数量")) && !c.Title.contains(QStringLiteral("金额")),
                         qPrintable(c.Title));
            return;
        }
        for (const QString &name : m.FooterSums.split(',')) {
            const auto col =
                std::find_if(m.Columns.cbegin(), m.Columns.cend(), [&name](const TReportColumn &c) {
                    return c.Title == name || c.Field.compare(name, Qt::CaseInsensitive) == 0;
                });
            QVERIFY2(col != m.Columns.cend(), qPrintable(name + " is not a column"));
            QVERIFY2(col->Kind != TGridColKind::Price, qPrintable(name));
            for (const char *word : {"价", "率", "比例", "折扣"})
                QVERIFY2(!col->Title.contains(QString::fromUtf8(word)), qPrintable(col->Title));
            // A quantity or an amount, by its kind or (for columns shown as text) by its title.
            QVERIFY2(col->Kind == TGridColKind::Count || col->Kind == TGridColKind::Money ||
                         col->Title.contains(QStringLiteral("数")) ||
                         col->Title.contains(QStringLiteral("金额")),
                     qPrintable(col->Title));
        }
    }

    // What a printout says of its run: the period always, the state where the page has options,
    // a partner or filter box only while it filters (ticked and not blank).
    void conditionsText_data() {
        QTest::addColumn<QString>("form");
        QTest::addColumn<TReportConditions>("chosen");
        QTest::addColumn<QString>("text");
        TReportConditions c;
        c.First = QDate(2025, 3, 1);
        c.Last = QDate(2025, 3, 31);
        QTest::newRow("period and state")
            << "TfrmGYGHSum" << c << "统计期间：2025-03-01 至 2025-03-31　单据状态：统计已审核单据";
        TReportConditions partner = c;
        partner.State = TReportState::All;
        partner.PartnerTicked = true;
        partner.PartnerText = " K1)供应商K1 ";
        QTest::newRow("partner")
            << "TfrmGYGHSum" << partner
            << "统计期间：2025-03-01 至 2025-03-31　单据状态：统计全部单据　供应商：K1)供应商K1";
        partner.PartnerTicked = false;
        QTest::newRow("partner not ticked")
            << "TfrmGYGHSum" << partner << "统计期间：2025-03-01 至 2025-03-31　单据状态：统计全部单据";
        TReportConditions filters = c;
        filters.State = TReportState::Unaudited;
        filters.Filters = {{true, "王五"}, {true, " "}, {false, "货品G2"}};
        QTest::newRow("filters")
            << "TfrmSpRKDetail" << filters
            << "统计期间：2025-03-01 至 2025-03-31　单据状态：统计未审核单据　经手人：王五";
    }
    void conditionsText() {
        QFETCH(QString, form);
        QFETCH(TReportConditions, chosen);
        QFETCH(QString, text);
        const TReportMember &m = *TReportMembers::Find(form);
        QCOMPARE(TQueryReport::ConditionsText(m.Shape, chosen, m.PartnerCaption), text);
    }

    // The filters below the partner: each ticked, non-blank box narrows the lines by its column,
    // with the value bound (a quote is a letter like any other).
    void filters_data() {
        QTest::addColumn<QList<TFilterValue>>("filters"); // handler, code, name, 规格型号
        QTest::addColumn<int>("rows");
        using L = QList<TFilterValue>;
        QTest::newRow("none ticked") << L{{false, "王五"}, {false, "G1"}} << 3;
        QTest::newRow("ticked blank") << L{{true, " "}, {true, ""}, {true, ""}, {true, ""}} << 3;
        QTest::newRow("handler") << L{{true, "王五"}} << 2;
        QTest::newRow("handler and code") << L{{true, " 王五 "}, {true, "G1"}} << 1;
        QTest::newRow("code") << L{{false, ""}, {true, "G1"}} << 2;
        QTest::newRow("name") << L{{false, ""}, {false, ""}, {true, "货品G2"}} << 1;
        QTest::newRow("size or model") << L{{false, ""}, {false, ""}, {false, ""}, {true, "M"}} << 3;
        QTest::newRow("a quote") << L{{true, "O'Brien"}} << 0;
    }
    void filters() {
        QFETCH_GLOBAL(QString, engine);
        QFETCH(QList<TFilterValue>, filters);
        QFETCH(int, rows);
        TTestAccount &acc = Account(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        Tdm &dm = acc.Dm();
        if (acc.Scalar("SELECT COUNT(*) FROM SPRK").toInt() == 0) {
            for (const auto &[code, man] : {std::pair{"R1", "王五"}, std::pair{"R2", "赵六"}})
                TQuery(dm.ADOCon(), "INSERT INTO SPRK (BillCode, dDate, IsSH, RKMan, CKid) VALUES (:c, :d, :s, :m, 1)")
                    .Bind("c", code)
                    .Bind("d", dm.Dialect().DateTimeValue(QDateTime(QDate(2025, 3, 9), QTime(8, 0))))
                    .Bind("s", true)
                    .Bind("m", man)
                    .Exec();
            for (const auto &[code, sh, goods, qty] : {std::tuple{"R1", 1, "G1", 2}, {"R1", 2, "G2", 3}, {"R2", 1, "G1", 4}})
                TQuery(dm.ADOCon(), "INSERT INTO SPRK_2 (BillCode, SH, SpCode, SpName, SpKg, SpDw, SpQty) "
                                    "VALUES (:c, :sh, :g, :n, 'M', '个', :q)")
                    .Bind("c", code)
                    .Bind("sh", sh)
                    .Bind("g", goods)
                    .Bind("n", QStringLiteral("货品") + goods)
                    .Bind("q", qty)
                    .Exec();
        }
        const TReportMember &m = *TReportMembers::Find("TfrmSpRKDetail");
        TReportConditions c;
        c.First = QDate(2025, 3, 1);
        c.Last = QDate(2025, 3, 31);
        c.Filters = filters;
        const TSqlCondition cond = TQueryReport::Condition(dm.Dialect(), m.Shape, c);
        TGridSource source(dm.ADOCon(), m.BaseSql(dm.Dialect()));
        source.SetWhere(cond.Text, cond.Binds);
        source.Open();
        QCOMPARE(source.RowCount(), rows);
    }

    // Every entry of 【报表中心】 opens a member; shared pages are
    // shared; every print kind has a template in the program folder.
    void catalogue() {
        QSet<QString> entries;
        bool inReports = false;
        for (const TMainMenu::TItem &item : TMainMenu::Items()) {
            if (item.Level == 0)
                inReports = item.Caption == "【报表中心】";
            else if (inReports && !item.HasChildren)
                entries.insert(item.Name);
        }
        QCOMPARE(entries.size(), 39); // with the four gross profit pages and the six aging ones
        for (const QString &e : entries)
            QVERIFY2(TReportMembers::OfEntry(e), qPrintable(e));
        QCOMPARE(TReportMembers::OfEntry("mmSPSXDetail"), TReportMembers::OfEntry("mmKhSXDetail"));
        QCOMPARE(TReportMembers::OfEntry("mmSPSXDetail")->Caption, QString("客户销售明细表"));
        for (const TReportMember &m : TReportMembers::All()) {
            const TReportKind *kind = FindReportKind(m.PrintKind);
            QVERIFY2(kind && !kind->IsBill, qPrintable(m.PrintKind));
            const QString file = ReportTemplatePath(QStringLiteral(WMS_SOURCE_DIR "/programdir/"), *kind);
            QVERIFY2(QFileInfo::exists(file), qPrintable(file));
        }
        // Pages no menu entry opens belong to a register of the menu and have a home-page link.
        QSet<QString> menu, linked;
        for (const TMainMenu::TItem &item : TMainMenu::Items())
            menu.insert(item.Name);
        for (const QString &token : TMainMenu::HomeTokens())
            linked.insert(TMainMenu::HomeTarget(token).Entry);
        int companions = 0;
        for (const TReportMember &m : TReportMembers::All()) {
            if (m.CompanionOf.isEmpty())
                continue;
            ++companions;
            QVERIFY2(menu.contains(m.CompanionOf) && !menu.contains(m.MenuEntries.value(0)), qPrintable(m.FormName));
            QVERIFY2(linked.contains(m.MenuEntries.value(0)), qPrintable(m.FormName));
            QCOMPARE(TReportMembers::CompanionsOf(m.CompanionOf).value(0), &m);
        }
        QCOMPARE(companions, 6);
    }
};

QTEST_GUILESS_MAIN(TestQueryReport)
#include "tst_QueryReport.moc"
