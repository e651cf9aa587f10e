/*
 * Checks the rules that sort screenshots by their recognised text and turn classifier identifiers
 * into plain labels. The text rules and the label folding are called directly, while the scene
 * labels go through a fake classifier put in place of the real one. That replacement and the
 * vision flags outlive a single call, so the test that changes them also puts them back.
 */
#include "platform/ImageClassifier.h"
#include "reading/Analyzer.h"

#include <gtest/gtest.h>

namespace {

using Group = DariVado::ScreenshotGroup;

// Joins the given number of copies with single spaces; zero gives an empty string.
QString words(int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << QStringLiteral("word");
    return list.join(QLatin1Char(' '));
}

TEST(ScreenshotGroups, WordRulesDecideTheGroup)
{
    // The cases stand in pairs around each limit. A chat needs two signs, and "Message ChatGPT"
    // counts as both. Code needs three lines and then wins over web words; with two, the address
    // decides. An indented "if" is the third code line only with its colon. Plain text becomes a
    // document at 60 words, not at 59.
    const struct {
        const char* name;
        QString text;
        Group group;
    } cases[] {
        {"one assistant name alone", QStringLiteral("Gemini\nWeather today"), Group::other},
        {"one name and the warning", QStringLiteral("Gemini\nGemini can make mistakes"), Group::aiChat},
        {"message chatgpt counts twice", QStringLiteral("Message ChatGPT"), Group::aiChat},
        {"three code lines beat web words", QStringLiteral("a = 1;\nb = 2;\nc = 3;\nhttps://x.com sign in"), Group::code},
        {"two code lines and an address", QStringLiteral("a = 1;\nb = 2;\nhttps://example.com"), Group::website},
        {"indented if with a colon", QStringLiteral("\t  if ready:\nx = 1;\ny = 2;"), Group::code},
        {"if without a colon", QStringLiteral("  if ready\nx = 1;\ny = 2;"), Group::other},
        {"arrow and keywords", QStringLiteral("const f = (a) => a\nimport os\nreturn value"), Group::code},
        {"59 words", words(59), Group::other},
        {"60 words", words(60), Group::document},
        {"empty", QString(), Group::other},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Analyzer::screenshotGroup(c.text), c.group) << c.name;
}

TEST(ScreenshotGroups, PlainLabelsFoldDishesAndDropTheMeaningless)
{
    EXPECT_EQ(Analyzer::plainLabel(QStringLiteral("cake")), QStringLiteral("desserts"));
    EXPECT_EQ(Analyzer::plainLabel(QStringLiteral("espresso")), QStringLiteral("drinks"));
    EXPECT_EQ(Analyzer::plainLabel(QStringLiteral("cutlery")), QStringLiteral("food"));
    EXPECT_EQ(Analyzer::plainLabel(QStringLiteral("blue_sky")), std::nullopt);
    EXPECT_EQ(Analyzer::plainLabel(QStringLiteral("golden_retriever")), QStringLiteral("golden retriever"));
    EXPECT_TRUE(Analyzer::foodWords().contains(QStringLiteral("desserts")));
    EXPECT_TRUE(Analyzer::foodWords().contains(QStringLiteral("food")));
    EXPECT_FALSE(Analyzer::foodWords().contains(QStringLiteral("cake")));

    // No identifier belongs to two categories.
    QSet<QString> seen;
    // The union grows with each category, so every set is compared with all those before it and
    // not just its neighbour.
    for (const QSet<QString>& set : Analyzer::dishes()) {
        EXPECT_FALSE(seen.intersects(set));
        seen.unite(set);
    }
}

// Returns the prepared answer whatever the picture; while no answer is set it reports nothing, as
// a failed classification does.
class FakeClassifier : public ImageClassifier {
public:
    std::optional<std::vector<Classification>> answer;
    std::optional<std::vector<Classification>> classify(const QImage&) override { return answer; }
};

TEST(ScreenshotGroups, SceneLabelsKeepThreeDistinctConfidentLabels)
{
    Analyzer::resetVisionFlags();
    FakeClassifier fake;
    // The replacement is a plain pointer to a local object, so it has to be taken out again before
    // the test returns.
    ImageClassifier::replace(&fake);
    const QImage picture(16, 16, QImage::Format_RGB32);

    // Four identifiers leave two labels: cake becomes desserts, and one that folds to a label
    // already present adds nothing. Person is not crowded out, since a third place is still free.
    fake.answer = std::vector<ImageClassifier::Classification> {
        {QStringLiteral("cake"), 0.9}, {QStringLiteral("pie"), 0.8}, {QStringLiteral("plate"), 0.6}, {QStringLiteral("person"), 0.5}};
    EXPECT_EQ(Analyzer::sceneLabels(picture), (QStringList {QStringLiteral("desserts"), QStringLiteral("food")}));

    // Dog stands first but its 0.35 earns no place. Beach, sea_lion and coffee fill the three, so
    // boat is left out even at 0.6. Coffee is kept under its folded name, drinks.
    fake.answer = std::vector<ImageClassifier::Classification> {
        {QStringLiteral("dog"), 0.35}, {QStringLiteral("beach"), 0.9}, {QStringLiteral("sea_lion"), 0.8},
        {QStringLiteral("coffee"), 0.7}, {QStringLiteral("boat"), 0.6}};
    EXPECT_EQ(Analyzer::sceneLabels(picture), (QStringList {QStringLiteral("beach"), QStringLiteral("sea lion"), QStringLiteral("drinks")}));

    // A classifier without an answer gives an empty list, not the labels of the call before.
    fake.answer = std::nullopt;
    EXPECT_TRUE(Analyzer::sceneLabels(picture).isEmpty());

    ImageClassifier::replace(nullptr);
    EXPECT_TRUE(Analyzer::sceneLabels(picture).isEmpty()) << "no model ships, so no labels";
    Analyzer::resetVisionFlags();
}

} // namespace
