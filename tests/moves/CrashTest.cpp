#include "MovesFixture.h"

#include "common/ChildMode.h"
#include "core/AppConfig.h"
#include "moves/Mover.h"

#include <QCoreApplication>
#include <QProcess>
#include <csignal>
#include <unistd.h>

namespace {

// Child process: moves every file of <root>/in into three folders and is
// killed outright after VARNOK_CRASH_AFTER moves.
int killedMidBatch()
{
    AppConfig::setSupportFolderOverride(qEnvironmentVariable("VARNOK_CRASH_SUPPORT"));
    const QString root = qEnvironmentVariable("VARNOK_CRASH_ROOT");
    const int after = qEnvironmentVariableIntValue("VARNOK_CRASH_AFTER");
    QStringList names = FileSystem::entries(root + QStringLiteral("/in")).value_or(QStringList());
    names.sort();
    std::vector<Mover::Pair> pairs;
    for (qsizetype i = 0; i < names.size(); ++i)
        pairs.push_back({root + QStringLiteral("/in/") + names[i], root + QStringLiteral("/out/%1").arg(i % 3)});
    int moved = 0;
    Mover::perform(pairs, QStringLiteral("Crashing"), root, {}, [&](int, const QString&) {
        if (++moved == after)
            ::kill(::getpid(), SIGKILL);
    });
    return 3; // the batch was meant to be killed before it finished
}

const bool registered = TestSupport::registerChildMode("moves-killed-mid-batch", killedMidBatch);

} // namespace

using CrashTest = MovesTest;

TEST_F(CrashTest, UndoInAFreshProcessRestoresEveryFileOfAKilledBatch)
{
    ASSERT_TRUE(registered);
    const int files = 40;
    const int killedAfter = 37; // past the checkpoint at 25, so 12 moves are unrecorded
    for (int i = 0; i < files; ++i)
        file(QStringLiteral("in/file%1.txt").arg(i, 2, 10, QLatin1Char('0')), QByteArray::number(i));
    const QString support = temp.path() + QStringLiteral("/support");

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VARNOK_CHILD_MODE"), QStringLiteral("moves-killed-mid-batch"));
    environment.insert(QStringLiteral("VARNOK_CRASH_SUPPORT"), support);
    environment.insert(QStringLiteral("VARNOK_CRASH_ROOT"), root);
    environment.insert(QStringLiteral("VARNOK_CRASH_AFTER"), QString::number(killedAfter));
    environment.insert(QStringLiteral("TMPDIR"), temp.path()); // the killed child cannot clean up
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {});
    ASSERT_TRUE(child.waitForFinished(60000));
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit);

    AppConfig::setSupportFolderOverride(support);
    const auto batch = Journal::lastUndoable();
    ASSERT_TRUE(batch);
    const auto written = Batch::fromJsonText(TestSupport::readFile(Journal::fileOf(batch->id)));
    ASSERT_TRUE(written);
    EXPECT_EQ(written->movedCount(), 25); // what the last checkpoint recorded
    EXPECT_EQ(batch->movedCount(), killedAfter); // what really happened

    const auto result = Mover::undo(*batch);
    EXPECT_EQ(int(result.restored.size()), killedAfter);
    EXPECT_TRUE(result.missing.isEmpty());
    for (int i = 0; i < files; ++i)
        EXPECT_EQ(readRaw(root + QStringLiteral("/in/file%1.txt").arg(i, 2, 10, QLatin1Char('0'))), QByteArray::number(i)) << i;
    EXPECT_FALSE(FileSystem::exists(root + QStringLiteral("/out")));
    EXPECT_FALSE(Journal::lastUndoable());
    EXPECT_FALSE(Journal::isRunning(batch->id));
    AppConfig::setSupportFolderOverride(std::nullopt);
}
