/*
 * Tests the gate that a document passes before it is sent: a whitelist of document names, each
 * with a rule for its kind and its allowed keys, followed by a scan for texts that look like
 * secrets. A refusal is thrown as a SyncError, and the helper turns it into an optional so that
 * cases can sit in one table. The scan is then tested by itself on single texts.
 */
#include "sync/SyncError.h"
#include "sync/SyncWhitelist.h"

#include <gtest/gtest.h>

namespace {

// Lower case, upper case and digits mixed, without separators. The token cases cut, pad and split
// it to find where the scan changes its answer.
const QString mixed40 = QStringLiteral("aB3dE5fG7hJ9kL1mN3pQ5rS7tU9vW1xY3zA5bC7x"); // 40 characters

// One entry only. An empty optional makes an item without a value, which leaves just the key to be
// checked.
SyncBody listWith(const QString& key, std::optional<SyncJSON> value)
{
    SyncBody body;
    body.kind = SyncBody::Kind::list;
    body.list.emplace(key, SyncItem {std::move(value), 1, QStringLiteral("d")});
    return body;
}

SyncJSON objectOf(std::initializer_list<std::pair<const char*, SyncJSON>> pairs)
{
    SyncJSON::Object object;
    for (const auto& [key, value] : pairs)
        object.emplace(QString::fromUtf8(key), value);
    return SyncJSON(object);
}

// Empty means that the body passed.
std::optional<SyncError> refusal(const SyncWhitelist& list, const QString& doc, const SyncBody& body)
{
    try {
        list.check(doc, body);
        return std::nullopt;
    } catch (const SyncError& error) {
        return error;
    }
}

} // namespace

TEST(SyncWhitelist, ChecksNameKindKeysAndTokens)
{
    // No key set and an empty one are opposites: "free" allows any key, while "none" allows no key
    // at all.
    const SyncWhitelist list {QStringLiteral("tresk"),
        {{QStringLiteral("rules"), SyncRule {SyncBody::Kind::list, QSet<QString> {"folder", "pattern", "enabled"}}},
            {QStringLiteral("free"), SyncRule {SyncBody::Kind::list, std::nullopt}},
            {QStringLiteral("none"), SyncRule {SyncBody::Kind::list, QSet<QString> {}}},
            {QStringLiteral("prefs"), SyncRule {SyncBody::Kind::settings, QSet<QString> {"look"}}}}};
    SyncBody settings;
    settings.kind = SyncBody::Kind::settings;
    // Wrong in two ways, with an unlisted key and a value that looks like a token, to show which
    // check speaks first.
    settings.settings.emplace(QStringLiteral("secret"), SyncStamped {SyncJSON(mixed40), 1, QStringLiteral("d")});

    struct Case {
        const char* doc;
        SyncBody body;
        std::optional<SyncError> expected;
    };
    // The checks run in the order name, kind, keys, token. "macs" carries a token but is refused
    // for its name, and the settings body is refused for its kind under "rules" and for its key
    // under "prefs". In a list the tested keys are those inside each item's object, so the item
    // key "k" needs no listing. The reported length 43 includes the two spaces and the newline
    // around the 40 characters.
    const Case cases[] = {
        {"macs", listWith(QStringLiteral("k"), SyncJSON(mixed40)), SyncError::notListed(QStringLiteral("macs"))},
        {"rules", settings, SyncError::kindMismatch(QStringLiteral("list"), QStringLiteral("settings"))},
        {"prefs", settings, SyncError::keyNotListed(QStringLiteral("prefs"), QStringLiteral("secret"))},
        {"rules", listWith(QStringLiteral("k"), objectOf({{"folder", SyncJSON(QStringLiteral("~/Bills"))}, {"colour", SyncJSON(1.0)}})),
            SyncError::keyNotListed(QStringLiteral("rules"), QStringLiteral("colour"))},
        {"rules", listWith(QStringLiteral("k"), objectOf({{"folder", objectOf({{"deeper", SyncJSON(1.0)}})}})), std::nullopt}, // first level only
        {"rules", listWith(QStringLiteral("k"), SyncJSON(QStringLiteral("not an object"))), std::nullopt},
        {"none", listWith(QStringLiteral("k"), std::nullopt), std::nullopt}, // no value: no key test, even with no keys allowed
        {"none", listWith(QStringLiteral("k"), objectOf({{"a", SyncJSON(1.0)}})), SyncError::keyNotListed(QStringLiteral("none"), QStringLiteral("a"))},
        {"free", listWith(QStringLiteral("k"), objectOf({{"anything", SyncJSON(1.0)}})), std::nullopt},
        {"free", listWith(QStringLiteral("k"), objectOf({{"note", SyncJSON(QStringLiteral("  ") + mixed40 + QStringLiteral("\n"))}})),
            SyncError::looksLikeToken(QStringLiteral("free"), 43)},
        {"free", listWith(mixed40, std::nullopt), SyncError::looksLikeToken(QStringLiteral("free"), 40)}, // a key counts too
    };
    for (const Case& c : cases)
        EXPECT_EQ(refusal(list, QString::fromUtf8(c.doc), c.body), c.expected) << c.doc;
    // The sentence names the document but neither the text nor its length, so the suspected secret
    // isn't shown.
    EXPECT_EQ(SyncError::looksLikeToken(QStringLiteral("rules"), 40).description(),
        QStringLiteral("Something in rules looks like a key or token, so nothing was sent."));
}

TEST(SyncWhitelist, WhatLooksLikeAToken)
{
    // 31 mixed characters pass, while 32 hexadecimal digits are refused in either case. Spaces
    // around a text are ignored, but one inside it rules a token out, as do a leading "/" or "~/",
    // a dot or a letter beyond ASCII. One hyphen between two halves of 20 is still a token; two
    // hyphens are not. The 40 characters without upper case pass because they go beyond
    // hexadecimal letters.
    const std::pair<QString, bool> cases[] = {
        {mixed40.left(31), false},
        {QString(32, QLatin1Char('a')), true},                             // 32 hexadecimal digits
        {QStringLiteral("0123456789ABCDEF0123456789ABCDEF"), true},
        {QString(32, QLatin1Char('7')), true},
        {mixed40, true},
        {QStringLiteral("  ") + mixed40 + QStringLiteral("\n"), true},
        {QStringLiteral("6e06d264-35a6-4ab1-9c6f-0bebe4096ab1"), false},   // a UUID
        {QStringLiteral("6E06D264-35A6-4AB1-9C6F-0BEBE4096AB1"), false},
        {QStringLiteral("~/") + mixed40, false},
        {QStringLiteral("/") + mixed40, false},
        {mixed40.left(20) + QStringLiteral(" ") + mixed40.mid(20), false},
        {QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789abcd"), false}, // no upper case, not hexadecimal
        {mixed40.left(20) + QStringLiteral("-") + mixed40.mid(20, 10) + QStringLiteral("-") + mixed40.mid(30), false},
        {mixed40.left(20) + QStringLiteral("-") + mixed40.mid(20), true},
        {mixed40 + QStringLiteral("."), false},
        {mixed40 + QStringLiteral("ب"), false},
    };
    for (const auto& [text, token] : cases)
        EXPECT_EQ(SyncScan::looksLikeToken(text), token) << text.toStdString();
}
