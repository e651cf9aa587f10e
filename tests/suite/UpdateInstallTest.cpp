/*
 * Runs the updater against a local service that serves one archive, and checks that the install is
 * either swapped whole or left byte for byte as it was. A test sets archive, builds a signed feed
 * for it with feedFor() and passes that to run(), which uses the fixture's current setup. The
 * service reads archive and cut when a request comes in, so both must be set before run(). Further
 * tests cover who is in charge of updating a copy and the removal of old work folders.
 */
#include "common/FakeMakerService.h"
#include "common/TestSupport.h"
#include "platform/Crypto.h"
#include "platform/FileSystem.h"
#include "platform/ZipArchive.h"
#include "suite/UpdateInstall.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using VarnokUpdate::Failure;
using VarnokUpdate::Feed;
using Member = ZipArchive::Member;

namespace {

// Goes into the signed text along with the feed, so a signature made for one program does not
// serve another.
const QString identifier = QStringLiteral("com.varnok.tresk");
const QString folderName = QStringLiteral("Varnok Dossa");

// Builds one complete program folder under the given top name. Modes carry the file type as well
// as the permissions: 040755 is a folder, 0100755 a runnable file, 0100644 a plain one. Tests
// reach into the list by position, with the main program at 1 and the window program at 2, so the
// order matters.
QList<Member> programFolder(const QString& top, const QByteArray& program)
{
    return {
        {top + QStringLiteral("/"), {}, 040755},
        {top + QStringLiteral("/varnok-dossa"), program, 0100755},
        {top + QStringLiteral("/varnok-dossa-window"), "window " + program, 0100755},
        {top + QStringLiteral("/share/fonts/Brand.ttf"), "font", 0100644},
        {top + QStringLiteral("/varnok-dossa.files"), "varnok-dossa\nvarnok-dossa-window\nshare/fonts/Brand.ttf\nvarnok-dossa.files\n", 0100644},
    };
}

// The bytes are read back before the temporary folder goes away at the end of the function.
QByteArray archiveOf(const QList<Member>& members)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.zip"));
    EXPECT_TRUE(ZipArchive::writeWithModes(path, members));
    return TestSupport::readFile(path);
}

// The same archive ended by the 64-bit end record that archives of many
// members or bytes carry, its classic end record pointing there.
QByteArray withZip64End(const QByteArray& zip)
{
    // Searches from the back, because the end record is the last thing in the archive and the same
    // four bytes could also turn up in a member's data. The length is given since the text is raw
    // bytes.
    const qsizetype end = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
    QDataStream classic(zip.mid(end));
    // ZIP numbers are little-endian, while QDataStream reads and writes big-endian unless told
    // otherwise.
    classic.setByteOrder(QDataStream::LittleEndian);
    quint32 signature = 0, cdSize = 0, cdOffset = 0;
    quint16 disk = 0, cdDisk = 0, onDisk = 0, entries = 0;
    classic >> signature >> disk >> cdDisk >> onDisk >> entries >> cdSize >> cdOffset;
    QByteArray out = zip.left(end);
    // Taken before anything is appended, since the locator written further down has to give the
    // offset at which the 64-bit record starts.
    const quint64 recordAt = quint64(out.size());
    QDataStream tail(&out, QIODevice::Append);
    tail.setByteOrder(QDataStream::LittleEndian);
    // The 44 is the size of what follows that field: two numbers of 2 bytes, two of 4 and four of
    // 8, so 4 + 8 + 32.
    tail << quint32(0x06064b50) << quint64(44) << quint16(45) << quint16(45) << quint32(0) << quint32(0) << quint64(entries)
         << quint64(entries) << quint64(cdSize) << quint64(cdOffset);
    tail << quint32(0x07064b50) << quint32(0) << recordAt << quint32(1);
    // The classic record comes last with its counts, size and offset filled with ones, which sends
    // a reader to the 64-bit record for the real values.
    tail << quint32(0x06054b50) << quint16(0) << quint16(0) << quint16(0xFFFF) << quint16(0xFFFF) << quint32(0xFFFFFFFF)
         << quint32(0xFFFFFFFF) << quint16(0);
    return out;
}

// Each Maker has a random key pair of its own, so a second one serves as a stranger whose
// signatures do not fit the first one's public key.
struct Maker {
    QByteArray privateKey = Crypto::randomBytes(32);
    QString publicKey() const { return QString::fromLatin1(Crypto::ed25519PublicKey(privateKey).toBase64()); }
    // Signs the feed as it stands now, so a signed field that changes later makes the signature
    // stale. Passing another name in as gives a signature that is valid in itself but belongs to
    // another program.
    void sign(Feed& feed, const QString& as = identifier) const
    {
        feed.signature = QString::fromLatin1(Crypto::ed25519Sign(privateKey, VarnokUpdate::signedText(feed, as)).toBase64());
    }
};

// A temporary folder holding an install of the program's own and nothing else,
// and the maker's service serving one archive.
class UpdateInstallTest : public testing::Test {
protected:
    void SetUp() override
    {
        install = root.filePath(folderName);
        ASSERT_TRUE(TestSupport::writeFile(install + QStringLiteral("/varnok-dossa"), "old"));
        QFile(install + QStringLiteral("/varnok-dossa")).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ASSERT_TRUE(TestSupport::writeFile(install + QStringLiteral("/varnok-dossa-window"), "window old"));
        ASSERT_TRUE(TestSupport::writeFile(install + QStringLiteral("/varnok-dossa.files"), "varnok-dossa\nvarnok-dossa-window\n"));
        // Answers only the exact path and declines the rest. It looks at the fixture's members on
        // each request, so a test may set them long after SetUp.
        fake.extra = [this](const FakeMakerService::Request& request) -> std::optional<FakeMakerService::Response> {
            if (request.path != "/update.zip")
                return std::nullopt;
            FakeMakerService::Response response {200, archive, "application/zip"};
            response.cut = cut;
            return response;
        };
        setup = UpdateInstall::Setup {install, identifier, maker.publicKey()};
    }

    // The signature comes last, once version, address and digest are filled in.
    Feed feedFor(const QByteArray& bytes)
    {
        Feed feed;
        feed.version = QStringLiteral("2.0");
        feed.url = fake.address() + QStringLiteral("/update.zip");
        feed.sha256 = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
        maker.sign(feed);
        return feed;
    }

    UpdateInstall::Outcome run(const Feed& feed)
    {
        UpdateInstall::Outcome outcome;
        // The updater runs inside the callback because the service has to answer while the
        // download is under way.
        LoopbackHttpServer::whileServing([&] { outcome = UpdateInstall::run(feed, setup); });
        return outcome;
    }

    // The whole temporary folder: the install byte for byte, and no work folder beside it.
    std::map<QString, QByteArray> tree() const { return TestSupport::contents(root.path()); }
    // A folder that cannot be read gives an empty list, which never equals the expected single
    // entry, so such a failure cannot pass unnoticed.
    QStringList besideInstall() const { return FileSystem::entries(root.path()).value_or(QStringList()); }

    QTemporaryDir root;
    QString install;
    FakeMakerService fake;
    Maker maker;
    QByteArray archive;
    bool cut = false;
    UpdateInstall::Setup setup;
};

} // namespace

TEST_F(UpdateInstallTest, SwapsInTheNewCopyWholeAndRemovesTheOld)
{
    archive = archiveOf(programFolder(folderName, "new"));
    const UpdateInstall::Outcome outcome = run(feedFor(archive));
    // The failure is dereferenced only when the assertion fails, which is when it holds a value.
    ASSERT_TRUE(outcome) << int(*outcome.failure) << outcome.reason.toStdString();
    EXPECT_EQ(outcome.program, install + QStringLiteral("/varnok-dossa"));
    // Lists files only, by their path below the temporary folder. The two files of the old install
    // are replaced, and the font and its folders are new.
    const std::map<QString, QByteArray> expected {
        {folderName + QStringLiteral("/varnok-dossa"), "new"},
        {folderName + QStringLiteral("/varnok-dossa-window"), "window new"},
        {folderName + QStringLiteral("/share/fonts/Brand.ttf"), "font"},
        {folderName + QStringLiteral("/varnok-dossa.files"), "varnok-dossa\nvarnok-dossa-window\nshare/fonts/Brand.ttf\nvarnok-dossa.files\n"},
    };
    EXPECT_EQ(tree(), expected);
    EXPECT_EQ(besideInstall(), QStringList {folderName});
    EXPECT_TRUE(FileSystem::isProgram(outcome.program));
    // The font is packed as 0100644, so the run bit must not appear on it just because the
    // programs have one.
    EXPECT_EQ(QFile(install + QStringLiteral("/share/fonts/Brand.ttf")).permissions() & QFile::ExeOwner, 0);
}

TEST_F(UpdateInstallTest, AnArchiveWithThe64BitEndRecordInstalls)
{
    archive = withZip64End(archiveOf(programFolder(folderName, "new")));
    const UpdateInstall::Outcome outcome = run(feedFor(archive));
    ASSERT_TRUE(outcome) << outcome.reason.toStdString();
    EXPECT_EQ(TestSupport::readFile(install + QStringLiteral("/varnok-dossa")), "new");
}

TEST_F(UpdateInstallTest, TheFirstWholeProgramFolderOfTheArchiveIsTaken)
{
    // The readme belongs to no program folder, and Broken lacks a file that its own list names, so
    // both are passed over. First and Second are equally whole, and the earlier one wins. Its name
    // in the archive does not matter: it ends up under the install's own name.
    QList<Member> members {{QStringLiteral("Docs/readme.txt"), "hello", 0100644}};
    QList<Member> missingAFile = programFolder(QStringLiteral("Broken"), "broken");
    missingAFile.removeAt(2); // its window program
    members += missingAFile;
    members += programFolder(QStringLiteral("First"), "first");
    members += programFolder(QStringLiteral("Second"), "second");
    archive = archiveOf(members);
    ASSERT_TRUE(run(feedFor(archive)));
    EXPECT_EQ(TestSupport::readFile(install + QStringLiteral("/varnok-dossa")), "first");
    EXPECT_EQ(besideInstall(), QStringList {folderName});
}

TEST_F(UpdateInstallTest, EveryRefusalLeavesTheInstallAsItWas)
{
    // The edit function alters the archive before digest and signature are made, so the feed still
    // fits it. The change function alters a feed that was good, or the setup or the connection.
    // Either may be empty, which means nothing is altered.
    struct Case {
        const char* name;
        QList<Member> members;
        Failure failure;
        std::function<void(Feed&, UpdateInstall::Setup&, bool& cut)> change = {};
        std::function<void(QByteArray&)> edit = {};
    };
    // Other tools cut a name at a NUL byte: "a\0b" would be "a" to them.
    const auto hideNul = [](QByteArray& bytes) { bytes.replace(QByteArray("aXb"), QByteArray("a\0b", 3)); };
    const QList<Member> good = programFolder(folderName, "new");
    const Maker stranger;
    QList<Member> notRunnable = good;
    // Position 1 is the main program; its mode loses the run bits while its content stays good.
    notRunnable[1].mode = 0100644;
    // The expected failure shows which rule refused the update. In the zip bomb case one member
    // alone unpacks to 4 << 20 bytes, four times the 1 << 20 allowed, and the result is notSigned
    // rather than download because the archive arrived in full.
    const Case cases[] {
        {"cut short", good, Failure::download, [](Feed&, UpdateInstall::Setup&, bool& cut) { cut = true; }},
        {"over the download cap", good, Failure::download, [](Feed&, UpdateInstall::Setup& setup, bool&) { setup.largestDownload = 100; }},
        {"not found", good, Failure::download, [](Feed& feed, UpdateInstall::Setup&, bool&) { feed.url = *feed.url + QStringLiteral("x"); }},
        {"http elsewhere", good, Failure::download, [this](Feed& feed, UpdateInstall::Setup&, bool&) {
             // Signed again after the change, so the address is the only reason left to refuse.
             feed.url = QStringLiteral("http://updates.example/update.zip");
             maker.sign(feed);
         }},
        {"no address", good, Failure::download, [](Feed& feed, UpdateInstall::Setup&, bool&) { feed.url.reset(); }},
        {"wrong digest", good, Failure::mismatch, [this](Feed& feed, UpdateInstall::Setup&, bool&) {
             // Has the right length and a fresh signature, which leaves only the comparison with
             // the downloaded bytes to fail.
             feed.sha256 = QString(64, QLatin1Char('0'));
             maker.sign(feed);
         }},
        {"digest with a trailing space", good, Failure::mismatch, [this](Feed& feed, UpdateInstall::Setup&, bool&) {
             // Makes the digest 65 characters long instead of 64; it must not be trimmed into a
             // match.
             feed.sha256 += QLatin1Char(' ');
             maker.sign(feed);
         }},
        {"signed by another key", good, Failure::notSigned, [&stranger](Feed& feed, UpdateInstall::Setup&, bool&) { stranger.sign(feed); }},
        {"signed for another version", good, Failure::notSigned, [](Feed& feed, UpdateInstall::Setup&, bool&) { feed.version = QStringLiteral("2.1"); }},
        {"signed for another program", good, Failure::notSigned, [this](Feed& feed, UpdateInstall::Setup&, bool&) { maker.sign(feed, QStringLiteral("com.varnok.other")); }},
        {"not signed", good, Failure::notSigned, [](Feed& feed, UpdateInstall::Setup&, bool&) { feed.signature.clear(); }},
        {"no maker's key", good, Failure::notSigned, [](Feed&, UpdateInstall::Setup& setup, bool&) { setup.makerKey.clear(); }},
        {"a zip bomb", good + QList<Member> {{folderName + QStringLiteral("/zeros"), QByteArray(4 << 20, '\0'), 0100644}}, Failure::notSigned,
            [](Feed&, UpdateInstall::Setup& setup, bool&) { setup.largestUnpacked = 1 << 20; }},
        {"a name going up", good + QList<Member> {{QStringLiteral("../x"), "x", 0100644}}, Failure::notSigned},
        {"a name going up inside", good + QList<Member> {{folderName + QStringLiteral("/a/../../x"), "x", 0100644}}, Failure::notSigned},
        {"an absolute name", good + QList<Member> {{QStringLiteral("/etc/x"), "x", 0100644}}, Failure::notSigned},
        {"a link", good + QList<Member> {{folderName + QStringLiteral("/lib"), "/etc", 0120777}}, Failure::notSigned},
        {"a device", good + QList<Member> {{folderName + QStringLiteral("/null"), "", 020666}}, Failure::notSigned},
        {"a NUL inside a name", good + QList<Member> {{folderName + QStringLiteral("/aXb"), "x", 0100644}}, Failure::notSigned, {}, hideNul},
        {"no program folder", {{QStringLiteral("Docs/readme.txt"), "hello", 0100644}}, Failure::notSigned},
        {"a program that cannot run", notRunnable, Failure::notSigned},
        {"not an archive", {}, Failure::notSigned},
    };
    // One snapshot serves all cases, because each of them has to leave the tree exactly like this.
    const std::map<QString, QByteArray> before = tree();
    for (const Case& c : cases) {
        // An empty member list marks the case whose download is not an archive at all.
        archive = c.members.isEmpty() ? QByteArray("not a zip archive") : archiveOf(c.members);
        if (c.edit)
            c.edit(archive);
        // The previous case may have changed these, so they are set afresh before the next feed is
        // built.
        cut = false;
        setup = UpdateInstall::Setup {install, identifier, maker.publicKey()};
        Feed feed = feedFor(archive);
        if (c.change)
            c.change(feed, setup, cut);
        const UpdateInstall::Outcome outcome = run(feed);
        EXPECT_EQ(outcome.failure, c.failure) << c.name;
        EXPECT_EQ(tree(), before) << c.name;
        EXPECT_EQ(besideInstall(), QStringList {folderName}) << c.name;
    }
    // The "not found" case asks for "/update.zipx", which is why the paths are compared by their
    // beginning.
    const bool fetchedElsewhere = std::any_of(fake.requests().begin(), fake.requests().end(),
        [](const FakeMakerService::Request& request) { return !request.path.startsWith("/update.zip"); });
    EXPECT_FALSE(fetchedElsewhere);
}

// A full disk: the file size limit makes every write past it fail as one would.
TEST_F(UpdateInstallTest, AFullDiskLeavesTheInstallAsItWas)
{
    struct Case {
        const char* name;
        QList<Member> members;
    };
    // Random bytes do not compress, so this archive stays near 600 KiB and breaks the 256 KiB
    // limit during the download. The second case relies on 2 MiB of one letter packing down below
    // the limit, so that it is only broken when the program is written out.
    const QByteArray noise = Crypto::randomBytes(600 * 1024);
    const Case cases[] {
        {"while downloading", programFolder(folderName, noise)},
        {"while unpacking", programFolder(folderName, QByteArray(2 << 20, 'z'))},
    };
    const std::map<QString, QByteArray> before = tree();
    for (const Case& c : cases) {
        archive = archiveOf(c.members);
        // Archive and feed are made before the limit drops, since archiveOf() writes a file of its
        // own that would hit it too.
        const Feed feed = feedFor(archive);
        rlimit was {};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &was), 0);
        // By default this signal ends the process. When it is ignored, the write returns an error
        // instead, as it would on a full disk.
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = was;
        // Only the soft limit is lowered; with the hard limit untouched, the process may raise it
        // again afterwards.
        small.rlim_cur = 256 * 1024;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        const UpdateInstall::Outcome outcome = run(feed);
        ::setrlimit(RLIMIT_FSIZE, &was);
        // Limit and signal handling apply to the whole process, so both are put back before the
        // results are checked.
        std::signal(SIGXFSZ, previous);
        // A failed write on this side counts as replace even while downloading; download is kept
        // for trouble with fetching.
        EXPECT_EQ(outcome.failure, Failure::replace) << c.name;
        EXPECT_FALSE(outcome.reason.isEmpty()) << c.name;
        EXPECT_EQ(tree(), before) << c.name;
        EXPECT_EQ(besideInstall(), QStringList {folderName}) << c.name;
    }
}

TEST_F(UpdateInstallTest, WhereTheCopyLivesDecidesWhoUpdatesIt)
{
    // The folder of package lists does not exist here, which counts as no package owning the copy.
    EXPECT_EQ(UpdateInstall::placeOf(install, root.filePath(QStringLiteral("no-lists"))), UpdateInstall::Place::own);
    const QString bare = root.filePath(QStringLiteral("build"));
    // This folder holds the program but no list of its files, unlike the install, so it is not one
    // the updater may replace.
    ASSERT_TRUE(TestSupport::writeFile(bare + QStringLiteral("/varnok-dossa"), "x"));
    EXPECT_EQ(UpdateInstall::placeOf(bare, root.filePath(QStringLiteral("no-lists"))), UpdateInstall::Place::notOurs);
    const QString lists = root.filePath(QStringLiteral("lists"));
    // A package list names one path per line. Once the install's program appears in one, the
    // package manager takes precedence, although the same folder counted as own above.
    ASSERT_TRUE(TestSupport::writeFile(lists + QStringLiteral("/varnok-dossa.list"), "/.\n" + QFile::encodeName(install) + "/varnok-dossa\n"));
    EXPECT_EQ(UpdateInstall::placeOf(install, lists), UpdateInstall::Place::packageManager);
    // These folders need not exist, as their paths alone decide.
    for (const char* folder : {"/usr/bin", "/usr/lib/varnok-dossa", "/snap/varnok-dossa/12", "/var/lib/flatpak/app/x", "/app/bin"})
        EXPECT_EQ(UpdateInstall::placeOf(QString::fromLatin1(folder), lists), UpdateInstall::Place::packageManager) << folder;
    // Starts with the letters "/usr" but lies in another folder, so paths have to be compared by
    // whole folder names.
    EXPECT_EQ(UpdateInstall::placeOf(QStringLiteral("/usrlocal/varnok"), lists), UpdateInstall::Place::notOurs);
}

TEST_F(UpdateInstallTest, LeftoverWorkFoldersGoAtTheNextStart)
{
    // Work folders are recognised by their name beside the install, whatever number they end in.
    // The unrelated folder must survive.
    ASSERT_TRUE(TestSupport::writeFile(root.filePath(QStringLiteral("varnok-update-1234/app/Varnok Dossa/varnok-dossa")), "old"));
    ASSERT_TRUE(TestSupport::writeFile(root.filePath(QStringLiteral("other/keep")), "keep"));
    UpdateInstall::removeLeftovers(install);
    QStringList left = besideInstall();
    // Sorted because the order of a folder listing is not fixed; capitals sort before small
    // letters, so "Varnok Dossa" precedes "other".
    left.sort();
    EXPECT_EQ(left, (QStringList {folderName, QStringLiteral("other")}));
}
