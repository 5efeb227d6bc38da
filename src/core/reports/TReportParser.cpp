/*
 * Turns template text into a tree of TReportNode in three passes and fills a TPageSetup on the
 * way. Tokenize cuts the text into tags and runs of text, skipping comments and counting lines so
 * every token knows where it starts. ReadTag pulls out each tag's name, end or self-closing form,
 * data-band value and meta name and content. TBuilder::Build then walks the tokens: it hands page
 * and footer meta tags to Meta, matches each data-band tag with its end tag through Close, checks
 * its kind and nesting through Kind, and recurses into the band's body. Compile splits every other
 * tag or run of text into literal and expression nodes.
 */
#include "TReportParser.h"

#include "TReportError.h"

#include <QRegularExpression>
#include <QStringList>

namespace TReportParser {

namespace {

int LinesIn(const QString &text, qsizetype from, qsizetype to) {
    int n = 0;
    for (qsizetype i = from; i < to && i < text.size(); ++i)
        if (text[i] == QLatin1Char('\n'))
            ++n;
    return n;
}

// The end of the expression that opens at text[open] ("["): the index of its "]", quotes inside
// it respected. Fails on a "[" inside it or a missing "]".
qsizetype ExpressionEnd(const QString &text, qsizetype open, int line) {
    // Null while outside a quote; while inside one it holds the opening ' or ", and only that same
    // character ends it, so "['a]b']" ends at its final ], index 6.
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
            // A second [ is rejected rather than nested, and it is reported at its own line, not
            // at the line of the opening [.
            TReportError::AtLine(
                line + LinesIn(text, open, k),
                QStringLiteral("方括号不配对：表达式“%1”中又出现了 [（字面的方括号请写成 [[ 和 ]]）")
                    .arg(text.mid(open, k - open + 1)));
        }
    }
    // Reaching the end while still inside a quote is reported as the unclosed quote; otherwise the
    // ] is missing. Both errors quote up to 40 characters from the opening [.
    if (!quote.isNull())
        TReportError::AtLine(
            line,
            QStringLiteral("表达式“%1”中的引号 %2 没有结束").arg(text.mid(open, 40).simplified(), quote));
    TReportError::AtLine(
        line, QStringLiteral("方括号不配对：“%1”缺少结束的 ]").arg(text.mid(open, 40).simplified()));
}

// One tag or run of text from Tokenize. Raw is the exact source slice, so the Raw of all tokens
// joined in order gives the text without its comments.
struct TToken {
    bool IsTag = false;
    QString Raw;
    int Line = 1;
    QString Name; // tag name, lower case
    // Set for a closing tag such as </tr>; ReadTag then leaves Band, MetaName and MetaContent
    // empty.
    bool End = false;
    bool SelfClosing = false;
    QString Band;        // the value of data-band; empty when the tag has none
    QString WithoutBand; // the tag without its data-band attribute
    QString MetaName;    // <meta name="...">
    QString MetaContent;
};

// Tags that HTML defines with no content and no end tag; Close refuses a band on any of them.
bool IsVoid(const QString &name) {
    static const QStringList voids = {"area",  "base", "br",   "col",   "embed",  "hr",    "img",
                                      "input", "link", "meta", "param", "source", "track", "wbr"};
    return voids.contains(name);
}

// &amp; is replaced last so an escaped entity is decoded only one level: "&amp;lt;" becomes
// "&lt;", not "<". Entities other than these six pass through unchanged.
QString DecodeEntities(QString s) {
    s.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    s.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    s.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    s.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    s.replace(QStringLiteral("&#39;"), QStringLiteral("'"));
    s.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return s;
}

// Attributes are matched from just after the tag name. Each match includes the whitespace before
// its attribute, so cutting the data-band match out for WithoutBand also drops that space, e.g.
// <tr data-band="detail" class="x"> becomes <tr class="x">.
void ReadTag(TToken &t) {
    static const QRegularExpression nameRx(QStringLiteral("^<(/?)\\s*([A-Za-z!][A-Za-z0-9-]*)"));
    static const QRegularExpression attrRx(QStringLiteral(
        "\\s+([A-Za-z_:][-A-Za-z0-9_:.]*)(?:\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s\"'>]+)))?"));
    const QRegularExpressionMatch m = nameRx.match(t.Raw);
    t.End = !m.captured(1).isEmpty();
    t.Name = m.captured(2).toLower();
    t.SelfClosing = t.Raw.endsWith(QStringLiteral("/>"));
    t.WithoutBand = t.Raw;
    // End tags keep Band empty, so Build compiles them as plain tokens.
    if (t.End)
        return;
    auto it = attrRx.globalMatch(t.Raw, m.capturedEnd(0));
    while (it.hasNext()) {
        const QRegularExpressionMatch a = it.next();
        const QString name = a.captured(1).toLower();
        // The three groups hold a double-quoted, a single-quoted and an unquoted value. A group
        // that did not take part is null, while "" gives an empty string that is not null, so the
        // first non-null group is the value. A bare attribute leaves value null.
        QString value = a.captured(2);
        if (value.isNull())
            value = a.captured(3);
        if (value.isNull())
            value = a.captured(4);
        if (name == QLatin1String("data-band")) {
            t.Band = value.trimmed().toLower();
            // Both a bare data-band and data-band="" fail here, because an empty Band means "no
            // band" everywhere else.
            if (t.Band.isEmpty())
                TReportError::AtLine(t.Line,
                                     QStringLiteral("<%1> 的 data-band 没有给出区域类型").arg(t.Name));
            t.WithoutBand = t.Raw.left(a.capturedStart(0)) + t.Raw.mid(a.capturedEnd(0));
        } else if (t.Name == QLatin1String("meta") && name == QLatin1String("name")) {
            t.MetaName = value.trimmed().toLower();
        } else if (t.Name == QLatin1String("meta") && name == QLatin1String("content")) {
            t.MetaContent = DecodeEntities(value);
        }
    }
}

// Only a < followed by an ASCII letter, / or ! opens a tag, so text such as "a < b" or "<5" stays
// literal. i must be a valid index into s.
bool StartsTag(const QString &s, qsizetype i) {
    if (s[i] != QLatin1Char('<') || i + 1 >= s.size())
        return false;
    const QChar n = s[i + 1];
    return (n.isLetter() && n.unicode() < 128) || n == QLatin1Char('/') || n == QLatin1Char('!');
}

// Walks s once, producing tag and text tokens and carrying the line count across both. Comments
// produce no token, but their newlines are still counted.
QList<TToken> Tokenize(const QString &s) {
    QList<TToken> out;
    qsizetype i = 0;
    int line = 1;
    while (i < s.size()) {
        if (s.mid(i, 4) == QLatin1String("<!--")) {
            const qsizetype end = s.indexOf(QStringLiteral("-->"), i + 4);
            // An unclosed comment fails at the line where it opens.
            if (end < 0)
                TReportError::AtLine(line, QStringLiteral("注释 <!-- 没有结束的 -->"));
            line += LinesIn(s, i, end);
            i = end + 3;
            continue;
        }
        TToken t;
        t.Line = line;
        qsizetype j = i;
        if (StartsTag(s, i)) {
            // A > inside a quoted attribute value does not end the tag, so title="a>b" stays in
            // one token.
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
            // Running off the end without a > fails, quoting up to 30 characters of the tag.
            if (j >= s.size())
                TReportError::AtLine(line,
                                     QStringLiteral("标签“%1”没有结束的 >").arg(s.mid(i, 30).simplified()));
            t.IsTag = true;
            t.Raw = s.mid(i, j + 1 - i);
            ReadTag(t);
            // Steps past the >, so j is the first index after the tag, the same exclusive end the
            // text branch produces.
            ++j;
        } else {
            while (j < s.size()) {
                // An expression is skipped whole through ExpressionEnd, so a < inside [ ] never
                // starts a tag. [[ is stepped over in one move so that it never opens an
                // expression.
                if (s[j] == QLatin1Char('[')) {
                    if (j + 1 < s.size() && s[j + 1] == QLatin1Char('[')) {
                        j += 2;
                        continue;
                    }
                    j = ExpressionEnd(s, j, line + LinesIn(s, i, j)) + 1;
                    continue;
                }
                // <!-- also counts as a tag start here, so the run of text stops before it and the
                // outer loop then drops the comment.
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
QList<TReportNode> Compile(const QString &raw, int line) {
    QList<TReportNode> out;
    QString literal;
    // Turns the literal text collected so far into one Literal node, so a run of plain characters
    // forms a single node and each expression splits the runs.
    auto flush = [&] {
        if (literal.isEmpty())
            return;
        TReportNode n;
        n.Text = literal;
        out << n;
        literal.clear();
    };
    for (qsizetype i = 0; i < raw.size();) {
        const QChar c = raw[i];
        const QChar next = i + 1 < raw.size() ? raw[i + 1] : QChar();
        // [[ and ]] each stand for one literal bracket; e.g. "Total [[x]] [Sum]" gives a Literal
        // "Total [x] " followed by an Expression parsed from "Sum".
        if (c == QLatin1Char('[')) {
            if (next == QLatin1Char('[')) {
                literal += c;
                i += 2;
                continue;
            }
            // Errors from ExpressionEnd and TReportExpr::Parse are reported at the line of this [:
            // the token's start line plus the newlines before it.
            const int at = line + LinesIn(raw, 0, i);
            const qsizetype end = ExpressionEnd(raw, i, at);
            flush();
            TReportNode n;
            n.K = TReportNode::Expression;
            n.Expr = TReportExpr::Parse(raw.mid(i + 1, end - i - 1), at);
            out << n;
            i = end + 1;
            continue;
        }
        // Outside an expression a ] must be doubled; a lone ] fails at its own line.
        if (c == QLatin1Char(']')) {
            if (next != QLatin1Char(']'))
                TReportError::AtLine(
                    line + LinesIn(raw, 0, i),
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

// Accepts a millimetre value from 0 to 2000 inclusive, after trimming. On failure out is left
// untouched.
bool ParseMm(const QString &text, double *out) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || v < 0 || v > 2000)
        return false;
    *out = v;
    return true;
}

// Applies the ;-separated key=value items to page in order, so a key given twice keeps its last
// value. Empty items are skipped. An unknown key fails, and so does an empty value for any known
// key.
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
                // A custom size is width and height in millimetres, each at least 20. The
                // separator may be x (upper-cased to X here), × or *; e.g. "241x140" becomes
                // "241X140" and splits into 241 and 140.
                const QStringList wh = v.split(QRegularExpression(QStringLiteral("\\s*[X×*]\\s*")));
                double w = 0, h = 0;
                if (wh.size() != 2 || !ParseMm(wh[0], &w) || !ParseMm(wh[1], &h) || w < 20 || h < 20)
                    TReportError::AtLine(
                        line, where + QStringLiteral(
                                          "的纸张“%1”无法识别，应为 A4、A5、A3 或 宽x高（毫米），如 241x140")
                                          .arg(value));
                page.SizeMm = {w, h};
            }
        } else if (key == QLatin1String("orientation")) {
            const QString v = value.toLower();
            if (v != QLatin1String("portrait") && v != QLatin1String("landscape"))
                TReportError::AtLine(
                    line,
                    where + QStringLiteral("的方向“%1”无法识别，应为 portrait 或 landscape").arg(value));
            // Only a flag is set; SizeMm keeps the size as written, and the final check swaps
            // width and height for landscape.
            page.Landscape = v == QLatin1String("landscape");
        } else if (key == QLatin1String("margins")) {
            QList<double> mm;
            bool ok = true;
            for (const QString &p : value.split(QLatin1Char(','))) {
                double v = 0;
                ok = ok && ParseMm(p, &v);
                mm << v;
            }
            // One number sets all four margins; four numbers are taken as left, top, right,
            // bottom, the order QMarginsF expects. Two or three numbers fail.
            if (!ok || (mm.size() != 1 && mm.size() != 4))
                TReportError::AtLine(
                    line,
                    where + QStringLiteral("的页边距“%1”无法识别，应为 左,上,右,下（毫米）").arg(value));
            page.MarginsMm = mm.size() == 1 ? QMarginsF(mm[0], mm[0], mm[0], mm[0])
                                            : QMarginsF(mm[0], mm[1], mm[2], mm[3]);
        } else {
            TReportError::AtLine(line, where + QStringLiteral("中有未知的设置“%1”").arg(item.trimmed()));
        }
    }
    // Checked after all items, so their order does not matter. The margins must leave more than 10
    // mm each way: A4 portrait is 210 mm wide, so left plus right must stay below 200.
    const QSizeF sheet = page.Landscape ? page.SizeMm.transposed() : page.SizeMm;
    if (page.MarginsMm.left() + page.MarginsMm.right() >= sheet.width() - 10 ||
        page.MarginsMm.top() + page.MarginsMm.bottom() >= sheet.height() - 10)
        TReportError::AtLine(line, where + QStringLiteral("的页边距太大，纸上没有可打印的地方"));
}

// Turns the token list into nodes. Page, HavePage and HaveFooter are shared by all recursive Build
// calls, so each meta is allowed once in the whole template, wherever it sits. Tokens is only a
// reference, so the list must outlive the builder.
struct TBuilder {
    const QList<TToken> &Tokens;
    TPageSetup Page;
    bool HavePage = false;
    bool HaveFooter = false;

    // Builds the nodes for Tokens[from, to). inRows and inColumns say whether an enclosing band
    // repeats per row (detail, pad) or per column (columns, columnsums); Kind uses them to enforce
    // nesting.
    QList<TReportNode> Build(int from, int to, bool inRows, bool inColumns) {
        QList<TReportNode> out;
        for (int i = from; i < to; ++i) {
            const TToken &t = Tokens[i];
            // Page and footer metas are consumed and leave no output. Other meta tags are compiled
            // like any other tag.
            if (t.IsTag && t.Name == QLatin1String("meta") &&
                (t.MetaName == QLatin1String("page") || t.MetaName == QLatin1String("footer"))) {
                Meta(t);
                continue;
            }
            if (!t.IsTag || t.End || t.Band.isEmpty()) {
                out << Compile(t.Raw, t.Line);
                continue;
            }
            // The band node holds three parts in order: its opening tag without data-band, its
            // body built recursively, and its end tag. The whole element therefore repeats, and i
            // then moves on to the end tag so the loop skips it.
            const int close = Close(i, to);
            TReportNode band;
            band.K = TReportNode::Repeat;
            band.Band = Kind(t, inRows, inColumns);
            const bool rows = band.Band == TReportBandKind::Detail || band.Band == TReportBandKind::Pad;
            band.Children << Compile(t.WithoutBand, t.Line);
            // A row band passes inRows to its body and a column band passes inColumns. So a
            // columns cell inside a detail row is accepted, but a detail band inside a columns
            // cell fails in Kind.
            band.Children << Build(i + 1, close, inRows || rows, inColumns || !rows);
            band.Children << Compile(Tokens[close].Raw, Tokens[close].Line);
            out << band;
            i = close;
        }
        return out;
    }

    // Maps t.Band to a kind and enforces placement. A detail or pad band may not sit inside any
    // band. A columns or columnsums band may not sit inside another column band and must be on
    // <td> or <th>.
    TReportBandKind Kind(const TToken &t, bool inRows, bool inColumns) const {
        const QString tag = QStringLiteral("<%1 data-band=\"%2\">").arg(t.Name, t.Band);
        TReportBandKind k = TReportBandKind::Detail;
        if (t.Band == QLatin1String("detail"))
            k = TReportBandKind::Detail;
        else if (t.Band == QLatin1String("pad"))
            k = TReportBandKind::Pad;
        else if (t.Band == QLatin1String("columns"))
            k = TReportBandKind::Columns;
        else if (t.Band == QLatin1String("columnsums"))
            k = TReportBandKind::ColumnSums;
        else
            TReportError::AtLine(
                t.Line,
                QStringLiteral("未知的区域类型 %1（可用 detail、pad、columns、columnsums）").arg(tag));
        const bool rows = k == TReportBandKind::Detail || k == TReportBandKind::Pad;
        if (rows && (inRows || inColumns))
            TReportError::AtLine(t.Line, QStringLiteral("区域 %1 不能放在另一个区域之内").arg(tag));
        if (!rows && inColumns)
            TReportError::AtLine(t.Line, QStringLiteral("区域 %1 不能放在另一个按列重复的区域之内").arg(tag));
        if (!rows && t.Name != QLatin1String("td") && t.Name != QLatin1String("th"))
            TReportError::AtLine(t.Line, QStringLiteral("区域 %1 只能用在 <td> 或 <th> 上").arg(tag));
        return k;
    }

    // The end tag that closes the band opened at Tokens[open], same-named tags nested inside
    // counted.
    int Close(int open, int to) const {
        const TToken &t = Tokens[open];
        const QString tag = QStringLiteral("<%1 data-band=\"%2\">").arg(t.Name, t.Band);
        // A band repeats its content up to an end tag, so self-closing and void elements are
        // refused.
        if (t.SelfClosing || IsVoid(t.Name))
            TReportError::AtLine(t.Line, QStringLiteral("区域 %1 必须是有内容和结束标签的元素").arg(tag));
        int depth = 1;
        for (int i = open + 1; i < to; ++i) {
            const TToken &c = Tokens[i];
            // Only tags with the band's own name change the depth, and self-closing ones are
            // ignored; e.g. <div data-band="detail"><div>…</div></div> goes 1, 2, 1, 0 and ends at
            // the outer </div>.
            if (!c.IsTag || c.Name != t.Name || c.SelfClosing)
                continue;
            depth += c.End ? -1 : 1;
            if (depth == 0)
                return i;
        }
        // The search stops at to, so the end tag must lie inside the enclosing band.
        TReportError::AtLine(t.Line, QStringLiteral("区域 %1 没有对应的结束标签 </%2>").arg(tag, t.Name));
    }

    // Each meta may appear once. The footer is stored as the trimmed, entity-decoded content.
    void Meta(const TToken &t) {
        if (t.MetaName == QLatin1String("page")) {
            if (HavePage)
                TReportError::AtLine(t.Line, QStringLiteral("页面设置 <meta name=\"page\"> 出现了两次"));
            HavePage = true;
            ReadPageSetup(t.MetaContent, t.Line, Page);
        } else {
            if (HaveFooter)
                TReportError::AtLine(t.Line, QStringLiteral("页脚 <meta name=\"footer\"> 出现了两次"));
            HaveFooter = true;
            Page.Footer = t.MetaContent.trimmed();
        }
    }
};

} // namespace

// builder only refers to tokens, so tokens must stay alive while it works. page is written only
// after Build returns, so a failed parse leaves the caller's page unchanged.
QList<TReportNode> Parse(const QString &text, TPageSetup &page) {
    const QList<TToken> tokens = Tokenize(text);
    TBuilder builder{tokens, {}, false, false};
    QList<TReportNode> nodes = builder.Build(0, int(tokens.size()), false, false);
    page = builder.Page;
    return nodes;
}

} // namespace TReportParser
