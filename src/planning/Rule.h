#pragma once

#include <QString>
#include <QUuid>
#include <nlohmann/json.hpp>
#include <optional>

// One of the user's filing rules: a file whose name contains `pattern` (or
// matches it as a wildcard) goes into `folder`.
struct Rule {
    QUuid id = QUuid::createUuid();
    QString pattern;
    // A path starting with "/" or "~", or a folder relative to the tidied
    // folder (" / " between nested levels).
    QString folder;
    bool isEnabled = true;

    // A pattern with "*" or "?" must match the whole name (lower-cased); any
    // other pattern matches a name that contains it, ignoring case and accents.
    // Arabic-Indic and Persian digits count as the Western ones.
    bool matches(const QString& name) const;
    // "pattern" → folder
    QString summary() const;

    // The stored form: keys id (upper-case UUID), pattern, folder, isEnabled.
    nlohmann::ordered_json toJson() const;
    // None when a key is missing or has the wrong type.
    static std::optional<Rule> fromJson(const nlohmann::json& json);

    bool operator==(const Rule&) const = default;
};
