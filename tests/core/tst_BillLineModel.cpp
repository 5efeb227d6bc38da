// The entry window's line grid as a model, without a display: what typing into each kind of
// cell does (taken, refused, the line's amount or difference and the total computed again), where
// Enter leads for each family of bill types, and the goods fill and the scan changing the lines.
#include "TTestAccount.h"
#include "bills/TBillEntry.h"
#include "bills/TBillLineModel.h"
#include "datastore/TGlobals.h"
#include "datastore/TQuery.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// A model of the type whose first line holds G01 with the operands of its computed cell (the
// quantity and price of a priced line, the system quantity of a counted one, the amount of a money
// line); 49 lines as the window has them.
std::unique_ptr<TBillLineModel> Model(const QString &table) {
    const TBillTypeInfo &t = *FindBillType(table);
    auto m = std::make_unique<TBillLineModel>(t, TNumberPatterns());
    QList<TBillLine> lines = TBillLines::Cleared(BillGridRows - 1);
    TBillLine &l = lines[0];
    l.Item = {"G01", "羊角锤", "16oz", "把"};
    switch (t.Detail) {
    case TDetailLayout::GoodsWithPrice:
        l.Qty = TLineNumber::Parse("2");
        l.Price = TLineNumber::Parse("3.5");
        break;
    case TDetailLayout::GoodsWithoutPrice:
        l.Qty = TLineNumber::Parse("2");
        break;
    case TDetailLayout::StockTaking:
        l.System = TLineNumber::Parse("10.5");
        break;
    case TDetailLayout::SettlementRows:
        l.Item.Name = "采购入库单";
        l.BillOpen = TLineNumber::Parse("70");
        l.Amount = TLineNumber::Parse("70");
        break;
    case TDetailLayout::FeeRows:
        l.Amount = TLineNumber::Parse("100");
        break;
    }
    TBillLines::Recalc(t, l, TNumberPatterns());
    m->SetLines(lines);
    return m;
}

QString Cell(const TBillLineModel &m, int row, int column) {
    return m.data(m.index(row, column)).toString();
}

QString Target(const TBillLineModel::TEnterTarget &t) {
    switch (t.Action) {
    case TBillLineModel::TEnterTarget::Nothing:
        return "-";
    case TBillLineModel::TEnterTarget::Pick:
        return "pick>" + QString::number(t.Column);
    case TBillLineModel::TEnterTarget::MoveTo:
        return QString("%1,%2").arg(t.Row).arg(t.Column);
    case TBillLineModel::TEnterTarget::Save:
        return "save";
    }
    return "?";
}

} // namespace

class TestBillLineModel : public QObject {
    Q_OBJECT
private slots:
    void init() { ResetGlobals(); }

    // A text typed into a cell of line 1: what the cell shows afterwards, the computed cell of the
    // line and the total. A refused text leaves the line and the total as they were.
    void typing_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("computed"); // the amount or difference; "" when the type has none
        QTest::addColumn<QString>("total");
        // quantity and price of a priced bill: digits and the full stop
        QTest::newRow("quantity") << "CKJH" << 5 << "4" << true << "4"
                                  << "14.00"
                                  << "14.0000";
        QTest::newRow("quantity with decimals") << "CKJH" << 5 << "1.25" << true << "1.25"
                                                << "4.38"
                                                << "4.3800";
        QTest::newRow("quantity ending in a stop") << "CKJH" << 5 << "3." << true << "3."
                                                   << "10.50"
                                                   << "10.5000";
        QTest::newRow("quantity emptied") << "CKJH" << 5 << "" << true << ""
                                          << ""
                                          << "0.0000";
        QTest::newRow("no minus in a quantity") << "SXCH" << 5 << "-1" << false << "2"
                                                << "7.00"
                                                << "7.0000";
        QTest::newRow("two stops") << "CKJH" << 5 << "1.2.3" << false << "2"
                                   << "7.00"
                                   << "7.0000";
        QTest::newRow("letters") << "CKJH" << 5 << "2x" << false << "2"
                                 << "7.00"
                                 << "7.0000";
        QTest::newRow("a stop alone") << "CKJH" << 5 << "." << false << "2"
                                      << "7.00"
                                      << "7.0000";
        QTest::newRow("price") << "SXTH" << 6 << "0.125" << true << "0.125"
                               << "0.25"
                               << "0.2500";
        QTest::newRow("the amount is computed, not typed") << "CKJH" << 7 << "9" << false << "7.00"
                                                           << "7.00"
                                                           << "7.0000";
        QTest::newRow("the goods are picked, not typed") << "CKJH" << 1 << "G02" << false << "G01"
                                                         << "7.00"
                                                         << "7.0000";
        QTest::newRow("note: any text") << "CKJH" << 8 << "急用-1.a" << true << "急用-1.a"
                                        << "7.00"
                                        << "7.0000";
        QTest::newRow("quantity without price") << "SPRK" << 5 << "7.5" << true << "7.5"
                                                << ""
                                                << "0.0000";
        // the counted quantity of a stock-taking: the minus too; the difference is exact
        QTest::newRow("counted") << "KCPD" << 5 << "8" << true << "8"
                                 << "-2.50"
                                 << "0.0000";
        QTest::newRow("counted below zero") << "KCPD" << 5 << "-1.125" << true << "-1.125"
                                            << "-11.625"
                                            << "0.0000";
        QTest::newRow("a minus alone") << "KCPD" << 5 << "-" << false << ""
                                       << ""
                                       << "0.0000";
        QTest::newRow("minus after digits") << "KCPD" << 5 << "1-" << false << ""
                                            << ""
                                            << "0.0000";
        // the money bills' amounts, signed
        QTest::newRow("payment") << "JHFK" << 6 << "-20.5" << true << "-20.5"
                                 << ""
                                 << "-20.5000";
        QTest::newRow("receipt with a letter") << "SXSK" << 6 << "5e" << false << "70"
                                               << ""
                                               << "70.0000";
        QTest::newRow("income") << "SRDJ" << 2 << "300" << true << "300"
                                << ""
                                << "300.0000";
        QTest::newRow("expense below zero") << "ZCDJ" << 2 << "-50" << true << "-50"
                                            << ""
                                            << "-50.0000";
    }
    void typing() {
        QFETCH(QString, table);
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(bool, taken);
        QFETCH(QString, shown);
        QFETCH(QString, computed);
        QFETCH(QString, total);
        auto m = Model(table);
        const int result = TBillLines::ComputedColumn(m->Type());
        const QList<TBillLine> before = m->Draft().Lines;
        QSignalSpy totals(m.get(), &TBillLineModel::TotalChanged);
        QSignalSpy changes(m.get(), &QAbstractItemModel::dataChanged);
        QCOMPARE(m->setData(m->index(0, column), typed), taken);
        QCOMPARE(Cell(*m, 0, column), shown);
        if (result > 0)
            QCOMPARE(Cell(*m, 0, result), computed);
        QCOMPARE(m->Total().ToSqlText(), total);
        if (!taken) {
            QVERIFY(m->Draft().Lines == before);
            QCOMPARE(totals.count(), 0);
            QCOMPARE(changes.count(), 0);
            return;
        }
        // Only the typed line is shown again; the other lines stay as they were.
        QCOMPARE(totals.count(), 1);
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes[0][0].toModelIndex().row(), 0);
        QCOMPARE(changes[0][1].toModelIndex().row(), 0);
        QVERIFY(m->Draft().Lines.mid(1) == before.mid(1));
        // What is shown is what the line holds, exactly.
        const std::optional<TDecimal> value = TBillLines::Value(m->Type(), m->Line(0), column);
        QCOMPARE(value, TDecimal::Parse(typed));
    }

    // A bill opened for viewing takes no typing, not even in its editable columns.
    void viewOnly() {
        auto m = Model("CKJH");
        QVERIFY(m->flags(m->index(0, 5)) & Qt::ItemIsEditable);
        QVERIFY(!(m->flags(m->index(0, 0)) & Qt::ItemIsSelectable));
        m->SetReadOnly(true);
        QVERIFY(!(m->flags(m->index(0, 5)) & Qt::ItemIsEditable));
        QVERIFY(!m->setData(m->index(0, 5), "4"));
        QCOMPARE(Cell(*m, 0, 5), QString("2"));
    }

    // Enter from a cell, for a type of each family: the pick and the column after it, the next
    // cell of the row, the next row's first column, the save from the last row.
    void enterWalk_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("walk"); // "row,column=target" separated by blanks
        QTest::newRow("priced goods") << "CKJH"
                                      << "0,1=pick>5 0,5=0,6 0,6=0,8 0,8=1,1 0,2=- 0,7=- 48,8=save 48,5=48,6";
        QTest::newRow("goods without price") << "SPCK"
                                             << "0,1=pick>5 0,5=0,6 0,6=1,1 47,6=48,1 48,6=save";
        QTest::newRow("transfer") << "CKDB"
                                  << "0,1=pick>5 0,5=0,6 0,6=1,1";
        QTest::newRow("stock-taking") << "KCPD"
                                      << "0,1=pick>5 0,5=0,8 0,6=- 0,7=- 0,8=1,1 48,8=save";
        QTest::newRow("settlement") << "SXSK"
                                    << "0,1=pick>6 0,6=0,7 0,7=1,1 0,3=- 48,7=save";
        QTest::newRow("fees") << "ZCDJ"
                              << "0,1=pick>2 0,2=0,3 0,3=1,1 48,3=save";
    }
    void enterWalk() {
        QFETCH(QString, table);
        QFETCH(QString, walk);
        auto m = Model(table);
        QStringList got;
        for (const QString &step : walk.split(' ')) {
            const QStringList from = step.section('=', 0, 0).split(',');
            got << step.section('=', 0, 0) + "=" + Target(m->EnterFrom(from[0].toInt(), from[1].toInt()));
        }
        QCOMPARE(got.join(' '), walk);
    }

    // "增加表格行" numbers on; "删除选中行" moves the lines below up with their numbers and
    // takes the line's amount out of the total.
    void addAndRemoveLines() {
        auto m = Model("CKJH");
        QCOMPARE(m->AppendLine(), 49);
        QCOMPARE(Cell(*m, 49, 0), QString("50"));
        QVERIFY(m->setData(m->index(1, 5), "1"));
        m->RemoveLine(0);
        QCOMPARE(m->rowCount(), 49);
        QCOMPARE(Cell(*m, 0, 0), QString("2"));
        QCOMPARE(m->Total().ToSqlText(), QString("0.0000"));
    }

    // The goods pick and the scan change the model's lines: the filled line's amount computed
    // with it, only the changed lines shown again, a line added when the grid is full; a refusal
    // changes nothing.
    void fillAndScan() {
        TTestAccount acc(QStringLiteral("sqlite"));
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        for (const char *sql :
             {"INSERT INTO ZlSpInfo (SpCode, SpName, SpKg, SpDw, SpSN, SpPrice, ClassID) VALUES "
              "('G01', '羊角锤', '16oz', '把', '6901234567892', 12.5, 0)",
              "INSERT INTO ZlSpInfo (SpCode, SpName, SpDw, SpPrice, ClassID) VALUES ('G02', '钳子', '把', 9, "
              "0)"})
            TQuery::ExecText(acc.Dm().ADOCon(), sql);
        const TBillTypeInfo &t = *FindBillType("CKJH");
        TBillLineModel m(t, TNumberPatterns());
        m.SetLines(TBillLines::Cleared(2));
        QSignalSpy changes(&m, &QAbstractItemModel::dataChanged);
        QSignalSpy added(&m, &QAbstractItemModel::rowsInserted);

        bool filled = false;
        QVERIFY(m.Change(
            [&](TBillDraft &d) { return TBillEntry::FillGoods(acc.Dm(), t, "JH", d, 1, "G02", &filled); }));
        QVERIFY(filled);
        QCOMPARE(TBillLines::ToRow(t, m.Line(1)).join('|'), QString("2|G02|钳子||把|1|9|9.00||把"));
        QCOMPARE(m.Total().ToSqlText(), QString("9.0000"));
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes[0][0].toModelIndex().row(), 1);

        // The same goods again: refused, nothing shown again.
        changes.clear();
        const TResult again = m.Change(
            [&](TBillDraft &d) { return TBillEntry::FillGoods(acc.Dm(), t, "JH", d, 0, "G02", &filled); });
        QCOMPARE(again.Message, TBillTexts::DuplicateLine);
        QCOMPARE(Cell(m, 0, 1), QString());
        QCOMPARE(changes.count(), 0);
        // A code the goods do not have: nothing shown again, the total box left as it is.
        QSignalSpy totals(&m, &TBillLineModel::TotalChanged);
        QVERIFY(m.Change(
            [&](TBillDraft &d) { return TBillEntry::FillGoods(acc.Dm(), t, "JH", d, 0, "G99", &filled); }));
        QVERIFY(!filled);
        QCOMPARE(changes.count(), 0);
        QCOMPARE(totals.count(), 0);

        // Scans: the first empty line, then one more of the same; a third goods adds a line.
        TBillEntry::TScanResult scanned;
        auto scan = [&](const QString &code) {
            return m.Change([&](TBillDraft &d) {
                scanned = TBillEntry::ScanGoods(acc.Dm(), t, {}, d, code);
                return scanned.Result;
            });
        };
        QVERIFY(scan("6901234567892"));
        QCOMPARE(scanned.Row, 0);
        QVERIFY(scan("G02"));
        QCOMPARE(scanned.Row, 1);
        QCOMPARE(TBillLines::ToRow(t, m.Line(0)).join('|'), QString("1|G01|羊角锤|16oz|把|1|12.5|12.50||把"));
        QCOMPARE(TBillLines::ToRow(t, m.Line(1)).join('|'), QString("2|G02|钳子||把|2|9|18.00||把"));
        QCOMPARE(m.Total().ToSqlText(), QString("30.5000"));
        QCOMPARE(added.count(), 0);
        TQuery::ExecText(
            acc.Dm().ADOCon(),
            "INSERT INTO ZlSpInfo (SpCode, SpName, SpPrice, ClassID) VALUES ('G03', '扳手', 7, 0)");
        QVERIFY(scan("G03"));
        QCOMPARE(m.rowCount(), 3);
        QCOMPARE(added.count(), 1);
        QCOMPARE(Cell(m, 2, 0) + " " + Cell(m, 2, 1) + " " + Cell(m, 2, 7), QString("3 G03 7.00"));
        QCOMPARE(m.Total().ToSqlText(), QString("37.5000"));
        // Unknown: said, nothing changed.
        QCOMPARE(scan("nothing").Message, TBillEntry::ScanUnknown.arg("nothing"));
        QCOMPARE(m.rowCount(), 3);
    }
};

QTEST_GUILESS_MAIN(TestBillLineModel)
#include "tst_BillLineModel.moc"
