#include "PlanningRecords.h"
#include "core/Defaults.h"
#include "planning/Remembered.h"
#include "planning/KnownProjects.h"
#include "reading/PictureLooks.h"
#include "planning/ProjectLooks.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace PlanningRecords;
using KnownProjects::Project;

namespace {

// Every test gets its own in-memory defaults and an empty cache.
class KnownProjectsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Defaults::replaceStandard(&defaults);
    }
    void TearDown() override
    {
        Defaults::replaceStandard(nullptr);
    }

    Defaults defaults;
    KnownProjects::Store store {defaults};
};

int scoreOf(const DariVado& file, const std::vector<Project>& among, const QString& name,
            const KnownProjects::Clues& clues = {})
{
    for (const auto& match : KnownProjects::matches(file, among, clues))
        if (match.project.name == name)
            return match.score;
    return 0;
}

DariVado withText(const QString& name, const QString& text, DariVado::Kind kind = DariVado::Kind::document)
{
    DariVado file = record(name, kind);
    file.editFindings().text = text;
    return file;
}

} // namespace

TEST_F(KnownProjectsTest, RememberAndForgetCompareByKey)
{
    store.remember("  Alpha\t");
    store.remember("A");
    store.remember("alpha");
    store.remember("Alpha", QStringLiteral("ALP"));
    store.remember("ALPHA", QStringLiteral("alp"));
    store.remember("Alpha", QStringLiteral(""));
    store.remember("Beta", QStringLiteral("B2"));
    EXPECT_EQ(store.all(), (std::vector<Project> {{"Alpha", {"ALP"}}, {"Beta", {"B2"}}}));

    // Written through to the defaults and read back after the cache is gone.
    store.reload();
    EXPECT_EQ(store.all().size(), 2u);

    store.forget("ÁLPHA");
    EXPECT_EQ(store.all(), (std::vector<Project> {{"Beta", {"B2"}}}));
}

TEST_F(KnownProjectsTest, ADamagedStoredEntryCostsOnlyThatEntry)
{
    defaults.set("knownProjects", nlohmann::json::parse(R"([
        {"name": "Alpha", "aliases": ["ALP"]},
        {"name": "NoAliases"},
        {"name": 7, "aliases": []},
        {"name": "BadAlias", "aliases": [1]},
        "junk",
        {"name": "Gamma", "aliases": []}
    ])"));
    EXPECT_EQ(store.all(), (std::vector<Project> {{"Alpha", {"ALP"}}, {"Gamma", {}}}));
    // Adding a project keeps the good ones.
    store.remember("Delta");
    store.reload();
    EXPECT_EQ(store.all().size(), 3u);

    defaults.set("knownProjects", "not a list");
    store.reload();
    EXPECT_TRUE(store.all().empty());
}

TEST_F(KnownProjectsTest, WhatARunKeptInMemoryLearnsNeverReachesTheDefaults)
{
    Remembered person(defaults);
    person.projects.remember("Alpha");
    Remembered demo;
    EXPECT_TRUE(demo.projects.all().empty());
    demo.projects.remember("Demo");
    demo.looks.learn(Looks::data({1.0f, 0.0f}), "Demo");
    DariVado::Face face;
    face.print = People::data(People::normalised({1.0f, 0.0f}));
    demo.people.name({face}, "Ben");
    EXPECT_EQ(demo.clues().projects.size(), 1u);
    EXPECT_EQ(demo.clues().looks.size(), 1);
    EXPECT_EQ(demo.clues().people.size(), 1u);

    EXPECT_EQ(person.projects.all(), (std::vector<Project> {{"Alpha", {}}}));
    EXPECT_TRUE(person.people.all().empty());
    EXPECT_TRUE(person.looks.all().isEmpty());
    EXPECT_EQ(defaults.snapshot(), nlohmann::json({{"knownProjects", {{{"name", "Alpha"}, {"aliases", nlohmann::json::array()}}}}}));
}

TEST_F(KnownProjectsTest, Scores)
{
    const std::vector<Project> among {{"Alpha", {"ALP"}}, {"web-app", {}}, {"Acme", {}}, {"acme.com", {}}};
    struct Case {
        DariVado file;
        QString project;
        int score;
    };
    DariVado download = record("setup.pdf", DariVado::Kind::pdf);
    download.editFindings().source = QStringLiteral("files.acme.com/drive");
    const Case cases[] = {
        {record("alpha_brief_final.pdf", DariVado::Kind::pdf), "Alpha", 10},
        {record("alphabet.pdf", DariVado::Kind::pdf), "Alpha", 0},
        {record("ALP alpha notes.txt", DariVado::Kind::text), "Alpha", 20},
        {record("web-app plan.txt", DariVado::Kind::text), "web-app", 0},
        {withText("plan.txt", "notes on the web-app launch"), "web-app", 3},
        {withText("far.txt", QString(4000, QLatin1Char('x')) + " Alpha"), "Alpha", 0},
        {withText("near.txt", QString(3000, QLatin1Char('x')) + " Alpha"), "Alpha", 3},
        {download, "Acme", 5},
        {download, "acme.com", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scoreOf(c.file, among, c.project), c.score) << c.file.name().toStdString() << " " << c.project.toStdString();

    // Equal scores keep the order of the list passed in.
    const auto both = KnownProjects::matches(record("acme alpha.txt", DariVado::Kind::text), among);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].project.name, "Alpha");
}

TEST_F(KnownProjectsTest, ScreenshotHeadingAndLooksAddPoints)
{
    const std::vector<Project> among {{"Alpha", {}}, {"Beta", {}}, {"Gamma", {}}};
    const DariVado shot = withText("Screenshot 2025.png", "10:41\nBeta board\n\n\nnotes\nAlpha mention",
                                   DariVado::Kind::screenshot);
    EXPECT_EQ(scoreOf(shot, among, "Beta"), 11);
    EXPECT_EQ(scoreOf(shot, among, "Alpha"), 3);

    // A picture that looks like Gamma's pictures and nothing else.
    KnownProjects::Clues clues;
    clues.looks = {{"Gamma", {Looks::data({1.0f, 0.0f})}}};
    DariVado picture = record("IMG_0001.png", DariVado::Kind::image);
    picture.editFindings().look = Looks::data({0.99f, 0.141f});
    EXPECT_EQ(scoreOf(picture, among, "Gamma"), 0);
    EXPECT_EQ(scoreOf(picture, among, "Gamma", clues), 6);
}

TEST_F(KnownProjectsTest, LearnsProjectFoldersButNotFoldersToLeaveAlone)
{
    QTemporaryDir dir;
    QDir root(dir.path());
    root.mkpath("Projects/Apollo");
    root.mkpath("Projects/.hidden");
    root.mkpath("Projects/Website/.git");
    store.learnFromFolders({root.filePath("Projects"), root.filePath("Missing")});
    EXPECT_EQ(store.all(), (std::vector<Project> {{"Apollo", {}}}));
}

// A project only folders taught lasts as long as one of them: once the sort
// that made its folder is undone, the folder and the lesson go together. What
// the person taught stays, whatever happens to folders.
TEST_F(KnownProjectsTest, WhatOnlyFoldersTaughtGoesWithTheFolders)
{
    QTemporaryDir dir;
    QDir root(dir.path());
    root.mkpath("Projects/Orion");
    root.mkpath("Projects/Vega");
    root.mkpath("Elsewhere/Projects/Vega");
    root.mkpath("Projects/Acme");
    store.remember("Acme"); // the person's own, before any folder
    const QStringList learnFrom {root.filePath("Projects"), root.filePath("Elsewhere/Projects")};
    store.learnFromFolders(learnFrom);
    EXPECT_EQ(store.all(), (std::vector<Project> {{"Acme", {}}, {"Orion", {}}, {"Vega", {}}}));
    EXPECT_EQ(store.taughtByFolders().count("acme"), 0u);
    EXPECT_EQ(store.taughtByFolders().at("vega").size(), 2);

    // The sort that made them is undone: its folders are gone.
    ASSERT_TRUE(QDir(root.filePath("Projects/Orion")).removeRecursively());
    ASSERT_TRUE(QDir(root.filePath("Projects/Vega")).removeRecursively());
    ASSERT_TRUE(QDir(root.filePath("Projects/Acme")).removeRecursively());
    store.learnFromFolders(learnFrom);
    // Orion is forgotten; Vega still has a folder that teaches it; Acme was the person's.
    EXPECT_EQ(store.all(), (std::vector<Project> {{"Acme", {}}, {"Vega", {}}}));

    // Once the person names a project, no folder's absence takes it away.
    store.remember("vega", QStringLiteral("VG"));
    ASSERT_TRUE(QDir(root.filePath("Elsewhere")).removeRecursively());
    store.learnFromFolders(learnFrom);
    EXPECT_EQ(store.all(), (std::vector<Project> {{"Acme", {}}, {"Vega", {"VG"}}}));
    EXPECT_TRUE(store.taughtByFolders().empty());

    // Forgetting a project forgets which folders taught it.
    root.mkpath("Projects/Orion");
    store.learnFromFolders(learnFrom);
    store.forget("ORION");
    EXPECT_TRUE(store.taughtByFolders().empty());
}
