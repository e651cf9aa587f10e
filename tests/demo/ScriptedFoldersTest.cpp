// The made-up folders of the radar and questions demos: their contents, and
// that they are made afresh in the user's private folder, never through a
// link someone planted there.
#include "demo/DemoScript.h"
#include "core/AppConfig.h"
#include "platform/PrivateFolder.h"

#include "common/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Lists hidden files and those in subfolders, by path from the folder. Sorting is needed because
// the iterator promises no order. It goes by character code, so the expected lists below have
// "MRD" before "Merida", and "Merida/" before "Meridar".
QStringList filesIn(const QString& folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(folder).relativeFilePath(it.next());
    found.sort();
    return found;
}

} // namespace

// The bearings go round the circle in steps of 45 degrees from 40: Desktop is at 40, Downloads at
// 85 and Dropbox at 40 + 45 * 7 = 355. The order of the folders therefore matters as much as their
// names.
TEST(MadeUpFolders, EightFoldersAtTheirBearingsWithTheirFiles)
{
    const std::vector<MainFolder> folders = DemoScript::madeUpFolders();
    // The lines below index up to 7, so a wrong count has to end the test here.
    ASSERT_EQ(folders.size(), 8u);
    const QString base = *PrivateFolder::base() + "/" + AppConfig::appName() + " Radar";
    const char* names[] = {"Desktop", "Downloads", "Documents", "Pictures", "iCloud Drive", "Google Drive", "OneDrive", "Dropbox"};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(folders[i].name, names[i]);
        EXPECT_EQ(folders[i].url, base + "/" + names[i]);
        EXPECT_DOUBLE_EQ(folders[i].bearing, 40 + 45 * i);
    }
    EXPECT_EQ(folders[0].logo, std::nullopt);
    EXPECT_EQ(folders[7].logo, ProviderLogo::dropbox);
    EXPECT_EQ(folders[7].symbol, "shippingbox.fill");

    EXPECT_EQ(filesIn(folders[7].url),
        (QStringList {"IMG_4001.HEIC", "Invoice 2.pdf", "Screenshot 2025-10-1 at 10.0.png", "Setup 3.dmg"}));
    const QStringList downloads = filesIn(folders[1].url);
    EXPECT_EQ(downloads.size(), 142);
    EXPECT_EQ(downloads.filter(QRegularExpression("^Screenshot ")).size(), 29);
    EXPECT_TRUE(downloads.contains("Screenshot 2025-10-3 at 10.30.png"));
    QFile one(folders[7].url + "/Setup 3.dmg");
    ASSERT_TRUE(one.open(QIODevice::ReadOnly));
    // A made-up file holds a single byte, whatever its ending says; it is there for its name and
    // cannot be opened as a real disk image.
    EXPECT_EQ(one.readAll(), QByteArray(1, '\x01'));
}

TEST(MadeUpFolders, ASecondRunReplacesTheFirstAndNeverFollowsALink)
{
    const std::vector<MainFolder> first = DemoScript::madeUpFolders();
    ASSERT_EQ(first.size(), 8u);
    ASSERT_TRUE(TestSupport::writeFile(first[0].url + "/left over.txt", "x"));
    const std::vector<MainFolder> second = DemoScript::madeUpFolders();
    ASSERT_EQ(second.size(), 8u);
    // Both runs use the same path, so a file left in the first folder shows whether the second run
    // cleared it or merely wrote over it.
    EXPECT_FALSE(QFile::exists(first[0].url + "/left over.txt"));
    EXPECT_EQ(filesIn(second[0].url).size(), 86);

    // Someone's link at the folder's name: nothing behind it is touched.
    const QString base = *PrivateFolder::base() + "/" + AppConfig::appName() + " Radar";
    QTemporaryDir theirs;
    ASSERT_TRUE(TestSupport::writeFile(theirs.filePath("precious.txt"), "keep"));
    // The real folder has to go first, since a link cannot be made at a name already taken.
    ASSERT_TRUE(QDir(base).removeRecursively());
    ASSERT_TRUE(QFile::link(theirs.path(), base));
    // Faced with the link, the call gives back no folders at all instead of some. The next line
    // checks that the link's target gained nothing and lost nothing.
    EXPECT_TRUE(DemoScript::madeUpFolders().empty());
    EXPECT_EQ(filesIn(theirs.path()), QStringList {"precious.txt"});
    // Removes the link, not the folder it points to. Left in place, it would make the next call
    // for the made-up folders come back empty as well.
    QFile::remove(base);
}

// The stray file is put into a subfolder, so the second run must clear the whole tree and not just
// the top level. The list that follows is then exact: nine files at the top and one in Merida.
TEST(ClientFolder, TenFilesWrittenAfreshOnEveryRun)
{
    const std::optional<QString> folder = DemoScript::makeClientFolder();
    ASSERT_TRUE(folder);
    EXPECT_EQ(*folder, *PrivateFolder::base() + "/" + AppConfig::appName() + " Questions");
    ASSERT_TRUE(TestSupport::writeFile(*folder + "/Merida/stray.txt", "x"));
    ASSERT_TRUE(DemoScript::makeClientFolder());
    EXPECT_EQ(filesIn(*folder),
        (QStringList {"MRD budget.xlsx", "MRD logo.png", "MRD proposal.pdf", "Merida/Old contract.pdf", "Meridar banner design.png",
            "Meridar brief.docx", "Meridar pitch.pdf", "Meridar plan.xlsx", "Screenshot 2026-11-02 at 09.12.40.png",
            "Screenshot 2026-11-03 at 10.01.10.png"}));
}
