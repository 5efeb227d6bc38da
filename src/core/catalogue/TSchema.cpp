#include "TSchema.h"
#include "../datastore/TRoundTrips.h"

#include "../datastore/TPasswordHash.h"

#include "TFunModuleCatalogue.h"
#include "TSalesCost.h"
#include "TBillTypes.h"
#include "TServerSecrets.h"
#include "../datastore/Common.h"
#include "../datastore/TDbCatalogue.h"
#include "../datastore/TMessages.h"
#include "../datastore/TQuery.h"
#include "../search/TSearchIndex.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <functional>
#include <optional>

const TColumnDef *TTableDef::Column(const QString &name) const {
    for (const TColumnDef &c : Columns)
        if (c.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

namespace {

using T = TColType;

// The indexes a title click on each of columns reads along: the column then the key ascending
// serves an ascending sort (and, read backwards, its second half); the column then the key
// descending, read backwards, serves a descending sort, whose ties stay in key order. Both hold
// the key, so a page far along the order is found by walking an index alone.
QList<QStringList> SortIndexes(const QStringList &columns, const QString &key) {
    QList<QStringList> out;
    for (const QString &c : columns)
        if (c.compare(key, Qt::CaseInsensitive) != 0)
            out << QStringList{c, key} << QStringList{c, key + QStringLiteral(" DESC")};
    return out;
}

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
    // A title click on any column of the goods page reads the goods along an index in either
    // direction, ties by the code in list order (ascending, also under a descending sort). The
    // class index holds the code as well: a class's codes are read from it alone (the stock view
    // of a class).
    t.append({"ZlSpInfo",
              {Txt("SpCode", 50), Txt("SpName", 50), Txt("SpKg", 50), Int("ClassID"), Txt("SpDw", 255),
               Money("SpPrice"), Money("SpOutPrice"), Money("SpCosPrice"), Dbl("SpCount"), Dbl("SpLow"), Dbl("SpHi"),
               Txt("SpColor", 50), Txt("SpPinPai", 50), Txt("SpSN", 50), Txt("SpNote", 255), Txt("SpState", 255),
               Txt("OperMan", 255), Dt("InputDate"), Dt("LastModDate")},
              {"SpCode"}, {}, {},
              QList<QStringList>{{"ClassID", "SpCode"}} +
                  // The columns of the goods page (商品资料管理).
                  SortIndexes({"SpName", "SpKg", "SpDw", "SpPrice", "SpOutPrice", "SpNote", "InputDate",
                               "LastModDate", "OperMan", "SpState", "SpLow", "SpHi", "SpColor", "SpPinPai", "SpSN"},
                              "SpCode")});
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
    // Further units of a goods item besides its base unit SpDw: how many base units one holds
    // (箱 = 24), its own bar code and prices. A scan looks a bar code up.
    t.append({"ZlSpUnit",
              {Txt("SpCode", 50), Txt("UnitName", 50), Money("UnitRate"), Txt("UnitSN", 50), Money("UnitInPrice"),
               Money("UnitOutPrice")},
              {"SpCode", "UnitName"}, {}, {}, {{"UnitSN"}}});
    // A partner's own prices: a goods item in one of its units (the base unit by its name).
    t.append({"ZlCusPrice", {Txt("CusCode", 50), Txt("SpCode", 50), Txt("SpUnit", 50), Money("CusSpPrice")},
              {"CusCode", "SpCode", "SpUnit"}, {}, {}, {}});
    // The operation log (TOpLog): read by period, newest last.
    t.append({"ZlOpLog",
              {Cnt("LogID"), Dt("LogTime"), Txt("UserCode", 50), Txt("HostName", 100), Txt("LogKind", 20),
               Txt("TableName", 50), Txt("KeyCode", 255), Txt("LogText", 1000)},
              {}, {}, {}, {{"LogTime"}}});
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
    // The unit the line was entered in, its factor and the count in it; SpQty keeps the count in
    // the base unit, so that stock and every report read one unit. A line stored before has none.
    auto units = [&c] {
        c << Txt("SpUnit", 50) << TColumnDef{"SpRate", T::Money, 0, QStringLiteral("1")} << Money("SpUnitQty");
    };
    auto goods = [&c, &units] {
        c << Txt("SpCode", 255) << Txt("SpName", 255) << Txt("SpKg", 255) << Txt("SpDw", 255) << Txt("SpColor", 50);
        units();
    };
    switch (b.Detail) {
    case TDetailLayout::GoodsWithPrice:
        goods();
        // SpPrice is per base unit (SpMoney / SpQty as far as four decimals go); the price the
        // line was agreed at, per its unit, is SpUnitPrice.
        c << Money("SpQty") << Money("SpPrice") << Money("SpMoney") << Txt("SpNote", 255) << Money("SpUnitPrice");
        if (b.Header == THeaderLayout::Trade)
            c << Money("JK") << Money("JKPrice");
        if (TSalesCost::Kept(b.Table))
            c << Money(TSalesCost::PriceColumn) << Money(TSalesCost::MoneyColumn) << YesNo(TSalesCost::GuessColumn);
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
        // The columns the register shows; its open amount it computes from two others. A yes/no
        // column is left out: the file database, which keeps no statistics, would take its index
        // for the audited bills (most of them) before the date's for a period.
        QStringList shown;
        for (const TRegisterColumn &c : b.RegisterColumns) {
            const TColumnDef *column = t.last().Column(c.Field);
            if (!c.Hidden && column && column->Type != TColType::YesNo &&
                c.Field.compare(QLatin1String("NotGetMoney"), Qt::CaseInsensitive))
                shown << c.Field;
        }
        t.last().Indexes << SortIndexes(shown, QStringLiteral("BillCode"));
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
    if (!TRoundTrips::Begin(conn))
        throw TDbError(QStringLiteral("无法开始事务"));
    try {
        work();
    } catch (...) {
        TRoundTrips::Rollback(conn);
        throw;
    }
    if (!TRoundTrips::Commit(conn))
        throw TDbError(QStringLiteral("无法提交事务"));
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
        TSearchIndex::Add(db, d);
        if (d.IsServer())
            TServerSecrets::CreateFunctions(db);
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
    const QSet<QString> names = TDbCatalogue::TableNames(db, d);
    return QStringList(names.begin(), names.end());
}

QStringList ExistingColumns(const QSqlDatabase &db, const TDialect &d, const QString &table) {
    return TDbCatalogue::Columns(db, d, table);
}

namespace {
// The indexes of the schema that an account set made by an earlier version lacks, built from
// the rows already there, once, in one transaction (the tables of a large company take some
// seconds). Only what is missing is built: an index that is there costs one look at the
// catalogue, not a lock on its table. An index is a matter of speed alone, so a failure (another
// workstation building the same one at the same moment) leaves the account set as it was.
void AddMissingIndexes(const QSqlDatabase &db, const TDialect &d, const QStringList &tables) {
    // Indexes of earlier versions that one of the schema's took the place of.
    static const QStringList superseded = {QStringLiteral("IX_ZlSpInfo_ClassID")};
    const QSet<QString> names = TDbCatalogue::IndexNames(db, d);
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
    InOneTransaction(db, [&] { TDbCatalogue::TryUnderSavepoint(db, ddl); });
}
} // namespace

namespace {
// The tables later versions introduced (the operation log), made in one transaction; have gets
// their names.
void AddMissingTables(const QSqlDatabase &db, const TDialect &d, QStringList &have) {
    QStringList ddl, added;
    for (const TTableDef &t : AccountTables())
        if (UpgradeAddsTable(t.Name) && !have.contains(t.Name.toLower())) {
            ddl << CreateStatements(t, d);
            added << t.Name.toLower();
        }
    if (ddl.isEmpty())
        return;
    InOneTransaction(db, [&] {
        for (const QString &sql : ddl)
            TQuery::ExecText(db, sql);
    });
    have << added;
}

// The catalogue's rows that an older account set lacks (a menu entry added since), with every
// operator's right to them: admin may use them, the others until an administrator allows them
// may not, as for an operator added now.
void AddMissingModules(const QSqlDatabase &db, const QSet<int> &known) {
    QList<TFunModuleRow> missing;
    for (const TFunModuleRow &r : FunModuleCatalogue())
        if (!known.contains(r.MainKey))
            missing << r;
    if (missing.isEmpty())
        return;
    InOneTransaction(db, [&] {
        TQuery fun(db, QStringLiteral("INSERT INTO ZlFunModule (MainKey, UpKey, ModuleEnName, ModuleChName, IfForm) "
                                      "VALUES (:k, :u, :e, :c, :f)"));
        TQuery right(db, QStringLiteral("INSERT INTO ZlUserModule (UserCode, MainKey, UpKey, ModuleEnName, "
                                        "ModuleChName, IfForm, CanPop) SELECT UserCode, :k, :u, :e, :c, :f, CASE WHEN "
                                        "UserCode=:admin THEN 1 ELSE 0 END FROM ZlUserInfo u WHERE NOT EXISTS (SELECT "
                                        "1 FROM ZlUserModule m WHERE m.UserCode=u.UserCode AND m.MainKey=:k2)"));
        for (const TFunModuleRow &r : missing) {
            fun.Bind("k", r.MainKey).Bind("u", r.UpKey).Bind("e", r.ModuleEnName).Bind("c", r.ModuleChName);
            fun.Bind("f", r.IfForm).Exec();
            right.Bind("k", r.MainKey).Bind("u", r.UpKey).Bind("e", r.ModuleEnName).Bind("c", r.ModuleChName);
            right.Bind("f", r.IfForm).Bind("admin", "admin").Bind("k2", r.MainKey).Exec();
        }
    });
}
} // namespace

namespace {
// A table's check constraints on the server: name and definition.
using TChecks = QList<QPair<QString, QString>>;

const QString ServerChecksSql =
    QStringLiteral("SELECT CAST(conname AS TEXT), pg_get_constraintdef(oid) FROM "
                   "pg_constraint WHERE contype = 'c' AND conrelid = CAST(%1 AS regclass)");

// The length checks among them on the columns that are narrower than width (names to drop).
QStringList NarrowChecks(const TChecks &checks, const QStringList &columns, int width) {
    QStringList narrow;
    for (const auto &[name, definition] : checks) {
        const QString def = definition.toLower();
        for (const QString &c : columns)
            if (def.contains(c.toLower()) && !def.contains(QStringLiteral("<= %1").arg(width)))
                narrow << name;
    }
    return narrow;
}

QStringList NarrowServerChecks(const QSqlDatabase &db, const QString &table, const QStringList &columns,
                               int width) {
    TQuery q(db, ServerChecksSql.arg(QStringLiteral(":t")));
    q.Bind("t", table.toLower()).Exec();
    TChecks checks;
    while (q.Next())
        checks.append({q.Value(0).toString(), q.Value(1).toString()});
    return NarrowChecks(checks, columns, width);
}
} // namespace

namespace {
// What the upgrade reads of the account set's own rows, asked in one statement: the server's
// checks on the operators' table, the menu catalogue's keys and, where the login may read them,
// the operators' stored secrets.
struct TUpgradeRows {
    TChecks UserChecks;
    QSet<int> ModuleKeys;
    struct TSecrets {
        QString Code;
        QVariant Password, Answer;
    };
    std::optional<QList<TSecrets>> Secrets; // nothing when the login may not read them
};

TUpgradeRows ReadUpgradeRows(const QSqlDatabase &db, const TDialect &d, const QStringList &have) {
    const bool users = have.contains(QStringLiteral("zluserinfo"));
    TUpgradeRows rows;
    QStringList parts;
    if (users && d.IsServer())
        parts << QStringLiteral("SELECT 'k', x.*, CAST(NULL AS TEXT) FROM (%1) AS x")
                     .arg(ServerChecksSql.arg(QStringLiteral("'zluserinfo'")));
    if (have.contains(QStringLiteral("zlfunmodule")))
        parts << QStringLiteral(
            "SELECT 'm', CAST(MainKey AS TEXT), CAST(NULL AS TEXT), CAST(NULL AS TEXT) FROM ZlFunModule");
    // A workstation's login on a secured server account set cannot read them; the administrator's
    // upgrade that secured it hashed them first.
    if (users && TServerSecrets::HashesReadable(db)) {
        rows.Secrets.emplace();
        parts << QStringLiteral("SELECT 's', CAST(UserCode AS TEXT), CAST(UserPassWord AS TEXT), "
                                "CAST(UserDaan AS TEXT) FROM ZlUserInfo");
    }
    if (parts.isEmpty())
        return rows;
    TQuery q(db, parts.join(QStringLiteral(" UNION ALL ")));
    q.Exec();
    while (q.Next()) {
        const QString kind = q.Value(0).toString();
        if (kind == QLatin1String("k"))
            rows.UserChecks.append({q.Value(1).toString(), q.Value(2).toString()});
        else if (kind == QLatin1String("m"))
            rows.ModuleKeys.insert(q.Value(1).toInt());
        else
            rows.Secrets->append({q.Value(1).toString(), q.Value(2), q.Value(3)});
    }
    return rows;
}
} // namespace

void WidenServerChecks(const QSqlDatabase &db, const QString &table, const QStringList &narrow,
                       const QStringList &columns, int width) {
    if (narrow.isEmpty())
        return;
    for (const QString &c : narrow)
        TQuery::ExecText(db, QStringLiteral("ALTER TABLE %1 DROP CONSTRAINT %2").arg(table, c));
    for (const QString &c : columns)
        TQuery::ExecText(db, QStringLiteral("ALTER TABLE %1 ADD CHECK (char_length(%2)<=%3)").arg(table, c).arg(width));
}

// The file's stored statement of a table with its length checks on the columns widened to
// width; empty when none is narrower.
QString WidenedFileTable(const QSqlDatabase &db, const QString &table, const QStringList &columns, int width) {
    TQuery q(db, QStringLiteral("SELECT sql FROM sqlite_master WHERE type='table' AND name=:t COLLATE NOCASE"));
    q.Bind("t", table).Exec();
    if (!q.Next())
        return {};
    const QString before = q.Value(0).toString();
    QString sql = before;
    for (const QString &c : columns) {
        const QRegularExpression check(
            QStringLiteral("(length\\(\\s*\"?%1\"?\\s*\\)\\s*<=\\s*)(\\d+)").arg(QRegularExpression::escape(c)),
            QRegularExpression::CaseInsensitiveOption);
        QRegularExpressionMatch m = check.match(sql);
        while (m.hasMatch()) {
            if (m.captured(2).toInt() < width)
                sql.replace(m.capturedStart(2), m.capturedLength(2), QString::number(width));
            m = check.match(sql, m.capturedStart(2) + 1);
        }
    }
    return sql == before ? QString() : sql;
}

// SQLite's own way of loosening a CHECK, which no ALTER TABLE does: the stored statement
// rewritten and the schema's version moved on, so that every connection reads it anew. Every
// stored row meets the wider check, so nothing else changes. Inside the caller's transaction.
void WidenFileChecks(const QSqlDatabase &db, const QString &table, const QString &sql) {
    if (sql.isEmpty())
        return;
    TQuery version(db, QStringLiteral("PRAGMA schema_version"));
    version.Exec();
    const qint64 next = version.Next() ? version.Value(0).toLongLong() + 1 : 1;
    TQuery::ExecText(db, QStringLiteral("PRAGMA writable_schema=ON"));
    TQuery(db, QStringLiteral("UPDATE sqlite_master SET sql=:s WHERE type='table' AND name=:t COLLATE NOCASE"))
        .Bind("s", sql)
        .Bind("t", table)
        .Exec();
    TQuery::ExecText(db, QStringLiteral("PRAGMA schema_version=%1").arg(next));
    TQuery::ExecText(db, QStringLiteral("PRAGMA writable_schema=OFF"));
}

// The operators' secrets of an account set an older version wrote: the server's length checks
// made room for a hash, the columns that count wrong passwords added, and every password and
// answer still kept as text hashed, all in one transaction. A value is hashed only while it is
// still the text that was read, so two workstations opening the set together hash it once.
namespace {
void UpgradeSecretsFrom(const QSqlDatabase &db, const TDialect &d, const TUpgradeRows &rows) {
    const TTableDef *users = FindTable(QStringLiteral("ZlUserInfo"));
    const QStringList columns = ExistingColumns(db, d, users->Name);
    const QStringList secrets{QStringLiteral("UserPassWord"), QStringLiteral("UserDaan")};
    const QStringList narrow =
        d.IsServer() ? NarrowChecks(rows.UserChecks, secrets, TPasswordHash::StoredWidth) : QStringList();
    const QString fileTable =
        d.IsServer() ? QString() : WidenedFileTable(db, users->Name, secrets, TPasswordHash::StoredWidth);
    QList<const TColumnDef *> missing;
    for (const char *name : {"LoginFails", "LastLoginFail"})
        if (!columns.contains(QString::fromLatin1(name).toLower()))
            missing << users->Column(QLatin1String(name));
    struct TPlain {
        QString Code, Column, Text;
    };
    QList<TPlain> plain;
    if (rows.Secrets)
        for (const TUpgradeRows::TSecrets &u : *rows.Secrets)
            for (const QString &s : secrets) {
                const QVariant v = s == QLatin1String("UserPassWord") ? u.Password : u.Answer;
                // An empty answer allows no recovery and is left so; a NULL password never matched.
                if (v.isNull() || TPasswordHash::IsHash(v.toString()) ||
                    (s == QLatin1String("UserDaan") && v.toString().trimmed().isEmpty()))
                    continue;
                plain.append({u.Code, s, v.toString()});
            }
    if (narrow.isEmpty() && fileTable.isEmpty() && missing.isEmpty() && plain.isEmpty())
        return;
    InOneTransaction(db, [&] {
        WidenServerChecks(db, users->Name, narrow, secrets, TPasswordHash::StoredWidth);
        WidenFileChecks(db, users->Name, fileTable);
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

} // namespace

void UpgradeSecrets(const QSqlDatabase &db, const TDialect &d) {
    UpgradeSecretsFrom(db, d, ReadUpgradeRows(db, d, {QStringLiteral("zluserinfo")}));
}

void UpgradeRegistry(const QSqlDatabase &db, const TDialect &d) {
    const QStringList secret{QStringLiteral("DBPwd")};
    const QStringList narrow = d.IsServer() ? NarrowServerChecks(db, RegistryTable().Name, secret,
                                                                 TPasswordHash::StoredWidth)
                                            : QStringList();
    const QString fileTable =
        d.IsServer() ? QString() : WidenedFileTable(db, RegistryTable().Name, secret, TPasswordHash::StoredWidth);
    QList<QPair<QString, QString>> plain;
    {
        TQuery q(db, QStringLiteral("SELECT DBName, DBPwd FROM MultiDBTable"));
        q.Exec();
        while (q.Next())
            if (!TPasswordHash::IsHash(q.Text("DBPwd")))
                plain.append({q.Text("DBName"), q.Text("DBPwd")});
    }
    if (narrow.isEmpty() && fileTable.isEmpty() && plain.isEmpty())
        return;
    InOneTransaction(db, [&] {
        WidenServerChecks(db, RegistryTable().Name, narrow, secret, TPasswordHash::StoredWidth);
        WidenFileChecks(db, RegistryTable().Name, fileTable);
        for (const auto &p : plain)
            TQuery(db, QStringLiteral("UPDATE MultiDBTable SET DBPwd=:h WHERE DBName=:n AND COALESCE(DBPwd, '')=:old"))
                .Bind("h", TPasswordHash::Make(p.second.trimmed()))
                .Bind("n", p.first)
                .Bind("old", p.second)
                .Exec();
    });
}

void UpgradeAccountSet(const QSqlDatabase &db, const TDialect &d) {
    QStringList have = ExistingTables(db, d);
    const TUpgradeRows rows = ReadUpgradeRows(db, d, have);
    if (have.contains(QStringLiteral("zluserinfo")))
        UpgradeSecretsFrom(db, d, rows);
    // Sales lines from before they kept their cost get it estimated, with the columns, at once.
    QStringList withoutCost;
    for (const QString &t : TSalesCost::Tables()) {
        const QString lines = t + QStringLiteral("_2");
        if (have.contains(lines.toLower()) && !ExistingColumns(db, d, lines).contains(TSalesCost::PriceColumn.toLower()))
            withoutCost << lines;
    }
    TSalesCost::UpgradeOlder(db, d, withoutCost);
    AddMissingTables(db, d, have);
    AddMissingModules(db, rows.ModuleKeys);
    QStringList withoutUnits;
    for (const TTableDef &t : AccountTables()) {
        if (!have.contains(t.Name.toLower()))
            continue;
        for (const TColumnDef &c : t.Columns) {
            if (!UpgradeAddsColumn(c.Name))
                continue;
            if (ExistingColumns(db, d, t.Name).contains(c.Name.toLower()))
                continue;
            TQuery::ExecText(db, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(t.Name, ColumnDDL(c, d)));
            if (c.Name == QLatin1String("SpUnit"))
                withoutUnits << t.Name;
        }
    }
    // The lines stored before units were kept are in the base unit: they say so, once, so that
    // reports read every line's unit and count alike.
    for (const QString &table : withoutUnits) {
        const bool priced = FindTable(table)->Column(QStringLiteral("SpUnitPrice")) != nullptr;
        const bool counting = FindTable(table)->Column(QStringLiteral("SpPDQty")) != nullptr;
        TQuery::ExecText(db, QStringLiteral("UPDATE %1 SET SpUnit=SpDw, SpUnitQty=%2%3 WHERE SpUnit IS NULL")
                                 .arg(table, counting ? QStringLiteral("SpPDQty") : QStringLiteral("SpQty"),
                                      priced ? QStringLiteral(", SpUnitPrice=SpPrice") : QString()));
    }
    AddMissingIndexes(db, d, have);
    if (TSearchIndex::Complete(db, d))
        return;
    // Once, in one transaction: filling the index from a large table takes a while (some
    // seconds for a million goods, with the busy window up), and a workstation opening the
    // account set meanwhile waits for it rather than building its own.
    TBusyScope busy(TSearchIndex::BusyText);
    InOneTransaction(db, [&] {
        if (d.IsServer())
            for (const TSearchIndexDef &s : TSearchIndexDef::All())
                TQuery::ExecText(db, QStringLiteral("LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE").arg(s.Table));
        TSearchIndex::Add(db, d);
    });
}

QStringList MissingAccountTables(const QSqlDatabase &db, const TDialect &d) {
    const QStringList have = ExistingTables(db, d);
    QStringList missing;
    for (const TTableDef &t : AccountTables())
        if (!have.contains(t.Name.toLower()) && !UpgradeAddsTable(t.Name))
            missing << t.Name;
    return missing;
}

bool UpgradeAddsTable(const QString &table) {
    for (const char *added : {"ZlOpLog", "ZlSpUnit", "ZlCusPrice"})
        if (table.compare(QLatin1String(added), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool UpgradeAddsColumn(const QString &column) {
    // Columns later versions introduced, with a default that suits the rows already there.
    for (const char *added : {"BillVersion", "LoginFails", "LastLoginFail", "CosPrice", "CosMoney", "CosGuess", "SpUnit",
                              "SpRate", "SpUnitQty", "SpUnitPrice"})
        if (column.compare(QLatin1String(added), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QStringList MissingAccountColumns(const QSqlDatabase &db, const TDialect &d) {
    // One statement for every table: opening an account set stays quick on the server.
    const TDbCatalogue::TScope scope(db);
    QHash<QString, QSet<QString>> have;
    for (const QString &table : ExistingTables(db, d)) {
        const QStringList columns = ExistingColumns(db, d, table);
        have.insert(table, QSet<QString>(columns.begin(), columns.end()));
    }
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
