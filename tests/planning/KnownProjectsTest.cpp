#include "PlanningRecords.h"
#include "core/Defaults.h"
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
        KnownProjects::resetCache();
        Looks::resetCache();
    }
    void TearDown() override
    {
        KnownProjects::resetCache();
        Looks::resetCache();
        Defaults::replaceStandard(nullptr);
    }

    Defaults defaults;
};

int scoreOf(const DariVado& file, const std::vector<Project>& among, const QString& name)
{
    for (const auto& match : KnownProjects::matches(file, among))
        if (match.project.name == name)
            return match.score;
    return 0;
}

DariVado withText(const QString& name, const QString& text, DariVado::Kind kind = DariVado::Kind::document)
{
    DariVado file = record(name, kind);
    file.text = text;
    return file;
}

} // namespace

TEST_F(KnownProjectsTest, RememberAndForgetCompareByKey)
{
    KnownProjects::remember("  Alpha\t");
    KnownProjects::remember("A");
    KnownProjects::remember("alpha");
    KnownProjects::remember("Alpha", QStringLiteral("ALP"));
    KnownProjects::remember("ALPHA", QStringLiteral("alp"));
    KnownProjects::remember("Alpha", QStringLiteral(""));
    KnownProjects::remember("Beta", QStringLiteral("B2"));
    EXPECT_EQ(KnownProjects::all(), (std::vector<Project> {{"Alpha", {"ALP"}}, {"Beta", {"B2"}}}));

    // Written through to the defaults and read back after the cache is gone.
    KnownProjects::resetCache();
    EXPECT_EQ(KnownProjects::all().size(), 2u);

    KnownProjects::forget("ÁLPHA");
    EXPECT_EQ(KnownProjects::all(), (std::vector<Project> {{"Beta", {"B2"}}}));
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
    EXPECT_EQ(KnownProjects::all(), (std::vector<Project> {{"Alpha", {"ALP"}}, {"Gamma", {}}}));
    // Adding a project keeps the good ones.
    KnownProjects::remember("Delta");
    KnownProjects::resetCache();
    EXPECT_EQ(KnownProjects::all().size(), 3u);

    defaults.set("knownProjects", "not a list");
    KnownProjects::resetCache();
    EXPECT_TRUE(KnownProjects::all().empty());
}

TEST_F(KnownProjectsTest, MemoryStoreKeepsTheDefaultsUntouched)
{
    KnownProjects::remember("Alpha");
    KnownProjects::setMemoryStore(std::vector<Project> {});
    EXPECT_TRUE(KnownProjects::all().empty());
    KnownProjects::remember("Demo");
    EXPECT_EQ(KnownProjects::all().size(), 1u);
    KnownProjects::setMemoryStore(std::nullopt);
    EXPECT_EQ(KnownProjects::all(), (std::vector<Project> {{"Alpha", {}}}));
    EXPECT_EQ(defaults.value("knownProjects").size(), 1u);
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
    download.source = QStringLiteral("files.acme.com/drive");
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
    const QByteArray look = Looks::data({1.0f, 0.0f});
    Looks::setAll({{"Gamma", {look}}});
    DariVado picture = record("IMG_0001.png", DariVado::Kind::image);
    picture.look = Looks::data({0.99f, 0.141f});
    EXPECT_EQ(scoreOf(picture, among, "Gamma"), 6);
}

TEST_F(KnownProjectsTest, LearnsProjectFoldersButNotFoldersToLeaveAlone)
{
    QTemporaryDir dir;
    QDir root(dir.path());
    root.mkpath("Projects/Apollo");
    root.mkpath("Projects/.hidden");
    root.mkpath("Projects/Website/.git");
    KnownProjects::learnFromFolders({root.filePath("Projects"), root.filePath("Missing")});
    EXPECT_EQ(KnownProjects::all(), (std::vector<Project> {{"Apollo", {}}}));
}
