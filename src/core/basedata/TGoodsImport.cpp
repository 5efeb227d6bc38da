/*
 * Imports goods from a parsed spreadsheet into ZlSpInfo, with an optional second unit per row in
 * ZlSpUnit, and gives the dialog its field list, fixed box items, help texts and template.
 * Fields() drives everything: AutoMapping proposes sheet columns for the per-row fields,
 * CheckMapping validates the user's choices, and Import turns each mapped column into a sheet
 * index and then inserts row by row inside one TTransactionGuard. The class and the state are
 * chosen once for all rows and bound only once. Every refusal returns or throws before
 * guard.Commit, so the transaction commits only after every record has passed.
 */
#include "TGoodsImport.h"

#include "../datastore/Common.h"
#include "../datastore/TDecimal.h"
#include "../datastore/TQuery.h"
#include "../catalogue/TSchema.h"
#include "../shell/TProgramHome.h"
#include "../shell/TTransactionGuard.h"
#include "../datastore/TOpLog.h"
#include "../datastore/TGlobals.h"
#include "../shell/Tdm.h"
#include "TGoodsUnits.h"

#include <QSet>
#include <stdexcept>
#include "../datastore/TClock.h"

namespace TGoodsImport {

// Built once on the first call. The order is the dialog's tab order and also the column order of
// TemplateSheet and of the INSERT in Import. Exactly one entry each has Kind Class, State, Unit
// and Rate.
const QList<TField> &Fields() {
    static const QList<TField> fields = {
        {"商品编码", "cbbSpCode", "SpCode", TKind::Key},         {"商品条码", "cbbSpSn", "SpSN", TKind::Text},
        {"商品名称", "cbbSpName", "SpName", TKind::Key},         {"商品规格", "cbbSpKg", "SpKg", TKind::Text},
        {"所属类别", "cbbSpClass", "ClassID", TKind::Class},     {"商品品牌", "cbbSpPinPai", "SpPinPai", TKind::Text},
        {"商品颜色", "cbbSpColor", "SpColor", TKind::Text},      {"使用状态", "cbbSpState", "SpState", TKind::State},
        {"计量单位", "cbbSpDw", "SpDw", TKind::Text},            {"入库价", "cbbSpInPrice", "SpPrice", TKind::Number},
        {"出库价", "cbbSpOutPrice", "SpOutPrice", TKind::Number}, {"备注", "cbbSpNote", "SpNote", TKind::Note},
        {"库存上限", "cbbHi", "SpHi", TKind::Number},            {"库存下限", "cbbLow", "SpLow", TKind::Number},
        {"第二单位", "cbbUnit2", "UnitName", TKind::Unit},        {"换算数量", "cbbRate2", "UnitRate", TKind::Rate},
    };
    return fields;
}

// Matches the goods column name with letter case ignored and returns a pointer into the static
// list, which lives for the whole program; returns nullptr when no field has that column.
const TField *FieldOfColumn(const QString &column) {
    for (const TField &f : Fields())
        if (f.Column.compare(column, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

QStringList States() { return {QStringLiteral("启用"), QStringLiteral("停用")}; }

// Throws TDbError through TQuery when the query fails. Only the class name is trimmed and the id
// is written as the query returns it, so MainID 3 with ClassName "五金 " gives "3)五金".
QStringList ClassItems(Tdm &dm) {
    QStringList items;
    TQuery q(dm.ADOCon(), QStringLiteral("SELECT MainID, ClassName FROM ZlSpClass ORDER BY MainID"));
    q.Exec();
    while (q.Next())
        items << q.Text("MainID") + QLatin1Char(')') + q.Text("ClassName").trimmed();
    return items;
}

QString HelpText() {
    return QStringLiteral("点打开要导入的EXCEL文件按钮选择要导入的商品文件，\r\n"
                          "格式必须按照模版中的格式设置，请选择“打开导入模板”按钮\r\n"
                          "查看模版，其中商品编码，商品名称，所属类别，使用状态为必填项。\r\n"
                          "请检查待导入的商品资料文件是否规范，商品编码具有唯一性，不能重复。");
}

QString BusyText() { return QStringLiteral("系统正在忙。。。请稍后再试。"); }
QString WorkbookFilter() { return QStringLiteral("EXCEL文件 (*.xls *.xlsx *.XLS *.XLSX)"); }
QString TemplatePath(const QString &appPath) { return appPath + TProgramHome::GoodsTemplateFile; }

// Titles and NumberDecimals skip the Class and State fields and stay in step, leaving 14 columns.
// The value is 2 for the four Number fields and -1 for the rest.
TSheet TemplateSheet() {
    TSheet s;
    s.Name = QStringLiteral("商品资料");
    for (const TField &f : Fields())
        if (f.Kind != TKind::Class && f.Kind != TKind::State) {
            s.Titles << f.Label;
            s.NumberDecimals << (f.Kind == TKind::Number ? 2 : -1);
        }
    // Holds one value per title in the same order, from the code through to the second unit and
    // its factor.
    s.Rows << QVariantList{QStringLiteral("1001"), QStringLiteral("6901234567890"), QStringLiteral("不锈钢螺丝"),
                           QStringLiteral("M6*20"), QStringLiteral("恒达"), QStringLiteral("银色"), QStringLiteral("盒"),
                           QStringLiteral("12.50"), QStringLiteral("18.00"), QStringLiteral("每盒100只"),
                           QStringLiteral("500"), QStringLiteral("20"), QStringLiteral("箱"), QStringLiteral("20")};
    return s;
}

namespace {
// The titles a sheet may give each field besides the box's own label and the column name.
const QHash<QString, QStringList> &OtherTitles() {
    // Keyed by goods column. The Class and State fields have no entry because AutoMapping never
    // matches them.
    static const QHash<QString, QStringList> titles = {
        {"SpCode", {"编码", "货品编码", "商品代码", "货品代码", "货号", "物料编码"}},
        {"SpSN", {"条码", "条形码", "商品条形码", "货品条码"}},
        {"SpName", {"名称", "货品名称", "品名", "物料名称"}},
        {"SpKg", {"规格", "型号", "规格型号", "货品规格", "商品型号"}},
        {"SpPinPai", {"品牌", "货品品牌"}},
        {"SpColor", {"颜色", "货品颜色"}},
        {"SpDw", {"单位", "计量单位", "商品单位", "货品单位"}},
        {"SpPrice", {"进价", "进货价", "采购价", "参考进价", "入库单价", "进货单价"}},
        {"SpOutPrice", {"售价", "销售价", "参考售价", "出库单价", "销售单价"}},
        {"SpNote", {"说明", "商品备注", "货品备注"}},
        {"SpHi", {"上限", "最高库存"}},
        {"SpLow", {"下限", "最低库存"}},
        {"UnitName", {"辅助单位", "包装单位", "大单位"}},
        {"UnitRate", {"换算率", "换算系数", "包装数量"}},
    };
    return titles;
}

// Normalizes a title for matching by dropping ASCII spaces and ideographic spaces (U+3000) and
// lower-casing the rest, so "Sp Code" and "spcode" give the same key; tabs and other whitespace
// stay.
QString TitleKey(const QString &title) {
    return QString(title).remove(QLatin1Char(' ')).remove(QChar(0x3000)).toLower();
}
} // namespace

// Each field tries its label, then its column name, then its other titles, and takes the first one
// whose key names a sheet column not already given away. Fields earlier in Fields() win a shared
// column. Example: sheet columns "商品 编码" and "规格型号" give SpCode -> "商品 编码" (its label, with the
// space ignored) and SpKg -> "规格型号" (one of its other titles).
TMapping AutoMapping(const QStringList &sheetColumns) {
    QHash<QString, QString> byKey; // the first sheet column of each title
    for (const QString &c : sheetColumns)
        if (const QString k = TitleKey(c); !k.isEmpty() && !byKey.contains(k))
            byKey.insert(k, c);
    TMapping m;
    QSet<QString> used;
    for (const TField &f : Fields()) {
        if (f.Kind == TKind::Class || f.Kind == TKind::State)
            continue;
        const QStringList titles = QStringList{f.Label, f.Column} + OtherTitles().value(f.Column);
        for (const QString &t : titles) {
            const QString column = byKey.value(TitleKey(t));
            if (!column.isEmpty() && !used.contains(column)) {
                m.insert(f.Column, column);
                used.insert(column);
                break;
            }
        }
    }
    return m;
}

namespace {
// A field counts as chosen only when its box text is non-blank after trimming; a missing key reads
// as empty.
bool Chosen(const TMapping &m, const QString &column) { return !m.value(column).trimmed().isEmpty(); }

// Row numbers in messages are sheet rows, as Import computes them from the data index.
QString RowTag(int sheetRow) { return QStringLiteral("（EXCEL第 %1 行）").arg(sheetRow); }
const QString FailPrefix = QStringLiteral("导入商品资料失败：");

// The second unit of a sheet row: none when its name is blank (or not mapped); a name needs a
// factor above 0 and must not be the base unit. A refusal throws the text naming the row.
std::optional<TGoodsUnit> SecondUnit(const QVariantList &row, int unitIndex, int rateIndex, int width, int sheetRow,
                                     const QString &baseUnit) {
    // An index of -1 (unmapped) or one past the row's end reads as empty, so an unmapped unit
    // column always gives no second unit.
    auto cell = [&row](int i) { return i >= 0 && i < row.size() ? TWorkbook::CellText(row[i]).trimmed() : QString(); };
    const QString name = cell(unitIndex);
    if (name.isEmpty())
        return std::nullopt;
    // Width 0 means no column definition was found and skips the length check; size() counts
    // UTF-16 code units.
    if (width > 0 && name.size() > width)
        throw TDbError(QStringLiteral("EXCEL第 %1 行的第二单位超过 %2 个字符。").arg(sheetRow).arg(width));
    // Both sides are compared after trimming. The base unit is the row's mapped SpDw cell, or
    // empty when SpDw is unmapped.
    if (name == baseUnit)
        throw TDbError(QStringLiteral("EXCEL第 %1 行的第二单位“%2”与计量单位相同。").arg(sheetRow).arg(name));
    const QString text = cell(rateIndex);
    const std::optional<TDecimal> rate = TDecimal::Parse(text);
    // An empty, unmapped or unparsable factor, or one of 0 or less, refuses the row; the message
    // shows the trimmed cell text.
    if (!rate || *rate <= TDecimal())
        throw TDbError(QStringLiteral("EXCEL第 %1 行第二单位“%2”的换算数量“%3”不是大于0的数字。")
                           .arg(sheetRow)
                           .arg(name, text));
    TGoodsUnit u;
    u.Name = name;
    u.Rate = *rate;
    return u;
}
} // namespace

// The checks run in a fixed order and stop at the first missing choice, so Box names a single box.
// Only the code, name, class and state are required.
TCheck CheckMapping(const TMapping &m) {
    if (!Chosen(m, "SpCode"))
        return {TResult::Warn(QStringLiteral("请选择商品编码对应的EXCEL列。")), QStringLiteral("cbbSpCode")};
    if (!Chosen(m, "SpName"))
        return {TResult::Warn(QStringLiteral("请选择商品名称对应的EXCEL列。")), QStringLiteral("cbbSpName")};
    if (!Chosen(m, "ClassID"))
        return {TResult::Warn(QStringLiteral("请选择商品类别，如果没有商品类别请在商品资料中新增。")), QStringLiteral("cbbSpClass")};
    if (!Chosen(m, "SpState"))
        return {TResult::Warn(QStringLiteral("请选择商品的使用状态。")), QStringLiteral("cbbSpState")};
    return {TResult::Success(), QString()};
}

// Refusals made before the try return without touching the database. Inside the try, early returns
// and a caught TDbError leave the guard uncommitted. *imported is reset first and set only after
// Commit.
TResult Import(Tdm &dm, const TSheetTable &sheet, const TMapping &mapping, const TWorkbook::TProgress &progress,
               int *imported) {
    if (imported)
        *imported = 0;
    if (const TCheck c = CheckMapping(mapping); !c.Result)
        return c.Result;
    // If a transaction is already open on the connection, the import refuses with the busy text
    // instead of starting another.
    if (dm.InTransaction())
        return TResult::Warn(BusyText());

    // A class text that GetPairID rejects with std::invalid_argument becomes -1. It and any other
    // negative id give the same warning as a class that was never chosen.
    int classID = 0;
    try {
        classID = GetPairID(mapping.value("ClassID"));
    } catch (const std::invalid_argument &) {
        classID = -1;
    }
    if (classID < 0)
        return TResult::Warn(QStringLiteral("请选择商品类别，如果没有商品类别请在商品资料中新增。"));

    // Every mapped sheet column must exist before anything is written.
    struct TSource {
        const TField *Field;
        int Index; // sheet column; -1 when not mapped
        int Width; // the goods column's most characters; 0 for numbers
    };
    QList<TSource> sources;
    // The second unit and its factor are kept out of sources because they go to ZlSpUnit, not into
    // the goods INSERT, and they take their widths from that table.
    TSource unitSource{nullptr, -1, 0}, rateSource{nullptr, -1, 0};
    const TTableDef *goods = TSchema::FindTable(QStringLiteral("ZlSpInfo"));
    const TTableDef *unitTable = TSchema::FindTable(QStringLiteral("ZlSpUnit"));
    for (const TField &f : Fields()) {
        if (f.Kind == TKind::Class || f.Kind == TKind::State)
            continue;
        int index = -1;
        if (Chosen(mapping, f.Column)) {
            index = sheet.ColumnIndex(mapping.value(f.Column));
            // A mapped column name that the sheet lacks stops the import here, before any query
            // runs.
            if (index < 0)
                return TResult::Fail(FailPrefix + QStringLiteral("EXCEL表中没有“%1”列（%2）。").arg(mapping.value(f.Column), f.Label));
        }
        if (f.Kind == TKind::Unit || f.Kind == TKind::Rate) {
            const TColumnDef *col = unitTable ? unitTable->Column(f.Column) : nullptr;
            (f.Kind == TKind::Unit ? unitSource : rateSource) = {&f, index, col ? col->Width : 0};
            continue;
        }
        // A missing table or column definition leaves Width at 0, which turns off the length check
        // for that field.
        const TColumnDef *col = goods ? goods->Column(f.Column) : nullptr;
        sources.append({&f, index, col ? col->Width : 0});
    }
    // Bound once for every row; CheckMapping has already made sure it is not blank.
    const QString state = mapping.value("SpState").trimmed();
    // Gives the row's base unit for the second-unit check: the trimmed SpDw cell, or empty when
    // SpDw is unmapped or the row is too short.
    auto baseUnit = [&sources](const QVariantList &row) {
        for (const TSource &s : sources)
            if (s.Field->Column == QLatin1String("SpDw") && s.Index >= 0 && s.Index < row.size())
                return TWorkbook::CellText(row[s.Index]).trimmed();
        return QString();
    };

    // Blank rows after the last record are the sheet's formatting, not records.
    qsizetype last = sheet.Rows.size() - 1;
    auto blank = [](const QVariantList &row) {
        for (const QVariant &v : row)
            if (!TWorkbook::IsEmptyCell(v))
                return false;
        return true;
    };
    // Only trailing all-empty rows are dropped. An empty row between records is still read and
    // stops the import at its empty code. Example: 10 rows whose last 3 are blank give count 7.
    while (last >= 0 && blank(sheet.Rows[last]))
        --last;
    const qsizetype count = last + 1;

    try {
        // Existing codes are read once, trimmed and lower-cased, so the duplicate test below
        // ignores letter case and surrounding spaces.
        QSet<QString> codes;
        {
            TQuery q(dm.ADOCon(), QStringLiteral("SELECT SpCode FROM ZlSpInfo"));
            q.Exec();
            while (q.Next())
                codes.insert(q.Value(0).toString().trimmed().toLower());
        }
        QHash<QString, int> sheetCodes; // lower-cased code -> first sheet row
        // The guard opens after existing codes are read; everything from here until Commit is one
        // transaction.
        TTransactionGuard guard(dm);
        // One value per mapped column, bound by position: a hundred thousand rows bind a
        // million values, and a lookup by name for each is what a long import would spend on.
        QStringList columns, values;
        for (int i = 0; i < sources.size(); ++i) {
            columns << sources[i].Field->Column;
            values << QStringLiteral(":v%1").arg(i);
        }
        // Positions 0 to fixed-1 are the mapped fields in sources order, and the five after them
        // are the values shared by the whole run. Example: 12 sources give :v0 to :v11 for the
        // fields and :v12 to :v16 for ClassID, SpState, OperMan, InputDate and LastModDate.
        const int fixed = int(sources.size());
        columns << QStringLiteral("ClassID") << QStringLiteral("SpState") << QStringLiteral("OperMan")
                << QStringLiteral("InputDate") << QStringLiteral("LastModDate");
        for (int i = 0; i < 5; ++i)
            values << QStringLiteral(":v%1").arg(fixed + i);
        TQuery unitInsert(dm.ADOCon(), QStringLiteral("INSERT INTO ZlSpUnit (SpCode, UnitName, UnitRate, UnitSN) "
                                                      "VALUES (:c, :n, :r, '')"));
        TQuery insert(dm.ADOCon(), QStringLiteral("INSERT INTO ZlSpInfo (%1, SpCount) VALUES (%2, 0)")
                                       .arg(columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", "))));
        TQuery &q = insert;
        const QDateTime now = TClock::Now();
        // These five are bound once before the loop and never rebound, so every row gets the same
        // class, state, user and timestamp.
        q.Bind(fixed, classID);
        q.Bind(fixed + 1, state);
        q.Bind(fixed + 2, dm.Session().sUserName);
        q.Bind(fixed + 3, now);
        q.Bind(fixed + 4, now);
        // The value stored for an empty or unmapped Number cell.
        const QVariant zero = TDecimal().ToSqlText();
        // A null string QVariant, used for notes that are left unset.
        const QVariant nullText = QVariant(QMetaType::fromType<QString>());
        for (qsizetype r = 0; r < count; ++r) {
            const QVariantList &row = sheet.Rows[r];
            // The data rows start at index 0 below the title row, so the first record is reported
            // as sheet row 2.
            const int sheetRow = int(r) + 2;
            QString code;
            for (int i = 0; i < sources.size(); ++i) {
                const TSource &s = sources[i];
                const TField &f = *s.Field;
                // Every source position is rebound on every row by one of the paths below, so no
                // value carries over from the previous row.
                const QVariant cell = s.Index >= 0 && s.Index < row.size() ? row[s.Index] : QVariant();
                QString text = TWorkbook::CellText(cell);
                switch (f.Kind) {
                case TKind::Key:
                    text = text.trimmed();
                    // An empty code or name gives a warning, not a failure, and the message names
                    // the row.
                    if (text.isEmpty())
                        return TResult::Warn((f.Column == QLatin1String("SpCode")
                                                  ? QStringLiteral("EXCEL文件中的商品编码字段为空，不能导入。请填好EXCEL列。")
                                                  : QStringLiteral("EXCEL文件中的商品名称字段为空，不能导入。请填好EXCEL列。")) +
                                             RowTag(sheetRow));
                    if (f.Column == QLatin1String("SpCode"))
                        code = text;
                    break;
                case TKind::Note:
                    text = text.trimmed();
                    break;
                case TKind::Number: {
                    // The continue inside the switch moves on to the next field in the for loop,
                    // so Number values skip both the width check and the binding after the switch.
                    if (text.trimmed().isEmpty()) {
                        q.Bind(i, zero);
                        continue;
                    }
                    const std::optional<TDecimal> d = TDecimal::Parse(text);
                    if (!d)
                        return TResult::Fail(FailPrefix + QStringLiteral("EXCEL第 %1 行“%2”列的值“%3”不是有效的数字。")
                                                              .arg(sheetRow)
                                                              .arg(mapping.value(f.Column), text));
                    q.Bind(i, d->ToSqlText());
                    continue;
                }
                default:
                    break;
                }
                // Text fields keep their cell text untrimmed, so surrounding spaces count toward
                // the width.
                if (s.Width > 0 && text.size() > s.Width)
                    return TResult::Fail(FailPrefix + QStringLiteral("EXCEL第 %1 行“%2”列的内容超过 %3 个字符。")
                                                          .arg(sheetRow)
                                                          .arg(mapping.value(f.Column))
                                                          .arg(s.Width));
                // Notes are the only kind stored as null; an empty Text cell is bound as its text.
                if (f.Kind == TKind::Note && (s.Index < 0 || text.isEmpty()))
                    q.Bind(i, nullText);
                else
                    q.Bind(i, TSqlText::Bound(text));
            }
            // code is the trimmed SpCode text. CheckMapping requires SpCode, so code is set for
            // every row that reaches this point.
            const QString key = code.toLower();
            if (codes.contains(key))
                return TResult::Fail(FailPrefix + QStringLiteral("商品编码“%1”已经存在%2。").arg(code, RowTag(sheetRow)));
            // sheetRow is always at least 2, so the default 0 from value() means the code has not
            // yet appeared in this sheet.
            if (const int first = sheetCodes.value(key); first > 0)
                return TResult::Fail(FailPrefix + QStringLiteral("商品编码“%1”在EXCEL第 %2 行和第 %3 行重复。")
                                                      .arg(code)
                                                      .arg(first)
                                                      .arg(sheetRow));
            sheetCodes.insert(key, sheetRow);
            // Evaluated before insert.Exec, so a bad second unit throws before the goods row is
            // written; the catch turns the throw into a failure with FailPrefix.
            const std::optional<TGoodsUnit> unit = SecondUnit(row, unitSource.Index, rateSource.Index,
                                                              unitSource.Width, sheetRow, baseUnit(row));
            insert.Exec();
            if (unit)
                unitInsert.Bind("c", code).Bind("n", unit->Name).Bind("r", unit->Rate).Exec();
            // Progress is reported at the first row, every 500 rows and the last row: with count
            // 1200, progress gets 1, 501, 1001 and 1200. A false return cancels before Commit.
            if (progress && (r % 500 == 0 || r + 1 == count) && !progress(r + 1, count))
                return TResult::Info(QStringLiteral("导入已取消，没有导入任何商品。"));
        }
        // The log entry is written inside the transaction, before Commit.
        dm.WriteLog(TOpLog::Add, QStringLiteral("ZlSpInfo"), QString(),
                    QStringLiteral("从EXCEL导入商品资料 %1 条").arg(count));
        guard.Commit();
        if (imported)
            *imported = int(count);
    } catch (const TDbError &e) {
        // Failed queries and SecondUnit refusals both end up here, with the guard left
        // uncommitted.
        return TResult::Fail(FailPrefix + e.Text());
    }
    // Returns Ok with kind Info, built directly so that it carries the count.
    return {true, QStringLiteral("导入商品资料成功，共导入 %1 个商品。").arg(count), TMsgKind::Info};
}

} // namespace TGoodsImport
