/*
 * Runs the scanner over real temporary folders and checks which entries become items to move,
 * which are skipped and why, and in what order they are listed. Small helpers reduce a result to
 * its names in order and to a map from name to skip reason, so whole scans can be compared at
 * once. Separate tests cover the sort order, the cloud stub rules and the protected places. Some
 * tests change state outside themselves, such as HOME, the default locale or the immutable flag,
 * and have to put it back before they end.
 */
#include "common/TestSupport.h"
#include "planning/Scanner.h"
#include "platform/FileSystem.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

using TestSupport::writeFile;

namespace {

QStringList namesOf(const Scanner::Result& result)
{
    QStringList names;
    for (const DariVado& item : result.items)
        names << item.name();
    return names;
}

// Keyed by the last path component, so two skips of the same name in different folders would
// collapse into one; the tests use distinct names.
std::map<QString, Scanner::Skip> skipsOf(const Scanner::Result& result)
{
    std::map<QString, Scanner::Skip> skips;
    for (const Scanner::Skipped& skipped : result.skipped)
        skips[FileName::lastComponent(skipped.url)] = skipped.reason;
    return skips;
}

// Sets or clears the immutable flag (needs CAP_LINUX_IMMUTABLE and a file
// system that keeps it); false when that is not possible here.
bool setImmutable(const QString& path, bool on)
{
    const int fd = open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    int flags = 0;
    // FS_IOC_SETFLAGS replaces the whole set, so the current flags are read first and just the
    // immutable bit is changed.
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    return ok;
}

// Points HOME (and TMPDIR) elsewhere for one test, so the home-based rules
// can be seen apart from the temporary-folder exemption.
struct HomeAt {
    explicit HomeAt(const QString& home, const QString& temp)
        : oldHome(qgetenv("HOME"))
        , oldTemp(qgetenv("TMPDIR"))
    {
        qputenv("HOME", home.toUtf8());
        qputenv("TMPDIR", temp.toUtf8());
    }
    ~HomeAt()
    {
        qputenv("HOME", oldHome);
        // qgetenv gives an empty array for an unset variable too, so an empty TMPDIR is put back
        // by unsetting it.
        if (oldTemp.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", oldTemp);
    }
    QByteArray oldHome, oldTemp;
};

// What a file manager shows: the collator's own keys, equal names as given.
QStringList collatorOrder(const QStringList& names)
{
    // Built on each call, so it follows the default locale the caller has just set.
    QCollator collator;
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<std::pair<QCollatorSortKey, QString>> keyed;
    for (const QString& name : names)
        keyed.emplace_back(collator.sortKey(name), name);
    // Stable, because names with equal keys have to stay in the order given for the two lists to
    // be comparable.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first.compare(b.first) < 0; });
    QStringList sorted;
    for (const auto& [key, name] : keyed)
        sorted << name;
    return sorted;
}

} // namespace

TEST(Scanner, SortsEveryEntryIntoAnItemOrASkipWithItsReason)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    // Upper and lower case matter for some names: Thumbs.db is a system file while thumbs.db is an
    // ordinary item, so the test needs a case-sensitive file system. The extensions of
    // Setup.CRDOWNLOAD and Tools.APP are recognised in capitals all the same.
    for (const char* name : {".DS_Store", ".Report.pdf.icloud", "Icon\r", "desktop.ini", "Thumbs.db", "icon",
                             "thumbs.db", "Setup.CRDOWNLOAD", "notes.tmp", "movie.part", "report.pdf",
                             "Tools.APP/Contents/Info.plist", "Notes.rtfd/TXT.rtf", "proj/.git/HEAD",
                             "proj/main.c", "Plain/a.txt", "Target/inside.txt"})
        ASSERT_TRUE(writeFile(root + "/" + name, "x"));
    ASSERT_TRUE(QFile::link(root + "/Target", root + "/LinkToFolder"));
    ASSERT_TRUE(QFile::link(root + "/report.pdf", root + "/LinkToFile.pdf"));

    const Scanner::Result result = Scanner::scan(root);
    using S = Scanner::Skip;
    const std::map<QString, S> expected {
        {".DS_Store", S::hidden}, {".Report.pdf.icloud", S::cloudPlaceholder}, {"Icon\r", S::system},
        {"desktop.ini", S::system}, {"Thumbs.db", S::system}, {"Setup.CRDOWNLOAD", S::downloading},
        {"notes.tmp", S::downloading}, {"movie.part", S::downloading}, {"Tools.APP", S::appBundle},
        {"Notes.rtfd", S::package}, {"proj", S::codeProject}, {"Plain", S::folder}, {"Target", S::folder},
        {"LinkToFolder", S::folder}};
    // Together the two comparisons account for all 18 top-level entries, 14 skips and 4 items, so
    // an entry lost by the scan shows up here. Nested files such as Plain/a.txt appear in neither.
    EXPECT_EQ(skipsOf(result), expected);
    // A link to a file is moved as the link itself; nothing behind it is listed.
    EXPECT_EQ(namesOf(result), QStringList({"icon", "LinkToFile.pdf", "report.pdf", "thumbs.db"}));
    for (const DariVado& item : result.items)
        EXPECT_FALSE(item.isCloudOnly);

    const DariVado& report = result.items[2];
    EXPECT_EQ(report.url, root + "/report.pdf");
    // The folder's part of every path is kept once, shared by its records.
    EXPECT_EQ(result.items[0].url.prefix().constData(), report.url.prefix().constData());
    EXPECT_EQ(report.kind, DariVado::Kind::pdf);
    EXPECT_EQ(report.size, 1);
    ASSERT_TRUE(report.modified.has_value());
    EXPECT_LT(std::abs(report.modified->secsTo(QDateTime::currentDateTimeUtc())), 60);
}

TEST(Scanner, ListsInFileManagerOrderAndEmptyForMissingFolders)
{
    QTemporaryDir dir;
    for (const char* name : {"B", "a10", "a9", "b2", "A1"})
        writeFile(dir.path() + "/" + name, "");
    EXPECT_EQ(namesOf(Scanner::scan(dir.path())), QStringList({"A1", "a9", "a10", "B", "b2"}));

    QDir(dir.path()).mkdir("empty");
    // The last path is one of the files written above: scanning something that is not a folder
    // also yields an empty result.
    for (const QString& folder : {dir.path() + "/empty", dir.path() + "/missing", dir.path() + "/a9"}) {
        const Scanner::Result result = Scanner::scan(folder);
        EXPECT_TRUE(result.items.empty() && result.skipped.empty()) << folder.toStdString();
    }
}

TEST(Scanner, ABigFolderSortedOnHelperThreadsListsAsOneThreadDoes)
{
    // Of the 2600 names, the 372 whose number divides by 7 end in .part and become skips, so both
    // lists have something to compare. The alternating case of "Scan" would split odd from even
    // numbers under a plain code-point sort.
    QTemporaryDir dir;
    // Enough entries to be split; names whose order needs numbers by value.
    for (int i = 0; i < 2600; ++i)
        writeFile(dir.path() + "/" + (i % 2 ? "Scan " : "scan ") + QString::number(i) + (i % 7 ? ".txt" : ".part"), "");
    QThreadPool helpers;
    helpers.setMaxThreadCount(4);
    const Scanner::Result alone = Scanner::scan(dir.path());
    const Scanner::Result shared = Scanner::scan(dir.path(), &helpers);
    EXPECT_EQ(namesOf(shared), namesOf(alone));
    EXPECT_EQ(skipsOf(shared), skipsOf(alone));
    EXPECT_FALSE(alone.skipped.empty());
}

TEST(Scanner, NamesSortAsTheCollatorSortsThemInEveryLocale)
{
    // Pieces whose order differs between code points and the collator: case,
    // punctuation, white space, characters the collator ignores, and numbers
    // with leading zeros or longer than a machine word.
    const QStringList pieces {"a", "A", "b", "Z", "_", "-", " ", ".", "~", "$", "\t", QString(QChar(1)), QString(QChar(127)),
                              "0", "00", "007", "7", "10", "99999999999999999999", "x1y"};
    // A fixed seed gives the same names on each run, so a failure can be repeated.
    QRandomGenerator random(7);
    QStringList names;
    for (int i = 0; i < 3000; ++i) {
        QString name;
        for (int n = 1 + random.bounded(4); n > 0; --n)
            name += pieces[random.bounded(int(pieces.size()))];
        names << name;
    }
    // One name outside ASCII, or one number too long to read as one, and the
    // whole folder is sorted by the collator's keys.
    for (const QString& odd : {QString(), QStringLiteral("café"), QString(300, QLatin1Char('4'))}) {
        QStringList all = names;
        if (!odd.isEmpty())
            all << odd;
        // Three name lists times three locales. The size in the failure message tells the lists
        // apart: 0 is the plain ASCII one, 300 the one with the long number.
        for (const char* locale : {"en_GB", "ar_EG", "C"}) {
            QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
            EXPECT_EQ(Scanner::inFinderOrder(all), collatorOrder(all)) << locale << " " << odd.size();
        }
    }
    // The default locale is shared by the whole process, so it goes back to the system's for later
    // tests.
    QLocale::setDefault(QLocale::system());
}

TEST(Scanner, LockedFilesAreSkippedButLockedFoldersAreStillFolders)
{
    QTemporaryDir dir;
    writeFile(dir.path() + "/deed.pdf", "x");
    QDir(dir.path()).mkdir("Vault");
    if (!setImmutable(dir.path() + "/deed.pdf", true))
        GTEST_SKIP() << "the immutable flag cannot be set here";
    setImmutable(dir.path() + "/Vault", true);
    const Scanner::Result result = Scanner::scan(dir.path());
    // The flags are cleared before the check: not even root can delete an immutable file, so the
    // temporary folder would stay behind.
    setImmutable(dir.path() + "/deed.pdf", false);
    setImmutable(dir.path() + "/Vault", false);
    EXPECT_EQ(skipsOf(result), (std::map<QString, Scanner::Skip> {{"deed.pdf", Scanner::Skip::locked},
                                                                  {"Vault", Scanner::Skip::folder}}));
}

TEST(Scanner, TickedSubfoldersAddTheirFilesUnlessLeftAlone)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    QTemporaryDir outside;
    for (const char* name : {"top.txt", "Trips/rome.jpg", "Trips/paris.jpg", "Trips/Deeper/x.txt", "app/package.json",
                                "app/index.js", "Other/kept.txt"})
        writeFile(root + "/" + name, "x");
    writeFile(outside.path() + "/stranger.txt", "x");

    // Trips adds its two pictures but not the file in Deeper. The project app, a folder outside
    // the root and the root itself add nothing, although they are ticked too.
    const Scanner::Result result =
        Scanner::scan(root, {root + "/Trips", root + "/app", outside.path(), root});
    EXPECT_EQ(namesOf(result), QStringList({"top.txt", "paris.jpg", "rome.jpg"}));
    // A ticked folder leaves the skip list, even app, which gives no files; Other was not ticked
    // and stays.
    EXPECT_EQ(skipsOf(result), (std::map<QString, Scanner::Skip> {{"Other", Scanner::Skip::folder}}));
}

TEST(Scanner, SkipWordsReadBackExactly)
{
    for (Scanner::Skip reason : {Scanner::Skip::hidden, Scanner::Skip::locked, Scanner::Skip::cloudPlaceholder})
        EXPECT_EQ(Scanner::skipFromRaw(Scanner::rawValue(reason)), reason);
    // The words are pinned as text, and reading them back is case-sensitive, so "locked" gives no
    // reason.
    EXPECT_EQ(Scanner::rawValue(Scanner::Skip::cloudPlaceholder), "In iCloud, not downloaded");
    EXPECT_EQ(Scanner::skipFromRaw("Locked"), Scanner::Skip::locked);
    EXPECT_FALSE(Scanner::skipFromRaw("locked").has_value());
}

TEST(Scanner, CloudOnlyMeansAStubName)
{
    using D = Scanner::DownloadStatus;
    EXPECT_TRUE(Scanner::isCloudOnly("/x/.Report.pdf.icloud"));
    EXPECT_FALSE(Scanner::isCloudOnly("/x/Report.pdf"));
    EXPECT_TRUE(Scanner::isPlaceholder(false, std::nullopt, Scanner::datalessFlag, "a"));
    // With the first argument true, the status downloaded still makes a placeholder while current
    // does not, and an unknown status is taken as no placeholder. In the case above, the dataless
    // flag is enough by itself.
    EXPECT_TRUE(Scanner::isPlaceholder(true, D::downloaded, 0, "a"));
    EXPECT_FALSE(Scanner::isPlaceholder(true, D::current, 0, "a"));
    EXPECT_FALSE(Scanner::isPlaceholder(true, std::nullopt, 0, "a"));
}

TEST(Scanner, ProtectedFolders)
{
    // A home outside /tmp, so the temporary-folder exemption does not hide the
    // home rules; /var/tmp is neither protected nor temporary here.
    QTemporaryDir homeDir(QStringLiteral("/var/tmp/varnok-home-XXXXXX"));
    ASSERT_TRUE(homeDir.isValid());
    const QString h = QFileInfo(homeDir.path()).canonicalFilePath();
    // Declared after homeDir, so HOME and TMPDIR are restored before the folder they pointed to is
    // removed.
    HomeAt at(h, h + "/.cache/tmp");
    writeFile(h + "/Documents/app/.git/HEAD", "ref");
    QDir().mkpath(h + "/Documents/app/src");
    // Has to come before scratch: QTemporaryDir creates its folder under TMPDIR, which now points
    // to this .cache/tmp, so that must exist.
    QDir().mkpath(h + "/.cache/tmp/work");
    QTemporaryDir scratch;
    QFile::link("/etc", scratch.path() + "/etc-link");

    // Some places are protected themselves but not below, such as /srv against /srv/www or /tmp
    // against the scratch folder. Names match by whole component: .configs is free beside .config.
    // A path that does not exist is still judged by its parents, so app/src/new falls under app's
    // .git, and etc-link/ssh is judged by where the link leads.
    const std::pair<QString, bool> cases[] = {
        {"/", true}, {h, true}, {"/Users", true}, {"/Applications/Utilities", true}, {"/System/Library", true},
        {"/usr/share", true}, {"/private/etc/hosts.d", true}, {"/private/var/folders/ab/T/x", false},
        {"/tmp", true}, {scratch.path(), false},
        // Linux places
        {"/home", true}, {"/root", true}, {"/boot", true}, {"/srv", true}, {"/srv/www", false}, {"/mnt", true},
        {"/media", true}, {"/run/media", true}, {"/media/alice/USB", false}, {"/run/media/alice/USB", false},
        {"/etc/ssh", true}, {"/var/lib/dpkg", true}, {"/var/mail", false}, {"/proc/self", true},
        {"/sys/kernel", true}, {"/dev/shm", true}, {"/lib/modules", true}, {"/snap/bin", true},
        {"/lost+found", true}, {scratch.path() + "/etc-link/ssh", true},
        // The home's own areas
        {h + "/Documents", false}, {h + "/Library", true}, {h + "/Library/Preferences", true},
        {h + "/Library/CloudStorage", true}, {h + "/Library/CloudStorage/Dropbox", false},
        {h + "/Library/Mobile Documents/com~apple~CloudDocs/Taxes", false}, {h + "/Applications", true},
        {h + "/.config", true}, {h + "/.config/varnok", true}, {h + "/.local/share/Trash", true},
        {h + "/.cache/thumbnails", true}, {h + "/.cache/tmp/work", false}, {h + "/.configs", false},
        // Git working copies, up to the home folder
        {h + "/Documents/app", true}, {h + "/Documents/app/src", true}, {h + "/Documents/app/src/new", true}};
    for (const auto& [path, isProtected] : cases)
        EXPECT_EQ(Scanner::isProtected(path), isProtected) << path.toStdString();
}

TEST(Scanner, ItemsOfNamesThatAreNotUtf8StillNameTheirFiles)
{
    QTemporaryDir dir;
    // The bytes 0xff and 0xfe occur in no UTF-8 text, so the path is built and opened as raw
    // bytes; the record has to turn back into exactly these for the file to be found.
    const QByteArray name = QFile::encodeName(dir.path()) + "/scan\xff\xfe.pdf";
    const int fd = open(name.constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    close(fd);
    const Scanner::Result result = Scanner::scan(dir.path());
    ASSERT_EQ(result.items.size(), 1u);
    EXPECT_TRUE(FileSystem::exists(result.items[0].url));
    EXPECT_EQ(FileSystem::encodeName(result.items[0].url), name);
}
