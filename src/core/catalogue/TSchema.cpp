#include "TSchema.h"

#include "../datastore/TPasswordHash.h"

#include "TFunModuleCatalogue.h"
#include "TBillTypes.h"
#include "../datastore/Common.h"
#include "../datastore/TMessages.h"
#include "../datastore/TQuery.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QSqlQuery>
#include <cmath>
#include <functional>
#include <tuple>

const TColumnDef *TTableDef::Column(const QString &name) const {
    for (const TColumnDef &c : Columns)
        if (c.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

namespace {

using T = TColType;

TColumnDef Txt(const QString &n, int w) { return {n, T::Text, w}; }
TColumnDef Int(const QString &n) { return {n, T::Integer, 0}; }
TColumnDef Cnt(const QString &n) { return {n, T::Counter, 0}; }
TColumnDef Money(const QString &n) { return {n, T::Money, 0}; }
TColumnDef Dbl(const QString &n) { return {n, T::Double, 0}; }
TColumnDef YesNo(const QString &n) { return {n, T::YesNo, 0}; }
TColumnDef Dt(const QString &n) { return {n, T::DateTime, 0}; }
// A counter of the changes made to a bill: a save names the version it read.
TColumnDef Version(const QString &n) { return {n, T::Integer, 0, QStringLiteral("0")}; }

QList<TTableDef> MasterTables() {
    QList<TTableDef> t;
    t.append({"ZlCompany",
              {Txt("CompanyName", 100), Txt("CompanyAddr", 255), Txt("CompanyMan", 50), Txt("CompanyPhone", 50),
               Txt("CompanyFax", 50), Txt("CompanyEmail", 100), Txt("CompanyYB", 20), Txt("CompanyUrl", 255),
               Txt("CompanyNote", 255)},
              {}, {}, {}, {}});
    t.append({"ZlUserInfo",
              {Txt("UserCode", 10), Txt("UserName", 20), Txt("UserPassWord", TPasswordHash::StoredWidth),
               Txt("UserNote", 255), Int("UseState"), Txt("UserWenTi", 50), Txt("UserDaan", TPasswordHash::StoredWidth),
               // Wrong passwords in a row and the time of the last: a login after too many waits.
               Version("LoginFails"), Dt("LastLoginFail")},
              {"UserCode"}, {}, {}, {}});
    t.append({"ZlFunModule",
              {Int("MainKey"), Int("UpKey"), Txt("ModuleEnName", 50), Txt("ModuleChName", 100), Int("IfForm")},
              {"MainKey"}, {}, {}, {}});
    t.append({"ZlUserModule",
              {Txt("UserCode", 10), Int("MainKey"), Int("UpKey"), Txt("ModuleEnName", 50), Txt("ModuleChName", 100),
               Int("IfForm"), Int("CanPop")},
              {"UserCode", "MainKey"}, {}, {}, {}});
    // A title click on the name reads the goods along an index in either direction, ties by the
    // code in list order (ascending, also under a descending name). The class index holds the
    // code as well: a class's codes are read from it alone (the stock view of a class).
    t.append({"ZlSpInfo",
              {Txt("SpCode", 50), Txt("SpName", 50), Txt("SpKg", 50), Int("ClassID"), Txt("SpDw", 255),
               Money("SpPrice"), Money("SpOutPrice"), Money("SpCosPrice"), Dbl("SpCount"), Dbl("SpLow"), Dbl("SpHi"),
               Txt("SpColor", 50), Txt("SpPinPai", 50), Txt("SpSN", 50), Txt("SpNote", 255), Txt("SpState", 255),
               Txt("OperMan", 255), Dt("InputDate"), Dt("LastModDate")},
              {"SpCode"}, {}, {}, {{"ClassID", "SpCode"}, {"SpName", "SpCode"}, {"SpName", "SpCode DESC"}}});
    t.append({"ZlCustom",
              {Txt("CusCode", 50), Txt("CusName", 50), Txt("CusMan", 50), Txt("CusAddr", 50), Txt("CusPhone", 50),
               Txt("CusEmail", 50), Txt("CusUrl", 50), Txt("CusFax", 50), Txt("CusNote", 50), Txt("CusBank", 255),
               Txt("CusAccNo", 255), Txt("CusTaxNo", 255), Txt("CusType", 50), Txt("CusState", 255),
               Money("YsMoney"), Money("YfMoney"), Money("CusPrice"), Int("ClassID"), Txt("OperMan", 255),
               Dt("InputDate"), Dt("LastModDate")},
              {"CusCode"}, {}, {}, {{"ClassID"}}});
    t.append({"ZlEmployee",
              {Txt("EmpCode", 50), Txt("EmpName", 50), Txt("EmpSex", 50), Txt("EmpPhone", 50), Txt("EmpAddr", 50),
               Dt("EmpInDate"), Txt("EmpNote", 50), Txt("EmpState", 255), Int("ClassID"), Txt("OperMan", 255),
               Dt("InputDate"), Dt("LastModDate")},
              {"EmpCode"}, {}, {}, {{"ClassID"}}});
    for (const char *cls : {"ZlSpClass", "ZlCustomClass", "ZlEmployeeClass"})
        t.append({cls, {Cnt("MainID"), Int("ParentID"), Txt("ClassName", 50)}, {}, {}, {}, {{"ParentID"}}});
    t.append({"ZlCKInfo",
              {Cnt("ID"), Txt("CKName", 50), Txt("CKMan", 50), Txt("CKLinkMan", 50), Txt("CKPhone", 50),
               Txt("CKAddr", 50), Txt("CKNote", 50), Txt("OperMan", 50), Dt("InputDate"), Dt("LastDate")},
              {}, {}, {}, {}});
    t.append({"ZlBank",
              {Cnt("iID"), Txt("BankName", 50), Txt("BankCode", 50), Txt("BankAddr", 50), Txt("BankMan", 50),
               Money("BankInitMoney"), Money("BankMoney"), Txt("BankNote", 255), Txt("OperMan", 50), Dt("InputDate"),
               Dt("LastDate")},
              {}, {}, {}, {}});
    t.append({"ZlFeeClass", {Cnt("ID"), Txt("FeeName", 255), Txt("OperMan", 255), Dt("InputDate")}, {}, {}, {}, {}});
    t.append({"ZlSpColor", {Txt("SpColor", 50)}, {}, {}, {}, {}});
    t.append({"ZlSpPinPai", {Txt("SpPinPai", 50)}, {}, {}, {}, {}});
    t.append({"ZlSpKg", {Txt("SpKg", 50)}, {}, {}, {}, {}});
    return t;
}

TTableDef BillHeader(const TBillTypeInfo &b) {
    TTableDef t;
    t.Name = b.Table;
    t.PrimaryKey = {"BillCode"};
    t.Indexes = {{"dDate"}};
    t.Columns = {Txt("BillCode", b.BillCodeWidth), Dt("dDate"), YesNo("IsSH"), Txt("SHMan", 50),
                 Txt("OperMan", 255), Dt("InputDate"), Dt("LastDate"), Version("BillVersion")};
    auto &c = t.Columns;
    switch (b.Header) {
    case THeaderLayout::Trade:
        c << Txt(b.HandlerColumn, 255) << Txt("UnitCode", 255) << Txt("TheUnit", 255) << Txt("UnitAddr", 255)
          << Txt("UnitPhone", 255) << Txt("UnitMan", 255) << Int("CKid") << Txt("DBillCode", 255)
          << Money("BillMoney") << Money("GetedMoney") << Money("NotGetMoney") << YesNo("IsOver") << YesNo("IsPrint")
          << YesNo("IsFp") << Txt("FpCode", 50) << Txt(b.NoteColumn, 255);
        t.Indexes << QStringList{"UnitCode"};
        break;
    case THeaderLayout::Department:
        c << Txt("JhMan", 255) << Int("DeptID") << Txt("DeptName", 50) << Int("CKid") << Txt("OldBillCode", 255)
          << Money("BillMoney") << Money("GetedMoney") << Txt("JhNote", 255);
        break;
    case THeaderLayout::Lending:
        c << Txt("JhMan", 255) << Txt("CusCode", 50) << Txt("CusName", 50) << Int("CKid") << Txt("OldBillCode", 255)
          << Money("BillMoney") << Money("GetedMoney") << Txt("JhNote", 255);
        break;
    case THeaderLayout::Warehouse:
        c << Txt(b.HandlerColumn, 255) << Txt(b.NoteColumn, 255) << Txt(b.RemarkColumn, 255) << Int("CKid")
          << YesNo("IsPrint");
        break;
    case THeaderLayout::Transfer:
        c << Txt("DBMan", 255) << Txt("DBNote", 255) << Int("OutCK") << Txt("OutCKName", 50) << Int("InCK")
          << Txt("InCKName", 50) << YesNo("IsPrint");
        break;
    case THeaderLayout::Settlement:
        c << Txt(b.HandlerColumn, 255) << Txt("UnitCode", 255) << Txt("TheUnit", 255) << Money("GetedMoney")
          << Money(b.SettleMoneyColumn) << Txt(b.NoteColumn, 255) << Int("BankID") << Txt("BankName", 50)
          << Txt("BankCode", 50);
        t.Indexes << QStringList{"UnitCode"};
        break;
    case THeaderLayout::IncomeExpense:
        c << Txt(b.HandlerColumn, 255) << Money("BillMoney") << Txt(b.NoteColumn, 255) << Txt(b.RemarkColumn, 255)
          << Int("BankID") << Txt("BankName", 50) << Txt("BankCode", 50) << YesNo("IsPrint");
        break;
    }
    return t;
}

TTableDef BillDetail(const TBillTypeInfo &b) {
    TTableDef t;
    t.Name = b.DetailTable();
    t.Parent = b.Table;
    t.Uniques = {{"BillCode", "SH"}};
    t.Columns = {Txt("BillCode", b.BillCodeWidth), Int("SH")};
    auto &c = t.Columns;
    auto goods = [&c] {
        c << Txt("SpCode", 255) << Txt("SpName", 255) << Txt("SpKg", 255) << Txt("SpDw", 255) << Txt("SpColor", 50);
    };
    switch (b.Detail) {
    case TDetailLayout::GoodsWithPrice:
        goods();
        c << Money("SpQty") << Money("SpPrice") << Money("SpMoney") << Txt("SpNote", 255);
        if (b.Header == THeaderLayout::Trade)
            c << Money("JK") << Money("JKPrice");
        t.Indexes = {{"SpCode"}};
        break;
    case TDetailLayout::GoodsWithoutPrice:
        goods();
        c << Dbl("SpQty") << Txt("SpNote", 255);
        t.Indexes = {{"SpCode"}};
        break;
    case TDetailLayout::StockTaking:
        goods();
        c << Dbl("SpQty") << Txt("SpNote", 255) << Money("SpSysQty") << Money("SpPDQty");
        t.Indexes = {{"SpCode"}};
        break;
    case TDetailLayout::SettlementRows:
        c << Txt("BusBillCode", 255) << Txt("BillType", 255) << Money("ThisGet") << Txt("GetNote", 255)
          << Money("BillMoney") << Money("GetedMoney") << Money("NotGetMoney");
        t.Indexes = {{"BusBillCode"}};
        break;
    case TDetailLayout::FeeRows:
        c << Txt("FeeName", 255) << Money("FeeMoney") << Txt("FeeNote", 255);
        break;
    }
    return t;
}

QList<TTableDef> BuildAccountTables() {
    QList<TTableDef> t = MasterTables();
    for (const TBillTypeInfo &b : BillTypes()) {
        t.append(BillHeader(b));
        t.append(BillDetail(b));
    }
    t.append({"StockInfo",
              {Int("StockID"), Txt("SpCode", 50), Txt("SpName", 50), Txt("SpKg", 50), Txt("SpDW", 50),
               Txt("SpColor", 50), Money("SpCount"), Money("SpCosQty"), Money("SpMoney")},
              {}, {{"StockID", "SpCode"}}, {}, {{"SpCode"}}});
    return t;
}

QString ColumnDDL(const TColumnDef &c, const TDialect &d) {
    if (c.Type == TColType::Counter)
        return d.CounterColumn(c.Name);
    QString type = d.ColumnType(c.Type, c.Width);
    type.replace(QStringLiteral("%COL%"), c.Name);
    if (!c.Default.isEmpty())
        type += QStringLiteral(" NOT NULL DEFAULT ") + c.Default;
    return c.Name + QLatin1Char(' ') + type;
}


// Work on a connection of its own, before any data module holds it: all of it or nothing.
void InOneTransaction(const QSqlDatabase &db, const std::function<void()> &work) {
    QSqlDatabase conn = db;
    if (!conn.transaction())
        throw TDbError(QStringLiteral("无法开始事务"));
    try {
        work();
    } catch (...) {
        conn.rollback();
        throw;
    }
    if (!conn.commit())
        throw TDbError(QStringLiteral("无法提交事务"));
}

// ---- Search indexes ----

const QString SeqTable = QStringLiteral("ZlSearchSeq");

QString CharsColumn(const QString &column) { return column + QStringLiteral("Chars"); }

// The FTS5 string of a containing search: the key as one phrase in double quotes, its own double
// quotes doubled; a key of one or two characters in the spaced spelling of the Chars columns,
// where every character stands between spaces. There one trigram says it all: " X " for one
// character, "X Y" for two (only X followed by Y in the text gives it), so the index reads one
// list of rows instead of matching three in a row.
QString FtsPhrase(const QString &key, const QList<uint> &chars) {
    QString phrase = key;
    if (chars.size() < 3) {
        QStringList each;
        for (const uint u : chars)
            each << QString::fromUcs4(reinterpret_cast<const char32_t *>(&u), 1);
        phrase = each.size() == 1 ? QLatin1Char(' ') + each.first() + QLatin1Char(' ') : each.join(QLatin1Char(' '));
    }
    phrase.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + phrase + QLatin1Char('"');
}

QString ViewName(const TSearchIndexDef &s) { return s.Name + QStringLiteral("Text"); }
QString TriggerName(const TSearchIndexDef &s, const char *event) { return s.Name + QLatin1Char('_') + QLatin1String(event); }
QString PgIndexName(const TSearchIndexDef &s, const QString &column, const char *kind) {
    return QStringLiteral("IX_%1_%2_%3").arg(s.Table, column, QLatin1String(kind));
}

// The widest indexed column: the helper table of positions covers every character of it.
int WidestColumn() {
    int widest = 1;
    for (const TSearchIndexDef &s : TSchema::SearchIndexes())
        if (const TTableDef *t = TSchema::FindTable(s.Table))
            for (const QString &c : s.Columns)
                if (const TColumnDef *col = t->Column(c))
                    widest = qMax(widest, col->Width);
    return widest;
}

// A text's characters each between spaces (" a b c "). Its trigrams hold every character and
// every pair of neighbours, so that keys of one or two characters are answered by the same
// index: " a " is one trigram, " a b " three in a row. No common table expressions here: a
// trigger cannot hold one.
QString SpacedExpr(const QString &value) {
    return QStringLiteral("(SELECT ' ' || group_concat(ch, ' ') || ' ' FROM (SELECT substr(%1, n, 1) AS ch "
                          "FROM %2 WHERE n <= length(%1) ORDER BY n))")
        .arg(value, SeqTable);
}

// The columns of the full-text table in order, and what goes into them for a row named by
// prefix ("new.", "old.", or "" in the view).
QStringList FtsColumns(const TSearchIndexDef &s) {
    QStringList cols = s.Columns;
    for (const QString &c : s.Columns)
        cols << CharsColumn(c);
    return cols;
}
QStringList FtsValues(const TSearchIndexDef &s, const QString &prefix) {
    QStringList values;
    for (const QString &c : s.Columns)
        values << prefix + c;
    for (const QString &c : s.Columns)
        values << SpacedExpr(prefix + c);
    return values;
}

// The file's table of character positions, 1 up to the widest indexed column.
QStringList SeqDDL() {
    return {QStringLiteral("CREATE TABLE %1 (n INTEGER PRIMARY KEY)").arg(SeqTable),
            QStringLiteral("WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < %1) "
                           "INSERT INTO %2 (n) SELECT n FROM s")
                .arg(WidestColumn())
                .arg(SeqTable)};
}

// The file: an FTS5 trigram table whose content is the master table itself (through a view that
// adds the spaced spelling), kept in step by triggers, then filled from the rows already there.
QStringList FileSearchDDL(const TSearchIndexDef &s) {
    QStringList out;
    const QStringList cols = FtsColumns(s);
    QStringList viewCols{QStringLiteral("rowid AS RowNo")};
    const QStringList viewValues = FtsValues(s, QString());
    for (int i = 0; i < cols.size(); ++i)
        viewCols << viewValues[i] + QStringLiteral(" AS ") + cols[i];
    out << QStringLiteral("CREATE VIEW %1 AS SELECT %2 FROM %3")
               .arg(ViewName(s), viewCols.join(QStringLiteral(", ")), s.Table);
    // No column sizes: they serve ranking only, and the searches do not rank.
    out << QStringLiteral("CREATE VIRTUAL TABLE %1 USING fts5(%2, content='%3', content_rowid='RowNo', "
                          "tokenize='trigram', columnsize=0)")
               .arg(s.Name, cols.join(QStringLiteral(", ")), ViewName(s));
    const QString colList = cols.join(QStringLiteral(", "));
    const QString add = QStringLiteral("INSERT INTO %1 (rowid, %2) VALUES (new.rowid, %3);")
                            .arg(s.Name, colList, FtsValues(s, QStringLiteral("new.")).join(QStringLiteral(", ")));
    const QString remove = QStringLiteral("INSERT INTO %1 (%1, rowid, %2) VALUES ('delete', old.rowid, %3);")
                               .arg(s.Name, colList, FtsValues(s, QStringLiteral("old.")).join(QStringLiteral(", ")));
    out << QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 BEGIN %3 END")
               .arg(TriggerName(s, "Insert"), s.Table, add);
    out << QStringLiteral("CREATE TRIGGER %1 AFTER DELETE ON %2 BEGIN %3 END")
               .arg(TriggerName(s, "Delete"), s.Table, remove);
    // Only changes of the indexed columns: stock counts and prices change far more often.
    out << QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF %2 ON %3 BEGIN %4 %5 END")
               .arg(TriggerName(s, "Update"), s.Columns.join(QStringLiteral(", ")), s.Table, remove, add);
    out << QStringLiteral("INSERT INTO %1 (%1) VALUES ('rebuild')").arg(s.Name);
    return out;
}

// The server: per column a GIN index of its characters (keys of one or two characters) and,
// with pg_trgm, a trigram GIN index that LIKE and ILIKE use for longer keys.
QString PgCharsIndex(const TSearchIndexDef &s, const QString &c) {
    return QStringLiteral("CREATE INDEX %1 ON %2 USING gin (regexp_split_to_array(lower(%3::text), ''))")
        .arg(PgIndexName(s, c, "Chars"), s.Table, c);
}
QString PgTrigramIndex(const TSearchIndexDef &s, const QString &c) {
    return QStringLiteral("CREATE INDEX %1 ON %2 USING gin ((%3::text) gin_trgm_ops)")
        .arg(PgIndexName(s, c, "Trgm"), s.Table, c);
}

// ---- The table of starts ----

QString StartTable(const TSearchIndexDef &s) { return s.Name + QStringLiteral("Start"); }
// The longest runs a column's starts are kept for: one more for the key itself, whose fragments
// are what a search along the key's own order is most often for (a run of four of a code's
// characters tells where "P099" starts where those of three only tell where "P09" does).
int RunWidth(const TSearchIndexDef &s, const QString &column) {
    return column.compare(s.Key, Qt::CaseInsensitive) == 0 ? 4 : 3;
}
QString StartTrigger(const TSearchIndexDef &s, const char *event) {
    return StartTable(s) + QLatin1Char('_') + QLatin1String(event);
}
// The server's trigger functions: one for a statement's inserted rows, one for a changed row.
QString StartFunction(const TSearchIndexDef &s, const char *what) {
    return StartTable(s) + QLatin1Char('_') + QLatin1String(what);
}

// The runs of one, two and three characters (four of the key) of each column's lower-case text,
// each with its row's key: Col, Gram, FirstKey. Server: of the rows of from, a FROM item whose
// columns are the table's; file: of a trigger's new row.
QString StartRuns(const TSearchIndexDef &s, const TDialect &d, const QString &from) {
    QStringList arms;
    for (const QString &c : s.Columns) {
        if (d.IsServer())
            arms << QStringLiteral("SELECT '%1' AS Col, substr(t.l, p, w) AS Gram, t.k AS FirstKey FROM "
                                   "(SELECT lower(r.%1::text) AS l, r.%2 AS k FROM %3) AS t, generate_series(1, %4) "
                                   "AS w, generate_series(1, length(t.l) - w + 1) AS p")
                        .arg(c, s.Key, from)
                        .arg(RunWidth(s, c));
        else
            arms << QStringLiteral("SELECT '%1' AS Col, substr(lower(new.%1), p.n, w.n) AS Gram, new.%2 AS FirstKey "
                                   "FROM %3 AS p, %3 AS w WHERE w.n <= %4 AND p.n <= length(new.%1) - w.n + 1")
                        .arg(c, s.Key, SeqTable)
                        .arg(RunWidth(s, c));
    }
    return arms.join(QStringLiteral(" UNION ALL "));
}

// Records the starts of the rows' runs where the table has none as low. The server's statement
// takes each run's least key among the rows once (a run may not be written twice by one
// statement) and leaves alone the runs the table already starts as low, so that adding rows
// along the key's order locks none of the table's rows; the rest are written in one order, the
// table's key's. (Each run is looked up through the table's key: as NOT EXISTS the planner would
// join the whole table, guessing the texts a thousand characters long.) The file writes its one
// row's runs as they come: it has no other writers.
QString AddStarts(const TSearchIndexDef &s, const TDialect &d, const QString &from = {}) {
    const QString t = StartTable(s);
    const QString rows =
        d.IsServer() ? QStringLiteral("SELECT g.Col, g.Gram, g.FirstKey FROM (SELECT Col, Gram, min(FirstKey) AS "
                                      "FirstKey FROM (%1) AS x GROUP BY Col, Gram) AS g WHERE NOT COALESCE((SELECT "
                                      "o.FirstKey <= g.FirstKey FROM %2 AS o WHERE o.Col = g.Col AND o.Gram = g.Gram), "
                                      "false) ORDER BY g.Col, g.Gram")
                           .arg(StartRuns(s, d, from), t)
                     : QStringLiteral("SELECT Col, Gram, FirstKey FROM (%1) AS x WHERE true").arg(StartRuns(s, d, from));
    return QStringLiteral("INSERT INTO %1 (Col, Gram, FirstKey) %2 ON CONFLICT (Col, Gram) DO UPDATE SET FirstKey = "
                          "excluded.FirstKey WHERE excluded.FirstKey < %1.FirstKey")
        .arg(t, rows);
}

// A row of the server's trigger as a FROM item: its key and indexed columns.
QString TriggerRow(const TSearchIndexDef &s) {
    QStringList row;
    QStringList columns = s.Columns;
    if (!columns.contains(s.Key, Qt::CaseInsensitive))
        columns.prepend(s.Key);
    for (const QString &c : columns)
        row << QStringLiteral("new.%1 AS %1").arg(c);
    return QStringLiteral("(SELECT %1) AS r").arg(row.join(QStringLiteral(", ")));
}

QStringList StartDDL(const TSearchIndexDef &s, const TDialect &d) {
    const TTableDef *table = TSchema::FindTable(s.Table);
    const TColumnDef *key = table ? table->Column(s.Key) : nullptr;
    if (!key)
        return {};
    const QString t = StartTable(s);
    const QString text = d.IsServer() ? QStringLiteral("text") : QStringLiteral("TEXT");
    QStringList out;
    out << QStringLiteral("CREATE TABLE %1 (Col %2 NOT NULL, Gram %2 NOT NULL, FirstKey %3 NOT NULL, "
                          "PRIMARY KEY (Col, Gram))%4")
               .arg(t, text, d.ColumnType(key->Type, 0), d.IsServer() ? QString() : QStringLiteral(" WITHOUT ROWID"));
    // A change of a row only where an indexed column changed.
    QStringList changed;
    for (const QString &c : s.Columns)
        changed << QString::fromLatin1(d.IsServer() ? "old.%1 IS DISTINCT FROM new.%1" : "old.%1 IS NOT new.%1").arg(c);
    const QString update = QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF %2 ON %3 FOR EACH ROW WHEN (%4) ")
                               .arg(StartTrigger(s, "Update"), s.Columns.join(QStringLiteral(", ")), s.Table,
                                    changed.join(QStringLiteral(" OR ")));
    if (d.IsServer()) {
        // Without the just-in-time compiler: the planner takes each text for a thousand characters
        // and the statement for one costly enough to compile, some tens of milliseconds for work
        // of a few.
        const QString body = QStringLiteral("CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql SET jit = off AS "
                                            "$wms$ BEGIN %2; RETURN NULL; END $wms$");
        out << body.arg(StartFunction(s, "Rows"), AddStarts(s, d, QStringLiteral("wms_rows AS r")));
        out << body.arg(StartFunction(s, "Row"), AddStarts(s, d, TriggerRow(s)));
        // A statement's inserted rows at once: a copy of many goods is one pass.
        out << QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 REFERENCING NEW TABLE AS wms_rows FOR EACH "
                              "STATEMENT EXECUTE PROCEDURE %3()")
                   .arg(StartTrigger(s, "Insert"), s.Table, StartFunction(s, "Rows"));
        out << update + QStringLiteral("EXECUTE PROCEDURE %1()").arg(StartFunction(s, "Row"));
    } else {
        const QString add = AddStarts(s, d);
        out << QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 BEGIN %3; END")
                   .arg(StartTrigger(s, "Insert"), s.Table, add);
        out << update + QStringLiteral("BEGIN %1; END").arg(add);
    }
    return out;
}

// Fills the table of starts from the rows already there, read once in the order of the key: a
// run's start is the key of the first row that has it. The engine lowers the texts, so that they
// are cut as its triggers cut them; the cutting is by characters, as substr counts them. (One
// statement grouping every run of every row would sort them all: a minute for a million goods.)
void FillStarts(const QSqlDatabase &db, const TDialect &d, const TSearchIndexDef &s) {
    QStringList lowered;
    for (const QString &c : s.Columns)
        lowered << (d.IsServer() ? QStringLiteral("lower(%1::text)") : QStringLiteral("lower(%1)")).arg(c);
    TQuery rows(db, QStringLiteral("SELECT %1, %2 FROM %3 ORDER BY %1").arg(s.Key, lowered.join(QStringLiteral(", ")), s.Table));
    rows.Exec();
    const int columns = int(s.Columns.size());
    QList<QHash<QString, QString>> first(columns);
    // A text met before, in a row earlier in the order, has nothing to add.
    QList<QSet<QString>> seen(columns);
    QList<qsizetype> at; // where each character starts, and the end
    while (rows.Next()) {
        const QString key = rows.Value(0).toString();
        for (int c = 0; c < columns; ++c) {
            const QString text = rows.Value(c + 1).toString();
            if (text.isEmpty() || seen[c].contains(text))
                continue;
            if (s.Columns[c] != s.Key)
                seen[c].insert(text);
            at.clear();
            for (qsizetype i = 0; i < text.size(); i += text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1)
                at << i;
            at << text.size();
            const qsizetype n = at.size() - 1;
            for (qsizetype w = 1, widest = RunWidth(s, s.Columns[c]); w <= widest; ++w)
                for (qsizetype p = 0; p + w <= n; ++p) {
                    const QString run = text.mid(at[p], at[p + w] - at[p]);
                    if (!first[c].contains(run))
                        first[c].insert(run, key);
                }
        }
    }
    // Written some hundreds at a time.
    constexpr int Batch = 300;
    QList<std::tuple<QString, QString, QString>> pending;
    const auto flush = [&] {
        if (pending.isEmpty())
            return;
        QStringList values;
        for (int i = 0; i < pending.size(); ++i)
            values << QStringLiteral("(:c%1, :g%1, :k%1)").arg(i);
        TQuery insert(db, QStringLiteral("INSERT INTO %1 (Col, Gram, FirstKey) VALUES %2")
                              .arg(StartTable(s), values.join(QStringLiteral(", "))));
        for (int i = 0; i < pending.size(); ++i) {
            const auto &[col, gram, key] = pending[i];
            insert.Bind(QStringLiteral("c%1").arg(i), col)
                .Bind(QStringLiteral("g%1").arg(i), gram)
                .Bind(QStringLiteral("k%1").arg(i), key);
        }
        insert.Exec();
        pending.clear();
    };
    for (int c = 0; c < columns; ++c)
        for (auto it = first[c].cbegin(); it != first[c].cend(); ++it) {
            pending.append({s.Columns[c], it.key(), it.value()});
            if (pending.size() == Batch)
                flush();
        }
    flush();
}

// Removes the table of starts with its triggers (and the server's functions), where there are any.
QStringList DropStartsDDL(const TDialect &d) {
    QStringList ddl;
    for (const TSearchIndexDef &s : TSchema::SearchIndexes()) {
        for (const char *event : {"Insert", "Update"})
            ddl << (d.IsServer() ? QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2").arg(StartTrigger(s, event), s.Table)
                                 : QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(StartTrigger(s, event)));
        if (d.IsServer())
            for (const char *what : {"Rows", "Row"})
                ddl << QStringLiteral("DROP FUNCTION IF EXISTS %1()").arg(StartFunction(s, what));
        ddl << QStringLiteral("DROP TABLE IF EXISTS %1").arg(StartTable(s));
    }
    return ddl;
}

// The first column of every row of a catalogue statement, lower-cased.
QSet<QString> LowerNames(const QSqlDatabase &db, const QString &sql) {
    TQuery q(db, sql);
    q.Exec();
    QSet<QString> names;
    while (q.Next())
        names.insert(q.Value(0).toString().toLower());
    return names;
}

QSet<QString> PgIndexNames(const QSqlDatabase &db) {
    return LowerNames(db, QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = current_schema()"));
}

// Whether pg_trgm is installed in the database, and whether this login may add it (a trusted
// extension: the database's CREATE right is enough).
struct TPgTrigrams {
    bool Installed = false;
    bool Possible = false;
};
TPgTrigrams PgTrigrams(const QSqlDatabase &db) {
    TQuery q(db, QStringLiteral("SELECT EXISTS (SELECT 1 FROM pg_extension WHERE extname = 'pg_trgm'), "
                                "EXISTS (SELECT 1 FROM pg_available_extensions WHERE name = 'pg_trgm') AND "
                                "has_database_privilege(current_database(), 'CREATE')"));
    q.Exec();
    TPgTrigrams t;
    if (q.Next()) {
        t.Installed = q.Value(0).toBool();
        t.Possible = t.Installed || q.Value(1).toBool();
    }
    return t;
}

// Runs the statements under a savepoint of the running transaction; a failure undoes them alone
// and is reported as false (the searches then go without the index). then: more work of the same
// part, under the same savepoint.
bool TryUnderSavepoint(const QSqlDatabase &db, const QStringList &statements,
                       const std::function<void()> &then = {}) {
    TQuery::ExecText(db, QStringLiteral("SAVEPOINT wms_search"));
    try {
        for (const QString &sql : statements)
            TQuery::ExecText(db, sql);
        if (then)
            then();
    } catch (const TDbError &) {
        TQuery::ExecText(db, QStringLiteral("ROLLBACK TO SAVEPOINT wms_search"));
        TQuery::ExecText(db, QStringLiteral("RELEASE SAVEPOINT wms_search"));
        return false;
    }
    TQuery::ExecText(db, QStringLiteral("RELEASE SAVEPOINT wms_search"));
    return true;
}

} // namespace

namespace TSchema {

const QList<TTableDef> &AccountTables() {
    static const QList<TTableDef> tables = BuildAccountTables();
    return tables;
}

const TTableDef &RegistryTable() {
    static const TTableDef t{"MultiDBTable",
                             {Txt("DBName", 50), Txt("DBData", 30), Txt("DBNote", 255), Txt("DBPwd", TPasswordHash::StoredWidth)},
                             {"DBName"}, {}, {}, {}};
    return t;
}

const TTableDef *FindTable(const QString &name) {
    for (const TTableDef &t : AccountTables())
        if (t.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    if (RegistryTable().Name.compare(name, Qt::CaseInsensitive) == 0)
        return &RegistryTable();
    return nullptr;
}

QString ColumnSpelling(const QString &name) {
    static const QHash<QString, QString> names = [] {
        QHash<QString, QString> h;
        for (const TTableDef &t : AccountTables())
            for (const TColumnDef &c : t.Columns)
                h.insert(c.Name.toLower(), c.Name);
        return h;
    }();
    if (name != name.toLower())
        return name;
    return names.value(name, name);
}

QList<TIndexDDL> IndexStatements(const TTableDef &t, const TDialect &d) {
    QList<TIndexDDL> out;
    for (const QStringList &ix : t.Indexes) {
        // The lists sort ascending with NULL first on both engines (the file database's own
        // place for it); a server index in that order serves a title click in both directions.
        // The columns after the first only break ties, in the engine's own order.
        QStringList columns = ix;
        if (d.IsServer())
            columns.first() += QStringLiteral(" NULLS FIRST");
        QStringList name;
        for (const QString &c : ix)
            name << QString(c).replace(QStringLiteral(" DESC"), QStringLiteral("Desc"));
        const QString indexName = QStringLiteral("IX_%1_%2").arg(t.Name, name.join(QStringLiteral("_")));
        out << TIndexDDL{indexName, QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                                        .arg(indexName, t.Name, columns.join(QStringLiteral(", ")))};
    }
    // A line table is read by its bill's code. The file's key on (BillCode, SH) serves that; the
    // server's key compares as citext, whose every comparison lowers both codes, and a month of
    // lines looked up through it costs as much as hashing every line: it looks the lines up by
    // the code's key expression instead.
    if (d.IsServer() && !t.Parent.isEmpty()) {
        const QString indexName = QStringLiteral("IX_%1_BillCodeKey").arg(t.Name);
        out << TIndexDDL{indexName,
                         QStringLiteral("CREATE INDEX %1 ON %2 (%3)").arg(indexName, t.Name, d.CodeKey(QStringLiteral("BillCode")))};
    }
    return out;
}

QStringList CreateStatements(const TTableDef &t, const TDialect &d) {
    QStringList parts;
    for (const TColumnDef &c : t.Columns)
        parts << ColumnDDL(c, d);
    if (!t.PrimaryKey.isEmpty())
        parts << QStringLiteral("PRIMARY KEY (%1)").arg(t.PrimaryKey.join(QStringLiteral(", ")));
    for (const QStringList &u : t.Uniques)
        parts << QStringLiteral("UNIQUE (%1)").arg(u.join(QStringLiteral(", ")));
    if (!t.Parent.isEmpty())
        parts << QStringLiteral("FOREIGN KEY (BillCode) REFERENCES %1 (BillCode) ON DELETE CASCADE").arg(t.Parent);
    QStringList out;
    out << QStringLiteral("CREATE TABLE %1 (\n  %2\n)").arg(t.Name, parts.join(QStringLiteral(",\n  ")));
    for (const TIndexDDL &ix : IndexStatements(t, d))
        out << ix.Sql;
    return out;
}

QStringList AccountDDL(const TDialect &d) {
    QStringList out;
    if (d.IsServer())
        out << QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext");
    for (const TTableDef &t : AccountTables())
        out << CreateStatements(t, d);
    return out;
}

void CreateAccountSet(const QSqlDatabase &db, const TDialect &d) {
    InOneTransaction(db, [&] {
        for (const QString &sql : AccountDDL(d))
            TQuery::ExecText(db, sql);
        SeedAccountSet(db, d);
        AddSearchIndexes(db, d);
    });
}

void CreateRegistry(const QSqlDatabase &db, const TDialect &d) {
    QStringList ddl;
    if (d.IsServer())
        ddl << QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext");
    ddl << CreateStatements(RegistryTable(), d);
    for (const QString &sql : ddl)
        TQuery::ExecText(db, sql);
}

void SeedAccountSet(const QSqlDatabase &db, const TDialect &) {
    TQuery(db, QStringLiteral("INSERT INTO ZlCompany (CompanyName, CompanyAddr, CompanyMan, CompanyPhone, CompanyFax, "
                              "CompanyEmail, CompanyYB, CompanyUrl, CompanyNote) VALUES ('', '', '', '', '', '', '', "
                              "'', '')"))
        .Exec();
    // The built-in operator starts with the empty password, kept hashed like every other.
    TQuery(db, QStringLiteral("INSERT INTO ZlUserInfo (UserCode, UserName, UserPassWord, UserNote, UseState, UserWenTi, "
                              "UserDaan) VALUES (:c, :n, :p, :note, 1, '', '')"))
        .Bind("c", "admin")
        .Bind("p", TPasswordHash::Make(QString()))
        .Bind("n", QStringLiteral("超级管理员"))
        .Bind("note", QStringLiteral("系统内置管理员"))
        .Exec();
    TQuery fun(db, QStringLiteral("INSERT INTO ZlFunModule (MainKey, UpKey, ModuleEnName, ModuleChName, IfForm) "
                                  "VALUES (:k, :u, :e, :c, :f)"));
    TQuery right(db, QStringLiteral("INSERT INTO ZlUserModule (UserCode, MainKey, UpKey, ModuleEnName, ModuleChName, "
                                    "IfForm, CanPop) VALUES ('admin', :k, :u, :e, :c, :f, 1)"));
    for (const TFunModuleRow &r : FunModuleCatalogue()) {
        for (TQuery *q : {&fun, &right}) {
            q->Bind("k", r.MainKey).Bind("u", r.UpKey).Bind("e", r.ModuleEnName).Bind("c", r.ModuleChName);
            q->Bind("f", r.IfForm).Exec();
        }
    }
}

TResult CheckText(const QString &table, const QString &column, const QString &caption, const QString &text) {
    const TTableDef *t = FindTable(table);
    const TColumnDef *c = t ? t->Column(column) : nullptr;
    return CheckInputText(caption, text, c && c->Type == TColType::Text ? c->Width : 0);
}

QStringList ExistingTables(const QSqlDatabase &db, const TDialect &d) {
    const QString sql = d.IsServer()
                            ? QStringLiteral("SELECT table_name FROM information_schema.tables WHERE table_schema = "
                                             "current_schema() AND table_type = 'BASE TABLE'")
                            : QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'");
    TQuery q(db, sql);
    q.Exec();
    QStringList names;
    while (q.Next())
        names << q.Value(0).toString().toLower();
    return names;
}

QStringList ExistingColumns(const QSqlDatabase &db, const TDialect &d, const QString &table) {
    QStringList names;
    if (d.IsServer()) {
        TQuery q(db, QStringLiteral("SELECT column_name FROM information_schema.columns WHERE table_schema = "
                                    "current_schema() AND table_name = :t"));
        q.Bind(QStringLiteral("t"), table.toLower()).Exec();
        while (q.Next())
            names << q.Value(0).toString().toLower();
    } else {
        TQuery q(db, QStringLiteral("SELECT name FROM pragma_table_info(:t)"));
        q.Bind(QStringLiteral("t"), table).Exec();
        while (q.Next())
            names << q.Value(0).toString().toLower();
    }
    return names;
}

namespace {
QSet<QString> IndexNames(const QSqlDatabase &db, const TDialect &d) {
    return d.IsServer() ? PgIndexNames(db) : LowerNames(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'"));
}

// The indexes of the schema that an account set made by an earlier version lacks, built from
// the rows already there, once, in one transaction (the tables of a large company take some
// seconds). Only what is missing is built: an index that is there costs one look at the
// catalogue, not a lock on its table. An index is a matter of speed alone, so a failure (another
// workstation building the same one at the same moment) leaves the account set as it was.
void AddMissingIndexes(const QSqlDatabase &db, const TDialect &d, const QStringList &tables) {
    // Indexes of earlier versions that one of the schema's took the place of.
    static const QStringList superseded = {QStringLiteral("IX_ZlSpInfo_ClassID")};
    const QSet<QString> names = IndexNames(db, d);
    QStringList ddl;
    for (const TTableDef &t : AccountTables())
        if (tables.contains(t.Name.toLower()))
            for (const TIndexDDL &ix : IndexStatements(t, d))
                if (!names.contains(ix.Name.toLower()))
                    ddl << ix.Sql;
    for (const QString &old : superseded)
        if (names.contains(old.toLower()))
            ddl << QStringLiteral("DROP INDEX ") + old;
    if (ddl.isEmpty())
        return;
    TBusyScope busy(IndexBusyText);
    InOneTransaction(db, [&] { TryUnderSavepoint(db, ddl); });
}
} // namespace

// The server's length checks on a table's columns that are narrower than width (names to drop).
QStringList NarrowServerChecks(const QSqlDatabase &db, const QString &table, const QStringList &columns, int width) {
    QStringList narrow;
    TQuery q(db, QStringLiteral("SELECT conname, pg_get_constraintdef(oid) FROM pg_constraint WHERE contype = 'c' "
                                "AND conrelid = CAST(:t AS regclass)"));
    q.Bind("t", table.toLower()).Exec();
    while (q.Next()) {
        const QString def = q.Value(1).toString().toLower();
        for (const QString &c : columns)
            if (def.contains(c.toLower()) && !def.contains(QStringLiteral("<= %1").arg(width)))
                narrow << q.Value(0).toString();
    }
    return narrow;
}

void WidenServerChecks(const QSqlDatabase &db, const QString &table, const QStringList &narrow,
                       const QStringList &columns, int width) {
    if (narrow.isEmpty())
        return;
    for (const QString &c : narrow)
        TQuery::ExecText(db, QStringLiteral("ALTER TABLE %1 DROP CONSTRAINT %2").arg(table, c));
    for (const QString &c : columns)
        TQuery::ExecText(db, QStringLiteral("ALTER TABLE %1 ADD CHECK (char_length(%2)<=%3)").arg(table, c).arg(width));
}

// The operators' secrets of an account set an older version wrote: the server's length checks
// made room for a hash, the columns that count wrong passwords added, and every password and
// answer still kept as text hashed, all in one transaction. A value is hashed only while it is
// still the text that was read, so two workstations opening the set together hash it once.
void UpgradeSecrets(const QSqlDatabase &db, const TDialect &d) {
    const TTableDef *users = FindTable(QStringLiteral("ZlUserInfo"));
    const QStringList columns = ExistingColumns(db, d, users->Name);
    const QStringList secrets{QStringLiteral("UserPassWord"), QStringLiteral("UserDaan")};
    const QStringList narrow =
        d.IsServer() ? NarrowServerChecks(db, users->Name, secrets, TPasswordHash::StoredWidth) : QStringList();
    QList<const TColumnDef *> missing;
    for (const char *name : {"LoginFails", "LastLoginFail"})
        if (!columns.contains(QString::fromLatin1(name).toLower()))
            missing << users->Column(QLatin1String(name));
    struct TPlain {
        QString Code, Column, Text;
    };
    QList<TPlain> plain;
    {
        TQuery q(db, QStringLiteral("SELECT UserCode, UserPassWord, UserDaan FROM ZlUserInfo"));
        q.Exec();
        while (q.Next())
            for (const QString &s : secrets) {
                const QVariant v = q.Value(s);
                // An empty answer allows no recovery and is left so; a NULL password never matched.
                if (v.isNull() || TPasswordHash::IsHash(v.toString()) ||
                    (s == QLatin1String("UserDaan") && v.toString().trimmed().isEmpty()))
                    continue;
                plain.append({q.Text("UserCode"), s, v.toString()});
            }
    }
    if (narrow.isEmpty() && missing.isEmpty() && plain.isEmpty())
        return;
    InOneTransaction(db, [&] {
        WidenServerChecks(db, users->Name, narrow, secrets, TPasswordHash::StoredWidth);
        for (const TColumnDef *c : missing)
            TQuery::ExecText(db, QStringLiteral("ALTER TABLE ZlUserInfo ADD COLUMN %1").arg(ColumnDDL(*c, d)));
        for (const TPlain &p : plain)
            TQuery(db, QStringLiteral("UPDATE ZlUserInfo SET %1=:h WHERE UserCode=:c AND %1=:old").arg(p.Column))
                .Bind("h", TPasswordHash::Make(p.Text.trimmed()))
                .Bind("c", p.Code)
                .Bind("old", p.Text)
                .Exec();
    });
}

void UpgradeRegistry(const QSqlDatabase &db, const TDialect &d) {
    const QStringList secret{QStringLiteral("DBPwd")};
    const QStringList narrow = d.IsServer() ? NarrowServerChecks(db, RegistryTable().Name, secret,
                                                                 TPasswordHash::StoredWidth)
                                            : QStringList();
    QList<QPair<QString, QString>> plain;
    {
        TQuery q(db, QStringLiteral("SELECT DBName, DBPwd FROM MultiDBTable"));
        q.Exec();
        while (q.Next())
            if (!TPasswordHash::IsHash(q.Text("DBPwd")))
                plain.append({q.Text("DBName"), q.Text("DBPwd")});
    }
    if (narrow.isEmpty() && plain.isEmpty())
        return;
    InOneTransaction(db, [&] {
        WidenServerChecks(db, RegistryTable().Name, narrow, secret, TPasswordHash::StoredWidth);
        for (const auto &p : plain)
            TQuery(db, QStringLiteral("UPDATE MultiDBTable SET DBPwd=:h WHERE DBName=:n AND COALESCE(DBPwd, '')=:old"))
                .Bind("h", TPasswordHash::Make(p.second.trimmed()))
                .Bind("n", p.first)
                .Bind("old", p.second)
                .Exec();
    });
}

void UpgradeAccountSet(const QSqlDatabase &db, const TDialect &d) {
    const QStringList have = ExistingTables(db, d);
    if (have.contains(QStringLiteral("zluserinfo")))
        UpgradeSecrets(db, d);
    for (const TTableDef &t : AccountTables()) {
        if (!have.contains(t.Name.toLower()))
            continue;
        for (const TColumnDef &c : t.Columns) {
            if (!UpgradeAddsColumn(c.Name))
                continue;
            if (ExistingColumns(db, d, t.Name).contains(c.Name.toLower()))
                continue;
            TQuery::ExecText(db, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(t.Name, ColumnDDL(c, d)));
        }
    }
    AddMissingIndexes(db, d, have);
    if (SearchIndexesComplete(db, d))
        return;
    // Once, in one transaction: filling the index from a large table takes a while (some
    // seconds for a million goods, with the busy window up), and a workstation opening the
    // account set meanwhile waits for it rather than building its own.
    TBusyScope busy(SearchIndexBusyText);
    InOneTransaction(db, [&] {
        if (d.IsServer())
            for (const TSearchIndexDef &s : SearchIndexes())
                TQuery::ExecText(db, QStringLiteral("LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE").arg(s.Table));
        AddSearchIndexes(db, d);
    });
}


const QList<TSearchIndexDef> &SearchIndexes() {
    static const QList<TSearchIndexDef> list{
        {QStringLiteral("ZlSpInfo"), QStringLiteral("ZlSpSearch"),
         {QStringLiteral("SpCode"), QStringLiteral("SpName"), QStringLiteral("SpKg"), QStringLiteral("SpDw")},
         QStringLiteral("SpCode")}};
    return list;
}

const TSearchIndexDef *FindSearchIndex(const QString &table, const QString &column, QString *spelling) {
    for (const TSearchIndexDef &s : SearchIndexes()) {
        if (s.Table.compare(table, Qt::CaseInsensitive) != 0)
            continue;
        for (const QString &c : s.Columns)
            if (c.compare(column, Qt::CaseInsensitive) == 0) {
                if (spelling)
                    *spelling = c;
                return &s;
            }
    }
    return nullptr;
}

TSearchIndexState SearchIndexState(const QSqlDatabase &db, const TDialect &d) {
    TSearchIndexState state{true, true, true};
    const QSet<QString> tables = LowerNames(
        db, d.IsServer() ? QStringLiteral("SELECT tablename FROM pg_tables WHERE schemaname = current_schema()")
                         : QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
    const QSet<QString> triggers = LowerNames(
        db, d.IsServer() ? QStringLiteral("SELECT t.tgname FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid JOIN "
                                          "pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = current_schema()")
                         : QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger'"));
    for (const TSearchIndexDef &s : SearchIndexes())
        state.Starts = state.Starts && tables.contains(StartTable(s).toLower()) &&
                       triggers.contains(StartTrigger(s, "Insert").toLower()) &&
                       triggers.contains(StartTrigger(s, "Update").toLower());
    if (d.IsServer()) {
        const QSet<QString> have = PgIndexNames(db);
        for (const TSearchIndexDef &s : SearchIndexes())
            for (const QString &c : s.Columns) {
                state.ShortKeys = state.ShortKeys && have.contains(PgIndexName(s, c, "Chars").toLower());
                state.LongKeys = state.LongKeys && have.contains(PgIndexName(s, c, "Trgm").toLower());
            }
        return state;
    }
    for (const TSearchIndexDef &s : SearchIndexes()) {
        const bool whole = tables.contains(s.Name.toLower()) && triggers.contains(TriggerName(s, "Insert").toLower()) &&
                           triggers.contains(TriggerName(s, "Delete").toLower()) &&
                           triggers.contains(TriggerName(s, "Update").toLower());
        state.ShortKeys = state.ShortKeys && whole;
        state.LongKeys = state.LongKeys && whole;
    }
    return state;
}

void AddSearchIndexes(const QSqlDatabase &db, const TDialect &d) {
    const TSearchIndexState have = SearchIndexState(db, d);
    if (!have.Starts) {
        // Whatever is left of an earlier attempt goes first.
        QStringList ddl = DropStartsDDL(d);
        if (!d.IsServer() && !ExistingTables(db, d).contains(SeqTable.toLower()))
            ddl << SeqDDL();
        for (const TSearchIndexDef &s : SearchIndexes())
            ddl << StartDDL(s, d);
        TryUnderSavepoint(db, ddl, [&] {
            for (const TSearchIndexDef &s : SearchIndexes())
                FillStarts(db, d, s);
        });
    }
    if (!d.IsServer()) {
        if (have.ShortKeys)
            return;
        QStringList ddl;
        if (!ExistingTables(db, d).contains(SeqTable.toLower()))
            ddl << SeqDDL();
        for (const TSearchIndexDef &s : SearchIndexes())
            ddl << FileSearchDDL(s);
        TryUnderSavepoint(db, ddl);
        return;
    }
    const QSet<QString> names = PgIndexNames(db);
    QStringList chars, trigrams;
    for (const TSearchIndexDef &s : SearchIndexes())
        for (const QString &c : s.Columns) {
            if (!names.contains(PgIndexName(s, c, "Chars").toLower()))
                chars << PgCharsIndex(s, c);
            if (!names.contains(PgIndexName(s, c, "Trgm").toLower()))
                trigrams << PgTrigramIndex(s, c);
        }
    bool added = !chars.isEmpty() && TryUnderSavepoint(db, chars);
    if (!trigrams.isEmpty()) {
        const TPgTrigrams t = PgTrigrams(db);
        if (!t.Installed && t.Possible)
            trigrams.prepend(QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_trgm"));
        if (t.Possible && TryUnderSavepoint(db, trigrams))
            added = true;
    }
    // The planner knows how many rows a key's characters name only from statistics of the new
    // index expressions; without them it takes every key for a rare one until the table has
    // changed enough for the autovacuum to look again.
    if (added)
        for (const TSearchIndexDef &s : SearchIndexes())
            TQuery::ExecText(db, QStringLiteral("ANALYZE %1").arg(s.Table));
}

void DropSearchIndexes(const QSqlDatabase &db, const TDialect &d) {
    QStringList ddl = DropStartsDDL(d);
    for (const TSearchIndexDef &s : SearchIndexes()) {
        if (d.IsServer()) {
            for (const QString &c : s.Columns)
                for (const char *kind : {"Chars", "Trgm"})
                    ddl << QStringLiteral("DROP INDEX IF EXISTS %1").arg(PgIndexName(s, c, kind));
            continue;
        }
        for (const char *event : {"Insert", "Delete", "Update"})
            ddl << QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(TriggerName(s, event));
        ddl << QStringLiteral("DROP TABLE IF EXISTS %1").arg(s.Name)
            << QStringLiteral("DROP VIEW IF EXISTS %1").arg(ViewName(s));
    }
    if (!d.IsServer())
        ddl << QStringLiteral("DROP TABLE IF EXISTS %1").arg(SeqTable);
    for (const QString &sql : ddl)
        TQuery::ExecText(db, sql);
}

bool SearchIndexesComplete(const QSqlDatabase &db, const TDialect &d) {
    const TSearchIndexState have = SearchIndexState(db, d);
    if (!have.Starts)
        return false;
    if (!d.IsServer())
        return have.ShortKeys;
    return have.ShortKeys && (have.LongKeys || !PgTrigrams(db).Possible);
}

namespace {
// A table of the file database's size, its largest row number standing for it (a lookup, where a
// count would read the table).
qint64 FileTableSize(const QSqlDatabase &db, const QString &table) {
    TQuery size(db, QStringLiteral("SELECT max(rowid) FROM %1").arg(table));
    size.Exec();
    return size.Next() ? size.Value(0).toLongLong() : 0;
}
} // namespace

int CommonKeyHits(qint64 rows) {
    return qMax(200, int(std::sqrt(9.0 * double(qMax<qint64>(rows, 0)))));
}

qint64 SearchIndexHits(const QSqlDatabase &db, const TDialect &d, const QString &table, const QString &column,
                       const QString &key, qint64 cap) {
    QString col;
    const TSearchIndexDef *s = FindSearchIndex(table, column, &col);
    const QList<uint> chars = key.toUcs4();
    if (d.IsServer() || !s || chars.isEmpty() || !(chars.size() < 3 ? d.ShortKeyIndex() : d.LongKeyIndex()))
        return -1;
    try {
        // The index stops at the cap.
        TQuery q(db, QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM %1 WHERE %2 MATCH :p LIMIT :n)")
                         .arg(s->Name, chars.size() < 3 ? CharsColumn(col) : col));
        q.Bind(QStringLiteral("p"), FtsPhrase(key, chars)).Bind(QStringLiteral("n"), QVariant(cap)).Exec();
        return q.Next() ? q.Value(0).toLongLong() : -1;
    } catch (const TDbError &) {
        return -1;
    }
}

QVariant SearchStart(const QSqlDatabase &db, const TDialect &d, const QString &table, const QString &column,
                     const QString &key) {
    QString col;
    const TSearchIndexDef *s = FindSearchIndex(table, column, &col);
    if (!s || !d.SearchStarts() || key.isEmpty())
        return {};
    // The key's runs as the triggers cut the texts: lowered by the engine itself, as long as
    // the column's longest runs (the whole key when shorter).
    const QString positions = d.IsServer() ? QStringLiteral("generate_series(1, length(k.l) - k.w + 1) AS p(n)")
                                           : SeqTable + QStringLiteral(" AS p");
    const QString sql = QStringLiteral("SELECT max(s.FirstKey) FROM (SELECT l, %1(%2, length(l)) AS w FROM (SELECT "
                                       "lower(CAST(:k AS TEXT)) AS l) AS x) AS k, %3, %4 AS s WHERE p.n <= length(k.l) "
                                       "- k.w + 1 AND s.Col = :c AND s.Gram = substr(k.l, p.n, k.w)")
                            .arg(d.IsServer() ? QStringLiteral("least") : QStringLiteral("min"))
                            .arg(RunWidth(*s, col))
                            .arg(positions, StartTable(*s));
    try {
        TQuery q(db, sql);
        q.Bind(QStringLiteral("k"), key).Bind(QStringLiteral("c"), col).Exec();
        return q.Next() ? q.Value(0) : QVariant();
    } catch (const TDbError &) {
        return {};
    }
}

int CommonRows(const QSqlDatabase &db, const QString &table) {
    return CommonKeyHits(FileTableSize(db, table));
}

TSqlText ContainsTest(const QString &column, const QString &key, bool caseFree) {
    TSqlText t;
    const QString k = t.Param(key);
    t += caseFree ? QStringLiteral("strpos(%1::text, %2) > 0").arg(column, k)
                  : QStringLiteral("strpos(lower(%1::text), lower(%2)) > 0").arg(column, k);
    return t;
}

TSqlText SearchIndexFilter(const TDialect &d, const QString &table, const QString &column, const QString &key,
                           bool caseFree, bool *exact, const QString &piece) {
    *exact = false;
    QString col;
    const TSearchIndexDef *s = FindSearchIndex(table, column, &col);
    const QList<uint> chars = key.toUcs4();
    if (!s || chars.isEmpty())
        return {};
    const bool shortKey = chars.size() < 3;
    if (shortKey ? !d.ShortKeyIndex() : !d.LongKeyIndex())
        return {};
    TSqlText t;
    if (!d.IsServer()) {
        const QString ftsColumn = shortKey ? CharsColumn(col) : col;
        const QString p = t.Param(FtsPhrase(key, chars));
        t += QStringLiteral("%1.rowid IN (SELECT rowid FROM %2 WHERE %3 MATCH %4)").arg(s->Table, s->Name, ftsColumn, p);
        return t;
    }
    if (shortKey) {
        // Rows holding every character of the key, then the key itself in them. The exact test
        // is strpos, which finds what LIKE '%key%' finds (lowered on both sides for a key with
        // case): a LIKE here would tempt the planner into the trigram index as well, which has no
        // trigram of such a key to look up and reads the whole of itself.
        const QString p = t.Param(key);
        t += QStringLiteral("regexp_split_to_array(lower(%1::text), '') @> regexp_split_to_array(lower(%2), '') AND ")
                 .arg(col, p);
        t += ContainsTest(col, key, caseFree);
        *exact = true;
        return t;
    }
    // A key with letters of either case: ILIKE lowers both sides as the exact match does, and
    // unlike lower(...) it is served by the trigram index. A key without case is matched
    // against the column's plain text, which the index serves as it stands.
    const bool whole = piece.isEmpty() || piece == key || piece.toUcs4().size() < 3;
    if (caseFree && whole)
        return {};
    const QString looked = whole ? key : piece;
    const QString p = t.Param(QLatin1Char('%') + TDialect::LikeEscape(looked) + QLatin1Char('%'));
    t += QStringLiteral("%1::text ILIKE %2 ESCAPE '%3'").arg(col, p, QString(TDialect::LikeEscapeChar));
    if (!whole) {
        // The whole key by strpos, which the planner cannot hand to the index as well (a LIKE
        // would have it look up the common runs after all).
        t += QStringLiteral(" AND ");
        t += ContainsTest(col, key, caseFree);
        *exact = true;
    }
    return t;
}

double TColumnSample::RowsBefore(const QString &value) const {
    if (IsEmpty())
        return -1;
    return Rows * Share([&](const QString &v) { return v.compare(value, Qt::CaseInsensitive) < 0; });
}

TColumnSample ReadColumnSample(const QSqlDatabase &db, const TDialect &d, const QString &table, const QString &column) {
    TColumnSample sample;
    if (!d.IsServer())
        return sample;
    // Commonest values with their shares, then the bounds, then the share of nulls and the rows.
    const QString stats = QStringLiteral("s.schemaname = current_schema() AND s.tablename = lower(:t) AND s.attname = "
                                         "lower(:c)");
    try {
        TQuery q(db, QStringLiteral("SELECT 0, m.v, m.f FROM pg_stats AS s, unnest(s.most_common_vals::text::text[], "
                                    "s.most_common_freqs) AS m(v, f) WHERE %1 UNION ALL SELECT 1, b, NULL FROM pg_stats "
                                    "AS s, unnest(s.histogram_bounds::text::text[]) AS b WHERE %1 UNION ALL SELECT 2, "
                                    "NULL, s.null_frac FROM pg_stats AS s WHERE %1 UNION ALL SELECT 3, NULL, c.reltuples "
                                    "FROM pg_class AS c WHERE c.oid = to_regclass(lower(:t))")
                         .arg(stats));
        q.Bind(QStringLiteral("t"), table).Bind(QStringLiteral("c"), column).Exec();
        QStringList bounds;
        double common = 0, nulls = 0;
        while (q.Next()) {
            switch (q.Value(0).toInt()) {
            case 0:
                sample.Values.append({q.Value(1).toString(), q.Value(2).toDouble()});
                common += q.Value(2).toDouble();
                break;
            case 1:
                bounds << q.Value(1).toString();
                break;
            case 2:
                nulls = q.Value(2).toDouble();
                break;
            default:
                sample.Rows = q.Value(2).toDouble();
            }
        }
        // Each bound stands for an equal share of the rest.
        const double each = bounds.isEmpty() ? 0 : qMax(0.0, 1 - common - nulls) / double(bounds.size());
        for (const QString &b : bounds)
            sample.Values.append({b, each});
        if (sample.Rows <= 0)
            sample.Values.clear();
    } catch (const TDbError &) {
        sample.Values.clear();
    }
    return sample;
}

namespace {
// What read(...) gave for the same database and names, read again after a few minutes, or after a
// few seconds while it was empty (before the server's first gathering of statistics).
template <typename T, typename F> T Kept(const QSqlDatabase &db, const QStringList &names, F read) {
    struct TKept {
        T Value;
        QDeadlineTimer Fresh;
    };
    static QMutex lock;
    static QHash<QString, TKept> kept;
    const QString key = (QStringList{db.connectionName(), db.hostName(), QString::number(db.port()), db.databaseName()}
                         << names)
                            .join(QChar(0x1f))
                            .toLower();
    {
        QMutexLocker hold(&lock);
        if (const auto it = kept.constFind(key); it != kept.constEnd() && !it->Fresh.hasExpired())
            return it->Value;
    }
    T value = read();
    QMutexLocker hold(&lock);
    const std::chrono::seconds fresh(value.IsEmpty() ? 10 : 300);
    kept.insert(key, TKept{value, QDeadlineTimer(fresh)});
    return value;
}
} // namespace

TColumnSample ColumnSample(const QSqlDatabase &db, const TDialect &d, const QString &table, const QString &column) {
    if (!d.IsServer())
        return {};
    return Kept<TColumnSample>(db, {table, column}, [&] { return ReadColumnSample(db, d, table, column); });
}

double TRowSample::WalkRows(int column, const QString &loweredKey, const QString &start, int screen) const {
    if (IsEmpty() || column < 0 || column >= Texts.size())
        return -1;
    const QStringList &texts = Texts[column];
    qsizetype from = 0;
    if (!start.isEmpty())
        while (from < Keys.size() && Keys[from].compare(start, Qt::CaseInsensitive) < 0)
            ++from;
    qsizetype first = -1, hits = 0;
    for (qsizetype i = from; i < Keys.size(); ++i)
        if (texts[i].contains(loweredKey)) {
            if (first < 0)
                first = i;
            ++hits;
        }
    // Fewer than ten: too few to tell how often, and rare enough for the index anyway.
    if (hits < 10)
        return -1;
    const double each = Rows / double(Keys.size()); // table rows a sample row stands for
    // A screen at the hits' rate from the start, and the stretch before the first hit in so far
    // as it is longer than the hits' spacing (the hits lie far along).
    const double spacing = double(Keys.size() - from) / double(hits); // in sample rows
    return qMax(0.0, double(first - from) - spacing) * each + double(screen) * spacing;
}

TRowSample ReadRowSample(const QSqlDatabase &db, const TDialect &d, const QString &table, const QString &key,
                         const QStringList &columns) {
    TRowSample sample;
    if (!d.IsServer())
        return sample;
    try {
        TQuery rows(db, QStringLiteral("SELECT c.reltuples FROM pg_class AS c WHERE c.oid = to_regclass(lower(:t))"));
        rows.Bind(QStringLiteral("t"), table).Exec();
        sample.Rows = rows.Next() ? rows.Value(0).toDouble() : 0;
        if (sample.Rows <= 0)
            return sample;
        // Whole pages at random, as many as hold about SampleRows rows.
        const double percent = qMin(100.0, 100.0 * SampleRows / sample.Rows);
        QStringList texts;
        for (const QString &c : columns)
            texts << QStringLiteral("lower(%1::text)").arg(c);
        TQuery q(db, QStringLiteral("SELECT %1, %2 FROM %3 TABLESAMPLE SYSTEM (%4) ORDER BY %1")
                         .arg(key, texts.join(QStringLiteral(", ")), table, QString::number(percent, 'f', 6)));
        q.Exec();
        sample.Texts.resize(columns.size());
        while (q.Next()) {
            sample.Keys << q.Value(0).toString();
            for (int i = 0; i < columns.size(); ++i)
                sample.Texts[i] << q.Value(i + 1).toString();
        }
    } catch (const TDbError &) {
        return {};
    }
    return sample;
}

TRowSample RowSample(const QSqlDatabase &db, const TDialect &d, const QString &table, const QString &key,
                     const QStringList &columns) {
    if (!d.IsServer())
        return {};
    return Kept<TRowSample>(db, QStringList{table, key} << columns,
                            [&] { return ReadRowSample(db, d, table, key, columns); });
}

QString SearchIndexPiece(const TColumnSample &sample, const QString &key) {
    const QList<uint> chars = key.toUcs4();
    if (sample.IsEmpty() || chars.size() <= 3)
        return key;
    const auto common = [&](qsizetype at) {
        const QString run = QString::fromUcs4(chars.constData() + at, 3).toLower();
        return sample.Share([&](const QString &v) { return v.toLower().contains(run); }) >= 0.25;
    };
    qsizetype from = 0, to = chars.size();
    while (to - from > 3 && common(from))
        ++from;
    while (to - from > 3 && common(to - 3))
        --to;
    return QString::fromUcs4(chars.constData() + from, to - from);
}

QStringList MissingAccountTables(const QSqlDatabase &db, const TDialect &d) {
    const QStringList have = ExistingTables(db, d);
    QStringList missing;
    for (const TTableDef &t : AccountTables())
        if (!have.contains(t.Name.toLower()))
            missing << t.Name;
    return missing;
}

bool UpgradeAddsColumn(const QString &column) {
    // Columns later versions introduced, with a default that suits the rows already there.
    for (const char *added : {"BillVersion", "LoginFails", "LastLoginFail"})
        if (column.compare(QLatin1String(added), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QStringList MissingAccountColumns(const QSqlDatabase &db, const TDialect &d) {
    // One statement for every table: opening an account set stays quick on the server.
    const QString sql = d.IsServer()
                            ? QStringLiteral("SELECT table_name, column_name FROM information_schema.columns WHERE "
                                             "table_schema = current_schema()")
                            : QStringLiteral("SELECT m.name, p.name FROM sqlite_master AS m, pragma_table_info(m.name) "
                                             "AS p WHERE m.type = 'table'");
    TQuery q(db, sql);
    q.Exec();
    QHash<QString, QSet<QString>> have;
    while (q.Next())
        have[q.Value(0).toString().toLower()].insert(q.Value(1).toString().toLower());
    QStringList missing;
    for (const TTableDef &t : AccountTables()) {
        const auto it = have.constFind(t.Name.toLower());
        if (it == have.constEnd())
            continue;
        for (const TColumnDef &c : t.Columns)
            if (!it->contains(c.Name.toLower()) && !UpgradeAddsColumn(c.Name))
                missing << t.Name + QLatin1Char('.') + c.Name;
    }
    return missing;
}

} // namespace TSchema
