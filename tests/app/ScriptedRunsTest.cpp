// The scripted runs as a script would start them: the built program in a home
// of its own, offscreen, its standard output read line by line. What the runs
// say is checked against the folder itself, with checksums of the test's own.
#include "demo/DemoFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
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

// A throwaway home for one or more runs. The environment starts as a copy of the test's own and is
// then pointed into the temporary folder, which is deleted with the Sandbox, so pictures and
// settings must be read while the box is alive.
struct Sandbox {
    QTemporaryDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    Sandbox()
    {
        for (const char* sub : {"config", "data", "cache", "run", "shots"})
            QDir().mkpath(dir.filePath(sub));
        // Qt expects the runtime folder to be open to its owner alone and warns on standard error
        // otherwise, which the tests would report as noise.
        QFile::setPermissions(dir.filePath("run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env.insert("HOME", dir.path());
        env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        env.insert("XDG_DATA_HOME", dir.filePath("data"));
        env.insert("XDG_CACHE_HOME", dir.filePath("cache"));
        env.insert("XDG_RUNTIME_DIR", dir.filePath("run"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // The copied environment would otherwise hand this variable on from the test process to
        // the program.
        env.remove("VARNOK_TEST");
        env.remove("QT_LOGGING_RULES"); // the program's own quiet default
    }
    QString shots() const { return dir.filePath("shots"); }
};

// One run's outcome, with standard output already split in two. When ended is false the process
// was killed or never started, so the other fields say little and the tests stop at ended first.
struct Finished {
    bool ended = false; // by itself, before the test gave up
    int exitCode = -1;
    QStringList lines;  // standard output without the SHOT lines
    QStringList shots;  // the paths the SHOT lines name, in order
    QString err;
};

// Starts the program and blocks until it ends or timeoutMs has passed. QProcess buffers both
// output channels while it waits, so a talkative run cannot stall on a full pipe and everything
// can be read afterwards. The box is also the working directory, so relative paths in args resolve
// inside it.
Finished run(const Sandbox& box, const QStringList& args, int timeoutMs)
{
    QProcess process;
    process.setProcessEnvironment(box.env);
    process.setWorkingDirectory(box.dir.path());
    process.start(qEnvironmentVariable("VARNOK_BUILD_DIR") + "/varnok-dossa", args);
    Finished result;
    // Also false when the program could not be started, so a wrong build folder shows up as a run
    // that did not end.
    result.ended = process.waitForFinished(timeoutMs);
    if (!result.ended) {
        process.kill();
        // After the kill the process still has to be waited for; only then are its exit code and
        // last output settled.
        process.waitForFinished();
    }
    result.exitCode = process.exitCode();
    result.err = QString::fromUtf8(process.readAllStandardError());
    // Blank lines are dropped here, so the line counts and indexes in the tests refer to lines
    // with text.
    for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        // The prefix is five characters long: "SHOT /tmp/a.png" becomes "/tmp/a.png".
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
    // Comparing two such maps catches a lost, added, moved or changed file at once. A file that
    // cannot be opened gets no entry and so counts as missing. Empty folders leave no trace here,
    // which is why folders() is compared as well.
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

// Relative paths of all subfolders, hidden ones included, so that a folder left behind empty by an
// undo is noticed.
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
    // A fatal check leaves only this helper, so a caller's loop goes on to the next picture.
    ASSERT_FALSE(image.isNull()) << path.toStdString() << " is not a picture";
    EXPECT_EQ(image.size() / image.devicePixelRatio(), size) << path.toStdString();
    // Every seventh pixel in both directions is enough to tell a drawn window from a plain fill: a
    // 1320 by 860 picture gives 189 × 123 = 23247 samples, which must hold more than 50 different
    // colours.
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
    // Only lines that begin with this phrase are dropped. Whatever else was printed is returned
    // and appears in the failure message of the comparison with an empty string.
    lines.removeIf([](const QString& line) { return line.startsWith("This plugin does not support "); });
    return lines.join('\n');
}

// The pattern's first group as a number, or -1 when the line does not match. The callers ask for
// at least 1 or more than 10, so a line with the wrong wording fails the same check as a count
// that is too low.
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
    // The lines are indexed from 0 to 5 below, so a different count has to end the test here.
    ASSERT_EQ(result.lines.size(), 6) << result.lines.join('\n').toStdString();
    EXPECT_TRUE(result.lines[0].startsWith("window: "));
    // The path is not known beforehand and is taken from the program's own line. The first group
    // is greedy, so a path that itself contains " with " is still split at the last one.
    const QRegularExpressionMatch made = QRegularExpression("^demo folder: (.+) with (\\d+) files$").match(result.lines[1]);
    ASSERT_TRUE(made.hasMatch()) << result.lines[1].toStdString();
    // This announced count is what the later lines and the test's own count on disk are held
    // against.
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
    // Sorting goes by character code, where "-" comes before any letter: "2-plan.png" stands
    // before "2b-inside.png". The expected text below is written in that order.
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
    // The spaces in the name show that the path arrives as one argument, and the PLAN line is
    // expected to repeat the name.
    const QString folder = box.dir.filePath("Copy of the sample");
    DemoFolder::make(folder);
    // Both records must be taken before the program starts, since it works directly in this
    // folder.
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
    // The plan's description has no fixed length, so the closing lines are found by searching for
    // this sentence. If it is missing, indexOf gives -1 and the next check stops the test.
    const qsizetype after = result.lines.indexOf(QString("after: %1 files; TRY OK: every file is still there").arg(before.size()));
    ASSERT_GT(after, 2) << all.toStdString();
    // value() returns an empty string past the end, so a missing line becomes -1 here instead of
    // an access out of range.
    EXPECT_GT(number(result.lines.value(after + 1), "^moved: (\\d+) files are in new places$"), 10) << all.toStdString();
    EXPECT_EQ(result.lines.value(after + 2), QString("UNDO OK: all %1 files are back exactly where they were").arg(before.size()));
    // Nothing may follow the undo line: with the sentence at index 9, the moves are at 10, the
    // undo at 11, and the size is 12.
    EXPECT_EQ(result.lines.size(), after + 3) << all.toStdString();

    EXPECT_EQ(checksums(folder), before) << "every file back where it was, byte for byte";
    EXPECT_EQ(folders(folder), foldersBefore) << "no folder left behind";
    QStringList shots = names(result.shots);
    shots.removeAll("2-questions.png"); // only when the plan asks something
    // Unlike in the demo run the names are not sorted first, so the order of the pictures is
    // checked too.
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
    // Only the first three lines are checked by position; the description may go on for as long as
    // the plan needs.
    ASSERT_GE(result.lines.size(), 3) << all.toStdString();
    EXPECT_TRUE(result.lines[0].startsWith("window: "));
    EXPECT_TRUE(result.lines[1].startsWith("PLAN Sample · ")) << all.toStdString();
    EXPECT_TRUE(result.lines[2].startsWith("  READER ")) << all.toStdString();

    EXPECT_EQ(checksums(folder), before);
    EXPECT_EQ(folders(folder), foldersBefore);
    const QStringList shots = names(result.shots);
    // Pictures while reading come first, as many as reading took; a questions sheet is pictured when one opens.
    QStringList afterReading = shots.filter(QRegularExpression("^[2-5]-"));
    // The filter above keeps names that start with 2 to 5 and a dash; this optional one goes too,
    // which leaves a fixed list.
    afterReading.removeAll("3-questions.png");
    EXPECT_EQ(afterReading.join(' ').toStdString(), "2-map.png 4-score.png 5-list.png") << shots.join(' ').toStdString();
    for (const QString& shot : result.shots)
        expectPictureOfWindow(shot, QSize(1440, 900));

    // The map is the remembered view again when the run ends.
    QFile settings(box.dir.filePath("config/varnok/com.varnok.tresk.json"));
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    // Unreadable JSON gives an empty object and so an empty string, which fails this check as
    // well.
    EXPECT_EQ(QJsonDocument::fromJson(settings.readAll()).object().value("viewMode").toString(), "graph");
}

namespace {

// A picture with more than a blank fill.
void expectPicture(const QString& path)
{
    // Looser than expectPictureOfWindow: no size is asked for, and more than 20 colours on a
    // five-pixel grid will do, because the audit also pictures sheets, cards and a toast.
    const QImage image(path);
    ASSERT_FALSE(image.isNull()) << path.toStdString() << " is not a picture";
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); y += 5)
        for (int x = 0; x < image.width(); x += 5)
            colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 20u) << path.toStdString() << " looks blank";
}

} // namespace

TEST(ScriptedRun, AuditPicturesEveryScreenAndFindsEveryTooltip)
{
    Sandbox box;
    const Finished result = run(box, {"--audit", box.shots()}, 280000);
    const QString all = result.lines.join('\n');
    ASSERT_TRUE(result.ended) << "the audit quits by itself\n" << all.toStdString();
    // The matching lines are joined and compared with an empty string, so a failure prints the
    // controls concerned and not just their number.
    EXPECT_EQ(result.lines.filter(QRegularExpression("^NO TOOLTIP ")).join('\n').toStdString(), "");
    EXPECT_EQ(result.lines.filter(QRegularExpression("^MISSING ")).join('\n').toStdString(), "");
    EXPECT_EQ(result.exitCode, 0);

    const QStringList labels = {"01-home-setup", "02-home-radar", "03-tour", "04-trash-sheet", "05-activity", "06-settings-general",
        "06-settings-projects", "06-settings-rules", "06-settings-watched-folders", "06-settings-history", "08-toast",
        "09-map-reading", "10-questions-sheet", "11-map-plan", "12-map-preview-card", "13-side-names", "13-side-inside",
        "13-side-score", "14-list", "15-cloud", "16-tiles", "17-folder", "18-guide", "19-decide-sheet", "20a-people-sheet",
        "20b-duplicates-sheet", "20c-sorting", "21-sorted-done-card", "21b-activity-after-sort", "22-alert-undo", "23-undone"};
    QStringList expected;
    for (const QString& label : labels)
        expected << box.shots() + "/" + label + "-light.png";
    // Full paths in the order of the labels: a missing, extra or swapped picture fails.
    EXPECT_EQ(result.shots.join('\n').toStdString(), expected.join('\n').toStdString());
    ASSERT_FALSE(result.lines.isEmpty());
    // The 31 is the number of labels listed above, so a new screen changes both the list and this
    // sentence.
    EXPECT_EQ(result.lines.last(), "AUDIT DONE: 31 pictures, 0 missing, 0 controls without a tooltip");
    // Every stop names its window first; the main window's pictures are of its size.
    EXPECT_EQ(result.lines.filter(QRegularExpression("^window: [1-9][0-9]*$")).size(), expected.size());
    const QStringList ofMainWindow = {"01-home-setup", "02-home-radar", "11-map-plan", "14-list", "23-undone"};
    for (const QString& shot : result.shots) {
        expectPicture(shot);
        // Cuts the six characters of "-light" off the base name: "14-list-light.png" gives
        // "14-list", which is in the list.
        if (ofMainWindow.contains(QFileInfo(shot).baseName().chopped(6)))
            expectPictureOfWindow(shot, QSize(1440, 900));
    }
}

TEST(ScriptedRun, RadarScansTheMadeUpFoldersAndQuits)
{
    Sandbox box;
    QElapsedTimer started;
    started.start();
    const Finished result = run(box, {"--radar", "--quit", "--shots", box.shots()}, 60000);
    ASSERT_TRUE(result.ended);
    // The timer covers the whole run, program start included. This lower bound catches a program
    // that obeys --quit at once, which a good exit code alone would not reveal.
    EXPECT_GE(started.elapsed(), 7000) << "it quits after its last picture";
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(noise(result.err).toStdString(), "");
    ASSERT_EQ(result.lines.size(), 2) << result.lines.join('\n').toStdString();
    EXPECT_TRUE(result.lines[0].startsWith("window: "));
    EXPECT_EQ(result.lines[1], "RADAR DONE: 4 pictures");
    EXPECT_EQ(names(result.shots).join(' ').toStdString(), "radar-0-idle.png radar-1-scanning.png radar-2-found.png radar-3-ping.png");
    for (const QString& shot : result.shots)
        expectPictureOfWindow(shot, QSize(1320, 860));
    // Compares the pixels of the idle and the found picture; a radar that never redraws could pass
    // the checks on names and sizes.
    EXPECT_NE(QImage(result.shots[0]), QImage(result.shots[2])) << "the scan changed the radar";
}

TEST(ScriptedRun, RadarTourPicturesEveryStepUntilTheTourEnds)
{
    Sandbox box;
    const Finished result = run(box, {"--radar", "--tour", "--quit", "--shots", box.shots()}, 200000);
    ASSERT_TRUE(result.ended) << result.lines.join('\n').toStdString();
    EXPECT_EQ(result.exitCode, 0);
    const QStringList shots = names(result.shots);
    ASSERT_GE(shots.size(), 3) << shots.join(' ').toStdString();
    // The number of steps is left open, but the names must count up from 1 without a gap, so the
    // third picture is "tour-3.png".
    for (int i = 0; i < shots.size(); ++i)
        EXPECT_EQ(shots[i], QString("tour-%1.png").arg(i + 1));
    ASSERT_FALSE(result.lines.isEmpty());
    // Ties the program's own total to the number of SHOT lines it printed.
    EXPECT_EQ(result.lines.last(), QString("RADAR DONE: %1 pictures").arg(shots.size()));
    for (const QString& shot : result.shots)
        expectPictureOfWindow(shot, QSize(1320, 860));
}

TEST(ScriptedRun, RadarPicturesGoWhereTheFolderLeadsOrAreToldOfOnce)
{
    Sandbox box;
    // A dangling link: the pictures go to where it points.
    const QString target = box.dir.filePath("elsewhere/pictures");
    // Nothing exists at the target yet, not even its parent folder, so the run has to create both
    // for the pictures to arrive.
    ASSERT_TRUE(QFile::link(target, box.dir.filePath("link")));
    // "link" is relative and is found because run() starts the program inside the box.
    Finished result = run(box, {"--radar", "--quit", "--shots", "link"}, 60000);
    ASSERT_TRUE(result.ended);
    ASSERT_EQ(result.shots.size(), 4);
    // The printed path is the link's target, not the link itself.
    EXPECT_EQ(result.shots[0], target + "/radar-0-idle.png");
    EXPECT_FALSE(QImage(result.shots[3]).isNull());

    // A file in the folder's place: the cues still print, the file is kept.
    const QString file = box.dir.filePath("not a folder");
    QFile plain(file);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("keep");
    // Closing writes the buffered bytes to disk before the program meets the file.
    plain.close();
    result = run(box, {"--radar", "--quit", "--shots", file}, 60000);
    ASSERT_TRUE(result.ended);
    EXPECT_EQ(result.exitCode, 0);
    // SHOT lines are counted even though no picture can be written, so a script waiting for these
    // cues still gets all four.
    EXPECT_EQ(result.shots.size(), 4);
    // The filter looks for the text anywhere in a line, so other words may surround it. One match
    // for four pictures means the trouble is told once.
    EXPECT_EQ(result.lines.filter("pictures could not be written to " + file).size(), 1) << result.lines.join('\n').toStdString();
    EXPECT_EQ(result.lines.last(), "RADAR DONE: 4 pictures");
    ASSERT_TRUE(plain.open(QIODevice::ReadOnly));
    EXPECT_EQ(plain.readAll(), "keep");
}

TEST(ScriptedRun, QuestionsAnswersEveryQuestionThenPicturesThePlan)
{
    Sandbox box;
    const Finished result = run(box, {"--questions", "--shots", box.shots(), "--quit"}, 150000);
    ASSERT_TRUE(result.ended) << result.lines.join('\n').toStdString();
    EXPECT_EQ(result.exitCode, 0) << result.lines.join('\n').toStdString();
    const QStringList shots = names(result.shots);
    ASSERT_GE(shots.size(), 4) << shots.join(' ').toStdString();
    // The last three pictures are fixed and the rest are questions: seven pictures mean four
    // questions. The check above for at least four thus demands one question or more.
    const int asked = int(shots.size()) - 3;
    for (int i = 0; i < asked; ++i)
        EXPECT_EQ(shots[i], QString("question-%1.png").arg(i + 1));
    EXPECT_EQ(shots.mid(asked).join(' ').toStdString(), "questions-plan.png score.png check.png");
    ASSERT_EQ(result.lines.size(), 2) << result.lines.join('\n').toStdString();
    EXPECT_TRUE(result.lines[0].startsWith("window: "));
    // The program's count must agree with the number worked out from the pictures.
    EXPECT_EQ(result.lines[1], QString("QUESTIONS DONE: %1 questions answered").arg(asked));
    for (const QString& shot : result.shots)
        expectPictureOfWindow(shot, QSize(1320, 860));
}
