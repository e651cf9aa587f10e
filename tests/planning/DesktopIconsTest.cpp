/*
 * Checks how Desktop icon places are read, compared, laid out and put back. The first tests feed
 * plain text and maps to the parsing and layout functions. The later ones run lineUp with a real
 * folder, a journal in a temporary folder and, in the last, an in-memory metadata store. There the
 * places go from metadata into the journal batch and return through Mover::undo, which needs
 * installRestore to have been called first.
 */
#include "common/TestSupport.h"
#include "core/Defaults.h"
#include "moves/DesktopIconRestore.h"
#include "moves/Journal.h"
#include "moves/Mover.h"
#include "planning/DesktopIcons.h"
#include "platform/FileMetadata.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using Positions = DesktopIcons::Positions;

TEST(DesktopIcons, ParsesNameTabAndTwoNumbers)
{
    // A line counts only with exactly one tab and exactly two whole numbers after it. Empty parts
    // between commas are skipped, so ",5,,6," reads as 5 and 6. When a name comes twice the later
    // line wins, which is why Report.pdf ends at 130,90.
    const Positions read = DesktopIcons::parse("Report.pdf\t120,80\n"
                                               "no tab 1,2\n"
                                               "two\ttabs\t3,4\n"
                                               "three\t1,2,3\n"
                                               "bad\t12,x\n"
                                               "\n"
                                               "Notes\t,5,,6,\n"
                                               "Report.pdf\t130,90\n");
    EXPECT_EQ(read, (Positions {{"Notes", {5, 6}}, {"Report.pdf", {130, 90}}}));
    EXPECT_EQ(DesktopIcons::parsePosition("64,128"), (std::vector<int> {64, 128}));
    EXPECT_FALSE(DesktopIcons::parsePosition("64").has_value());
}

TEST(DesktopIcons, MovedMeansMoreThan24Points)
{
    // The limit holds for each axis and in both directions: 124 is 24 away and counts as still,
    // while 125 and 75 are 25 away and count as moved. Icons found on one side only, "gone" and
    // "new" here, say nothing about a move.
    const Positions saved {{"a", {100, 100}}, {"gone", {0, 0}}};
    EXPECT_FALSE(DesktopIcons::movedSince(saved, {{"a", {124, 100}}, {"new", {900, 900}}}));
    EXPECT_TRUE(DesktopIcons::movedSince(saved, {{"a", {125, 100}}}));
    EXPECT_TRUE(DesktopIcons::movedSince(saved, {{"a", {100, 75}}}));
    EXPECT_FALSE(DesktopIcons::movedSince({{"a", {1}}}, {{"a", {500, 500}}})); // a damaged record moves nothing
}

TEST(DesktopIcons, ColumnsFillTopToBottomFoldersFirst)
{
    // The layout functions are given names alone, so the folder is made on disk, where it can be
    // told from a file.
    const QString desktop = DesktopIcons::desktopFolder();
    ASSERT_TRUE(QDir().mkpath(desktop + "/Zeta folder"));
    QStringList names {"Zeta folder"};
    for (int i = 1; i <= 7; ++i)
        names << QStringLiteral("file %1.txt").arg(i);
    const Positions placed = DesktopIcons::leftColumns(names, 900, 110); // (900 - 140) / 110 = 6 rows
    // Places start at 70 and step by the spacing of 110, so row 1 lies at 180. Six icons fill the
    // first column, and the seventh starts the next at x = 180, back at y = 70.
    EXPECT_EQ(placed.at("Zeta folder"), (std::vector<int> {70, 70}));
    EXPECT_EQ(placed.at("file 1.txt"), (std::vector<int> {70, 180}));
    EXPECT_EQ(placed.at("file 6.txt"), (std::vector<int> {180, 70})); // the seventh icon
    EXPECT_EQ(placed.at("file 7.txt"), (std::vector<int> {180, 180}));

    // (240 - 140) / 110 comes to 0, so the row count has to be raised to 1. "c" is then in the
    // third column, at 70 + 2 * 110 = 290.
    const Positions low = DesktopIcons::leftColumns({"a", "b", "c"}, 240, 110);
    EXPECT_EQ(low.at("c"), (std::vector<int> {290, 70})); // one row: every icon its own column

    // The input is neither sorted by kind nor led by the folder, so the order folder, picture,
    // PDF, text is byKind's own.
    const Positions kinds = DesktopIcons::byKind({"b.txt", "a.png", "c.pdf", "Zeta folder"}, 900, 110);
    EXPECT_EQ(kinds.at("Zeta folder"), (std::vector<int> {70, 70}));
    EXPECT_EQ(kinds.at("a.png"), (std::vector<int> {70, 180}));
    EXPECT_EQ(kinds.at("c.pdf"), (std::vector<int> {70, 290}));
    EXPECT_EQ(kinds.at("b.txt"), (std::vector<int> {70, 400}));
    QDir(desktop).removeRecursively();
}

TEST(DesktopIcons, SettingsAndTheRunWithoutIconMetadata)
{
    Defaults defaults;
    Defaults::replaceStandard(&defaults);
    EXPECT_TRUE(DesktopIcons::isEnabled());
    // A value that is not a boolean must not switch the feature off. It stays on, as it is with no
    // value stored.
    defaults.set("lineUpDesktop", "yes");
    EXPECT_TRUE(DesktopIcons::isEnabled());
    DesktopIcons::setEnabled(false);
    EXPECT_FALSE(DesktopIcons::isEnabled());
    // A trailing slash doesn't matter, but a folder inside the Desktop is not the Desktop.
    EXPECT_TRUE(DesktopIcons::isDesktop(DesktopIcons::desktopFolder() + "/"));
    EXPECT_FALSE(DesktopIcons::isDesktop(DesktopIcons::desktopFolder() + "/sub"));

    // The test machine keeps no file-manager metadata: the line-up cannot run
    // and records nothing.
    TestSupport::writeFile(DesktopIcons::desktopFolder() + "/a.txt", "a");
    QTemporaryDir support;
    const Journal journal(SupportFolder {support.path(), false});
    EXPECT_FALSE(DesktopIcons::lineUp(journal));
    EXPECT_TRUE(journal.all().empty());
    EXPECT_FALSE(defaults.contains(DesktopIcons::linedUpKey));
    EXPECT_TRUE(DesktopIcons::positions().empty());
    QDir(DesktopIcons::desktopFolder()).removeRecursively();
    // The global pointer leads to the local `defaults`, so it has to be reset before that object
    // is destroyed.
    Defaults::replaceStandard(nullptr);
}

TEST(DesktopIcons, LineUpRecordsFormerPlacesAndUndoPutsThemBack)
{
    Defaults defaults;
    Defaults::replaceStandard(&defaults);
    FileMetadata::useMemoryStore(true);
    // Registers the handler through which Mover::undo puts icons back. Without it the undo further
    // down would have nothing to restore places with.
    DesktopIcons::installRestore();
    const QString desktop = DesktopIcons::desktopFolder();
    QDir(desktop).removeRecursively();
    QTemporaryDir support;
    const Journal journal(SupportFolder {support.path(), false});

    EXPECT_TRUE(DesktopIcons::lineUp(journal)); // an empty Desktop: lined up, nothing to undo
    EXPECT_TRUE(defaults.contains(DesktopIcons::linedUpKey));
    // Forgets the line-up of the empty Desktop, so the next call starts as a first one.
    defaults.remove(DesktopIcons::linedUpKey);

    ASSERT_TRUE(QDir().mkpath(desktop + "/Work"));
    TestSupport::writeFile(desktop + "/b.txt", "b");
    TestSupport::writeFile(desktop + "/a.png", "a");
    TestSupport::writeFile(desktop + "/.hidden", "h");
    // Only b.txt has a place beforehand, so it is the one entry the batch can record. Work and
    // a.png have nothing to go back to.
    FileMetadata::setString(desktop + "/b.txt", "nautilus-icon-position", "500,500");

    ASSERT_TRUE(DesktopIcons::lineUp(journal));
    // The hidden file gets no place and leaves no gap in the column.
    const Positions lined {{"Work", {70, 70}}, {"a.png", {70, 180}}, {"b.txt", {70, 290}}};
    EXPECT_EQ(DesktopIcons::positions(), lined);
    const auto batch = journal.lastUndoable();
    ASSERT_TRUE(batch.has_value());
    EXPECT_EQ(batch->title, "Lined up the Desktop icons");
    EXPECT_EQ(batch->root, desktop);
    EXPECT_TRUE(batch->moves.empty());
    EXPECT_EQ(batch->iconPositions, (Positions {{"b.txt", {500, 500}}}));

    Mover::undo(journal, *batch);
    EXPECT_EQ(DesktopIcons::positions().at("b.txt"), (std::vector<int> {500, 500}));
    EXPECT_TRUE(journal.batch(batch->id)->undone);

    // The undo moved an icon away from the lined-up place: the next tidy leaves the Desktop alone.
    EXPECT_FALSE(DesktopIcons::lineUp(journal));
    // The saved place is 70,290 and the icon is at 500,500, well past the 24 points that count as
    // a move, so lineUp declines and changes nothing.
    EXPECT_EQ(DesktopIcons::positions().at("b.txt"), (std::vector<int> {500, 500}));

    FileMetadata::useMemoryStore(false);
    // The handler is global, so it is cleared for the tests that follow, like the memory store and
    // the defaults.
    DesktopIconRestore::setHandler({});
    QDir(desktop).removeRecursively();
    Defaults::replaceStandard(nullptr);
}
