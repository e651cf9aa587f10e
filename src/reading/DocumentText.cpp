/*
 * Turns a document file into the plain text a record keeps. The reader is picked by the
 * lower-cased extension alone: word-processor archives have one XML member walked token by token,
 * spreadsheets and slides have their markup stripped by pattern, and web, rich-text and plain
 * files are decoded from a bounded head of bytes. The byte, page and character limits below keep a
 * huge file from costing much more than a small one. The walkers may overshoot the character limit
 * a little, so Analyzer::text makes the final cut with limitText. A file that yields nothing gives
 * an empty string, not an error.
 */
#include "platform/FileSystem.h"
#include "platform/PdfFile.h"
#include "platform/RegularFile.h"
#include "platform/ZipArchive.h"
#include "reading/Analyzer.h"
#include "reading/HtmlText.h"
#include "reading/RtfText.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>

namespace {

constexpr int kPdfPages = 4;
// A UTF-8 character takes at most four bytes, so this head holds at least 16,000 code points of
// valid text. That is well above the 6,000 characters kept, and a character split at the end of
// the head normally falls in the part that is cut away.
constexpr qint64 kPlainBytes = 64000;
// Bytes inflated from the members of an office archive; a crafted archive stops here.
constexpr qint64 kOfficeBytes = 400000;
// Word-processing XML is verbose; this is plenty for the text the program keeps.
constexpr qint64 kDocumentBytes = 4'000'000;

QByteArray readHead(const QString& path, qint64 bytes)
{
    return RegularFile(path).readHead(bytes);
}

QString pdfText(const QString& path)
{
    // A PDF that gives no text ends up the same as one with empty text, so callers have one case
    // to handle.
    return PdfFile::text(path, kPdfPages, Analyzer::textLimit).value_or(QString());
}

// Paragraph texts of an office XML part, stopping once enough text is read.
// `paragraph`, `text`, `tab` and `lineBreak` are qualified element names.
QString xmlParagraphs(const QByteArray& xml, QLatin1String paragraph, const QList<QLatin1String>& textElements,
                      QLatin1String tab, QLatin1String lineBreak, QLatin1String spaces = QLatin1String())
{
    QXmlStreamReader reader(xml);
    QStringList paragraphs;
    QString current;
    // Counts the text elements now open. Characters outside them, such as the white space between
    // tags or field codes, are not document text and are left out.
    int inText = 0;
    int collected = 0;
    // atEnd() is also true after an XML error, so a damaged part ends the loop and what was read
    // before it is kept. The limit is tested between tokens, so the last paragraph may run past
    // it.
    while (!reader.atEnd() && collected <= Analyzer::textLimit) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const auto name = reader.qualifiedName();
            if (textElements.contains(name))
                ++inText;
            else if (name == tab)
                current += QLatin1Char('\t');
            else if (name == lineBreak)
                current += QLatin1Char('\n');
            else if (!spaces.isEmpty() && name == spaces) {
                const int count = qBound(1, reader.attributes().value(QLatin1String("text:c")).toInt(), 1000);
                current += QString(count, QLatin1Char(' '));
            }
        } else if (token == QXmlStreamReader::EndElement) {
            const auto name = reader.qualifiedName();
            if (textElements.contains(name) && inText > 0)
                --inText;
            // A paragraph inside another, as in a text box, is closed at its own end and takes
            // along the outer text read so far.
            if (name == paragraph) {
                // The extra one stands for the line break that join adds, so blank paragraphs
                // count too: a part made of nothing but blank ones stops after 6,001 of them.
                collected += int(current.size()) + 1;
                paragraphs << current;
                current.clear();
            }
        } else if (token == QXmlStreamReader::Characters && inText > 0) {
            current += reader.text();
        }
    }
    // Keeps the text of a paragraph whose end was not reached because the XML broke off inside it.
    if (!current.isEmpty())
        paragraphs << current;
    return paragraphs.join(QLatin1Char('\n'));
}

QString docxText(const QString& path)
{
    // Reads the main body alone. Headers, footers and notes lie in other members of the archive
    // and do not reach the text.
    const QByteArray xml = ZipArchive::read(path, [](const QString& name) { return name == QLatin1String("word/document.xml"); }, kDocumentBytes);
    return xmlParagraphs(xml, QLatin1String("w:p"), {QLatin1String("w:t")}, QLatin1String("w:tab"), QLatin1String("w:br"));
}

QString odtText(const QString& path)
{
    const QByteArray xml = ZipArchive::read(path, [](const QString& name) { return name == QLatin1String("content.xml"); }, kDocumentBytes);
    // In OpenDocument every character inside a paragraph or heading is text.
    QXmlStreamReader reader(xml);
    QStringList paragraphs;
    QString current;
    // Paragraphs can nest, for example a footnote inside a sentence. The depth then goes 1, 2, 1,
    // 0, and the note's words join the outer paragraph instead of splitting it in two.
    int depth = 0;
    int collected = 0;
    while (!reader.atEnd() && collected <= Analyzer::textLimit) {
        const auto token = reader.readNext();
        const auto name = reader.qualifiedName();
        // White space has elements of its own in this format. A text:s without a text:c count
        // converts to 0 and is raised to one space, and a huge count is held to 1,000 so that one
        // small tag cannot fill the memory.
        if (token == QXmlStreamReader::StartElement) {
            if (name == QLatin1String("text:p") || name == QLatin1String("text:h"))
                ++depth;
            else if (depth > 0 && name == QLatin1String("text:tab"))
                current += QLatin1Char('\t');
            else if (depth > 0 && name == QLatin1String("text:line-break"))
                current += QLatin1Char('\n');
            else if (depth > 0 && name == QLatin1String("text:s"))
                current += QString(qBound(1, reader.attributes().value(QLatin1String("text:c")).toInt(), 1000), QLatin1Char(' '));
        } else if (token == QXmlStreamReader::EndElement) {
            if ((name == QLatin1String("text:p") || name == QLatin1String("text:h")) && depth > 0) {
                // The paragraph is stored when the outermost element closes; an inner one just
                // lowers the depth.
                if (--depth == 0) {
                    collected += int(current.size()) + 1;
                    paragraphs << current;
                    current.clear();
                }
            }
        } else if (token == QXmlStreamReader::Characters && depth > 0) {
            current += reader.text();
        }
    }
    return paragraphs.join(QLatin1Char('\n'));
}

QString htmlText(const QString& path)
{
    const QByteArray bytes = readHead(path, kDocumentBytes);
    if (bytes.isEmpty())
        return {};
    // The encoding comes from a byte order mark or the charset the page declares. When that names
    // an encoding Qt does not support, the decoder is invalid and the bytes are read as UTF-8.
    QStringDecoder decoder = QStringDecoder::decoderForHtml(bytes);
    const QString html = decoder.isValid() ? decoder.decode(bytes) : QString::fromUtf8(bytes);
    return HtmlText::plainText(html, Analyzer::textLimit);
}

QString rtfText(const QString& path)
{
    QString file = path;
    // A rich-text bundle is a folder holding the document.
    if (FileSystem::isFolder(path))
        file = path + QStringLiteral("/TXT.rtf");
    return RtfText::plainText(readHead(file, kDocumentBytes), Analyzer::textLimit);
}

// Escapes the whole name first and then turns the escaped wildcards back, so dots and slashes stay
// literal. "slide*.xml" becomes "slide.*\.xml", which matches "slide12.xml". The anchors make the
// whole member name match, which keeps out "ppt/slides/_rels/slide1.xml.rels".
QRegularExpression memberPattern(const QStringList& parts)
{
    QStringList alternatives;
    for (const QString& part : parts) {
        QString pattern = QRegularExpression::escape(part);
        pattern.replace(QLatin1String("\\*"), QLatin1String(".*")).replace(QLatin1String("\\?"), QLatin1String("."));
        alternatives << pattern;
    }
    return QRegularExpression(QStringLiteral("^(?:%1)$").arg(alternatives.join(QLatin1Char('|'))));
}

} // namespace

QString Analyzer::officeText(const QString& path, const QStringList& parts)
{
    if (parts.isEmpty())
        return {};
    const QRegularExpression wanted = memberPattern(parts);
    const QByteArray bytes = ZipArchive::read(path, [&wanted](const QString& name) { return wanted.match(name).hasMatch(); }, kOfficeBytes);
    if (bytes.isEmpty())
        return {};
    static const QRegularExpression tag(QStringLiteral("<[^>]+>"));
    static const QRegularExpression space(QStringLiteral("\\s+"));
    QString text = QString::fromUtf8(bytes);
    // A tag becomes a space, not nothing, so neighbouring strings stay apart:
    // "<t>Net</t><t>Tax</t>" turns into "Net Tax" once the spaces are folded and the ends trimmed.
    text.replace(tag, QStringLiteral(" "));
    text.replace(space, QStringLiteral(" "));
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text[start] == QLatin1Char(' ') || text[start] == QLatin1Char('\t')))
        ++start;
    while (end > start && (text[end - 1] == QLatin1Char(' ') || text[end - 1] == QLatin1Char('\t')))
        --end;
    return text.mid(start, end - start);
}

// The kind passed in is ignored. Spreadsheets give just their shared strings, so numbers typed
// into cells are absent. An extension not listed here, or none at all, is read as UTF-8 text, so a
// new binary format needs its own branch to stay out of that path.
QString Analyzer::text(const QString& path, DariVado::Kind)
{
    const QString ext = FileName::extension(FileName::lastComponent(path)).toLower();
    QString text;
    if (ext == QLatin1String("pdf"))
        text = pdfText(path);
    else if (ext == QLatin1String("docx"))
        text = docxText(path);
    else if (ext == QLatin1String("odt"))
        text = odtText(path);
    else if (ext == QLatin1String("rtf") || ext == QLatin1String("rtfd"))
        text = rtfText(path);
    else if (ext == QLatin1String("html") || ext == QLatin1String("htm"))
        text = htmlText(path);
    else if (ext == QLatin1String("doc"))
        text = QString(); // the old binary Word format has no reader here
    else if (ext == QLatin1String("xlsx"))
        text = officeText(path, {QStringLiteral("xl/sharedStrings.xml")});
    else if (ext == QLatin1String("pptx"))
        text = officeText(path, {QStringLiteral("ppt/slides/slide*.xml")});
    else if (ext == QLatin1String("pages") || ext == QLatin1String("numbers") || ext == QLatin1String("key"))
        text = QString();
    else
        text = QString::fromUtf8(readHead(path, kPlainBytes));
    return limitText(text);
}
