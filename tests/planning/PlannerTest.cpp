#include "PlanningRecords.h"
#include "core/Defaults.h"
#include "core/L.h"
#include "planning/KnownProjects.h"
#include "planning/Planner.h"
#include "planning/ProjectLooks.h"
#include "reading/FileNamer.h"

#include <gtest/gtest.h>

using namespace PlanningRecords;
using Kind = DariVado::Kind;

namespace {

class PlannerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        L::fixLanguageForRun(false);
        Defaults::replaceStandard(&defaults);
    }
    void TearDown() override
    {
        Defaults::replaceStandard(nullptr);
    }

    static Planner::Options options(std::vector<Rule> rules = {})
    {
        Planner::Options made;
        made.homeCountryCode = QStringLiteral("GB");
        made.rules = std::move(rules);
        return made;
    }

    VizeVuzi planOf(const std::vector<DariVado>& files, std::vector<Rule> rules = {},
                    const QString& inside = PlanningRecords::folder)
    {
        Planner::Options made = options(std::move(rules));
        made.known = known;
        return Planner::plan(files, made, inside);
    }

    Defaults defaults;
    KnownProjects::Clues known;
};

Rule rule(const QString& pattern, const QString& folder, bool enabled = true)
{
    Rule made;
    made.pattern = pattern;
    made.folder = folder;
    made.isEnabled = enabled;
    return made;
}

QStringList names(const VizeVuzi& plan)
{
    QStringList out;
    for (const Bucket& bucket : plan.buckets)
        out << bucket.name;
    return out;
}

const Bucket* named(const VizeVuzi& plan, const QString& name)
{
    for (const Bucket& bucket : plan.buckets)
        if (bucket.name == name)
            return &bucket;
    return nullptr;
}

DariVado screenshot(const QString& name, std::optional<DariVado::ScreenshotGroup> group)
{
    DariVado file = record(name, Kind::screenshot);
    file.editFindings().screenshotGroup = group;
    return file;
}

} // namespace

TEST_F(PlannerTest, OneKindOfFileGivesNoFoldersButStillNewNames)
{
    EXPECT_TRUE(planOf({}).buckets.empty());
    EXPECT_TRUE(planOf({}).newNames.isEmpty());

    std::vector<DariVado> pdfs {record("a.pdf", Kind::pdf), record("b.pdf", Kind::pdf), record("scan0001.pdf", Kind::pdf)};
    pdfs[2].editFindings().text = QStringLiteral("Tenancy Agreement\nbetween the landlord and the tenant");
    const VizeVuzi plan = planOf(pdfs);
    EXPECT_TRUE(plan.buckets.empty());
    EXPECT_EQ(plan.newNames, FileNamer::suggestions(pdfs));
    EXPECT_TRUE(plan.newNames.contains(pdfs[2].id));

    Planner::Options off = options();
    off.renames = false;
    EXPECT_FALSE(Planner::plan(pdfs, off, folder).renames);

    // One file alone keeps its folder.
    EXPECT_EQ(names(planOf({pdfs[0]})), QStringList {"Documents"});
}

TEST_F(PlannerTest, KindTableNamesSymbolsAndReasons)
{
    struct Row {
        Kind kind;
        QString folder, symbol, reason;
    };
    const Row rows[] = {
        {Kind::image, "Images", "photo", "Image files"},
        {Kind::pdf, "Documents", "doc.richtext", "PDF files"},
        {Kind::spreadsheet, "Spreadsheets", "tablecells", "Spreadsheet files"},
        {Kind::presentation, "Presentations", "rectangle.on.rectangle.angled", "Slides files"},
        {Kind::video, "Videos", "film", "Video files"},
        {Kind::audio, "Audio", "waveform", "Audio files"},
        {Kind::archive, "Archives", "archivebox", "Archive files"},
        {Kind::installer, "Installers", "shippingbox", "Installer files"},
        {Kind::code, "Code", "chevron.left.forwardslash.chevron.right", "Code files"},
        {Kind::font, "Fonts", "textformat", "Font files"},
    };
    std::vector<DariVado> files;
    for (const Row& row : rows)
        files.push_back(record("file." + DariVado::rawValue(row.kind), row.kind));
    files.push_back(record("notes.txt", Kind::text)); // joins Documents
    files.push_back(record("strange.xyz", Kind::other)); // stays where it is
    files.push_back(screenshot("shot.png", std::nullopt));
    const VizeVuzi plan = planOf(files);
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Bucket* bucket = named(plan, rows[i].folder);
        ASSERT_NE(bucket, nullptr) << rows[i].folder.toStdString();
        EXPECT_EQ(bucket->symbol, rows[i].symbol);
        EXPECT_EQ(bucket->reason, rows[i].reason) << rows[i].folder.toStdString();
    }
    EXPECT_EQ(named(plan, "Documents")->itemIDs.size(), 2u);
    EXPECT_EQ(plan.bucket(files[files.size() - 2].id), nullptr);
    EXPECT_EQ(names(plan).front(), "Screenshots / Other");
    for (size_t i = 0; i < plan.buckets.size(); ++i)
        EXPECT_EQ(plan.buckets[i].hue, int(i));

    L::fixLanguageForRun(true);
    EXPECT_EQ(named(planOf(files), "Images")->reason, QString::fromUtf8("ملفات صورة")); // no English word in an Arabic reason
    L::fixLanguageForRun(false);
}

TEST_F(PlannerTest, ScreenshotsByGroup)
{
    using Group = DariVado::ScreenshotGroup;
    const std::vector<DariVado> files {screenshot("a.png", Group::code), screenshot("b.png", Group::aiChat),
                                       screenshot("c.png", std::nullopt), screenshot("d.png", Group::website),
                                       screenshot("e.png", Group::aiChat)};
    const VizeVuzi plan = planOf(files);
    EXPECT_EQ(names(plan), (QStringList {"Screenshots / AI chats", "Screenshots / Websites", "Screenshots / Code",
                                         "Screenshots / Other"}));
    EXPECT_EQ(plan.buckets[0].reason, "Screenshots of AI chats");
    EXPECT_EQ(plan.buckets[0].itemIDs, (std::vector<QUuid> {files[1].id, files[4].id}));
    EXPECT_EQ(plan.buckets[1].reason, "Screenshots of websites");
    EXPECT_EQ(plan.buckets[3].reason, "Screenshots of other");
    EXPECT_EQ(plan.buckets[0].symbol, "camera.viewfinder");
}

TEST_F(PlannerTest, InvoicesMenusAndAIClips)
{
    DariVado menu = record("lunch.jpg", Kind::photo);
    menu.editFindings().text = QStringLiteral("MENU\nSoup of the day $6.50\nFish and chips $12.00");
    DariVado textOnlyInvoice = record("doc.pdf", Kind::pdf);
    textOnlyInvoice.editFindings().text = QStringLiteral("Subtotal 40.00\nVAT 15%");
    DariVado located = record("kling_20250101_123456.mp4", Kind::video);
    located.editFindings().latitude = 51.5;
    located.editFindings().longitude = -0.1;
    const std::vector<DariVado> files {
        record("Invoice-2024-03.pdf", Kind::pdf),
        textOnlyInvoice,
        menu,
        record("a-cinematic-shot-of-a-red-car.mp4", Kind::video),
        record("hf_video.mp4", Kind::video),
        record("holiday.mp4", Kind::video),
        located, // a video with a position is a trip candidate first, but alone in its month
        record("Invoice-2024-03.zip", Kind::archive), // archives are never invoices
    };
    const VizeVuzi plan = planOf(files);
    EXPECT_EQ(named(plan, "Invoices")->itemIDs, (std::vector<QUuid> {files[0].id, files[1].id}));
    EXPECT_EQ(named(plan, "Invoices")->reason, "Says invoice, receipt or amount due");
    EXPECT_EQ(named(plan, "Menus")->itemIDs, (std::vector<QUuid> {files[2].id}));
    EXPECT_EQ(named(plan, "Menus")->symbol, "menucard");
    const Bucket* clips = named(plan, "Videos / AI clips");
    ASSERT_NE(clips, nullptr);
    EXPECT_EQ(clips->itemIDs, (std::vector<QUuid> {files[3].id, files[4].id, files[6].id}));
    EXPECT_EQ(clips->reason, "Clips named after the words that made them");
    EXPECT_EQ(named(plan, "Videos")->itemIDs, (std::vector<QUuid> {files[5].id}));
    EXPECT_EQ(named(plan, "Archives")->itemIDs.size(), 1u);

    L::fixLanguageForRun(true);
    EXPECT_EQ(named(planOf(files), "Menus")->reason, QString::fromUtf8("أطباق وأسعار، مثل قائمة طعام"));
    L::fixLanguageForRun(false);
}

TEST_F(PlannerTest, TripsAndTheirFolders)
{
    const auto france = place("France", "FR");
    const std::vector<DariVado> files {
        photo("a.jpg", local(2024, 6, 30), france),
        photo("b.jpg", local(2024, 7, 2), france),
        photo("c.jpg", local(2024, 6, 5), france), // an earlier trip in June: same name, one folder
        photo("d.jpg", local(2025, 3, 1), place("United Kingdom", "GB", QStringLiteral("London"))),
        photo("e.jpg", local(2025, 3, 2), place("United Kingdom", "GB", QStringLiteral("London"))),
        photo("lone.jpg", local(2025, 5, 2)),
    };
    const VizeVuzi plan = planOf(files);
    EXPECT_EQ(names(plan), (QStringList {QString::fromUtf8("Holidays – France, June 2024"),
                                         QString::fromUtf8("Holidays – France, June–July 2024"),
                                         QString::fromUtf8("Photos – London, March 2025"), "Photos"}));
    EXPECT_EQ(plan.buckets[0].symbol, "airplane");
    EXPECT_EQ(plan.buckets[2].symbol, "photo.on.rectangle");
    EXPECT_EQ(plan.buckets[3].itemIDs, (std::vector<QUuid> {files[5].id}));
}

TEST_F(PlannerTest, RulesComeFirstAndShareFoldersByCase)
{
    const std::vector<DariVado> files {
        record("tax 2024.pdf", Kind::pdf), record("Tax summary.xlsx", Kind::spreadsheet),
        record("bank.pdf", Kind::pdf), record("notes.txt", Kind::text), record("song.mp3", Kind::audio)};
    const VizeVuzi plan = planOf(files, {rule("tax", "Finance"), rule("summary", "FINANCE"), rule("song", "Music", false),
                                         rule("notes", ""), rule("bank", "documents")});
    EXPECT_EQ(names(plan), (QStringList {"Finance", "documents", "Audio"}));
    EXPECT_EQ(plan.buckets[0].itemIDs, (std::vector<QUuid> {files[0].id, files[1].id}));
    EXPECT_EQ(plan.buckets[0].reason, QString::fromUtf8("Your rule: \"tax\" → Finance"));
    EXPECT_EQ(plan.buckets[0].symbol, "wand.and.stars");
    // The lower-case rule folder takes the documents the kind stage finds later.
    EXPECT_EQ(plan.buckets[1].itemIDs, (std::vector<QUuid> {files[2].id, files[3].id}));
    EXPECT_TRUE(plan.buckets[1].reason.startsWith("Your rule"));

    // A lone rule folder holding every file stays.
    EXPECT_EQ(names(planOf({files[0], files[2]}, {rule(".pdf", "All")})), QStringList {"All"});
}

TEST_F(PlannerTest, ProjectsFromNamesSkipTheFolderTheyAreIn)
{
    const std::vector<DariVado> files {record("Zephyr brief.docx", Kind::document),
                                       record("zephyr budget.xlsx", Kind::spreadsheet),
                                       record("zephyr pitch.key", Kind::presentation),
                                       record("holiday.mp3", Kind::audio)};
    VizeVuzi plan = planOf(files);
    EXPECT_EQ(names(plan), (QStringList {"Projects / Zephyr", "Audio"}));
    EXPECT_EQ(plan.buckets[0].reason, "Names share \"Zephyr\"");
    EXPECT_EQ(plan.buckets[0].symbol, "folder.fill.badge.person.crop");

    // Already inside a folder named after it: the files go by kind.
    plan = planOf(files, {}, "/home/user/Work/ZEPHYR");
    EXPECT_EQ(names(plan), (QStringList {"Documents", "Spreadsheets", "Presentations", "Audio"}));

    // A lone project folder holding every file stays.
    EXPECT_EQ(names(planOf({files[0], files[1], files[2]})), QStringList {"Projects / Zephyr"});
}

TEST_F(PlannerTest, KnownProjectsNeedEnoughPoints)
{
    // A name in the text scores 3, enough outside any project's folder; in the file name 10.
    known.projects = {{"Apollo", {}}, {"Hermes", {"HRM"}}};
    DariVado weak = record("letter.pdf", Kind::pdf);
    weak.editFindings().text = QStringLiteral("about Apollo");
    const DariVado strong = record("hermes plan.pdf", Kind::pdf);
    const std::vector<DariVado> files {weak, strong, record("other.pdf", Kind::pdf)};
    VizeVuzi plan = planOf(files);
    EXPECT_EQ(names(plan), (QStringList {"Projects / Apollo", "Projects / Hermes", "Documents"}));
    EXPECT_EQ(plan.buckets[1].reason, "Names share \"Hermes\"");

    // Inside Apollo's folder Apollo is no target, and Hermes needs 10.
    DariVado textOnly = record("memo3.pdf", Kind::pdf);
    textOnly.editFindings().text = QStringLiteral("Hermes and HRM"); // 3 + 3 = 6
    plan = planOf({strong, textOnly, weak}, {}, "/home/user/Apollo/Drafts");
    EXPECT_EQ(names(plan), (QStringList {"Projects / Hermes", "Documents"}));
    EXPECT_EQ(plan.buckets[0].itemIDs, (std::vector<QUuid> {strong.id}));
}

TEST_F(PlannerTest, BigFoldersAreSplitByMonth)
{
    std::vector<DariVado> files;
    const std::pair<int, int> months[] = {{1, 10}, {2, 8}, {3, 7}};
    for (const auto& [month, count] : months)
        for (int i = 0; i < count; ++i) {
            DariVado file = record(QStringLiteral("s%1-%2.pdf").arg(month).arg(i), Kind::pdf);
            file.created = local(2025, month, 3);
            files.push_back(file);
        }
    files.push_back(record("song.mp3", Kind::audio));
    const VizeVuzi plan = planOf(files);
    // The sub-folders take the place of the split folder and the next free hues.
    EXPECT_EQ(names(plan), (QStringList {"Documents / January 2025", "Documents / February 2025",
                                         "Documents / March 2025", "Audio"}));
    EXPECT_EQ(plan.buckets[0].reason, "PDF files, January 2025");
    EXPECT_EQ(plan.buckets[0].hue, 2);
    EXPECT_EQ(plan.buckets[3].hue, 1);
}

TEST_F(PlannerTest, RunWithSubFolders)
{
    const QString root = "/home/user/Inbox";
    const std::vector<DariVado> files {
        record("b1.mp3", Kind::audio, root + "/B"), record("a1.pdf", Kind::pdf, root + "/A"),
        record("r1.pdf", Kind::pdf, root), record("r2.mp3", Kind::audio, root),
        record("a2.mp3", Kind::audio, root + "/A"), record("b2.mp3", Kind::audio, root + "/B"),
    };
    const VizeVuzi plan = Planner::plan(files, root + "/", options());
    EXPECT_EQ(names(plan), (QStringList {"Documents", "Audio", "Documents", "Audio"}));
    EXPECT_FALSE(plan.buckets[0].base.has_value());
    EXPECT_EQ(plan.buckets[2].base, root + "/A");
    EXPECT_EQ(plan.buckets[3].base, root + "/A");
    EXPECT_EQ(plan.buckets[3].hue, 3);
    // B's two audio files make a lone folder, which is dropped.
    for (const DariVado& file : files) {
        const Bucket* bucket = plan.bucket(file.id);
        EXPECT_EQ(bucket == nullptr, file.url.toString().contains("/B/")) << file.url.toString().toStdString();
    }
}
