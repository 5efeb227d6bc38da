#include "TReportTemplate.h"

#include "../datastore/Common.h"
#include "../datastore/TDecimal.h"
#include "../datastore/TDialect.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <optional>
#include "../datastore/TClock.h"

// The template is read in three steps. The text is cut into HTML tags and runs of text (comments
// are dropped; an expression in square brackets is taken whole, so a "<" inside it never starts a
// tag). The tags marked with data-band are matched with their end tags into bands. Every tag and
// run of text is then split into literal pieces and parsed expressions. Everything that can be
// checked without data is checked here, so a broken template fails when it is loaded; fields and
// variables are looked up when the report is filled.

namespace ReportTemplateDetail {

struct TExpr;
using TExprPtr = std::shared_ptr<const TExpr>;

enum class TExprKind { Number, Text, Variable, Field, Call, Negate, Binary };

struct TExpr {
    TExprKind Kind = TExprKind::Number;
    int Line = 0;
    QString Source; // the whole bracket, for messages
    TDecimal Number;
    QString Text;   // text literal, variable, data set, function (upper case) or operator
    QString Column; // the column of a field
    QList<TExprPtr> Args;
};

enum class TBandKind { Detail, Pad, Columns, ColumnSums };

struct TNode {
    enum Kind { Literal, Expression, Repeat } K = Literal;
    QString Text;
    TExprPtr Expr;
    TBandKind Band = TBandKind::Detail;
    QList<TNode> Children;
};

} // namespace ReportTemplateDetail

using namespace ReportTemplateDetail;

struct TReportTemplate::TData {
    QString Source;
    TPageSetup Page;
    QList<TNode> Nodes;
};

namespace {

[[noreturn]] void Fail(int line, const QString &text) {
    if (line > 0)
        throw TReportError(QStringLiteral("报表模板第 %1 行：%2").arg(line).arg(text));
    throw TReportError(text);
}

int LinesIn(const QString &text, qsizetype from, qsizetype to) {
    int n = 0;
    for (qsizetype i = from; i < to && i < text.size(); ++i)
        if (text[i] == QLatin1Char('\n'))
            ++n;
    return n;
}

bool IsIdentStart(QChar c) {
    return c.isLetter() || c == QLatin1Char('_');
}
bool IsIdentChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// The end of the expression that opens at text[open] ("["): the index of its "]", quotes inside
// it respected. Fails on a "[" inside it or a missing "]".
qsizetype ExpressionEnd(const QString &text, qsizetype open, int line) {
    QChar quote;
    for (qsizetype k = open + 1; k < text.size(); ++k) {
        const QChar c = text[k];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char(']')) {
            return k;
        } else if (c == QLatin1Char('[')) {
            Fail(line + LinesIn(text, open, k),
                 QStringLiteral("方括号不配对：表达式“%1”中又出现了 [（字面的方括号请写成 [[ 和 ]]）")
                     .arg(text.mid(open, k - open + 1)));
        }
    }
    if (!quote.isNull())
        Fail(line,
             QStringLiteral("表达式“%1”中的引号 %2 没有结束").arg(text.mid(open, 40).simplified(), quote));
    Fail(line, QStringLiteral("方括号不配对：“%1”缺少结束的 ]").arg(text.mid(open, 40).simplified()));
}

// ---- values ----

struct TValue {
    enum Kind { Null, Number, Text, Bool, DateTime } K = Null;
    TDecimal N;
    QString S;
    bool B = false;
    QDateTime D;

    static TValue Num(const TDecimal &d) {
        TValue v;
        v.K = Number;
        v.N = d;
        return v;
    }
    static TValue Str(const QString &s) {
        TValue v;
        v.K = Text;
        v.S = s;
        return v;
    }
    static TValue Truth(bool b) {
        TValue v;
        v.K = Bool;
        v.B = b;
        return v;
    }
};

TValue FromData(const QVariant &v) {
    if (!v.isValid() || v.isNull())
        return {};
    if (v.metaType() == QMetaType::fromType<TDecimal>())
        return TValue::Num(v.value<TDecimal>());
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return TValue::Num(TDecimal::FromVariant(v));
    case QMetaType::Bool:
        return TValue::Truth(v.toBool());
    case QMetaType::QDate:
    case QMetaType::QDateTime: {
        TValue r;
        r.K = TValue::DateTime;
        r.D = TDialect::ToDateTime(v);
        return r;
    }
    default:
        return TValue::Str(v.toString());
    }
}

QString Display(const TValue &v) {
    switch (v.K) {
    case TValue::Null:
        return {};
    case TValue::Number:
        return v.N.ToPlainText();
    case TValue::Text:
        return v.S;
    case TValue::Bool:
        return v.B ? QStringLiteral("是") : QStringLiteral("否");
    case TValue::DateTime:
        return v.D.time() == QTime(0, 0) ? FormatDate(v.D.date()) : FormatDateTime(v.D);
    }
    return {};
}

bool IsBlank(const TValue &v) {
    return v.K == TValue::Null || (v.K == TValue::Text && v.S.trimmed().isEmpty());
}

// ---- expressions ----

struct TFunction {
    const char *Name;
    int Args;
};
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

    TExprPtr Parse() {
        SkipBlanks();
        if (AtEnd())
            Fail(FLine, QStringLiteral("空的表达式 []（字面的方括号请写成 [[ 和 ]]）"));
        if (FText.size() > MaxNodes * 8)
            Fail(FLine, QStringLiteral("表达式太长（%1 个字符），请拆成几个较短的表达式。").arg(FText.size()));
        TExprPtr e = Comparison();
        SkipBlanks();
        if (!AtEnd())
            Error(QStringLiteral("“%1”处无法识别").arg(FText.mid(FPos)));
        return e;
    }

private:
    [[noreturn]] void Error(const QString &what) const {
        Fail(FLine, QStringLiteral("表达式 [%1] 有误：%2").arg(FText, what));
    }
    bool AtEnd() const { return FPos >= FText.size(); }
    QChar Peek(qsizetype ahead = 0) const {
        return FPos + ahead < FText.size() ? FText[FPos + ahead] : QChar();
    }
    void SkipBlanks() {
        while (!AtEnd() && FText[FPos].isSpace())
            ++FPos;
    }
    bool Take(const QString &op) {
        SkipBlanks();
        if (FText.mid(FPos, op.size()) != op)
            return false;
        FPos += op.size();
        return true;
    }
    std::shared_ptr<TExpr> Node(TExprKind kind, const QString &text = {}, QList<TExprPtr> args = {}) {
        if (++FNodes > MaxNodes)
            Fail(FLine, QStringLiteral("表达式太长（超过 %1 项），请拆成几个较短的表达式。").arg(MaxNodes));
        auto e = std::make_shared<TExpr>();
        e->Kind = kind;
        e->Line = FLine;
        e->Source = FText;
        e->Text = text;
        e->Args = std::move(args);
        return e;
    }

    // One level of brackets, function arguments or signs.
    struct TLevel {
        explicit TLevel(TExprParser &p) : P(p) {
            if (++P.FDepth > MaxDepth)
                Fail(P.FLine, QStringLiteral("表达式嵌套太深（括号或负号超过 %1 层）。").arg(MaxDepth));
        }
        ~TLevel() { --P.FDepth; }
        TExprParser &P;
    };

    TExprPtr Comparison() {
        TLevel level(*this);
        TExprPtr left = Concat();
        for (const char *op : {"<=", ">=", "<>", "=", "<", ">"}) {
            if (Take(QLatin1String(op)))
                return Node(TExprKind::Binary, QLatin1String(op), {left, Concat()});
        }
        return left;
    }
    TExprPtr Concat() {
        TExprPtr e = Additive();
        while (Take(QStringLiteral("&")))
            e = Node(TExprKind::Binary, QStringLiteral("&"), {e, Additive()});
        return e;
    }
    TExprPtr Additive() {
        TExprPtr e = Term();
        for (;;) {
            if (Take(QStringLiteral("+")))
                e = Node(TExprKind::Binary, QStringLiteral("+"), {e, Term()});
            else if (Take(QStringLiteral("-")))
                e = Node(TExprKind::Binary, QStringLiteral("-"), {e, Term()});
            else
                return e;
        }
    }
    TExprPtr Term() {
        TExprPtr e = Unary();
        for (;;) {
            if (Take(QStringLiteral("*")))
                e = Node(TExprKind::Binary, QStringLiteral("*"), {e, Unary()});
            else if (Take(QStringLiteral("/")))
                e = Node(TExprKind::Binary, QStringLiteral("/"), {e, Unary()});
            else
                return e;
        }
    }
    TExprPtr Unary() {
        if (Take(QStringLiteral("-"))) {
            TLevel level(*this);
            return Node(TExprKind::Negate, {}, {Unary()});
        }
        return Primary();
    }
    TExprPtr Primary() {
        SkipBlanks();
        if (AtEnd())
            Error(QStringLiteral("表达式不完整"));
        const QChar c = Peek();
        if (c.isDigit() && c.unicode() < 128)
            return NumberLiteral();
        if (c == QLatin1Char('\''))
            return TextLiteral();
        if (c == QLatin1Char('(')) {
            ++FPos;
            TExprPtr e = Comparison();
            if (!Take(QStringLiteral(")")))
                Error(QStringLiteral("括号不配对，缺少 )"));
            return e;
        }
        if (IsIdentStart(c))
            return Name();
        Error(QStringLiteral("无法识别的字符“%1”").arg(c));
    }
    TExprPtr NumberLiteral() {
        const qsizetype from = FPos;
        while (!AtEnd() && ((Peek().isDigit() && Peek().unicode() < 128) || Peek() == QLatin1Char('.')))
            ++FPos;
        const QString text = FText.mid(from, FPos - from);
        const auto d = TDecimal::Parse(text);
        if (!d)
            Error(QStringLiteral("“%1”不是有效的数字").arg(text));
        auto e = Node(TExprKind::Number);
        e->Number = *d;
        return e;
    }
    TExprPtr TextLiteral() {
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
        return Node(TExprKind::Text, s);
    }
    QString Identifier() {
        const qsizetype from = FPos;
        while (!AtEnd() && IsIdentChar(Peek()))
            ++FPos;
        return FText.mid(from, FPos - from);
    }
    TExprPtr Name() {
        const QString name = Identifier();
        SkipBlanks();
        if (Peek() == QLatin1Char('('))
            return Call(name);
        if (Peek() != QLatin1Char('.'))
            return Node(TExprKind::Variable, name);
        ++FPos;
        SkipBlanks();
        QString column;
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
        auto e = Node(TExprKind::Field, name);
        e->Column = column;
        return e;
    }
    TExprPtr Call(const QString &name) {
        const QString upper = name.toUpper();
        const TFunction *fn = nullptr;
        for (const TFunction &f : Functions)
            if (upper == QLatin1String(f.Name))
                fn = &f;
        if (!fn)
            Error(QStringLiteral("未知的函数 %1").arg(name));
        ++FPos; // "("
        QList<TExprPtr> args;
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
        if (upper == QLatin1String("COUNT") && args[0]->Kind != TExprKind::Variable)
            Error(QStringLiteral("COUNT 的参数应是数据集的名称，如 COUNT(从表)"));
        return Node(TExprKind::Call, upper, args);
    }

    QString FText;
    int FLine;
    qsizetype FPos = 0;
    int FDepth = 0;
    int FNodes = 0;
};

// ---- the HTML structure ----

struct TToken {
    bool IsTag = false;
    QString Raw;
    int Line = 1;
    QString Name; // tag name, lower case
    bool End = false;
    bool SelfClosing = false;
    QString Band;        // the value of data-band; empty when the tag has none
    QString WithoutBand; // the tag without its data-band attribute
    QString MetaName;    // <meta name="...">
    QString MetaContent;
};

bool IsVoid(const QString &name) {
    static const QStringList voids = {"area",  "base", "br",   "col",   "embed",  "hr",    "img",
                                      "input", "link", "meta", "param", "source", "track", "wbr"};
    return voids.contains(name);
}

QString DecodeEntities(QString s) {
    s.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    s.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    s.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    s.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    s.replace(QStringLiteral("&#39;"), QStringLiteral("'"));
    s.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return s;
}

void ReadTag(TToken &t) {
    static const QRegularExpression nameRx(QStringLiteral("^<(/?)\\s*([A-Za-z!][A-Za-z0-9-]*)"));
    static const QRegularExpression attrRx(QStringLiteral(
        "\\s+([A-Za-z_:][-A-Za-z0-9_:.]*)(?:\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s\"'>]+)))?"));
    const QRegularExpressionMatch m = nameRx.match(t.Raw);
    t.End = !m.captured(1).isEmpty();
    t.Name = m.captured(2).toLower();
    t.SelfClosing = t.Raw.endsWith(QStringLiteral("/>"));
    t.WithoutBand = t.Raw;
    if (t.End)
        return;
    auto it = attrRx.globalMatch(t.Raw, m.capturedEnd(0));
    while (it.hasNext()) {
        const QRegularExpressionMatch a = it.next();
        const QString name = a.captured(1).toLower();
        QString value = a.captured(2);
        if (value.isNull())
            value = a.captured(3);
        if (value.isNull())
            value = a.captured(4);
        if (name == QLatin1String("data-band")) {
            t.Band = value.trimmed().toLower();
            if (t.Band.isEmpty())
                Fail(t.Line, QStringLiteral("<%1> 的 data-band 没有给出区域类型").arg(t.Name));
            t.WithoutBand = t.Raw.left(a.capturedStart(0)) + t.Raw.mid(a.capturedEnd(0));
        } else if (t.Name == QLatin1String("meta") && name == QLatin1String("name")) {
            t.MetaName = value.trimmed().toLower();
        } else if (t.Name == QLatin1String("meta") && name == QLatin1String("content")) {
            t.MetaContent = DecodeEntities(value);
        }
    }
}

bool StartsTag(const QString &s, qsizetype i) {
    if (s[i] != QLatin1Char('<') || i + 1 >= s.size())
        return false;
    const QChar n = s[i + 1];
    return (n.isLetter() && n.unicode() < 128) || n == QLatin1Char('/') || n == QLatin1Char('!');
}

QList<TToken> Tokenize(const QString &s) {
    QList<TToken> out;
    qsizetype i = 0;
    int line = 1;
    while (i < s.size()) {
        if (s.mid(i, 4) == QLatin1String("<!--")) {
            const qsizetype end = s.indexOf(QStringLiteral("-->"), i + 4);
            if (end < 0)
                Fail(line, QStringLiteral("注释 <!-- 没有结束的 -->"));
            line += LinesIn(s, i, end);
            i = end + 3;
            continue;
        }
        TToken t;
        t.Line = line;
        qsizetype j = i;
        if (StartsTag(s, i)) {
            QChar quote;
            for (j = i + 1; j < s.size(); ++j) {
                const QChar c = s[j];
                if (!quote.isNull()) {
                    if (c == quote)
                        quote = QChar();
                } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                    quote = c;
                } else if (c == QLatin1Char('>')) {
                    break;
                }
            }
            if (j >= s.size())
                Fail(line, QStringLiteral("标签“%1”没有结束的 >").arg(s.mid(i, 30).simplified()));
            t.IsTag = true;
            t.Raw = s.mid(i, j + 1 - i);
            ReadTag(t);
            ++j;
        } else {
            while (j < s.size()) {
                if (s[j] == QLatin1Char('[')) {
                    if (j + 1 < s.size() && s[j + 1] == QLatin1Char('[')) {
                        j += 2;
                        continue;
                    }
                    j = ExpressionEnd(s, j, line + LinesIn(s, i, j)) + 1;
                    continue;
                }
                if (j > i && StartsTag(s, j))
                    break;
                ++j;
            }
            t.Raw = s.mid(i, j - i);
        }
        line += LinesIn(s, i, j);
        i = j;
        out << t;
    }
    return out;
}

// Literal pieces and expressions of one tag or run of text.
QList<TNode> Compile(const QString &raw, int line) {
    QList<TNode> out;
    QString literal;
    auto flush = [&] {
        if (literal.isEmpty())
            return;
        TNode n;
        n.Text = literal;
        out << n;
        literal.clear();
    };
    for (qsizetype i = 0; i < raw.size();) {
        const QChar c = raw[i];
        const QChar next = i + 1 < raw.size() ? raw[i + 1] : QChar();
        if (c == QLatin1Char('[')) {
            if (next == QLatin1Char('[')) {
                literal += c;
                i += 2;
                continue;
            }
            const int at = line + LinesIn(raw, 0, i);
            const qsizetype end = ExpressionEnd(raw, i, at);
            flush();
            TNode n;
            n.K = TNode::Expression;
            n.Expr = TExprParser(raw.mid(i + 1, end - i - 1), at).Parse();
            out << n;
            i = end + 1;
            continue;
        }
        if (c == QLatin1Char(']')) {
            if (next != QLatin1Char(']'))
                Fail(line + LinesIn(raw, 0, i),
                     QStringLiteral("方括号不配对：多出一个 ]（字面的方括号请写成 [[ 和 ]]）"));
            literal += c;
            i += 2;
            continue;
        }
        literal += c;
        ++i;
    }
    flush();
    return out;
}

bool ParseMm(const QString &text, double *out) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || v < 0 || v > 2000)
        return false;
    *out = v;
    return true;
}

void ReadPageSetup(const QString &content, int line, TPageSetup &page) {
    const QString where = QStringLiteral("页面设置 <meta name=\"page\"> ");
    for (const QString &item : content.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (item.trimmed().isEmpty())
            continue;
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        const QString key = item.left(eq).trimmed().toLower();
        const QString value = eq < 0 ? QString() : item.mid(eq + 1).trimmed();
        if (key == QLatin1String("size")) {
            const QString v = value.toUpper();
            if (v == QLatin1String("A4")) {
                page.SizeMm = {210, 297};
            } else if (v == QLatin1String("A5")) {
                page.SizeMm = {148, 210};
            } else if (v == QLatin1String("A3")) {
                page.SizeMm = {297, 420};
            } else {
                const QStringList wh = v.split(QRegularExpression(QStringLiteral("\\s*[X×*]\\s*")));
                double w = 0, h = 0;
                if (wh.size() != 2 || !ParseMm(wh[0], &w) || !ParseMm(wh[1], &h) || w < 20 || h < 20)
                    Fail(line, where + QStringLiteral(
                                           "的纸张“%1”无法识别，应为 A4、A5、A3 或 宽x高（毫米），如 241x140")
                                           .arg(value));
                page.SizeMm = {w, h};
            }
        } else if (key == QLatin1String("orientation")) {
            const QString v = value.toLower();
            if (v != QLatin1String("portrait") && v != QLatin1String("landscape"))
                Fail(line,
                     where + QStringLiteral("的方向“%1”无法识别，应为 portrait 或 landscape").arg(value));
            page.Landscape = v == QLatin1String("landscape");
        } else if (key == QLatin1String("margins")) {
            QList<double> mm;
            bool ok = true;
            for (const QString &p : value.split(QLatin1Char(','))) {
                double v = 0;
                ok = ok && ParseMm(p, &v);
                mm << v;
            }
            if (!ok || (mm.size() != 1 && mm.size() != 4))
                Fail(line,
                     where + QStringLiteral("的页边距“%1”无法识别，应为 左,上,右,下（毫米）").arg(value));
            page.MarginsMm = mm.size() == 1 ? QMarginsF(mm[0], mm[0], mm[0], mm[0])
                                            : QMarginsF(mm[0], mm[1], mm[2], mm[3]);
        } else {
            Fail(line, where + QStringLiteral("中有未知的设置“%1”").arg(item.trimmed()));
        }
    }
    const QSizeF sheet = page.Landscape ? page.SizeMm.transposed() : page.SizeMm;
    if (page.MarginsMm.left() + page.MarginsMm.right() >= sheet.width() - 10 ||
        page.MarginsMm.top() + page.MarginsMm.bottom() >= sheet.height() - 10)
        Fail(line, where + QStringLiteral("的页边距太大，纸上没有可打印的地方"));
}

struct TBuilder {
    const QList<TToken> &Tokens;
    TPageSetup Page;
    bool HavePage = false;
    bool HaveFooter = false;

    QList<TNode> Build(int from, int to, bool inRows, bool inColumns) {
        QList<TNode> out;
        for (int i = from; i < to; ++i) {
            const TToken &t = Tokens[i];
            if (t.IsTag && t.Name == QLatin1String("meta") &&
                (t.MetaName == QLatin1String("page") || t.MetaName == QLatin1String("footer"))) {
                Meta(t);
                continue;
            }
            if (!t.IsTag || t.End || t.Band.isEmpty()) {
                out << Compile(t.Raw, t.Line);
                continue;
            }
            const int close = Close(i, to);
            TNode band;
            band.K = TNode::Repeat;
            band.Band = Kind(t, inRows, inColumns);
            const bool rows = band.Band == TBandKind::Detail || band.Band == TBandKind::Pad;
            band.Children << Compile(t.WithoutBand, t.Line);
            band.Children << Build(i + 1, close, inRows || rows, inColumns || !rows);
            band.Children << Compile(Tokens[close].Raw, Tokens[close].Line);
            out << band;
            i = close;
        }
        return out;
    }

    TBandKind Kind(const TToken &t, bool inRows, bool inColumns) const {
        const QString tag = QStringLiteral("<%1 data-band=\"%2\">").arg(t.Name, t.Band);
        TBandKind k = TBandKind::Detail;
        if (t.Band == QLatin1String("detail"))
            k = TBandKind::Detail;
        else if (t.Band == QLatin1String("pad"))
            k = TBandKind::Pad;
        else if (t.Band == QLatin1String("columns"))
            k = TBandKind::Columns;
        else if (t.Band == QLatin1String("columnsums"))
            k = TBandKind::ColumnSums;
        else
            Fail(t.Line,
                 QStringLiteral("未知的区域类型 %1（可用 detail、pad、columns、columnsums）").arg(tag));
        const bool rows = k == TBandKind::Detail || k == TBandKind::Pad;
        if (rows && (inRows || inColumns))
            Fail(t.Line, QStringLiteral("区域 %1 不能放在另一个区域之内").arg(tag));
        if (!rows && inColumns)
            Fail(t.Line, QStringLiteral("区域 %1 不能放在另一个按列重复的区域之内").arg(tag));
        if (!rows && t.Name != QLatin1String("td") && t.Name != QLatin1String("th"))
            Fail(t.Line, QStringLiteral("区域 %1 只能用在 <td> 或 <th> 上").arg(tag));
        return k;
    }

    // The end tag that closes the band opened at Tokens[open], same-named tags nested inside
    // counted.
    int Close(int open, int to) const {
        const TToken &t = Tokens[open];
        const QString tag = QStringLiteral("<%1 data-band=\"%2\">").arg(t.Name, t.Band);
        if (t.SelfClosing || IsVoid(t.Name))
            Fail(t.Line, QStringLiteral("区域 %1 必须是有内容和结束标签的元素").arg(tag));
        int depth = 1;
        for (int i = open + 1; i < to; ++i) {
            const TToken &c = Tokens[i];
            if (!c.IsTag || c.Name != t.Name || c.SelfClosing)
                continue;
            depth += c.End ? -1 : 1;
            if (depth == 0)
                return i;
        }
        Fail(t.Line, QStringLiteral("区域 %1 没有对应的结束标签 </%2>").arg(tag, t.Name));
    }

    void Meta(const TToken &t) {
        if (t.MetaName == QLatin1String("page")) {
            if (HavePage)
                Fail(t.Line, QStringLiteral("页面设置 <meta name=\"page\"> 出现了两次"));
            HavePage = true;
            ReadPageSetup(t.MetaContent, t.Line, Page);
        } else {
            if (HaveFooter)
                Fail(t.Line, QStringLiteral("页脚 <meta name=\"footer\"> 出现了两次"));
            HaveFooter = true;
            Page.Footer = t.MetaContent.trimmed();
        }
    }
};

// ---- filling in ----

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

    void Nodes(const QList<TNode> &nodes, const TContext &ctx, QString &out) const {
        for (const TNode &n : nodes) {
            switch (n.K) {
            case TNode::Literal:
                out += n.Text;
                break;
            case TNode::Expression:
                out += Display(Eval(*n.Expr, ctx)).toHtmlEscaped();
                break;
            case TNode::Repeat:
                Band(n, ctx, out);
                break;
            }
        }
    }

private:
    void Band(const TNode &n, const TContext &ctx, QString &out) const {
        TContext c = ctx;
        switch (n.Band) {
        case TBandKind::Detail:
            for (int r = 0; r < FIn.Detail.Rows.size(); ++r) {
                c.Row = r;
                c.Line = r + 1;
                Nodes(n.Children, c, out);
            }
            break;
        case TBandKind::Pad: {
            const int first = VariableInt(QStringLiteral("RecordCount"), int(FIn.Detail.Rows.size())) + 1;
            const int last = VariableInt(QStringLiteral("SumRow"), ReportSumRow) - 1;
            c.Row = -1;
            c.Pad = true;
            for (int line = first; line <= last; ++line) {
                c.Line = line;
                Nodes(n.Children, c, out);
            }
            break;
        }
        case TBandKind::Columns:
        case TBandKind::ColumnSums:
            for (int col = 0; col < FIn.Detail.Columns.size(); ++col) {
                c.Column = col;
                Nodes(n.Children, c, out);
            }
            break;
        }
    }

    int VariableInt(const QString &name, int fallback) const {
        for (const TReportVariable &v : FIn.Variables)
            if (v.Name.compare(name, Qt::CaseInsensitive) == 0)
                return v.Value.toInt();
        return fallback;
    }

    [[noreturn]] static void Error(const TExpr &e, const QString &what) {
        Fail(e.Line, QStringLiteral("表达式 [%1]：%2").arg(e.Source, what));
    }

    static TDecimal Number(const TExpr &e, const TValue &v) {
        switch (v.K) {
        case TValue::Null:
            return {};
        case TValue::Number:
            return v.N;
        case TValue::Bool:
            return TDecimal::FromInt(v.B ? 1 : 0);
        case TValue::Text: {
            if (v.S.trimmed().isEmpty())
                return {};
            const auto d = TDecimal::Parse(v.S);
            if (!d)
                Error(e, QStringLiteral("“%1”不是数值，不能参与计算").arg(v.S));
            return *d;
        }
        case TValue::DateTime:
            break;
        }
        Error(e, QStringLiteral("日期“%1”不能参与计算").arg(Display(v)));
    }

    static bool Truth(const TValue &v) {
        switch (v.K) {
        case TValue::Null:
            return false;
        case TValue::Number:
            return !v.N.IsZero();
        case TValue::Text:
            return !v.S.isEmpty();
        case TValue::Bool:
            return v.B;
        case TValue::DateTime:
            return v.D.isValid();
        }
        return false;
    }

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
        if ((FIn.Detail.SumChosenOnly || !chosen.isEmpty()) &&
            !chosen.contains(FIn.Detail.Columns[col], Qt::CaseInsensitive))
            return std::nullopt;
        if (!NumericColumn(col))
            return std::nullopt;
        TDecimal sum;
        for (const QVariantList &row : FIn.Detail.Rows)
            sum += FromData(row.value(col)).N;
        return sum;
    }

    bool NumericColumn(int col) const {
        bool any = false;
        for (const QVariantList &row : FIn.Detail.Rows) {
            const TValue v = FromData(row.value(col));
            if (v.K != TValue::Null && v.K != TValue::Number)
                return false;
            any = any || v.K == TValue::Number;
        }
        return any;
    }

    TValue ColumnField(const TExpr &e, const TContext &ctx) const {
        const QString what = e.Column.toLower();
        if (ctx.Column < 0)
            Error(e, QStringLiteral("Column.%1 只能用在 data-band=\"columns\" 或 \"columnsums\" 的单元格内")
                         .arg(e.Column));
        if (what == QLatin1String("title"))
            return TValue::Str(FIn.Detail.Columns[ctx.Column]);
        if (what == QLatin1String("value")) {
            if (ctx.Pad)
                return {};
            if (ctx.Row < 0)
                Error(e, QStringLiteral("Column.Value 只能用在明细区（data-band=\"detail\"）之内"));
            return FromData(FIn.Detail.Rows[ctx.Row].value(ctx.Column));
        }
        if (what == QLatin1String("sum")) {
            const auto sum = ColumnSum(ctx.Column);
            return sum ? TValue::Num(*sum) : TValue();
        }
        if (what == QLatin1String("align"))
            return TValue::Str(NumericColumn(ctx.Column) ? QStringLiteral("right") : QStringLiteral("left"));
        Error(e, QStringLiteral("Column 没有“%1”，可用 Title、Value、Sum、Align").arg(e.Column));
    }

    TValue Field(const TExpr &e, const TContext &ctx) const {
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
        if (master)
            return ds.Rows.isEmpty() ? TValue() : FromData(ds.Rows.first().value(col));
        if (ctx.Pad)
            return {};
        if (ctx.Row < 0)
            Error(
                e,
                QStringLiteral("“%1”的字段只能用在明细区（data-band=\"detail\"）或 SUM() 之内").arg(e.Text));
        return FromData(ds.Rows[ctx.Row].value(col));
    }

    TValue Variable(const TExpr &e, const TContext &ctx) const {
        if (e.Text.compare(QLatin1String("Line"), Qt::CaseInsensitive) == 0) {
            if (ctx.Line <= 0)
                Error(e, QStringLiteral("Line 只能用在 detail 或 pad 区域之内"));
            return TValue::Num(TDecimal::FromInt(ctx.Line));
        }
        for (const TReportVariable &v : FIn.Variables)
            if (v.Name.compare(e.Text, Qt::CaseInsensitive) == 0)
                return FromData(v.Value);
        Error(e, QStringLiteral("未知的变量“%1”").arg(e.Text));
    }

    TValue Call(const TExpr &e, const TContext &ctx) const {
        const QString &f = e.Text;
        if (f == QLatin1String("IIF"))
            return Truth(Eval(*e.Args[0], ctx)) ? Eval(*e.Args[1], ctx) : Eval(*e.Args[2], ctx);
        if (f == QLatin1String("SUM")) {
            TContext row = ctx;
            row.Pad = false;
            TDecimal sum;
            for (int r = 0; r < FIn.Detail.Rows.size(); ++r) {
                row.Row = r;
                row.Line = r + 1;
                sum += Number(e, Eval(*e.Args[0], row));
            }
            return TValue::Num(sum);
        }
        if (f == QLatin1String("COUNT")) {
            const QString &ds = e.Args[0]->Text;
            if (IsMaster(ds))
                return TValue::Num(TDecimal::FromInt(FIn.Master.Rows.size()));
            if (IsDetail(ds))
                return TValue::Num(TDecimal::FromInt(FIn.Detail.Rows.size()));
            Error(e, QStringLiteral("未知的数据集“%1”").arg(ds));
        }
        if (f == QLatin1String("TODAY"))
            return TValue::Str(FormatDate(TClock::Today()));
        const TValue a = Eval(*e.Args[0], ctx);
        if (f == QLatin1String("SMALLTOBIG"))
            return TValue::Str(SmallToBig(Number(e, a)));
        if (f == QLatin1String("DATE")) {
            if (IsBlank(a))
                return TValue::Str({});
            const QDateTime dt = a.K == TValue::DateTime ? a.D : TDialect::ToDateTime(Display(a));
            if (!dt.isValid())
                Error(e, QStringLiteral("Date() 的参数“%1”不是日期").arg(Display(a)));
            return TValue::Str(FormatDate(dt.date()));
        }
        if (f == QLatin1String("FMT")) {
            const TDecimal places = Number(e, Eval(*e.Args[1], ctx));
            if (places.Raw() % TDecimal::Scale != 0 || places < TDecimal() || places > TDecimal::FromInt(8))
                Error(e, QStringLiteral("Fmt() 的小数位数应是 0 到 8 的整数"));
            if (IsBlank(a))
                return TValue::Str({});
            return TValue::Str(Number(e, a).ToString(int(places.Raw() / TDecimal::Scale)));
        }
        Error(e, QStringLiteral("未知的函数 %1").arg(f));
    }

    static TValue Compare(const QString &op, const TValue &a, const TValue &b) {
        int cmp = 0;
        const auto numeric = [](const TValue &v) {
            return v.K == TValue::Number || v.K == TValue::Null ||
                   (v.K == TValue::Text && TDecimal::Parse(v.S).has_value());
        };
        if ((a.K == TValue::Number || b.K == TValue::Number) && numeric(a) && numeric(b)) {
            const TDecimal x = a.K == TValue::Text ? *TDecimal::Parse(a.S) : a.N;
            const TDecimal y = b.K == TValue::Text ? *TDecimal::Parse(b.S) : b.N;
            cmp = x < y ? -1 : (x > y ? 1 : 0);
        } else if (a.K == TValue::DateTime && b.K == TValue::DateTime) {
            cmp = a.D < b.D ? -1 : (a.D > b.D ? 1 : 0);
        } else {
            cmp = Display(a).compare(Display(b));
        }
        if (op == QLatin1String("="))
            return TValue::Truth(cmp == 0);
        if (op == QLatin1String("<>"))
            return TValue::Truth(cmp != 0);
        if (op == QLatin1String("<"))
            return TValue::Truth(cmp < 0);
        if (op == QLatin1String(">"))
            return TValue::Truth(cmp > 0);
        if (op == QLatin1String("<="))
            return TValue::Truth(cmp <= 0);
        return TValue::Truth(cmp >= 0);
    }

    TValue Eval(const TExpr &e, const TContext &ctx) const {
        switch (e.Kind) {
        case TExprKind::Number:
            return TValue::Num(e.Number);
        case TExprKind::Text:
            return TValue::Str(e.Text);
        case TExprKind::Variable:
            return Variable(e, ctx);
        case TExprKind::Field:
            return Field(e, ctx);
        case TExprKind::Call:
            return Call(e, ctx);
        case TExprKind::Negate:
            return TValue::Num(-Number(e, Eval(*e.Args[0], ctx)));
        case TExprKind::Binary:
            break;
        }
        const TValue a = Eval(*e.Args[0], ctx);
        const TValue b = Eval(*e.Args[1], ctx);
        const QString &op = e.Text;
        if (op == QLatin1String("&"))
            return TValue::Str(Display(a) + Display(b));
        if (op == QLatin1String("+"))
            return TValue::Num(Number(e, a) + Number(e, b));
        if (op == QLatin1String("-"))
            return TValue::Num(Number(e, a) - Number(e, b));
        if (op == QLatin1String("*"))
            return TValue::Num(Number(e, a) * Number(e, b));
        if (op == QLatin1String("/")) {
            const TDecimal d = Number(e, b);
            // Nothing to show rather than a made-up number: a unit price of a line without quantity.
            return d.IsZero() ? TValue() : TValue::Num(Number(e, a) / d);
        }
        return Compare(op, a, b);
    }

    const TReportInput &FIn;
};

} // namespace

TReportTemplate TReportTemplate::FromText(const QString &text) {
    auto data = std::make_shared<TData>();
    data->Source = text;
    QString body = text;
    if (body.startsWith(QChar(0xFEFF)))
        body.remove(0, 1);
    const QList<TToken> tokens = Tokenize(body);
    TBuilder builder{tokens, {}, false, false};
    data->Nodes = builder.Build(0, int(tokens.size()), false, false);
    data->Page = builder.Page;
    TReportTemplate t;
    t.FData = std::move(data);
    return t;
}

TReportTemplate TReportTemplate::FromFile(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw TReportError(QStringLiteral("无法读取报表模板文件 %1：%2").arg(path, f.errorString()));
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw TReportError(QStringLiteral("无法读取报表模板文件 %1：%2").arg(path, f.errorString()));
    try {
        return FromText(QString::fromUtf8(bytes));
    } catch (const TReportError &e) {
        throw TReportError(path + QStringLiteral("\n") + e.Text());
    }
}

const TPageSetup &TReportTemplate::Page() const {
    static const TPageSetup none;
    return FData ? FData->Page : none;
}

QString TReportTemplate::Source() const {
    return FData ? FData->Source : QString();
}

QString TReportTemplate::Render(const TReportInput &input) const {
    QString out;
    if (!FData)
        return out;
    out.reserve(FData->Source.size() * 2);
    TFiller(input).Nodes(FData->Nodes, TContext{&input}, out);
    return out;
}
