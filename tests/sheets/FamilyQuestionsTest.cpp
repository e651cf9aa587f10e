/*
 * Tests the questions that offer to gather folders sharing a word, or belonging to one known
 * project, under a common parent folder. The tests pass folder names through find, which adds the
 * fixture's everyday words, and compare the families that come back by name, destination and
 * member moves. A family is then either declined with skip, which is remembered in defaults, or
 * turned into planned moves with apply. What skip remembers lasts for the rest of a test, so the
 * order of find and skip matters.
 */
#include "QuestionFixtures.h"

using namespace QuestionFixtures;
using namespace SmartQuestions;

namespace {

class FamilyQuestions : public QuestionsTest {
protected:
    std::vector<Family> find(const QStringList& folders, const std::vector<KnownProjects::Project>& projects = {})
    {
        return families(folders, projects, everyday);
    }
    const QSet<QString> everyday {"invoices", "photos", "logos", "plans", "budget", "old"};
};

// Flattens a family to "folder -> new name" lines in member order, so one comparison checks the
// sorting as well as the names.
QStringList froms(const Family& family)
{
    QStringList list;
    for (const auto& member : family.members)
        list << member.from + " -> " + member.name;
    return list;
}

} // namespace

TEST_F(FamilyQuestions, WordsAndShortNames)
{
    EXPECT_EQ(words("Zentro_Invoices-2024"), QStringList({"Zentro", "Invoices", "2024"}));
    EXPECT_EQ(words("  --  "), QStringList());
    // The family's word is cut only from the front, in any capitals and with or without a
    // separator after it. "Old Zentro" has it at the end and "Zentro!" would leave nothing but a
    // mark, so both keep their whole name.
    const std::vector<std::pair<QString, QString>> cases {
        {"Zentro - invoices", "Invoices"}, {"zentro2024", "2024"}, {"Zentrologos", "Logos"},
        {"Old Zentro", "Old Zentro"},      {"Zentro!", "Zentro!"},
    };
    for (const auto& [folder, expected] : cases)
        EXPECT_EQ(shortName(folder, "Zentro"), expected) << folder.toStdString();
}

TEST_F(FamilyQuestions, FoldersSharingAWord)
{
    const auto plain = find({"Zentro invoices", "Zentro 2024", "Photos"});
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].name, "Zentro");
    EXPECT_EQ(plain[0].into, "Zentro");
    // Members are sorted by folder name, not kept in the order given: "2024" comes before
    // "invoices".
    EXPECT_EQ(froms(plain[0]), QStringList({"Zentro 2024 -> 2024", "Zentro invoices -> Invoices"}));

    const auto withProjects = find({"Zentro invoices", "Zentro 2024", "Photos", "Projects"});
    ASSERT_EQ(withProjects.size(), 1u);
    // An existing "Projects" folder becomes the parent of the destination, but does not count as a
    // member.
    EXPECT_EQ(withProjects[0].into, "Projects / Zentro");
    EXPECT_EQ(withProjects[0].members.size(), 2u);
}

TEST_F(FamilyQuestions, ExistingFoldersInOtherCapitalsAreTheDestination)
{
    // Names are case-sensitive here: the family goes into the folders that exist.
    const auto named = find({"Zentro invoices", "Zentro 2024", "ZENTRO"});
    ASSERT_EQ(named.size(), 1u);
    EXPECT_EQ(named[0].name, "Zentro");
    EXPECT_EQ(named[0].into, "ZENTRO");
    EXPECT_EQ(named[0].members.size(), 2u);

    const auto projects = find({"Zentro invoices", "Zentro 2024", "projects"});
    ASSERT_EQ(projects.size(), 1u);
    EXPECT_EQ(projects[0].into, "projects / Zentro");
}

TEST_F(FamilyQuestions, KnownProjects)
{
    const KnownProjects::Project halden {"Halden", {"HLD"}};
    // The existing "halden" is the destination and so not a member. For a known project with a
    // folder of its own, a single other folder is enough.
    const auto withFolder = find({"Halden logos", "halden"}, {halden});
    ASSERT_EQ(withFolder.size(), 1u);
    EXPECT_EQ(froms(withFolder[0]), QStringList({"Halden logos -> Logos"}));
    EXPECT_EQ(withFolder[0].into, "halden");
    // Without that folder one match is too few, even for a known project.
    EXPECT_TRUE(find({"Halden logos"}, {halden}).empty());

    const auto aliases = find({"Halden plans", "HLD budget"}, {halden});
    ASSERT_EQ(aliases.size(), 1u);
    EXPECT_EQ(aliases[0].name, "Halden");
    EXPECT_EQ(aliases[0].into, "Projects / Halden");
    // The alias brings the folder in but is not cut from its name. "HLD" sorts before "Halden"
    // because the order is case-sensitive and "L" comes before "a".
    EXPECT_EQ(froms(aliases[0]), QStringList({"HLD budget -> HLD budget", "Halden plans -> Plans"}));
}

TEST_F(FamilyQuestions, BiggerThenAlphabeticalEntryWins)
{
    // Both words cover the same two folders, so the tie goes to the alphabetically first one, and
    // a folder joins just one family. The names stay whole because Kalvo is not at their front.
    const auto found = find({"Zentro Kalvo 1", "Zentro Kalvo 2"});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].name, "Kalvo");
    EXPECT_EQ(froms(found[0]), QStringList({"Zentro Kalvo 1 -> Zentro Kalvo 1", "Zentro Kalvo 2 -> Zentro Kalvo 2"}));
    // Short words and words that start with a digit never make a family.
    EXPECT_TRUE(find({"AB one", "AB two", "2024x a", "2024x b"}).empty());
}

TEST_F(FamilyQuestions, DeclinedFamilyIsNotOfferedAgain)
{
    const QStringList folders {"Zentro invoices", "Zentro 2024", "Kalvo Zentro notes"};
    const auto first = find(folders);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].name, "Zentro");
    skip(first[0]);
    // The word is stored folded to lower case, not as the family shows it.
    EXPECT_EQ(defaults.stringList("familiesSkipped"), QStringList({"zentro"}));
    EXPECT_TRUE(find(folders).empty());
    // Its folders may still form another family.
    const auto other = find({"Zentro Kalvo a", "Kalvo b"});
    ASSERT_EQ(other.size(), 1u);
    EXPECT_EQ(other[0].name, "Kalvo");
}

TEST_F(FamilyQuestions, ApplyAddsOneMovePerChosenFolder)
{
    // Two members may end up with the same short name, here "1". The space sorts before the
    // hyphen, which puts "Zentro-1" last.
    const Family family = find({"Zentro 1", "Zentro-1", "Zentro two"}).at(0);
    EXPECT_EQ(froms(family), QStringList({"Zentro 1 -> 1", "Zentro two -> Two", "Zentro-1 -> 1"}));
    const VizeVuzi plan;
    EXPECT_TRUE(apply(family, {}, plan).folderMoves.empty());
    const VizeVuzi once = apply(family, {"Zentro 1", "Zentro two"}, plan);
    ASSERT_EQ(once.folderMoves.size(), 2u);
    EXPECT_EQ(once.folderMoves[0], (VizeVuzi::FolderMove {"Zentro 1", "Zentro", "1"}));
    // Applying the same choice to a plan that already holds these moves must not double them: two
    // stay two, not four.
    EXPECT_EQ(apply(family, {"Zentro 1", "Zentro two"}, once).folderMoves.size(), 2u);
}
