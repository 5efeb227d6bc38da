/*
 * Turns the text between a template's square brackets into a tree of TReportExpr nodes by
 * recursive descent, with one method per precedence level. The levels run from comparison to &,
 * then + and -, then * and /, then unary minus, then literals, names, fields, calls and brackets.
 * Every node records the template line and the whole bracket text so the filler can name them in
 * its messages. Nesting depth and node count are capped, and any fault throws TReportError.
 * TReportExpr::Parse builds a new parser for each expression, so no state carries over between
 * brackets.
 */
#include "TReportExpr.h"

#include "TReportError.h"

namespace {

// QChar::isLetter accepts letters of any script, so a name such as 从表 is an identifier, while a
// digit cannot start one.
bool IsIdentStart(QChar c) {
    return c.isLetter() || c == QLatin1Char('_');
}
bool IsIdentChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

struct TFunction {
    const char *Name;
    int Args;
};
// The names in upper case, each with the exact argument count that Call demands; a name not listed
// here fails while the template is read.
const TFunction Functions[] = {{"SMALLTOBIG", 1}, {"SUM", 1}, {"COUNT", 1}, {"FMT", 2},
                               {"DATE", 1},       {"IIF", 3}, {"TODAY", 0}};

class TExprParser {
public:
    TExprParser(const QString &text, int line) : FText(text), FLine(line) {}

    // A template is a file anyone may hand over: the parser and the filler recurse along the
    // expression, so its nesting and its size are bounded well below what the stack and the
    // user's patience take.
    static constexpr int MaxDepth = 64;
    static constexpr int MaxNodes = 2000;

    TReportExprPtr Parse() {
        SkipBlanks();
        if (AtEnd())
            TReportError::AtLine(FLine, QStringLiteral("空的表达式 []（字面的方括号请写成 [[ 和 ]]）"));
        // MaxNodes * 8 caps the raw text at 16000 characters, checked before any recursion.
        if (FText.size() > MaxNodes * 8)
            TReportError::AtLine(
                FLine, QStringLiteral("表达式太长（%1 个字符），请拆成几个较短的表达式。").arg(FText.size()));
        TReportExprPtr e = Comparison();
        SkipBlanks();
        // Comparison stops at the first thing it cannot continue with, so leftovers such as the
        // second = in a=b=c, or a stray ), end up here.
        if (!AtEnd())
            Error(QStringLiteral("“%1”处无法识别").arg(FText.mid(FPos)));
        return e;
    }

private:
    [[noreturn]] void Error(const QString &what) const {
        TReportError::AtLine(FLine, QStringLiteral("表达式 [%1] 有误：%2").arg(FText, what));
    }
    bool AtEnd() const { return FPos >= FText.size(); }
    QChar Peek(qsizetype ahead = 0) const {
        return FPos + ahead < FText.size() ? FText[FPos + ahead] : QChar();
    }
    void SkipBlanks() {
        while (!AtEnd() && FText[FPos].isSpace())
            ++FPos;
    }
    // A prefix test after skipping blanks, consuming only on a match; longer operators must
    // therefore be tried before their shorter heads.
    bool Take(const QString &op) {
        SkipBlanks();
        if (FText.mid(FPos, op.size()) != op)
            return false;
        FPos += op.size();
        return true;
    }
    std::shared_ptr<TReportExpr> Node(TReportExprKind kind, const QString &text = {},
                                      QList<TReportExprPtr> args = {}) {
        // Every node counts, leaves included, so a+b uses three of the 2000.
        if (++FNodes > MaxNodes)
            TReportError::AtLine(
                FLine, QStringLiteral("表达式太长（超过 %1 项），请拆成几个较短的表达式。").arg(MaxNodes));
        auto e = std::make_shared<TReportExpr>();
        e->Kind = kind;
        e->Line = FLine;
        e->Source = FText;
        e->Text = text;
        e->Args = std::move(args);
        return e;
    }

    // One level of brackets, function arguments or signs.
    struct TLevel {
        // Depth is raised on construction and lowered in the destructor, so it is restored even
        // when a nested parse throws.
        explicit TLevel(TExprParser &p) : P(p) {
            if (++P.FDepth > MaxDepth)
                TReportError::AtLine(
                    P.FLine, QStringLiteral("表达式嵌套太深（括号或负号超过 %1 层）。").arg(MaxDepth));
        }
        ~TLevel() { --P.FDepth; }
        TExprParser &P;
    };

    // Entered from Parse, from each bracket and from each function argument, so each of these
    // costs one level of depth.
    TReportExprPtr Comparison() {
        TLevel level(*this);
        TReportExprPtr left = Concat();
        // <= and >= come before < and > so that a<=b is not read as a<b with =b left over. Only
        // one comparison is taken per level, so a second one must be bracketed.
        for (const char *op : {"<=", ">=", "<>", "=", "<", ">"}) {
            if (Take(QLatin1String(op)))
                return Node(TReportExprKind::Binary, QLatin1String(op), {left, Concat()});
        }
        return left;
    }
    // Binds looser than + and -, so 'No. ' & a + 1 joins the text with the sum; repeated & groups
    // from the left.
    TReportExprPtr Concat() {
        TReportExprPtr e = Additive();
        while (Take(QStringLiteral("&")))
            e = Node(TReportExprKind::Binary, QStringLiteral("&"), {e, Additive()});
        return e;
    }
    TReportExprPtr Additive() {
        TReportExprPtr e = Term();
        for (;;) {
            if (Take(QStringLiteral("+")))
                e = Node(TReportExprKind::Binary, QStringLiteral("+"), {e, Term()});
            else if (Take(QStringLiteral("-")))
                e = Node(TReportExprKind::Binary, QStringLiteral("-"), {e, Term()});
            else
                return e;
        }
    }
    TReportExprPtr Term() {
        TReportExprPtr e = Unary();
        for (;;) {
            if (Take(QStringLiteral("*")))
                e = Node(TReportExprKind::Binary, QStringLiteral("*"), {e, Unary()});
            else if (Take(QStringLiteral("/")))
                e = Node(TReportExprKind::Binary, QStringLiteral("/"), {e, Unary()});
            else
                return e;
        }
    }
    // Each minus is its own level and its own Negate node, so --5 nests two of them.
    TReportExprPtr Unary() {
        if (Take(QStringLiteral("-"))) {
            TLevel level(*this);
            return Node(TReportExprKind::Negate, {}, {Unary()});
        }
        return Primary();
    }
    TReportExprPtr Primary() {
        SkipBlanks();
        if (AtEnd())
            Error(QStringLiteral("表达式不完整"));
        const QChar c = Peek();
        // Only ASCII digits start a number; other digits are neither numbers nor identifier starts
        // and fail as an unknown character.
        if (c.isDigit() && c.unicode() < 128)
            return NumberLiteral();
        if (c == QLatin1Char('\''))
            return TextLiteral();
        if (c == QLatin1Char('(')) {
            ++FPos;
            TReportExprPtr e = Comparison();
            if (!Take(QStringLiteral(")")))
                Error(QStringLiteral("括号不配对，缺少 )"));
            return e;
        }
        if (IsIdentStart(c))
            return Name();
        Error(QStringLiteral("无法识别的字符“%1”").arg(c));
    }
    // Takes digits and dots greedily and leaves validation to TDecimal::Parse, so 1.2.3 is
    // consumed whole and then rejected.
    TReportExprPtr NumberLiteral() {
        const qsizetype from = FPos;
        while (!AtEnd() && ((Peek().isDigit() && Peek().unicode() < 128) || Peek() == QLatin1Char('.')))
            ++FPos;
        const QString text = FText.mid(from, FPos - from);
        const auto d = TDecimal::Parse(text);
        if (!d)
            Error(QStringLiteral("“%1”不是有效的数字").arg(text));
        auto e = Node(TReportExprKind::Number);
        e->Number = *d;
        return e;
    }
    // Reads up to the closing quote, with a doubled quote standing for one: 'it''s' yields it's.
    TReportExprPtr TextLiteral() {
        QString s;
        ++FPos;
        for (;;) {
            if (AtEnd())
                Error(QStringLiteral("文字缺少结束的单引号 '"));
            const QChar c = FText[FPos++];
            if (c != QLatin1Char('\'')) {
                s += c;
                continue;
            }
            if (Peek() != QLatin1Char('\''))
                break;
            s += c; // '' stands for one quote
            ++FPos;
        }
        return Node(TReportExprKind::Text, s);
    }
    QString Identifier() {
        const qsizetype from = FPos;
        while (!AtEnd() && IsIdentChar(Peek()))
            ++FPos;
        return FText.mid(from, FPos - from);
    }
    // After the name, and after optional blanks, a ( makes a call, a . makes a field of the data
    // set of that name, and anything else makes a variable.
    TReportExprPtr Name() {
        const QString name = Identifier();
        SkipBlanks();
        if (Peek() == QLatin1Char('('))
            return Call(name);
        if (Peek() != QLatin1Char('.'))
            return Node(TReportExprKind::Variable, name);
        ++FPos;
        SkipBlanks();
        QString column;
        // A double-quoted column may hold characters an identifier cannot, e.g. Detail."unit
        // price" gives the column unit price; a double quote inside cannot be written.
        if (Peek() == QLatin1Char('"')) {
            const qsizetype close = FText.indexOf(QLatin1Char('"'), FPos + 1);
            if (close < 0)
                Error(QStringLiteral("字段名缺少结束的双引号 \""));
            column = FText.mid(FPos + 1, close - FPos - 1);
            FPos = close + 1;
        } else {
            column = Identifier();
        }
        if (column.isEmpty())
            Error(QStringLiteral("“%1.”后缺少字段名").arg(name));
        auto e = Node(TReportExprKind::Field, name);
        e->Column = column;
        return e;
    }
    TReportExprPtr Call(const QString &name) {
        // Lookup ignores case; the node stores the upper-case form, which is what the filler
        // compares against.
        const QString upper = name.toUpper();
        const TFunction *fn = nullptr;
        for (const TFunction &f : Functions)
            if (upper == QLatin1String(f.Name))
                fn = &f;
        if (!fn)
            Error(QStringLiteral("未知的函数 %1").arg(name));
        ++FPos; // "("
        QList<TReportExprPtr> args;
        // An immediate ) means no arguments, as for TODAY(); otherwise the arguments are
        // comma-separated, each a full comparison.
        if (!Take(QStringLiteral(")"))) {
            do
                args << Comparison();
            while (Take(QStringLiteral(",")));
            if (!Take(QStringLiteral(")")))
                Error(QStringLiteral("函数 %1 的参数缺少结束的 )").arg(name));
        }
        if (args.size() != fn->Args)
            Error(QStringLiteral("函数 %1 需要 %2 个参数，这里给了 %3 个")
                      .arg(name)
                      .arg(fn->Args)
                      .arg(args.size()));
        // The filler reads COUNT's argument only as a data set name, so anything but a bare name
        // is rejected now.
        if (upper == QLatin1String("COUNT") && args[0]->Kind != TReportExprKind::Variable)
            Error(QStringLiteral("COUNT 的参数应是数据集的名称，如 COUNT(从表)"));
        return Node(TReportExprKind::Call, upper, args);
    }

    QString FText;
    int FLine;
    qsizetype FPos = 0;
    int FDepth = 0;
    int FNodes = 0;
};

} // namespace

TReportExprPtr TReportExpr::Parse(const QString &text, int line) {
    return TExprParser(text, line).Parse();
}
