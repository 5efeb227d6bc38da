/*
 * Evaluates a parsed template against one TReportInput and appends the resulting HTML. TFiller
 * walks the node list with a TContext that says which detail row, padding line, line number and
 * detail column are current. A band copies the context, sets its own part and walks its children
 * once per row, line or column. Expressions are evaluated recursively on demand into TReportValue,
 * and any fault throws TReportError with the template line and the bracket text. TFiller keeps
 * only a reference to the input, which must outlive the Fill call.
 */
#include "TReportFiller.h"

#include "../datastore/TClock.h"

#include "../datastore/Common.h"
#include "../datastore/TDecimal.h"
#include "../datastore/TDialect.h"
#include "TReportError.h"
#include "TReportValue.h"

#include <QDate>
#include <QDateTime>
#include <optional>

namespace TReportFiller {

namespace {

// Passed by value down the bands, so what a band sets is gone when it returns; the defaults
// describe the top level, outside every band.
struct TContext {
    const TReportInput *In = nullptr;
    int Row = -1;     // the detail row of a detail band
    bool Pad = false; // inside a padding line
    int Line = 0;     // [Line]; 0 outside a band
    int Column = -1;  // the detail column of a columns band
};

class TFiller {
public:
    explicit TFiller(const TReportInput &in) : FIn(in) {}

    void Nodes(const QList<TReportNode> &nodes, const TContext &ctx, QString &out) const {
        for (const TReportNode &n : nodes) {
            switch (n.K) {
            case TReportNode::Literal:
                out += n.Text;
                break;
            case TReportNode::Expression:
                // Values are escaped so that a < or & in the data prints as text, while literal
                // nodes are the template's own HTML and go in verbatim.
                out += Eval(*n.Expr, ctx).Display().toHtmlEscaped();
                break;
            case TReportNode::Repeat:
                Band(n, ctx, out);
                break;
            }
        }
    }

private:
    void Band(const TReportNode &n, const TContext &ctx, QString &out) const {
        // Starting from the outer context lets a columns band inside a detail band keep that
        // band's Row, which Column.Value needs.
        TContext c = ctx;
        switch (n.Band) {
        case TReportBandKind::Detail:
            for (int r = 0; r < FIn.Detail.Rows.size(); ++r) {
                c.Row = r;
                // Line is 1-based, so the first detail row prints [Line] as 1.
                c.Line = r + 1;
                Nodes(n.Children, c, out);
            }
            break;
        case TReportBandKind::Pad: {
            const int first = VariableInt(QStringLiteral("RecordCount"), int(FIn.Detail.Rows.size())) + 1;
            const int last = VariableInt(QStringLiteral("SumRow"), ReportSumRow) - 1;
            // Row -1 with Pad set makes detail fields and Column.Value blank instead of an error.
            c.Row = -1;
            c.Pad = true;
            for (int line = first; line <= last; ++line) {
                c.Line = line;
                Nodes(n.Children, c, out);
            }
            break;
        }
        case TReportBandKind::Columns:
        // Both column kinds repeat once per detail column; what a cell shows is up to its
        // expressions.
        case TReportBandKind::ColumnSums:
            for (int col = 0; col < FIn.Detail.Columns.size(); ++col) {
                c.Column = col;
                Nodes(n.Children, c, out);
            }
            break;
        }
    }

    // The first case-insensitive match wins; QVariant::toInt gives 0 for a value that is not a
    // number, so such a variable acts as 0 rather than as the fallback.
    int VariableInt(const QString &name, int fallback) const {
        for (const TReportVariable &v : FIn.Variables)
            if (v.Name.compare(name, Qt::CaseInsensitive) == 0)
                return v.Value.toInt();
        return fallback;
    }

    [[noreturn]] static void Error(const TReportExpr &e, const QString &what) {
        TReportError::AtLine(e.Line, QStringLiteral("表达式 [%1]：%2").arg(e.Source, what));
    }

    // Converts an operand for arithmetic. Blank becomes the default TDecimal, which SUM also
    // starts from; true and false become 1 and 0; text must parse as a decimal; a date always
    // fails.
    static TDecimal Number(const TReportExpr &e, const TReportValue &v) {
        switch (v.K) {
        case TReportValue::Null:
            return {};
        case TReportValue::Number:
            return v.N;
        case TReportValue::Bool:
            return TDecimal::FromInt(v.B ? 1 : 0);
        case TReportValue::Text: {
            if (v.S.trimmed().isEmpty())
                return {};
            const auto d = TDecimal::Parse(v.S);
            if (!d)
                Error(e, QStringLiteral("“%1”不是数值，不能参与计算").arg(v.S));
            return *d;
        }
        case TReportValue::DateTime:
            break;
        }
        Error(e, QStringLiteral("日期“%1”不能参与计算").arg(v.Display()));
    }

    // Used by IIF: null, zero, empty text, false and an invalid date are false, and everything
    // else is true.
    static bool Truth(const TReportValue &v) {
        switch (v.K) {
        case TReportValue::Null:
            return false;
        case TReportValue::Number:
            return !v.N.IsZero();
        case TReportValue::Text:
            return !v.S.isEmpty();
        case TReportValue::Bool:
            return v.B;
        case TReportValue::DateTime:
            return v.D.isValid();
        }
        return false;
    }

    // Case-insensitive; when the input's data set has no name, the standard name is matched
    // instead.
    bool IsMaster(const QString &name) const {
        return name.compare(FIn.Master.Name.isEmpty() ? ReportMasterName : FIn.Master.Name,
                            Qt::CaseInsensitive) == 0;
    }
    bool IsDetail(const QString &name) const {
        return name.compare(FIn.Detail.Name.isEmpty() ? ReportDetailName : FIn.Detail.Name,
                            Qt::CaseInsensitive) == 0;
    }

    // The sum of a detail column; nothing when it holds anything but numbers or nothing at all.
    std::optional<TDecimal> ColumnSum(int col) const {
        const QStringList &chosen = FIn.Detail.SumColumns;
        // With SumChosenOnly set, or any column listed, only listed columns are summed; an empty
        // list with SumChosenOnly yields no sums at all.
        if ((FIn.Detail.SumChosenOnly || !chosen.isEmpty()) &&
            !chosen.contains(FIn.Detail.Columns[col], Qt::CaseInsensitive))
            return std::nullopt;
        if (!NumericColumn(col))
            return std::nullopt;
        TDecimal sum;
        for (const QVariantList &row : FIn.Detail.Rows)
            sum += TReportValue::FromData(row.value(col)).N;
        return sum;
    }

    // True only when every value is null or a number and at least one is a number; an empty or
    // all-null column is not numeric, so its Sum is blank and its Align is left.
    bool NumericColumn(int col) const {
        bool any = false;
        for (const QVariantList &row : FIn.Detail.Rows) {
            const TReportValue v = TReportValue::FromData(row.value(col));
            if (v.K != TReportValue::Null && v.K != TReportValue::Number)
                return false;
            any = any || v.K == TReportValue::Number;
        }
        return any;
    }

    // The pseudo data set Column is valid only while a column band runs: Title, Sum and Align need
    // just the column, while Value also needs a detail row.
    TReportValue ColumnField(const TReportExpr &e, const TContext &ctx) const {
        const QString what = e.Column.toLower();
        if (ctx.Column < 0)
            Error(e, QStringLiteral("Column.%1 只能用在 data-band=\"columns\" 或 \"columnsums\" 的单元格内")
                         .arg(e.Column));
        if (what == QLatin1String("title"))
            return TReportValue::Str(FIn.Detail.Columns[ctx.Column]);
        if (what == QLatin1String("value")) {
            // A padding line has no row, so Value is blank there rather than an error.
            if (ctx.Pad)
                return {};
            if (ctx.Row < 0)
                Error(e, QStringLiteral("Column.Value 只能用在明细区（data-band=\"detail\"）之内"));
            return TReportValue::FromData(FIn.Detail.Rows[ctx.Row].value(ctx.Column));
        }
        if (what == QLatin1String("sum")) {
            const auto sum = ColumnSum(ctx.Column);
            return sum ? TReportValue::Num(*sum) : TReportValue();
        }
        if (what == QLatin1String("align"))
            return TReportValue::Str(NumericColumn(ctx.Column) ? QStringLiteral("right")
                                                               : QStringLiteral("left"));
        Error(e, QStringLiteral("Column 没有“%1”，可用 Title、Value、Sum、Align").arg(e.Column));
    }

    TReportValue Field(const TReportExpr &e, const TContext &ctx) const {
        // Checked first, so a data set that happens to be named Column cannot be reached as a
        // field.
        if (e.Text.compare(QLatin1String("Column"), Qt::CaseInsensitive) == 0)
            return ColumnField(e, ctx);
        const bool master = IsMaster(e.Text);
        if (!master && !IsDetail(e.Text))
            Error(e, QStringLiteral("未知的数据集“%1”（可用 %2、%3）")
                         .arg(e.Text, FIn.Master.Name.isEmpty() ? ReportMasterName : FIn.Master.Name,
                              FIn.Detail.Name.isEmpty() ? ReportDetailName : FIn.Detail.Name));
        const TReportDataSet &ds = master ? FIn.Master : FIn.Detail;
        const int col = ds.ColumnIndex(e.Column);
        if (col < 0)
            Error(e, QStringLiteral("数据集“%1”中没有字段“%2”").arg(e.Text, e.Column));
        // A master field always reads the first row, in any band; with no rows it is blank.
        if (master)
            return ds.Rows.isEmpty() ? TReportValue() : TReportValue::FromData(ds.Rows.first().value(col));
        if (ctx.Pad)
            return {};
        // Outside a detail band or SUM there is no current row.
        if (ctx.Row < 0)
            Error(
                e,
                QStringLiteral("“%1”的字段只能用在明细区（data-band=\"detail\"）或 SUM() 之内").arg(e.Text));
        return TReportValue::FromData(ds.Rows[ctx.Row].value(col));
    }

    TReportValue Variable(const TReportExpr &e, const TContext &ctx) const {
        // Line is resolved before the input's variables, so a variable of that name is never
        // consulted.
        if (e.Text.compare(QLatin1String("Line"), Qt::CaseInsensitive) == 0) {
            if (ctx.Line <= 0)
                Error(e, QStringLiteral("Line 只能用在 detail 或 pad 区域之内"));
            return TReportValue::Num(TDecimal::FromInt(ctx.Line));
        }
        for (const TReportVariable &v : FIn.Variables)
            if (v.Name.compare(e.Text, Qt::CaseInsensitive) == 0)
                return TReportValue::FromData(v.Value);
        Error(e, QStringLiteral("未知的变量“%1”").arg(e.Text));
    }

    TReportValue Call(const TReportExpr &e, const TContext &ctx) const {
        const QString &f = e.Text;
        if (f == QLatin1String("IIF"))
            return Truth(Eval(*e.Args[0], ctx)) ? Eval(*e.Args[1], ctx) : Eval(*e.Args[2], ctx);
        if (f == QLatin1String("SUM")) {
            // SUM supplies its own rows. The argument is evaluated once per detail row with Row
            // and Line set and Pad cleared, which is how detail fields work in a footer. Each
            // result goes through Number, so text that is not a number fails.
            TContext row = ctx;
            row.Pad = false;
            TDecimal sum;
            for (int r = 0; r < FIn.Detail.Rows.size(); ++r) {
                row.Row = r;
                row.Line = r + 1;
                sum += Number(e, Eval(*e.Args[0], row));
            }
            return TReportValue::Num(sum);
        }
        if (f == QLatin1String("COUNT")) {
            // The parser lets only a bare name through, so Text is the data set name.
            const QString &ds = e.Args[0]->Text;
            if (IsMaster(ds))
                return TReportValue::Num(TDecimal::FromInt(FIn.Master.Rows.size()));
            if (IsDetail(ds))
                return TReportValue::Num(TDecimal::FromInt(FIn.Detail.Rows.size()));
            Error(e, QStringLiteral("未知的数据集“%1”").arg(ds));
        }
        if (f == QLatin1String("TODAY"))
            return TReportValue::Str(FormatDate(TClock::Today()));
        const TReportValue a = Eval(*e.Args[0], ctx);
        if (f == QLatin1String("SMALLTOBIG"))
            return TReportValue::Str(SmallToBig(Number(e, a)));
        if (f == QLatin1String("DATE")) {
            if (a.IsBlank())
                return TReportValue::Str({});
            // A date value is used as it is; anything else goes through TDialect::ToDateTime as
            // its displayed text.
            const QDateTime dt = a.K == TReportValue::DateTime ? a.D : TDialect::ToDateTime(a.Display());
            if (!dt.isValid())
                Error(e, QStringLiteral("Date() 的参数“%1”不是日期").arg(a.Display()));
            return TReportValue::Str(FormatDate(dt.date()));
        }
        if (f == QLatin1String("FMT")) {
            const TDecimal places = Number(e, Eval(*e.Args[1], ctx));
            // The place count must be a whole number from 0 to 8. For example, 2 passes, while 2.5
            // fails because its raw value is not a multiple of Scale.
            if (places.Raw() % TDecimal::Scale != 0 || places < TDecimal() || places > TDecimal::FromInt(8))
                Error(e, QStringLiteral("Fmt() 的小数位数应是 0 到 8 的整数"));
            if (a.IsBlank())
                return TReportValue::Str({});
            return TReportValue::Str(Number(e, a).ToString(int(places.Raw() / TDecimal::Scale)));
        }
        Error(e, QStringLiteral("未知的函数 %1").arg(f));
    }

    static TReportValue Compare(const QString &op, const TReportValue &a, const TReportValue &b) {
        int cmp = 0;
        const auto numeric = [](const TReportValue &v) {
            return v.K == TReportValue::Number || v.K == TReportValue::Null ||
                   (v.K == TReportValue::Text && TDecimal::Parse(v.S).has_value());
        };
        // Numeric comparison needs one side to be a number and the other a number, a null or text
        // that TDecimal parses. For example, 5 against the text 10 gives 5 < 10.
        if ((a.K == TReportValue::Number || b.K == TReportValue::Number) && numeric(a) && numeric(b)) {
            const TDecimal x = a.K == TReportValue::Text ? *TDecimal::Parse(a.S) : a.N;
            const TDecimal y = b.K == TReportValue::Text ? *TDecimal::Parse(b.S) : b.N;
            cmp = x < y ? -1 : (x > y ? 1 : 0);
        } else if (a.K == TReportValue::DateTime && b.K == TReportValue::DateTime) {
            cmp = a.D < b.D ? -1 : (a.D > b.D ? 1 : 0);
        } else {
            // Otherwise the displayed texts are compared character by character and
            // case-sensitively, so the texts 10 and 5 give 10 < 5.
            cmp = a.Display().compare(b.Display());
        }
        if (op == QLatin1String("="))
            return TReportValue::Truth(cmp == 0);
        if (op == QLatin1String("<>"))
            return TReportValue::Truth(cmp != 0);
        if (op == QLatin1String("<"))
            return TReportValue::Truth(cmp < 0);
        if (op == QLatin1String(">"))
            return TReportValue::Truth(cmp > 0);
        if (op == QLatin1String("<="))
            return TReportValue::Truth(cmp <= 0);
        return TReportValue::Truth(cmp >= 0);
    }

    TReportValue Eval(const TReportExpr &e, const TContext &ctx) const {
        switch (e.Kind) {
        case TReportExprKind::Number:
            return TReportValue::Num(e.Number);
        case TReportExprKind::Text:
            return TReportValue::Str(e.Text);
        case TReportExprKind::Variable:
            return Variable(e, ctx);
        case TReportExprKind::Field:
            return Field(e, ctx);
        case TReportExprKind::Call:
            return Call(e, ctx);
        case TReportExprKind::Negate:
            return TReportValue::Num(-Number(e, Eval(*e.Args[0], ctx)));
        case TReportExprKind::Binary:
            break;
        }
        // Both operands are evaluated before the operator is examined, so a fault on either side
        // surfaces for every operator.
        const TReportValue a = Eval(*e.Args[0], ctx);
        const TReportValue b = Eval(*e.Args[1], ctx);
        const QString &op = e.Text;
        if (op == QLatin1String("&"))
            return TReportValue::Str(a.Display() + b.Display());
        if (op == QLatin1String("+"))
            return TReportValue::Num(Number(e, a) + Number(e, b));
        if (op == QLatin1String("-"))
            return TReportValue::Num(Number(e, a) - Number(e, b));
        if (op == QLatin1String("*"))
            return TReportValue::Num(Number(e, a) * Number(e, b));
        if (op == QLatin1String("/")) {
            const TDecimal d = Number(e, b);
            // Nothing to show rather than a made-up number: a unit price of a line without quantity.
            return d.IsZero() ? TReportValue() : TReportValue::Num(Number(e, a) / d);
        }
        return Compare(op, a, b);
    }

    const TReportInput &FIn;
};

} // namespace

void Fill(const QList<TReportNode> &nodes, const TReportInput &input, QString &out) {
    TFiller(input).Nodes(nodes, TContext{&input}, out);
}

} // namespace TReportFiller
