/*
 * Checks how codes such as HLD117 are spotted in files and what each answer to the question does
 * to the plan. The fixture teaches two projects with one code each, and codes() then looks through
 * file names and text for new codes of the same shape. An answer goes through apply(), which
 * returns the changed plan and also updates the remembered projects in place, so the order of
 * calls within a test matters. A declined code is stored in the defaults instead.
 */
#include "QuestionFixtures.h"

using namespace QuestionFixtures;
using namespace SmartQuestions;
using Kind = DariVado::Kind;

namespace {

class CodeQuestions : public QuestionsTest {
protected:
    void SetUp() override
    {
        QuestionsTest::SetUp();
        knowProjects({{"Halden", {"HLD104"}}, {"Orbis", {"KRX10"}}});
    }
};

QStringList codesOf(const std::vector<Code>& found)
{
    QStringList list;
    for (const Code& code : found)
        list << code.code;
    return list;
}

} // namespace

TEST_F(CodeQuestions, CodeShape)
{
    EXPECT_EQ(codeParts("hld104"), std::make_pair(QString("HLD"), QString("104")));
    EXPECT_EQ(codeParts("AB12"), std::make_pair(QString("AB"), QString("12")));
    // Each text breaks one rule: a hyphen inside, one letter, seven letters, six digits, no
    // digits, no letters, and a letter after the digits.
    for (const char* text : {"HLD-104", "H104", "HLDXYZW12", "HLD123456", "HLD", "104", "HLD10a"})
        EXPECT_EQ(codeParts(text), std::nullopt) << text;
}

TEST_F(CodeQuestions, NewCodesOfAKnownShape)
{
    const DariVado named = file("HLD117 invoice.pdf");
    const DariVado text = file("letter.pdf", Kind::pdf, "please see hld117 and HLD117 again");
    const DariVado known = file("HLD104 plan.pdf", Kind::pdf, "Orbis and KRX10");
    // None of these is HLD with exactly three digits: HLD1170 has four, XHLD117 has a letter in
    // front, and HLD11 has two.
    const DariVado shapes = file("HLD1170 XHLD117 HLD11.pdf");
    // What follows the digits is dropped, so HLD120-a counts as HLD120 and KRX20b as KRX20.
    const DariVado suffixes = file("HLD120-a KRX20b.pdf");
    const auto found = codes({named, text, known, shapes, suffixes});
    EXPECT_EQ(codesOf(found), QStringList({"HLD117", "HLD120", "KRX20"}));
    const Code& code = found[0];
    EXPECT_EQ(code.like, "HLD104");
    EXPECT_EQ(code.project, "Halden");
    EXPECT_EQ(code.itemIDs.size(), 2u); // a file that says it twice counts once
    EXPECT_EQ(found[2].project, "Orbis");
}

TEST_F(CodeQuestions, NoKnownCodeNoQuestion)
{
    // The hyphen keeps HLD-104 from being read as a code, and a code that is only a project's
    // name, not an alias, gives nothing to compare with either.
    knowProjects({{"Halden", {"HLD-104"}}, {"HLD104", {}}});
    EXPECT_TRUE(codes({file("HLD117.pdf")}).empty());
}

TEST_F(CodeQuestions, TheThreeAnswers)
{
    const DariVado one = file("HLD117 invoice.pdf");
    const DariVado two = file("HLD117 notes.pdf");
    VizeVuzi plan;
    // The random id belongs to neither file. It keeps Invoices from running empty when both files
    // move out, while Documents loses its only file and drops from the plan.
    plan.buckets = {bucket("Documents", {one.id}), bucket("Invoices", {two.id, QUuid::createUuid()})};
    const Code code = codes({one, two}).at(0);

    const VizeVuzi same = apply(code, CodeAnswer::same(), plan, remembered.projects);
    EXPECT_EQ(names(same), QStringList({"Invoices", "Projects / Halden"}));
    EXPECT_EQ(same.buckets[1].reason, "Says HLD117");
    EXPECT_EQ(same.buckets[1].symbol, projectSymbol);
    EXPECT_EQ(same.buckets[1].hue, 2);
    EXPECT_EQ(remembered.projects.all().at(0).aliases, QStringList({"HLD104", "HLD117"}));
    // The answered code is known now; a later code is compared with the first alias of that shape.
    EXPECT_TRUE(codes({one}).empty());
    EXPECT_EQ(codes({file("HLD118.pdf")}).at(0).like, "HLD104");

    const VizeVuzi branch = apply(code, CodeAnswer::branch(), plan, remembered.projects);
    EXPECT_EQ(names(branch).last(), "Projects / Halden / HLD117");
    EXPECT_EQ(branch.buckets.back().reason, "HLD117, part of Halden");
    EXPECT_EQ(remembered.projects.all().back().name, "Halden / HLD117");

    const VizeVuzi other = apply(code, CodeAnswer::other("Verra"), plan, remembered.projects);
    EXPECT_EQ(names(other).last(), "Projects / Verra");
    EXPECT_EQ(remembered.projects.all().back().name, "Verra");
}

TEST_F(CodeQuestions, AnswersJoinAFolderOfTheSameKey)
{
    const DariVado one = file("HLD117 invoice.pdf");
    VizeVuzi plan;
    // The folder name differs from "Projects / Halden" in case and spacing but has the same key,
    // so the file joins it and no second folder appears.
    plan.buckets = {bucket("Documents", {one.id}), bucket("projects/halden")};
    const VizeVuzi same = apply(codes({one}).at(0), CodeAnswer::same(), plan, remembered.projects);
    EXPECT_EQ(names(same), QStringList({"projects/halden"}));
    EXPECT_EQ(same.buckets[0].itemIDs.size(), 2u);
}

TEST_F(CodeQuestions, TypedProjectNamesPassTheGateAndExistingSpellingWins)
{
    const DariVado one = file("HLD117 invoice.pdf");
    VizeVuzi plan;
    plan.buckets = {bucket("Documents", {one.id})};
    const Code code = codes({one}).at(0);
    // A refused name changes nothing: the file stays in Documents and the two remembered projects
    // stay two.
    const VizeVuzi refused = apply(code, CodeAnswer::other(".."), plan, remembered.projects);
    EXPECT_EQ(names(refused), QStringList({"Documents"}));
    EXPECT_EQ(remembered.projects.all().size(), 2u);
    // The slash becomes a hyphen, so a typed name cannot add a folder level of its own.
    EXPECT_EQ(names(apply(code, CodeAnswer::other("Verra/East"), plan, remembered.projects)), QStringList({"Projects / Verra-East"}));
    // The last argument lists existing folder names, and "projects" there replaces the usual
    // "Projects".
    EXPECT_EQ(names(apply(code, CodeAnswer::same(), plan, remembered.projects, {"projects"})), QStringList({"projects / Halden"}));
}

TEST_F(CodeQuestions, DeclinedCodesAreNotAskedAgain)
{
    const DariVado one = file("HLD117 invoice.pdf");
    skip(codes({one}).at(0));
    EXPECT_EQ(defaults.stringList("codesAsked"), QStringList({"HLD117"}));
    EXPECT_TRUE(codes({one}).empty());
}
