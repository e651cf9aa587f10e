// Runs the built program as a user would, with its own home and XDG folders.
#include "common/FaceFixtures.h"
#include "common/PrivateBus.h"
#include "common/TestSupport.h"
#include "demo/DemoFolder.h"
#include "moves/Mover.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

QString program() { return qEnvironmentVariable("VARNOK_BUILD_DIR") + "/varnok-dossa"; }

struct Home {
    QTemporaryDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    Home()
    {
        for (const char* sub : {"config", "data", "cache", "run"})
            QDir().mkpath(dir.filePath(sub));
        QFile::setPermissions(dir.filePath("run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env.insert("HOME", dir.path());
        env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        env.insert("XDG_DATA_HOME", dir.filePath("data"));
        env.insert("XDG_CACHE_HOME", dir.filePath("cache"));
        env.insert("XDG_RUNTIME_DIR", dir.filePath("run"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QT_LOGGING_RULES", "com.varnok.tresk.*=true");
        env.remove("VARNOK_TEST");
    }
    QString supportFolder() const { return dir.filePath("data/Varnok Tresk"); }
};

struct Outcome {
    int exitCode = -1;
    QString out;
    QString err;
};

// The limits only guard against a hang: a busy two-core machine is slow to start a program.
Outcome run(const Home& home, const QStringList& args, int timeoutMs = 60000, const QString& executable = program())
{
    QProcess process;
    process.setProcessEnvironment(home.env);
    process.start(executable, args);
    Outcome result;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.exitCode = process.exitCode();
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

// A started program answers more slowly than code in this process: wait longer.
bool waitFor(const std::function<bool()>& condition)
{
    return TestSupport::waitFor(condition, 30000);
}

} // namespace

TEST(AppProcess, UndoLastOnAFreshSupportFolder)
{
    Home home;
    const Outcome result = run(home, {"--undo-last"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, "nothing to undo\n");
}

TEST(AppProcess, UndoLastPutsTheNewestBatchBack)
{
    Home home;
    const QString root = home.dir.filePath("Downloads");
    ASSERT_TRUE(TestSupport::writeFile(root + "/a.pdf", "a"));
    ASSERT_TRUE(TestSupport::writeFile(root + "/b.pdf", "b"));
    // A real (not demo) batch in the child's support folder.
    const QByteArray ownData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.dir.filePath("data")));
    const SupportFolder childs = SupportFolder::standard();
    ASSERT_EQ(childs.path, home.supportFolder());
    const Batch batch = Mover::perform(Journal(childs), {{root + "/a.pdf", root + "/Docs"}, {root + "/b.pdf", root + "/Docs"}}, "Sorted Downloads", root);
    qputenv("XDG_DATA_HOME", ownData);
    ASSERT_TRUE(QFile::exists(root + "/Docs/a.pdf"));
    QFile::remove(root + "/Docs/b.pdf");

    const Outcome result = run(home, {"--undo-last"});
    const QString date = batch.date.toUTC().toString("yyyy-MM-dd HH:mm:ss") + " +0000";
    EXPECT_EQ(result.out, "undid “Sorted Downloads” from " + date + ": 1 back, 1 missing\n");
    EXPECT_TRUE(QFile::exists(root + "/a.pdf"));
}

// The program a script starts for an undo must not load the window toolkit or
// the readers' media libraries: loading them is what made it slow.
TEST(AppProcess, TheProgramYouStartLoadsNoWindowOrMediaLibrary)
{
    QProcess ldd;
    ldd.start("ldd", {program()});
    ASSERT_TRUE(ldd.waitForFinished(30000));
    const QString libraries = QString::fromUtf8(ldd.readAllStandardOutput());
    ASSERT_TRUE(libraries.contains("libQt6Core")) << libraries.toStdString();
    for (const char* heavy : {"libQt6Gui", "libQt6Widgets", "libQt6Network", "libtesseract", "libopencv", "libavcodec", "libavformat",
             "libpoppler", "libheif", "libpocketsphinx", "libexiv2", "libdlib", "libgeonames", "libzip"})
        EXPECT_FALSE(libraries.contains(heavy)) << heavy;
}

// What the entry answers itself and what it hands to the window program, by
// the switches' old precedence: a reading self-check with its file wins.
TEST(AppProcess, TheEntryAnswersTheUndoAndHandsTheRestOver)
{
    Home home;
    const QString missing = home.dir.filePath("missing.png");
    const struct {
        QStringList args;
        QString out;
        QString errorPart;
    } cases[] = {
        {{"--help", "--undo-last"}, "nothing to undo\n", ""},
        {{"--undo-last", "--read"}, "nothing to undo\n", ""},
        {{"--read", missing, "--undo-last"}, "", "Cannot read"},
        {{"--read"}, "", "Usage: varnok-dossa"},
    };
    for (const auto& c : cases) {
        const Outcome result = run(home, c.args);
        EXPECT_EQ(result.out, c.out) << c.args.join(' ').toStdString();
        EXPECT_TRUE(result.err.contains(c.errorPart)) << c.args.join(' ').toStdString() << ": " << result.err.toStdString();
    }
    // Started directly, the window program answers the same.
    const QString window = qEnvironmentVariable("VARNOK_BUILD_DIR") + "/varnok-dossa-window";
    EXPECT_EQ(run(home, {"--undo-last"}, 60000, window).out, "nothing to undo\n");

    // A copy without the window program beside it still undoes, and says
    // plainly why it cannot open a window.
    QTemporaryDir lone;
    const QString copy = lone.filePath("varnok-dossa");
    ASSERT_TRUE(QFile::copy(program(), copy));
    EXPECT_EQ(run(home, {"--undo-last"}, 60000, copy).out, "nothing to undo\n");
    const Outcome noWindow = run(home, {"--open", home.dir.path()}, 60000, copy);
    EXPECT_EQ(noWindow.exitCode, 127);
    EXPECT_TRUE(noWindow.err.contains("Cannot start “" + lone.filePath("varnok-dossa-window") + "”: No such file or directory."))
        << noWindow.err.toStdString();
}

TEST(AppProcess, ReadReportsAPhotoADocumentAndAScreenshot)
{
    Home home;
    const QString folder = home.dir.filePath("Sample");
    DemoFolder::make(folder);

    const QStringList photo = run(home, {"--read", folder + "/IMG_2041.JPG"}).out.split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(photo.size(), 4) << photo.join('\n').toStdString();
    EXPECT_TRUE(photo[0].startsWith("kind: photo group: nil labels: []")) << photo[0].toStdString();
    EXPECT_EQ(photo[1], "projects: []");
    EXPECT_TRUE(photo[2].startsWith("faces: 0 [] · looks like: nobody's · from: - · taken: 20")) << photo[2].toStdString();
    EXPECT_TRUE(photo[3].startsWith("text: "));

    // The recognised text may run over several lines; the report's own lines come first.
    const QStringList invoice = run(home, {"--read", folder + "/INV-1043.pdf"}).out.split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(invoice.size(), 4);
    EXPECT_TRUE(invoice[0].startsWith("kind: pdf group: nil")) << invoice[0].toStdString();
    EXPECT_TRUE(invoice[2].contains(" · taken: - · name: ")) << invoice[2].toStdString();
    EXPECT_TRUE(invoice[3].startsWith("text: ") && invoice[3].size() > 6) << "the invoice's text is read";

    const QStringList shot = run(home, {"--read", folder + "/Screenshot 2025-10-02 at 10.14.22.png"}).out.split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(shot.size(), 4);
    EXPECT_TRUE(shot[0].startsWith("kind: screenshot group: Optional(DariVado.ScreenshotGroup.")) << shot[0].toStdString();

    // Only an exact name counts, and the lister's leave-alone rules hold.
    const Outcome otherCase = run(home, {"--read", folder + "/img_2041.jpg"});
    EXPECT_EQ(otherCase.out, "");
    EXPECT_NE(otherCase.exitCode, 0);
    TestSupport::writeFile(folder + "/.hidden.png", "x");
    const Outcome hidden = run(home, {"--read", folder + "/.hidden.png"});
    EXPECT_EQ(hidden.out, "");
    EXPECT_NE(hidden.exitCode, 0);
    EXPECT_TRUE(hidden.err.contains("the folder listing leaves it alone")) << hidden.err.toStdString();
}

// Linux names are bytes: "café" written in Latin-1 is no valid UTF-8, and the
// self-check must still find and read it, named byte for byte on the command line.
TEST(AppProcess, ReadTakesANameThatIsNotUtf8ByteForByte)
{
    Home home;
    const QByteArray folder = QFile::encodeName(home.dir.filePath("Odd"));
    QDir().mkpath(QString::fromUtf8(folder));
    const QByteArray name = folder + "/caf\xe9 notes.txt";
    FILE* file = std::fopen(name.constData(), "wb");
    ASSERT_TRUE(file);
    std::fputs("Harbour lights minutes", file);
    std::fclose(file);

    QProcess process;
    process.setProcessEnvironment(home.env);
    // printf turns the octal escape back into the one byte QProcess could not carry.
    process.start("/bin/sh", {"-c", "exec \"$1\" --read \"$(printf \"$2\")\"", "sh", program(), QString::fromUtf8(folder) + "/caf\\351 notes.txt"});
    ASSERT_TRUE(process.waitForFinished(20000));
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    EXPECT_TRUE(out.contains("text: Harbour lights minutes")) << out.toStdString();
}

TEST(AppProcess, FacesGroupsNamesAndCrops)
{
    Home home;
    const QString folder = home.dir.filePath("Faces");
    QDir().mkpath(folder);
    // Two photos each of two men.
    for (const auto& [who, shots] : {std::pair {0, std::pair {0, 2}}, std::pair {4, std::pair {1, 2}}})
        for (int shot : {shots.first, shots.second})
            ASSERT_TRUE(QFile::copy(FaceFixtures::portrait(who, shot), folder + QString("/person%1-%2.jpg").arg(who).arg(shot)));
    const QString output = home.dir.filePath("out/crops");
    // Each run reads the 100 MB face landmark model first: slow on a busy machine.
    constexpr int facesTimeoutMs = 60000;
    const QStringList lines = run(home, {"--faces", folder, output, "--name", "1=Alice", "=Bob", "x=Carol", "7=Dan"}, facesTimeoutMs)
                                  .out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
    EXPECT_EQ(lines[0], "named group 1 Alice");
    EXPECT_TRUE(lines[1].startsWith("GROUP 1: no name · 2 photos: person")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith("GROUP 2: no name · 2 photos: person")) << lines[2].toStdString();
    EXPECT_TRUE(QFile::exists(output + "/face-1-1.png"));
    // The name given now shows from the next run on.
    const QString again = run(home, {"--faces", folder, output}, facesTimeoutMs).out;
    EXPECT_TRUE(again.contains("GROUP 1: Alice · 2 photos")) << again.toStdString();
}

TEST(AppProcess, HelpAndUnknownSwitchesDoNotCrash)
{
    Home home;
    const Outcome help = run(home, {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains("Usage: varnok-dossa"));
    const Outcome read = run(home, {"--read", home.dir.filePath("missing.png")});
    EXPECT_NE(read.exitCode, 0);
    EXPECT_EQ(read.out, "");
    EXPECT_TRUE(read.err.contains("Cannot read") && read.err.contains("No such file or directory")) << read.err.toStdString();
}

TEST(AppProcess, ADemoRunLeavesTheRealSupportFolderAlone)
{
    Home home;
    QProcess process;
    process.setProcessEnvironment(home.env);
    process.start(program(), {"--demo"});
    const QString isolated = home.dir.filePath("run/varnok/Varnok Dossa Demo Support");
    EXPECT_TRUE(waitFor([&] { return QDir(isolated).exists(); })) << "the demo support folder is made";
    process.kill();
    process.waitForFinished();
    EXPECT_FALSE(QDir(home.supportFolder()).exists());
}

TEST(AppProcess, ASecondLaunchHandsItsFolderToTheFirst)
{
    Home home;
    QProcess first;
    first.setProcessEnvironment(home.env);
    first.setProcessChannelMode(QProcess::MergedChannels);
    first.start(program(), QStringList {});
    ASSERT_TRUE(waitFor([&] { return QFile::exists(home.dir.filePath("run/varnok-dossa.socket")); }));

    const QString folder = home.dir.filePath("Downloads");
    QDir().mkpath(folder);
    const Outcome second = run(home, {"--open", folder}, 10000);
    EXPECT_EQ(second.exitCode, 0);
    QByteArray log;
    EXPECT_TRUE(waitFor([&] {
        log += first.readAll();
        return log.contains(QFile::encodeName(folder));
    })) << log.toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);
    first.kill();
    first.waitForFinished();
}

TEST(AppProcess, ABusyFirstInstanceKeepsItsPlaceAndGetsTheRelativeFolder)
{
    Home home;
    QProcess first;
    first.setProcessEnvironment(home.env);
    first.setProcessChannelMode(QProcess::MergedChannels);
    first.start(program(), QStringList {});
    ASSERT_TRUE(waitFor([&] { return QFile::exists(home.dir.filePath("run/varnok-dossa.socket")); }));
    QDir().mkpath(home.dir.filePath("Downloads"));

    // The first instance stops answering for a while, as a busy one would.
    ::kill(pid_t(first.processId()), SIGSTOP);
    QProcess second;
    second.setProcessEnvironment(home.env);
    second.setWorkingDirectory(home.dir.path());
    second.start(program(), {"--open", "Downloads"});
    EXPECT_FALSE(second.waitForFinished(3000)) << "the second launch gave up on a live instance";
    ::kill(pid_t(first.processId()), SIGCONT);
    ASSERT_TRUE(second.waitForFinished(20000)) << "the second launch runs as a second instance";
    EXPECT_EQ(second.exitCode(), 0);

    QByteArray log;
    EXPECT_TRUE(waitFor([&] {
        log += first.readAll();
        return log.contains(QFile::encodeName(home.dir.filePath("Downloads")));
    })) << log.toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);
    first.kill();
    first.waitForFinished();
}

namespace {

// The program running on a bus of its own, its log read as it comes.
struct RunningOnABus {
    Home home;
    TestSupport::PrivateBus bus;
    QProcess program;
    QByteArray log;

    RunningOnABus()
    {
        home.env = bus.environment(home.env);
        program.setProcessEnvironment(home.env);
        program.setProcessChannelMode(QProcess::MergedChannels);
    }
    ~RunningOnABus()
    {
        program.kill();
        program.waitForFinished();
    }
    bool start()
    {
        program.start(::program(), QStringList {});
        return waitFor([&] { return logged("sibling") || busOwned(); });
    }
    bool busOwned()
    {
        QProcess ask;
        ask.setProcessEnvironment(home.env);
        ask.start("gdbus", {"call", "--session", "--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus",
                              "--method", "org.freedesktop.DBus.NameHasOwner", "com.varnok.Tresk"});
        return ask.waitForFinished(10000) && ask.readAllStandardOutput().contains("true");
    }
    bool logged(const QByteArray& text)
    {
        log += program.readAll();
        return log.contains(text);
    }
};

} // namespace

TEST(AppProcess, ASiblingsQuietTidyLinkOpensDownloadsInTheBackground)
{
    RunningOnABus running;
    ASSERT_TRUE(running.bus.isRunning());
    QDir().mkpath(running.home.dir.filePath("Downloads"));
    ASSERT_TRUE(running.start()) << running.log.toStdString();
    QProcess call;
    call.setProcessEnvironment(running.home.env);
    call.start("gdbus", {"call", "--session", "--dest", "com.varnok.Tresk", "--object-path", "/com/varnok/Tresk", "--method",
                            "com.varnok.Tresk.OpenLink", "varnok-tresk://tidy?folder=downloads&quiet=1"});
    ASSERT_TRUE(call.waitForFinished(20000));
    EXPECT_EQ(call.exitCode(), 0) << call.readAllStandardError().toStdString();
    EXPECT_TRUE(waitFor([&] { return running.logged("link: open Downloads"); })) << running.log.toStdString();
    EXPECT_FALSE(running.log.contains("link: window brought forward")) << running.log.toStdString();
    EXPECT_FALSE(running.log.contains("token")) << "the log holds more of a link than its scheme and host";
}

TEST(AppProcess, AnUndoLinkFromALaterLaunchAsksFirst)
{
    RunningOnABus running;
    ASSERT_TRUE(running.bus.isRunning());
    const QString root = running.home.dir.filePath("Downloads");
    ASSERT_TRUE(TestSupport::writeFile(root + "/a.pdf", "a"));
    const QByteArray ownData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(running.home.dir.filePath("data")));
    Mover::perform(Journal(SupportFolder::standard()), {{root + "/a.pdf", root + "/Docs"}}, "Sorted Downloads", root);
    qputenv("XDG_DATA_HOME", ownData);
    ASSERT_TRUE(QFile::exists(root + "/Docs/a.pdf"));

    ASSERT_TRUE(running.start()) << running.log.toStdString();
    const Outcome second = run(running.home, {"--open", "varnok-tresk://undo?token=secret"}, 20000);
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_TRUE(waitFor([&] { return running.logged("link: asks before undoing"); })) << running.log.toStdString();
    EXPECT_TRUE(running.log.contains("link: window brought forward"));
    EXPECT_FALSE(running.log.contains("secret")) << "the log holds a link's query";
    EXPECT_TRUE(QFile::exists(root + "/Docs/a.pdf")) << "undone without asking";
}
