/*
 * Pins the cost, wording and order of the findings that make up a folder's tidiness score. Records
 * are built in memory and ages are measured against a fixed moment, so neither disk nor clock
 * matters. The local assess fills in an empty plan and zero counts, so that a test sees just the
 * findings it provokes. The interface language is global, so a test that switches it to Arabic
 * switches back at its end.
 */
#include "common/TestSupport.h"
#include "core/L.h"
#include "planning/Reasons.h"
#include "planning/TidyScore.h"

#include <gtest/gtest.h>

namespace {

const QDateTime now = QDateTime(QDate(2025, 6, 1), QTime(12, 0), Qt::UTC);

// Files are touched now by default, so they raise no old-files finding unless a test passes
// another date.
std::vector<DariVado> items(int n, DariVado::Kind kind = DariVado::Kind::pdf, std::optional<QDateTime> modified = now)
{
    std::vector<DariVado> out;
    for (int i = 0; i < n; ++i)
        out.emplace_back(QStringLiteral("/f/%1").arg(i), kind, 1, std::nullopt, modified);
    return out;
}

TidyScore::Assessment assess(const std::vector<DariVado>& files, const VizeVuzi& plan = {}, int copies = 0, int messy = 0,
                             int unsure = 0, const std::map<QString, QString>& projects = {}, const Reasons::Matcher& matcher = {})
{
    // The findings as the person reads them, without the isolates around names.
    TidyScore::Assessment result = TidyScore::assess("Downloads", files, plan, copies, messy, unsure, projects, now, {matcher, {}, {}});
    for (TidyScore::Finding& finding : result.findings) {
        finding.title = TestSupport::seen(finding.title);
        finding.detail = TestSupport::seen(finding.detail);
    }
    return result;
}

// Returns the first match, which is the dearest one, as findings come sorted by cost. Loose files
// and screenshots are both of kind sort, which is why the screenshot checks go by index. -1 cannot
// be taken for a cost, while 0 is a real one for unsure files.
int costOf(const TidyScore::Assessment& result, TidyScore::Action::Kind kind)
{
    for (const auto& finding : result.findings)
        if (finding.action.kind == kind)
            return finding.cost;
    return -1; // no such finding
}

} // namespace

TEST(TidyScore, EmptyFolderScoresFull)
{
    const auto result = assess({});
    EXPECT_EQ(result.score, 100);
    EXPECT_TRUE(result.findings.empty());
}

TEST(TidyScore, LooseFilesNamesCopiesAndScreenshots)
{
    using A = TidyScore::Action::Kind;
    // These fit 2.5 points per file, with halves rounded up and a cap of 30: 3 files give 7.5 and
    // so 8, 11 give 27.5 and so 28, 12 reach the cap.
    EXPECT_EQ(costOf(assess(items(1)), A::sort), 3);
    EXPECT_EQ(costOf(assess(items(3)), A::sort), 8);
    EXPECT_EQ(costOf(assess(items(4)), A::sort), 10);
    EXPECT_EQ(costOf(assess(items(11)), A::sort), 28);
    EXPECT_EQ(costOf(assess(items(12)), A::sort), 30);
    EXPECT_EQ(costOf(assess(items(233)), A::sort), 30);
    EXPECT_EQ(assess(items(1)).findings[0].title, "1 loose file");
    EXPECT_EQ(assess(items(1)).findings[0].button, "Zuro them");
    EXPECT_EQ(assess(items(2)).findings[0].detail, "Everything sits at the top of Downloads, with nothing grouped.");

    // Kept in a variable because the plan is keyed by id and has to point at these records.
    // Renaming five of the ten costs 15.
    const auto ten = items(10);
    VizeVuzi plan;
    for (int i = 0; i < 5; ++i)
        plan.newNames[ten[i].id] = "x";
    EXPECT_EQ(costOf(assess(ten, plan), A::names), 15);
    VizeVuzi three;
    for (int i = 0; i < 3; ++i)
        three.newNames[QUuid::createUuid()] = "x";
    // Names count even with no files listed, and these three cost as much as 300 renamed files do
    // in a later test.
    const auto namesOnly = assess({}, three);
    EXPECT_EQ(costOf(namesOnly, A::names), 20);
    EXPECT_EQ(namesOnly.findings[0].title, "3 names that say nothing");

    // Fits 1.5 points per copy with halves rounded up; 20 copies still cost 15 further down.
    EXPECT_EQ(costOf(assess({}, {}, 1), A::duplicates), 2);
    EXPECT_EQ(costOf(assess({}, {}, 10), A::duplicates), 15);
    EXPECT_EQ(assess({}, {}, 1).findings[0].title, "1 copy of a file you already have");

    EXPECT_EQ(assess(items(2, DariVado::Kind::screenshot)).findings.size(), 1u); // loose files only
    // Three screenshots are the least that raise a finding. The costs fit one point per full
    // three, so 5 still cost 1, but 300 cost no more than 30 do.
    const auto three_shots = assess(items(3, DariVado::Kind::screenshot));
    EXPECT_EQ(three_shots.findings[1].title, "3 screenshots left lying around");
    EXPECT_EQ(three_shots.findings[1].cost, 1);
    EXPECT_EQ(assess(items(5, DariVado::Kind::screenshot)).findings[1].cost, 1);
    EXPECT_EQ(assess(items(30, DariVado::Kind::screenshot)).findings[1].cost, 10); // below the 30 of loose files
}

TEST(TidyScore, OldFilesMessyFoldersAndUnsure)
{
    using A = TidyScore::Action::Kind;
    const QDateTime old = now.addDays(-91);
    EXPECT_EQ(costOf(assess(items(4, DariVado::Kind::pdf, old)), A::review), -1);
    // Five old files are the threshold. The cost starts at 2, is still 2 for nine and 10 for 80,
    // and stays 10 for 300 in a later test.
    EXPECT_EQ(costOf(assess(items(5, DariVado::Kind::pdf, old)), A::review), 2);
    EXPECT_EQ(costOf(assess(items(9, DariVado::Kind::pdf, old)), A::review), 2);
    const auto many = assess(items(80, DariVado::Kind::pdf, old));
    EXPECT_EQ(costOf(many, A::review), 10);
    for (const auto& finding : many.findings)
        if (finding.action.kind == A::review) {
            // The action carries 40 of the 80 ids, while the title gives the full count.
            EXPECT_EQ(finding.action.ids.size(), 40u);
            EXPECT_EQ(finding.title, "80 files untouched for over three months");
        }
    // Undated files count as touched now; exactly 90 days is not older than 90 days.
    EXPECT_EQ(costOf(assess(items(6, DariVado::Kind::pdf, std::nullopt)), A::review), -1);
    EXPECT_EQ(costOf(assess(items(6, DariVado::Kind::pdf, now.addDays(-90))), A::review), -1);

    EXPECT_EQ(costOf(assess({}, {}, 0, 1), A::inside), 2);
    EXPECT_EQ(costOf(assess({}, {}, 0, 9), A::inside), 10);

    // The one loose file costs 3, which leaves 97; the finding that costs nothing sorts last.
    const auto unsure = assess(items(1), {}, 0, 0, 4);
    EXPECT_EQ(unsure.score, 97); // unsure files never cost points
    EXPECT_EQ(unsure.findings.back().title, "4 files that need your say");
    EXPECT_EQ(unsure.findings.back().cost, 0);
}

TEST(TidyScore, ProjectStraysAtMostThreeProjects)
{
    const Reasons::Matcher byFolder = [](const DariVado& item) {
        // For "/f/Alpha/0" the sections are an empty one, f, Alpha and 0, so index 2 is the
        // project.
        const QString project = item.url.toString().section('/', 2, 2); // "/f/<project>/..."
        return std::vector<KnownProjects::Match> {{project, {}, 10}};
    };
    std::vector<DariVado> files;
    auto add = [&](const QString& project, int count) {
        for (int i = 0; i < count; ++i)
            files.emplace_back(QStringLiteral("/f/%1/%2").arg(project).arg(i), DariVado::Kind::pdf, 1, std::nullopt, now);
    };
    add("Delta", 1);
    add("Alpha", 25);
    add("Beta", 2);
    add("Gamma", 3);
    add("Loose", 4); // no folder of its own: never a stray
    const std::map<QString, QString> folders {
        {"Alpha", "/home/u/Projects/Alpha"}, {"Beta", "/home/u/Desktop/Beta"}, {"Gamma", "/home/u/Gamma"}, {"Delta", "/home/u/Delta"}};
    const auto result = assess(files, {}, 0, 0, 0, folders, byFolder);

    std::vector<TidyScore::Finding> strays;
    // Old-files findings share the kind review, but these files are dated now and raise none, so
    // what is collected here are the strays.
    for (const auto& finding : result.findings)
        if (finding.action.kind == TidyScore::Action::Kind::review)
            strays.push_back(finding);
    ASSERT_EQ(strays.size(), 3u); // Alpha, Beta, Delta by name; Gamma is the fourth
    EXPECT_EQ(strays[0].title, "25 Alpha files away from Alpha's folder");
    EXPECT_EQ(strays[0].cost, 8);
    EXPECT_EQ(strays[0].detail, "Alpha already has a folder in Projects. Keeping a project in one place means nothing goes missing.");
    EXPECT_EQ(strays[0].action.ids.size(), 25u);
    EXPECT_EQ(strays[1].title, "2 Beta files away from Beta's folder");
    EXPECT_EQ(strays[2].title, "1 Delta file away from Delta's folder");
    EXPECT_EQ(strays[2].cost, 3);
}

TEST(TidyScore, ScoreNeverBelowZeroAndFindingsByCost)
{
    const Reasons::Matcher inThree = [](const DariVado& item) {
        // The text after "/f/" is the file's number, so "/f/7" goes to P1; 300 files give each
        // project 100.
        return std::vector<KnownProjects::Match> {{QStringLiteral("P%1").arg(item.url.toString().mid(3).toInt() % 3), {}, 10}};
    };
    VizeVuzi plan;
    const auto files = items(300, DariVado::Kind::screenshot, now.addDays(-200));
    for (const auto& file : files)
        plan.newNames[file.id] = "x";
    const auto result = assess(files, plan, 20, 10, 3, {{"P0", "/p/P0"}, {"P1", "/p/P1"}, {"P2", "/p/P2"}}, inThree);

    EXPECT_EQ(result.score, 0); // 119 points of costs
    std::vector<int> costs;
    for (const auto& finding : result.findings)
        costs.push_back(finding.cost);
    // In order: loose files, names, copies, screenshots, old files, messy folders, the three
    // projects, unsure files. 100 less their sum of 119 would be -19, so the score stops at 0.
    EXPECT_EQ(costs, (std::vector<int> {30, 20, 15, 10, 10, 10, 8, 8, 8, 0}));
    // Equal costs keep the order of the findings: screenshots, old files, messy folders.
    EXPECT_EQ(result.findings[3].action.kind, TidyScore::Action::Kind::sort);
    EXPECT_EQ(result.findings[4].action.kind, TidyScore::Action::Kind::review);
    EXPECT_EQ(result.findings[5].action.kind, TidyScore::Action::Kind::inside);
    EXPECT_EQ(result.findings[6].title, "100 P0 files away from P0's folder");
}

TEST(TidyScore, Words)
{
    // The lower edges 85, 70, 50 and 30 still belong to the better word.
    EXPECT_EQ(TidyScore::words(100), "Beautifully organised");
    EXPECT_EQ(TidyScore::words(85), "Beautifully organised");
    EXPECT_EQ(TidyScore::words(84), "In good shape");
    EXPECT_EQ(TidyScore::words(70), "In good shape");
    EXPECT_EQ(TidyScore::words(69), "Getting messy");
    EXPECT_EQ(TidyScore::words(50), "Getting messy");
    EXPECT_EQ(TidyScore::words(30), "Messy");
    EXPECT_EQ(TidyScore::words(29), "Needs a good tidy");
    L::fixLanguageForRun(false);
}

// Every Arabic word and button of the score as the person reads it.
TEST(TidyScore, ArabicWordsAndButtons)
{
    // true selects Arabic and false English for the whole process; without the reset at the end,
    // later tests would compare English text with Arabic.
    L::fixLanguageForRun(true);
    const std::vector<std::pair<int, QString>> bands {{90, "مرتب بشكل رائع"}, {75, "في حالة جيدة"}, {55, "بدأت الفوضى"},
        {35, "فوضوي"}, {10, "يحتاج ترتيبًا جيدًا"}};
    for (const auto& [score, words] : bands)
        EXPECT_EQ(TidyScore::words(score), words) << score;
    EXPECT_EQ(assess(items(2)).findings[0].button, "رتّبها");
    // Called directly because the local assess fixes the folder name as Downloads. One copy and
    // one messy folder both cost 2, so their buttons keep the order of the findings.
    const auto loose = TidyScore::assess("Report 2024", items(2), VizeVuzi {}, 1, 1, 1, {}, now);
    QStringList buttons;
    for (const auto& finding : loose.findings)
        buttons << finding.button;
    EXPECT_EQ(buttons, (QStringList {"رتّبها", "راجع النسخ", "اعرضها", "راجع وقرّر"}));
    EXPECT_EQ(TestSupport::seen(loose.findings[0].detail), "كل شيء في أعلى Report 2024، دون أي تجميع.") << "the folder keeps its digits";
    L::fixLanguageForRun(false);
}

// A folder that is nothing but loose files is never called beautifully
// organised once it holds more than a handful of them.
TEST(TidyScore, AllLooseFolderIsNotBeautifullyOrganised)
{
    EXPECT_EQ(TidyScore::words(assess(items(3)).score), "Beautifully organised"); // a few files are no mess
    // Seven files cost 17.5, rounded to 18, and land at 82, just under the band that starts at 85;
    // from 12 on, the cap of 30 holds the score at 70.
    for (const int n : {7, 12, 25, 60, 500}) {
        const auto result = assess(items(n));
        EXPECT_LT(result.score, 85) << n;
        EXPECT_NE(TidyScore::words(result.score), "Beautifully organised") << n;
    }
}

// The titles carry their counts in the words and digits of the interface.
TEST(TidyScore, ArabicTitles)
{
    L::fixLanguageForRun(true);
    const QDateTime old = now.addDays(-91);
    const auto shots = TidyScore::assess("Downloads", items(12, DariVado::Kind::screenshot, old), VizeVuzi {}, 2, 1, 3, {}, now);
    QStringList titles;
    for (const auto& finding : shots.findings)
        titles << finding.title;
    // Arabic changes the noun with its count: one and two are written as words without a digit, 3
    // takes the plural and 12 the singular. The order is by cost, so the unsure files close the
    // list.
    EXPECT_EQ(titles, (QStringList {"١٢ ملفًا متناثرًا", "١٢ لقطة شاشة متروكة هنا وهناك", "نسختان من ملفات لديك أصلًا",
                          "١٢ ملفًا لم يُمسّ منذ أكثر من ثلاثة أشهر", "مجلد فوضوي واحد في داخله", "٣ ملفات تنتظر رأيك"}))
        << titles.join(" | ").toStdString();
    EXPECT_EQ(TidyScore::assess("Downloads", items(1), VizeVuzi {}, 0, 0, 0, {}, now).findings[0].title, "ملف واحد متناثر");
    L::fixLanguageForRun(false);
}
