// The subjects of screenshots and the names of invoices and receipts, read
// from the text that reading recognised in them.
#include "core/Digits.h"
#include "platform/IcuRegex.h"
#include "reading/FileNamer.h"
#include "reading/FileNamerText.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

using namespace FileNamerText;

namespace {

// Separates the parts of a name: the subject after a chat app or site, the amount after an invoice
// number. The results go out uncleaned, so a caller still has to shorten them and make them fit
// for a file name.
const QString titleDash = QStringLiteral(" \u2013 ");

// Kept in lower case because hasScreenWords lowers the line before looking. The space after
// "message" lets "Message ChatGPT" match but not "Messages".
const QStringList& chatScreenWords()
{
    static const QStringList words{
        QStringLiteral("can make mistakes"), QStringLiteral("ask anything"), QStringLiteral("new chat"),
        QStringLiteral("how can i help"), QStringLiteral("message "), QStringLiteral("temporary chat")};
    return words;
}

// The space after each word keeps "default" from passing as "def". Matching is case-sensitive and
// only at the start of a line, which works for indented code because screenshotLines has already
// stripped the indent.
const QStringList& codeOpeners()
{
    static const QStringList openers{
        QStringLiteral("func "), QStringLiteral("def "), QStringLiteral("class "), QStringLiteral("function "),
        QStringLiteral("const "), QStringLiteral("struct "), QStringLiteral("fn ")};
    return openers;
}

// The lines that can carry a subject: stripped of bullets and separators,
// without the clock, date and version lines of menu bars.
QStringList screenshotLines(const QString& text)
{
    QStringList out;
    for (const QString& raw : lines(text)) {
        const QString line = strip(raw, QStringLiteral("\u2022&|\u00B7"));
        // A line of bullets or separators alone is empty after stripping, so it is dropped here.
        if (!line.isEmpty() && !FileNamer::isClockOrMenuBar(line))
            out << line;
    }
    return out;
}

bool hasScreenWords(const QString& line)
{
    const QString lower = line.toLower();
    return std::any_of(chatScreenWords().begin(), chatScreenWords().end(),
                       [&](const QString& w) { return lower.contains(w); });
}

// Builds "app – question" and always gives a name. With no usable line it falls back to "ChatGPT
// chat", or plain "AI chat" when no app was recognised.
QString chatSubject(const QStringList& lines)
{
    QString app;
    // The order of chatApps decides, not the order on screen: a screenshot naming Gemini first and
    // ChatGPT later is still called ChatGPT.
    for (const QString& candidate : FileNamer::chatApps()) {
        if (std::any_of(lines.begin(), lines.end(),
                        [&](const QString& l) { return l.contains(candidate, Qt::CaseInsensitive); })) {
            app = candidate;
            break;
        }
    }
    // Must be taken before the fallback fills app, or the last line would produce "AI chat chat".
    const bool known = !app.isEmpty();
    if (!known)
        app = QStringLiteral("AI chat");
    // A question of three words or more wins wherever it stands; only without one does the first
    // line of four words or more serve. Input hints and button texts are skipped in both passes.
    auto subject = std::find_if(lines.begin(), lines.end(), [](const QString& l) {
        return l.endsWith(QLatin1Char('?')) && spaceWords(l).size() >= 3 && !hasScreenWords(l);
    });
    if (subject == lines.end())
        subject = std::find_if(lines.begin(), lines.end(),
                               [](const QString& l) { return spaceWords(l).size() >= 4 && !hasScreenWords(l); });
    if (subject != lines.end()) {
        QString question = *subject;
        const auto stripped = [](QChar c) { return QStringLiteral("?.! ").contains(c); };
        // The empty checks matter: a line of nothing but these marks would otherwise lead to
        // front() or back() on an empty string.
        while (!question.isEmpty() && stripped(question.front()))
            question.remove(0, 1);
        while (!question.isEmpty() && stripped(question.back()))
            question.chop(1);
        return app + titleDash + question;
    }
    return known ? app + QStringLiteral(" chat") : app;
}

// Joins the first domain found in any line with a headline; either one alone will do, and none is
// returned when both are missing.
std::optional<QString> websiteSubject(const QStringList& lines)
{
    std::optional<QString> site;
    for (const QString& line : lines)
        if ((site = FileNamer::domain(line)))
            break;
    std::optional<QString> title;
    // The headline is the longest fitting line near the top. Lines with a domain are addresses,
    // and a run of three spaces marks separate pieces of text on one row, such as a menu. On equal
    // length the earlier line stays.
    for (const QString& line : lines.mid(0, 10)) {
        if (spaceWords(line).size() < 4 || FileNamer::domain(line) || line.contains(QStringLiteral("   ")))
            continue;
        if (!title || length(line) > length(*title))
            title = line;
    }
    if (site && title)
        return *site + titleDash + *title;
    return site ? site : title;
}

// Names the first line that opens a declaration, else the first line whole, else "snippet", so a
// result is always given.
QString codeSubject(const QStringList& lines)
{
    for (const QString& line : lines) {
        const bool opens = std::any_of(codeOpeners().begin(), codeOpeners().end(),
                                       [&](const QString& o) { return line.startsWith(o); });
        if (!opens)
            continue;
        // Cuts at whichever of the four characters comes first: "func load(url: URL) {" is cut at
        // the bracket and gives "Code – func load". Without any of them the whole line stays.
        qsizetype end = line.size();
        for (const QChar c : QStringLiteral("({:=")) {
            const qsizetype at = line.indexOf(c);
            if (at >= 0)
                end = std::min(end, at);
        }
        return QStringLiteral("Code \u2013 ") + line.left(end).trimmed();
    }
    return QStringLiteral("Code \u2013 ") + (lines.isEmpty() ? QStringLiteral("snippet") : lines.first());
}

// Invoice patterns are asked of every document of a folder, and compiling one
// costs far more than a search: each is compiled once for the whole program.
const IcuRegex& compiledOnce(const QString& pattern)
{
    static std::mutex lock;
    static std::unordered_map<QString, IcuRegex> made; // nodes stay put, so references do too
    // Covers lookup and compilation only; callers search after it is released. That relies on
    // entries never being erased or replaced. A pattern that fails to compile is kept too, so it
    // is not tried again.
    std::lock_guard guard(lock);
    auto found = made.find(pattern);
    if (found == made.end())
        found = made.emplace(pattern, IcuRegex(pattern, true)).first;
    return found->second;
}

std::optional<QString> firstCapture(const QString& pattern, const QString& text)
{
    const IcuRegex& regex = compiledOnce(pattern);
    if (!regex.isValid())
        return std::nullopt;
    const auto match = regex.find(text);
    if (!match || !match->hasGroup(1))
        return std::nullopt;
    return match->captured(1).trimmed();
}

} // namespace

namespace FileNamer {

const QStringList& chatApps()
{
    static const QStringList apps{
        QStringLiteral("ChatGPT"), QStringLiteral("Gemini"), QStringLiteral("Copilot"), QStringLiteral("Perplexity"),
        QStringLiteral("Mistral"), QStringLiteral("DeepSeek"), QStringLiteral("Grok"), QStringLiteral("Meta AI")};
    return apps;
}

// Picks the rule by the group found in reading, with no group treated as other. A website or
// document without a subject returns none directly and does not fall through to the general search
// at the end.
std::optional<QString> screenshotName(const DariVado& file)
{
    const QString text = file.findings().text.toString();
    const QStringList lines = screenshotLines(text);
    using Group = DariVado::ScreenshotGroup;
    switch (file.findings().screenshotGroup.value_or(Group::other)) {
    case Group::aiChat:
        return chatSubject(lines);
    case Group::website:
        return websiteSubject(lines);
    case Group::code:
        return codeSubject(lines);
    case Group::document:
        // Gets the raw text rather than the filtered lines, because titleLine splits and judges
        // lines itself.
        return titleLine(text);
    case Group::other:
        break;
    }
    // Takes the first line of two to eight words, passing over single words and long running text.
    for (const QString& line : lines) {
        const qsizetype words = spaceWords(line).size();
        if (words >= 2 && words <= 8)
            return line;
    }
    return std::nullopt;
}

std::optional<QString> domain(const QString& text)
{
    // The word boundary after the ending keeps "example.community" from being read as
    // "example.com".
    static const IcuRegex pattern(
        QStringLiteral("(?:https?://)?(?:www\\.)?([a-z0-9-]+(?:\\.[a-z0-9-]+)*\\.(?:com|co\\.uk|org|net|io|ai|dev|app|"
                       "gov|edu|uk|de|fr|es)\\b)"),
        true);
    const auto match = pattern.find(text);
    if (!match)
        return std::nullopt;
    QString found = match->captured(0).toLower();
    for (const QString& prefix : {QStringLiteral("https://"), QStringLiteral("http://"), QStringLiteral("www.")})
        if (found.startsWith(prefix))
            found.remove(0, prefix.size());
    return found;
}

std::optional<QString> invoiceName(const DariVado& file)
{
    const QString text = file.findings().text.toString();
    // Holds text by reference, so it may only be used while this call runs, which includes the
    // hand-over to arabicInvoiceName.
    const FirstCapture first = [&](const QString& pattern) { return firstCapture(pattern, text); };

    QString kind = QStringLiteral("Invoice");
    // Receipt wins when both words occur, and the file's own stem counts as well. An order number
    // alone also means a receipt; with no hint at all it stays an invoice.
    if (text.contains(QLatin1String("receipt"), Qt::CaseInsensitive) || file.stem().toLower().contains(QLatin1String("receipt")))
        kind = QStringLiteral("Receipt");
    else if (text.contains(QLatin1String("invoice"), Qt::CaseInsensitive))
        kind = QStringLiteral("Invoice");
    else if (text.contains(QLatin1String("order number"), Qt::CaseInsensitive))
        kind = QStringLiteral("Receipt");

    // A pattern is only searched for in a text that holds its words at all.
    const auto holds = [&](const char* word) { return text.contains(QLatin1String(word), Qt::CaseInsensitive); };
    std::optional<QString> number;
    if (holds("invoice"))
        number = first(QStringLiteral("invoice\\s*(?:number|no\\.?|#)?\\s*:?\\s*([A-Z]{0,5}-?\\d{3,}[A-Z0-9-]*)"));
    if (!number && holds("order")) {
        if (const auto order = first(QStringLiteral("order\\s*(?:number|no\\.?|#)?\\s*:?\\s*(\\d[\\d-]{3,})")))
            number = QStringLiteral("Order ") + *order;
    }
    std::optional<QString> amount;
    // Labels that name the final sum are tried before a bare "total". The currency sign must stand
    // before the digits.
    if (holds("due") || holds("grand total") || holds("amount paid"))
        amount = first(QStringLiteral(
            "(?:amount due|total due|balance due|grand total|amount paid)\\s*:?\\s*([£$€]\\s?[\\d,]+(?:\\.\\d{2})?)"));
    if (!amount && holds("total"))
        amount = first(QStringLiteral("(?<!sub)total\\s*:?\\s*([£$€]\\s?[\\d,]+(?:\\.\\d{2})?)"));
    // The kind chosen above is dropped here, since the Arabic form picks its own word.
    if (!number && !amount)
        return arabicInvoiceName(file, first);

    QString name = kind;
    if (number)
        name += (number->startsWith(QLatin1String("Order")) ? titleDash : QStringLiteral(" ")) + *number;
    if (amount)
        name += titleDash + *amount;
    return name;
}

std::optional<QString> arabicInvoiceName(const DariVado& file, const FirstCapture& first)
{
    const QString text = file.findings().text.toString();
    std::optional<QString> number;
    if (text.contains(QStringLiteral("رقم")))
        number = first(QStringLiteral(
            "رقم\\s*(?:الفاتورة|الإيصال|الايصال|الطلب)\\s*:?\\s*#?\\s*([A-Z]{0,5}-?\\d{3,}[A-Z0-9-]*)"));
    // Each label in the pattern below contains one of these words, so this cheap check cannot hide
    // a match. A label added there needs its word here.
    static const QStringList amountWords {QStringLiteral("المبلغ"), QStringLiteral("الإجمالي"), QStringLiteral("الاجمالي"),
                                          QStringLiteral("المجموع")};
    const QString money = Digits::arabicMoney();
    // Accepts the currency after or before the number, with up to three decimals, as in "1,250.500
    // KWD". The outer group holds number and currency together and opens first, so it is the group
    // 1 that the caller's search returns. The lookahead passes over subtotals.
    const QString amountPattern =
        QStringLiteral("(?:المبلغ المستحق|المبلغ المدفوع|الإجمالي|الاجمالي|المجموع الكلي|المجموع(?! الفرعي))")
        + QStringLiteral("\\s*:?\\s*((?:\\d[\\d,٬]*(?:[.٫]\\d{1,3})?\\s?(?:") + money
        + QStringLiteral("|SAR|AED|BHD|BD|KWD|QAR|OMR)|(?:") + money + QStringLiteral("|SAR|AED|BHD|BD|KWD|QAR|OMR)\\s?")
        + QStringLiteral("\\d[\\d,٬]*(?:[.٫]\\d{1,3})?") + QStringLiteral("))");
    std::optional<QString> amount;
    if (std::any_of(amountWords.begin(), amountWords.end(), [&](const QString& word) { return text.contains(word); }))
        amount = first(amountPattern);
    if (!number && !amount)
        return std::nullopt;

    const QString stem = file.stem();
    const auto says = [&](const QString& word) { return text.contains(word) || stem.contains(word); };
    // Either spelling of the receipt word, in the text or the stem, gives the one form with hamza;
    // otherwise the name says invoice.
    QString name = says(QStringLiteral("إيصال")) || says(QStringLiteral("ايصال")) ? QStringLiteral("إيصال")
                                                                                   : QStringLiteral("فاتورة");
    if (number)
        name += QLatin1Char(' ') + *number;
    if (amount)
        name += titleDash + *amount;
    return name;
}

} // namespace FileNamer
