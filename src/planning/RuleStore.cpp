#include "planning/RuleStore.h"

#include "core/AppConfig.h"
#include "core/Bucket.h"
#include "core/EventHub.h"
#include "core/SafeName.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QSaveFile>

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
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    nlohmann::json json = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
    if (json.is_discarded() || !json.is_array())
        return std::nullopt;
    return json;
}

// A file that does not read as a list at all is kept beside the new one the
// first time it is replaced, so whatever the user had can still be recovered.
void keepDamaged(const QString& path)
{
    if (!QFile::exists(path) || readArray(path))
        return;
    const QString copy = path + QStringLiteral(".damaged");
    QFile::remove(copy);
    if (QFile::copy(path, copy))
        qCWarning(logRules) << "kept the unreadable" << path << "as" << copy;
}

void write(const QString& path, const nlohmann::ordered_json& list)
{
    QDir().mkpath(AppConfig::supportFolder());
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
        return QDir::cleanPath(SafeName::withoutControls(folder));
    if (folder.startsWith(QLatin1Char('~'))) {
        const QString rest = SafeName::withoutControls(folder.mid(1));
        return QDir::cleanPath(QDir::homePath() + QLatin1Char('/') + rest);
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
