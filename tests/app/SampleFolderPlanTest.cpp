// The whole road on the generated sample folder: list, read, plan.
#include "demo/DemoFolder.h"
#include "demo/DemoScript.h"
#include "planning/Remembered.h"
#include "sheets/QuestionsSheet.h"
#include "sheets/SmartQuestions.h"
#include "planning/Planner.h"
#include "planning/Scanner.h"
#include "reading/Analyzer.h"

#include <QDebug>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The plan knows files by id, so the name is first looked up among the analysed files and that
// file's id then in the plan. An unknown name and a file without a bucket both give a null string,
// so two missing files would compare as equal.
QString bucketOf(const VizeVuzi& plan, const std::vector<DariVado>& files, const QString& name)
{
    for (const DariVado& file : files)
        if (file.name() == name)
            if (const Bucket* bucket = plan.bucket(file.id))
                return bucket->name;
    return QString();
}

// A scan lists folders among its skipped entries, not its items, so the names are picked from
// there.
QStringList foldersThere(const QString& folder)
{
    QStringList names;
    for (const Scanner::Skipped& entry : Scanner::scan(folder).skipped)
        if (entry.reason == Scanner::Skip::folder)
            names << QFileInfo(entry.url).fileName();
    return names;
}

} // namespace

// The screen audit pictures the questions sheet of the sample folder. The
// sample by itself asks only about clear names, which opens no sheet; the
// audit's one added folder makes a merge question of the Lighthouse project.
TEST(SampleFolderPlan, OnlyTheAuditsSampleOpensTheQuestionsSheet)
{
    // Empty sets replace the three memories, so that nothing remembered outside the test can
    // settle a question beforehand; the nullopt calls at the end withdraw them.
    SmartQuestions::setKeptApartMemory(QSet<QString> {});
    SmartQuestions::setFamiliesSkippedMemory(QSet<QString> {});
    SmartQuestions::setAskedCodesMemory(QSet<QString> {});
    const Remembered remembered;
    QTemporaryDir dir;
    const QString folder = dir.filePath("Sample");
    DemoFolder::make(folder);
    std::vector<DariVado> files;
    for (const DariVado& item : Scanner::scan(folder).items)
        files.push_back(Analyzer::analyse(item));

    QStringList folders = foldersThere(folder);
    VizeVuzi plan = SmartQuestions::adoptingExisting(Planner::plan(files, folder, {}), folders);
    EXPECT_FALSE(QuestionsSheet::hasQuestions(plan, files, folders, true, remembered)) << folders.join(", ").toStdString();

    ASSERT_TRUE(DemoScript::addAuditQuestion(folder));
    // The folder names must be read again to include the added one. The files vector stays that of
    // the first scan, so both plans are made from the same analysed files.
    folders = foldersThere(folder);
    plan = SmartQuestions::adoptingExisting(Planner::plan(files, folder, {}), folders);
    EXPECT_TRUE(QuestionsSheet::hasQuestions(plan, files, folders, true, remembered));
    const std::vector<SmartQuestions::Merge> merges = SmartQuestions::merges(plan, folders, true);
    // Fatal, because the next two checks index the first merge.
    ASSERT_EQ(merges.size(), 1u);
    EXPECT_EQ(merges[0].names, (QStringList {"Lighthouse", "Lighthouse project"}));
    EXPECT_EQ(merges[0].fileCount, 4);

    SmartQuestions::setKeptApartMemory(std::nullopt);
    SmartQuestions::setFamiliesSkippedMemory(std::nullopt);
    SmartQuestions::setAskedCodesMemory(std::nullopt);
}

TEST(SampleFolderPlan, FilesLandInTheFoldersAPersonWouldExpect)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("Sample");
    DemoFolder::make(folder);
    std::vector<DariVado> files;
    for (const DariVado& item : Scanner::scan(folder).items)
        files.push_back(Analyzer::analyse(item));
    ASSERT_GT(files.size(), 10u);

    Planner::Options options;
    // The one option set here; the test above plans with default options.
    options.homeCountryCode = QStringLiteral("GB");
    const VizeVuzi plan = Planner::plan(files, folder, options);
    QStringList names;
    for (const Bucket& bucket : plan.buckets)
        names << bucket.name + " (" + QString::number(bucket.itemIDs.size()) + ")";
    // Each bucket with its size, as in "Invoices (3)", is printed with a failed check to show
    // where the files went instead.
    const std::string shown = names.join(", ").toStdString();

    EXPECT_TRUE(bucketOf(plan, files, "INV-1043.pdf").startsWith("Invoices")) << shown;
    EXPECT_TRUE(bucketOf(plan, files, "Screenshot 2025-10-02 at 10.14.22.png").startsWith("Screenshots")) << shown;
    // This gives the comparison below its meaning: two photos without a bucket would both yield a
    // null string and pass as equal.
    EXPECT_FALSE(bucketOf(plan, files, "IMG_2041.JPG").isEmpty()) << shown;
    EXPECT_EQ(bucketOf(plan, files, "IMG_2041.JPG"), bucketOf(plan, files, "IMG_2042.JPG")) << "photos of one trip stay together: " << shown;
    EXPECT_FALSE(plan.newNames.isEmpty()) << "photos named IMG_… get clear names";
}
