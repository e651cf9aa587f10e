// The scripted runs as a script would start them: the built program in a home
// of its own, offscreen, its standard output read line by line. What the runs
// say is checked against the folder itself, with checksums of the test's own.
#include "demo/DemoFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace {

struct Sandbox {
    QTemporaryDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    Sandbox()
    {
        for (const char* sub : {"config", "data", "cache", "run", "shots"})
            QDir().mkpath(dir.filePath(sub));
        QFile::setPermissions(dir.filePath("run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env.insert("HOME", dir.path());
        env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        env.insert("XDG_DATA_HOME", dir.filePath("data"));
        env.insert("XDG_CACHE_HOME", dir.filePath("cache"));
        env.insert("XDG_RUNTIME_DIR", dir.filePath("run"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.remove("VARNOK_TEST");
        env.remove("QT_LOGGING_RULES"); // the program's own quiet default
    }
    QString shots() const { return dir.filePath("shots"); }
};

struct Finished {
    bool ended = false; // by itself, before the test gave up
    int exitCode = -1;
    QStringList lines;  // standard output without the SHOT lines
    QStringList shots;  // the paths the SHOT lines name, in order
    QString err;
};

Finished run(const Sandbox& box, const QStringList& args, int timeoutMs)
{
    QProcess process;
    process.setProcessEnvironment(box.env);
    process.setWorkingDirectory(box.dir.path());
    process.start(qEnvironmentVariable("VARNOK_BUILD_DIR") + "/varnok-dossa", args);
    Finished result;
    result.ended = process.waitForFinished(timeoutMs);
    if (!result.ended) {
        process.kill();
        process.waitForFinished();
    }
    result.exitCode = process.exitCode();
    result.err = QString::fromUtf8(process.readAllStandardError());
    for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        if (line.startsWith("SHOT "))
            result.shots << line.mid(5);
        else
            result.lines << line;
    }
    return result;
}

// Relative path → SHA-256, computed here and not by the program.
std::map<QString, QByteArray> checksums(const QString& folder)
{
    std::map<QString, QByteArray> sums;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            sums[QDir(folder).relativeFilePath(path)] = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    }
    return sums;
}

std::set<QString> folders(const QString& root)
{
    std::set<QString> found;
    QDirIterator it(root, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        found.insert(QDir(root).relativeFilePath(it.next()));
    return found;
}

// A picture of the window: its size, and more than a blank fill.
void expectPictureOfWindow(const QString& path, QSize size)
{
    const QImage image(path);
    ASSERT_FALSE(image.isNull()) << path.toStdString() << " is not a picture";
    EXPECT_EQ(image.size() / image.devicePixelRatio(), size) << path.toStdString();
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 50u) << path.toStdString() << " looks blank";
}

QStringList names(const QStringList& paths)
{
    QStringList found;
    for (const QString& path : paths)
        found << QFileInfo(path).fileName();
    return found;
}

// What the program said on standard error, less what the offscreen platform
// says of itself (it cannot raise windows or pass size hints; a desktop can).
QString noise(const QString& err)
{
    QStringList lines = err.split('\n', Qt::SkipEmptyParts);
    lines.removeIf([](const QString& line) { return line.startsWith("This plugin does not support "); });
    return lines.join('\n');
}

int number(const QString& line, const QString& pattern)
{
    const QRegularExpressionMatch match = QRegularExpression(pattern).match(line);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

} // namespace

TEST(ScriptedRun, DemoSortsUndoesMovesCopiesAndUndoesAgain)
{
    Sandbox box;
    const Finished result = run(box, {"--demo", "--autosort", "--autoundo", "--quit", "--shots", box.shots()}, 150000);
    ASSERT_TRUE(result.ended) << result.lines.join('\n').toStdString();
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(noise(result.err).toStdString(), "") << "a plain session prints nothing on standard error";
    ASSERT_EQ(result.lines.size(), 6) << result.lines.join('\n').toStdString();
    EXPECT_TRUE(result.lines[0].startsWith("window: "));
    const QRegularExpressionMatch made = QRegularExpression("^demo folder: (.+) with (\\d+) files$").match(result.lines[1]);
    ASSERT_TRUE(made.hasMatch()) << result.lines[1].toStdString();
    const int files = made.captured(2).toInt();
    EXPECT_GT(files, 30);
    EXPECT_EQ(result.lines[2], QString("after sorting: %1 files, all still there: true").arg(files));
    EXPECT_EQ(result.lines[3], "DEMO OK: Undo restored every file to its original place");
    EXPECT_GE(number(result.lines[4], "^duplicates moved: (\\d+) copies in the Duplicates folder, all files still there: true$"), 1)
        << result.lines[4].toStdString();
    EXPECT_EQ(result.lines[5], "DEMO OK: Undo restored every file to its original place");
    // The folder is left as it was made, by the test's own count.
    EXPECT_EQ(int(checksums(made.captured(1)).size()), files);

    // A quick sort may finish before the last flight picture: the set is fixed, not the order.
    QStringList shots = names(result.shots);
    shots.sort();
    EXPECT_EQ(shots.join(' ').toStdString(),
        "0-start.png 1-reading.png 1b-found.png 2-plan.png 2b-inside.png 2c-zoom-preview.png 3-flight-a.png 3-flight-b.png 3-flight-c.png "
        "3-flight-d.png 4-sorted.png 5-undo-flight.png 5-undo-rewind.png 6-undone.png 7-duplicates.png 8-duplicates-moved.png "
        "9-duplicates-undone.png");
    for (const QString& shot : result.shots)
        expectPictureOfWindow(shot, QSize(1320, 860));
}

TEST(ScriptedRun, TryOutSortsACopyAndPutsEveryFileBackByteForByte)
{
    Sandbox box;
    const QString folder = box.dir.filePath("Copy of the sample");
    DemoFolder::make(folder);
    const auto before = checksums(folder);
    const auto foldersBefore = folders(folder);

    const Finished result = run(box, {"--try", folder, "--then-undo", "--shots", box.shots()}, 120000);
    ASSERT_TRUE(result.ended) << result.lines.join('\n').toStdString();
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(noise(result.err).toStdString(), "") << "a plain session prints nothing on standard error";
    const QString all = result.lines.join('\n');
    ASSERT_GE(result.lines.size(), 5) << all.toStdString();
    EXPECT_TRUE(result.lines[0].startsWith("window: "));
    EXPECT_EQ(result.lines[1], QString("before: %1 files").arg(before.size()));
    EXPECT_TRUE(result.lines[2].startsWith("PLAN Copy of the sample · ")) << all.toStdString();
    const qsizetype after = result.lines.indexOf(QString("after: %1 files; TRY OK: every file is still there").arg(before.size()));
    ASSERT_GT(after, 2) << all.toStdString();
    EXPECT_GT(number(result.lines.value(after + 1), "^moved: (\\d+) files are in new places$"), 10) << all.toStdString();
    EXPECT_EQ(result.lines.value(after + 2), QString("UNDO OK: all %1 files are back exactly where they were").arg(before.size()));
    EXPECT_EQ(result.lines.size(), after + 3) << all.toStdString();

    EXPECT_EQ(checksums(folder), before) << "every file back where it was, byte for byte";
    EXPECT_EQ(folders(folder), foldersBefore) << "no folder left behind";
    QStringList shots = names(result.shots);
    shots.removeAll("2-questions.png"); // only when the plan asks something
    EXPECT_EQ(shots.join(' ').toStdString(), "1-plan.png 3-answered.png 4-sorting.png 5-sorted.png 6-undone.png");
    for (const QString& shot : result.shots)
        expectPictureOfWindow(shot, QSize(1440, 900));
}

TEST(ScriptedRun, LookDescribesThePlanAndMovesNothing)
{
    Sandbox box;
    const QString folder = box.dir.filePath("Sample");
    DemoFolder::make(folder);
    const auto before = checksums(folder);
    const auto foldersBefore = folders(folder);

    const Finished result = run(box, {"--look", folder, "--shots", box.shots()}, 90000);
    ASSERT_TRUE(result.ended) << "the look run quits by itself";
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(noise(result.err).toStdString(), "") << "a plain session prints nothing on standard error";
    const QString all = result.lines.join('\n');
    ASSERT_GE(result.lines.size(), 3) << all.toStdString();
    EXPECT_TRUE(result.lines[0].startsWith("window: "));
    EXPECT_TRUE(result.lines[1].startsWith("PLAN Sample · ")) << all.toStdString();
    EXPECT_TRUE(result.lines[2].startsWith("  READER ")) << all.toStdString();

    EXPECT_EQ(checksums(folder), before);
    EXPECT_EQ(folders(folder), foldersBefore);
    const QStringList shots = names(result.shots);
    // Pictures while reading come first, as many as reading took; a questions sheet is pictured when one opens.
    QStringList afterReading = shots.filter(QRegularExpression("^[2-5]-"));
    afterReading.removeAll("3-questions.png");
    EXPECT_EQ(afterReading.join(' ').toStdString(), "2-map.png 4-score.png 5-list.png") << shots.join(' ').toStdString();
    for (const QString& shot : result.shots)
        expectPictureOfWindow(shot, QSize(1440, 900));

    // The map is the remembered view again when the run ends.
    QFile settings(box.dir.filePath("config/varnok/com.varnok.tresk.json"));
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(settings.readAll()).object().value("viewMode").toString(), "graph");
}
