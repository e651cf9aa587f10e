#include "demo/RunMode.h"

#include "moves/TrashReader.h"
#include "platform/FileSystem.h"

#include <QDir>
#include <gtest/gtest.h>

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
    EXPECT_EQ(RunMode::fromArguments({"app", "--try", "/x"}).trashFolder(), users);

    const QString demo = RunMode::fromArguments({"app", "--demo"}).trashFolder();
    EXPECT_NE(QDir::cleanPath(demo), QDir::cleanPath(users));
    const std::optional<std::vector<TrashReader::Item>> items = TrashReader::items(demo);
    ASSERT_TRUE(items);
    EXPECT_EQ(items->size(), 4u);
    EXPECT_FALSE(QDir(users).exists() && !QDir(users).isEmpty()) << "nothing was put into the user's Trash";
}
