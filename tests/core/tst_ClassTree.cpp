// Class trees on both engines: where an addition lands, renaming, the order of the delete
// refusals, loading with a misplaced row, the descendant ids and the chosen class's text.
#include "TTestAccount.h"
#include "basedata/TClassTree.h"
#include "datastore/Common.h"
#include "datastore/TQuery.h"

#include <QTest>

using namespace TClassTree;

namespace {

// The goods class table, used by most tests below.
const QString Sp = QStringLiteral("ZlSpClass");

// A class added below parentId (0: top level) through the core; its new MainID.
int AddClass(TTestAccount &acc, const QString &table, int parentId, const QString &name) {
    // A failed add only logs a warning, so the id returned afterwards may belong to an older row.
    // On an empty table, the NULL from MAX becomes 0 through toInt.
    const TResult r = AddSubLevel(acc.Dm(), table, parentId, name);
    if (!r.Ok)
        qWarning("%s", qPrintable(r.Message));
    // Relies on MainID growing with each insert, so the newest row has the largest id.
    return acc.Scalar("SELECT MAX(MainID) FROM " + table).toInt();
}

int Count(TTestAccount &acc, const QString &table) {
    return acc.Scalar("SELECT COUNT(*) FROM " + table).toInt();
}

// Returns an empty string when no row has that id.
QString NameOf(TTestAccount &acc, const QString &table, int id) {
    TQuery q(acc.Dm().ADOCon(), "SELECT ClassName FROM " + table + " WHERE MainID=:id");
    q.Bind("id", id).Exec();
    return q.Next() ? q.Value(0).toString() : QString();
}

// Returns -1 when the row is missing, which keeps it distinct from 0, the top-level parent.
int ParentOf(TTestAccount &acc, const QString &table, int id) {
    TQuery q(acc.Dm().ADOCon(), "SELECT ParentID FROM " + table + " WHERE MainID=:id");
    q.Bind("id", id).Exec();
    return q.Next() ? q.Value(0).toInt() : -1;
}

} // namespace

class TestClassTree : public QObject {
    Q_OBJECT
private slots:
    // Adds one global row per engine. Every test that fetches "engine" with QFETCH_GLOBAL
    // therefore runs once on each engine.
    void initTestCase_data() { TTestEngines::AddRows(); }

    // A: top level, B below A. Where does a new class go?
    void additionLandsWhereTheSelectionSays_data() {
        QTest::addColumn<QString>("op");       // "same" beside the selection, "sub" below it
        QTest::addColumn<QString>("selected"); // "root", "A", "B"
        QTest::addColumn<QString>("parent");   // the new class's parent: "0", "A", "B"
        // "same" on top-level A gives another top-level class. "same" on B gives a sibling under
        // A. "sub" on the root gives a top-level class. "sub" on B gives a child of B.
        QTest::newRow("beside top-level: top level") << "same"
                                                     << "A"
                                                     << "0";
        QTest::newRow("beside deeper: sibling") << "same"
                                                << "B"
                                                << "A";
        QTest::newRow("below root: top level") << "sub"
                                               << "root"
                                               << "0";
        QTest::newRow("below class") << "sub"
                                     << "B"
                                     << "B";
    }
    void additionLandsWhereTheSelectionSays() {
        QFETCH_GLOBAL(QString, engine);
        QFETCH(QString, op);
        QFETCH(QString, selected);
        QFETCH(QString, parent);
        // Each data row opens its own account before building A and B.
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        const int a = AddClass(acc, Sp, 0, QStringLiteral("五金"));
        const int b = AddClass(acc, Sp, a, QStringLiteral("工具"));
        // "root" and "0" both map to id 0, the top level.
        const QHash<QString, int> id{{"root", 0}, {"A", a}, {"B", b}, {"0", 0}};
        const QString name = QStringLiteral("  新 类 "); // stored as typed, blanks and all
        // AddSameLevel takes the selection and its stored parent. The new class takes that parent,
        // which is why the parent is read back from the table first.
        const TResult r =
            op == "same" ? AddSameLevel(acc.Dm(), Sp, id[selected], ParentOf(acc, Sp, id[selected]), name)
                         : AddSubLevel(acc.Dm(), Sp, id[selected], name);
        QVERIFY(r.Ok);
        QCOMPARE(r.Message, QStringLiteral("保存成功。"));
        QCOMPARE(r.Kind, TMsgKind::Info);
        const int added = acc.Scalar("SELECT MAX(MainID) FROM ZlSpClass").toInt();
        // A new row must exist beyond B, the last class built in setup.
        QVERIFY(added > b);
        QCOMPARE(ParentOf(acc, Sp, added), id[parent]);
        // The name is compared with its inner and outer blanks intact.
        QCOMPARE(NameOf(acc, Sp, added), name);
    }

    void refusalsWriteNothing_data() {
        QTest::addColumn<QString>("op");
        // A positive value stands for class A and is replaced by A's real id before the call.
        QTest::addColumn<int>("selected"); // -1 no node, 0 the root
        QTest::addColumn<QString>("name");
        // An empty message means a silent refusal, which the test expects with Kind None rather
        // than Info.
        QTest::addColumn<QString>("message"); // empty: silent (cancelled or blank name)
        QTest::newRow("same, no node") << "same" << -1 << "x" << QStringLiteral("请选中一个同级的分类。");
        QTest::newRow("same, root") << "same" << 0 << "x"
                                    << QStringLiteral("当前选中的已是项级分类。。。请新增下级分类");
        QTest::newRow("same, blank name") << "same" << 1 << "  " << QString();
        QTest::newRow("sub, no node") << "sub" << -1 << "x" << QStringLiteral("请选中一个分类。");
        QTest::newRow("sub, cancelled") << "sub" << 0 << "" << QString();
        QTest::newRow("modify, no node") << "modify" << -1 << "x" << QStringLiteral("请选择一个要修改的分类");
        QTest::newRow("modify, root") << "modify" << 0 << "x" << QStringLiteral("顶级分类，不能修改。。。");
        QTest::newRow("modify, blank name") << "modify" << 1 << " " << QString();
        // A new name equal to the old one once blanks are ignored is refused silently.
        QTest::newRow("modify, same ignoring blanks")
            << "modify" << 1 << QStringLiteral(" 五金  ") << QString();
        QTest::newRow("delete, no node")
            << "delete" << -1 << "" << QStringLiteral("请选中一个待删除的分类。");
        QTest::newRow("delete, root") << "delete" << 0 << "" << QStringLiteral("顶级分类不能删除。");
    }
    void refusalsWriteNothing() {
        QFETCH_GLOBAL(QString, engine);
        QFETCH(QString, op);
        QFETCH(int, selected);
        QFETCH(QString, name);
        QFETCH(QString, message);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        const int a = AddClass(acc, Sp, 0, QStringLiteral("五金"));
        if (selected > 0)
            selected = a;
        TResult r;
        if (op == "same")
            r = AddSameLevel(acc.Dm(), Sp, selected, 0, name);
        else if (op == "sub")
            r = AddSubLevel(acc.Dm(), Sp, selected, name);
        else if (op == "modify")
            r = Modify(acc.Dm(), Sp, selected, QStringLiteral("五金"), name);
        else
            r = Delete(acc.Dm(), Sp, "ZlSpInfo", selected);
        QVERIFY(!r.Ok);
        QCOMPARE(r.Message, message);
        QCOMPARE(r.Kind, message.isEmpty() ? TMsgKind::None : TMsgKind::Info);
        // Nothing may be written: the table still holds only A, under its original name.
        QCOMPARE(Count(acc, Sp), 1);
        QCOMPARE(NameOf(acc, Sp, a), QStringLiteral("五金"));
    }

    void renameStoresAsTyped() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        const int a = AddClass(acc, Sp, 0, QStringLiteral("五金"));
        // The rename keeps the surrounding blanks, which renameStoresAsTyped checks by reading the
        // name back.
        TResult r = Modify(acc.Dm(), Sp, a, QStringLiteral("五金"), QStringLiteral(" 五金工具 "));
        QVERIFY(r.Ok);
        QCOMPARE(r.Message, QStringLiteral("修改成功"));
        QCOMPARE(r.Kind, TMsgKind::Info);
        QCOMPARE(NameOf(acc, Sp, a), QStringLiteral(" 五金工具 "));
        // Another workstation deleted the class meanwhile: said so, nothing written.
        TQuery(acc.Dm().ADOCon(), "DELETE FROM ZlSpClass WHERE MainID=:id").Bind("id", a).Exec();
        // The class row was deleted outside the core. Modify must fail with Error kind rather than
        // report success for an update that touched no row.
        r = Modify(acc.Dm(), Sp, a, QStringLiteral("五金工具"), QStringLiteral("别名"));
        QVERIFY(!r.Ok);
        QCOMPARE(r.Kind, TMsgKind::Error);
        QVERIFY(r.Message.startsWith(QStringLiteral("保存失败：")));
        // Nor is a class added below it.
        r = AddSubLevel(acc.Dm(), Sp, a, QStringLiteral("孤儿"));
        QVERIFY(!r.Ok);
        QVERIFY(r.Message.startsWith(QStringLiteral("保存失败：")));
        QCOMPARE(Count(acc, Sp), 0);
    }

    void databaseErrorIsReported() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        // After this call, writes to Sp fail, so the add below reaches a database error.
        acc.RefuseWrites(Sp);
        const TResult r = AddSubLevel(acc.Dm(), Sp, 0, QStringLiteral("工具"));
        QVERIFY(!r.Ok);
        QCOMPARE(r.Kind, TMsgKind::Error);
        // The failure prefix is five characters, so a size above 5 proves the database's own error
        // text follows it.
        QVERIFY2(r.Message.startsWith(QStringLiteral("保存失败：")) && r.Message.size() > 5,
                 qPrintable(r.Message));
        QCOMPARE(Count(acc, Sp), 0);
    }

    // Sub-class first, then a referring row, then the delete; for each of the three tables.
    void deleteRefusesInOrder_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("refInsert"); // :c is the class id
        QTest::newRow("goods") << "ZlSpClass"
                               << "INSERT INTO ZlSpInfo (SpCode, SpName, ClassID) VALUES ('G1', 'g', :c)";
        QTest::newRow("partners")
            << "ZlCustomClass"
            << "INSERT INTO ZlCustom (CusCode, CusName, ClassID) VALUES ('C1', 'c', :c)";
        QTest::newRow("departments")
            << "ZlEmployeeClass"
            << "INSERT INTO ZlEmployee (EmpCode, EmpName, ClassID) VALUES ('E1', 'e', :c)";
    }
    void deleteRefusesInOrder() {
        QFETCH_GLOBAL(QString, engine);
        QFETCH(QString, table);
        QFETCH(QString, refInsert);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        // The referring master table that belongs to each class table.
        const QString ref = table == "ZlSpClass"       ? "ZlSpInfo"
                            : table == "ZlCustomClass" ? "ZlCustom"
                                                       : "ZlEmployee";
        // A has child B, and one referring row points at A, so A meets both refusals.
        const int a = AddClass(acc, table, 0, "A");
        const int b = AddClass(acc, table, a, "B");
        TQuery(acc.Dm().ADOCon(), refInsert).Bind("c", a).Exec();

        // Another master table's rows never stand in for the class table's own.
        const QString wrong = ref == "ZlCustom" ? "ZlSpInfo" : "ZlCustom";
        TResult r = Delete(acc.Dm(), table, wrong, b);
        QVERIFY(!r.Ok);
        QVERIFY2(r.Message.contains(ref), qPrintable(r.Message));
        QCOMPARE(Count(acc, table), 2);

        // With both a sub-class and a referring row present, the sub-class refusal comes first.
        r = Delete(acc.Dm(), table, ref, a);
        QVERIFY(!r.Ok);
        QCOMPARE(r.Message, QStringLiteral("该类别下有子类，请删除子类再删除该类别。"));
        QCOMPARE(r.Kind, TMsgKind::Info);
        // Deleting leaf B succeeds and leaves no transaction open.
        QCOMPARE(Delete(acc.Dm(), table, ref, b).Message, QStringLiteral("删除成功。"));
        QVERIFY(!acc.Dm().InTransaction());

        // A now has no children, so the reference refusal appears next.
        r = Delete(acc.Dm(), table, ref, a);
        QVERIFY(!r.Ok);
        QCOMPARE(r.Message, QStringLiteral("该类别已经被相关的资料表引用，请删除相关的资料。"));
        QCOMPARE(r.Kind, TMsgKind::Info);
        QCOMPARE(Count(acc, table), 1);
        QVERIFY(!acc.Dm().InTransaction()); // the refusal ended its transaction

        // Clearing the referring rows removes the last obstacle to deleting A.
        TQuery::ExecText(acc.Dm().ADOCon(), "DELETE FROM " + ref);
        r = Delete(acc.Dm(), table, ref, a);
        QVERIFY(r.Ok);
        QCOMPARE(r.Message, QStringLiteral("删除成功。"));
        QCOMPARE(r.Kind, TMsgKind::Info);
        QCOMPARE(Count(acc, table), 0);
    }

    void tablesComeOnlyFromTheList() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        // CheckedTable trims blanks and ignores case, returning the canonical name. A table that
        // is not a class table gives an empty string.
        QCOMPARE(CheckedTable(" zlspclass "), QStringLiteral("ZlSpClass"));
        QVERIFY(CheckedTable("ZlSpInfo").isEmpty());
        // Load throws TDbError for a name outside the list rather than query that table.
        QVERIFY_THROWS_EXCEPTION(TDbError, Load(acc.Dm(), "ZlSpInfo"));
        // A table name with extra SQL is refused as an unknown table, with Error kind. The count
        // below still works, so ZlSpInfo remains.
        const TResult r = AddSubLevel(acc.Dm(), "ZlSpClass;DROP TABLE ZlSpInfo", 0, "x");
        QVERIFY(!r.Ok && r.Kind == TMsgKind::Error);
        // The stock info table is not the goods class's referring table, so the delete is refused.
        QVERIFY(!Delete(acc.Dm(), Sp, "ZlCKInfo", 1).Ok);
        QCOMPARE(Count(acc, "ZlSpInfo"), 0);
    }

    // Builds A and B at the top, A1 and A2 under A, B1 under B, and A11 under A1. Creation order
    // interleaves the levels.
    void loadOrdersParentsFirstAndSiblingsByCreation() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        const int a = AddClass(acc, Sp, 0, "A");
        const int b = AddClass(acc, Sp, 0, "B");
        const int a1 = AddClass(acc, Sp, a, "A1");
        const int b1 = AddClass(acc, Sp, b, "B1");
        const int a2 = AddClass(acc, Sp, a, "A2");
        const int a11 = AddClass(acc, Sp, a1, "A11");
        // A is renamed so that the loaded rows must carry the stored name, not the one used at
        // creation.
        QVERIFY(Modify(acc.Dm(), Sp, a, "A", "Ax").Ok);
        // The server hands out rows of equal ParentID in whatever order its storage holds them;
        // rewriting a row's index entry puts it last there. Siblings still keep creation order.
        for (int id : {a, a1})
            for (int shift : {1000, -1000})
                TQuery(acc.Dm().ADOCon(), "UPDATE ZlSpClass SET ParentID=ParentID+:s WHERE MainID=:id")
                    .Bind("s", shift)
                    .Bind("id", id)
                    .Exec();
        QString error;
        const QList<TClassRow> rows = Load(acc.Dm(), Sp, &error);
        QVERIFY(error.isEmpty());
        QList<int> ids;
        for (const TClassRow &r : rows)
            ids << r.MainID;
        // Rows come level by level, and within a parent by creation: a, b; then a1, a2 under a and
        // b1 under b; then a11.
        QCOMPARE(ids, (QList<int>{a, b, a1, a2, b1, a11}));
        QCOMPARE(rows[0].ClassName, QStringLiteral("Ax"));
        QCOMPARE(rows[2].ParentID, a);
        // DescendantIds starts with the id itself and walks depth first: a, then a1 and its child
        // a11, then a2.
        QCOMPARE(DescendantIds(rows, a), QStringLiteral("%1,%2,%3,%4").arg(a).arg(a1).arg(a11).arg(a2));
        // A leaf yields only its own id.
        QCOMPARE(DescendantIds(rows, b1), QString::number(b1));
    }

    // Builds A and B at the top, C under B and D under C. B is then moved under C, so B and C each
    // wait for the other.
    void loadStopsAtARowWhoseParentComesLater() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        const int a = AddClass(acc, Sp, 0, "A");
        const int b = AddClass(acc, Sp, 0, "B");
        const int c = AddClass(acc, Sp, b, "C");
        AddClass(acc, Sp, c, "D");
        // B moved below its own child: C (ParentID b) now comes before B (ParentID c).
        TQuery(acc.Dm().ADOCon(), "UPDATE ZlSpClass SET ParentID=:p WHERE MainID=:id")
            .Bind("p", c)
            .Bind("id", b)
            .Exec();
        QString error;
        const QList<TClassRow> rows = Load(acc.Dm(), Sp, &error);
        // The load keeps only the rows before the first one whose parent has not appeared: just A.
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].MainID, a);
        // The error names the id of B and the class name C.
        QVERIFY(error.contains(QString::number(b)));
        QVERIFY(error.contains(QStringLiteral("C")));
        // Without a place for the error the rows are the same.
        QCOMPARE(Load(acc.Dm(), Sp).size(), 1);
    }

    void descendantIdsSurviveDamage() {
        // A table edited by hand may hold a cycle; the list must still end.
        const QList<TClassRow> rows{{1, 2, "x"}, {2, 1, "y"}, {3, 1, "z"}};
        // Each id is emitted once even though 1 and 2 form a cycle, so the walk ends.
        QCOMPARE(DescendantIds(rows, 1), QStringLiteral("1,2,3"));
        // An id with no rows still yields itself.
        QCOMPARE(DescendantIds(rows, 9), QStringLiteral("9"));
    }

    void chooserText_data() {
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("classText");
        // No node or empty text asks for a choice, and the root is refused. A class yields
        // "id)name" with outer blanks trimmed.
        QTest::newRow("no node") << -1 << "" << QStringLiteral("请选择。") << "";
        QTest::newRow("empty text") << 4 << "" << QStringLiteral("请选择。") << "";
        QTest::newRow("root") << 0 << QStringLiteral("所有类别") << QStringLiteral("顶级分类不能选择。")
                              << "";
        QTest::newRow("class") << 12 << QStringLiteral("办公用品") << "" << QStringLiteral("12)办公用品");
        QTest::newRow("blanks dropped") << 5 << QStringLiteral(" 五金 ") << "" << QStringLiteral("5)五金");
    }
    void chooserText() {
        QFETCH(int, selected);
        QFETCH(QString, text);
        QFETCH(QString, message);
        QFETCH(QString, classText);
        // The output starts as "stale" to prove that refusals clear it to empty.
        QString out = "stale";
        const TResult r = ChooseClass(selected, text, out);
        QCOMPARE(r.Ok, message.isEmpty());
        QCOMPARE(r.Message, message);
        if (!message.isEmpty())
            QCOMPARE(r.Kind, TMsgKind::Info);
        QCOMPARE(out, classText);
    }

    void bracketInNameKeepsTheId() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        AddClass(acc, Sp, 0, "x");
        // The name itself contains ")" and "(", so GetPairID must take the id from before the
        // first ")", not a number inside the name.
        const int id = AddClass(acc, Sp, 0, QStringLiteral("3)号货架(A)"));
        QString chosen;
        QVERIFY(ChooseClass(id, NameOf(acc, Sp, id), chosen).Ok);
        QCOMPARE(GetPairID(chosen), id);
        // The same text comes back for a stored ClassID.
        QCOMPARE(acc.Dm().GetZlClassCodeAndName(Sp, id), chosen);
    }
};

QTEST_GUILESS_MAIN(TestClassTree)
#include "tst_ClassTree.moc"
