// A Downloads folder of real files that Debian packages ship, read, planned,
// sorted and put back as a person would, byte for byte.
#include "moves/Mover.h"
#include "platform/PictureMetadata.h"
#include "planning/Planner.h"
#include "planning/Scanner.h"
#include "reading/Analyzer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

namespace {

// The first `count` files under `root` matching `patterns`, in path order, so the
// folder is the same on every run of the same machine.
QStringList some(const QString& root, const QStringList& patterns, int count, qint64 largest = 4'000'000)
{
    // Everything that matches is gathered before the cut, because QDirIterator promises no order:
    // stopping at `count` inside the loop could choose other files on another run. A root that
    // doesn't exist gives an empty list, and a short one gives fewer than `count`, with no error
    // here.
    QStringList found;
    QDirIterator it(root, patterns, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (QFileInfo(path).size() <= largest)
            found << path;
    }
    found.sort();
    return found.mid(0, count);
}

// Fills the test's Downloads folder. It holds just the path, so the directory must exist before
// the first copy.
class RealFolder {
public:
    explicit RealFolder(const QString& root) : root_(root) {}

    void copy(const QString& from, const QString& name)
    {
        // QFile::copy refuses to overwrite, so a taken name gets a number before its last suffix.
        // A second "index.html" becomes "index 2.html", a third "index 3.html". Without this,
        // pages of the same name from different packages would fail to copy and the folder would
        // be smaller.
        QString target = root_ + QLatin1Char('/') + name;
        for (int n = 2; QFileInfo::exists(target); ++n)
            target = root_ + QLatin1Char('/') + QFileInfo(name).completeBaseName() + QStringLiteral(" %1.").arg(n) + QFileInfo(name).suffix();
        EXPECT_TRUE(QFile::copy(from, target)) << qPrintable(from);
    }
    void copyAll(const QStringList& paths)
    {
        for (const QString& path : paths)
            copy(path, QFileInfo(path).fileName());
    }
    QString path(const QString& name) const { return root_ + QLatin1Char('/') + name; }

private:
    QString root_;
};

// A PDF of a package's real copyright text, as "Save as PDF" leaves it.
void writePdf(const QString& path, const QString& text)
{
    QPdfWriter writer(path);
    writer.setTitle(QString());
    // Declared after the writer, so it is destroyed first and finishes the page while the writer
    // still exists.
    QPainter painter(&writer);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(10);
    painter.setFont(font);
    // No second page is ever started: the text is cut to 3000 characters and drawn in one
    // page-sized rectangle.
    painter.drawText(QRect(0, 0, writer.width(), writer.height()), Qt::TextWordWrap, text.left(3000));
}

// A small Debian package built here, named as apt's cache names them (the epoch's
// colon escaped as %3a).
bool buildDeb(const QString& work, const QString& name, const QString& version, const QString& fileName)
{
    // The package tree is built in the work directory beside Downloads, not in it, so its loose
    // files are never scanned or counted; just the finished .deb lands in the folder.
    const QString tree = work + QLatin1Char('/') + name;
    QDir().mkpath(tree + QStringLiteral("/DEBIAN"));
    QDir().mkpath(tree + QStringLiteral("/usr/share/doc/") + name);
    QFile control(tree + QStringLiteral("/DEBIAN/control"));
    if (!control.open(QIODevice::WriteOnly))
        return false;
    control.write(QStringLiteral("Package: %1\nVersion: %2\nArchitecture: all\nMaintainer: Test <test@example.org>\n"
                                 "Description: a package for the tidy test\n").arg(name, version).toUtf8());
    // Closing writes out what is still buffered, so dpkg-deb finds a complete control file.
    control.close();
    QFile::copy(QStringLiteral("/usr/share/common-licenses/GPL-3"), tree + QStringLiteral("/usr/share/doc/") + name + QStringLiteral("/copyright"));
    QProcess build;
    // --root-owner-group records root as owner of the packed files, so the build needs no root
    // rights.
    build.start(QStringLiteral("dpkg-deb"), {QStringLiteral("--root-owner-group"), QStringLiteral("--build"), tree, fileName});
    // The order matters: the exit status and code mean something only once the process has ended.
    // A missing dpkg-deb or a run over 30 seconds makes waitForFinished return false, and so the
    // whole build.
    return build.waitForFinished(30000) && build.exitStatus() == QProcess::NormalExit && build.exitCode() == 0;
}

// SHA-256 of the file's bytes, or an empty array when it can't be opened.
QByteArray digest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

// Maps each path relative to the root to the digest of its file. Comparing two such maps therefore
// shows a moved, renamed, lost, added or altered file alike. Hidden files count; directories
// don't, so an empty folder left behind makes no difference.
std::map<QString, QByteArray> contents(const QString& root)
{
    std::map<QString, QByteArray> all;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        all[QDir(root).relativeFilePath(path)] = digest(path);
    }
    return all;
}

// EXIF keeps a coordinate as a positive number with a letter for the hemisphere, so the sign is
// split off: -33.9 would be written as 33.9 with "S". Zero counts as north or east. The picture
// also gets a fixed date taken, in EXIF's form with colons.
void writeGps(const QString& path, double latitude, double longitude)
{
    PictureMetadata::Properties properties;
    properties.exif = QVariantMap {{QStringLiteral("DateTimeOriginal"), QStringLiteral("2025:06:12 10:30:00")}};
    properties.gps = QVariantMap {{QStringLiteral("Latitude"), std::abs(latitude)}, {QStringLiteral("LatitudeRef"), latitude < 0 ? "S" : "N"},
                                  {QStringLiteral("Longitude"), std::abs(longitude)}, {QStringLiteral("LongitudeRef"), longitude < 0 ? "W" : "E"}};
    EXPECT_TRUE(PictureMetadata::write(path, properties)) << qPrintable(path);
}

TEST(RealFolder, ReadPlanSortAndUndoKeepEveryByte)
{
    Analyzer::resetVisionFlags();
    // Removed with everything in it when the test ends, also when an ASSERT leaves early.
    QTemporaryDir work;
    const QString root = work.filePath(QStringLiteral("Downloads"));
    ASSERT_TRUE(QDir().mkpath(root));
    RealFolder folder(root);

    // Documents: the packages' own PDFs, saved web pages, plain texts, and
    // copyright texts saved as PDFs under names that say nothing.
    folder.copyAll(some(QStringLiteral("/usr/share/doc"), {QStringLiteral("*.pdf")}, 4));
    folder.copyAll(some(QStringLiteral("/usr/share/doc"), {QStringLiteral("*.html")}, 50, 300'000));
    const QStringList copyrights = some(QStringLiteral("/usr/share/doc"), {QStringLiteral("copyright")}, 20, 60'000);
    for (int i = 0; i < copyrights.size(); ++i) {
        const QString package = QFileInfo(copyrights[i]).dir().dirName();
        if (i < 6) {
            QFile text(copyrights[i]);
            ASSERT_TRUE(text.open(QIODevice::ReadOnly));
            writePdf(folder.path(QStringLiteral("Document %1.pdf").arg(i + 1)), QString::fromUtf8(text.readAll()));
        } else {
            folder.copy(copyrights[i], package + QStringLiteral(" licence.txt"));
        }
    }
    // Archives: the packages' compressed change logs.
    for (const QString& log : some(QStringLiteral("/usr/share/doc"), {QStringLiteral("changelog.Debian.gz")}, 15, 200'000))
        folder.copy(log, QFileInfo(log).dir().dirName() + QStringLiteral("_changelog.gz"));
    // Pictures: icons, real portraits, sample photos, and holiday photos with GPS.
    folder.copyAll(some(QStringLiteral("/usr/share/icons/Adwaita/48x48/legacy"), {QStringLiteral("*.png")}, 40));
    folder.copyAll(some(QStringLiteral("/usr/share/icons/Adwaita/24x24/legacy"), {QStringLiteral("*.png")}, 20));
    folder.copyAll(some(QStringLiteral("/usr/share/doc/libdlib19.1/examples/johns"), {QStringLiteral("*.jpg")}, 16));
    folder.copyAll(some(QStringLiteral("/usr/lib/python3/dist-packages/skimage/data"), {QStringLiteral("c*.png")}, 4));
    const QStringList frames = some(QStringLiteral("/usr/share/doc/libdlib19.1/examples/video_frames"), {QStringLiteral("*.jpg")}, 4);
    // Four frames give IMG_2041 to IMG_2044, the first two at one place and the other two at
    // another. The coordinates go into the copy, never into the installed file, and must be
    // written before the folder's contents are recorded.
    for (int i = 0; i < frames.size(); ++i) {
        const QString name = QStringLiteral("IMG_20%1.jpg").arg(41 + i);
        folder.copy(frames[i], name);
        writeGps(folder.path(name), i < 2 ? 48.8584 : 41.4036, i < 2 ? 2.2945 : 2.1744);
    }
    // Fonts, code, installers.
    folder.copyAll(some(QStringLiteral("/usr/share/fonts/truetype/dejavu"), {QStringLiteral("*.ttf")}, 12));
    folder.copyAll(some(QStringLiteral("/usr/share/doc/libdlib19.1/examples"), {QStringLiteral("*.cpp")}, 15, 40'000));
    ASSERT_TRUE(buildDeb(work.path(), QStringLiteral("tidy-test"), QStringLiteral("1:2.0-1"), folder.path(QStringLiteral("tidy-test_1%3a2.0-1_all.deb"))));
    ASSERT_TRUE(buildDeb(work.path(), QStringLiteral("tidy-other"), QStringLiteral("0.3"), folder.path(QStringLiteral("tidy-other_0.3_all.deb"))));
    folder.copyAll(some(QStringLiteral("/var/cache/apt/archives"), {QStringLiteral("*.deb")}, 6, 200'000));
    // Exact copies, as a second download leaves them.
    folder.copy(copyrights.value(7), QStringLiteral("licence (1).txt"));
    // Copied from the folder and not from the package, so that the GPS data is in both files and
    // they match byte for byte.
    folder.copy(folder.path(QStringLiteral("IMG_2041.jpg")), QStringLiteral("IMG_2041 (1).jpg"));

    // The reference for the final comparison, so nothing may touch the folder between the last
    // copy and this line.
    const std::map<QString, QByteArray> before = contents(root);
    // The limits above add up to 210 files, two of them built here. A machine that lacks one of
    // the larger sets of samples stops here instead of testing a thin folder.
    ASSERT_GE(before.size(), 200u);

    QElapsedTimer clock;
    clock.start();
    std::vector<DariVado> files;
    for (const DariVado& item : Scanner::scan(root).items)
        files.push_back(Analyzer::analyse(item));
    const qint64 readMs = clock.restart();
    // The scan must report every file, exact copies included, or the later checks would pass over
    // the ones it left out.
    ASSERT_EQ(files.size(), before.size());

    std::map<DariVado::Kind, int> kinds;
    for (const DariVado& file : files) {
        ++kinds[file.kind];
        if (file.extension() == QLatin1String("deb")) {
            EXPECT_EQ(file.kind, DariVado::Kind::installer) << qPrintable(file.name());
        }
    }

    Planner::Options options;
    options.homeCountryCode = QStringLiteral("GB");
    options.renames = true;
    const VizeVuzi plan = Planner::plan(files, root, options);
    const std::vector<VizeVuzi::Move> moves = plan.moves(files, root);

    // The plan as the person sees it, in the test log.
    std::cout << "Read " << files.size() << " files in " << readMs << " ms; kinds:";
    for (const auto& [kind, count] : kinds)
        std::cout << ' ' << DariVado::rawValue(kind).toStdString() << '=' << count;
    std::cout << "\nPlan: " << plan.buckets.size() << " folders, " << moves.size() << " moves, "
              << plan.renameCount(files) << " new names\n";
    for (const Bucket& bucket : plan.buckets)
        std::cout << "  " << bucket.name.toStdString() << " (" << bucket.itemIDs.size() << "): " << bucket.reason.toStdString() << '\n';
    // Counts renamed files alone, since the name is compared first: at most twelve are printed,
    // while the check on packages and archives below still runs for every file.
    int shown = 0;
    for (const DariVado& file : files) {
        const QString name = plan.finalName(file);
        if (name != file.name() && shown++ < 12)
            std::cout << "  rename: " << file.name().toStdString() << " -> " << name.toStdString() << '\n';
        if (file.kind == DariVado::Kind::installer || file.kind == DariVado::Kind::archive) {
            EXPECT_EQ(name, file.name()) << "packages and archives keep their names";
        }
    }
    // Enough files must really move for the undo to prove anything.
    ASSERT_GE(moves.size(), 150u);

    // The mover takes folders and new names separately. Both go by the file's present path, which
    // is unique, where the planned name need not be.
    std::vector<Mover::Pair> pairs;
    Mover::Names names;
    for (const VizeVuzi::Move& move : moves) {
        pairs.push_back({move.item.url, move.folder});
        names[move.item.url] = move.name;
    }
    const Journal journal(SupportFolder::standard());
    // The undo below needs this returned batch and the same journal.
    const Batch batch = Mover::perform(journal, pairs, QStringLiteral("Tidied Downloads"), root, names);
    const qint64 moveMs = clock.restart();
    int done = 0;
    // `done` is a flag, so the sum is the number of moves carried out, and it must equal the
    // number asked for.
    for (const Batch::Move& move : batch.moves)
        done += move.done;
    EXPECT_EQ(done, int(pairs.size()));
    // Without this, a mover that did nothing would also pass the last comparison.
    EXPECT_NE(contents(root), before);

    const Mover::UndoResult undone = Mover::undo(journal, batch);
    std::cout << "Moved " << done << " files in " << moveMs << " ms, put " << undone.restored.size() << " back in "
              << clock.elapsed() << " ms\n";
    EXPECT_TRUE(undone.missing.isEmpty());
    EXPECT_FALSE(undone.problem);
    EXPECT_EQ(contents(root), before) << "every file back at its place with every byte";
}

} // namespace
