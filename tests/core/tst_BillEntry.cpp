// What the entry window decides without widgets: where Enter leads for every bill type, what a
// priced cell accepts, the goods fill of a row (prices per kind, the duplicate refusal), a scan, the
// partner and warehouse look-ups on both engines, the grid menu's texts, and the buttons
// through a bill's life.
#include "TTestAccount.h"
#include "bills/TBillEntry.h"
#include "datastore/TQuery.h"
#include "datastore/TGlobals.h"

#include <QTest>

using namespace TBillEntry;

namespace {

QString Step(const TEnterStep &s) {
    switch (s.Action) {
    case TEnterStep::Nothing:
        return "-";
    case TEnterStep::Pick:
        return "pick>" + QString::number(s.Column);
    case TEnterStep::MoveTo:
        return ">" + QString::number(s.Column);
    case TEnterStep::NextRow:
        return "row";
    }
    return "?";
}

// "add save audit" as +/- letters, "hidden" when the three are hidden.
QString Buttons(const TEntryButtons &b) {
    if (!b.Shown)
        return "hidden";
    return QString(b.Add ? "A" : "a") + (b.Save ? "S" : "s") + (b.Audit ? "Y" : "y");
}

// A number cell as a plain number; other text as it is.
QString Plain(const QString &cell) {
    const std::optional<TDecimal> n = TDecimal::Parse(cell);
    return n ? n->ToPlainText() : cell;
}

// A bill of n empty lines.
TBillDraft Empty(int n) {
    TBillDraft b;
    b.Lines = TBillLines::Cleared(n);
    return b;
}

QString Row(const TBillTypeInfo &t, const TBillLine &line) {
    return TBillLines::ToRow(t, line).join('|');
}

} // namespace

class TestBillEntry : public QObject {
    Q_OBJECT

private slots:
    // Enter in columns 1..9 of a row, for every bill type.
    void enterSequence_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("steps"); // columns 1..9
        // The unit column (9, shown beside 单位) comes between the goods and the quantity.
        const QString goods = "pick>9 - - - >6 >8 - row >5";
        for (const char *t : {"CKJH", "CKTH", "SXCH", "SXTH", "LRCH", "LRTH", "SCRK", "JHCH", "JCRK", "JHRK", "JRHC"})
            QTest::newRow(t) << t << goods;
        for (const char *t : {"SPRK", "SPCK", "CKDB"})
            QTest::newRow(t) << t << "pick>7 - - - >6 row >5 - -";
        QTest::newRow("KCPD") << "KCPD" << "pick>9 - - - >8 - - row >5";
        for (const char *t : {"SRDJ", "ZCDJ"})
            QTest::newRow(t) << t << "pick>2 >3 row - - - - - -";
        for (const char *t : {"JHFK", "SXSK"})
            QTest::newRow(t) << t << "pick>6 - - - - >7 row - -";
    }
    void enterSequence() {
        QFETCH(QString, table);
        QFETCH(QString, steps);
        const TBillTypeInfo *type = FindBillType(table);
        QVERIFY(type);
        QStringList got;
        for (int c = 1; c <= 9; ++c)
            got << Step(EnterInColumn(*type, c));
        QCOMPARE(got.join(' '), steps);
        QCOMPARE(Step(EnterInColumn(*type, 0)), QString("-"));
    }

    void keyFilters() {
        const QString typed = "0123456789.-a,+ ";
        QString unsignedOk, signedOk, anyOk;
        for (QChar c : typed) {
            if (KeyAccepted(TKeyFilter::Unsigned, c))
                unsignedOk += c;
            if (KeyAccepted(TKeyFilter::Signed, c))
                signedOk += c;
            if (KeyAccepted(TKeyFilter::Any, c))
                anyOk += c;
        }
        QCOMPARE(unsignedOk, QString("0123456789."));
        QCOMPARE(signedOk, QString("0123456789.-"));
        QCOMPARE(anyOk, typed);
        // The priced goods bills take no minus sign in quantity and price, only the note is free.
        const TBillTypeInfo &ckjh = *FindBillType("CKJH");
        QCOMPARE(ckjh.GridColumns[5].Keys, TKeyFilter::Unsigned);
        QCOMPARE(ckjh.GridColumns[6].Keys, TKeyFilter::Unsigned);
        QCOMPARE(ckjh.GridColumns[8].Keys, TKeyFilter::Any);
    }

    // The states of the entry window's table, walked through the ways a user goes.
    void buttonStates() {
        const TEntryButtons created = Created(TOpType::otAdd);
        QCOMPARE(Buttons(created), QString("aSy"));
        QCOMPARE(Buttons(Created(TOpType::otEdit)), QString("aSy"));
        QCOMPARE(Buttons(Created(TOpType::otView)), QString("hidden"));
        const TEntryButtons saved = AfterSave(created);
        QCOMPARE(Buttons(saved), QString("asY"));
        QCOMPARE(Buttons(AfterDraft(saved, TOpType::otAdd)), QString("AsY"));
        QCOMPARE(Buttons(AfterDraft(saved, TOpType::otEdit)), QString("asY"));
        QCOMPARE(Buttons(AfterAudit(saved, TOpType::otAdd)), QString("Asy"));
        QCOMPARE(Buttons(AfterAudit(saved, TOpType::otEdit)), QString("asy"));
        // The add button begins another bill in the same window.
        QCOMPARE(Buttons(AfterNewBill(AfterAudit(saved, TOpType::otAdd))), QString("aSy"));
        // A new bill clears its grid until it is stored; a stored one never (its lines would stay).
        QCOMPARE(DisabledMenuItems(TOpType::otAdd, false), QStringList());
        QCOMPARE(DisabledMenuItems(TOpType::otAdd, true), QStringList{"mmClean"});
        QCOMPARE(DisabledMenuItems(TOpType::otEdit, true), QStringList{"mmClean"});
        QVERIFY(DisabledMenuItems(TOpType::otView, true).contains("mmDel"));
        QVERIFY(DisabledMenuItems(TOpType::otView, true).contains("mmAddSp"));
        // Stored: opened from the register, or saved by this window under the code it shows.
        QVERIFY(IsStored(TOpType::otEdit, {}, "JH.1"));
        QVERIFY(IsStored(TOpType::otView, {}, "JH.1"));
        QVERIFY(!IsStored(TOpType::otAdd, {}, "JH.1"));
        QVERIFY(!IsStored(TOpType::otAdd, {"JH.1"}, "JH.2"));
        QVERIFY(IsStored(TOpType::otAdd, {"JH.1"}, " JH.1 "));
    }

    void gridMenuTexts() {
        const TBillTypeInfo &t = *FindBillType("CKJH");
        QList<TBillLine> rows = TBillLines::Cleared(3);
        QCOMPARE(TBillLines::ToRow(t, rows[2])[0], QString("3"));
        QCOMPARE(TBillLines::NextLineNumber(rows), 4);
        QCOMPARE(TBillLines::NextLineNumber({}), 1);
        rows[0] = TBillLines::FromRow(t, {"1", " G01 ", "羊角锤", "16oz", "把", "2", "3.5", "7.00", ""});
        rows[2] = TBillLines::FromRow(t, {"3", "G02", "螺丝刀", "", "把", "1", "2", "2.00", "备用"});
        QStringList titles;
        for (const TGridColumn &c : t.GridColumns)
            titles << c.Title;
        // The title row, then only the rows with a goods code; every cell followed by a tab.
        const QStringList lines = CopyText(t, rows).split('\n');
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines[0].startsWith(titles[1] + '\t'));
        QCOMPARE(lines[1], QString("G01\t羊角锤\t16oz\t把\t2\t3.5\t7.00\t\t\t"));
        QCOMPARE(lines[2], QString("G02\t螺丝刀\t\t把\t1\t2\t2.00\t备用\t\t"));
    }

    void initTestCase_data() { TTestEngines::AddRows(); }

    // FillSpToGrid: which price lands in the row for each goods kind; the quantity "1"; the
    // duplicate refusal; unknown codes and kinds changing nothing.
    void fillGoods_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("row"); // the row afterwards, cells joined by |
        QTest::addColumn<bool>("filled");
        QTest::newRow("purchase price") << "CKJH" << "JH" << "G01" << "1|G01|羊角锤|16oz|把|1|12.125|||把" << true;
        QTest::newRow("return: purchase price") << "CKTH" << "TH" << "G01" << "1|G01|羊角锤|16oz|把|1|12.125|||把" << true;
        QTest::newRow("sale price") << "SXCH" << "SX" << " G01 " << "1|G01|羊角锤|16oz|把|1|18|||把" << true;
        QTest::newRow("kind is trimmed") << "SXTH" << " ST" << "G01" << "1|G01|羊角锤|16oz|把|1|18|||把" << true;
        QTest::newRow("no price for other receipts") << "SPRK" << "RK" << "G01" << "1|G01|羊角锤|16oz|把|1||把" << true;
        QTest::newRow("unknown code") << "CKJH" << "JH" << "G99" << "1|||||||||" << false;
        QTest::newRow("unknown kind") << "CKJH" << "XX" << "G01" << "1|||||||||" << false;
    }
    void fillGoods() {
        QFETCH_GLOBAL(QString, engine);
        QFETCH(QString, table);
        QFETCH(QString, kind);
        QFETCH(QString, code);
        QFETCH(QString, row);
        QFETCH(bool, filled);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        TQuery::ExecText(acc.Dm().ADOCon(),
                         "INSERT INTO ZlSpInfo (SpCode, SpName, SpKg, SpDw, SpPrice, SpOutPrice, ClassID) "
                         "VALUES ('G01', ' 羊角锤 ', '16oz', '把', 12.125, 18, 0)");
        const TBillTypeInfo &t = *FindBillType(table);
        TBillDraft bill = Empty(2);
        bool wrote = !filled;
        const TResult r = FillGoods(acc.Dm(), t, kind, bill, 0, code, &wrote);
        QVERIFY2(r.Ok, qPrintable(r.Message));
        QCOMPARE(wrote, filled);
        QCOMPARE(Row(t, bill.Lines[0]), row);
        QCOMPARE(Row(t, bill.Lines[1]), Row(t, Empty(2).Lines[1]));
        if (!filled)
            return;
        // The same goods on another line is refused, whatever its case or blanks.
        const QList<TBillLine> before = bill.Lines;
        const TResult again = FillGoods(acc.Dm(), t, kind, bill, 1, "G01", &wrote);
        QVERIFY(!again.Ok);
        QCOMPARE(again.Message, TBillTexts::DuplicateLine);
        QVERIFY(!wrote);
        QVERIFY(bill.Lines == before);
    }

    // Goods are counted only where they are stocked: the system quantity comes from that
    // warehouse's stock row, the counted quantity typed so far stays.
    void fillCountedGoods_data() {
        QTest::addColumn<QString>("warehouse");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message"); // empty: filled
        QTest::addColumn<QString>("row");
        QTest::newRow("stock row") << "3)主仓库" << "G01" << "" << "1|G01|羊角锤|16oz|把|8|10.5|||把";
        QTest::newRow("no warehouse") << "" << "G01" << "请选择盘点的仓库。" << "1|||||||||";
        QTest::newRow("no stock row there") << "7)二号库" << "G01" << TBillTexts::NoStockRow << "1|||||||||";
        QTest::newRow("unknown goods") << "3)主仓库" << "G99" << TBillTexts::NoStockRow << "1|||||||||";
        QTest::newRow("already on the bill") << "3)主仓库" << "G02" << TBillTexts::DuplicateLine << "1|||||||||";
    }
    void fillCountedGoods() {
        QFETCH_GLOBAL(QString, engine);
        QFETCH(QString, warehouse);
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(QString, row);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        for (const char *sql : {"INSERT INTO ZlSpInfo (SpCode, SpName, SpKg, SpDw, ClassID) VALUES ('G01', '羊角锤', "
                                "'16oz', '把', 0)",
                                "INSERT INTO StockInfo (StockID, SpCode, SpCount) VALUES (3, 'G01', 10.5)",
                                "INSERT INTO StockInfo (StockID, SpCode, SpCount) VALUES (7, 'G02', 1)"})
            TQuery::ExecText(acc.Dm().ADOCon(), sql);
        const TBillTypeInfo &t = *FindBillType("KCPD");
        TBillDraft bill = Empty(2);
        bill.Lines[0].Counted = TLineNumber::Parse(row.section('|', 5, 5)); // typed before the pick
        bill.Lines[1].Item.Code = "G02";
        const QList<TBillLine> before = bill.Lines;
        bool filled = false;
        const TResult r = FillCountedGoods(acc.Dm(), t, TRef::FromText(warehouse), bill, 0, code, &filled);
        QCOMPARE(r.Message, message);
        QCOMPARE(filled, message.isEmpty());
        QCOMPARE(Row(t, bill.Lines[0]), message.isEmpty() ? row : Row(t, before[0]));
    }

    // A scan: by bar code, then by goods code; a line that holds the goods counts up, the typed
    // pick's refusal of a second line does not apply; amounts and differences follow. Rows are
    // shown as "line|code|quantity or counted|price or system|amount or difference", the numbers
    // plain (the settings' patterns aside).
    void scanGoods_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("warehouse");
        QTest::addColumn<QString>("before"); // lines typed before, ';' between them
        QTest::addColumn<QString>("scans");  // ' ' between the codes
        QTest::addColumn<QString>("after");  // the lines with goods, ';' between them
        QTest::addColumn<QString>("message"); // of the last scan; empty when it went in
        const QString g01 = "1|G01|羊角锤|16oz|把|3|10|30.00|";
        QTest::newRow("bar code") << "CKJH" << "" << "" << "6901234567892" << "1|G01|1|12.5|12.5" << "";
        QTest::newRow("goods code, sale price") << "SXCH" << "" << "" << " G01 " << "1|G01|1|18|18" << "";
        QTest::newRow("no price for other receipts") << "SPRK" << "" << "" << "G01" << "1|G01|1||把" << "";
        QTest::newRow("bar code before another's goods code")
            << "CKJH" << "" << "" << "G02" << "1|G03|1|2|2" << "";
        QTest::newRow("unknown") << "CKJH" << "" << g01 << "6900000000000" << "1|G01|3|10|30"
                                 << ScanUnknown.arg("6900000000000");
        QTest::newRow("second scan counts up")
            << "CKJH" << "" << "" << "6901234567892 G01" << "1|G01|2|12.5|25" << "";
        QTest::newRow("line typed earlier counts up")
            << "CKJH" << "" << "1|G03|螺丝刀||把|1|2|2.00|;" + QString(g01).replace(0, 1, "2") << "6901234567892"
            << "1|G03|1|2|2;2|G01|4|10|40" << "";
        QTest::newRow("full grid: a line added")
            << "CKJH" << "" << "1|G03|螺丝刀||把|1|2|2.00|;" + QString(g01).replace(0, 1, "2") << "69'01"
            << "1|G03|1|2|2;2|G01|3|10|30;3|G'04|1|7|7" << "";
        QTest::newRow("stock-taking counts up")
            << "KCPD" << "3)主仓库" << "" << "G01 6901234567892 6901234567892" << "1|G01|3|10.5|-7.5" << "";
        QTest::newRow("stock-taking without a warehouse") << "KCPD" << "" << "" << "G01" << "" << "请选择盘点的仓库。";
        QTest::newRow("stock-taking: not stocked there")
            << "KCPD" << "3)主仓库" << "" << "G03" << "" << TBillTexts::NoStockRow;
        QTest::newRow("money bill takes none") << "SXSK" << "" << "" << "G01" << "" << "";
    }
    void scanGoods() {
        QFETCH_GLOBAL(QString, engine);
        QFETCH(QString, table);
        QFETCH(QString, warehouse);
        QFETCH(QString, before);
        QFETCH(QString, scans);
        QFETCH(QString, after);
        QFETCH(QString, message);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        for (const char *sql :
             {"INSERT INTO ZlSpInfo (SpCode, SpName, SpKg, SpDw, SpSN, SpPrice, SpOutPrice, ClassID) VALUES "
              "('G01', '羊角锤', '16oz', '把', '6901234567892', 12.5, 18, 0)",
              "INSERT INTO ZlSpInfo (SpCode, SpName, SpDw, SpPrice, ClassID) VALUES ('G02', '钳子', '把', 9, 0)",
              "INSERT INTO ZlSpInfo (SpCode, SpName, SpDw, SpSN, SpPrice, ClassID) VALUES "
              "('G03', '螺丝刀', '把', 'G02', 2, 0)",
              "INSERT INTO ZlSpInfo (SpCode, SpName, SpSN, SpPrice, ClassID) VALUES ('G''04', '扳手', '69''01', 7, 0)",
              "INSERT INTO StockInfo (StockID, SpCode, SpCount) VALUES (3, 'G01', 10.5)"})
            TQuery::ExecText(acc.Dm().ADOCon(), sql);
        const TBillTypeInfo &t = *FindBillType(table);
        TBillDraft bill = Empty(2);
        const QStringList typed = before.split(';', Qt::SkipEmptyParts);
        for (int r = 0; r < typed.size(); ++r)
            bill.Lines[r] = TBillLines::FromRow(t, typed[r].split('|'));
        const QList<TBillLine> unchanged = bill.Lines;
        TScanResult last;
        for (const QString &code : scans.split(' ', Qt::SkipEmptyParts)) {
            last = ScanGoods(acc.Dm(), t, TRef::FromText(warehouse), bill, code);
            if (!last.Result.Ok)
                break;
        }
        QCOMPARE(last.Result.Message, message);
        QStringList lines;
        for (const TBillLine &l : bill.Lines) {
            const QStringList r = TBillLines::ToRow(t, l);
            if (!r.value(1).isEmpty())
                lines << QStringList{r.value(0), r.value(1), Plain(r.value(5)), Plain(r.value(6)), Plain(r.value(7))}
                             .join('|');
        }
        QCOMPARE(lines.join(';'), after);
        if (!message.isEmpty()) {
            QCOMPARE(last.Row, -1);
            QVERIFY(bill.Lines == unchanged);
        } else if (last.Row >= 0) {
            QVERIFY(last.Done.contains(bill.Lines[last.Row].Item.Code));
        }
    }

    void partnerAndWarehouses() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        QCOMPARE(WarehouseItems(acc.Dm()), QStringList());
        TQuery::ExecText(acc.Dm().ADOCon(), "INSERT INTO ZlCKInfo (ID, CKName) VALUES (3, ' 主仓库 ')");
        TQuery::ExecText(acc.Dm().ADOCon(), "INSERT INTO ZlCKInfo (ID, CKName) VALUES (7, '二号库')");
        QStringList items = WarehouseItems(acc.Dm());
        items.sort();
        QCOMPARE(items, QStringList({"3)主仓库", "7)二号库"}));

        TQuery::ExecText(acc.Dm().ADOCon(),
                         "INSERT INTO ZlCustom (CusCode, CusName, CusAddr, CusPhone, CusMan, CusPrice, ClassID) "
                         "VALUES ('GY001', '上海精工', ' 上海市嘉定区 ', '021-1', '马志刚', 0.95, 0)");
        const auto p = PartnerInfo(acc.Dm(), " GY001 ");
        QVERIFY(p.has_value());
        QCOMPARE(p->Addr, QString("上海市嘉定区"));
        QCOMPARE(p->Phone, QString("021-1"));
        QCOMPARE(p->Man, QString("马志刚"));
        QCOMPARE(p->PriceRatio, *TDecimal::Parse("0.95"));
        QVERIFY(!PartnerInfo(acc.Dm(), "GY002").has_value());
    }
};

QTEST_GUILESS_MAIN(TestBillEntry)
#include "tst_BillEntry.moc"
