#include "TPickers.h"

#include "../datastore/Common.h"
#include "../datastore/TDialect.h"
#include "../listing/TGridSource.h"
#include "../datastore/TQuery.h"
#include "../shell/Tdm.h"
#include "TBaseInfo.h"
#include "../search/TColumnSample.h"
#include "../search/TRowSample.h"
#include "../search/TSearchIndex.h"
#include "../search/TSearchIndexDef.h"
#include "../search/TSearchStarts.h"

#include <QStringList>

namespace {

const QString ConnectFail = QStringLiteral("连接数据源失败，请重试。");

// The first entry of a picker's field list, chosen at opening: a key typed there finds codes and
// names alike, so the clerk need not choose a field before typing what they know.
TPickField AllFields(const QStringList &together, const QStringList &equal = {}) {
    TPickField f;
    f.Caption = TPickers::AllFieldsCaption;
    f.Together = together;
    f.Equal = equal;
    return f;
}

TPickerDef GoodsDef() {
    TPickerDef d;
    d.Kind = TPickerKind::Goods;
    d.Caption = QStringLiteral("商品选择");
    d.Hint = QStringLiteral("双击可选中商品信息");
    d.BaseSql = QStringLiteral(
        "SELECT SpCode, SpName, SpKg, SpDw, SpPrice, SpOutPrice, SpState, SpColor FROM ZlSpInfo");
    d.Table = QStringLiteral("ZlSpInfo");
    d.Key = {QStringLiteral("SpCode")};
    d.ClassTable = QStringLiteral("ZlSpClass");
    d.StateColumn = QStringLiteral("SpState");
    d.StateInUse = QStringLiteral("启用");
    d.SearchFields = {AllFields({QStringLiteral("SpCode"), QStringLiteral("SpName"), QStringLiteral("SpKg"),
                                 QStringLiteral("SpDw")},
                                {QStringLiteral("SpSN")}),
                      {QStringLiteral("商品编码"), QStringLiteral("SpCode")},
                      {QStringLiteral("商品名称"), QStringLiteral("SpName")},
                      {QStringLiteral("规格型号"), QStringLiteral("SpKg")},
                      {QStringLiteral("单位"), QStringLiteral("SpDw")}};
    d.DefaultField = 0;
    d.Columns = {{QStringLiteral("商品编码"), QStringLiteral("SpCode"), 90},
                 {QStringLiteral("商品名称"), QStringLiteral("SpName"), 150},
                 {QStringLiteral("规格型号"), QStringLiteral("SpKg"), 110},
                 {QStringLiteral("单位"), QStringLiteral("SpDw"), 50},
                 {QStringLiteral("参考进价"), QStringLiteral("SpPrice"), 80},
                 {QStringLiteral("参考售价"), QStringLiteral("SpOutPrice"), 80},
                 {QStringLiteral("状态"), QStringLiteral("SpState"), 50},
                 {QStringLiteral("颜色"), QStringLiteral("SpColor"), 60}};
    d.PriceColumns = {QStringLiteral("SpPrice"), QStringLiteral("SpOutPrice")};
    d.ResultColumn = QStringLiteral("SpCode");
    d.NoRowsText = QStringLiteral("没有商品信息。");
    d.OpenFailText = ConnectFail;
    return d;
}

TPickerDef PartnerDef() {
    TPickerDef d;
    d.Kind = TPickerKind::Partner;
    d.Caption = QStringLiteral("往来单位选择");
    d.Hint = QStringLiteral("双击可选中往来单位信息");
    d.BackgroundDoubleClickChooses = true;
    d.BaseSql = QStringLiteral(
        "SELECT CusCode, CusName, CusMan, CusAddr, CusPhone, CusEmail, CusUrl, CusFax FROM ZlCustom");
    d.Table = QStringLiteral("ZlCustom");
    d.Key = {QStringLiteral("CusCode")};
    d.ClassTable = QStringLiteral("ZlCustomClass");
    d.StateColumn = QStringLiteral("CusState");
    d.StateInUse = QStringLiteral("启用");
    d.SearchFields = {AllFields({QStringLiteral("CusCode"), QStringLiteral("CusName")}),
                      {QStringLiteral("往来单位简码"), QStringLiteral("CusCode")},
                      {QStringLiteral("往来单位名称"), QStringLiteral("CusName")},
                      {QStringLiteral("联系人"), QStringLiteral("CusMan")},
                      {QStringLiteral("联系地址"), QStringLiteral("CusAddr")},
                      {QStringLiteral("联系电话"), QStringLiteral("CusPhone")},
                      {QStringLiteral("电子邮箱"), QStringLiteral("CusEmail")},
                      {QStringLiteral("网址"), QStringLiteral("CusUrl")},
                      {QStringLiteral("传真"), QStringLiteral("CusFax")}};
    d.DefaultField = 0;
    d.Columns = {{QStringLiteral("往来单位简码"), QStringLiteral("CusCode"), 90},
                 {QStringLiteral("往来单位名称"), QStringLiteral("CusName"), 210},
                 {QStringLiteral("联系人"), QStringLiteral("CusMan"), 70},
                 {QStringLiteral("联系地址"), QStringLiteral("CusAddr"), 220},
                 {QStringLiteral("联系电话"), QStringLiteral("CusPhone"), 110},
                 {QStringLiteral("电子邮箱"), QStringLiteral("CusEmail"), 170},
                 {QStringLiteral("企业网址"), QStringLiteral("CusUrl"), 160},
                 {QStringLiteral("传真号码"), QStringLiteral("CusFax"), 110}};
    d.ResultColumn = QStringLiteral("CusCode");
    d.ResultNameColumn = QStringLiteral("CusName");
    d.NoRowsText = QStringLiteral("没有往来单位信息。");
    d.OpenFailText = ConnectFail;
    return d;
}

TPickerDef EmployeeDef() {
    TPickerDef d;
    d.Kind = TPickerKind::Employee;
    d.Caption = QStringLiteral("员工选择");
    d.Hint = QStringLiteral("双击可选中经手人信息");
    d.BaseSql = QStringLiteral(
        "SELECT EmpCode, EmpName, EmpSex, EmpPhone, EmpAddr, EmpInDate, EmpNote FROM ZlEmployee");
    d.Table = QStringLiteral("ZlEmployee");
    d.Key = {QStringLiteral("EmpCode")};
    d.ClassTable = QStringLiteral("ZlEmployeeClass");
    d.StateColumn = QStringLiteral("EmpState");
    d.StateInUse = QStringLiteral("在职");
    d.SearchFields = {AllFields({QStringLiteral("EmpCode"), QStringLiteral("EmpName")}),
                      {QStringLiteral("工号"), QStringLiteral("EmpCode")},
                      {QStringLiteral("姓名"), QStringLiteral("EmpName")},
                      {QStringLiteral("性别"), QStringLiteral("EmpSex")},
                      {QStringLiteral("电话"), QStringLiteral("EmpPhone")},
                      {QStringLiteral("地址"), QStringLiteral("EmpAddr")}};
    d.DefaultField = 0;
    d.Columns = {{QStringLiteral("工号"), QStringLiteral("EmpCode"), 70},
                 {QStringLiteral("姓名"), QStringLiteral("EmpName"), 80},
                 {QStringLiteral("性别"), QStringLiteral("EmpSex"), 50},
                 {QStringLiteral("联系电话"), QStringLiteral("EmpPhone"), 110},
                 {QStringLiteral("联系地址"), QStringLiteral("EmpAddr"), 220},
                 {QStringLiteral("入职日期"), QStringLiteral("EmpInDate"), 90},
                 {QStringLiteral("描述"), QStringLiteral("EmpNote"), 150}};
    d.DateColumns = {QStringLiteral("EmpInDate")};
    d.ResultColumn = QStringLiteral("EmpName");
    d.NoRowsText = QStringLiteral("没有经手人信息。");
    d.OpenFailText = ConnectFail;
    return d;
}

TPickerDef FeeDef() {
    TPickerDef d;
    d.Kind = TPickerKind::Fee;
    d.Caption = QStringLiteral("费用项目选择");
    d.BaseSql = QStringLiteral("SELECT FeeName AS 费用项目名称 FROM ZlFeeClass");
    d.Table = QStringLiteral("ZlFeeClass");
    d.Columns = {{QStringLiteral("费用项目名称"), QStringLiteral("费用项目名称"), 290}};
    d.ResultColumn = QStringLiteral("费用项目名称");
    d.NoRowsText = QStringLiteral("当前没有费用项目，请在基础资料中新增。");
    d.BlankResultText = QStringLiteral("费用项目名称非法。");
    d.OpenFailText = QStringLiteral("获取费用项目失败。");
    return d;
}

// The id list comes from the tree; anything but whole numbers is dropped, since it is inlined.
QString CleanIdList(const QString &idList) {
    QStringList ids;
    for (const QString &part : idList.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int id = part.trimmed().toInt(&ok);
        if (ok)
            ids << QString::number(id);
    }
    return ids.join(QLatin1Char(','));
}

QString InUse(const TPickerDef &def, const TDialect &dialect) {
    return TBaseInfo::TextColumn(dialect, def.StateColumn, def.StateInUse) + QLatin1Char('=') +
           dialect.Text(def.StateInUse);
}

} // namespace

namespace TPickers {

const TPickerDef &Def(TPickerKind kind) {
    static const TPickerDef goods = GoodsDef();
    static const TPickerDef partner = PartnerDef();
    static const TPickerDef employee = EmployeeDef();
    static const TPickerDef fee = FeeDef();
    switch (kind) {
    case TPickerKind::Goods:
        return goods;
    case TPickerKind::Partner:
        return partner;
    case TPickerKind::Employee:
        return employee;
    case TPickerKind::Fee:
        break;
    }
    return fee;
}

QString ClassCondition(const TPickerDef &def, const TDialect &dialect, const QString &idList, bool alongOrder) {
    QStringList parts;
    const QString ids = def.ClassTable.isEmpty() ? QString() : CleanIdList(idList);
    // SQLite's unary plus keeps the class index out of the plan.
    if (!ids.isEmpty())
        parts << (alongOrder ? QStringLiteral("+") : QString()) + QStringLiteral("ClassID IN(") + ids + QLatin1Char(')');
    // Stopped goods, stopped partners and departed staff are offered in no view of a picker:
    // a bill must not take them up again.
    if (!def.StateColumn.isEmpty())
        parts << InUse(def, dialect);
    return parts.isEmpty() ? QString() : QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
}

const TPickField *SearchField(const TPickerDef &def, const QString &fieldCaption) {
    const QString caption = fieldCaption.trimmed();
    for (const TPickField &f : def.SearchFields)
        if (f.Caption == caption)
            return &f;
    return nullptr;
}

namespace {
// A search's condition with test(column, trimmed key) as its test of the column.
template <typename F>
TResult Searched(const TPickerDef &def, const TDialect &dialect, const QString &fieldCaption, const QString &key,
                 TSqlText &where, const TSqlText &also, F test) {
    const TPickField *field = SearchField(def, fieldCaption);
    if (!field)
        return TResult::Warn(NoFieldText);
    const QString k = key.trimmed();
    if (k.isEmpty())
        return TResult::Warn(NoKeyText);
    if (TResult r = CheckInputText(field->Caption, k, MaxSearchTextLength); !r)
        return r;
    where = QStringLiteral(" WHERE ");
    where += also;
    if (!def.StateColumn.isEmpty())
        where += InUse(def, dialect) + QStringLiteral(" AND ");
    if (field->Together.isEmpty()) {
        where += test(field->Column, k);
        return TResult::Success();
    }
    where += QStringLiteral("(");
    for (const QString &column : field->Together) {
        if (column != field->Together.first())
            where += QStringLiteral(" OR ");
        where += QStringLiteral("(") + test(column, k) + QStringLiteral(")");
    }
    for (const QString &column : field->Equal) {
        TSqlText eq;
        eq += column + QStringLiteral(" = ") + eq.Param(k);
        where += QStringLiteral(" OR ") + eq;
    }
    where += QStringLiteral(")");
    return TResult::Success();
}
} // namespace

TResult SearchCondition(const TPickerDef &def, const TDialect &dialect, const QString &fieldCaption,
                        const QString &key, TSqlText &where, const TSqlText &also, const QString &piece) {
    return Searched(def, dialect, fieldCaption, key, where, also, [&](const QString &column, const QString &k) {
        return TBaseInfo::ContainsCondition(dialect, def.Table, column, k, piece.trimmed());
    });
}

TResult AlongCondition(const TPickerDef &def, const TDialect &dialect, const QString &fieldCaption,
                       const QString &key, TSqlText &where, const TSqlText &also) {
    return Searched(def, dialect, fieldCaption, key, where, also, [&](const QString &column, const QString &k) {
        if (dialect.IsServer())
            return TSearchIndex::ContainsTest(column, k, TBaseInfo::CaseFree(k));
        TDialect plain = dialect;
        plain.SetSearchIndex(false, false);
        return TBaseInfo::ContainsCondition(plain, def.Table, column, k);
    });
}

} // namespace TPickers

TPicker::TPicker(Tdm &dm, TPickerKind kind)
    : FDm(dm), FDef(TPickers::Def(kind)),
      FSource(std::make_shared<TGridSource>(dm.ADOCon(), TRowQuery{FDef.BaseSql, FDef.Key})),
      FWalkRows(dm.Dialect().IsServer() ? ServerWalkRows : DefaultWalkRows) {
    // Searched as the operator types: the first screen must not wait for a count of every row.
    FSource->SetCountOnDemand(true);
}

TPicker::~TPicker() = default;

bool TPicker::KeepsOwnOrder() const {
    return FSource->OrderColumn().isEmpty() && !FDef.Key.isEmpty();
}

bool TPicker::AlongOrder() const {
    return !FDm.Dialect().IsServer() && KeepsOwnOrder();
}

TSqlText TPicker::WalkBound(const QVariant &start) const {
    // The key up to its WalkRows-th value from the start (or its last), read from the key's index
    // alone.
    TSqlText bound;
    QString from;
    if (!start.isNull())
        from = QStringLiteral(" WHERE %1 >= %2").arg(FDef.Key.first(), bound.Param(start));
    bound += QStringLiteral("%1 <= COALESCE((SELECT %1 FROM %2%3 ORDER BY %1 LIMIT 1 OFFSET %4), (SELECT max(%1) FROM %2))")
                 .arg(FDef.Key.first(), FDef.Table, from)
                 .arg(FWalkRows - 1);
    return bound;
}

QVariant TPicker::SearchStart(const QString &fieldCaption, const QString &key) const {
    const TPickField *field = TPickers::SearchField(FDef, fieldCaption);
    const TSearchIndexDef *index = field ? TSearchIndexDef::Find(FDef.Table, field->Column) : nullptr;
    // Starts are kept for the order of the table's key, which must be the list's.
    if (!index || FDef.Key.size() != 1 || index->Key.compare(FDef.Key.first(), Qt::CaseInsensitive) != 0)
        return {};
    return TSearchStarts::Start(FDm.ADOCon(), FDm.Dialect(), FDef.Table, field->Column, key.trimmed());
}

TSqlText TPicker::FromStart(const QVariant &start) const {
    TSqlText t;
    if (!start.isNull())
        t += QStringLiteral("%1 >= %2 AND ").arg(FDef.Key.first(), t.Param(start));
    return t;
}

TSqlText TPicker::SearchAlong(const QString &fieldCaption, const QString &key, const QVariant &start) const {
    const TPickField *field = TPickers::SearchField(FDef, fieldCaption);
    if (!field || field->Column.isEmpty() || !KeepsOwnOrder())
        return {};
    if (!FDm.Dialect().IsServer()) {
        try {
            const int common = TSearchIndex::CommonRows(FDm.ADOCon(), FDef.Table);
            if (TSearchIndex::Hits(FDm.ADOCon(), FDm.Dialect(), FDef.Table, field->Column, key.trimmed(),
                                   common) < common)
                return {};
        } catch (const TDbError &) {
            return {};
        }
    }
    TSqlText along;
    if (!TPickers::AlongCondition(FDef, FDm.Dialect(), fieldCaption, key, along, FromStart(start)))
        return {};
    return along;
}

TSqlText TPicker::ClassAlong(const QString &idList) const {
    const QString ids = FDef.ClassTable.isEmpty() ? QString() : CleanIdList(idList);
    if (ids.isEmpty() || !AlongOrder())
        return {};
    try {
        // The class's rows through its index, counted up to what makes a class common.
        const int common = TSearchIndex::CommonRows(FDm.ADOCon(), FDef.Table);
        TQuery q(FDm.ADOCon(), QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM %1 WHERE ClassID IN(%2) LIMIT :n)")
                                   .arg(FDef.Table, ids));
        q.Bind(QStringLiteral("n"), common).Exec();
        if (!q.Next() || q.Value(0).toInt() < common)
            return {};
    } catch (const TDbError &) {
        return {};
    }
    return TSqlText(TPickers::ClassCondition(FDef, FDm.Dialect(), idList, true));
}

int TPicker::RowCount() const {
    return FSource->IsOpen() ? FSource->RowCount() : 0;
}

TResult TPicker::Run(const TSqlText &where, const QString &failPrefix, const TSqlText &along, const QVariant &start,
                     const TSqlText &bound) {
    try {
        if (along.isEmpty())
            FSource->SetWhere(where);
        else
            FSource->SetWhereEitherWay(where, along, bound.isEmpty() ? WalkBound(start) : bound);
        if (FOpener)
            FOpener();
        else
            FSource->Open();
    } catch (const TDbError &e) {
        return TResult::Fail(failPrefix + e.Text());
    }
    return TResult::Success();
}

TResult TPicker::Open() {
    FClassIds.clear();
    return Run(TPickers::ClassCondition(FDef, FDm.Dialect(), QString()), FDef.OpenFailText);
}

TResult TPicker::ShowClass(const QString &idList) {
    FClassIds = idList;
    return Run(TPickers::ClassCondition(FDef, FDm.Dialect(), idList), QString(), ClassAlong(idList));
}

TResult TPicker::Search(const QString &fieldCaption, const QString &key) {
    TSqlText where;
    if (TResult r = TPickers::SearchCondition(FDef, FDm.Dialect(), fieldCaption, key, where); !r)
        return r;
    return SearchFrom(where, fieldCaption, key);
}

TResult TPicker::SearchFrom(const TSqlText &where, const QString &fieldCaption, const QString &key) {
    const QVariant start = SearchStart(fieldCaption, key);
    if (!FDm.Dialect().IsServer())
        return Run(where, QString(), SearchAlong(fieldCaption, key, start), start);
    // The server's planner weighs the search index against the key's index from its statistics,
    // which see a hundred values: a key in one goods of two hundred, say, is often missed, and its
    // thousands of hits read through the index and sorted for a screen that walking the key's
    // order finds in a few thousand rows (15 ms against 2 ms); a rarer key, once in a while taken
    // for common, is walked for ten times as long as its hits would take. So a sample of the
    // rows decides: where it puts a screen of hits within WalkLimit rows from the start, the rows
    // are read along the order, tested by strpos, which no index serves; otherwise through the
    // index, all its hits and then sorted, the planner kept from walking by a fence (OFFSET 0)
    // that hides the order from the rows' reading. Without a sample the planner decides as
    // before, given two hints.
    //  - The start as a range of the key where it lies far along: every hit lies past it. Nearer
    //    the first key the range costs more than it saves: each row walked is compared with it,
    //    lowering both sides, several times what testing the row costs.
    //  - The part of the key the index is to look up, without the runs at its ends that most rows
    //    have (a code's prefix shared by every goods costs the index a list of every row).
    const auto sample = [&](const QString &column) {
        return TColumnSample::Kept(FDm.ADOCon(), FDm.Dialect(), FDef.Table, column);
    };
    // The entry over several columns has neither one column's sample nor its starts: its rows are
    // read through the indexes of its columns.
    const TPickField *field = TPickers::SearchField(FDef, fieldCaption);
    if (field && field->Column.isEmpty())
        field = nullptr;
    const QString k = key.trimmed();
    const QString piece = field && k.toUcs4().size() > 3 ? TSearchIndex::Piece(sample(field->Column), k) : k;
    bool far = false;
    if (!start.isNull()) {
        const double before = sample(FDef.Key.first()).RowsBefore(start.toString());
        far = before < 0 || before >= FFarRows;
    }
    TSqlText indexed = where;
    if (far || piece != k)
        TPickers::SearchCondition(FDef, FDm.Dialect(), fieldCaption, key, indexed, far ? FromStart(start) : TSqlText(),
                                  piece);
    if (field && KeepsOwnOrder()) {
        QStringList columns;
        for (const TPickField &f : FDef.SearchFields)
            if (!f.Column.isEmpty()) // 全部 searches the others together
                columns << f.Column;
        const TRowSample rows =
            TRowSample::Kept(FDm.ADOCon(), FDm.Dialect(), FDef.Table, FDef.Key.first(), columns);
        if (!rows.IsEmpty()) {
            const double walk = rows.WalkRows(int(columns.indexOf(field->Column)), k.toLower(),
                                              start.isNull() ? QString() : start.toString(), TGridSource::ScreenRows);
            if (walk >= 0 && walk <= FWalkLimit) {
                TSqlText along;
                TPickers::AlongCondition(FDef, FDm.Dialect(), fieldCaption, key, along,
                                         far ? FromStart(start) : TSqlText());
                // Counted through the index; a first screen short of its rows (the sample wrong) is
                // read through the index as well.
                return Run(indexed, QString(), along, start, TSqlText(QStringLiteral("true")));
            }
            return Run(indexed + QStringLiteral(" OFFSET 0"), QString());
        }
    }
    return Run(indexed, QString(), far ? SearchAlong(fieldCaption, key, start) : TSqlText(), start);
}

TResult TPicker::Filter(const QString &fieldCaption, const QString &key) {
    if (key.trimmed().isEmpty())
        return Run(TPickers::ClassCondition(FDef, FDm.Dialect(), FClassIds), QString(), ClassAlong(FClassIds));
    TSqlText where;
    // Typing gives no warnings: without a field there is nothing to filter by.
    if (!TPickers::SearchCondition(FDef, FDm.Dialect(), fieldCaption, key, where))
        return TResult::Success();
    return SearchFrom(where, fieldCaption, key);
}

TResult TPicker::Choose(int row, QString &result) const {
    result.clear();
    const int count = RowCount();
    if (count == 0 || row < 0 || row >= count)
        return TResult::Warn(FDef.NoRowsText);
    try {
        QString text = FSource->Value(row, FDef.ResultColumn).toString().trimmed();
        if (text.isEmpty() && !FDef.BlankResultText.isEmpty())
            return TResult::Warn(FDef.BlankResultText);
        if (!FDef.ResultNameColumn.isEmpty())
            text += QLatin1Char(')') + FSource->Value(row, FDef.ResultNameColumn).toString().trimmed();
        result = text;
    } catch (const TDbError &e) {
        return TResult::Fail(e.Text());
    }
    return TResult::Success();
}
