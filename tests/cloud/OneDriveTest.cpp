#include "DriveFixture.h"
#include "cloud/OneDrive.h"
#include "common/OneDriveServer.h"

#include <QFile>

namespace {

using OneDriveClient = DriveFixture<OneDriveServer, OneDrive>;

const QByteArray graphDrive = "/v1.0/me/drive";

ServedItem graphFile(const QString& id, const QString& name, const QString& parent = QStringLiteral("root"))
{
    ServedItem item;
    item.id = id;
    item.name = name;
    item.parent = parent;
    // The length of "bytes"; change the two together.
    item.size = 5;
    item.content = "bytes";
    return item;
}

TEST_F(OneDriveClient, SendsEachRequestAsWritten)
{
    server.items = {graphFile(QStringLiteral("F1"), QStringLiteral("a.jpg")), servedFolder(QStringLiteral("D1"), QStringLiteral("Empty"), QStringLiteral("root"))};
    server.items[0].preview = "jpeg";
    const QTemporaryDir copies;
    std::vector<RemoteEntry> listed;
    std::optional<QByteArray> preview;
    // The steps build on each other: F1 must be listed before its preview and download, and the
    // folder made here is the one removed at the end.
    EXPECT_FALSE(failureOf([&] {
        listed = client->list(QStringLiteral("root"));
        preview = client->preview(listed.at(0));
        client->download(listed.at(0), copies.path());
        client->makeFolder(QStringLiteral("Trips"), QStringLiteral("root"));
        client->move(QStringLiteral("F1"), QStringLiteral("root"), QStringLiteral("D1"), QStringLiteral("b.jpg"));
        client->removeIfEmpty(QStringLiteral("MADE-1"));
    }));
    EXPECT_EQ(preview, QByteArray("jpeg"));
    struct Expected {
        QByteArray method;
        QByteArray path;
        nlohmann::json body;
        // True unless a row says otherwise; only the thumbnail row does.
        bool token = true;
    };
    // Both writes ask Graph to fail on a name that is taken and not to rename or replace. Making a
    // folder says so in the body, moving says so in the query.
    const std::vector<Expected> expected {
        {"GET", graphDrive + "/items/root/children?$top=999&$expand=thumbnails", nullptr},
        {"GET", "/thumbnail/F1", nullptr, false},
        {"GET", graphDrive + "/items/F1/content", nullptr},
        {"POST", graphDrive + "/items/root/children", {{"name", "Trips"}, {"folder", nlohmann::json::object()}, {"@microsoft.graph.conflictBehavior", "fail"}}},
        {"PATCH", graphDrive + "/items/F1?@microsoft.graph.conflictBehavior=fail", {{"parentReference", {{"id", "D1"}}}, {"name", "b.jpg"}}},
        {"GET", graphDrive + "/items/MADE-1/children?$top=999&$expand=thumbnails", nullptr},
        {"DELETE", graphDrive + "/items/MADE-1", nullptr},
    };
    const auto calls = server.calls();
    // Stops on a mismatch, since the loop below reads calls at every index of expected.
    ASSERT_EQ(calls.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].path.toStdString());
        EXPECT_EQ(calls[i].method, expected[i].method);
        EXPECT_EQ(calls[i].path, expected[i].path);
        EXPECT_EQ(bodyOf(calls[i]), expected[i].body);
        // Thumbnails are fetched without the account's token.
        EXPECT_EQ(calls[i].headers.contains("authorization"), expected[i].token);
    }
    EXPECT_TRUE(QFile::exists(copies.filePath(QStringLiteral("a.jpg"))));
    EXPECT_EQ(server.find(QStringLiteral("F1"))->parent, QStringLiteral("D1"));
}

TEST_F(OneDriveClient, FollowsNextLinksInOrder)
{
    for (int i = 0; i < 2500; ++i)
        server.items.push_back(graphFile(QStringLiteral("F%1").arg(i), QStringLiteral("%1.txt").arg(i)));
    // 2500 items in pages of 999 come as 999, 999 and 502. The skip tokens count the items already
    // sent, so they are 999 and 1998.
    server.pageSize = 999;
    std::vector<RemoteEntry> listed;
    EXPECT_FALSE(failureOf([&] { listed = client->list(QStringLiteral("root")); }));
    ASSERT_EQ(listed.size(), 2500u);
    // The last item of the first page; together with the last item of all it shows that nothing is
    // lost or doubled where pages meet.
    EXPECT_EQ(listed[998].id, QStringLiteral("F998"));
    EXPECT_EQ(listed[2499].id, QStringLiteral("F2499"));
    const auto calls = server.calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_TRUE(calls[1].path.endsWith("&$skiptoken=999"));
    EXPECT_TRUE(calls[2].path.endsWith("&$skiptoken=1998"));
}

TEST_F(OneDriveClient, RefusesNextLinksElsewhereOrAgain)
{
    // Next links are whole addresses chosen by the server. One that leads to another host must be
    // refused, and so must one that was already followed, as it would never end.
    for (const char* link : {"https://elsewhere.example/v1.0/next", "SELF"}) {
        SCOPED_TRACE(link);
        // The server is shared by both turns, so the count checked at the end has to start from
        // zero.
        server.http.requests.clear();
        // SELF stands for a link back to this server, whose address is known only while the test
        // runs.
        const QString next = QString::fromLatin1(link) == QLatin1String("SELF")
            ? server.address() + QString::fromUtf8(graphDrive) + QStringLiteral("/items/root/children?$skiptoken=1")
            : QString::fromLatin1(link);
        server.intercept = [next](const LoopbackHttpServer::Request& request) -> std::optional<LoopbackHttpServer::Response> {
            if (request.path.contains("/children"))
                return ProviderServer::json({{"value", nlohmann::json::array()}, {"@odata.nextLink", next.toStdString()}});
            return std::nullopt;
        };
        const auto failure = failureOf([&] { client->list(QStringLiteral("root")); });
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->description, QStringLiteral("OneDrive sent something unexpected."));
        // The link to itself may be followed once, giving two requests, before it is seen to
        // repeat. The foreign one needs only the first request.
        EXPECT_LE(server.calls().size(), 2u);
    }
}

TEST_F(OneDriveClient, ReadsDriveItems)
{
    struct Case {
        const char* what;
        nlohmann::json item;
        std::function<void(const std::optional<RemoteEntry>&)> check;
    };
    const std::vector<Case> cases {
        {"a photo", {{"id", "P"}, {"name", "a.jpg"}, {"size", 1234.9}, {"webUrl", "https://onedrive.live.com/?id=P"},
                     {"file", {{"mimeType", "image/jpeg"}, {"hashes", {{"sha1Hash", "ABCDEF"}, {"quickXorHash", "q+/="}}}}},
                     {"photo", {{"takenDateTime", "2023-07-01T09:00:00Z"}}}, {"location", {{"latitude", 10.0}, {"longitude", 20.0}}},
                     {"thumbnails", {{{"large", {{"url", "https://thumbs.example/P"}}}}}}},
         [](const auto& e) {
             ASSERT_TRUE(e);
             // The fraction is cut off, not rounded: 1234.9 becomes 1234. Unlike Google's, sizes
             // here are numbers, and one sent as text gives 0.
             EXPECT_EQ(e->size, 1234);
             // With both hashes present SHA-1 wins, and its hex digits are put in lower case. A
             // quick XOR hash is Base64, where case matters, so the next case expects it
             // unchanged.
             EXPECT_EQ(e->hash, QStringLiteral("sha1:abcdef"));
             EXPECT_EQ(e->mime, QStringLiteral("image/jpeg"));
             EXPECT_EQ(e->thumbnail, QUrl(QStringLiteral("https://thumbs.example/P")));
             EXPECT_TRUE(e->photoDate);
             EXPECT_EQ(e->latitude, 10.0);
             EXPECT_FALSE(e->isLocked);
         }},
        {"only a quick XOR hash", {{"id", "Q"}, {"name", "q"}, {"file", {{"hashes", {{"quickXorHash", "Ab+/="}}}}}},
         [](const auto& e) { EXPECT_EQ(e->hash, QStringLiteral("qx:Ab+/=")); }},
        {"a size as text", {{"id", "S"}, {"name", "s"}, {"size", "12"}}, [](const auto& e) { EXPECT_EQ(e->size, 0); }},
        {"a package", {{"id", "N"}, {"name", "Notebook"}, {"package", {{"type", "oneNote"}}}}, [](const auto& e) { EXPECT_TRUE(e->isFolder); }},
        {"a folder", {{"id", "D"}, {"name", "Trips"}, {"folder", {{"childCount", 3}}}},
         [](const auto& e) {
             // Packages such as notebooks count as folders as well, as the case before this one
             // shows.
             EXPECT_TRUE(e->isFolder);
             EXPECT_FALSE(e->mime);
             EXPECT_FALSE(e->hash);
         }},
        {"someone else's", {{"id", "R"}, {"name", "r"}, {"remoteItem", {{"id", "X"}}}}, [](const auto& e) { EXPECT_TRUE(e->isLocked); }},
        {"no thumbnails", {{"id", "T"}, {"name", "t"}, {"thumbnails", nlohmann::json::array()}}, [](const auto& e) { EXPECT_FALSE(e->thumbnail); }},
        {"no id", {{"name", "t"}}, [](const auto& e) { EXPECT_FALSE(e); }},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        each.check(OneDrive::entry(each.item, QStringLiteral("folder")));
    }
}

// While the real id can't be had, rootID falls back to the alias "root" and raises no error. The
// alias isn't remembered, so the next call asks again; a real id is kept and saves further
// requests.
TEST_F(OneDriveClient, TheRootIDIsAskedUntilKnown)
{
    server.intercept = [](const LoopbackHttpServer::Request& request) -> std::optional<LoopbackHttpServer::Response> {
        // The question mark matters: it matches the request for the root item but not a listing
        // under /root/children.
        if (request.path.contains("/root?"))
            return ProviderServer::error(503);
        return std::nullopt;
    };
    QString first, second, third;
    EXPECT_FALSE(failureOf([&] { first = client->rootID(); }));
    EXPECT_EQ(first, QStringLiteral("root"));
    // From here on the server gives its usual answer.
    server.intercept = {};
    EXPECT_FALSE(failureOf([&] {
        second = client->rootID();
        third = client->rootID();
    }));
    EXPECT_EQ(second, server.rootItemID);
    EXPECT_EQ(third, server.rootItemID);
    EXPECT_EQ(server.calls().size(), 2u); // the failed ask and one that worked
    EXPECT_EQ(server.calls().back().path, graphDrive + "/root?$select=id");
}

TEST_F(OneDriveClient, ProviderRefusalsArriveWithTheirStatus)
{
    // F2 already has the name a.jpg inside D1, which makes the move of F1 below clash.
    server.items = {graphFile(QStringLiteral("F1"), QStringLiteral("a.jpg")), graphFile(QStringLiteral("F2"), QStringLiteral("a.jpg"), QStringLiteral("D1")),
                    servedFolder(QStringLiteral("D1"), QStringLiteral("Trips"), QStringLiteral("root"))};
    server.items[0].preview = "jpeg";
    const auto clash = failureOf([&] { client->move(QStringLiteral("F1"), QStringLiteral("root"), QStringLiteral("D1"), QStringLiteral("a.jpg")); });
    ASSERT_TRUE(clash);
    EXPECT_EQ(clash->status, 409);
    // A refused move leaves the file where it was, and the listing further down relies on this to
    // find F1 in the root.
    EXPECT_EQ(server.find(QStringLiteral("F1"))->parent, QStringLiteral("root"));

    // A thumbnail answered with anything but 200 is no preview.
    RemoteEntry entry;
    // Starts with a value, so that an empty result proves preview() returned nothing.
    std::optional<QByteArray> preview = QByteArray("x");
    server.intercept = [](const LoopbackHttpServer::Request& request) -> std::optional<LoopbackHttpServer::Response> {
        // 204 is a success status but brings no picture. The client must give no preview, and it
        // must not treat this as an error either.
        if (request.path.startsWith("/thumbnail/"))
            return LoopbackHttpServer::Response {204, {}};
        return std::nullopt;
    };
    EXPECT_FALSE(failureOf([&] {
        entry = client->list(QStringLiteral("root")).at(0);
        preview = client->preview(entry);
    }));
    EXPECT_FALSE(preview);
}

} // namespace
