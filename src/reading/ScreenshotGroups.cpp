/*
 * Works out what a screenshot shows from its text, and turns classifier identifiers into plain
 * labels. The first part is a chain of word and line counts in which the first test that passes
 * decides, so the order of the tests is part of the result. The second sends a picture through the
 * classifier and checks each identifier it considers against a table of dishes, a set of food
 * items and a set of words to drop. The word tables are built on first use and don't change
 * afterwards.
 */
#include "reading/Analyzer.h"

#include <QRegularExpression>

namespace {

// Entries must be lower case, since they are looked for in lowered text. They may overlap:
// "message chatgpt" also contains "chatgpt", so that phrase alone counts twice and is enough for a
// chat.
const QStringList& aiChatWords()
{
    static const QStringList words {
        QStringLiteral("chatgpt"), QStringLiteral("gemini"), QStringLiteral("copilot"), QStringLiteral("perplexity"),
        QStringLiteral("mistral"), QStringLiteral("deepseek"), QStringLiteral("grok"), QStringLiteral("new chat"),
        QStringLiteral("ask anything"), QStringLiteral("message chatgpt"), QStringLiteral("can make mistakes"),
        QStringLiteral("regenerate"), QStringLiteral("send a message"), QStringLiteral("how can i help"),
        QStringLiteral("temporary chat"), QStringLiteral("share chat"), QStringLiteral("reply to")};
    return words;
}

const QStringList& websiteWords()
{
    static const QStringList words {
        QStringLiteral("http://"), QStringLiteral("https://"), QStringLiteral("www."), QStringLiteral(".com"),
        QStringLiteral(".co.uk"), QStringLiteral(".org"), QStringLiteral(".io"), QStringLiteral("sign in"),
        QStringLiteral("log in"), QStringLiteral("cookies"), QStringLiteral("privacy"), QStringLiteral("subscribe"),
        QStringLiteral("search"), QStringLiteral("menu"), QStringLiteral("home")};
    return words;
}

// Counts how many different entries occur, not how often: a word repeated ten times adds one. An
// entry also matches inside a longer word.
int countFound(const QString& text, const QStringList& words)
{
    int found = 0;
    for (const QString& word : words)
        found += text.contains(word) ? 1 : 0;
    return found;
}

QString trimSpacesAndTabs(const QString& line)
{
    qsizetype start = 0;
    qsizetype end = line.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(line[start]))
        ++start;
    while (end > start && blank(line[end - 1]))
        --end;
    return line.mid(start, end - start);
}

// Judges one line by its ending first, then by its start. The space after a keyword such as "let "
// keeps "letter" from matching, and an "if " line needs a colon at its end, so "if you like" is
// not code.
bool looksLikeCode(const QString& raw)
{
    const QString line = trimSpacesAndTabs(raw);
    if (line.endsWith(QLatin1Char('{')) || line.endsWith(QLatin1Char(';')) || line.endsWith(QLatin1Char('}')))
        return true;
    static const QStringList starts {QStringLiteral("import "), QStringLiteral("func "), QStringLiteral("def "),
                                     QStringLiteral("const "), QStringLiteral("let "), QStringLiteral("var "),
                                     QStringLiteral("return "), QStringLiteral("#include"), QStringLiteral("class ")};
    for (const QString& start : starts) {
        if (line.startsWith(start))
            return true;
    }
    if (line.contains(QLatin1String("=>")))
        return true;
    return line.startsWith(QLatin1String("if ")) && line.endsWith(QLatin1Char(':'));
}

const QSet<QString>& foodIdentifiers()
{
    static const QSet<QString> identifiers {
        QStringLiteral("tableware"), QStringLiteral("utensil"), QStringLiteral("dish"), QStringLiteral("plate"),
        QStringLiteral("bowl"), QStringLiteral("food"), QStringLiteral("meal"), QStringLiteral("cuisine"),
        QStringLiteral("lunch"), QStringLiteral("dinner"), QStringLiteral("cutlery"), QStringLiteral("fork"),
        QStringLiteral("spoon"), QStringLiteral("knife")};
    return identifiers;
}

// Identifiers that say nothing about what a picture is of.
const QSet<QString>& droppedIdentifiers()
{
    static const QSet<QString> identifiers {
        QStringLiteral("structure"), QStringLiteral("material"), QStringLiteral("outdoor"), QStringLiteral("indoor"),
        QStringLiteral("art"), QStringLiteral("texture"), QStringLiteral("pattern"), QStringLiteral("liquid"),
        QStringLiteral("water_body"), QStringLiteral("sky"), QStringLiteral("blue_sky"), QStringLiteral("abstract"),
        QStringLiteral("document"), QStringLiteral("screenshot"), QStringLiteral("adult"), QStringLiteral("people"),
        QStringLiteral("person"), QStringLiteral("clothing"), QStringLiteral("textile"), QStringLiteral("wood_processed"),
        QStringLiteral("cloudy"), QStringLiteral("interior_room"), QStringLiteral("furniture"), QStringLiteral("illustration"),
        QStringLiteral("graphic"), QStringLiteral("machine"), QStringLiteral("consumer_electronics"), QStringLiteral("computer"),
        QStringLiteral("display"), QStringLiteral("light"), QStringLiteral("night_sky"), QStringLiteral("sign"),
        QStringLiteral("text"), QStringLiteral("paper"), QStringLiteral("conveyance"), QStringLiteral("vehicle"),
        QStringLiteral("wall"), QStringLiteral("floor"), QStringLiteral("room"), QStringLiteral("shelf"),
        QStringLiteral("container")};
    return identifiers;
}

QSet<QString> setOf(std::initializer_list<const char*> words)
{
    QSet<QString> set;
    for (const char* word : words)
        set.insert(QLatin1String(word));
    return set;
}

// Labels are kept only above this confidence, and at most this many per picture.
constexpr double kLabelConfidence = 0.35;
constexpr int kMostLabels = 3;

} // namespace

DariVado::ScreenshotGroup Analyzer::screenshotGroup(const QString& text)
{
    const QString lower = text.toLower();
    // This test comes first, so a chat that shows code is still a chat. One phrase decides alone;
    // otherwise two entries must occur.
    if (countFound(lower, aiChatWords()) > 1 || lower.contains(QLatin1String("can make mistakes")))
        return DariVado::ScreenshotGroup::aiChat;
    int codeLines = 0;
    // The lines come from the original text, because the code test depends on case.
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        codeLines += looksLikeCode(line) ? 1 : 0;
    if (codeLines >= 3)
        return DariVado::ScreenshotGroup::code;
    if (countFound(lower, websiteWords()) >= 2)
        return DariVado::ScreenshotGroup::website;
    static const QRegularExpression spacesAndLines(QStringLiteral("[ \\n]"));
    // Counts the pieces between spaces and line breaks: 59 give other, 60 give document, and empty
    // text has none and is other.
    const qsizetype pieces = lower.split(spacesAndLines, Qt::SkipEmptyParts).size();
    return pieces < 60 ? DariVado::ScreenshotGroup::other : DariVado::ScreenshotGroup::document;
}

// The key is the label given, and the set holds the identifiers that lead to it. An identifier
// belongs in one set only: plainLabel takes the first match in key order, so a second entry would
// not be reached.
const QMap<QString, QSet<QString>>& Analyzer::dishes()
{
    static const QMap<QString, QSet<QString>> map {
        {QStringLiteral("desserts"), setOf({"dessert", "cake", "pastry", "baked_goods", "cookie", "chocolate", "ice_cream", "pudding",
                                            "pie", "cupcake", "donut", "macaron", "tart", "candy", "waffle"})},
        {QStringLiteral("mains"), setOf({"pizza", "sandwich", "burger", "hamburger", "meat", "steak", "seafood", "fish", "sushi",
                                         "pasta", "noodles", "rice", "curry", "chicken", "kebab", "taco", "dumpling", "soup", "stew"})},
        {QStringLiteral("salads and fruit"), setOf({"salad", "fruit", "vegetable", "berry", "citrus", "apple", "banana"})},
        {QStringLiteral("breakfast"), setOf({"breakfast", "egg", "pancake", "cereal", "toast", "croissant"})},
        {QStringLiteral("drinks"), setOf({"drink", "beverage", "cocktail", "wine", "coffee", "tea", "cup", "mug", "juice",
                                          "smoothie", "beer", "latte", "espresso"})},
        {QStringLiteral("bread"), setOf({"bread", "bagel", "baguette"})},
    };
    return map;
}

const QSet<QString>& Analyzer::foodWords()
{
    static const QSet<QString> words = [] {
        QSet<QString> set;
        // Taken from the map's keys, so a new dish group becomes a food word without a change
        // here. The set holds labels, not identifiers: "mains", not "pizza".
        for (auto it = dishes().cbegin(); it != dishes().cend(); ++it)
            set.insert(it.key());
        set.insert(QStringLiteral("food"));
        return set;
    }();
    return words;
}

// The sets are asked in a fixed order: "ice_cream" gives "desserts", "fork" gives "food",
// "blue_sky" gives none. An identifier in no set becomes its own label, so "sea_lion" reads "sea
// lion".
std::optional<QString> Analyzer::plainLabel(const QString& identifier)
{
    for (auto it = dishes().cbegin(); it != dishes().cend(); ++it) {
        if (it.value().contains(identifier))
            return it.key();
    }
    if (foodIdentifiers().contains(identifier))
        return QStringLiteral("food");
    if (droppedIdentifiers().contains(identifier))
        return std::nullopt;
    QString label = identifier;
    return label.replace(QLatin1Char('_'), QLatin1Char(' '));
}

QStringList Analyzer::sceneLabels(const QImage& picture)
{
    std::shared_ptr<VisionRequest> done = runVision(std::make_shared<ClassificationRequest>(), picture);
    QStringList labels;
    // The cast below holds only for a classification request, so a missing or different request
    // ends here with no labels.
    if (!done || done->type() != VisionRequest::Type::classification)
        return labels;
    for (const auto& observation : static_cast<ClassificationRequest&>(*done).results) {
        if (observation.confidence <= kLabelConfidence)
            continue;
        const std::optional<QString> label = plainLabel(observation.identifier);
        // Different identifiers can share a label, which then takes one place: pizza, pasta, fork,
        // sky, beach give "mains", "food", "beach". Labels keep the order of the results; nothing
        // is sorted here.
        if (!label || labels.contains(*label))
            continue;
        labels << *label;
        if (labels.size() == kMostLabels)
            break;
    }
    return labels;
}
