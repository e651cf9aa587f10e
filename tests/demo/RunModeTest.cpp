/*
 * Checks what a run decides from its arguments: its mode, whether it works on made-up data,
 * whether it is scripted and whether it is a self-check. The same decision then picks the Trash
 * and the support folder, where a demonstration must get its own and a try-out the person's. The
 * last two tests look at the real standard folders of the account they run under, so they need one
 * whose Trash is empty and whose support folder does not exist yet.
 */
#include "demo/RunMode.h"

#include "moves/TrashReader.h"
#include "platform/FileSystem.h"

#include <QDir>
#include <gtest/gtest.h>

// Made-up data and scripted are separate answers: --audit is both, --try is scripted but works on
// a real folder, and --dark is neither and leaves the mode at none.
TEST(RunMode, DecidedOnceFromTheSwitches)
{
    const RunMode audit = RunMode::fromArguments({"app", "--audit", "/out"});
    EXPECT_TRUE(audit.onMadeUpData && audit.scripted);
    EXPECT_EQ(audit.mode, DemoScript::Mode::audit);
    const RunMode tryOut = RunMode::fromArguments({"app", "--try", "/x"});
    EXPECT_TRUE(!tryOut.onMadeUpData && tryOut.scripted);
    const RunMode plain = RunMode::fromArguments({"app", "--dark"});
    EXPECT_TRUE(!plain.onMadeUpData && !plain.scripted);
    EXPECT_EQ(plain.mode, DemoScript::Mode::none);
    EXPECT_EQ(plain.arguments, (QStringList {"app", "--dark"}));
    EXPECT_FALSE(plain.selfCheck || audit.selfCheck || tryOut.selfCheck);
    // A self-check runs without a window, whatever else the switches ask for.
    EXPECT_TRUE(RunMode::fromArguments({"app", "--radar", "--read", "/x"}).selfCheck);
    EXPECT_TRUE(RunMode::fromArguments({"app", "--undo-last"}).selfCheck);
}

TEST(RunMode, TheCommandLineKeepsNamesThatAreNotUtf8ByteForByte)
{
    char program[] = "app";
    char read[] = "--read";
    // The byte e9 followed by a space is not valid UTF-8, so an ordinary conversion to QString
    // would lose it. The space also ends the hex escape; a hex digit in its place would be read as
    // part of it.
    char name[] = "/tmp/caf\xe9 notes.txt";
    char* argv[] = {program, read, name};
    const RunMode mode = RunMode::fromCommandLine(3, argv);
    EXPECT_TRUE(mode.selfCheck);
    ASSERT_EQ(mode.arguments.size(), 3);
    EXPECT_EQ(FileSystem::encodeName(mode.arguments.at(2)), QByteArray("/tmp/caf\xe9 notes.txt"));
}

TEST(RunMode, ADemonstrationShowsAFilledTrashOfItsOwnNeverTheUsers)
{
    const QString users = TrashReader::folder();
    const SupportFolder support = SupportFolder::standard();
    EXPECT_EQ(RunMode::fromArguments({"app", "--try", "/x"}).trashFolder(support), users);

    const QString demo = RunMode::fromArguments({"app", "--demo"}).trashFolder(support);
    // Both paths are cleaned first, so two spellings of one folder cannot pass for two folders.
    EXPECT_NE(QDir::cleanPath(demo), QDir::cleanPath(users));
    const std::optional<std::vector<TrashReader::Item>> items = TrashReader::items(demo);
    ASSERT_TRUE(items);
    EXPECT_EQ(items->size(), 4u);
    EXPECT_FALSE(QDir(users).exists() && !QDir(users).isEmpty()) << "nothing was put into the user's Trash";
}

// The support folder is decided once from the run's switches: a demonstration
// gets a private one of its own, marked, and never the person's.
TEST(RunMode, OnlyADemonstrationGetsASupportFolderOfItsOwn)
{
    const SupportFolder own = SupportFolder::standard();
    for (const char* kind : {"--try", "--look"}) {
        const SupportFolder tried = DemoScript::supportFolder(RunMode::fromArguments({"app", kind, "/x"}));
        EXPECT_EQ(tried.path, own.path) << kind;
        EXPECT_FALSE(tried.demo) << kind;
    }
    const SupportFolder shown = DemoScript::supportFolder(RunMode::fromArguments({"app", "--demo"}));
    EXPECT_TRUE(shown.demo);
    EXPECT_NE(QDir::cleanPath(shown.path), QDir::cleanPath(own.path));
    // The slash limits the test to paths inside the person's folder; a neighbour whose name merely
    // begins the same way is allowed.
    EXPECT_FALSE(shown.path.startsWith(own.path + "/"));
    EXPECT_TRUE(QDir(shown.path).exists()) << "made private and ready";
    EXPECT_FALSE(QDir(own.path).exists()) << "the person's is not even made";
}
