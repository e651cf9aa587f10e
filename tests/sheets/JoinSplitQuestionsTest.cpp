/*
 * Tests two questions about project folders in a plan: whether stray files that mention a project
 * should join it, and whether a big project folder should be split by sort of file. Both work the
 * same way: joins or splits reads the plan and its items and returns offers, and apply takes one
 * offer and returns a new plan. Items are linked to folders only by their ids, so each test builds
 * the files first and then the buckets that hold them. The role table checks the sorting of single
 * files on which the split groups are based.
 */
#include "QuestionFixtures.h"

using namespace QuestionFixtures;
using namespace SmartQuestions;
using Kind = DariVado::Kind;

namespace {

class JoinQuestions : public QuestionsTest {};
class SplitQuestions : public QuestionsTest {};

} // namespace

TEST_F(JoinQuestions, StrayFilesThatMentionTheProject)
{
    const DariVado homepage = file("Acme homepage.png", Kind::screenshot);
    const DariVado offsite = file("Acme offsite.jpg", Kind::photo);
    // The file name says nothing about the project; only the text inside mentions it, in other
    // capitals and followed by a hyphen.
    const DariVado quote = file("quote.pdf", Kind::pdf, "Prepared for ACME-works, Ltd.");
    // Names both projects, to show that a file is offered to one of them only.
    const DariVado both = file("acme zentro board.png", Kind::screenshot);
    const DariVado other = file("holiday.pdf", Kind::pdf, "nothing here");
    VizeVuzi plan;
    plan.buckets = {bucket("Projects / Acme", {QUuid::createUuid()}), bucket("Projects / Zentro", {QUuid::createUuid()}),
                    bucket("Screenshots", {homepage.id, both.id}), bucket("Photos", {offsite.id}),
                    bucket("Documents", {quote.id, other.id})};
    const std::vector<DariVado> items {homepage, offsite, quote, both, other};

    const auto found = joins(plan, items);
    ASSERT_EQ(found.size(), 1u); // the board goes to the first project only; photos are never offered
    EXPECT_EQ(found[0].bucketID, plan.buckets[0].id);
    EXPECT_EQ(found[0].name, "Acme");
    // The order follows the folders of the plan, not the list of items: both screenshots come
    // before the quote, although the quote stands ahead of the board in items.
    EXPECT_EQ(found[0].itemIDs, (std::vector<QUuid> {homepage.id, both.id, quote.id}));

    const VizeVuzi joined = apply(found[0], plan);
    // Screenshots lost both of its files and is dropped, so Documents moves up to index 3. Photos
    // keeps its file and stays.
    EXPECT_EQ(names(joined), QStringList({"Projects / Acme", "Projects / Zentro", "Photos", "Documents"}));
    // The file it already had and the three that joined.
    EXPECT_EQ(joined.buckets[0].itemIDs.size(), 4u);
    EXPECT_EQ(joined.buckets[3].itemIDs, std::vector<QUuid> {other.id});
}

TEST_F(JoinQuestions, ShortKeysSubfoldersAndMergedNames)
{
    const DariVado ai = file("ai notes.txt", Kind::text);
    const DariVado nested = file("acme plan.pdf", Kind::pdf);
    const DariVado merged = file("Orbital draft.docx", Kind::document);
    Bucket inside = bucket("Documents", {nested.id});
    // A base places this folder inside a subfolder, apart from the projects at the top.
    inside.base = QStringLiteral("/home/user/Downloads/Work");
    VizeVuzi plan;
    // The names listed after "Merged:" are searched for as well. That is how "Orbital draft.docx"
    // finds Clients, a name it does not contain.
    plan.buckets = {bucket("Projects / AI"), bucket("Projects / Acme"),
                    bucket("Clients", {QUuid::createUuid()}, "Merged: Client, Orbital"), bucket("Notes", {ai.id, merged.id}),
                    inside};
    const auto found = joins(plan, {ai, nested, merged});
    // "ai" is too short to search for; a file inside a subfolder only joins a project there.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].name, "Clients");
    EXPECT_EQ(found[0].itemIDs, std::vector<QUuid> {merged.id});
}

TEST_F(SplitQuestions, RoleTable)
{
    struct Case {
        DariVado item;
        const char* role;
    };
    // The kind of a file decides only when nothing more telling is found. "Q3 Report.pdf" becomes
    // a proposal through the word "quote" in its text, while "report.pdf" without text falls back
    // to Documents. Words also count inside longer ones, as "key" in "Keystone".
    const std::vector<Case> cases {
        {file("Monday notes.pdf", Kind::pdf), "Contracts"},                   // "nda" inside a word
        {file("Keystone plan.docx", Kind::document), "Keys and certificates"},
        {file("Iconic.png", Kind::image), "Designs"},
        {file("Pitch.key", Kind::presentation), "Keys and certificates"},     // the extension comes first
        {file("zone notes.txt", Kind::text), "Code and scripts"},
        {file("Q3 Report.pdf", Kind::pdf, "as per our quote"), "Proposals"},
        {file("Shot 1.png", Kind::screenshot), "Screenshots"},
        {file("Invoice 42.pdf", Kind::pdf), "Invoices"},
        {file("brief.psd", Kind::image), "Designs"},
        {file("team.jpg", Kind::photo), "Photos"},
        {file("chart.png", Kind::image), "Images"},
        {file("report.pdf", Kind::pdf), "Documents"},
        {file("budget.xlsx", Kind::spreadsheet), "Spreadsheets"},
        {file("deck.pptx", Kind::presentation), "Presentations"},
        {file("demo.mp4", Kind::video), "Videos"},
        {file("build.zip", Kind::archive), "Builds and downloads"},
        {file("setup.deb", Kind::installer), "Builds and downloads"},
        {file("main.cpp", Kind::code), "Code and scripts"},
        {file("song.mp3", Kind::audio), "Other"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(role(c.item), c.role) << c.item.name().toStdString();
}

TEST_F(SplitQuestions, GroupsOfABigProjectFolder)
{
    // Three invoices, two contracts, two photos and one design: eight files of four sorts.
    const std::vector<DariVado> items {
        file("Invoice 1.pdf", Kind::pdf),   file("Invoice 2.pdf", Kind::pdf), file("Invoice 3.pdf", Kind::pdf),
        file("Contract A.pdf", Kind::pdf),  file("Contract B.pdf", Kind::pdf), file("team.jpg", Kind::photo),
        file("offsite.jpg", Kind::photo),   file("logo.psd", Kind::image),
    };
    VizeVuzi plan;
    plan.buckets = {bucket("Documents"), bucket("Projects / Acme", idsOf(items))};
    plan.buckets[0].hue = 4;
    plan.buckets[1].hue = 2;
    const auto found = splits(plan, items);
    ASSERT_EQ(found.size(), 1u);
    const Split& split = found[0];
    EXPECT_EQ(split.name, "Acme");
    // Two files are enough for a group here, but the single design gets none.
    ASSERT_EQ(split.groups.size(), 3u);
    EXPECT_EQ(split.groups[0].name, "Invoices");
    EXPECT_EQ(split.groups[0].ids.size(), 3u);
    // Contracts and Photos both have two files, so the test accepts them in either order after the
    // larger Invoices.
    const QStringList pairs {split.groups[1].name, split.groups[2].name};
    EXPECT_TRUE(pairs.contains("Contracts") && pairs.contains("Photos"));

    const VizeVuzi some = apply(split, {"Invoices", "Photos"}, plan);
    // New folders come right after the project they were split from, named below it.
    EXPECT_EQ(names(some), QStringList({"Documents", "Projects / Acme", "Projects / Acme / Invoices",
                                        "Projects / Acme / Photos"}));
    // Eight files less three invoices and two photos.
    EXPECT_EQ(some.buckets[1].itemIDs.size(), 3u); // the contracts and the single design stay
    // The highest hue in the plan is the 4 of Documents, so the new folders get 5 and 6.
    EXPECT_EQ(some.buckets[2].hue, 5);              // above every hue of the plan, one apart
    EXPECT_EQ(some.buckets[3].hue, 6);
    EXPECT_EQ(some.buckets[2].reason, "Invoices for Acme");

    // Choosing no group must leave the folders as they were.
    EXPECT_EQ(names(apply(split, {}, plan)), names(plan));
}

TEST_F(SplitQuestions, EveryFileMovedRemovesTheProjectFolder)
{
    const std::vector<DariVado> items {file("Invoice 1.pdf", Kind::pdf), file("Invoice 2.pdf", Kind::pdf),
                                       file("Invoice 3.pdf", Kind::pdf), file("a.jpg", Kind::photo),
                                       file("b.jpg", Kind::photo),       file("c.jpg", Kind::photo)};
    VizeVuzi plan;
    // No "Projects / " in the name: this folder counts as a project through its reason alone.
    plan.buckets = {bucket("Zentro", idsOf(items), "Names share “zentro”")};
    // With no offer at all, at throws and the test fails here instead of reading past the end.
    const Split split = splits(plan, items).at(0);
    const VizeVuzi all = apply(split, {"Invoices", "Photos"}, plan);
    // Both groups together hold all six files, so the emptied parent is left out of the plan.
    EXPECT_EQ(names(all), QStringList({"Zentro / Invoices", "Zentro / Photos"}));
    EXPECT_FALSE(isProject(all.buckets[0])); // a project by its reason only: its parts are not
}

TEST_F(SplitQuestions, TooFewFilesOrSorts)
{
    const std::vector<DariVado> five {file("Invoice 1.pdf", Kind::pdf), file("Invoice 2.pdf", Kind::pdf),
                                      file("a.jpg", Kind::photo), file("b.jpg", Kind::photo), file("c.jpg", Kind::photo)};
    VizeVuzi plan;
    plan.buckets = {bucket("Projects / Acme", idsOf(five))};
    // Two invoices and three photos would make two groups, but five files are too few to ask
    // about. The six files in the test above were enough.
    EXPECT_TRUE(splits(plan, five).empty());

    std::vector<DariVado> oneSort {file("Invoice 1.pdf", Kind::pdf), file("Invoice 2.pdf", Kind::pdf),
                                   file("Invoice 3.pdf", Kind::pdf), file("Invoice 4.pdf", Kind::pdf),
                                   file("Invoice 5.pdf", Kind::pdf), file("clip.mp4", Kind::video)};
    plan.buckets = {bucket("Projects / Acme", idsOf(oneSort))};
    // Six files this time, but the lone video makes no group. Only the invoices are left, and one
    // group is nothing to split into.
    EXPECT_TRUE(splits(plan, oneSort).empty());
}
