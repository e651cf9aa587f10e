/*
 * Stores the rules and the watched folders as two JSON arrays, or in memory_ while that is set.
 * Both setters end in write(), which makes the folder, sets a damaged old file aside, replaces it
 * and then emits rulesChanged. Reading skips entries that do not decode, and read() also tells
 * whether that happened.
 */
#include "planning/RuleStore.h"

#include "core/Bucket.h"
#include "core/EventHub.h"
#include "core/SafeName.h"
#include "core/StoredJson.h"
#include "platform/Path.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <algorithm>

namespace {

Q_LOGGING_CATEGORY(logRules, "com.varnok.tresk.rules")

std::optional<nlohmann::json> readArray(const QString& path)
{
    std::optional<nlohmann::json> json = StoredJson::read(path);
    if (!json || !json->is_array())
        return std::nullopt;
    return json;
}

} // namespace

RuleStore::RuleStore(SupportFolder support)
    : support_(std::move(support))
{
}

bool RuleStore::isWholeElement(const QString& path, const nlohmann::json& element) const
{
    // Only the two list files are passed in, so a path other than rulesPath() means watched
    // folders, whose entries are plain strings.
    return path == rulesPath() ? Rule::fromJson(element).has_value() : element.is_string();
}

// A file that does not read whole (not a list, or an entry that does not
// decode) is kept beside the new one before it is replaced, so whatever the
// user had can still be recovered.
void RuleStore::keepDamaged(const QString& path) const
{
    if (!QFile::exists(path))
        return;
    const std::optional<nlohmann::json> list = readArray(path);
    // An empty array counts as whole, because all_of holds for no elements, and so is replaced
    // without being kept.
    const bool whole = list && std::all_of(list->begin(), list->end(), [&](const nlohmann::json& element) {
        return isWholeElement(path, element);
    });
    if (!whole)
        StoredJson::keepDamaged(path);
}

bool RuleStore::write(const QString& path, const nlohmann::ordered_json& list) const
{
    // A failure here is only logged; the write further down decides the result.
    if (!support_.make())
        qCWarning(logRules) << "could not make the support folder" << support_.path;
    std::string text;
    try {
        // The replace handler puts U+FFFD for invalid UTF-8 instead of throwing. If dump still
        // throws, the text stays empty and the old file is left alone. An empty list dumps as
        // "[]", so it is never taken for that failure.
        text = list.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    } catch (const nlohmann::json::exception&) {
        text.clear();
    }
    bool stored = false;
    if (!text.empty()) {
        // Has to run before the replacement, while the old content is still at this path.
        keepDamaged(path);
        QString why;
        stored = StoredJson::writeWhole(path, QByteArray::fromStdString(text), &why);
        if (!stored)
            qCWarning(logRules) << "could not write" << path << why;
    }
    // Announced even after a failed write: listeners re-read and see the old list.
    Q_EMIT EventHub::shared().rulesChanged();
    return stored;
}

QString RuleStore::rulesPath() const { return support_.file(QStringLiteral("rules.json")); }

QString RuleStore::watchedPath() const { return support_.file(QStringLiteral("watched.json")); }

std::vector<Rule> RuleStore::rules() const { return read().rules; }

RuleStore::Read RuleStore::read() const
{
    if (memory_)
        return {memory_->rules, true};
    Read result;
    const QString path = rulesPath();
    const std::optional<nlohmann::json> list = readArray(path);
    if (!list) {
        // No file is no rules; a file that is there but does not read is damage.
        result.whole = !QFile::exists(path);
        return result;
    }
    for (const nlohmann::json& element : *list) {
        if (std::optional<Rule> rule = Rule::fromJson(element)) {
            result.rules.push_back(*rule);
        } else {
            qCWarning(logRules) << "left out a damaged rule";
            // One bad entry marks the whole read: of three entries with the second damaged, the
            // caller gets two rules, in order, and whole is false.
            result.whole = false;
        }
    }
    return result;
}

bool RuleStore::setRules(const std::vector<Rule>& rules)
{
    if (memory_) {
        memory_->rules = rules;
        Q_EMIT EventHub::shared().rulesChanged();
        return true;
    }
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const Rule& rule : rules)
        list.push_back(rule.toJson());
    return write(rulesPath(), list);
}

QStringList RuleStore::watchedFolders() const
{
    if (memory_)
        return memory_->folders;
    QStringList result;
    const std::optional<nlohmann::json> list = readArray(watchedPath());
    if (!list)
        return result;
    for (const nlohmann::json& element : *list)
        if (element.is_string())
            result << QString::fromStdString(element.get<std::string>());
    return result;
}

void RuleStore::setWatchedFolders(const QStringList& folders)
{
    if (memory_) {
        memory_->folders = folders;
        Q_EMIT EventHub::shared().rulesChanged();
        return;
    }
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const QString& folder : folders)
        list.push_back(folder.toStdString());
    write(watchedPath(), list);
}

QString RuleStore::destination(const QString& folder, const QString& root)
{
    if (folder.startsWith(QLatin1Char('/')))
        return Path::clean(SafeName::withoutControls(folder));
    if (folder.startsWith(QLatin1Char('~'))) {
        const QString rest = SafeName::withoutControls(folder.mid(1));
        // The rest is taken below the current user's home, so "~Tax" means a folder Tax in it, not
        // the home of a user called Tax.
        return Path::clean(QDir::homePath() + QLatin1Char('/') + rest);
    }
    return Bucket::folderFor(folder, root);
}

// Switching to memory starts with two empty lists, even when memory was already in use; switching
// back drops them without writing to the files. Neither emits rulesChanged.
void RuleStore::useMemory(bool inMemory)
{
    if (inMemory)
        memory_ = Memory {};
    else
        memory_.reset();
}
