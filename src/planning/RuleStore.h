#pragma once

#include "core/SupportFolder.h"
#include "planning/Rule.h"

#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

// The user's rules (rules.json) and watched folders (watched.json) in a
// support folder. Nothing is cached: every read goes to the file, every write
// replaces it atomically and announces EventHub::rulesChanged, so every window
// and every store over the same folder see the same lists. Main thread for
// writers.
class RuleStore {
public:
    explicit RuleStore(SupportFolder support);

    // The rules in their saved order; a missing or unreadable file gives none,
    // a damaged entry is left out and the others kept.
    std::vector<Rule> rules() const;
    // What rules() gives, and whether that is every rule the file holds: a
    // file that cannot be read, is not a list or has an entry that does not
    // decode is not whole, so a caller never takes the rules it lost as removed.
    struct Read {
        std::vector<Rule> rules;
        bool whole = true;
    };
    Read read() const;
    // False when the file could not be written and still holds the old list.
    bool setRules(const std::vector<Rule>& rules);

    // Full paths of the watched folders, in the user's order.
    QStringList watchedFolders() const;
    void setWatchedFolders(const QStringList& folders);

    // Where a rule's folder text puts files when `root` is tidied: "/…" and "~…"
    // are absolute wherever the root is; anything else is a folder inside the
    // root, planned like a bucket's (so "Invoices / 2024" is root/Invoices/2024).
    static QString destination(const QString& folder, const QString& root);

    QString rulesPath() const;
    QString watchedPath() const;

    // Keeps both lists of this store in memory only, or goes back to the files.
    void useMemory(bool inMemory);

private:
    struct Memory {
        std::vector<Rule> rules;
        QStringList folders;
    };
    bool isWholeElement(const QString& path, const nlohmann::json& element) const;
    void keepDamaged(const QString& path) const;
    bool write(const QString& path, const nlohmann::ordered_json& list) const;

    SupportFolder support_;
    std::optional<Memory> memory_;
};
