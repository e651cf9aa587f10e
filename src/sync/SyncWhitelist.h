#pragma once

#include "sync/SyncBody.h"

#include <QSet>
#include <QString>
#include <map>
#include <optional>

// What one synced document must look like: its body's kind and, when given,
// the only keys its entries may carry.
struct SyncRule {
    SyncBody::Kind kind = SyncBody::Kind::list;
    std::optional<QSet<QString>> keys; // none: any key
    int cap = 2000;

    bool operator==(const SyncRule&) const = default;
};

// The documents that may be synced. `check` refuses a document that is not
// listed, has another shape or unlisted keys, or holds a string that looks
// like a key or token, so nothing of that kind leaves this computer. Pure.
struct SyncWhitelist {
    QString space;
    std::map<QString, SyncRule> rules;

    // Throws the first SyncError found; nothing when the document may go.
    void check(const QString& doc, const SyncBody& body) const;
};

namespace SyncScan {
// Whether a text has the form of a key or a token: 32 characters or more of
// hexadecimal digits, or of base64 with digits and both cases; never a path,
// a UUID or a text with a space.
bool looksLikeToken(const QString& text);
} // namespace SyncScan
