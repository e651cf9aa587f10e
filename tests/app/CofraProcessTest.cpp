// "Lock in Cofra" the first time, with the secure-records app a program of its
// own: the program runs in a child of this test (someone picks the file in
// its window), Varnok Cofra is a signed stand-in its desktop entry names, and
// the maker's service is this test's loopback server.
#include "common/ChildMode.h"
#include "common/FakeMakerService.h"
#include "common/MakerKey.h"
#include "common/PrivateBus.h"
#include "common/ProgramHome.h"
#include "common/ProgramInChild.h"
#include "common/SecretService.h"
#include "common/TestSupport.h"
#include "panels/VaultLock.h"
#include "securerecords/GrantStore.h"
#include "securerecords/VaultFormat.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMainWindow>
#include <QProcess>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <vector>

using namespace TestSupport;

namespace {

QString builtTool(const char* name) { return qEnvironmentVariable("VARNOK_BUILD_DIR") + QStringLiteral("/tests/") + QLatin1String(name); }

// Child process: File ▸ Lock in Cofra…, the file named by the parent picked
// in the open panel; done once the run that follows has finished.
int lockThroughTheMenu()
{
    return runProgramInChild([](QMainWindow& window) {
        QAction* lock = window.findChild<QAction*>(QStringLiteral("lockInVault"));
        if (!lock)
            return 91;
        lock->trigger();
        QFileDialog* panel = nullptr;
        if (!TestSupport::waitFor([&] { return (panel = window.findChild<QFileDialog*>(QStringLiteral("lockInCofraPanel"))) != nullptr; }))
            return 92;
        panel->selectFile(qEnvironmentVariable("VARNOK_LOCK_FILE"));
        // Accepting through the dialog, as its Open button does.
        static_cast<QDialog*>(panel)->accept();
        if (!TestSupport::waitFor([] { return VaultLock::lastRun().has_value(); }, 120000)) {
            std::fprintf(stderr, "no lock run finished; waiting: %lld\n", qlonglong(VaultLock::waiting().size()));
            return 93;
        }
        const VaultLock::Run run = *VaultLock::lastRun();
        for (const QString& problem : run.problems)
            std::fprintf(stderr, "problem: %s\n", problem.toUtf8().constData());
        // The grant is the keyring's now, for the next launch.
        if (!KeychainGrantStore().load(QStringLiteral("tresk"))) {
            std::fprintf(stderr, "the grant is not in the keyring\n");
            return 94;
        }
        return run.done == 1 && run.problems.isEmpty() ? 0 : 95;
    });
}
const bool registeredLock = registerChildMode("app-lock-in-cofra", lockThroughTheMenu);

} // namespace

TEST(CofraProcess, TheWaitingFileArrivesLockedOnceCofraAnswers)
{
    ASSERT_TRUE(registeredLock);
    ProgramHome home;
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning()) << "no private session bus";
    home.env = bus.environment(home.env);
    SecretService secrets(home.env);
    ASSERT_TRUE(secrets.isRunning()) << secrets.failure().toStdString();
    FakeMakerService service;

    MakerKey maker;
    ASSERT_TRUE(home.setSetting(QStringLiteral("config.makerPublicKey"), maker.publicKey().toStdString()));
    QTemporaryDir apps;
    const QString cofra = maker.sign(builtTool("fake-cofra"), apps.path(), QStringLiteral("varnok-cofra"), QStringLiteral("com.varnok.cofra"));
    ASSERT_FALSE(cofra.isEmpty());
    const nlohmann::json grant {{"server", service.address().toStdString()}, {"token", service.token.toStdString()},
        {"key", QByteArray(32, 'k').toBase64().toStdString()}, {"email", "ana@example.com"}};
    ASSERT_TRUE(writeFile(cofra + ".grant", QByteArray::fromStdString(grant.dump())));
    ASSERT_TRUE(writeFile(home.filePath("data/applications/com.varnok.cofra.desktop"),
        "[Desktop Entry]\nType=Application\nName=Varnok Cofra\nExec=" + QFile::encodeName(cofra) + " %u\n"));

    const QString passport = home.filePath("Documents/passport scan.pdf");
    const QByteArray bytes = QByteArray("%PDF-1.4 a passport, scanned\n").repeated(40);
    ASSERT_TRUE(writeFile(passport, bytes));

    QProcess program;
    QProcessEnvironment env = ProgramHome::forChild(home, QStringLiteral("app-lock-in-cofra"));
    env.insert(QStringLiteral("VARNOK_LOCK_FILE"), passport);
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QCoreApplication::applicationFilePath(), {});
    QByteArray log;
    // This thread serves the maker's service while the program locks.
    const bool ended = TestSupport::waitFor([&] {
        log += program.readAll();
        return program.state() == QProcess::NotRunning;
    }, 180000);
    writeFile(cofra + ".done", {});
    if (!ended) {
        program.kill();
        program.waitForFinished();
    }
    log += program.readAll();
    ASSERT_TRUE(ended) << log.toStdString();
    EXPECT_EQ(program.exitCode(), 0) << log.toStdString();

    // One file record, committed, whose uploaded file is locked: never the file's bytes.
    // Once connected the program also syncs its own documents into the space:
    // only file records are the locked file's.
    std::vector<nlohmann::json> files;
    for (const auto& entry : service.items)
        if (entry.second.value("type", std::string()) == "file")
            files.push_back(entry.second);
    ASSERT_EQ(files.size(), 1u) << log.toStdString();
    const nlohmann::json item = files.front();
    EXPECT_FALSE(item.contains("pending")) << item.dump();
    ASSERT_EQ(service.blobs.size(), 1u);
    const QByteArray blob = service.blobs.begin()->second;
    EXPECT_TRUE(blob.startsWith(QByteArray(VaultFormat::fileMagic.data(), VaultFormat::fileMagic.size())));
    EXPECT_GT(blob.size(), bytes.size());
    EXPECT_FALSE(blob.contains("a passport, scanned"));
    EXPECT_FALSE(log.contains(service.token.toUtf8())) << "the log holds the grant's token";
    EXPECT_TRUE(QFile::exists(passport)) << "the file stays where it was";
}
