// The goods' containing-search index: a search through it finds exactly the rows the plain LIKE
// finds, for a table of keys (case, digits, the LIKE wildcards and the escape character, quotes,
// Chinese of one, two and more characters, characters beyond the basic plane, keys found
// nowhere), after goods are added, changed and deleted; and an account set made without the
// index gets it when opened, once, filled from the goods it already has. Both engines.
#include "TTestAccount.h"
#include "admin/TMaintenance.h"
#include "basedata/TBaseInfo.h"
#include "basedata/TPickers.h"
#include "catalogue/TSchema.h"
#include "shell/TAccountStore.h"
#include "datastore/TMessages.h"
#include "datastore/TQuery.h"
#include "listing/TGridSource.h"
#include "search/TColumnSample.h"
#include "search/TRowSample.h"
#include "search/TSearchIndex.h"
#include "search/TSearchStarts.h"
#include "shell/TTransactionGuard.h"

#include <QCoreApplication>
#include <QDir>
#include <QScopeGuard>
#include <QTest>

namespace {

struct TGoods {
    const char *Code, *Name, *Kg, *Dw, *State;
};

const TGoods Fixture[] = {
    {"SP001", "螺丝钉M8", "M8×20", "个", "启用"},
    {"sp002", "不锈钢螺丝", "m10", "盒", "启用"},
    {"AB-100", "扳手 Wrench", "10寸", "把", "停用"},
    {"X%1", "百分之百%纯棉", "50_50", "件", "启用"},
    {"Y_2", "下划线_名称", "a!b", "!", "启用"},
    {"Q'3", "O'Brien's 工具", "1\"", "只", "启用"},
    {"Z!4", "感叹号!测试", "!!", "个", "启用"},
    {"ÉCOLE", "École Straße", "ÄÖÜ", "Ω", "启用"},
    {"ecole", "école strasse", "äöü", "ω", "启用"},
    {"MIX", "MiXeD CaSe", "AbC", "Kg", "启用"},
    {"螺丝", "螺丝", "丝", nullptr, "启用"},
    {"丝", "丝", "", "", "启用"},
    {"𠀀1", "𠀀𠀁字", "𠀁", "𠀀", "启用"},
    {"SP0123", "角磨机 100型", "M8", "台", "启用"},
    {"C:\\t", "路径C:\\tools\\", "\\", "\\n", "启用"},
};

// Every key is tried on every indexed column.
const char *const Keys[] = {
    "螺",   "螺丝",  "螺丝钉", "丝钉M",  "sp0",   "SP00",   "Sp",     "s",   "8",      "m8",     "M8×",
    "%",    "_",     "!",      "!!",     "%纯",   "50_5",   "a!b",    "'",   "O'B",    "\"",     "1\"",
    "é",    "É",     "école",  "ÉCOLE",  "straße", "STRASSE", "ω",    "Ω",   "mixed",  "xed ca", "abc",
    "nothing here",  "无此",   "𠀀",     "𠀀𠀁",  "𠀁字",   "-10",    "10",  "ren",    "个",     "100型",
    "0123", "p",     "丝",     "磨机",   " 1",     "\\",   "\\t",  ":\\to",
};

const QStringList Columns{QStringLiteral("SpCode"), QStringLiteral("SpName"), QStringLiteral("SpKg"),
                          QStringLiteral("SpDW")};

void AddGoods(TTestAccount &acc, const TGoods &g) {
    TQuery q(acc.Dm().ADOCon(), QStringLiteral("INSERT INTO ZlSpInfo (SpCode, SpName, SpKg, SpDw, SpState, ClassID, "
                                               "SpCount) VALUES (:c, :n, :k, :d, :s, 0, 0)"));
    q.Bind("c", QString::fromUtf8(g.Code)).Bind("n", QString::fromUtf8(g.Name)).Bind("k", QString::fromUtf8(g.Kg));
    if (g.Dw)
        q.Bind("d", QString::fromUtf8(g.Dw));
    else
        q.BindNull("d");
    q.Bind("s", QString::fromUtf8(g.State)).Exec();
}

QStringList Codes(TTestAccount &acc, const TSqlText &where) {
    TQuery q(acc.Dm().ADOCon(), QStringLiteral("SELECT SpCode FROM ZlSpInfo") + where);
    q.Exec();
    QStringList codes;
    while (q.Next())
        codes << q.Value(0).toString();
    codes.sort();
    return codes;
}

// Whether the condition goes through the index at all (else the comparison proves nothing). On
// the server a key without case of three or more characters is the plain column's LIKE, which
// the trigram index serves as it stands.
bool UsesIndex(const TDialect &d, const TSqlText &where) {
    const QString sql = where.Sql();
    if (!d.IsServer())
        return sql.contains(QStringLiteral("ZlSpSearch"));
    return sql.contains(QStringLiteral("regexp_split_to_array")) || sql.contains(QStringLiteral(" ILIKE ")) ||
           sql.contains(QStringLiteral("::text LIKE"));
}

// Every key on every column: the indexed search and the plain LIKE name the same goods, on the
// goods master page's search and in the goods picker. Returns how many searches found a row.
int CompareAll(TTestAccount &acc) {
    const TDialect indexed = acc.Dm().Dialect();
    TDialect plain = indexed;
    plain.SetSearchIndex(false, false);
    const TBaseInfo::TMember &goods = TBaseInfo::Member(QStringLiteral("Sp"));
    const TPickerDef &picker = TPickers::Def(TPickerKind::Goods);
    int found = 0;
    for (const char *k : Keys) {
        const QString key = QString::fromUtf8(k);
        for (const QString &column : Columns) {
            const QString label = column + QStringLiteral(" contains «") + key + QStringLiteral("»");
            TSqlText a, b;
            if (!TBaseInfo::SearchCondition(goods, indexed, column, key, false, a) ||
                !TBaseInfo::SearchCondition(goods, plain, column, key, false, b)) {
                QTest::qFail(qPrintable(label + QStringLiteral(": refused")), __FILE__, __LINE__);
                return -1;
            }
            const bool served = key.trimmed().toUcs4().size() < 3 ? indexed.ShortKeyIndex() : indexed.LongKeyIndex();
            if (served && !UsesIndex(indexed, a)) {
                QTest::qFail(qPrintable(label + QStringLiteral(": no index in ") + a.Sql()), __FILE__, __LINE__);
                return -1;
            }
            const QStringList want = Codes(acc, b);
            const QStringList got = Codes(acc, a);
            // No row before the key's start holds it; a key found anywhere has one.
            const QVariant start =
                TSearchStarts::Start(acc.Dm().ADOCon(), indexed, QStringLiteral("ZlSpInfo"), column, key.trimmed());
            if (start.isNull() && !want.isEmpty() && indexed.SearchStarts()) {
                QTest::qFail(qPrintable(label + QStringLiteral(": no start")), __FILE__, __LINE__);
                return -1;
            }
            if (!start.isNull()) {
                TSqlText before = b + QStringLiteral(" AND SpCode < ");
                before += before.Param(start);
                if (const QStringList early = Codes(acc, before); !early.isEmpty()) {
                    QTest::qFail(qPrintable(label + QStringLiteral(": found before its start ") + start.toString() +
                                            QStringLiteral(": ") + early.join(QLatin1Char(' '))),
                                 __FILE__, __LINE__);
                    return -1;
                }
            }
            if (got != want) {
                QTest::qFail(qPrintable(label + QStringLiteral(": index ") + got.join(QLatin1Char(' ')) +
                                        QStringLiteral(", LIKE ") + want.join(QLatin1Char(' '))),
                             __FILE__, __LINE__);
                return -1;
            }
            found += want.isEmpty() ? 0 : 1;
            // The server's index looking up a part of the key only.
            if (const QList<uint> chars = key.trimmed().toUcs4(); chars.size() > 3) {
                const QString piece = QString::fromUcs4(chars.constData() + 1, chars.size() - 1);
                TSqlText c(QStringLiteral(" WHERE "));
                c += TBaseInfo::ContainsCondition(indexed, QStringLiteral("ZlSpInfo"), column, key.trimmed(), piece);
                if (Codes(acc, c) != want) {
                    QTest::qFail(qPrintable(label + QStringLiteral(": looking up «") + piece + QStringLiteral("»")),
                                 __FILE__, __LINE__);
                    return -1;
                }
            }
            // The picker: goods in use only, the field by its caption; read along the order too.
            for (const TPickField &f : picker.SearchFields) {
                if (f.Column.compare(column, Qt::CaseInsensitive) != 0)
                    continue;
                TSqlText pa, pb, pc;
                TPickers::SearchCondition(picker, indexed, f.Caption, key, pa);
                TPickers::SearchCondition(picker, plain, f.Caption, key, pb);
                TPickers::AlongCondition(picker, indexed, f.Caption, key, pc);
                const QStringList inUse = Codes(acc, pb);
                if (Codes(acc, pa) != inUse || Codes(acc, pc) != inUse) {
                    QTest::qFail(qPrintable(label + QStringLiteral(" (picker)")), __FILE__, __LINE__);
                    return -1;
                }
            }
        }
    }
    return found;
}

// The picker's first screen and, counted to the end, its rows are those of a list that counts at
// once under the plain condition.
void ShowsWhatAListShows(TTestAccount &acc, TPicker &p, const TSqlText &plain) {
    TGridSource all(acc.Dm().ADOCon(), TRowQuery{p.Def().BaseSql, p.Def().Key});
    all.SetWhere(plain);
    all.Open();
    QCOMPARE(p.Source()->Rows(0, 40), all.Rows(0, 40));
    p.Source()->CountAll();
    QCOMPARE(p.RowCount(), all.RowCount());
}

// The file's index agrees with the goods table, row by row (FTS5's own check).
void IndexIntact(TTestAccount &acc) {
    if (!acc.IsServer())
        TQuery::ExecText(acc.Dm().ADOCon(),
                         QStringLiteral("INSERT INTO ZlSpSearch (ZlSpSearch) VALUES ('integrity-check')"));
}

TResult Reopen(TTestAccount &acc) {
    if (acc.IsServer())
        return acc.Dm().OpenServerDatabase(TTestEngines::Host(), TTestEngines::Port(), TTestEngines::User(),
                                           TTestEngines::Password(), acc.DbName());
    return acc.Dm().OpenAccountFile(acc.Dm().AccountFileName());
}

} // namespace

class TestSearchIndex : public QObject {
    Q_OBJECT

private slots:
    void initTestCase_data() { TTestEngines::AddRows(); }

    void aNewAccountSetHasTheIndex() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        const TSearchIndexState s = TSearchIndex::State(acc.Dm().ADOCon(), acc.Dm().Dialect());
        QVERIFY(s.ShortKeys);
        QVERIFY(s.LongKeys); // the test cluster's superuser may add pg_trgm
        QVERIFY(acc.Dm().Dialect().ShortKeyIndex());
        QVERIFY(acc.Dm().Dialect().LongKeyIndex());
    }

    // The same rows as the plain LIKE, while goods are added, changed and deleted.
    void indexedSearchFindsWhatLikeFinds() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        for (const TGoods &g : Fixture)
            AddGoods(acc, g);
        const int foundAtFirst = CompareAll(acc);
        QVERIFY(foundAtFirst > 60); // a third of the searches find rows: not a comparison of empty sets
        IndexIntact(acc);

        const QSqlDatabase db = acc.Dm().ADOCon();
        // Changes of indexed columns, of a code, of other columns only, and to NULL.
        TQuery::ExecText(db, QStringLiteral("UPDATE ZlSpInfo SET SpName = '六角螺栓', SpKg = 'M12' WHERE SpCode = 'SP001'"));
        TQuery::ExecText(db, QStringLiteral("UPDATE ZlSpInfo SET SpCode = 'SP001A' WHERE SpCode = 'SP001'"));
        TQuery::ExecText(db, QStringLiteral("UPDATE ZlSpInfo SET SpCount = 5, SpPrice = 2 WHERE SpCode = 'sp002'"));
        TQuery::ExecText(db, QStringLiteral("UPDATE ZlSpInfo SET SpState = '停用' WHERE SpCode = 'MIX'"));
        // Texts and a code that come before where their pieces started.
        TQuery::ExecText(db, QStringLiteral("UPDATE ZlSpInfo SET SpName = '下划线' WHERE SpCode = 'AB-100'"));
        TQuery::ExecText(db, QStringLiteral("UPDATE ZlSpInfo SET SpCode = '0X' WHERE SpCode = 'Y_2'"));
        TQuery::ExecText(db, QStringLiteral("UPDATE ZlSpInfo SET SpKg = NULL, SpDw = '螺丝' WHERE SpCode = 'Z!4'"));
        QVERIFY(CompareAll(acc) >= 0);
        QCOMPARE(Codes(acc, TSqlText(QStringLiteral(" WHERE ")) +
                                TBaseInfo::ContainsCondition(acc.Dm().Dialect(), "ZlSpInfo", "SpName", "螺丝钉")),
                 QStringList());
        QCOMPARE(Codes(acc, TSqlText(QStringLiteral(" WHERE ")) +
                                TBaseInfo::ContainsCondition(acc.Dm().Dialect(), "ZlSpInfo", "SpName", "螺栓")),
                 QStringList{"SP001A"});
        QCOMPARE(Codes(acc, TSqlText(QStringLiteral(" WHERE ")) +
                                TBaseInfo::ContainsCondition(acc.Dm().Dialect(), "ZlSpInfo", "SpCode", "1a")),
                 QStringList{"SP001A"});
        IndexIntact(acc);

        TQuery::ExecText(db, QStringLiteral("DELETE FROM ZlSpInfo WHERE SpCode IN ('螺丝', 'ecole', 'X%1')"));
        AddGoods(acc, {"NEW1", "新螺丝刀", "十字", "把", "启用"});
        QVERIFY(CompareAll(acc) >= 0);
        QCOMPARE(Codes(acc, TSqlText(QStringLiteral(" WHERE ")) +
                                TBaseInfo::ContainsCondition(acc.Dm().Dialect(), "ZlSpInfo", "SpName", "螺丝")),
                 (QStringList{"NEW1", "sp002"}));
        IndexIntact(acc);
    }

    // The picker on the file reads a common search or class along the code's order when a screen
    // of its rows lies among the first codes from the search key's start (where the goods that
    // hold it begin), and through the index otherwise (rare, or a class common only far along);
    // the rows are those of the plain condition either way. The server weighs the two itself,
    // but tries a search along from a start far along first.
    void commonKeysAndClassesAreReadAlongTheOrder() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        QCOMPARE(TSearchIndex::CommonKeyHits(500), 200);
        // 500 goods: screws first, nuts after them, a spanner every tenth; classes 5 and 6 halves.
        {
            TTransactionGuard guard(acc.Dm());
            TQuery q(acc.Dm().ADOCon(), "INSERT INTO ZlSpInfo (SpCode, SpName, SpState, ClassID) VALUES (:c, :n, :s, :k)");
            for (int i = 0; i < 500; ++i)
                q.Bind("c", QStringLiteral("G%1").arg(i, 4, 10, QLatin1Char('0')))
                    .Bind("n", i % 10 == 0 ? QStringLiteral("扳手")
                                           : QStringLiteral("%1号%2").arg(i).arg(i < 150 ? QStringLiteral("螺丝") : QStringLiteral("螺母")))
                    .Bind("s", i % 7 ? "启用" : "停用")
                    .Bind("k", i < 250 ? 5 : 6)
                    .Exec();
            guard.Commit();
        }
        const TPickerDef &def = TPickers::Def(TPickerKind::Goods);
        TDialect plain = acc.Dm().Dialect();
        plain.SetSearchIndex(false, false);
        struct TCase {
            QString Key;
            bool Along, ServerAlong;
        };
        if (acc.IsServer())
            TQuery::ExecText(acc.Dm().ADOCon(), QStringLiteral("ANALYZE ZlSpInfo")); // where a start lies
        // Common keys whose goods start far along are read along from their start.
        QCOMPARE(TSearchStarts::Start(acc.Dm().ADOCon(), acc.Dm().Dialect(), "ZlSpInfo", "SpName", "螺母").toString(),
                 QStringLiteral("G0151"));
        QCOMPARE(TSearchStarts::Start(acc.Dm().ADOCon(), acc.Dm().Dialect(), "ZlSpInfo", "SpCode", "g015").toString(),
                 QStringLiteral("G0150"));
        // The server, whose sample here is every goods row: where it puts a screen within 100
        // goods of the start (from a start 100 goods along or more, a range).
        for (const TCase &c : {TCase{QStringLiteral("号螺"), true, true}, TCase{QStringLiteral("号"), true, true},
                               TCase{QStringLiteral("号螺丝"), false, false}, // 135 goods: rare
                               TCase{QStringLiteral("螺母"), true, true},     // 315 goods, none among the first 150
                               TCase{QStringLiteral("号螺母"), true, true}, TCase{QStringLiteral("扳手"), false, false}}) {
            TSqlText like;
            QVERIFY(TPickers::SearchCondition(def, plain, QStringLiteral("商品名称"), c.Key, like));
            TPicker p(acc.Dm(), TPickerKind::Goods);
            p.SetWalkRows(100); // a screen of 50 goods in use within the first 100 codes
            p.SetFarRows(100);
            p.SetWalkLimit(100);
            QVERIFY(p.Search(QStringLiteral("商品名称"), c.Key));
            QVERIFY2(p.Source()->ReadsAlong() == (acc.IsServer() ? c.ServerAlong : c.Along), qPrintable(c.Key));
            ShowsWhatAListShows(acc, p, like);
        }
        if (acc.IsServer()) {
            // A start that far along and the sample's ten goods there: too few for a screen, so
            // the index after all.
            TPicker p(acc.Dm(), TPickerKind::Goods);
            p.SetWalkRows(100);
            p.SetFarRows(100);
            p.SetWalkLimit(100);
            QVERIFY(p.Search(QStringLiteral("商品编码"), QStringLiteral("G049")));
            QVERIFY(!p.Source()->ReadsAlong());
            TSqlText like;
            QVERIFY(TPickers::SearchCondition(def, plain, QStringLiteral("商品编码"), QStringLiteral("G049"), like));
            ShowsWhatAListShows(acc, p, like);
        }
        for (const auto &[ids, along] : {std::pair{QStringLiteral("5"), true}, std::pair{QStringLiteral("6"), false},
                                          std::pair{QStringLiteral("5,6"), true}}) {
            TPicker p(acc.Dm(), TPickerKind::Goods);
            p.SetWalkRows(100);
            QVERIFY(p.ShowClass(ids));
            QVERIFY2(p.Source()->ReadsAlong() == (along && !acc.IsServer()), qPrintable(ids));
            ShowsWhatAListShows(acc, p, TSqlText(TPickers::ClassCondition(def, acc.Dm().Dialect(), ids)));
        }
    }

    // What an index states of its table is the schema's: text columns of the table, the widest
    // of them as wide as the schema makes it (the file's table of positions must cover it), and
    // the key of the table's own type.
    void indexDefinitionsAgreeWithTheSchema() {
        QVERIFY(!TSearchIndexDef::All().isEmpty());
        for (const TSearchIndexDef &s : TSearchIndexDef::All()) {
            const TTableDef *table = TSchema::FindTable(s.Table);
            QVERIFY2(table, qPrintable(s.Table));
            int widest = 0;
            for (const QString &c : s.Columns) {
                const TColumnDef *column = table->Column(c);
                QVERIFY2(column && column->Type == TColType::Text, qPrintable(QString(s.Table + '.' + c)));
                widest = qMax(widest, column->Width);
            }
            QCOMPARE(s.Widest, widest);
            const TColumnDef *key = table->Column(s.Key);
            QVERIFY2(key, qPrintable(QString(s.Table + '.' + s.Key)));
            QVERIFY(key->Type == s.KeyType);
            QCOMPARE(table->PrimaryKey, QStringList{s.Key});
        }
    }

    // The server's index looks up a key without the runs at its ends that most goods have: a
    // prefix every code shares costs it a list of every row. What the statistics tell is a sample.
    void theIndexLooksUpTheKeyWithoutItsCommonEnds() {
        TColumnSample codes; // every code but one begins with SP0
        codes.Rows = 1000000;
        codes.Values = {{"SP0000001", 0.2}, {"SP0412345", 0.2}, {"SP0777777", 0.2}, {"sp0999999", 0.2}, {"XY-77", 0.2}};
        struct TCase {
            QString Key, Piece;
        };
        for (const TCase &c : {TCase{"sp00123", "p00123"}, TCase{"Sp0412", "p0412"}, TCase{"123sp0", "123sp"},
                               TCase{"sp0sp0", "p0sp"}, TCase{"SP0", "SP0"}, // three characters are kept
                               TCase{"XY-77", "XY-77"},
                               TCase{"𠀀𠀁sp0", "𠀀𠀁sp"}}) // characters beyond the basic plane count as one
            QCOMPARE(TSearchIndex::Piece(codes, c.Key), c.Piece);
        QCOMPARE(TSearchIndex::Piece(TColumnSample(), "sp00123"), QStringLiteral("sp00123"));
        QCOMPARE(codes.RowsBefore("sp0412345"), 200000.0);
        QCOMPARE(codes.RowsBefore("ZZ"), 1000000.0);
        QCOMPARE(TColumnSample().RowsBefore("A"), -1.0);
    }

    // How far the server walks the key's order for a screen of a key's rows, by a sample of rows:
    // a screen at the hits' rate, and the stretch before the first hit where the hits lie far
    // along; nothing told for fewer than ten hits.
    void aSampleTellsHowFarAWalkGoes() {
        TRowSample sample;
        sample.Rows = 100000; // each of the 1,000 sampled rows stands for 100
        sample.Texts = {QStringList(), QStringList()};
        for (int i = 0; i < 1000; ++i) {
            sample.Keys << QStringLiteral("K%1").arg(i, 4, 10, QLatin1Char('0'));
            sample.Texts[0] << (i % 10 == 0 ? QStringLiteral("every tenth") : QStringLiteral("other"));
            sample.Texts[1] << (i >= 900 && i % 2 == 0 ? QStringLiteral("late")
                                : i == 5                 ? QStringLiteral("rare")
                                                         : QString());
        }
        QCOMPARE(sample.WalkRows(0, "tenth", QString(), 50), 500.0);            // 50 × 10
        QCOMPARE(sample.WalkRows(1, "late", QString(), 50), 88000.0 + 1000.0);  // (900 − 20) × 100 + 50 × 20
        QCOMPARE(sample.WalkRows(1, "late", QStringLiteral("k0900"), 50), 100.0); // from the start: 50 × 2
        QCOMPARE(sample.WalkRows(0, "TENTH", QString(), 50), -1.0);             // the key comes lowered
        QCOMPARE(sample.WalkRows(1, "rare", QString(), 50), -1.0);
        QCOMPARE(sample.WalkRows(2, "late", QString(), 50), -1.0);
        QCOMPARE(TRowSample().WalkRows(0, "x", QString(), 50), -1.0);
    }

    // An account set made before the index: opening it adds the index, filled from the goods it
    // already has; opening it again finds nothing to do.
    void openingAnOlderAccountSetAddsTheIndex() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        TSearchIndex::Drop(acc.Dm().ADOCon(), acc.Dm().Dialect());
        QVERIFY(!TSearchIndex::State(acc.Dm().ADOCon(), acc.Dm().Dialect()).ShortKeys);
        QVERIFY(!TSearchIndex::State(acc.Dm().ADOCon(), acc.Dm().Dialect()).Starts);
        // Two codes in a different order by bytes than by the list's order, which ignores case.
        const QList<TGoods> goods = QList<TGoods>(std::begin(Fixture), std::end(Fixture))
                                    << TGoods{"B1", "同名商品", "", "", "启用"} << TGoods{"a9", "同名商品", "", "", "启用"};
        for (const TGoods &g : goods)
            AddGoods(acc, g);

        TScriptedMessages msgs; // the busy window is up while the index is built
        SetMessages(&msgs);
        const TResult r = Reopen(acc);
        SetMessages(nullptr);
        QVERIFY2(r.Ok, qPrintable(r.Message));
        QCOMPARE(msgs.BusyTexts, QStringList{TSearchIndex::BusyText});
        QVERIFY(!msgs.BusyVisible);
        const TSearchIndexState s = TSearchIndex::State(acc.Dm().ADOCon(), acc.Dm().Dialect());
        QVERIFY(s.ShortKeys && s.LongKeys && s.Starts);
        QVERIFY(acc.Dm().Dialect().ShortKeyIndex() && acc.Dm().Dialect().LongKeyIndex());
        QVERIFY(acc.Dm().Dialect().SearchStarts());
        QVERIFY(CompareAll(acc) > 60);
        IndexIntact(acc);
        QVERIFY(TSearchIndex::Complete(acc.Dm().ADOCon(), acc.Dm().Dialect()));
        QCOMPARE(TSearchStarts::Start(acc.Dm().ADOCon(), acc.Dm().Dialect(), "ZlSpInfo", "SpName", "同名").toString(),
                 QStringLiteral("a9"));

        // The starts filled from the goods already there are those the triggers keep as the same
        // goods are added one by one.
        const auto starts = [&] {
            TQuery q(acc.Dm().ADOCon(), QStringLiteral("SELECT Col, Gram, FirstKey FROM ZlSpSearchStart"));
            q.Exec();
            QStringList rows;
            while (q.Next())
                rows << q.Value(0).toString() + QLatin1Char('|') + q.Value(1).toString() + QLatin1Char('|') +
                            q.Value(2).toString();
            rows.sort();
            return rows;
        };
        const QStringList filled = starts();
        QVERIFY(filled.size() > 300);
        TQuery::ExecText(acc.Dm().ADOCon(), QStringLiteral("DELETE FROM ZlSpSearchStart"));
        TQuery::ExecText(acc.Dm().ADOCon(), QStringLiteral("DELETE FROM ZlSpInfo"));
        for (const TGoods &g : goods)
            AddGoods(acc, g);
        QCOMPARE(starts(), filled);

        SetMessages(&msgs);
        const TResult again = Reopen(acc);
        SetMessages(nullptr);
        QVERIFY2(again.Ok, qPrintable(again.Message));
        QCOMPARE(msgs.BusyTexts.size(), 1); // nothing built the second time
        QVERIFY(CompareAll(acc) > 60);
    }

    // An account set made before some indexes of its tables: opening it adds them, the busy window
    // up meanwhile; opening it again builds nothing.
    void openingAnOlderAccountSetAddsItsTablesIndexes() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        const TDialect &d = acc.Dm().Dialect();
        const auto indexNames = [&] {
            TQuery q(acc.Dm().ADOCon(), acc.IsServer() ? QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = current_schema()")
                                        : QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'"));
            q.Exec();
            QStringList names;
            while (q.Next())
                names << q.Value(0).toString().toLower();
            return names;
        };
        QStringList schema;
        for (const TTableDef &t : TSchema::AccountTables())
            for (const TSchema::TIndexDDL &ix : TSchema::IndexStatements(t, d)) {
                schema << ix.Name.toLower();
                if (t.Name == QLatin1String("ZlSpInfo") || t.Name == QLatin1String("CKJH_2"))
                    TQuery::ExecText(acc.Dm().ADOCon(), QStringLiteral("DROP INDEX ") + ix.Name);
            }
        // The server's line tables are looked up by their bill code's key.
        QCOMPARE(schema.contains(QStringLiteral("ix_ckjh_2_billcodekey")), acc.IsServer());
        QVERIFY(!indexNames().contains(QStringLiteral("ix_zlspinfo_classid_spcode")));
        // The index an earlier version had in the place of the class and code's.
        TQuery::ExecText(acc.Dm().ADOCon(), QStringLiteral("CREATE INDEX IX_ZlSpInfo_ClassID ON ZlSpInfo (ClassID)"));

        TScriptedMessages msgs;
        SetMessages(&msgs);
        TResult r = Reopen(acc);
        SetMessages(nullptr);
        QVERIFY2(r.Ok, qPrintable(r.Message));
        QCOMPARE(msgs.BusyTexts, QStringList{TSchema::IndexBusyText});
        QVERIFY(!msgs.BusyVisible);
        const QStringList have = indexNames();
        for (const QString &name : schema)
            QVERIFY2(have.contains(name), qPrintable(name));
        QVERIFY(!have.contains(QStringLiteral("ix_zlspinfo_classid")));

        msgs.BusyTexts.clear();
        SetMessages(&msgs);
        r = Reopen(acc);
        SetMessages(nullptr);
        QVERIFY2(r.Ok, qPrintable(r.Message));
        QVERIFY(msgs.BusyTexts.isEmpty());
    }

    // A workstation's own login may make indexes on the tables it owns but may not add pg_trgm to
    // the database: its first open of an account set made before the index adds the characters'
    // index, leaves the trigrams out without a word, and the longer keys go by the plain LIKE.
    void aLoginThatCannotAddPgTrgmOpensWithoutTrigrams() {
        QFETCH_GLOBAL(QString, engine);
        if (engine != QLatin1String("pg"))
            QSKIP("server only");
        const TAccountStore::TServerLogin admin{
            TTestEngines::Host(), TTestEngines::Port(), TTestEngines::User(), TTestEngines::Password(), {}};
        const QString pid = QString::number(QCoreApplication::applicationPid());
        const QString account = QStringLiteral("wms_search_") + pid;
        TAccountStore::TPrepareOptions options;
        options.Role = QStringLiteral("wms_search_station_") + pid;
        options.RolePassword = QStringLiteral("station-pw");
        TResult r = TAccountStore::PrepareServer(admin, account, QString(), {}, options);
        QVERIFY2(r.Ok, qPrintable(r.Message));
        const auto cleanUp = qScopeGuard([&] {
            TTestServer::DropDatabase(account);
            TTestServer::DropRole(options.Role);
        });
        {
            Tdm dm(QDir::tempPath());
            QVERIFY(dm.OpenServerDatabase(admin.Host, admin.Port, admin.User, admin.Password, account).Ok);
            QVERIFY(dm.Dialect().LongKeyIndex()); // the administrator's preparation added pg_trgm
            TSearchIndex::Drop(dm.ADOCon(), dm.Dialect());
            TQuery::ExecText(dm.ADOCon(), QStringLiteral("DROP EXTENSION pg_trgm"));
        }
        TTestAccount acc(QStringLiteral("pg"));
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        r = acc.Dm().OpenServerDatabase(admin.Host, admin.Port, options.Role, options.RolePassword, account);
        QVERIFY2(r.Ok, qPrintable(r.Message));
        QVERIFY(acc.Dm().Dialect().ShortKeyIndex());
        QVERIFY(!acc.Dm().Dialect().LongKeyIndex());
        QVERIFY(TSearchIndex::Complete(acc.Dm().ADOCon(), acc.Dm().Dialect()));
        for (const TGoods &g : Fixture)
            AddGoods(acc, g);
        QVERIFY(CompareAll(acc) > 60);
        acc.Dm().Close();
    }

    // The file's index names goods by the table's row numbers: compacting the file (VACUUM) keeps
    // them, gaps left by deleted goods included.
    void compactingTheFileKeepsTheIndexInStep() {
        QFETCH_GLOBAL(QString, engine);
        if (engine != QLatin1String("sqlite"))
            QSKIP("file databases only");
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        for (const TGoods &g : Fixture)
            AddGoods(acc, g);
        TQuery::ExecText(acc.Dm().ADOCon(),
                         QStringLiteral("DELETE FROM ZlSpInfo WHERE SpCode IN ('sp002', 'Q''3', 'ecole')"));
        const TResult r = TMaintenance::CompressDB(acc.Dm(), acc.Dm().AccountFileName());
        QVERIFY2(r.Ok, qPrintable(r.Message));
        QVERIFY(Reopen(acc).Ok);
        IndexIntact(acc);
        QVERIFY(CompareAll(acc) > 50);
    }
};

QTEST_GUILESS_MAIN(TestSearchIndex)
#include "tst_SearchIndex.moc"
