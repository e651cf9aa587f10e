#pragma once

#include "planning/Rule.h"

#include <QString>
#include <QStringList>
#include <vector>

// The user's rules (rules.json) and watched folders (watched.json) in the
// support folder. Nothing is cached: every read goes to the file, every write
// replaces it atomically and announces EventHub::rulesChanged, so every window
// and the sync across machines see the same lists. Main thread for writers.
namespace RuleStore {

// The rules in their saved order; a missing or unreadable file gives none,
// a damaged entry is left out and the others kept.
std::vector<Rule> rules();
void setRules(const std::vector<Rule>& rules);

// Full paths of the watched folders, in the user's order.
QStringList watchedFolders();
void setWatchedFolders(const QStringList& folders);

// Where a rule's folder text puts files when `root` is tidied: "/…" and "~…"
// are absolute wherever the root is; anything else is a folder inside the
// root, planned like a bucket's (so "Invoices / 2024" is root/Invoices/2024).
QString destination(const QString& folder, const QString& root);

QString rulesPath();
QString watchedPath();

// Keeps both lists in memory only (demo runs, tests), or goes back to the files.
void useMemory(bool inMemory);

} // namespace RuleStore
