/*
 * Checks the address a sign-in opens in the browser, and the random words and PKCE challenge that
 * go into it. The address tests build a request from the fixture's settings and read its query
 * back through itemsOf(), so names, values and order can be compared exactly. The other tests call
 * SignIn directly: one draws thousands of characters to check how evenly they fall, the other
 * compares the challenge with a fixed example and with Qt's own SHA-256. No provider is contacted.
 */
#include "CloudFixture.h"
#include "cloud/SignIn.h"

#include <QCryptographicHash>
#include <QUrlQuery>
#include <map>
#include <set>

namespace {

using SignInAddress = CloudFixture;

// The query as sent: names in order, and each value as the server reads it.
std::vector<std::pair<QString, QString>> itemsOf(const QUrl& url)
{
    std::vector<std::pair<QString, QString>> items;
    // Split while still encoded, so an ampersand inside a value, sent as %26, doesn't cut it in
    // two. Decoding comes afterwards, piece by piece.
    for (const QString& piece : url.query(QUrl::FullyEncoded).split(QLatin1Char('&'))) {
        const qsizetype equals = piece.indexOf(QLatin1Char('='));
        items.emplace_back(piece.left(equals), QUrl::fromPercentEncoding(piece.mid(equals + 1).toLatin1()));
    }
    return items;
}

TEST_F(SignInAddress, QueryInTheDocumentedOrderForEachProvider)
{
    // A fixed port, because it becomes part of the redirect address compared below.
    settings.set(QStringLiteral("config.signInPort"), 50123);
    struct Case {
        CloudProvider provider;
        QString authorize;
        // Empty for Dropbox, where the parameter must be absent altogether and not sent without a
        // value.
        std::optional<QString> scope;
        std::vector<std::pair<QString, QString>> extras;
        QString ending; // exactly as it goes over the wire
    };
    // `ending` checks the raw encoding, which itemsOf() undoes: the spaces in Microsoft's scope
    // must go out as %20, while the colon and slashes in Google's stay as they are.
    const std::vector<Case> cases {
        {CloudProvider::google, QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth"),
         QStringLiteral("https://www.googleapis.com/auth/drive"),
         {{QStringLiteral("access_type"), QStringLiteral("offline")}, {QStringLiteral("prompt"), QStringLiteral("consent")}},
         QStringLiteral("scope=https://www.googleapis.com/auth/drive&access_type=offline&prompt=consent")},
        {CloudProvider::microsoft, QStringLiteral("https://login.microsoftonline.com/common/oauth2/v2.0/authorize"),
         QStringLiteral("Files.ReadWrite User.Read offline_access"),
         {{QStringLiteral("prompt"), QStringLiteral("select_account")}},
         QStringLiteral("scope=Files.ReadWrite%20User.Read%20offline_access&prompt=select_account")},
        {CloudProvider::dropbox, QStringLiteral("https://www.dropbox.com/oauth2/authorize"), std::nullopt,
         {{QStringLiteral("token_access_type"), QStringLiteral("offline")}},
         QStringLiteral("code_challenge_method=S256&token_access_type=offline")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.provider.rawValue().toStdString());
        const SignIn::Request request = SignIn::request(c.provider);
        EXPECT_EQ(request.url.toString(QUrl::RemoveQuery), c.authorize);
        EXPECT_TRUE(request.url.toString(QUrl::FullyEncoded).endsWith(c.ending)) << request.url.toString(QUrl::FullyEncoded).toStdString();
        // State and verifier are new for each request, so they are taken from the request itself,
        // and the challenge is worked out again from that verifier.
        std::vector<std::pair<QString, QString>> expected {
            {QStringLiteral("client_id"), c.provider.clientID()},
            {QStringLiteral("redirect_uri"), QStringLiteral("http://localhost:50123/callback")},
            {QStringLiteral("response_type"), QStringLiteral("code")},
            {QStringLiteral("state"), request.state},
            {QStringLiteral("code_challenge"), SignIn::challenge(request.verifier)},
            {QStringLiteral("code_challenge_method"), QStringLiteral("S256")},
        };
        if (c.scope)
            expected.emplace_back(QStringLiteral("scope"), *c.scope);
        expected.insert(expected.end(), c.extras.begin(), c.extras.end());
        EXPECT_EQ(itemsOf(request.url), expected);
    }
}

TEST_F(SignInAddress, AClientIdIsSentAsWrittenEvenWithPlusAndSpace)
{
    settings.setString(QStringLiteral("config.dropboxAppKey"), QStringLiteral("a+b c&d"));
    const auto items = itemsOf(SignIn::request(CloudProvider::dropbox).url);
    EXPECT_EQ(items.front().second, QStringLiteral("a+b c&d"));
    // Six common parameters and Dropbox's `token_access_type`, with no scope. An ampersand sent
    // bare would split the client id and make eight.
    EXPECT_EQ(items.size(), 7u);
}

TEST(SignInWords, VerifiersAndStatesAreFreshAndUniformOverTheAlphabet)
{
    const QString alphabet = QString::fromLatin1(SignIn::alphabet);
    ASSERT_EQ(alphabet.size(), 66);
    std::map<QChar, int> counts;
    std::set<QString> seen;
    const int draws = 2000;
    for (int i = 0; i < draws; ++i) {
        const SignIn::Request request = SignIn::request(CloudProvider::google);
        ASSERT_EQ(request.verifier.size(), 48);
        ASSERT_EQ(request.state.size(), 16);
        // Both kinds of word share one set, so a repeat among the 4,000 fails.
        EXPECT_TRUE(seen.insert(request.verifier).second);
        EXPECT_TRUE(seen.insert(request.state).second);
        for (const QChar c : request.verifier + request.state) {
            ASSERT_TRUE(alphabet.contains(c)) << QString(c).toStdString();
            ++counts[c];
        }
    }
    // 128,000 draws: about 1,939 of each character. Rejection sampling keeps
    // every one near that; a plain "byte % 66" would give the first 58 about
    // 2,000 and the last 8 about 1,500.
    ASSERT_EQ(counts.size(), 66u);
    // Chance moves a count by about 44 either way, so the limits lie more than five times that
    // from 1,939. With a plain remainder it is the last 8 characters, near 1,500, that would fall
    // outside.
    for (const auto& [c, count] : counts)
        EXPECT_TRUE(count > 1700 && count < 2180) << QString(c).toStdString() << " came up " << count << " times";
}

TEST(SignInWords, ChallengeIsTheUnpaddedBase64UrlOfTheVerifiersSha256)
{
    // Worked out independently of the program's cryptography library.
    EXPECT_EQ(SignIn::challenge(QStringLiteral("dBjftJeZ4CVP-mJ92K1qOiJLaBuRvzb7-vWk3-LDCTg")),
              QStringLiteral("x_N639N-X_4Wsp6E4WlBPi8O8fLVjXO8IlGMgolnL1c"));
    for (int i = 0; i < 50; ++i) {
        const QString verifier = SignIn::randomWord(48);
        QString expected = QString::fromLatin1(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256).toBase64());
        // Turns plain Base64 into the URL form. A SHA-256 hash has 32 bytes, which give 44
        // characters with one `=` at the end, so 43 remain.
        expected.replace(QLatin1Char('+'), QLatin1Char('-')).replace(QLatin1Char('/'), QLatin1Char('_')).remove(QLatin1Char('='));
        EXPECT_EQ(SignIn::challenge(verifier), expected);
        EXPECT_EQ(expected.size(), 43);
    }
}

} // namespace
