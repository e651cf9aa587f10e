#include "DriveFixture.h"
#include "cloud/DropboxDrive.h"
#include "common/DropboxServer.h"

#include <QFile>

namespace {

using DropboxClient = DriveFixture<DropboxServer, DropboxDrive>;

// Cuts the path at its last slash: "/Photos/1.jpg" gives the name "1.jpg" and the parent
// "/Photos", while "/notes" gives an empty parent, the root. Paths must start with a slash;
// without one, the whole string would become both name and parent.
ServedItem dropboxFile(const QString& path, QByteArray preview = {})
{
    ServedItem item;
    item.id = path;
    item.name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    item.parent = path.left(path.lastIndexOf(QLatin1Char('/')));
    // The length of "data"; change the two together.
    item.size = 4;
    item.hash = QStringLiteral("c0ffee");
    item.content = "data";
    item.preview = std::move(preview);
    return item;
}

ServedItem dropboxFolder(const QString& path)
{
    ServedItem item = dropboxFile(path);
    // Only the flag and the size set a folder apart; hash and content stay as dropboxFile left
    // them.
    item.folder = true;
    item.size.reset();
    return item;
}

TEST_F(DropboxClient, SendsEachCallAsWritten)
{
    server.items = {dropboxFile(QStringLiteral("/Café.HEIC"), "heic"), dropboxFile(QStringLiteral("/notes"), "page"),
                    dropboxFile(QStringLiteral("/report.pdf"), "pdf"), dropboxFolder(QStringLiteral("/Empty"))};
    const QTemporaryDir copies;
    std::vector<RemoteEntry> listed;
    std::vector<std::optional<QByteArray>> previews;
    QString moved;
    // The calls in here must keep the order of the table below, which is compared by position.
    EXPECT_FALSE(failureOf([&] {
        listed = client->list(QString());
        // The folder is skipped, so three previews are asked for and not four. The HEIC goes to
        // the thumbnail endpoint, the other two to get_preview.
        for (const RemoteEntry& each : listed)
            if (!each.isFolder)
                previews.push_back(client->preview(each));
        client->download(listed.at(0), copies.path());
        client->makeFolder(QStringLiteral("Trips"), QString());
        // The new path is the target folder, a slash and the new name; the old parent, given as
        // the second argument, doesn't show up in the request.
        moved = client->move(QStringLiteral("/report.pdf"), QString(), QStringLiteral("/Trips"), QStringLiteral("r.pdf"));
        // Costs two requests: a listing to see that nothing is inside, then the delete.
        client->removeIfEmpty(QStringLiteral("/Empty"));
    }));
    EXPECT_EQ(previews, (std::vector<std::optional<QByteArray>> {QByteArray("heic"), QByteArray("page"), QByteArray("pdf")}));
    EXPECT_EQ(moved, QStringLiteral("/Trips/r.pdf"));
    // A call carries its arguments either as a JSON body or in the header. Body is null for the
    // header kind, argument is empty for the body kind.
    struct Expected {
        QByteArray path;
        nlohmann::json body;
        QByteArray argument; // Dropbox-API-Arg, exactly
    };
    // A raw string, so the escape stays as six plain characters. The argument travels in an HTTP
    // header, where é has to be written in ASCII. It is compared as text, so key order and spacing
    // count, unlike in the bodies.
    const QByteArray cafe = R"("/Caf\u00e9.HEIC")";
    const std::vector<Expected> expected {
        {"/2/files/list_folder", {{"path", ""}, {"limit", 2000}}, {}},
        {"/2/files/get_thumbnail_v2", nullptr,
         R"({"format":"jpeg","mode":"fitone_bestfit","resource":{".tag":"path","path":)" + cafe + R"(},"size":"w1024h768"})"},
        {"/2/files/get_preview", nullptr, R"({"path":"/notes"})"},
        {"/2/files/get_preview", nullptr, R"({"path":"/report.pdf"})"},
        {"/2/files/download", nullptr, R"({"path":)" + cafe + "}"},
        {"/2/files/create_folder_v2", {{"path", "/Trips"}, {"autorename", false}}, {}},
        {"/2/files/move_v2", {{"from_path", "/report.pdf"}, {"to_path", "/Trips/r.pdf"}, {"autorename", false}, {"allow_ownership_transfer", false}}, {}},
        {"/2/files/list_folder", {{"path", "/Empty"}, {"limit", 2000}}, {}},
        {"/2/files/delete_v2", {{"path", "/Empty"}}, {}},
    };
    const auto calls = server.calls();
    // Has to stop the test on a mismatch, as the loop indexes calls by the length of expected.
    ASSERT_EQ(calls.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].path.toStdString());
        EXPECT_EQ(calls[i].method, "POST");
        EXPECT_EQ(calls[i].path, expected[i].path);
        EXPECT_EQ(bodyOf(calls[i]), expected[i].body);
        EXPECT_EQ(calls[i].headers.value("dropbox-api-arg"), expected[i].argument);
        EXPECT_EQ(calls[i].headers.value("content-type"), expected[i].body.is_null() ? QByteArray() : QByteArray("application/json"));
    }
    EXPECT_TRUE(QFile::exists(copies.filePath(QStringLiteral("Café.HEIC"))));
}

TEST_F(DropboxClient, ContinuesWhileThereIsMore)
{
    for (int i = 0; i < 5; ++i)
        server.items.push_back(dropboxFile(QStringLiteral("/Photos/%1.jpg").arg(i)));
    // The folder itself lies in the root, so listing /Photos must give the five files without it.
    server.items.push_back(dropboxFolder(QStringLiteral("/Photos")));
    server.items.back().parent = QString();
    // Five files in pages of two make three requests: 2, 2 and 1.
    server.pageSize = 2;
    std::vector<RemoteEntry> listed;
    EXPECT_FALSE(failureOf([&] { listed = client->list(QStringLiteral("/Photos")); }));
    ASSERT_EQ(listed.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(listed[i].id, QStringLiteral("/Photos/%1.jpg").arg(i));
    const auto calls = server.calls();
    ASSERT_EQ(calls.size(), 3u);
    // A follow-up sends the cursor from the page before and nothing else, neither path nor limit.
    EXPECT_EQ(bodyOf(calls[1]), (nlohmann::json {{"cursor", "cursor-1"}}));
    EXPECT_EQ(calls[2].path, "/2/files/list_folder/continue");

    // "has_more" without a cursor stops; a cursor handed out twice is an error.
    const std::vector<std::pair<nlohmann::json, bool>> odd {
        {{{"entries", nlohmann::json::array()}, {"has_more", true}}, false},
        {{{"entries", nlohmann::json::array()}, {"has_more", true}, {"cursor", "same"}}, true},
    };
    for (const auto& [page, fails] : odd) {
        // The prefix also matches list_folder/continue, so the follow-up gets the same page again.
        // That is how the cursor "same" comes round a second time.
        server.intercept = [page](const LoopbackHttpServer::Request& request) -> std::optional<LoopbackHttpServer::Response> {
            if (request.path.startsWith("/2/files/list_folder"))
                return ProviderServer::json(page);
            return std::nullopt;
        };
        EXPECT_EQ(failureOf([&] { client->list(QString()); }).has_value(), fails);
    }
}

TEST_F(DropboxClient, ReadsMetadata)
{
    const QString web = QStringLiteral("https://www.dropbox.com");
    const auto photo = DropboxDrive::entry({{".tag", "file"}, {"name", "a.jpg"}, {"path_display", "/My Photos/a.jpg"}, {"size", 99},
                                            {"client_modified", "2024-03-05T10:20:30Z"}, {"server_modified", "2024-03-06T10:20:30Z"},
                                            {"content_hash", "abc"}, {"sharing_info", {{"read_only", true}}}},
                                           QStringLiteral("/My Photos"), web);
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->id, QStringLiteral("/My Photos/a.jpg"));
    EXPECT_EQ(photo->size, 99);
    // The prefix names the kind of hash, so values from different providers can't be mistaken for
    // each other.
    EXPECT_EQ(photo->hash, QStringLiteral("dbx:abc"));
    EXPECT_EQ(photo->web->toString(QUrl::FullyEncoded), QStringLiteral("https://www.dropbox.com/home/My%20Photos/a.jpg"));
    EXPECT_TRUE(photo->isLocked);
    EXPECT_FALSE(photo->mime);
    EXPECT_FALSE(photo->thumbnail);

    // Here read_only is text and not a boolean, so it must not lock the folder.
    const auto folder = DropboxDrive::entry({{".tag", "folder"}, {"name", "Trips"}, {"path_display", "/Trips"}, {"sharing_info", {{"read_only", "yes"}}}},
                                            QString(), web);
    ASSERT_TRUE(folder);
    EXPECT_TRUE(folder->isFolder);
    EXPECT_EQ(folder->size, 0);
    EXPECT_FALSE(folder->isLocked);
    // A name alone, with neither tag nor path, makes no entry.
    EXPECT_FALSE(DropboxDrive::entry({{"name", "x"}}, QString(), web));
}

// Both calls get an answer that is valid JSON but lacks metadata. A move can work out its result
// from its own arguments, "/B" and "c.jpg"; making a folder counts as failed.
TEST_F(DropboxClient, AMoveWithoutMetadataGivesTheTargetPath)
{
    server.intercept = [](const LoopbackHttpServer::Request& request) -> std::optional<LoopbackHttpServer::Response> {
        if (request.path.startsWith("/2/files/"))
            return ProviderServer::json({{"ok", true}});
        return std::nullopt;
    };
    QString moved;
    EXPECT_FALSE(failureOf([&] { moved = client->move(QStringLiteral("/a.jpg"), QString(), QStringLiteral("/B"), QStringLiteral("c.jpg")); }));
    EXPECT_EQ(moved, QStringLiteral("/B/c.jpg"));
    const auto failure = failureOf([&] { client->makeFolder(QStringLiteral("Trips"), QString()); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->description, QStringLiteral("Dropbox didn't make the folder Trips."));
}

} // namespace
