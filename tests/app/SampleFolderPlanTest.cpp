// The whole road on the generated sample folder: list, read, plan.
#include "demo/DemoFolder.h"
#include "planning/Planner.h"
#include "planning/Scanner.h"
#include "reading/Analyzer.h"

#include <QDebug>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString bucketOf(const VizeVuzi& plan, const std::vector<DariVado>& files, const QString& name)
{
    for (const DariVado& file : files)
        if (file.name() == name)
            if (const Bucket* bucket = plan.bucket(file.id))
                return bucket->name;
    return QString();
}

} // namespace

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
    options.homeCountryCode = QStringLiteral("GB");
    const VizeVuzi plan = Planner::plan(files, folder, options);
    QStringList names;
    for (const Bucket& bucket : plan.buckets)
        names << bucket.name + " (" + QString::number(bucket.itemIDs.size()) + ")";
    const std::string shown = names.join(", ").toStdString();

    EXPECT_TRUE(bucketOf(plan, files, "INV-1043.pdf").startsWith("Invoices")) << shown;
    EXPECT_TRUE(bucketOf(plan, files, "Screenshot 2025-10-02 at 10.14.22.png").startsWith("Screenshots")) << shown;
    EXPECT_FALSE(bucketOf(plan, files, "IMG_2041.JPG").isEmpty()) << shown;
    EXPECT_EQ(bucketOf(plan, files, "IMG_2041.JPG"), bucketOf(plan, files, "IMG_2042.JPG")) << "photos of one trip stay together: " << shown;
    EXPECT_FALSE(plan.newNames.isEmpty()) << "photos named IMG_… get clear names";
}
