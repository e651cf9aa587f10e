/*
 * Checks what answers to a question do to a plan: a question is shown to get its pills, pills are
 * pressed by index, and then yes or no is given. The pills are the state these steps share,
 * because a press changes them in place and the next yes reads the selection from them. So the
 * order of the presses matters, and showing a question again starts the selection over. The
 * answered plan comes back in the outcome, while the fixture's own plan stays the starting point
 * for the next answer.
 */
#include "QuestionFixtures.h"

#include "sheets/QuestionAnswers.h"
#include "sheets/QuestionCard.h"

using namespace QuestionFixtures;
using namespace SmartQuestions;
using Next = QuestionAnswers::Outcome::Next;

namespace {

class QuestionAnswering : public QuestionsTest {
protected:
    QuestionAnswers::Outcome yes(const Step& step, const QString& typed = {})
    {
        return QuestionAnswers::yes(step, pills, typed, plan, context);
    }
    void show(const Step& step) { pills = QuestionCard::make(step, plan, {}).pills; }

    VizeVuzi plan;
    std::vector<QuestionPill> pills;
    // Members of the base fixture are built before this one, so remembered.projects exists by the
    // time the initializer uses it.
    QuestionAnswers::Context context {{"Docs"}, true, remembered.projects};
};

} // namespace

TEST_F(QuestionAnswering, MergeNamesFromPillsOrTheField)
{
    plan.buckets = {bucket("Documents")};
    // The bucket Documents and the existing folder Docs are alike enough to raise a question. If
    // none were found, at(0) would throw and the test would fail here instead of reading past the
    // end.
    const Merge merge = merges(plan, context.folders, true).at(0);
    show(merge);
    EXPECT_EQ(yes(merge).plan.buckets[0].name, "Docs"); // the suggested pill

    QuestionAnswers::Press press = QuestionAnswers::press(merge, pills, 2); // "Other…"
    EXPECT_TRUE(press.showName);
    // Blank text and ".." cannot name a folder, so Yes asks for a name again and the bucket keeps
    // the one it had.
    for (const char* typed : {"", "   ", ".."}) {
        const auto outcome = yes(merge, typed);
        EXPECT_EQ(outcome.next, Next::typeName) << typed;
        EXPECT_EQ(outcome.plan.buckets[0].name, "Documents");
    }
    EXPECT_EQ(yes(merge, "  Papers ").plan.buckets[0].name, "Papers");

    // A name pill after "Other…" hides the field again, and its name wins over the typed text.
    press = QuestionAnswers::press(merge, pills, 0);
    EXPECT_FALSE(press.showName);
    EXPECT_EQ(press.rename, "Documents");
    EXPECT_EQ(yes(merge, "Papers").plan.buckets[0].name, "Documents");

    // A suggestion that is no pill's name: nothing is selected, and Yes takes the suggestion.
    Merge outside = merge;
    outside.suggested = "Docs and papers";
    show(outside);
    EXPECT_TRUE(std::none_of(pills.begin(), pills.end(), [](const QuestionPill& p) { return p.selected; }));
    EXPECT_EQ(yes(outside).plan.buckets[0].name, "Docs and papers");
}

TEST_F(QuestionAnswering, SplitNeedsATickedSort)
{
    Split split;
    split.bucketID = QUuid::createUuid();
    split.name = "Acme";
    split.groups = {{"Invoices", {QUuid::createUuid(), QUuid::createUuid()}}, {"Photos", {QUuid::createUuid(), QUuid::createUuid()}}};
    show(split);
    auto press = QuestionAnswers::press(split, pills, 0);
    EXPECT_EQ(press.dim, std::make_pair(QString("Invoices"), false));
    EXPECT_TRUE(press.yesEnabled);
    // Both sorts start ticked and the press above took Invoices off, so this one leaves nothing
    // ticked. Yes is then refused in two places: the button goes off, and yes itself answers stay.
    press = QuestionAnswers::press(split, pills, 1);
    EXPECT_FALSE(press.yesEnabled);
    EXPECT_EQ(yes(split).next, Next::stay);
    press = QuestionAnswers::press(split, pills, 1);
    EXPECT_TRUE(press.yesEnabled);
    EXPECT_EQ(press.dim, std::make_pair(QString("Photos"), true));
    EXPECT_EQ(yes(split).next, Next::moveOn);
}

TEST_F(QuestionAnswering, FamilyPillsDimTheMembersNewName)
{
    Family family;
    family.name = "Zentro";
    family.into = "Zentro";
    family.members = {{"Zentro 2024", "2024"}, {"Zentro b", "B"}};
    show(family);
    // The part to dim goes by its name inside the new folder, 2024, while the move checked below
    // goes by the old folder name.
    EXPECT_EQ(QuestionAnswers::press(family, pills, 0).dim, std::make_pair(QString("2024"), false));
    const auto outcome = yes(family);
    ASSERT_EQ(outcome.plan.folderMoves.size(), 1u);
    EXPECT_EQ(outcome.plan.folderMoves[0].from, "Zentro b");
    QuestionAnswers::no(family, plan);
    // The memory holds the family's name in lower case, not as the question spells it.
    EXPECT_TRUE(familiesSkipped().contains("zentro"));
}

TEST_F(QuestionAnswering, CodeAnswers)
{
    knowProjects({{"Halden", {"HLD104"}}});
    const DariVado one = file("HLD117 invoice.pdf");
    // The invoice is the one file in this bucket, so moving it into a project empties Documents,
    // and the answered plan no longer lists it.
    plan.buckets = {bucket("Documents", {one.id})};
    const Code code = codes({one}).at(0);
    show(code);
    // The first pill wins even with a name typed.
    EXPECT_EQ(names(yes(code, "Verra").plan), QStringList({"Projects / Halden"}));
    EXPECT_EQ(QuestionAnswers::press(code, pills, 1).rename, "Halden › HLD117");
    EXPECT_EQ(names(yes(code).plan), QStringList({"Projects / Halden / HLD117"}));
    EXPECT_TRUE(QuestionAnswers::press(code, pills, 2).showName);
    EXPECT_EQ(yes(code, " ").next, Next::typeName);
    EXPECT_EQ(yes(code, "..").next, Next::typeName);
    EXPECT_EQ(names(yes(code, " Verra ").plan), QStringList({"Projects / Verra"}));
    QuestionAnswers::no(code, plan);
    EXPECT_TRUE(askedCodes().contains("HLD117"));
}

TEST_F(QuestionAnswering, SharedNeedsAChosenProject)
{
    Shared question;
    question.projects = {"Halden", "Orbis"};
    question.itemIDs = {QUuid::createUuid()};
    plan.buckets = {bucket("Screenshots", question.itemIDs)};
    show(question);
    EXPECT_EQ(QuestionAnswers::press(question, pills, 1).rename, "Orbis");
    EXPECT_EQ(names(yes(question).plan), QStringList({"Projects / Orbis"}));
    // The choice is cleared by hand to reach a state with no project selected.
    pills[1].selected = false;
    EXPECT_EQ(yes(question).next, Next::stay);
    EXPECT_EQ(names(QuestionAnswers::no(question, plan)), names(plan));
}

TEST_F(QuestionAnswering, NoRemembersOnlyWhereAKindHasAMemory)
{
    plan.buckets = {bucket("Documents")};
    const Merge merge = merges(plan, context.folders, true).at(0);
    EXPECT_EQ(names(QuestionAnswers::no(merge, plan)), QStringList({"Documents"}));
    EXPECT_TRUE(merges(plan, context.folders, true).empty());

    // A no to a join writes nothing: the settings still hold the single key left by the merge
    // above.
    Join join;
    join.bucketID = QUuid::createUuid();
    join.itemIDs = {plan.buckets[0].itemIDs[0]};
    EXPECT_EQ(names(QuestionAnswers::no(join, plan)), QStringList({"Documents"}));
    EXPECT_EQ(defaults.snapshot().size(), 1u); // only the kept-apart names

    plan.renames = true;
    EXPECT_FALSE(QuestionAnswers::no(Names {}, plan).renames);
    plan.renames = false;
    EXPECT_TRUE(yes(Names {}).plan.renames);
}
