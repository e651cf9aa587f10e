/*
 * Drives VaultAPI against FakeMakerService and checks both sides: the result or VaultError the
 * caller gets, and the requests the fake recorded. The calls run inside offThread, except in the
 * one test that shows a direct call is refused. A test first sets the fake's switches (a canned
 * response, a cut transfer, an upload status), then calls, then compares. Errors fall into two
 * kinds here: `server`, with a status and a message, where 0 stands for a failure not reported
 * under an HTTP status, and `unreachable`, for transfers that brought no usable answer.
 */
#include "common/FakeMakerService.h"
#include "common/LoopbackHttpServer.h"
#include "common/TestSupport.h"
#include "securerecords/VaultTesting.h"
#include "platform/PrivateFolder.h"
#include "securerecords/VaultAPI.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using nlohmann::json;
using VaultTesting::offThread;
using VaultTesting::scratchFiles;

namespace {

// Expected for a 503 whatever it says, and for a 404 that brings no error text.
const QString comingSoon = QStringLiteral("Varnok Cofra is coming soon.");
// Expected for the other refused statuses when the answer holds no error text.
const QString wentWrong = QStringLiteral("Something went wrong. Try again.");
// Goes with status 0 when an address or a ticket is turned down before anything is sent.
const QString badAnswer = QStringLiteral("Bad answer.");

// Passing std::nullopt as the token gives a client that sends no Authorization header.
VaultAPI clientOf(const FakeMakerService& fake, std::optional<QString> token = QStringLiteral("test-token"))
{
    return VaultAPI(QUrl(fake.address()), QStringLiteral("tresk"), std::move(token));
}


} // namespace

TEST(VaultAPI, StatusesBecomeTheServiceWordsOrTheAnswer)
{
    // Only 200 counts as success, so 201, 204 and an unfollowed 302 are errors. With 200 the body
    // is never a reason to fail: an object is handed over even if it has an "error" field, and
    // anything else becomes an empty object.
    struct Case {
        const char* name;
        FakeMakerService::Response response;
        std::optional<VaultError> error; // none: success with `answer`
        // The default is what a 200 without a JSON object has to produce.
        json answer = json::object();
    };
    // Compare the two refusals that bring a text: a 404 passes its "error" on, while a 503 hides
    // it behind the fixed words. An "error" that is a number counts as no text, so that 400 gets
    // the general message.
    const std::vector<Case> cases {
        {"200 empty", FakeMakerService::text(200, ""), std::nullopt},
        {"200 array", FakeMakerService::text(200, "[1,2]"), std::nullopt},
        {"200 not json", FakeMakerService::text(200, "<html>"), std::nullopt},
        {"200 with error", FakeMakerService::status(200, {{"error", "odd"}, {"n", 1}}), std::nullopt, {{"error", "odd"}, {"n", 1}}},
        {"404 with error", FakeMakerService::status(404, {{"error", "Gone."}}), VaultError::server(404, QStringLiteral("Gone."))},
        {"404 empty", FakeMakerService::text(404, ""), VaultError::server(404, comingSoon)},
        {"404 without error", FakeMakerService::status(404, {{"other", 1}}), VaultError::server(404, comingSoon)},
        {"503 with error", FakeMakerService::status(503, {{"error", "down"}}), VaultError::server(503, comingSoon)},
        {"400 numeric error", FakeMakerService::status(400, {{"error", 5}}), VaultError::server(400, wentWrong)},
        {"401", FakeMakerService::status(401, {{"error", "Sign in again."}}), VaultError::server(401, QStringLiteral("Sign in again."))},
        {"409", FakeMakerService::status(409, {{"error", "Changed elsewhere."}}), VaultError::server(409, QStringLiteral("Changed elsewhere."))},
        {"500 not json", FakeMakerService::text(500, "oops"), VaultError::server(500, wentWrong)},
        {"201", FakeMakerService::status(201), VaultError::server(201, wentWrong)},
        {"204", FakeMakerService::text(204, ""), VaultError::server(204, wentWrong)},
        {"302", FakeMakerService::Response {302, "", "text/plain", {{"Location", "https://elsewhere.example/"}}},
         VaultError::server(302, wentWrong)},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        FakeMakerService fake;
        fake.refuse[QStringLiteral("me")] = each.response;
        const VaultAPI api = clientOf(fake);
        const auto result = offThread([&] { return api.call(QStringLiteral("me")); });
        if (each.error) {
            ASSERT_FALSE(result.ok());
            EXPECT_EQ(result.error(), *each.error);
            // A server error describes itself by its message alone, unlike an unreachable one,
            // which wraps the reason in a sentence.
            EXPECT_EQ(result.error().description(), each.error->message);
        } else {
            ASSERT_TRUE(result.ok()) << result.error().description().toStdString();
            EXPECT_EQ(result.value(), each.answer);
        }
    }
}

TEST(VaultAPI, EveryActionIsOneJsonPostWithTheClientsAppAndToken)
{
    FakeMakerService fake;
    const VaultAPI api = clientOf(fake);
    // "app" and "from" are passed with foreign values to show that the client's own replace them.
    // "since" is not the client's and must arrive unchanged.
    const auto answer = offThread([&] {
        return api.call(QStringLiteral("items"), {{"app", "other"}, {"from", "someone"}, {"since", "7"}});
    });
    ASSERT_TRUE(answer.ok());
    ASSERT_EQ(fake.requests().size(), 1u);
    const auto& sent = fake.requests().front();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.path, "/api/cofra/items");
    EXPECT_EQ(sent.headers.value("content-type"), "application/json");
    EXPECT_EQ(sent.headers.value("authorization"), "Bearer test-token");
    EXPECT_FALSE(sent.headers.contains("cookie"));
    EXPECT_EQ(json::parse(sent.body.toStdString()), (json {{"app", "cofra"}, {"from", "tresk"}, {"since", "7"}}));

    // The fake has to stop expecting a token before a client without one can get a good answer.
    fake.token.clear();
    const VaultAPI anonymous = clientOf(fake, std::nullopt);
    ASSERT_TRUE(offThread([&] { return anonymous.call(QStringLiteral("me")); }).ok());
    EXPECT_FALSE(fake.requests().back().headers.contains("authorization"));
}

TEST(VaultAPI, NoAnswerIsUnreachableWithTheTransfersWords)
{
    FakeMakerService fake;
    fake.cutActions = true;
    const VaultAPI api = clientOf(fake);
    const auto cut = offThread([&] { return api.call(QStringLiteral("me")); });
    ASSERT_FALSE(cut.ok());
    EXPECT_EQ(cut.error().kind, VaultError::Case::unreachable);
    // Only the start and the end are compared, which leaves the error number and its wording open.
    EXPECT_TRUE(cut.error().description().startsWith(QStringLiteral("Varnok Cofra can't be reached (QNetworkReply ")))
        << cut.error().description().toStdString();
    EXPECT_TRUE(cut.error().description().endsWith(QStringLiteral("). Check your connection and try again.")));

    fake.cutActions = false;
    // The status is 200, yet a body 1024 bytes over the limit is treated as no answer, not as an
    // empty object.
    fake.refuse[QStringLiteral("me")] = FakeMakerService::text(200, QByteArray(VaultAPI::largestAnswer + 1024, ' '));
    const auto huge = offThread([&] { return api.call(QStringLiteral("me")); });
    ASSERT_FALSE(huge.ok());
    EXPECT_EQ(huge.error().kind, VaultError::Case::unreachable);

    quint16 closedPort = 0;
    {
        // Listens just long enough to learn a port number. The server is gone at the end of the
        // block, so the connection below is refused.
        LoopbackHttpServer gone;
        closedPort = gone.port();
    }
    const VaultAPI nowhere(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(closedPort)), QStringLiteral("tresk"));
    const auto refused = offThread([&] { return nowhere.call(QStringLiteral("me")); });
    ASSERT_FALSE(refused.ok());
    // 1 is the value of QNetworkReply::ConnectionRefusedError.
    EXPECT_EQ(refused.error(), VaultError::unreachable(QStringLiteral("QNetworkReply 1, Connection refused")));
}

TEST(VaultAPI, NothingGoesToAnAddressThatIsNeitherHttpsNorThisMachine)
{
    const VaultAPI remote(QUrl(QStringLiteral("http://example.com")), QStringLiteral("tresk"), QStringLiteral("t"));
    const auto result = offThread([&] { return remote.call(QStringLiteral("me")); });
    EXPECT_EQ(result.error(), VaultError::server(0, badAnswer));
    // https is accepted for a remote host, plain http only for the loopback addresses.
    for (const char* address : {"https://example.com/x", "http://127.0.0.1:9/x", "http://[::1]:9/x"})
        EXPECT_TRUE(VaultAPI::isSafeAddress(QUrl(QString::fromLatin1(address)))) << address;
    for (const char* address : {"http://example.com/x", "file:///etc/passwd", "qrc:/x", "ftp://127.0.0.1/x", "", "https:///x"})
        EXPECT_FALSE(VaultAPI::isSafeAddress(QUrl(QString::fromLatin1(address)))) << address;
}

TEST(VaultAPI, TheWindowsThreadSendsNothing)
{
    FakeMakerService fake;
    const VaultAPI api = clientOf(fake);
    // Called directly and not through offThread. It must come back with an error instead of
    // waiting on this thread, and the fake must see no request.
    const auto result = api.call(QStringLiteral("me"));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind, VaultError::Case::unreachable);
    EXPECT_TRUE(fake.requests().empty());
}

TEST(VaultAPI, UploadsFollowTheTicketAndRefuseBadOnes)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("blob"));
    ASSERT_TRUE(TestSupport::writeFile(file, QByteArray(70000, 'x')));
    FakeMakerService fake;
    const VaultAPI api = clientOf(fake);
    const std::string upload = (fake.address() + QStringLiteral("/upload/one")).toStdString();

    // Without a "method" the ticket means PUT. The ticket's headers go along, but the client's
    // token does not, although the address here is the service's own.
    ASSERT_TRUE(offThread([&] { return api.upload(file, {{"url", upload}, {"headers", {{"x-kind", "locked"}}}}); }).ok());
    ASSERT_EQ(fake.requests().size(), 1u);
    EXPECT_EQ(fake.requests().back().method, "PUT");
    EXPECT_EQ(fake.requests().back().headers.value("x-kind"), "locked");
    EXPECT_FALSE(fake.requests().back().headers.contains("authorization"));
    EXPECT_EQ(fake.blobs["one"], QByteArray(70000, 'x'));

    ASSERT_TRUE(offThread([&] { return api.upload(file, {{"url", upload}, {"method", "POST"}}); }).ok());
    EXPECT_EQ(fake.requests().back().method, "POST");

    struct Bad {
        const char* name;
        json ticket;
    };
    // The tickets fail by address, by type or by text that would change the request itself: the
    // line break would turn one header into two, and "PUT /x" would put a second word into the
    // request line.
    const std::vector<Bad> bad {
        {"no url", {{"method", "PUT"}}},
        {"url not text", {{"url", 5}}},
        {"file", {{"url", "file:///etc/hostname"}}},
        {"qrc", {{"url", "qrc:/x"}}},
        {"remote http", {{"url", "http://example.com/up"}}},
        {"header line break", {{"url", upload}, {"headers", {{"x-a", "1\r\nx-b: 2"}}}}},
        {"odd method", {{"url", upload}, {"method", "PUT /x"}}},
        {"empty", json::object()},
    };
    // Counted beforehand, so that the comparison after the loop shows no bad ticket caused a
    // request.
    const size_t before = fake.requests().size();
    for (const Bad& each : bad) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(offThread([&] { return api.upload(file, each.ticket); }).error(), VaultError::server(0, badAnswer));
    }
    EXPECT_EQ(fake.requests().size(), before);

    // Uploads accept 200 alone. The real status is not passed on: all three give status 0 and the
    // same words.
    for (int status : {201, 204, 500}) {
        fake.uploadStatus = status;
        EXPECT_EQ(offThread([&] { return api.upload(file, {{"url", upload}}); }).error(),
                  VaultError::server(0, QStringLiteral("The upload didn't finish. Try again.")))
            << status;
    }
    // Back to 200, so that the cut transfer is the only thing that can fail the next upload.
    fake.uploadStatus = 200;
    fake.cutUploads = true;
    EXPECT_EQ(offThread([&] { return api.upload(file, {{"url", upload}}); }).error().kind, VaultError::Case::unreachable);
}

TEST(VaultAPI, DownloadsLandInNewPrivateScratchFilesAndNothingIsLeftOfAFailedOne)
{
    FakeMakerService fake;
    fake.blobs["a"] = QByteArray(300000, 'a');
    const VaultAPI api = clientOf(fake);
    const QString address = fake.address() + QStringLiteral("/blob/a");

    const auto first = offThread([&] { return api.download(address); });
    // The second argument is the largest size allowed, and it is inclusive: 300000 bytes pass a
    // limit of 300000 and fail one of 299999 further down.
    const auto second = offThread([&] { return api.download(address, 300000); });
    ASSERT_TRUE(first.ok()) << first.error().description().toStdString();
    ASSERT_TRUE(second.ok()) << second.error().description().toStdString();
    EXPECT_NE(first.value(), second.value());
    EXPECT_TRUE(QFileInfo(first.value()).fileName().startsWith(QStringLiteral("varnok-cofra-")));
    EXPECT_EQ(QFileInfo(first.value()).absolutePath(), *PrivateFolder::scratch());
    // In Qt's permission flags 0x0077 covers read, write and execute for the group and for others,
    // so only the owner may have access.
    EXPECT_EQ(QFile(first.value()).permissions() & 0x0077, 0);
    EXPECT_EQ(TestSupport::readFile(second.value()), fake.blobs["a"]);
    // The test owns the finished downloads. Were they left here, the check for leftovers at the
    // end would find them.
    QFile::remove(first.value());
    QFile::remove(second.value());

    const QString unfinished = QStringLiteral("The download didn't finish. Try again.");
    EXPECT_EQ(offThread([&] { return api.download(QString()); }).error(), VaultError::server(0, badAnswer));
    EXPECT_EQ(offThread([&] { return api.download(QStringLiteral("file:///etc/hostname")); }).error(),
              VaultError::server(0, badAnswer));
    // The address is acceptable but has no blob behind it. The caller gets the general download
    // message with status 0, not the service's own status.
    EXPECT_EQ(offThread([&] { return api.download(fake.address() + QStringLiteral("/blob/none")); }).error(),
              VaultError::server(0, unfinished));
    EXPECT_EQ(offThread([&] { return api.download(address, 299999); }).error(), VaultError::server(0, unfinished));
    fake.cutDownloads = true;
    const auto cut = offThread([&] { return api.download(address); });
    // The message is built only when the check fails, that is when the download succeeded, so
    // value() may be read there.
    ASSERT_FALSE(cut.ok()) << QFileInfo(cut.value()).size() << " requests " << fake.requests().size();
    EXPECT_EQ(cut.error().kind, VaultError::Case::unreachable);
    // Covers every failed download above, including the one over its limit and the one cut during
    // the transfer.
    EXPECT_TRUE(scratchFiles().isEmpty()) << scratchFiles().join(QLatin1Char(' ')).toStdString();
}
