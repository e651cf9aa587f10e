#include "cloud/RemoteAccounts.h"
#include "common/GoogleDriveServer.h"
#include "common/LinkedDrive.h"
#include "common/TestSupport.h"
#include "core/Defaults.h"
#include "suite/DriveLink.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QUrlQuery>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Goes with the scheme varnok-mestra in the links. The sender test changes the first or the second
// field alone and expects "denied" for each.
const VKTrust::Signature driveSibling {"com.varnok.mestra", "K4WQ7ZN2VB", true};
// The fixture's checker ignores its argument, so this path isn't looked up there; what counts is
// that there is a caller, since std::nullopt is denied.
const VKTrust::Caller driveCaller = VKTrust::Caller::bundle("/opt/varnok/bin/mestra");
// Ten characters, the shortest id that gets an answer; the case table below sends nine and expects
// silence.
const QString driveID = QStringLiteral("abcdefghij");

// Makes one entry for server.items. Tests assign that list as a whole, so each assignment decides
// exactly which files the drive holds from then on.
ServedItem driveFile(const QString& id, const QString& name, const QByteArray& content, const QString& mime = {})
{
    ServedItem item;
    item.id = id;
    item.name = name;
    item.parent = QStringLiteral("root");
    item.mime = mime;
    item.content = content;
    return item;
}

// Keeps the permission bits and drops the file type: a plain file with st_mode 0100600 gives 0600.
// A failed stat gives -1, which equals no mode, so a missing file fails the comparison instead of
// passing by chance.
int driveModeOf(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

// Settings, trust and accounts of one test, a Google Drive on loopback and a
// sibling that records every answer opened for it.
class DriveLinkTest : public ::testing::Test {
protected:
    // VKTrust::defaults is set before setConnected() is called, and the server's pairs are written
    // only once settings has become the standard Defaults.
    void SetUp() override
    {
        Defaults::replaceStandard(&settings);
        RemoteAccounts::useSupportFolder(support.path());
        VKTrust::defaults = &trust;
        VKTrust::announce = [](const QString&) {};
        // Reads the signature member at each call, so a test can change who the sender appears to
        // be by assigning it, without installing another checker.
        VKTrust::checker = [this](const VKTrust::Caller&) { return signature; };
        VKTrust::setConnected(driveSibling.identifier, true);
        for (const auto& [key, value] : server.settings())
            settings.setString(key, value);
    }
    void TearDown() override
    {
        // The timeout is shared by the whole program; MovesOnToTheNextAccount lowers it, and the
        // lower value would otherwise stay for later tests.
        DriveLink::timeoutMs = 60'000;
        // Tasks started by handle() may still use the accounts, the settings and the record
        // callback, so they have to end before anything below is put back.
        pool.waitForDone();
        VKTrust::checker = oldChecker;
        VKTrust::announce = oldAnnounce;
        // This pointer and the standard Defaults refer to members of the fixture, which are
        // destroyed after TearDown; left as they are, they would dangle.
        VKTrust::defaults = nullptr;
        Defaults::replaceStandard(nullptr);
    }

    // An account whose tokens are its own; the server takes only the one it
    // handed out last, so a request with these is refused until a refresh.
    RemoteAccount account(const QString& label, const QString& access, const QString& refresh)
    {
        const RemoteAccount made {RemoteAccount::idFor(CloudProvider::google, label), CloudProvider::google, label};
        // The tokens expire an hour from now, so the clock gives no reason to refresh them; only
        // the server's refusal does.
        RemoteAccounts::add(made, {access, refresh, QDateTime::currentDateTimeUtc().addSecs(3600)});
        return made;
    }
    // Links an account whose requests carry server.accessToken, the token that the server accepts;
    // MovesOnToTheNextAccount checks this on its last call.
    RemoteAccount workingAccount() { return LinkedDrive::link(server, settings, QStringLiteral("works@example.com")); }

    // True means that the link was taken, even if it was faulty and got no answer; false means
    // that its scheme or host belongs to someone else.
    bool handle(const QString& link) { return DriveLink::handle(QUrl(link), driveCaller, record, pool); }
    std::optional<QString> fetch(const QString& id, const std::vector<RemoteAccount>& accounts)
    {
        // Filled by reference inside the lambda, so this relies on whileServing() returning only
        // after the lambda has run.
        std::optional<QString> copy;
        LoopbackHttpServer::whileServing([&] { copy = DriveLink::fetch(id, accounts); });
        return copy;
    }
    // The recorded paths include their query strings, so comparing them also checks the parameters
    // of each request.
    QByteArrayList paths() const
    {
        QByteArrayList sent;
        for (const auto& call : server.calls())
            sent << call.path;
        return sent;
    }

    QTemporaryDir support;
    Defaults settings;
    Defaults trust;
    GoogleDriveServer server;
    // Declared before signature, opened and record, which are therefore destroyed first. The
    // pool's own destructor would wait too late for tasks that use them, hence the waitForDone()
    // in TearDown.
    QThreadPool pool;
    std::optional<VKTrust::Signature> signature = driveSibling;
    QStringList opened;
    // Kept fully encoded, so a test sees the escapes as they were sent: req=a%26b%3Dc stays
    // distinct from a second query item.
    DriveLink::Open record = [this](const QUrl& answer) { opened << answer.toString(QUrl::FullyEncoded); };
    // Read when the fixture is constructed, which is before SetUp puts in its own checker; the
    // same goes for oldAnnounce.
    VKTrust::Checker oldChecker = VKTrust::checker;
    std::function<void(const QString&)> oldAnnounce = VKTrust::announce;
};

// With no Google account linked, a well-formed link from a connected sibling
// is answered "no-google" at once; a faulty one gets no answer at all.
TEST_F(DriveLinkTest, AnswersOnlyWellFormedLinks)
{
    // The longest req that is answered; a later row adds one more "r" and expects silence.
    const QString req64(64, QLatin1Char('r'));
    // The rows mark the edges of each rule. An id has 10 to 200 characters, and a dot or a slash,
    // escaped or not, rules it out, while "-" and "_" are fine. The reply scheme matches in either
    // case but is answered in lower case. A req holding "a&b=c" must come back escaped, or it
    // would split into two items.
    const struct {
        QString query;
        QString answer; // empty: nothing is sent
    } cases[] = {
        {"reply=varnok-mestra&req=1&id=" + driveID, "varnok-mestra://drive-result?req=1&error=no-google"},
        {"reply=VARNOK-Mestra&req=1&id=" + driveID, "varnok-mestra://drive-result?req=1&error=no-google"},
        {"reply=varnok-mestra&req=1&id=" + QString(200, 'a'), "varnok-mestra://drive-result?req=1&error=no-google"},
        {"reply=varnok-mestra&req=" + req64 + "&id=" + driveID, "varnok-mestra://drive-result?req=" + req64 + "&error=no-google"},
        {"reply=varnok-mestra&req=a%26b%3Dc&id=" + driveID, "varnok-mestra://drive-result?req=a%26b%3Dc&error=no-google"},
        {"reply=varnok-mestra&req=1&id=abc_DEF-19", "varnok-mestra://drive-result?req=1&error=no-google"},
        {"reply=varnok-mestra&req=1&id=" + QString(9, 'a'), {}},
        {"reply=varnok-mestra&req=1&id=" + QString(201, 'a'), {}},
        {"reply=varnok-mestra&req=1&id=abcde.ghij", {}},
        {"reply=varnok-mestra&req=1&id=abcde%2Fghij", {}},
        {"reply=varnok-mestra&req=1&id=abcde/ghij", {}},
        {"reply=varnok-mestra&req=" + req64 + "r&id=" + driveID, {}},
        {"reply=varnok-mestra&req=&id=" + driveID, {}},
        {"reply=varnok-mestra&req&id=" + driveID, {}},
        {"reply=varnok-mestra&id=" + driveID, {}},
        {"reply=varnok-cofra&req=1&id=" + driveID, {}},
        {"req=1&id=" + driveID, {}},
        {"reply=varnok-mestra&req=1", {}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.query.toStdString());
        opened.clear();
        EXPECT_TRUE(handle("varnok-tresk://drive?" + each.query));
        // Compared straight after handle() with no wait, so the "no-google" answer has to be
        // opened before handle() returns.
        EXPECT_EQ(opened, each.answer.isEmpty() ? QStringList() : QStringList {each.answer});
    }
    opened.clear();
    // The same well-formed query under another host, then under another scheme. Both must be
    // turned down with false, so that the caller can offer the link elsewhere.
    EXPECT_FALSE(handle("varnok-tresk://scan?reply=varnok-mestra&req=1&id=" + driveID));
    EXPECT_FALSE(handle("varnok-mestra://drive?reply=varnok-mestra&req=1&id=" + driveID));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(server.calls().empty());
}

// The sender is checked before the accounts, and only after the link.
TEST_F(DriveLinkTest, RefusesSendersThatAreNotConnectedSiblings)
{
    // With a linked account and the file in the drive, neither "no-google" nor "not-found" could
    // be the reason for a refusal. What is left is the sender.
    workingAccount();
    server.items = {driveFile(driveID, "a.txt", "hello")};
    const QString link = "varnok-tresk://drive?reply=Varnok-Mestra&req=7&id=" + driveID;
    // Returns a copy of opened, taken right after handle(), so each denial must come without
    // waiting for the pool.
    const auto answerTo = [&](const std::optional<VKTrust::Caller>& sender) {
        opened.clear();
        EXPECT_TRUE(DriveLink::handle(QUrl(link), sender, record, pool));
        return opened;
    };
    const QStringList denied {"varnok-mestra://drive-result?req=7&error=denied"};
    // The checker would hand out a matching signature here, but with no caller there is nothing to
    // check, and the answer is still "denied".
    EXPECT_EQ(answerTo(std::nullopt), denied);
    signature = VKTrust::Signature {"com.varnok.cofra", "K4WQ7ZN2VB", true};
    EXPECT_EQ(answerTo(driveCaller), denied);
    signature = VKTrust::Signature {"com.varnok.mestra", "SOMEONEELS", true};
    EXPECT_EQ(answerTo(driveCaller), denied);
    // The matching signature comes back before the connection is cut, so that the missing
    // connection alone explains the next denial.
    signature = driveSibling;
    VKTrust::setConnected(driveSibling.identifier, false);
    EXPECT_EQ(answerTo(driveCaller), denied);
    // A faulty link from the same sender gets nothing, not "denied".
    opened.clear();
    // The id "short" has five characters, below the minimum of ten. The sender is still
    // disconnected, so silence shows that the link is judged first.
    DriveLink::handle(QUrl("varnok-tresk://drive?reply=varnok-mestra&req=7&id=short"), driveCaller, record, pool);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(server.calls().empty());
}

TEST_F(DriveLinkTest, FetchesAPrivateCopyAndAnswersWithItsPath)
{
    workingAccount();
    server.items = {driveFile(driveID, "Report: Q3/final.pdf", "%PDF-1.4 report", "application/pdf")};
    ASSERT_TRUE(handle("varnok-tresk://drive?reply=varnok-mestra&req=ab%20c&id=" + driveID));
    // The copy is fetched on the pool and the answer arrives later, so the test has to wait for
    // it.
    ASSERT_TRUE(TestSupport::waitFor([&] { return !opened.isEmpty(); }));

    const QUrl answer(opened.at(0));
    EXPECT_EQ(answer.scheme(), "varnok-mestra");
    EXPECT_EQ(answer.host(), "drive-result");
    const auto items = QUrlQuery(answer).queryItems(QUrl::FullyDecoded);
    // Exactly two items, req before file; an error item in place of the file would fail below.
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0], std::pair(QStringLiteral("req"), QStringLiteral("ab c")));
    EXPECT_EQ(items[1].first, "file");
    const QString copy = items[1].second;
    // Both ":" and "/" become "-", so the slash in the drive's name can't create a folder.
    EXPECT_EQ(QFileInfo(copy).fileName(), "Report- Q3-final.pdf");
    // Taking path() twice strips the file name and then one directory: each copy lies in a
    // directory of its own directly under DriveLink::folder().
    EXPECT_EQ(QFileInfo(QFileInfo(copy).path()).path(), DriveLink::folder());
    EXPECT_EQ(TestSupport::readFile(copy), "%PDF-1.4 report");
    // Only the owner may read the copy, and only the owner may enter the two directories above it.
    EXPECT_EQ(driveModeOf(copy), 0600);
    EXPECT_EQ(driveModeOf(QFileInfo(copy).path()), 0700);
    EXPECT_EQ(driveModeOf(DriveLink::folder()), 0700);
    // Two requests in this order: the name and type come first, because the type decides whether
    // the content is downloaded or exported.
    EXPECT_EQ(paths(), (QByteArrayList {"/drive/v3/files/" + driveID.toUtf8() + "?fields=name,mimeType&supportsAllDrives=true",
                                         "/drive/v3/files/" + driveID.toUtf8() + "?alt=media&supportsAllDrives=true"}));
}

// Google's own documents are exported; every name passes the path gate.
TEST_F(DriveLinkTest, NamesCopiesAndAsksForExports)
{
    const RemoteAccount google = workingAccount();
    const QByteArray xlsx = "/export?mimeType=application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
    const QByteArray docx = "/export?mimeType=application/vnd.openxmlformats-officedocument.wordprocessingml.document";
    const QByteArray media = "?alt=media&supportsAllDrives=true";
    // An export's extension is added only if the name has none. "Budget" becomes "Budget.xlsx",
    // "Budget 2024.final" stays because "final" counts as one, and "Budget." has an empty one and
    // so becomes "Budget..xlsx". A form has no export type here and is asked for as plain media.
    // "../../x" turns into the single name "..-..-x", but "." and ".." and a name with a line
    // break are refused.
    const struct {
        QString name;
        QString mime;
        QString copy; // empty: no copy
        QByteArray asked;
    } cases[] = {
        {"Budget", "application/vnd.google-apps.spreadsheet", "Budget.xlsx", xlsx},
        {"Budget 2024.final", "application/vnd.google-apps.spreadsheet", "Budget 2024.final", xlsx},
        {"Budget.", "application/vnd.google-apps.spreadsheet", "Budget..xlsx", xlsx},
        {"Letter", "application/vnd.google-apps.document", "Letter.docx", docx},
        {"Slides", "application/vnd.google-apps.presentation", "Slides.pdf", "/export?mimeType=application/pdf"},
        {"Survey", "application/vnd.google-apps.form", "Survey", media},
        {"a/b:c.txt", "text/plain", "a-b-c.txt", media},
        {"../../x", "text/plain", "..-..-x", media},
        {"..", "text/plain", {}, {}},
        {".", "text/plain", {}, {}},
        {"line\nbreak.txt", "text/plain", {}, {}},
    };
    int index = 0;
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name.toStdString());
        // The ids of the first nine cases, such as "file-id-1", have nine characters, which
        // handle() would leave unanswered; fetch() takes the id as it is given.
        const QString id = QStringLiteral("file-id-%1").arg(++index);
        server.items = {driveFile(id, each.name, "bytes", each.mime)};
        // The server's record grows over all cases, so each case counts from where the last one
        // ended.
        const size_t before = server.calls().size();
        const std::optional<QString> copy = fetch(id, {google});
        if (each.copy.isEmpty()) {
            EXPECT_FALSE(copy);
            EXPECT_EQ(server.calls().size(), before + 1); // the metadata only
            continue;
        }
        ASSERT_TRUE(copy);
        EXPECT_EQ(QFileInfo(*copy).fileName(), each.copy);
        // The added "/" keeps a neighbouring folder whose name merely starts the same from
        // matching.
        EXPECT_TRUE(QFileInfo(*copy).path().startsWith(DriveLink::folder() + "/"));
        EXPECT_EQ(server.calls().back().path, "/drive/v3/files/" + id.toUtf8() + each.asked);
    }
}

TEST_F(DriveLinkTest, RefusesBadAnswersAndBodiesOverTheLimit)
{
    const RemoteAccount google = workingAccount();
    // The limit is inclusive: a body of exactly largestCopy bytes is saved, and one byte more is
    // refused.
    const QByteArray limit(DriveLink::largestCopy, 'x');
    // The first three rows leave the metadata to the server and vary the body. The other four send
    // a small body that would be saved, so only the faulty metadata can explain the refusal. An
    // empty body counts as a failure, not as an empty copy.
    const struct {
        const char* what;
        std::optional<LoopbackHttpServer::Response> metadata;
        QByteArray body;
        bool saved;
    } cases[] = {
        {"exactly 40 MiB", {}, limit, true},
        {"one byte more", {}, limit + 'x', false},
        {"an empty body", {}, {}, false},
        {"metadata that is no JSON", ProviderServer::bytes("<html>", "text/html"), "x", false},
        {"metadata without a name", ProviderServer::json({{"mimeType", "text/plain"}}), "x", false},
        {"a name that is no text", ProviderServer::json({{"name", 12}}), "x", false},
        {"metadata refused", ProviderServer::error(404), "x", false},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        server.items = {driveFile(driveID, "big.bin", each.body)};
        // Copied for the lambda to capture by value, because the server keeps the lambda after the
        // loop and the case table are gone.
        const auto metadata = each.metadata;
        server.intercept = [metadata](const LoopbackHttpServer::Request& request) -> std::optional<LoopbackHttpServer::Response> {
            // Only the metadata request asks for fields=name; the content request falls through to
            // the server's own answer.
            if (request.path.contains("fields=name"))
                return metadata;
            return std::nullopt;
        };
        const std::optional<QString> copy = fetch(driveID, {google});
        EXPECT_EQ(copy.has_value(), each.saved);
        if (copy) {
            EXPECT_EQ(QFileInfo(*copy).size(), DriveLink::largestCopy);
        }
    }
}

// A failing account is skipped without a trace; the copy comes from the next.
TEST_F(DriveLinkTest, MovesOnToTheNextAccount)
{
    // Keeps the case with the unanswered request short; with the usual 60,000 ms it would hold up
    // the test for a minute.
    DriveLink::timeoutMs = 300;
    const RemoteAccount first = account("first@example.com", "token-first", "refresh-first");
    const RemoteAccount working = workingAccount();
    server.items = {driveFile(driveID, "notes.txt", "from the drive")};
    const struct {
        const char* what;
        std::function<std::optional<LoopbackHttpServer::Response>(const LoopbackHttpServer::Request&)> fault;
    } cases[] = {
        {"the file is not in the first drive",
         [](const LoopbackHttpServer::Request& request) -> std::optional<LoopbackHttpServer::Response> {
             // Matches by token, so the same request made with the second account's token still
             // reaches the file.
             if (request.headers.value("authorization") == "Bearer token-first")
                 return ProviderServer::error(404);
             return std::nullopt;
         }},
        {"the first account's token is refused, and so is its refresh",
         [](const LoopbackHttpServer::Request& request) -> std::optional<LoopbackHttpServer::Response> {
             // The server already refuses token-first by itself. The refresh must fail too, or the
             // first account would get a valid token and deliver the copy itself.
             if (request.path.startsWith("/google/token") && request.body.contains("refresh-first"))
                 return ProviderServer::error(400, R"({"error":"invalid_grant"})");
             return std::nullopt;
         }},
        {"the first account's request is never answered",
         [](const LoopbackHttpServer::Request& request) -> std::optional<LoopbackHttpServer::Response> {
             if (request.headers.value("authorization") == "Bearer token-first") {
                 LoopbackHttpServer::Response hang;
                 // Leaves the request open, so it ends only when DriveLink::timeoutMs runs out.
                 hang.silent = true;
                 return hang;
             }
             return std::nullopt;
         }},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        server.intercept = each.fault;
        const size_t before = server.calls().size();
        const std::optional<QString> copy = fetch(driveID, {first, working});
        ASSERT_TRUE(copy);
        EXPECT_EQ(TestSupport::readFile(*copy), "from the drive");
        const auto calls = server.calls();
        // Guards the index below, which would be out of range if no request had been made.
        ASSERT_GT(calls.size(), before);
        // The first account really was tried before the second. In the last case it still sends
        // token-first, so the refused refresh of the case before didn't remove its tokens.
        EXPECT_EQ(calls[before].headers.value("authorization"), "Bearer token-first");
        EXPECT_EQ(calls.back().headers.value("authorization"), "Bearer " + server.accessToken.toUtf8());
    }
    // Every account failing is "not-found" to the caller.
    server.intercept = [](const LoopbackHttpServer::Request& request) -> std::optional<LoopbackHttpServer::Response> {
        if (request.path.startsWith("/drive/"))
            return ProviderServer::error(500);
        return std::nullopt;
    };
    // This goes through handle(), which is given no list and so uses the linked accounts. The
    // fetch() calls above never reach record, so opened is still empty here.
    ASSERT_TRUE(handle("varnok-tresk://drive?reply=varnok-mestra&req=9&id=" + driveID));
    ASSERT_TRUE(TestSupport::waitFor([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened, QStringList {"varnok-mestra://drive-result?req=9&error=not-found"});
}

// Two requests at once for files of one name each get their own copy.
TEST_F(DriveLinkTest, ConcurrentCopiesOfOneNameStayApart)
{
    workingAccount();
    const QString other = QStringLiteral("klmnopqrst");
    // Same name but different bytes, so a shared path or a mixed-up answer would show in the
    // contents.
    server.items = {driveFile(driveID, "scan.pdf", "first file's bytes"), driveFile(other, "scan.pdf", "second file's bytes")};
    ASSERT_TRUE(handle("varnok-tresk://drive?reply=varnok-mestra&req=one&id=" + driveID));
    ASSERT_TRUE(handle("varnok-tresk://drive?reply=varnok-mestra&req=two&id=" + other));
    ASSERT_TRUE(TestSupport::waitFor([&] { return opened.size() == 2; }));
    // Either copy may be ready first, so the answers are sorted by their req and not by their
    // order of arrival.
    std::map<QString, QString> copies;
    for (const QString& answer : opened) {
        const QUrlQuery query {QUrl(answer)};
        copies[query.queryItemValue("req")] = query.queryItemValue("file", QUrl::FullyDecoded);
    }
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_NE(copies["one"], copies["two"]);
    EXPECT_EQ(TestSupport::readFile(copies["one"]), "first file's bytes");
    EXPECT_EQ(TestSupport::readFile(copies["two"]), "second file's bytes");
}

} // namespace
