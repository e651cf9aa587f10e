/*
 * Checks how the program's switches pick a run mode, how a switch's values are taken from the
 * arguments, and how a folder is turned into a map from path to contents. The argument lists are
 * passed straight in, so no program is started; the fingerprint test alone touches the disk,
 * inside a temporary folder.
 */
#include "demo/DemoScript.h"
#include "core/AppConfig.h"

#include "common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using Mode = DemoScript::Mode;

// The order comes from the chooser, not from the command line: --radar wins although --demo stands
// before it. A switch short of its values does not match, so --read without a path leaves --demo
// in force, and --faces needs two paths. Spelling must be exact: one dash, a capital or an equals
// sign gives no mode.
TEST(DemoScript, TheFirstMatchingModeWins)
{
    const std::pair<QStringList, Mode> cases[] = {
        {{"app", "--demo", "--radar"}, Mode::radar},
        {{"app", "--demo"}, Mode::demo},
        {{"app", "--demo", "--look", "/x"}, Mode::look},
        {{"app", "--demo", "--read"}, Mode::demo},
        {{"app", "--undo-last", "--faces", "/only-one"}, Mode::undoLast},
        {{"app", "--faces", "/a", "/b"}, Mode::faces},
        {{"app", "--read=/x"}, Mode::none},
        {{"app", "-demo", "--Demo"}, Mode::none},
        {{"app", "--try", "/x", "--look", "/y"}, Mode::tryOut},
        {{"app", "--audit"}, Mode::none},
    };
    for (const auto& [args, mode] : cases)
        EXPECT_EQ(int(DemoScript::chosenMode(args)), int(mode)) << args.join(' ').toStdString();
}

TEST(DemoScript, RunningAndScriptedModes)
{
    EXPECT_TRUE(DemoScript::isRunning({"app", "--audit", "/out"}));
    EXPECT_FALSE(DemoScript::isRunning({"app", "--try", "/x"}));
    EXPECT_TRUE(DemoScript::isScripted({"app", "--try", "/x"}));
    EXPECT_FALSE(DemoScript::isScripted({"app", "--dark", "--shots", "/s"}));
    EXPECT_EQ(DemoScript::values({"app", "--shots"}, "--shots"), std::nullopt);
    // With a count of 2, the first --faces supplies the pair and the second one is not looked at.
    EXPECT_EQ(DemoScript::values({"app", "--faces", "a", "b", "--faces", "c", "d"}, "--faces", 2), (QStringList {"a", "b"}));
}

TEST(DemoScript, FingerprintCoversHiddenFilesInSubfolders)
{
    QTemporaryDir dir;
    ASSERT_TRUE(TestSupport::writeFile(dir.filePath("a.txt"), "a"));
    ASSERT_TRUE(TestSupport::writeFile(dir.filePath("Duplicates/.DS_Store"), "x"));
    QFile::link(dir.filePath("a.txt"), dir.filePath("link.txt"));
    const auto prints = DemoScript::fingerprint(dir.path());
    // Three entries were made besides the subfolder, yet two are expected: the link is left out,
    // the hidden file is not. Keys are paths from the folder itself, with a leading slash.
    ASSERT_EQ(prints.size(), 2u);
    EXPECT_EQ(prints.at("/a.txt"), "ca978112ca1bbdcafac231b39a23dc4da786eff8147c4e72b9807785afee48bb");
    EXPECT_TRUE(prints.count("/Duplicates/.DS_Store"));
    EXPECT_TRUE(DemoScript::fingerprint(dir.filePath("missing")).empty());
}
