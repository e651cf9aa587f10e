#include "reading/FileContent.h"

#include "core/Digits.h"
#include "core/TextMatch.h"
#include "platform/IcuRegex.h"
#include "platform/Unicode.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

const QStringList& invoiceNameWords()
{
    static const QStringList words{
        QStringLiteral("invoice"), QStringLiteral("receipt"), QStringLiteral("factura"), QStringLiteral("rechnung"),
        QStringLiteral("facture"), QStringLiteral("فاتورة"), QStringLiteral("إيصال"), QStringLiteral("ايصال")};
    return words;
}

const QStringList& invoiceTextTerms()
{
    static const QStringList terms{
        QStringLiteral("invoice"), QStringLiteral("receipt"), QStringLiteral("amount due"), QStringLiteral("total due"),
        QStringLiteral("balance due"), QStringLiteral("bill to"), QStringLiteral("invoice number"),
        QStringLiteral("invoice no"), QStringLiteral("vat"), QStringLiteral("tax invoice"),
        QStringLiteral("payment received"), QStringLiteral("order number"), QStringLiteral("subtotal"),
        QStringLiteral("payment due"), QStringLiteral("فاتورة"), QStringLiteral("فاتورة ضريبية"),
        QStringLiteral("إيصال"), QStringLiteral("ايصال"), QStringLiteral("المبلغ المستحق"),
        QStringLiteral("الإجمالي"), QStringLiteral("الاجمالي"), QStringLiteral("ضريبة القيمة المضافة"),
        QStringLiteral("رقم الفاتورة"), QStringLiteral("المجموع الفرعي"), QStringLiteral("رقم الطلب")};
    return terms;
}

const std::vector<QByteArray>& invoiceTextTermsUtf8()
{
    static const std::vector<QByteArray> terms = [] {
        std::vector<QByteArray> utf8;
        for (const QString& term : invoiceTextTerms())
            utf8.push_back(term.toUtf8());
        return utf8;
    }();
    return terms;
}

const QStringList& menuSections()
{
    static const QStringList words{
        QStringLiteral("starters"), QStringLiteral("appetizers"), QStringLiteral("appetisers"), QStringLiteral("mains"),
        QStringLiteral("main course"), QStringLiteral("desserts"), QStringLiteral("sides"), QStringLiteral("beverages"),
        QStringLiteral("hot drinks"), QStringLiteral("cold drinks"), QStringLiteral("breakfast menu"),
        QStringLiteral("set menu")};
    return words;
}

// Applied to lower-cased text with Western digits, so it is case-sensitive.
QString pricePattern()
{
    const QString money = Digits::arabicMoney();
    return QStringLiteral("(?:\\b(?:bd|bhd|sar|aed|qar|kwd|usd|gbp|eur)\\s?\\d+(?:[.,]\\d{1,3})?"
                          "|[$£€]\\s?\\d+(?:[.,]\\d{2})?"
                          "|\\b\\d+[.,]\\d{2,3}\\s?(?:bd|bhd|sar|aed)"
                          "|\\d+(?:[.,]\\d{1,3})?\\s?")
        + money + QStringLiteral("|") + money + QStringLiteral("\\s?\\d+(?:[.,]\\d{1,3})?)");
}

int countContained(const QString& text, const QStringList& terms)
{
    int count = 0;
    for (const QString& term : terms)
        if (text.contains(term))
            ++count;
    return count;
}

// The only letters outside ASCII whose lower case holds an ASCII letter: the
// capital I with a dot and the Kelvin sign, in UTF-8.
bool lowersIntoAscii(std::string_view utf8)
{
    return utf8.find("\xC4\xB0") != std::string_view::npos || utf8.find("\xE2\x84\xAA") != std::string_view::npos;
}

// How many of the lower-case `terms` the lower-cased text holds. Every file of
// a big folder is asked, by its reading and twice by its plan: lower-casing the
// UTF-8 bytes' ASCII letters finds the same terms as lower-casing the whole
// text, at a fraction of the cost: apart from those two letters nothing else
// lowers into ASCII, and letters without case (Arabic) stay as they are.
int countContainedLowered(const CompactText& text, const QStringList& terms, const std::vector<QByteArray>& termsUtf8)
{
    if (text.isEmpty())
        return 0;
    QByteArray bytes = text.toUtf8();
    if (lowersIntoAscii(std::string_view(bytes.constData(), size_t(bytes.size()))))
        return countContained(text.toString().toLower(), terms);
    for (char& c : bytes)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    const std::string_view lowered(bytes.constData(), size_t(bytes.size()));
    int count = 0;
    for (const QByteArray& term : termsUtf8)
        if (lowered.find(std::string_view(term.constData(), size_t(term.size()))) != std::string_view::npos)
            ++count;
    return count;
}

// Letters of any script; a letter with its marks counts as one letter.
bool isLettersOnly(const QString& piece)
{
    const QStringList characters = Unicode::graphemes(piece);
    return std::all_of(characters.begin(), characters.end(),
                       [](const QString& c) { return Unicode::isLetter(Unicode::firstCodePoint(c)); });
}

} // namespace

namespace FileContent {

bool isInvoice(const DariVado& file)
{
    const QString stem = file.stem().toLower();
    for (const QString& word : invoiceNameWords())
        if (stem.contains(word))
            return true;
    return countContainedLowered(file.findings().text, invoiceTextTerms(), invoiceTextTermsUtf8()) >= 2;
}

bool isMenu(const DariVado& file)
{
    const QString text = Digits::western((file.stem() + QLatin1Char('\n') + file.findings().text.toString()).toLower());
    if (text.size() < 21)
        return false;
    const int sections = countContained(text, menuSections());
    const bool menuWord = text.contains(QLatin1String("menu")) && TextMatch::mentions(text, QStringLiteral("menu"));
    // Prices are the costly part: most texts are ruled out before they are counted.
    if (!menuWord && sections < 2)
        return false;
    if (menuWord && sections >= 1)
        return true;
    // Compiled once: every file of a folder is asked, and compiling costs more than searching.
    static const IcuRegex priceFinder(pricePattern());
    const int prices = priceFinder.count(text);
    return (menuWord && prices >= 2) || (sections >= 2 && prices >= 3);
}

bool isAIClip(const QString& stem)
{
    const QString lower = stem.toLower();
    if (lower.startsWith(QLatin1String("hf_")))
        return true;
    for (const QString& tool : aiTools())
        if (TextMatch::mentions(lower, tool))
            return true;
    // A name with spaces only is an ordinary title, not a prompt.
    if (!lower.contains(QLatin1Char('-')) && !lower.contains(QLatin1Char('_')))
        return false;
    QStringList words;
    QString piece;
    const auto take = [&] {
        if (Unicode::graphemeCount(piece) >= 2 && isLettersOnly(piece))
            words << piece;
        piece.clear();
    };
    for (const QChar c : lower) {
        if (c == QLatin1Char('-') || c == QLatin1Char('_') || c == QLatin1Char(' '))
            take();
        else
            piece += c;
    }
    take();
    if (words.size() < 4)
        return false;
    const QSet<QString>& prompts = promptWords();
    for (const QString& word : words)
        if (prompts.contains(word))
            return true;
    return words.size() >= 7;
}

const QStringList& aiTools()
{
    static const QStringList tools{
        QStringLiteral("higgsfield"), QStringLiteral("kling"), QStringLiteral("veo"), QStringLiteral("runway"),
        QStringLiteral("sora"), QStringLiteral("midjourney"), QStringLiteral("pika"), QStringLiteral("luma"),
        QStringLiteral("hailuo"), QStringLiteral("seedance")};
    return tools;
}

const QSet<QString>& promptWords()
{
    // A function-local static is built once, safely under concurrent first use.
    static const QSet<QString> words{
        QStringLiteral("photorealistic"), QStringLiteral("cinematic"), QStringLiteral("realistic"),
        QStringLiteral("quality"), QStringLiteral("premium"), QStringLiteral("shot"), QStringLiteral("scene"),
        QStringLiteral("clip"), QStringLiteral("camera"), QStringLiteral("continue"), QStringLiteral("exact"),
        QStringLiteral("dolly"), QStringLiteral("crane"), QStringLiteral("slow"), QStringLiteral("motion"),
        QStringLiteral("close"), QStringLiteral("wide"), QStringLiteral("style"), QStringLiteral("render"),
        QStringLiteral("lighting"), QStringLiteral("hyperrealistic")};
    return words;
}

} // namespace FileContent
