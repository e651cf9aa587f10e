#include "PlanningRecords.h"
#include "planning/ProjectNames.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace PlanningRecords;
using Kind = DariVado::Kind;

namespace {

// A small word list stands in for the system one, so the results do not hang on
// what the machine has installed.
class ProjectNames : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QFile list(dir.filePath("words"));
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        list.write("happy\nhappiness\ngarden\nbeach\nParis\nsprint\nalpha\n\nzoo\n");
        list.close();
        Planner::setEverydayWordsPath(dir.filePath("words"));
    }
    void TearDown() override { Planner::setEverydayWordsPath("/usr/share/dict/words"); }

    QTemporaryDir dir;
};

std::vector<DariVado> named(const QStringList& names, Kind kind = Kind::document)
{
    std::vector<DariVado> files;
    for (const QString& name : names)
        files.push_back(record(name, kind));
    return files;
}

} // namespace

TEST_F(ProjectNames, EverydayWordsComeFromTheListWithoutProperNames)
{
    EXPECT_TRUE(Planner::everydayWords().contains("garden"));
    EXPECT_FALSE(Planner::everydayWords().contains("paris"));
    const std::pair<QString, bool> cases[] = {
        {"garden", true},
        {"gardens", false},     // 7 letters, but "rdens" is no word
        {"ungarden", true},     // a two-letter prefix before an everyday word
        {"abcgarden", true},    // "garden" is 6 of 9 characters
        {"abcdgarden", true},   // 6 of 10 is just enough
        {"abcdegarden", false}, // 6 of 11 is too little
        {"unhappiness", true},  // "happiness" behind "un"
        {"beachy", false},      // 6 letters and not in the list
    };
    for (const auto& [word, everyday] : cases)
        EXPECT_EQ(Planner::isEveryday(word), everyday) << word.toStdString();

    Planner::setEverydayWordsPath(dir.filePath("missing"));
    EXPECT_TRUE(Planner::everydayWords().isEmpty());
    EXPECT_FALSE(Planner::isEveryday("garden"));
}

TEST_F(ProjectNames, CandidateWordsOfNames)
{
    const std::pair<QString, QStringList> cases[] = {
        {"HotelBookingConfirmation", {"hotel", "booking", "confirmation"}},
        {"Final Report of Ox", {}},                        // plain words and short pieces drop
        {"Sprint07", {"sprint", "sprint 7"}},
        {"sprint_12", {"sprint", "sprint 12"}},
        {"sprint-3 notes", {"sprint", "sprint 3"}},
        {"Sprint 2024", {"sprint"}},                       // a year is no number of a word
        {"apollo 2.1", {"apollo"}},                        // nor a version
        {"cafe acme deadbeef", {"acme"}},                  // hash-like: pieces of a–f letters go
        {"report 5", {}},                                  // plain word with a number
        {QString::fromUtf8("مشروع ٣"), {QString::fromUtf8("مشروع"), QString::fromUtf8("مشروع ٣")}},
        {"", {}},
    };
    for (const auto& [text, words] : cases)
        EXPECT_EQ(Planner::words(text), words) << text.toStdString();
}

TEST_F(ProjectNames, ProjectsNeedThreeFilesAndADistinctiveWord)
{
    // An unknown word among three files is a project, spelt as a file spells it.
    auto files = named({"acme brief.docx", "ACME invoice.pdf", "Acme-logo.png"});
    auto found = Planner::projects(files);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].name, "ACME");
    EXPECT_EQ(found[0].ids, ids(files));

    // An everyday word of one kind is no project; with two kinds it is.
    files = named({"garden plan a.docx", "garden plan b.docx", "garden c.docx"});
    EXPECT_TRUE(Planner::projects(files).empty());
    files[2].kind = Kind::spreadsheet;
    found = Planner::projects(files);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].name, "Garden");

    // A five-letter everyday word that one name writes in capitals is an acronym.
    files = named({"BEACH one", "beach two", "beach three"});
    ASSERT_EQ(Planner::projects(files).size(), 1u);

    // A three-letter word counts only when a name writes it in capitals.
    EXPECT_TRUE(Planner::projects(named({"zed one", "zed two", "zed three"})).empty());
    EXPECT_EQ(Planner::projects(named({"ZED one", "zed two", "zed three"})).size(), 1u);

    // Two files are not enough.
    EXPECT_TRUE(Planner::projects(named({"orion one", "orion two"})).empty());
}

TEST_F(ProjectNames, EarlierGroupsTakeTheirFilesFirst)
{
    // "orion" (5 files) comes before "vega" (5 files but shorter); vega's three
    // files that orion took leave two fresh ones: no vega project.
    auto files = named({"orion vega a", "orion vega b", "orion vega c", "orion d", "orion e", "vega f", "vega g"});
    auto found = Planner::projects(files);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].name, "Orion");
    EXPECT_EQ(found[0].ids.size(), 5u);

    // "sprint" (four files) is an everyday word of one kind; "sprint 7" (three)
    // is a project, named with the head as the files spell it.
    files = named({"Sprint07 tasks", "sprint 7 board", "sprint_07 retro", "sprint 8"}, Kind::text);
    found = Planner::projects(files);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].name, "Sprint 7");
    EXPECT_EQ(found[0].ids, (std::vector<QUuid> {files[0].id, files[1].id, files[2].id}));
}

TEST_F(ProjectNames, PackageWordsNameNoProject)
{
    // A downloads folder of Linux packages shares their format, system and
    // machine words; none of them is a project.
    const QStringList packages[] = {
        {"code_1.85.1-1702462158_amd64.deb", "google-chrome-stable_current_amd64.deb", "zoom_amd64.deb",
            "slack-desktop-4.36.140-amd64.deb", "steam_latest_amd64.deb", "discord-0.0.39_amd64.deb",
            "dropbox_2020.03.04_amd64.deb", "teamviewer_15.48.4_amd64.deb", "skypeforlinux-64_amd64.deb",
            "virtualbox-7.0_7.0.12-159484~Debian~bookworm_amd64.deb"},
        {"hello_2.10-3_all.deb", "fonts-noto_20201225-1_all.deb", "python3-six_1.16.0-4_all.deb"},
        {"libfoo-1.2-1.x86_64.rpm", "libbar-2.0-3.i686.rpm", "libbaz-0.9-1.noarch.rpm", "libqux-1.1-1.i386.rpm"},
        {"Obsidian-1.4.16-arm64.AppImage", "Joplin-2.13.9-armhf.AppImage", "Krita-5.2.2-x86_64.AppImage"},
        {"core_16202.snap", "firefox_3358.snap", "gimp_linux_amd64.flatpak", "inkscape-linux.flatpak"},
    };
    for (const QStringList& names : packages) {
        const auto found = Planner::projects(named(names, Kind::installer));
        EXPECT_TRUE(found.empty()) << names.first().toStdString() << " made " << (found.empty() ? "" : found[0].name.toStdString());
    }
    // Installers of one real project still group by its name.
    const auto found = Planner::projects(named({"orion-agent_1.0_amd64.deb", "orion-cli_1.0_amd64.deb", "orion-server_1.0_arm64.deb"}, Kind::installer));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].name, "Orion");
}

TEST_F(ProjectNames, MostCommonText)
{
    EXPECT_FALSE(Planner::mostCommon({}).has_value());
    EXPECT_EQ(Planner::mostCommon({"Paris", "London", "Paris"}), "Paris");
}
