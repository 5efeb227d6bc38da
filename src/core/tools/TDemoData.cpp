/*
 * Writes a complete demo data set inside one transaction: company details, class trees, pick
 * lists, goods, partners, employees, warehouses, a bank account, fee items and goods bills. The
 * data comes from fixed tables and is turned into INSERTs through TRow, with every value bound.
 * Fill runs the writers in dependency order. TContext carries what the writers share: one clock
 * reading, the operator's name, the keys the database assigned to classes, departments and
 * warehouses, and lookups from goods and partner codes to their table rows. Each bill is written
 * as a header and then numbered lines. An audited bill then goes through TStockLedger::Post and
 * TSaleCostRecord::Record.
 */
#include "TDemoData.h"

#include "../bills/TSaleCostRecord.h"

#include "../bills/TBillStore.h"
#include "../catalogue/TBillTypes.h"
#include "../shell/Tdm.h"
#include "../stock/TStockLedger.h"
#include "../datastore/TDecimal.h"
#include "../datastore/TQuery.h"
#include "../shell/TTransactionGuard.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QVariant>

#include <vector>
#include "../datastore/TClock.h"

// The demo company: a hardware wholesaler in Suzhou with two warehouses. Everything is held in
// the tables below; the routines after them only write whatever the tables say. The stock rows
// are produced by auditing the bills through the ledger, exactly as the program itself does, so
// the stock view, the recount and the registers all agree with each other from the first start.
// All names, numbers and addresses are invented.

namespace {

// ---------------------------------------------------------------------------------------------
// The data

struct TDemoClass {
    // Classes are matched by name. A Parent must equal the Name of a row listed earlier in the
    // same table, because WriteClasses resolves it only from the keys it has written so far.
    const char *Name;
    const char *Parent; // nullptr: a top-level class
};

// Each child is listed after its parent, which WriteClasses relies on.
const TDemoClass SpClasses[] = {
    {"五金工具", nullptr}, {"手动工具", "五金工具"}, {"电动工具", "五金工具"},
    {"紧固件", nullptr},   {"劳保用品", nullptr},
};

// Each partner's Class names one of these, whether a parent or a child.
const TDemoClass CustomClasses[] = {
    {"客户", nullptr},   {"批发客户", "客户"},   {"零售客户", "客户"},
    {"供应商", nullptr}, {"厂家直供", "供应商"},
};

// Departments are written as a flat class tree into ZlEmployeeClass. Employees' Dept values look
// them up by name.
const TDemoClass Departments[] = {
    {"采购部", nullptr}, {"销售部", nullptr}, {"仓储部", nullptr}, {"生产部", nullptr}, {"财务部", nullptr},
};

// Written as they stand, with no duplicate check (unlike the spec list). The goods' Brand and
// Colour fields hold copies of these texts, not keys.
const char *const Brands[] = {"精工", "恒力", "金锐", "固特", "安达"};
const char *const Colours[] = {"红色", "黄色", "蓝色", "黑色", "白色", "银色"};

struct TDemoGoods {
    const char *Code;
    const char *Name;
    const char *Kg;
    const char *Class;
    const char *Dw;
    const char *Price;    // purchase reference price
    const char *OutPrice; // sales price
    const char *Colour;
    const char *Brand;
    const char *Barcode; // twelve digits; the check digit is added
    // Low and Hi become SpLow and SpHi, the stock warning's limits, where 0 means no limit.
    int Low;
    int Hi;
    const char *Note;
    // Active only picks the SpState text. Inactive goods still get a row and a barcode.
    bool Active;
};

// Codes must be unique: WriteGoods keys GoodsByCode by Code, and QHash::insert would let a later
// duplicate replace the earlier entry.
const TDemoGoods Goods[] = {
    {"SD001", "钢丝钳", "8寸", "手动工具", "把", "28.50", "39.00", "红色", "精工", "692381500011", 10, 300,
     "铬钒钢，绝缘柄", true},
    {"SD002", "活动扳手", "10寸", "手动工具", "把", "32.00", "45.00", "银色", "精工", "692381500028", 10, 200,
     "开口0-30mm", true},
    {"SD003", "十字螺丝刀", "PH2×150mm", "手动工具", "把", "8.60", "13.50", "黄色", "金锐", "692381500035",
     30, 500, "磁性刀头", true},
    {"SD004", "钢卷尺", "5m×19mm", "手动工具", "个", "12.80", "19.90", "黄色", "金锐", "692381500042", 20,
     300, "自锁式", true},
    {"DD001", "充电式电钻", "12V 双电池", "电动工具", "台", "268.00", "359.00", "蓝色", "恒力",
     "692381500103", 2, 50, "含充电器及钻头套装", true},
    {"DD002", "角磨机", "100mm 850W", "电动工具", "台", "185.00", "249.00", "黑色", "恒力", "692381500110", 5,
     50, "", true},
    {"DD003", "电锤", "26mm 800W", "电动工具", "台", "420.00", "560.00", "蓝色", "恒力", "692381500127", 3,
     30, "三功能", true},
    {"JG001", "六角螺栓", "M8×30", "紧固件", "盒", "15.00", "22.00", "银色", "固特", "692381500301", 20, 300,
     "镀锌，100只/盒", true},
    {"JG002", "膨胀螺丝", "M10×80", "紧固件", "盒", "26.00", "36.00", "银色", "固特", "692381500318", 20, 300,
     "50套/盒", true},
    {"JG003", "自攻螺钉", "ST4.2×25", "紧固件", "盒", "9.50", "14.00", "黑色", "固特", "692381500325", 30,
     500, "500只/盒", true},
    {"LB001", "劳保手套", "均码 十三针", "劳保用品", "双", "1.20", "2.00", "白色", "安达", "692381500509", 50,
     1000, "涤棉线手套", true},
    {"LB002", "安全帽", "ABS V型", "劳保用品", "顶", "18.00", "28.00", "黄色", "安达", "692381500516", 10,
     100, "", true},
    {"LB003", "防尘口罩", "KN90 耳戴式", "劳保用品", "个", "2.50", "4.00", "白色", "安达", "692381500523", 0,
     0, "厂家停产，已改用新型号", false},
};

struct TDemoPartner {
    const char *Code;
    const char *Name;
    const char *Class;
    const char *Man;
    const char *Addr;
    const char *Phone;
    const char *Fax;
    const char *Email;
    const char *Url;
    const char *Bank;
    const char *AccNo;
    const char *TaxNo;
    const char *Note;
    const char *Discount; // CusPrice: 1 sells at the list price
};

// Bills name partners by these codes. Discount is parsed with Dec, so it must be a plain number
// text; a value of 0.95 makes UsualPrice charge 95% of the sales price.
const TDemoPartner Partners[] = {
    {"KH001", "苏州宏远建筑工程有限公司", "批发客户", "周建华", "苏州市工业园区星湖街218号", "0512-62581001",
     "0512-62581002", "purchase@hongyuan.example.com", "www.hongyuan.example.com", "中国建设银行苏州园区支行",
     "32201988536051234567", "91320594MA1XH0T12K", "长期合作，月结", "0.95"},
    {"KH002", "昆山美家装饰材料有限公司", "批发客户", "沈丽萍", "昆山市开发区前进东路66号", "0512-57712345",
     "0512-57712346", "meijia@example.com", "www.meijia.example.com", "中国农业银行昆山支行",
     "10538101040012345", "91320583MA1N8K2R5D", "", "1"},
    {"KH003", "吴江顺发机电维修部", "零售客户", "钱国平", "苏州市吴江区松陵镇中山北路12号", "13862101234", "",
     "shunfa@example.com", "", "江苏吴江农村商业银行", "0706671281234567", "92320509MA1P4L7Q3E", "现款结算",
     "1"},
    {"KH004", "无锡新联物业管理有限公司", "零售客户", "孙晓东", "无锡市梁溪区中山路333号", "0510-82701234",
     "0510-82701235", "xinlian@example.com", "www.xinlian.example.com", "交通银行无锡分行",
     "322000601018012345678", "91320200MA1MYF6W4B", "", "1"},
    {"GY001", "上海精工五金工具有限公司", "厂家直供", "马志刚", "上海市嘉定区南翔镇蕰北公路1755号",
     "021-59121234", "021-59121235", "sales@jinggong.example.com", "www.jinggong.example.com",
     "招商银行上海嘉定支行", "121908765410201", "91310114MA1GT3XY8C", "手动工具主力供应商", "1"},
    {"GY002", "永康市恒力电动工具厂", "厂家直供", "应春雷", "浙江省永康市经济开发区花街路9号",
     "0579-87161234", "0579-87161235", "hengli@example.com", "www.hengli.example.com", "中国银行永康支行",
     "368258301234", "91330784MA28D5NQ1F", "", "1"},
    {"GY003", "温州固特标准件有限公司", "供应商", "林海", "浙江省温州市龙湾区永中街道标准件园区8幢",
     "0577-86881234", "0577-86881235", "gute@example.com", "", "中国工商银行温州龙湾支行",
     "1203280109001234567", "91330303MA2AR1LL6G", "", "1"},
    {"GY004", "常州安达劳保用品有限公司", "供应商", "许红梅", "常州市武进区湖塘镇广电西路58号",
     "0519-86311234", "0519-86311235", "anda@example.com", "www.anda.example.com", "江苏银行常州武进支行",
     "80100188000123456", "91320412MA1WJ6P0XH", "", "1"},
};

struct TDemoEmployee {
    const char *Code;
    const char *Name;
    const char *Sex;
    const char *Dept;
    const char *Phone;
    const char *Addr;
    const char *InDate; // yyyy-MM-dd
    const char *Note;
    const char *State;
};

// Dept must match a Departments name; for any other name, DeptID.value gives 0.
const TDemoEmployee Employees[] = {
    {"YG001", "张伟", "男性", "采购部", "13912760011", "苏州市吴中区东吴北路100号", "2016-03-01", "采购主管",
     "在职"},
    {"YG002", "李娜", "女性", "销售部", "13912760022", "苏州市姑苏区十全街56号", "2017-06-15", "销售经理",
     "在职"},
    {"YG003", "刘洋", "男性", "销售部", "13912760033", "苏州市相城区元和街道", "2019-09-02", "", "离职"},
    {"YG004", "王建国", "男性", "仓储部", "13912760044", "苏州市吴中区长桥街道", "2015-11-20", "仓库主管",
     "在职"},
    {"YG005", "赵丽", "女性", "仓储部", "13912760055", "苏州市高新区狮山路28号", "2020-04-08", "", "在职"},
    {"YG006", "陈刚", "男性", "生产部", "13912760066", "苏州市吴中区木渎镇", "2018-07-01", "", "在职"},
    {"YG007", "周敏", "女性", "财务部", "13912760077", "苏州市姑苏区干将西路", "2016-03-01", "会计", "在职"},
};

struct TDemoWarehouse {
    const char *Name;
    const char *Keeper; // an employee
    const char *LinkMan;
    const char *Phone;
    const char *Addr;
    const char *Note;
};

// Warehouse names are the keys the bills use, and WriteWarehouses reads each ID back by name.
const TDemoWarehouse Warehouses[] = {
    {"主仓库", "王建国", "王建国", "0512-65881240", "苏州市吴中区长江路88号", "工具类商品"},
    {"二号仓库", "赵丽", "赵丽", "0512-65881241", "苏州市吴中区长江路90号", "紧固件、劳保用品"},
};

// Each item is written to ZlFeeClass with only a name, the operator and the input date.
const char *const FeeItems[] = {"房租", "水电费", "运输费", "办公费", "其他收入"};

struct TDemoLine {
    const char *SpCode;
    // Qty, and Price when given, are parsed with Dec, so they must be plain decimal texts.
    const char *Qty;
    const char *Price = nullptr; // nullptr: the usual price of the goods for this kind of bill
    const char *Note = nullptr;
};

// Bills are written in the vector's order, and that order keeps stock on hand. For example, SD001
// in the second warehouse first receives 20 by the transfer and only later meets the sale of 10
// from there.
struct TDemoBill {
    const char *Type;
    int Month;               // 0 this month, -1 the month before
    int Day;                 // day of that month; days after today become today
    const char *Partner;     // partner code; the department name on the internal bills
    const char *Warehouse;   // CKid, or the source of a transfer
    const char *InWarehouse; // the destination of a transfer
    const char *Handler;
    const char *Note;
    // Audited bills are posted to stock when written. The rest stay drafts, with IsSH false and an
    // empty SHMan.
    bool Audited;
    // Written as detail rows whose SH counts 1, 2, 3 in this order.
    std::vector<TDemoLine> Lines;
};

// In date order: every outbound line finds the goods already on hand in its warehouse.
std::vector<TDemoBill> DemoBills() {
    // clang-format off
    return {
        {"CKJH", -1, 3, "GY001", "主仓库", nullptr, "张伟", "月初备货", true,
         {{"SD001", "100"}, {"SD002", "60"}, {"SD003", "200"}, {"SD004", "120"}}},
        {"CKJH", -1, 5, "GY002", "主仓库", nullptr, "张伟", "", true,
         {{"DD001", "20"}, {"DD002", "15"}, {"DD003", "8"}}},
        {"CKJH", -1, 8, "GY003", "二号仓库", nullptr, "张伟", "", true,
         {{"JG001", "80"}, {"JG002", "60"}, {"JG003", "100"}}},
        {"CKJH", -1, 10, "GY004", "二号仓库", nullptr, "张伟", "", true,
         {{"LB001", "600"}, {"LB002", "50"}}},
        {"SXCH", -1, 12, "KH001", "主仓库", nullptr, "李娜", "工地备料", true,
         {{"SD001", "30"}, {"SD002", "20"}, {"DD001", "5"}}},
        {"CKTH", -1, 14, "GY001", "主仓库", nullptr, "张伟", "刀头磁性不足，退回厂家", true,
         {{"SD003", "20", nullptr, "质量问题"}}},
        {"SXCH", -1, 18, "KH003", "二号仓库", nullptr, "刘洋", "", true,
         {{"JG001", "20"}, {"LB001", "200"}, {"LB002", "10"}}},
        {"SPRK", -1, 20, nullptr, "主仓库", nullptr, "王建国", "供应商赠品入库", true,
         {{"SD004", "10", nullptr, "随货赠送"}}},
        {"SXCH", -1, 25, "KH002", "主仓库", nullptr, "李娜", "", true,
         {{"SD003", "80"}, {"SD004", "50"}, {"DD002", "6"}}},
        {"SXTH", -1, 27, "KH002", "主仓库", nullptr, "李娜", "尺带断裂退回", true,
         {{"SD004", "5", nullptr, "质量问题"}}},
        {"CKDB", 0, 2, nullptr, "主仓库", "二号仓库", "赵丽", "二号仓库补充工具类商品", true,
         {{"SD001", "20"}, {"SD002", "10"}, {"DD001", "3"}}},
        {"CKJH", 0, 3, "GY002", "主仓库", nullptr, "张伟", "厂家调价", true,
         {{"DD001", "10", "265.00"}, {"DD002", "10"}}},
        {"SXCH", 0, 5, "KH004", "二号仓库", nullptr, "李娜", "物业年度劳保采购", true,
         {{"LB001", "300"}, {"LB002", "35"}, {"SD001", "10"}}},
        {"SXCH", 0, 7, "KH001", "主仓库", nullptr, "李娜", "", true,
         {{"DD001", "8"}, {"DD003", "6"}}},
        // Drafts: saved, not yet audited.
        {"SXCH", 0, 8, "KH003", "主仓库", nullptr, "李娜", "客户待确认", false,
         {{"SD002", "5"}}},
        {"CKJH", 0, 9, "GY003", "二号仓库", nullptr, "张伟", "货未到", false,
         {{"JG002", "40", "25.50"}, {"JG003", "100"}}},
        {"SPRK", 0, 10, nullptr, "二号仓库", nullptr, "赵丽", "样品入库", false,
         {{"LB001", "20"}}},
    };
    // clang-format on
}

// Pairs of column name and value for the single UPDATE of ZlCompany. The first pair's value also
// names the holder of the bank account.
const char *const CompanyColumns[][2] = {
    {"CompanyName", "苏州恒达五金贸易有限公司"},
    {"CompanyAddr", "江苏省苏州市吴中区长江路88号"},
    {"CompanyMan", "陈志强"},
    {"CompanyPhone", "0512-65881234"},
    {"CompanyFax", "0512-65881235"},
    {"CompanyEmail", "service@hengda.example.com"},
    {"CompanyYB", "215128"},
    {"CompanyUrl", "www.hengda.example.com"},
    {"CompanyNote", "主营手动工具、电动工具、紧固件及劳保用品的批发与零售。本账套为演示数据。"},
};

const char *const BankName = "中国工商银行苏州分行";
const char *const BankCode = "1102020109001234567";
const char *const BankAddr = "苏州市姑苏区人民路1018号";
// Parsed with Dec into BankInitMoney, while BankMoney starts at zero.
const char *const BankInitMoney = "50000";

// ---------------------------------------------------------------------------------------------
// Writing

QString U(const char *text) {
    // A null pointer becomes a null QString, which the nullptr fields rely on, such as a line's
    // Note or a bill's Partner and InWarehouse.
    return text ? QString::fromUtf8(text) : QString();
}

// Only used on the number texts of the tables above; the parse result is taken with value().
TDecimal Dec(const char *text) {
    return TDecimal::Parse(QString::fromLatin1(text)).value();
}

// Appends the EAN-13 check digit. From the left of the twelve-digit body, even positions weigh 1
// and odd positions weigh 3. A weighted sum of 64 gives (10 - 4) % 10 = 6. A sum of 60 gives (10 -
// 0) % 10 = 0, which is why the outer % 10 is needed.
QString Ean13(const char *body) {
    const QString digits = QString::fromLatin1(body);
    int sum = 0;
    for (int i = 0; i < digits.size(); ++i)
        sum += digits[i].digitValue() * (i % 2 ? 3 : 1);
    return digits + QString::number((10 - sum % 10) % 10);
}

// One row of an INSERT: column names from the tables above, every value bound.
class TRow {
public:
    // Columns and values are kept in two parallel lists, so the i-th value binds to :vi. A column
    // set twice would appear twice in the INSERT.
    TRow &Set(const char *column, const QVariant &value) {
        FColumns << QString::fromLatin1(column);
        FValues << value;
        return *this;
    }
    TRow &Set(const QString &column, const QVariant &value) {
        FColumns << column;
        FValues << value;
        return *this;
    }
    TRow &Set(const char *column, const QString &value) { return Set(column, QVariant(value)); }
    // Without this overload, a char pointer would convert to bool, a standard conversion that
    // beats building a QVariant. U also turns nullptr into a null QString.
    TRow &Set(const char *column, const char *value) { return Set(column, QVariant(U(value))); }
    // Decimals are bound as the text from ToSqlText, not as a floating-point value.
    TRow &Set(const char *column, const TDecimal &value) { return Set(column, QVariant(value.ToSqlText())); }
    TRow &Set(const char *column, bool value) { return Set(column, QVariant(value)); }
    TRow &Set(const char *column, int value) { return Set(column, QVariant(value)); }

    // The table and column names are spliced into the statement text, and only the values are
    // bound, in the order Set was called. For example, two Sets give INSERT INTO T (A, B) VALUES
    // (:v0, :v1).
    void Insert(Tdm &dm, const QString &table) const {
        QStringList marks;
        for (int i = 0; i < FColumns.size(); ++i)
            marks << QStringLiteral(":v%1").arg(i);
        TQuery q(dm.ADOCon(),
                 QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                     .arg(table, FColumns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
        for (int i = 0; i < FValues.size(); ++i)
            q.Bind(marks[i], FValues[i]);
        q.Exec();
    }

private:
    QStringList FColumns;
    QVariantList FValues;
};

// What the writers share: the clock, the operator and the numbers the database assigned.
struct TContext {
    // Dm is a reference, so a TContext must not outlive the Tdm passed to Fill.
    Tdm &Dm;
    // Read once in Fill, so every InputDate and LastModDate of a run carries the same moment, and
    // the bill dates are measured from its date.
    QDateTime Now;
    QString Oper;
    // Keyed by name and filled by WriteClasses and WriteWarehouses. A name that is missing gives
    // 0.
    QHash<QString, int> SpClassID, CustomClassID, DeptID, WarehouseID;
    // These point into the static Goods and Partners arrays, so the pointers stay valid for the
    // whole program.
    QHash<QString, const TDemoGoods *> GoodsByCode;
    QHash<QString, const TDemoPartner *> PartnerByCode;

    // Converts a moment into whatever value the dialect binds for date-time columns.
    QVariant Time(const QDateTime &dt) const { return Dm.Dialect().DateTimeValue(dt); }
};

// Takes the trimmed name of the user whose code is admin. If there is no such row or the name is
// blank, a fixed name is used, so OperMan and SHMan always get a non-empty name.
QString OperatorName(Tdm &dm) {
    TQuery q(dm.ADOCon(), QStringLiteral("SELECT UserName FROM ZlUserInfo WHERE UserCode=:c"));
    q.Bind("c", "admin").Exec();
    const QString name = q.Next() ? q.Value(0).toString().trimmed() : QString();
    return name.isEmpty() ? QStringLiteral("超级管理员") : name;
}

// Each column is bound under a placeholder of its own name, as in CompanyName=:CompanyName. The
// UPDATE has no WHERE, so it sets every row of ZlCompany and writes nothing when the table has no
// row.
void WriteCompany(TContext &c) {
    QStringList sets;
    for (const auto &col : CompanyColumns)
        sets << QString::fromLatin1(col[0]) + QStringLiteral("=:") + QString::fromLatin1(col[0]);
    TQuery q(c.Dm.ADOCon(), QStringLiteral("UPDATE ZlCompany SET ") + sets.join(QStringLiteral(", ")));
    for (const auto &col : CompanyColumns)
        q.Bind(QString::fromLatin1(col[0]), U(col[1]));
    q.Exec();
}

// Writes a class tree, parents before children, and returns the numbers the database gave.
template <size_t N>
QHash<QString, int> WriteClasses(TContext &c, const QString &table, const TDemoClass (&rows)[N]) {
    QHash<QString, int> ids;
    for (const TDemoClass &r : rows) {
        const QString name = U(r.Name);
        // ids holds only the classes written so far. A parent listed after its child would resolve
        // to 0 and make the child top-level.
        const int parent = r.Parent ? ids.value(U(r.Parent)) : 0;
        TRow().Set("ParentID", parent).Set("ClassName", name).Insert(c.Dm, table);
        // The key is read back by name and parent because the INSERT names no MainID. A name
        // repeated under the same parent would return whichever matching row comes first.
        TQuery q(c.Dm.ADOCon(),
                 QStringLiteral("SELECT MainID FROM %1 WHERE ClassName=:n AND ParentID=:p").arg(table));
        q.Bind("n", name).Bind("p", parent).Exec();
        // A row not found right after its own insert raises TDbError, which ends Fill before
        // Commit.
        if (!q.Next())
            throw TDbError(QStringLiteral("演示数据：类别“%1”写入后没有找到。").arg(name));
        ids.insert(name, q.Value(0).toInt());
    }
    return ids;
}

void WritePickLists(TContext &c) {
    for (const char *b : Brands)
        TRow().Set("SpPinPai", b).Insert(c.Dm, QStringLiteral("ZlSpPinPai"));
    for (const char *col : Colours)
        TRow().Set("SpColor", col).Insert(c.Dm, QStringLiteral("ZlSpColor"));
    // Specs are collected in first-seen order, so each is written once however many goods share
    // it.
    QStringList specs;
    for (const TDemoGoods &g : Goods)
        if (!specs.contains(U(g.Kg)))
            specs << U(g.Kg);
    for (const QString &s : specs)
        TRow().Set("SpKg", s).Insert(c.Dm, QStringLiteral("ZlSpKg"));
}

void WriteGoods(TContext &c) {
    for (const TDemoGoods &g : Goods) {
        // SpCosPrice starts at the purchase reference price and SpCount at 0; no stock is written
        // here. SpSN gets its check digit from Ean13. ClassID is 0 for a class name that is not in
        // the tree.
        TRow()
            .Set("SpCode", g.Code)
            .Set("SpName", g.Name)
            .Set("SpKg", g.Kg)
            .Set("ClassID", c.SpClassID.value(U(g.Class)))
            .Set("SpDw", g.Dw)
            .Set("SpPrice", Dec(g.Price))
            .Set("SpOutPrice", Dec(g.OutPrice))
            .Set("SpCosPrice", Dec(g.Price))
            .Set("SpCount", 0)
            .Set("SpLow", g.Low)
            .Set("SpHi", g.Hi)
            .Set("SpColor", g.Colour)
            .Set("SpPinPai", g.Brand)
            .Set("SpSN", Ean13(g.Barcode))
            .Set("SpNote", g.Note)
            .Set("SpState", g.Active ? "启用" : "停用")
            .Set("OperMan", c.Oper)
            .Set("InputDate", c.Time(c.Now))
            .Set("LastModDate", c.Time(c.Now))
            .Insert(c.Dm, QStringLiteral("ZlSpInfo"));
        // WriteGoodsBill resolves each line's SpCode through this map, so the goods must be
        // written before any bill.
        c.GoodsByCode.insert(U(g.Code), &g);
    }
}

void WritePartners(TContext &c) {
    for (const TDemoPartner &p : Partners) {
        // Receivable and payable balances (YsMoney, YfMoney) start at zero and nothing here
        // changes them. The sales' open amounts sit in the bills' NotGetMoney. CusPrice holds the
        // partner's discount.
        TRow()
            .Set("CusCode", p.Code)
            .Set("CusName", p.Name)
            .Set("CusMan", p.Man)
            .Set("CusAddr", p.Addr)
            .Set("CusPhone", p.Phone)
            .Set("CusEmail", p.Email)
            .Set("CusUrl", p.Url)
            .Set("CusFax", p.Fax)
            .Set("CusNote", p.Note)
            .Set("CusBank", p.Bank)
            .Set("CusAccNo", p.AccNo)
            .Set("CusTaxNo", p.TaxNo)
            .Set("CusState", "启用")
            .Set("YsMoney", TDecimal())
            .Set("YfMoney", TDecimal())
            .Set("CusPrice", Dec(p.Discount))
            .Set("ClassID", c.CustomClassID.value(U(p.Class)))
            .Set("OperMan", c.Oper)
            .Set("InputDate", c.Time(c.Now))
            .Set("LastModDate", c.Time(c.Now))
            .Insert(c.Dm, QStringLiteral("ZlCustom"));
        // Bills look partners up here by code. A bill naming a code that is not in Partners stops
        // the fill with TDbError.
        c.PartnerByCode.insert(U(p.Code), &p);
    }
}

void WriteEmployees(TContext &c) {
    for (const TDemoEmployee &e : Employees) {
        // InDate is parsed as an ISO date and taken at midnight before the dialect converts it.
        const QDateTime inDate(QDate::fromString(U(e.InDate), Qt::ISODate), QTime(0, 0));
        TRow()
            .Set("EmpCode", e.Code)
            .Set("EmpName", e.Name)
            .Set("EmpSex", e.Sex)
            .Set("EmpPhone", e.Phone)
            .Set("EmpAddr", e.Addr)
            .Set("EmpInDate", c.Time(inDate))
            .Set("EmpNote", e.Note)
            .Set("EmpState", e.State)
            .Set("ClassID", c.DeptID.value(U(e.Dept)))
            .Set("OperMan", c.Oper)
            .Set("InputDate", c.Time(c.Now))
            .Set("LastModDate", c.Time(c.Now))
            .Insert(c.Dm, QStringLiteral("ZlEmployee"));
    }
}

void WriteWarehouses(TContext &c) {
    for (const TDemoWarehouse &w : Warehouses) {
        const QString name = U(w.Name);
        // CKMan stores the keeper's name as text, not an employee key.
        TRow()
            .Set("CKName", name)
            .Set("CKMan", w.Keeper)
            .Set("CKLinkMan", w.LinkMan)
            .Set("CKPhone", w.Phone)
            .Set("CKAddr", w.Addr)
            .Set("CKNote", w.Note)
            .Set("OperMan", c.Oper)
            .Set("InputDate", c.Time(c.Now))
            .Set("LastDate", c.Time(c.Now))
            .Insert(c.Dm, QStringLiteral("ZlCKInfo"));
        // The ID is read back by name only, so the names in Warehouses must be unique; the first
        // matching row is taken.
        TQuery q(c.Dm.ADOCon(), QStringLiteral("SELECT ID FROM ZlCKInfo WHERE CKName=:n"));
        q.Bind("n", name).Exec();
        if (!q.Next())
            throw TDbError(QStringLiteral("演示数据：仓库“%1”写入后没有找到。").arg(name));
        c.WarehouseID.insert(name, q.Value(0).toInt());
    }
}

void WriteMoneyItems(TContext &c) {
    // One bank account held in the company's name, with its opening money from BankInitMoney and a
    // current balance of zero.
    TRow()
        .Set("BankName", BankName)
        .Set("BankCode", BankCode)
        .Set("BankAddr", BankAddr)
        .Set("BankMan", U(CompanyColumns[0][1]))
        .Set("BankInitMoney", Dec(BankInitMoney))
        .Set("BankMoney", TDecimal())
        .Set("BankNote", "基本存款账户")
        .Set("OperMan", c.Oper)
        .Set("InputDate", c.Time(c.Now))
        .Set("LastDate", c.Time(c.Now))
        .Insert(c.Dm, QStringLiteral("ZlBank"));
    for (const char *fee : FeeItems)
        TRow()
            .Set("FeeName", fee)
            .Set("OperMan", c.Oper)
            .Set("InputDate", c.Time(c.Now))
            .Insert(c.Dm, QStringLiteral("ZlFeeClass"));
}

// The business moment of a bill: the given day of this or the previous month, never after
// today; the time of day follows the order of the bills so that same-day bills keep it.
QDateTime BillMoment(const QDate &today, const TDemoBill &b, int index) {
    // Month shifts the first day of today's month, so Month -1 with Day 3 gives the third of last
    // month.
    const QDate first = QDate(today.year(), today.month(), 1).addMonths(b.Month);
    QDate day = first.addDays(b.Day - 1);
    // Clamping keeps this month's later days out of the future. Several clamped bills then share
    // today's date and differ only by their time.
    if (day > today)
        day = today;
    // Each index adds 20 minutes to 08:30. Index 0 is 08:30, index 5 is 10:10, and the seventeenth
    // bill (index 16) is 13:50, so the times stay within the day and follow the vector's order.
    return QDateTime(day, QTime(8, 30).addSecs(index * 20 * 60));
}

// The usual price of a goods line: the purchase price on purchase bills, the sales price less
// the partner's discount on sales bills, the purchase price on the internal bills.
TDecimal UsualPrice(const TBillTypeInfo &type, const TDemoGoods &g, const TDemoPartner *partner) {
    // Only SXCH and SXTH count as sales; every other table takes the purchase reference price.
    const bool sales = type.Table == QLatin1String("SXCH") || type.Table == QLatin1String("SXTH");
    if (!sales)
        return Dec(g.Price);
    // A sales bill without a partner uses a discount of 1, the list price. For example, SD001 at
    // 39.00 for a partner with 0.95 gives 37.05, and DD001 at 359.00 gives 341.05.
    const TDecimal discount = partner ? Dec(partner->Discount) : TDecimal::FromInt(1);
    return (Dec(g.OutPrice) * discount).Round(2);
}

// Writes one goods bill of any type with goods lines (and audits it when asked): header, lines
// and, for an audited bill, each line's stock effect. Returns the bill code.
QString WriteGoodsBill(TContext &c, const TDemoBill &b, const QDateTime &moment) {
    // Only bill types whose detail layout holds goods lines are accepted. An unknown code or any
    // other layout stops the fill with TDbError.
    const TBillTypeInfo *type = FindBillType(U(b.Type));
    if (!type ||
        (type->Detail != TDetailLayout::GoodsWithPrice && type->Detail != TDetailLayout::GoodsWithoutPrice))
        throw TDbError(QStringLiteral("演示数据：不支持的单据类型 %1。").arg(U(b.Type)));
    const bool priced = type->Detail == TDetailLayout::GoodsWithPrice;
    // A partner code that is not found is an error, not a blank partner. A null Partner means no
    // partner.
    const TDemoPartner *partner = b.Partner ? c.PartnerByCode.value(U(b.Partner)) : nullptr;
    if (b.Partner && !partner)
        throw TDbError(QStringLiteral("演示数据：没有往来单位 %1。").arg(U(b.Partner)));

    TBillWarehouses wh;
    const QString whName = U(b.Warehouse);
    const QString inName = U(b.InWarehouse);
    // Transfers fill only OutCK and InCK, and every other type uses CKid alone. A warehouse name
    // that is not found gives 0.
    if (type->Stock == TStockEffect::Transfer) {
        wh.OutCK = c.WarehouseID.value(whName);
        wh.InCK = c.WarehouseID.value(inName);
    } else {
        wh.CKid = c.WarehouseID.value(whName);
    }

    // The lines first: the header carries their total.
    struct TLine {
        const TDemoGoods *Goods;
        TDecimal Qty, Price, Money;
        QString Note;
    };
    QList<TLine> lines;
    TDecimal total;
    for (const TDemoLine &l : b.Lines) {
        const TDemoGoods *g = c.GoodsByCode.value(U(l.SpCode));
        if (!g)
            throw TDbError(QStringLiteral("演示数据：没有商品 %1。").arg(U(l.SpCode)));
        // On unpriced layouts, Price and Money stay zero, so the total and the header's BillMoney
        // are 0.
        TLine line{g, Dec(l.Qty), TDecimal(), TDecimal(), U(l.Note)};
        if (priced) {
            line.Price = l.Price ? Dec(l.Price) : UsualPrice(*type, *g, partner);
            // Each line is rounded before it is summed. DD001 at 10 × 265.00 gives 2650.00, and
            // the bill's total is the sum of such rounded amounts.
            line.Money = (line.Qty * line.Price).Round(2);
            total += line.Money;
        }
        lines << line;
    }

    // The code is taken before the header is written, so the header and every line share it.
    const QString code = c.Dm.GetBillCode(type->Table, QStringLiteral("BillCode"), type->Prefix);
    TRow head;
    // IsSH and SHMan follow Audited, so a draft carries an empty SHMan.
    head.Set("BillCode", code)
        .Set("dDate", c.Time(moment))
        .Set("IsSH", b.Audited)
        .Set("SHMan", b.Audited ? c.Oper : QString())
        .Set("OperMan", c.Oper)
        .Set("InputDate", c.Time(c.Now))
        .Set("LastDate", c.Time(c.Now));
    const QString note = U(b.Note);
    // The header columns depend on the type's header layout. A layout not handled here throws
    // after the lines are prepared but before any row of the bill is inserted.
    switch (type->Header) {
    case THeaderLayout::Trade:
        // Nothing is paid yet on trade bills: GetedMoney is 0 and NotGetMoney equals the total. A
        // bill without a partner gets empty unit fields.
        head.Set(type->HandlerColumn, U(b.Handler))
            .Set("UnitCode", partner ? U(partner->Code) : QString())
            .Set("TheUnit", partner ? U(partner->Name) : QString())
            .Set("UnitAddr", partner ? U(partner->Addr) : QString())
            .Set("UnitPhone", partner ? U(partner->Phone) : QString())
            .Set("UnitMan", partner ? U(partner->Man) : QString())
            .Set("CKid", wh.CKid)
            .Set("BillMoney", total)
            .Set("GetedMoney", TDecimal())
            .Set("NotGetMoney", total)
            .Set("IsOver", false)
            .Set("IsPrint", false)
            .Set("IsFp", false)
            .Set(type->NoteColumn, note);
        break;
    case THeaderLayout::Department: {
        // The partner column names the department on these bills.
        const QString dept = U(b.Partner);
        head.Set("JhMan", U(b.Handler))
            .Set("DeptID", c.DeptID.value(dept))
            .Set("DeptName", dept)
            .Set("CKid", wh.CKid)
            .Set("BillMoney", total)
            .Set("GetedMoney", TDecimal())
            .Set("JhNote", note);
        break;
    }
    case THeaderLayout::Lending:
        // The partner is written as CusCode and CusName instead of the trade bills' unit columns.
        head.Set("JhMan", U(b.Handler))
            .Set("CusCode", partner ? U(partner->Code) : QString())
            .Set("CusName", partner ? U(partner->Name) : QString())
            .Set("CKid", wh.CKid)
            .Set("BillMoney", total)
            .Set("GetedMoney", TDecimal())
            .Set("JhNote", note);
        break;
    case THeaderLayout::Warehouse:
        // Warehouse-only bills carry no money columns.
        head.Set(type->HandlerColumn, U(b.Handler))
            .Set(type->NoteColumn, note)
            .Set("CKid", wh.CKid)
            .Set("IsPrint", false);
        break;
    case THeaderLayout::Transfer:
        // Both warehouses are written by key and by the names given in the bill.
        head.Set("DBMan", U(b.Handler))
            .Set("DBNote", note)
            .Set("OutCK", wh.OutCK)
            .Set("OutCKName", whName)
            .Set("InCK", wh.InCK)
            .Set("InCKName", inName)
            .Set("IsPrint", false);
        break;
    default:
        throw TDbError(QStringLiteral("演示数据：不支持的单据类型 %1。").arg(type->Table));
    }
    head.Insert(c.Dm, type->Table);

    int sh = 0;
    for (const TLine &l : lines) {
        TRow row;
        row.Set("BillCode", code)
            .Set("SH", ++sh)
            .Set("SpCode", U(l.Goods->Code))
            .Set("SpName", U(l.Goods->Name))
            .Set("SpKg", U(l.Goods->Kg))
            .Set("SpDw", U(l.Goods->Dw))
            .Set("SpColor", U(l.Goods->Colour))
            .Set("SpQty", l.Qty);
        // Unpriced detail tables get no SpPrice or SpMoney columns.
        if (priced)
            row.Set("SpPrice", l.Price).Set("SpMoney", l.Money);
        row.Set("SpNote", l.Note).Insert(c.Dm, type->DetailTable());
    }

    // Only audited bills touch stock. Each line's quantity and money become a TStockLine, and
    // BillPosting, given the type and the bill's warehouses, decides how they are posted; this
    // runs after the header and lines are inserted.
    if (b.Audited) {
        QList<TStockLine> stock;
        for (const TLine &l : lines)
            stock << TStockLine{U(l.Goods->Code), U(l.Goods->Name),   U(l.Goods->Kg),
                                U(l.Goods->Dw),   U(l.Goods->Colour), l.Qty,
                                l.Money};
        TStockLedger::Post(c.Dm, BillPosting(*type, wh, stock, TStockDirection::Apply));
        // As an audit does: a sale keeps the cost of its moment, for the gross profit.
        TSaleCostRecord::Record(c.Dm, type->Table, code, TStockDirection::Apply);
    }
    return code;
}

} // namespace

namespace TDemoData {

void Fill(Tdm &dm) {
    // Every write happens under this guard, and Commit is the last step, so a TDbError thrown on
    // the way leaves the guard uncommitted.
    TTransactionGuard guard(dm);
    TContext c{dm, TClock::Now(), OperatorName(dm), {}, {}, {}, {}, {}, {}};
    WriteCompany(c);
    // Classes come first because goods, partners and employees look up their class keys. Goods,
    // partners and warehouses all precede the bills, which resolve all three.
    c.SpClassID = WriteClasses(c, QStringLiteral("ZlSpClass"), SpClasses);
    c.CustomClassID = WriteClasses(c, QStringLiteral("ZlCustomClass"), CustomClasses);
    c.DeptID = WriteClasses(c, QStringLiteral("ZlEmployeeClass"), Departments);
    WritePickLists(c);
    WriteGoods(c);
    WritePartners(c);
    WriteEmployees(c);
    WriteWarehouses(c);
    WriteMoneyItems(c);
    const std::vector<TDemoBill> bills = DemoBills();
    const QDate today = c.Now.date();
    // Each bill's position in the vector sets its time of day through BillMoment.
    for (size_t i = 0; i < bills.size(); ++i)
        WriteGoodsBill(c, bills[i], BillMoment(today, bills[i], int(i)));
    guard.Commit();
}

} // namespace TDemoData
