/*
 * Turns markup into plain text in one forward scan, without building a tree of elements. plainText
 * moves a single index over the input: tags and comments are skipped, references are decoded, and
 * what remains goes character by character into a Collector. The Collector alone settles white
 * space, so the scan just reports characters, line breaks and cell breaks in page order. take()
 * has to come last, as it trims and cuts what was gathered.
 */
#include "reading/HtmlText.h"

#include <QHash>
#include <QSet>

namespace {

// Names are in lower case, so a name must be lower-cased before it is looked up, as plainText
// does. The static set is built once, on the first call.
const QSet<QString>& blockTags()
{
    static const QSet<QString> tags {
        QStringLiteral("address"), QStringLiteral("article"), QStringLiteral("aside"), QStringLiteral("blockquote"),
        QStringLiteral("br"), QStringLiteral("caption"), QStringLiteral("dd"), QStringLiteral("div"), QStringLiteral("dl"),
        QStringLiteral("dt"), QStringLiteral("figcaption"), QStringLiteral("figure"), QStringLiteral("footer"),
        QStringLiteral("form"), QStringLiteral("h1"), QStringLiteral("h2"), QStringLiteral("h3"), QStringLiteral("h4"),
        QStringLiteral("h5"), QStringLiteral("h6"), QStringLiteral("header"), QStringLiteral("hr"), QStringLiteral("li"),
        QStringLiteral("main"), QStringLiteral("nav"), QStringLiteral("ol"), QStringLiteral("p"), QStringLiteral("pre"),
        QStringLiteral("section"), QStringLiteral("table"), QStringLiteral("tr"), QStringLiteral("ul")};
    return tags;
}

// Elements whose content is no text of the page.
const QSet<QString>& hiddenTags()
{
    static const QSet<QString> tags {QStringLiteral("script"), QStringLiteral("style"), QStringLiteral("title"),
                                     QStringLiteral("template")};
    return tags;
}

// Keys leave out the "&" and ";" and are matched by case: "&AMP;" is not found and stays in the
// text as written.
const QHash<QString, char32_t>& namedReferences()
{
    static const QHash<QString, char32_t> names {
        {QStringLiteral("amp"), U'&'}, {QStringLiteral("lt"), U'<'}, {QStringLiteral("gt"), U'>'},
        {QStringLiteral("quot"), U'"'}, {QStringLiteral("apos"), U'\''}, {QStringLiteral("nbsp"), U' '},
        {QStringLiteral("copy"), U'\u00a9'}, {QStringLiteral("reg"), U'\u00ae'}, {QStringLiteral("trade"), U'\u2122'},
        {QStringLiteral("hellip"), U'\u2026'}, {QStringLiteral("mdash"), U'\u2014'}, {QStringLiteral("ndash"), U'\u2013'},
        {QStringLiteral("lsquo"), U'\u2018'}, {QStringLiteral("rsquo"), U'\u2019'}, {QStringLiteral("ldquo"), U'\u201c'},
        {QStringLiteral("rdquo"), U'\u201d'}, {QStringLiteral("laquo"), U'\u00ab'}, {QStringLiteral("raquo"), U'\u00bb'},
        {QStringLiteral("euro"), U'\u20ac'}, {QStringLiteral("pound"), U'\u00a3'}, {QStringLiteral("yen"), U'\u00a5'},
        {QStringLiteral("cent"), U'\u00a2'}, {QStringLiteral("deg"), U'\u00b0'}, {QStringLiteral("middot"), U'\u00b7'},
        {QStringLiteral("bull"), U'\u2022'}, {QStringLiteral("times"), U'\u00d7'}, {QStringLiteral("sect"), U'\u00a7'},
        {QStringLiteral("para"), U'\u00b6'}};
    return names;
}

// Keeps the text tidy while it grows: it never starts with a space or line break, never has two of
// them in a row from the markup, and never has a space beside a line break. A space is first only
// noted in pendingSpace_ and is written when a visible character follows.
class Collector {
public:
    explicit Collector(int limit)
        : limit_(limit)
    {
    }

    // Counts UTF-16 units, so a character outside the basic plane counts as two.
    bool full() const { return text_.size() >= limit_; }

    void character(char32_t c)
    {
        // White space writes nothing yet: "a", two spaces, a newline and "b" come out as "a b". At
        // the start of the text or of a line it is dropped.
        if (c == U' ' || c == U'\t' || c == U'\n' || c == U'\r' || c == U'\f') {
            pendingSpace_ = !text_.isEmpty() && !text_.endsWith(QLatin1Char('\n'));
            return;
        }
        if (pendingSpace_)
            text_ += QLatin1Char(' ');
        pendingSpace_ = false;
        // One unit for most characters, without a string made for each.
        if (c < 0xD800 || (c > 0xDFFF && c <= 0xFFFF))
            text_ += QChar(char16_t(c));
        else
            text_ += QString::fromUcs4(&c, 1);
    }

    void lineBreak()
    {
        // A space noted before the break is forgotten, so no line ends in one. Breaks do not add
        // up either: "</p><p>" asks for two and gets one.
        pendingSpace_ = false;
        if (!text_.isEmpty() && !text_.endsWith(QLatin1Char('\n')))
            text_ += QLatin1Char('\n');
    }

    void cellBreak()
    {
        // Keeps neighbouring cells apart: "<td>a</td><td>b</td>" gives "a b". The first cell of a
        // row adds nothing, since the text is then empty or ends in a line break.
        if (!text_.isEmpty() && !text_.endsWith(QLatin1Char('\n')))
            pendingSpace_ = true;
    }

    QString take()
    {
        // The last closing block tag leaves a line break that belongs to no further line.
        while (text_.endsWith(QLatin1Char('\n')))
            text_.chop(1);
        // The cut is needed because one character can overshoot: with a limit of 5 and 4 units
        // held, a noted space plus a letter makes 6.
        return text_.left(limit_);
    }

private:
    QString text_;
    int limit_;
    bool pendingSpace_ = false;
};

// A character reference at `at` ("&amp;", "&#233;", "&#xE9;"); `length` gets
// how many characters it spans, 0 when it is none.
char32_t reference(QStringView html, qsizetype at, qsizetype& length)
{
    length = 0;
    const qsizetype end = html.indexOf(QLatin1Char(';'), at + 1);
    // The ";" may stand at most 12 places after the "&", so a lone "&" in running text is not
    // paired with some distant semicolon.
    if (end < 0 || end - at > 12)
        return 0;
    const QStringView body = html.mid(at + 1, end - at - 1);
    char32_t value = 0;
    if (body.startsWith(QLatin1Char('#'))) {
        bool ok = false;
        const bool hex = body.size() > 1 && (body[1] == QLatin1Char('x') || body[1] == QLatin1Char('X'));
        const uint number = hex ? body.mid(2).toUInt(&ok, 16) : body.mid(1).toUInt(&ok, 10);
        // Zero, surrogates and values beyond Unicode are refused. As zero is never a valid result,
        // the caller can take it to mean "no reference".
        if (!ok || number == 0 || number > 0x10FFFF || (number >= 0xD800 && number <= 0xDFFF))
            return 0;
        value = char32_t(number);
    } else {
        const auto found = namedReferences().constFind(body.toString());
        if (found == namedReferences().constEnd())
            return 0;
        value = *found;
    }
    // Counts both "&" and ";": for "&#233;" at 0 the semicolon is at 5 and the length is 6.
    length = end - at + 1;
    return value;
}

// The end of the tag that opens at `at` (just past its ">"), quotes respected.
qsizetype tagEnd(QStringView html, qsizetype at)
{
    // A null quote means the scan is outside an attribute value. Inside one, only the same quote
    // character ends it, so the ">" in title="a > b" does not close the tag.
    QChar quote;
    for (qsizetype i = at + 1; i < html.size(); ++i) {
        const QChar c = html[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('>')) {
            return i + 1;
        }
    }
    // A tag that is never closed takes the rest of the input, which also ends the caller's loop.
    return html.size();
}

} // namespace

QString HtmlText::plainText(QStringView html, int limit)
{
    Collector out(limit);
    qsizetype i = 0;
    while (i < html.size() && !out.full()) {
        const QChar c = html[i];
        if (c == QLatin1Char('<')) {
            if (html.mid(i, 4) == QLatin1String("<!--")) {
                const qsizetype close = html.indexOf(QLatin1String("-->"), i + 4);
                // A comment without an end hides all that follows it.
                i = close < 0 ? html.size() : close + 3;
                continue;
            }
            const qsizetype end = tagEnd(html, i);
            const QStringView tag = html.mid(i + 1, end - i - 1);
            i = end;
            const bool closing = tag.startsWith(QLatin1Char('/'));
            qsizetype nameStart = closing ? 1 : 0;
            qsizetype nameEnd = nameStart;
            // The hyphen counts as part of the name, so "p-card" is not mistaken for "p". A
            // doctype yields an empty name, matches no table and is just dropped.
            while (nameEnd < tag.size() && (tag[nameEnd].isLetterOrNumber() || tag[nameEnd] == QLatin1Char('-')))
                ++nameEnd;
            const QString name = tag.mid(nameStart, nameEnd - nameStart).toString().toLower();
            if (!closing && hiddenTags().contains(name) && !tag.endsWith(QLatin1Char('/'))) {
                // Their content is raw: only the matching end tag ends it, as in a browser.
                const qsizetype close = html.indexOf(QString(QLatin1String("</") + name), i, Qt::CaseInsensitive);
                i = close < 0 ? html.size() : tagEnd(html, close);
                continue;
            }
            // Start and end tags are treated alike here, so text after "</div>" begins a new line
            // even when no block opens next.
            if (blockTags().contains(name))
                out.lineBreak();
            else if (name == QLatin1String("td") || name == QLatin1String("th"))
                out.cellBreak();
            continue;
        }
        // From here on, i already points past c; the steps below add only what else they consume.
        ++i;
        if (c == QLatin1Char('&')) {
            qsizetype length = 0;
            // The decoded character goes straight to the output, so "&lt;b&gt;" shows as "<b>" and
            // is not read as a tag. For "&#233;" at 10, i is 11 and moves on by 5 to 16.
            if (const char32_t decoded = reference(html, i - 1, length)) {
                out.character(decoded);
                i += length - 1;
                continue;
            }
        }
        // Both halves of a surrogate pair are joined first, since the Collector takes whole code
        // points.
        if (c.isHighSurrogate() && i < html.size() && html[i].isLowSurrogate()) {
            out.character(QChar::surrogateToUcs4(c, html[i]));
            ++i;
            continue;
        }
        out.character(c.unicode());
    }
    return out.take();
}
