#include "DriveFixture.h"
#include "cloud/GoogleDrive.h"
#include "cloud/RemoteCopy.h"
#include "common/GoogleDriveServer.h"

#include <QDir>
#include <QFile>

namespace {

using GoogleDriveClient = DriveFixture<GoogleDriveServer, GoogleDrive>;

// Used both to build the expected paths and to pick out requests in the intercepts.
const QByteArray filesAPI = "/drive/v3/files";

ServedItem servedFile(const QString& id, const QString& name, const QString& parent = QStringLiteral("root"))
{
    ServedItem item;
    item.id = id;
    item.name = name;
    item.parent = parent;
    // The length of "twelve bytes"; change the two together.
    item.size = 12;
    item.mime = QStringLiteral("image/jpeg");
    item.content = "twelve bytes";
    return item;
}

// The exact request for the first page of a folder. The query is percent-encoded except for the
// characters in the last argument, so for root it ends in
// %27root%27%20in%20parents%20and%20trashed%3Dfalse. Later pages add a pageToken to this.
QByteArray listPath(const QString& folder)
{
    return filesAPI + "?pageSize=1000&fields=nextPageToken,files(" + GoogleDrive::fields.toUtf8() + ")&q="
        + QUrl::toPercentEncoding(QLatin1Char('\'') + folder + QStringLiteral("' in parents and trashed=false"), "@!$()*,/:;");
}

TEST_F(GoogleDriveClient, SendsEachRequestAsWritten)
{
    server.items = {servedFile(QStringLiteral("f1"), QStringLiteral("a.jpg"))};
    server.items[0].preview = "jpeg";
    ServedItem sheet = servedFile(QStringLiteral("s1"), QStringLiteral("Budget"));
    // Google's own document types have no size and can't be fetched with alt=media; the client
    // asks for a PDF export instead. The content set here is what that export returns.
    sheet.mime = QStringLiteral("application/vnd.google-apps.spreadsheet");
    sheet.size.reset();
    sheet.content = "%PDF-1.4";
    server.items.push_back(sheet);
    server.items.push_back(servedFolder(QStringLiteral("d1"), QStringLiteral("Trips"), QStringLiteral("root")));
    server.items.push_back(servedFolder(QStringLiteral("d2"), QStringLiteral("Empty"), QStringLiteral("root")));

    std::vector<RemoteEntry> listed;
    const QTemporaryDir copies;
    // The positions used below rely on the listing keeping the order of server.items: 0 is the
    // picture f1, 1 is the sheet s1. The calls themselves must keep the order of the expected
    // table.
    EXPECT_FALSE(failureOf([&] {
        listed = client->list(QStringLiteral("root"));
        client->preview(listed.at(0));
        client->download(listed.at(0), copies.path());
        client->download(listed.at(1), copies.path());
        client->makeFolder(QStringLiteral("Trips & more"), QStringLiteral("root"));
        // Old and new parent are the same, so this is a plain rename and the request names no
        // parents. The next call changes the folder too and adds addParents and removeParents.
        client->move(QStringLiteral("f1"), QStringLiteral("root"), QStringLiteral("root"), QStringLiteral("b.jpg"));
        client->move(QStringLiteral("f1"), QStringLiteral("root"), QStringLiteral("d1"), QStringLiteral("b.jpg"));
        // Lists the folder first, then puts it in the trash with a PATCH instead of deleting it.
        client->removeIfEmpty(QStringLiteral("d2"));
    }));
    // A null body stands for a request without one, and such a request must have no content type
    // either.
    struct Expected {
        QByteArray method;
        QByteArray path;
        nlohmann::json body;
    };
    const std::vector<Expected> expected {
        {"GET", listPath(QStringLiteral("root")), nullptr},
        {"GET", "/thumbnail/f1=s1200", nullptr},
        {"GET", filesAPI + "/f1?alt=media&supportsAllDrives=true", nullptr},
        {"GET", filesAPI + "/s1/export?mimeType=application/pdf", nullptr},
        {"POST", filesAPI + "?fields=" + GoogleDrive::fields.toUtf8(),
         {{"name", "Trips & more"}, {"mimeType", "application/vnd.google-apps.folder"}, {"parents", {"root"}}}},
        {"PATCH", filesAPI + "/f1?fields=id", {{"name", "b.jpg"}}},
        {"PATCH", filesAPI + "/f1?fields=id&addParents=d1&removeParents=root", {{"name", "b.jpg"}}},
        {"GET", listPath(QStringLiteral("d2")), nullptr},
        {"PATCH", filesAPI + "/d2", {{"trashed", true}}},
    };
    const std::vector<LoopbackHttpServer::Request> calls = server.calls();
    // Collected only for the message below, so that a wrong number of calls shows which requests
    // were really sent.
    QByteArrayList sent;
    for (const auto& call : calls)
        sent << call.method + ' ' + call.path;
    // Stops the test on a mismatch, because the loop reads calls at every index of expected.
    ASSERT_EQ(calls.size(), expected.size()) << sent.join('\n').toStdString();
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].path.toStdString());
        EXPECT_EQ(calls[i].method, expected[i].method);
        EXPECT_EQ(calls[i].path, expected[i].path);
        EXPECT_EQ(bodyOf(calls[i]), expected[i].body);
        EXPECT_EQ(calls[i].headers.value("content-type"), expected[i].body.is_null() ? QByteArray() : QByteArray("application/json"));
        // The thumbnail host is the API's own here, so the token goes along.
        EXPECT_EQ(calls[i].headers.value("authorization"), "Bearer " + server.accessToken.toUtf8());
    }
    EXPECT_TRUE(QFile::exists(copies.filePath(QStringLiteral("a.jpg"))));
    // An exported document is saved under its name with .pdf added.
    QFile pdf(copies.filePath(QStringLiteral("Budget.pdf")));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_EQ(pdf.readAll(), "%PDF-1.4");
}

TEST_F(GoogleDriveClient, ListsEveryPageInOrderAndStopsOnARepeatedToken)
{
    for (int i = 0; i < 5; ++i)
        server.items.push_back(servedFile(QStringLiteral("f%1").arg(i), QStringLiteral("%1.jpg").arg(i)));
    // Lies in another folder, so it must not turn up in the listing of root.
    server.items.push_back(servedFile(QStringLiteral("other"), QStringLiteral("elsewhere.jpg"), QStringLiteral("d9")));
    server.pageSize = 2;
    std::vector<RemoteEntry> listed;
    EXPECT_FALSE(failureOf([&] { listed = client->list(QStringLiteral("root")); }));
    ASSERT_EQ(listed.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(listed[i].id, QStringLiteral("f%1").arg(i));
        EXPECT_EQ(listed[i].parent, QStringLiteral("root"));
    }
    const auto calls = server.calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_FALSE(calls[0].path.contains("pageToken"));
    EXPECT_TRUE(calls[1].path.endsWith("&pageToken=page-2"));
    EXPECT_TRUE(calls[2].path.endsWith("&pageToken=page-4"));

    // A server that hands out the same token again would be asked for ever.
    server.intercept = [](const LoopbackHttpServer::Request& request) -> std::optional<LoopbackHttpServer::Response> {
        // The question mark keeps this to requests on the collection itself; paths such as
        // /files/f1 go through to the usual answer.
        if (request.path.startsWith(filesAPI + "?"))
            return ProviderServer::json({{"files", nlohmann::json::array({{{"id", "x"}, {"name", "x"}}})}, {"nextPageToken", "again"}});
        return std::nullopt;
    };
    // The first answer hands out "again", the request made with it gets "again" once more, and
    // there the client gives up. The entries read so far are not returned as if they were the
    // whole folder.
    const auto failure = failureOf([&] { client->list(QStringLiteral("root")); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->description, QStringLiteral("Google Drive sent something unexpected."));
}

TEST_F(GoogleDriveClient, ReadsResources)
{
    const nlohmann::json movable {{"canMoveItemWithinDrive", true}};
    const nlohmann::json fixed {{"canMoveItemWithinDrive", false}};
    // One resource and what must come of it. The checks get the optional itself, so a case can
    // also demand that there is no entry.
    struct Case {
        const char* what;
        nlohmann::json resource;
        std::function<void(const std::optional<RemoteEntry>&)> check;
    };
    // An item is locked as soon as either ownedByMe or canMoveItemWithinDrive is false; when both
    // keys are missing it stays unlocked. Shortcuts, and resources whose id or name is missing or
    // of the wrong type, give no entry.
    const std::vector<Case> cases {
        {"a full picture", {{"id", "p"}, {"name", "Beach.JPG"}, {"mimeType", "image/jpeg"}, {"size", "2048"}, {"md5Checksum", "abc"},
                            {"createdTime", "2024-03-05T10:20:30.123Z"}, {"modifiedTime", "2024-03-06T10:20:30Z"},
                            {"thumbnailLink", "https://lh3.googleusercontent.com/x=s220"}, {"webViewLink", "https://drive.google.com/file/d/p/view"},
                            {"imageMediaMetadata", {{"time", "2023:07:01 09:00:00"}, {"location", {{"latitude", 51.5}, {"longitude", -0.12}}}}},
                            {"ownedByMe", true}, {"capabilities", movable}},
         [](const auto& e) {
             // Leaves only this lambda when it fails, so the remaining cases still run.
             ASSERT_TRUE(e);
             // Drive sends sizes as text, so "2048" is read as 2048. The two cases further down
             // show that a JSON number or a word gives 0 and not an error.
             EXPECT_EQ(e->size, 2048);
             EXPECT_EQ(e->hash, QStringLiteral("md5:abc"));
             // A size at the very end of the link is swapped for a larger one, =s220 for =s1200.
             // With more after it, as in =s220-c, the link stays as it came.
             EXPECT_EQ(e->thumbnail, QUrl(QStringLiteral("https://lh3.googleusercontent.com/x=s1200")));
             EXPECT_EQ(e->created, QDateTime::fromString(QStringLiteral("2024-03-05T10:20:30.123Z"), Qt::ISODateWithMs));
             // Tests only that a date was read from "2023:07:01 09:00:00", not which one.
             EXPECT_TRUE(e->photoDate);
             EXPECT_EQ(e->latitude, 51.5);
             EXPECT_EQ(e->longitude, -0.12);
             EXPECT_FALSE(e->isLocked);
             EXPECT_FALSE(e->isFolder);
             // The parent is the one the caller passed in; the resource itself names none here.
             EXPECT_EQ(e->parent, QStringLiteral("folder"));
         }},
        {"a size as a number", {{"id", "n"}, {"name", "n.bin"}, {"size", 2048}}, [](const auto& e) { EXPECT_EQ(e->size, 0); }},
        {"a size that is no number", {{"id", "n"}, {"name", "n.bin"}, {"size", "lots"}}, [](const auto& e) { EXPECT_EQ(e->size, 0); }},
        {"shared, not owned", {{"id", "s"}, {"name", "s"}, {"ownedByMe", false}, {"capabilities", movable}},
         [](const auto& e) { EXPECT_TRUE(e->isLocked); }},
        {"owned, not movable", {{"id", "o"}, {"name", "o"}, {"ownedByMe", true}, {"capabilities", fixed}},
         [](const auto& e) { EXPECT_TRUE(e->isLocked); }},
        {"neither key", {{"id", "k"}, {"name", "k"}}, [](const auto& e) { EXPECT_FALSE(e->isLocked); }},
        {"a thumbnail size with more after it", {{"id", "t"}, {"name", "t"}, {"thumbnailLink", "https://lh3.googleusercontent.com/x=s220-c"}},
         [](const auto& e) { EXPECT_EQ(e->thumbnail, QUrl(QStringLiteral("https://lh3.googleusercontent.com/x=s220-c"))); }},
        {"a folder", {{"id", "d"}, {"name", "Trips"}, {"mimeType", "application/vnd.google-apps.folder"}},
         [](const auto& e) { EXPECT_TRUE(e->isFolder); }},
        {"a shortcut", {{"id", "c"}, {"name", "c"}, {"mimeType", "application/vnd.google-apps.shortcut"}},
         [](const auto& e) { EXPECT_FALSE(e); }},
        {"an id of the wrong type", {{"id", 7}, {"name", "c"}}, [](const auto& e) { EXPECT_FALSE(e); }},
        {"no name", {{"id", "c"}}, [](const auto& e) { EXPECT_FALSE(e); }},
        {"not an object", nlohmann::json::array({1, 2}), [](const auto& e) { EXPECT_FALSE(e); }},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        each.check(GoogleDrive::entry(each.resource, QStringLiteral("folder")));
    }
}

TEST_F(GoogleDriveClient, OddPagesNeverLoopOrCrash)
{
    struct Case {
        const char* what;
        // The true at the end of the last case breaks the connection off before the answer is
        // complete.
        LoopbackHttpServer::Response answer;
        std::optional<QString> failure; // none: an empty listing
    };
    // Valid JSON of the wrong shape is passed over and leaves an empty listing. Text that isn't
    // JSON, an error status and a broken transfer are failures, each with its own message. The cut
    // off page would parse by itself and holds a good entry, yet it must not be used.
    const std::vector<Case> cases {
        {"no JSON", {200, "<html>Sign in</html>", "text/html"}, QStringLiteral("Google Drive sent something unexpected.")},
        {"files that are no array", ProviderServer::json({{"files", {{"id", "x"}}}}), std::nullopt},
        {"entries of the wrong types", ProviderServer::json({{"files", {1, "two", nullptr, {{"id", 3}, {"name", "x"}}}}}), std::nullopt},
        {"busy", ProviderServer::error(429), QStringLiteral("Google Drive is busy. Try again in a minute.")},
        {"broken", ProviderServer::error(503), QStringLiteral("Google Drive had a problem of its own. Try again in a minute.")},
        {"cut off", {200, R"({"files":[{"id":"a","name":"a"}]})", "application/json", {}, true},
         QStringLiteral("Google Drive didn't answer. Check the internet connection.")},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        server.intercept = [&](const LoopbackHttpServer::Request& request) -> std::optional<LoopbackHttpServer::Response> {
            if (request.path.startsWith(filesAPI + "?"))
                return each.answer;
            return std::nullopt;
        };
        // Starts with one entry, so that finding it empty afterwards proves the call returned a
        // listing and didn't just leave the variable alone.
        std::vector<RemoteEntry> listed {RemoteEntry {}};
        const auto failure = failureOf([&] { listed = client->list(QStringLiteral("root")); });
        // Reduces the error to its text, so that cases with and without a failure fit one
        // comparison.
        EXPECT_EQ(failure ? std::optional(failure->description) : std::nullopt, each.failure);
        if (!each.failure) {
            EXPECT_TRUE(listed.empty());
        }
    }
}

TEST_F(GoogleDriveClient, AnExpiredTokenIsRefreshedOnce)
{
    server.items = {servedFile(QStringLiteral("f1"), QStringLiteral("a.jpg"))};
    // Changed after the fixture was set up, so the token the client holds is now refused. It has
    // to fetch a new one and repeat the listing without the caller noticing.
    server.accessToken = QStringLiteral("changed-on-the-server");
    std::vector<RemoteEntry> listed;
    EXPECT_FALSE(failureOf([&] { listed = client->list(QStringLiteral("root")); }));
    EXPECT_EQ(listed.size(), 1u);
    // One refresh must do; a second would mean that the new token wasn't kept or wasn't used for
    // the repeat.
    EXPECT_EQ(server.tokenCalls, 1);
}

// entry() drops shortcuts, so an empty result from list() doesn't prove that a folder is empty.
// removeIfEmpty has to go by what the server sent, or it would trash a folder that still holds
// something.
TEST_F(GoogleDriveClient, AFolderOfShortcutsIsNotEmpty)
{
    ServedItem shortcut = servedFile(QStringLiteral("c1"), QStringLiteral("To the report"), QStringLiteral("d1"));
    shortcut.mime = QStringLiteral("application/vnd.google-apps.shortcut");
    server.items = {servedFolder(QStringLiteral("d1"), QStringLiteral("Links"), QStringLiteral("root")), shortcut};
    // Both variables start with the opposite of what is expected, so a call that never assigned
    // them would show.
    bool removed = true;
    std::vector<RemoteEntry> listed {RemoteEntry {}};
    EXPECT_FALSE(failureOf([&] {
        listed = client->list(QStringLiteral("d1"));
        removed = client->removeIfEmpty(QStringLiteral("d1"));
    }));
    EXPECT_TRUE(listed.empty()); // shortcuts are never listed…
    EXPECT_FALSE(removed);       // …but still keep their folder
    EXPECT_FALSE(server.find(QStringLiteral("d1"))->trashed);
}

TEST_F(GoogleDriveClient, CopiesAreWholeOrNotAtAll)
{
    const QTemporaryDir copies;
    // Has the same name as the file to be downloaded, so a careless download would overwrite it.
    QFile older(copies.filePath(QStringLiteral("a.jpg")));
    ASSERT_TRUE(older.open(QIODevice::WriteOnly));
    older.write("older copy");
    older.close();
    server.items = {servedFile(QStringLiteral("f1"), QStringLiteral("a.jpg"))};
    RemoteEntry entry;
    EXPECT_FALSE(failureOf([&] { entry = client->list(QStringLiteral("root")).at(0); }));

    server.intercept = [](const LoopbackHttpServer::Request& request) -> std::optional<LoopbackHttpServer::Response> {
        // Only the content request is broken: it sends some bytes and then drops the connection.
        if (request.path.contains("alt=media"))
            return LoopbackHttpServer::Response {200, QByteArray(4000, 'x'), "image/jpeg", {}, true};
        return std::nullopt;
    };
    EXPECT_TRUE(failureOf([&] { client->download(entry, copies.path()); }));
    ASSERT_TRUE(older.open(QIODevice::ReadOnly));
    // The old copy survives, which means new bytes may take the final name only once the transfer
    // is complete.
    EXPECT_EQ(older.readAll(), "older copy");
    older.close();
    // Hidden files count too, so a partial file left behind under a temporary name would make this
    // 2.
    EXPECT_EQ(QDir(copies.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // Refused before any request: too big, a folder, a Google form.
    const size_t asked = server.calls().size();
    RemoteEntry big = entry;
    // One byte over the limit, the smallest size that must be refused. Everything else in the
    // entry is still good, so the size alone decides.
    big.size = RemoteCopy::largest + 1;
    RemoteEntry form = entry;
    form.mime = QStringLiteral("application/vnd.google-apps.form");
    for (const RemoteEntry& refused : {big, form})
        EXPECT_TRUE(failureOf([&] { client->download(refused, copies.path()); }));
    // The same count as before shows that both refusals came from the client itself, without
    // asking the server.
    EXPECT_EQ(server.calls().size(), asked);
}

TEST_F(GoogleDriveClient, AFolderAnswerWithoutAnIdIsTheFolderError)
{
    server.intercept = [](const LoopbackHttpServer::Request& request) -> std::optional<LoopbackHttpServer::Response> {
        // Making a folder is the POST in this test. The answer is proper JSON but has no id, so
        // there is nothing to return to the caller.
        if (request.method == "POST")
            return ProviderServer::json({{"kind", "drive#file"}});
        return std::nullopt;
    };
    const auto failure = failureOf([&] { client->makeFolder(QStringLiteral("Trips"), QStringLiteral("root")); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->description, QStringLiteral("Google Drive didn't make the folder Trips."));
    // The request itself went through, so there is no HTTP status to report and the error carries
    // 0.
    EXPECT_EQ(failure->status, 0);
}

} // namespace
