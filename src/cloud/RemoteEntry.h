#pragma once

#include <QDateTime>
#include <QString>
#include <QUrl>
#include <nlohmann/json.hpp>
#include <optional>

// One remote file or folder, as every provider's client fills it in.
struct RemoteEntry {
    QString id;     // a file id, or for Dropbox the item's display path
    QString name;   // as the provider shows it, extension included
    QString parent; // the folder it was listed from or made in; empty for a root
    bool isFolder = false;
    qint64 size = 0; // bytes as reported; 0 when the provider reports none
    std::optional<QDateTime> created;
    std::optional<QDateTime> modified;
    std::optional<QString> mime;
    // A content fingerprint with its scheme: "md5:", "sha1:", "qx:" or "dbx:".
    std::optional<QString> hash;
    std::optional<QUrl> thumbnail;
    std::optional<QDateTime> photoDate;
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<QUrl> web;
    // Someone else's, or not movable by this user: tidying leaves it alone.
    bool isLocked = false;

    bool operator==(const RemoteEntry&) const = default;

    // Keys named like the fields; dates as ISO 8601 UTC with milliseconds;
    // absent values left out.
    nlohmann::json toJson() const;
    // None when a required key is missing or of the wrong type.
    static std::optional<RemoteEntry> fromJson(const nlohmann::json& json);
};
