/*
 * Checks a document's body against the rule listed for its name and throws at the first breach: an
 * unlisted name, then a wrong kind, then an unlisted key, then a text shaped like a key or token.
 * The last test also runs for documents whose rule names no keys. It judges a text by its form
 * alone, through SyncScan::looksLikeToken.
 */
#include "sync/SyncWhitelist.h"

#include "sync/SyncError.h"

#include <algorithm>

namespace {

// The first key of an object value that the rule does not list.
std::optional<QString> unlistedKey(const SyncJSON& value, const QSet<QString>& keys)
{
    for (const QString& key : value.keys())
        if (!keys.contains(key))
            return key;
    return std::nullopt;
}

bool isHex(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

// Takes the standard alphabet and the URL-safe one with hyphen and underscore; the padding sign
// counts wherever it stands.
bool isBase64(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
        || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || c == QLatin1Char('+') || c == QLatin1Char('/') || c == QLatin1Char('=')
        || c == QLatin1Char('_') || c == QLatin1Char('-');
}

// The standard text of a UUID: hexadecimal groups of 8, 4, 4, 4 and 12.
bool isUuidText(const QString& text)
{
    if (text.size() != 36)
        return false;
    for (int i = 0; i < 36; ++i) {
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphen ? text[i] != QLatin1Char('-') : !isHex(text[i]))
            return false;
    }
    return true;
}

} // namespace

void SyncWhitelist::check(const QString& doc, const SyncBody& body) const
{
    const auto rule = rules.find(doc);
    if (rule == rules.end())
        throw SyncError::notListed(doc);
    if (body.kind != rule->second.kind)
        throw SyncError::kindMismatch(SyncBody::rawValue(rule->second.kind), SyncBody::rawValue(body.kind));
    // No set means any key may pass, while an empty set refuses every key.
    if (const std::optional<QSet<QString>>& keys = rule->second.keys) {
        switch (body.kind) {
        case SyncBody::Kind::settings:
            // In settings the entry names themselves are checked; in the two kinds below it is the
            // keys inside each entry's value. A list entry without a value has none to check.
            for (const auto& entry : body.settings)
                if (!keys->contains(entry.first))
                    throw SyncError::keyNotListed(doc, entry.first);
            break;
        case SyncBody::Kind::list:
            for (const auto& entry : body.list)
                if (entry.second.value)
                    if (std::optional<QString> key = unlistedKey(*entry.second.value, *keys))
                        throw SyncError::keyNotListed(doc, *key);
            break;
        case SyncBody::Kind::appendOnly:
            for (const auto& entry : body.items)
                if (std::optional<QString> key = unlistedKey(entry.second.value, *keys))
                    throw SyncError::keyNotListed(doc, *key);
            break;
        default: break;
        }
    }
    // The error carries the text's length, not the text, so the suspect string is not repeated.
    for (const QString& text : body.strings())
        if (SyncScan::looksLikeToken(text))
            throw SyncError::looksLikeToken(doc, text.size());
}

namespace SyncScan {

bool looksLikeToken(const QString& text)
{
    const QString t = text.trimmed();
    if (t.size() < 32)
        return false;
    // A slash is also a base64 character, so paths have to be let through before that test.
    if (t.contains(QLatin1Char(' ')) || t.startsWith(QLatin1String("~/")) || t.startsWith(QLatin1Char('/')))
        return false;
    // Only the hyphenated form is spared: the same 32 digits without hyphens are caught as
    // hexadecimal just below.
    if (isUuidText(t))
        return false;
    if (std::all_of(t.begin(), t.end(), isHex))
        return true;
    if (!std::all_of(t.begin(), t.end(), isBase64))
        return false;
    bool digit = false, upper = false, lower = false;
    for (const QChar c : t) {
        digit |= c >= QLatin1Char('0') && c <= QLatin1Char('9');
        upper |= c >= QLatin1Char('A') && c <= QLatin1Char('Z');
        lower |= c >= QLatin1Char('a') && c <= QLatin1Char('z');
    }
    // Two hyphens or more mark joined words: "Meeting-Notes-2024-Final-Version-03" has 35
    // characters, digits and both cases, yet passes as no token.
    return digit && upper && lower && t.count(QLatin1Char('-')) < 2;
}

} // namespace SyncScan
