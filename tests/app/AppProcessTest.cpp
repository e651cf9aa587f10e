// Runs the built program as a user would, with its own home and XDG folders.
#include "common/ChildMode.h"
#include "common/FaceFixtures.h"
#include "common/PrivateBus.h"
#include "common/TestSupport.h"
#include "demo/DemoFolder.h"
#include "moves/Mover.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QThread>
#include <QUrl>
#include <csignal>
#include <cstring>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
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

namespace {

// A PNG with a colour profile chunk libpng finds fault with, as many pictures
// from the internet and some of the system's own have: it still decodes.
QByteArray pngWithAFaultyProfile()
{
    QImage picture(24, 16, QImage::Format_RGB32);
    picture.fill(QColor(40, 120, 200));
    QBuffer written;
    written.open(QIODevice::WriteOnly);
    picture.save(&written, "PNG");
    QByteArray data = QByteArray("ICC Profile") + '\0' + '\0';
    data += qCompress(QByteArray(40, '\0')).mid(4); // a profile far too short; qCompress puts its own length first
    const QByteArray typed = "iCCP" + data;
    quint32 crc = 0xffffffff;
    for (const char byte : typed) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320 & (0 - (crc & 1)));
    }
    crc ^= 0xffffffff;
    const auto bigEndian = [](quint32 word) {
        QByteArray bytes;
        for (const int shift : {24, 16, 8, 0})
            bytes += char((word >> shift) & 0xff);
        return bytes;
    };
    const QByteArray chunk = bigEndian(quint32(data.size())) + typed + bigEndian(crc);
    // After the signature (8 bytes) and the header chunk (25).
    QByteArray png = written.data();
    return png.insert(33, chunk);
}

} // namespace

TEST(AppProcess, ReadingAFlawedPictureLeavesStandardErrorEmpty)
{
    const QByteArray png = pngWithAFaultyProfile();
    // The decoder does complain about this picture when nothing keeps it quiet.
    static QStringList heard;
    heard.clear();
    const QtMessageHandler before = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) { heard << text; });
    QBuffer buffer;
    buffer.setData(png);
    buffer.open(QIODevice::ReadOnly);
    const QImage decoded = QImageReader(&buffer, "png").read();
    qInstallMessageHandler(before);
    ASSERT_FALSE(decoded.isNull());
    ASSERT_TRUE(heard.join('\n').contains("libpng warning")) << heard.join('\n').toStdString();

    Home home;
    home.env.remove("QT_LOGGING_RULES"); // a plain session
    const QString folder = home.dir.filePath("Pictures");
    QDir().mkpath(folder);
    TestSupport::writeFile(folder + "/banner.png", png);
    const Outcome read = run(home, {"--read", folder + "/banner.png"});
    EXPECT_EQ(read.exitCode, 0);
    EXPECT_TRUE(read.out.startsWith("kind: image")) << read.out.toStdString();
    EXPECT_EQ(read.err, "");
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

namespace {

// A first instance of the program, its log gathered as it runs.
struct FirstInstance {
    QProcess process;
    QByteArray log;
    explicit FirstInstance(const Home& home)
    {
        process.setProcessEnvironment(home.env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program(), QStringList {});
    }
    ~FirstInstance()
    {
        process.kill();
        process.waitForFinished();
    }
    bool logged(const QByteArray& text)
    {
        return waitFor([&] {
            log += process.readAll();
            return log.contains(text);
        });
    }
};

QString socketOf(const Home& home) { return home.dir.filePath("run/varnok-dossa.socket"); }

} // namespace

// What cannot be opened is said on standard error with a non-zero exit, and
// nothing else is opened in its place; a file link opens its folder, and the
// program's own links are links whatever the case of their scheme.
TEST(AppProcess, TheCommandLineOpensFoldersAndLinksOrSaysWhyNot)
{
    Home home;
    const QString folder = home.dir.filePath("Downloads");
    QDir().mkpath(folder);
    const QString note = home.dir.filePath("note.txt");
    ASSERT_TRUE(TestSupport::writeFile(note, "x"));
    const QString missing = home.dir.filePath("missing");
    const struct {
        QString request;
        QString said;
    } refused[] = {
        {missing, "Cannot open “" + missing + "”: there is no such folder."},
        {"file://" + missing, "Cannot open “file://" + missing + "”: there is no such folder."},
        {note, "Cannot open “" + note + "”: it is not a folder."},
        {"https://example.com/", "Cannot open “https://example.com/”: only folders and varnok-tresk: links can be opened."},
        {"file://elsewhere/tmp", "Cannot open “file://elsewhere/tmp”: it is not a folder on this computer."},
        {QString(9000, 'a'), "A request of more than 8192 characters was refused: it is too long to be a folder or a link."},
    };
    for (const auto& c : refused) {
        const Outcome result = run(home, {"--open", c.request}, 20000);
        EXPECT_EQ(result.exitCode, 2) << c.request.left(80).toStdString();
        EXPECT_TRUE(result.err.contains(c.said)) << result.err.toStdString();
    }
    EXPECT_FALSE(QFile::exists(socketOf(home))) << "no window was started for what could not be opened";

    FirstInstance first(home);
    ASSERT_TRUE(waitFor([&] { return QFile::exists(socketOf(home)); }));
    EXPECT_EQ(run(home, {"--open", QUrl::fromLocalFile(folder).toString()}, 20000).exitCode, 0);
    EXPECT_TRUE(first.logged("open requested \"" + QFile::encodeName(folder) + "\"")) << first.log.toStdString();
    EXPECT_EQ(run(home, {"--open", "VARNOK-TRESK://open?folder=x"}, 20000).exitCode, 0);
    EXPECT_TRUE(first.logged("link received \"varnok-tresk\" \"open\"")) << first.log.toStdString();
    EXPECT_FALSE(first.log.contains("VARNOK-TRESK")) << "taken for a path";
    // A missing folder is refused even while a program runs to take it.
    EXPECT_EQ(run(home, {"--open", missing}, 20000).exitCode, 2);
}

// Connections that never say anything cannot take the hand-off down: 1,100 of
// them held open against a 1,024 descriptor limit, and a launch still hands over.
TEST(AppProcess, IdleConnectionsCannotTakeTheHandOffDown)
{
    Home home;
    const QString folder = home.dir.filePath("Downloads");
    QDir().mkpath(folder);
    rlimit own {};
    ::getrlimit(RLIMIT_NOFILE, &own);
    if (own.rlim_max < 2048)
        GTEST_SKIP() << "this test needs room for 1,100 connections of its own";
    rlimit raised = own;
    raised.rlim_cur = std::max<rlim_t>(own.rlim_cur, 2048);
    ::setrlimit(RLIMIT_NOFILE, &raised);

    FirstInstance first(home);
    ASSERT_TRUE(waitFor([&] { return QFile::exists(socketOf(home)); }));
    const pid_t pid = pid_t(first.process.processId());
    auto limitTo = [pid](rlim_t count) {
        rlimit limit {};
        ::prlimit(pid, RLIMIT_NOFILE, nullptr, &limit);
        limit.rlim_cur = count;
        return ::prlimit(pid, RLIMIT_NOFILE, &limit, nullptr) == 0;
    };

    const QByteArray path = QFile::encodeName(socketOf(home));
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()) + 1);
    auto attack = [&](size_t count) {
        std::vector<int> idle;
        QElapsedTimer timer;
        timer.start();
        while (idle.size() < count && timer.elapsed() < 60000) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
                idle.push_back(fd);
            else
                ::close(fd); // the backlog is full or the socket is being made again
        }
        EXPECT_EQ(idle.size(), count);
        return idle;
    };
    ASSERT_TRUE(limitTo(1024));
    std::vector<int> idle = attack(1100);
    // The idle ones stay open while another launch hands its folder over.
    const Outcome second = run(home, {"--open", folder}, 40000);
    EXPECT_EQ(second.exitCode, 0) << second.err.toStdString();
    EXPECT_TRUE(first.logged("open requested \"" + QFile::encodeName(folder) + "\"")) << first.log.right(2000).toStdString();
    for (const int fd : idle)
        ::close(fd);
    EXPECT_EQ(first.process.state(), QProcess::Running);
    ::setrlimit(RLIMIT_NOFILE, &own);
}

// A running program that does not answer: the launch says so and fails.
TEST(AppProcess, ALaunchWhoseHandOffFailsSaysSoAndFails)
{
    Home home;
    FirstInstance first(home);
    ASSERT_TRUE(waitFor([&] { return QFile::exists(socketOf(home)); }));
    ::kill(pid_t(first.process.processId()), SIGSTOP);
    const Outcome second = run(home, {}, 60000);
    ::kill(pid_t(first.process.processId()), SIGCONT);
    EXPECT_EQ(second.exitCode, 3);
    EXPECT_TRUE(second.err.contains("Varnok Dossa is running but did not answer, so nothing was opened.")) << second.err.toStdString();
}

namespace {

// Child process: sorts <root>/in into <root>/Sorted, and the big file last into
// <root>/Big, through the journal the started program will read; the test kills it.
int sortsUntilKilled()
{
    const QString root = qEnvironmentVariable("VARNOK_KILL_ROOT");
    QStringList names = QDir(root + "/in").entryList(QDir::Files);
    names.sort();
    std::vector<Mover::Pair> pairs;
    for (const QString& name : names)
        pairs.push_back({root + "/in/" + name, root + (name.startsWith("zz") ? "/Big" : "/Sorted")});
    Mover::perform(Journal(SupportFolder {qEnvironmentVariable("VARNOK_KILL_SUPPORT"), false}), pairs, "Sorted " + QFileInfo(root).fileName(), root, {},
        [](int, const QString&, const QString&) { QThread::msleep(20); });
    return 0;
}

const bool registeredSort = TestSupport::registerChildMode("app-sort-until-killed", sortsUntilKilled);

} // namespace

// A sort killed outright half way, then the program started: the run's marker
// and the unfinished copy are gone, the journal keeps what moved, and the
// folder's opening tells of it (once: it is marked told).
TEST(AppProcess, ALaunchAfterAKilledSortClearsItsTracesAndTellsOfIt)
{
    ASSERT_TRUE(registeredSort);
    Home home;
    const QString root = home.dir.filePath("Messy");
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(TestSupport::writeFile(root + QStringLiteral("/in/file%1.txt").arg(i, 2, 10, QLatin1Char('0')), QByteArray::number(i)));
    // The big file crosses to another file system, so a copy is under way when the kill comes.
    QDir().mkpath(root + "/Big");
    const bool crossing = ::mount("tmpfs", QFile::encodeName(root + "/Big").constData(), "tmpfs", 0, "size=256m") == 0;
    if (crossing) {
        QByteArray bytes(96 * 1024 * 1024, Qt::Uninitialized);
        for (qsizetype i = 0; i < bytes.size(); i += 4096)
            bytes[i] = char(i / 4096);
        ASSERT_TRUE(TestSupport::writeFile(root + "/in/zz-big.bin", bytes));
    }
    const QString journal = home.supportFolder() + "/Journal";
    QProcess child;
    QProcessEnvironment environment = home.env;
    environment.insert("VARNOK_CHILD_MODE", "app-sort-until-killed");
    environment.insert("VARNOK_KILL_ROOT", root);
    // The test program makes a home of its own: the person's journal is named.
    environment.insert("VARNOK_KILL_SUPPORT", home.supportFolder());
    environment.insert("TMPDIR", home.dir.path());
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {});
    ASSERT_TRUE(child.waitForStarted());
    const auto moment = [&] {
        return crossing ? QDir(root + "/Big").entryList(QDir::Files | QDir::Hidden).size() > 0
                        : QDir(root + "/Sorted").entryList(QDir::Files).size() >= 20;
    };
    ASSERT_TRUE(waitFor([&] { return moment() || child.state() == QProcess::NotRunning; }));
    ::kill(pid_t(child.processId()), SIGKILL);
    child.waitForFinished(30000);
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << "the sort ended before it could be killed";
    ASSERT_EQ(QDir(journal).entryList({"*.running"}, QDir::Files).size(), 1);
    const int landed = int(QDir(root + "/Sorted").entryList(QDir::Files).size());

    QProcess window;
    window.setProcessEnvironment(home.env);
    window.setProcessChannelMode(QProcess::MergedChannels);
    window.start(program(), {"--open", root});
    const QStringList batches = QDir(journal).entryList({"*.json"}, QDir::Files);
    ASSERT_EQ(batches.size(), 1);
    const QString batchFile = journal + "/" + batches.first();
    // Settled at launch, then marked told when the folder opened.
    EXPECT_TRUE(waitFor([&] {
        const auto batch = Batch::fromJsonText(TestSupport::readFile(batchFile));
        return QDir(journal).entryList({"*.running"}, QDir::Files).isEmpty() && batch && !batch->cutShortOf
            && TestSupport::readFile(batchFile).contains("Sorted Messy") && batch->movedCount() == landed;
    })) << TestSupport::readFile(batchFile).left(400).toStdString();
    EXPECT_TRUE(QDir(root + "/Big").entryList(QDir::Files | QDir::Hidden).isEmpty()) << "the unfinished copy stayed";
    QByteArray log;
    EXPECT_TRUE(waitFor([&] {
        log += window.readAll();
        return log.contains("told of a sort cut off after a crash in");
    })) << log.toStdString();
    window.kill();
    window.waitForFinished();
    if (crossing)
        ::umount2(QFile::encodeName(root + "/Big").constData(), MNT_DETACH);
}
