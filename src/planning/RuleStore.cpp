#include "planning/RuleStore.h"

#include "core/AppConfig.h"
#include "core/Bucket.h"
#include "core/EventHub.h"
#include "core/SafeName.h"
#include "core/StoredJson.h"
#include "platform/Path.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QSaveFile>
#include <algorithm>

namespace RuleStore {

namespace {

Q_LOGGING_CATEGORY(logRules, "com.varnok.tresk.rules")

struct Memory {
    std::vector<Rule> rules;
    QStringList folders;
};
std::optional<Memory> memory;

std::optional<nlohmann::json> readArray(const QString& path)
{
    std::optional<nlohmann::json> json = StoredJson::read(path);
    if (!json || !json->is_array())
        return std::nullopt;
    return json;
}

bool isWholeElement(const QString& path, const nlohmann::json& element)
{
    return path == rulesPath() ? Rule::fromJson(element).has_value() : element.is_string();
}

// A file that does not read whole (not a list, or an entry that does not
// decode) is kept beside the new one before it is replaced, so whatever the
// user had can still be recovered.
void keepDamaged(const QString& path)
{
    if (!QFile::exists(path))
        return;
    const std::optional<nlohmann::json> list = readArray(path);
    const bool whole = list && std::all_of(list->begin(), list->end(), [&](const nlohmann::json& element) {
        return isWholeElement(path, element);
    });
    if (!whole)
        StoredJson::keepDamaged(path);
}

void write(const QString& path, const nlohmann::ordered_json& list)
{
    AppConfig::makeSupportFolder();
    std::string text;
    try {
        text = list.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    } catch (const nlohmann::json::exception&) {
        text.clear();
    }
    if (!text.empty()) {
        keepDamaged(path);
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), qint64(text.size())) != qint64(text.size())
            || !file.commit())
            qCWarning(logRules) << "could not write" << path;
    }
    // Announced even after a failed write: listeners re-read and see the old list.
    Q_EMIT EventHub::shared().rulesChanged();
}

} // namespace

QString rulesPath() { return AppConfig::supportFolder() + QStringLiteral("/rules.json"); }

QString watchedPath() { return AppConfig::supportFolder() + QStringLiteral("/watched.json"); }

std::vector<Rule> rules()
{
    if (memory)
        return memory->rules;
    std::vector<Rule> result;
    const std::optional<nlohmann::json> list = readArray(rulesPath());
    if (!list)
        return result;
    for (const nlohmann::json& element : *list) {
        if (std::optional<Rule> rule = Rule::fromJson(element))
            result.push_back(*rule);
        else
            qCWarning(logRules) << "left out a damaged rule";
    }
    return result;
}

void setRules(const std::vector<Rule>& rules)
{
    if (memory) {
        memory->rules = rules;
        Q_EMIT EventHub::shared().rulesChanged();
        return;
    }
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const Rule& rule : rules)
        list.push_back(rule.toJson());
    write(rulesPath(), list);
}

QStringList watchedFolders()
{
    if (memory)
        return memory->folders;
    QStringList result;
    const std::optional<nlohmann::json> list = readArray(watchedPath());
    if (!list)
        return result;
    for (const nlohmann::json& element : *list)
        if (element.is_string())
            result << QString::fromStdString(element.get<std::string>());
    return result;
}

void setWatchedFolders(const QStringList& folders)
{
    if (memory) {
        memory->folders = folders;
        Q_EMIT EventHub::shared().rulesChanged();
        return;
    }
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const QString& folder : folders)
        list.push_back(folder.toStdString());
    write(watchedPath(), list);
}

QString destination(const QString& folder, const QString& root)
{
    if (folder.startsWith(QLatin1Char('/')))
        return Path::clean(SafeName::withoutControls(folder));
    if (folder.startsWith(QLatin1Char('~'))) {
        const QString rest = SafeName::withoutControls(folder.mid(1));
        return Path::clean(QDir::homePath() + QLatin1Char('/') + rest);
    }
    return Bucket::folderFor(folder, root);
}

void useMemory(bool inMemory)
{
    if (inMemory)
        memory = Memory {};
    else
        memory.reset();
}

} // namespace RuleStore
