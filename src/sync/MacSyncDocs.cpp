/*
 * Builds the "macs" and "rules" lists that sync compares and merges, and reads them back into
 * summaries and rules. On the way out, fresh local data is laid against the previous copy, and an
 * entry's stamp is renewed only when its content differs. On the way back, entries are decoded one
 * by one, and those that do not decode are left out. The caller must keep each built document as
 * the next shadow, because unchanged stamps and tombstones live on only there. MacSyncBox does so
 * under its lock.
 */
#include "sync/MacSyncDocs.h"

#include "sync/SyncCoding.h"

#include <QSet>
#include <algorithm>

namespace {

// The time of a summary is no change in itself, so it is dropped before comparing. A value that is
// not an object becomes an empty one.
SyncJSON withoutUpdated(const SyncJSON& value)
{
    SyncJSON::Object object = value.object().value_or(SyncJSON::Object {});
    object.erase(QStringLiteral("updated"));
    return object;
}

// A missing document or one of another kind gives an empty list, so the builders start afresh
// instead of failing.
std::map<QString, SyncItem> listOf(const std::optional<SyncBody>& body)
{
    if (body && body->kind == SyncBody::Kind::list)
        return body->list;
    return {};
}

SyncBody listBody(std::map<QString, SyncItem> items)
{
    SyncBody body;
    body.kind = SyncBody::Kind::list;
    body.list = std::move(items);
    return body;
}

// Only the 36-character form names a rule, whatever the case of its digits.
std::optional<QUuid> uuidOf(const QString& key)
{
    if (key.size() != 36)
        return std::nullopt;
    const QUuid id = QUuid::fromString(key);
    // QUuid::fromString gives a null id for text it cannot parse, so null is accepted only when
    // the key spells out that id.
    if (id.isNull() && key != QStringLiteral("00000000-0000-0000-0000-000000000000"))
        return std::nullopt;
    return id;
}

std::optional<Rule> decodeRule(const QString& key, const SyncItem& item)
{
    if (item.deleted || !item.value)
        return std::nullopt;
    const std::optional<SyncJSON::Object> object = item.value->object();
    const std::optional<QUuid> id = uuidOf(key);
    if (!object || !id)
        return std::nullopt;
    const auto text = [&](const char* name) {
        const auto it = object->find(QString::fromLatin1(name));
        return it == object->end() ? QString() : it->second.string().value_or(QString());
    };
    Rule rule;
    rule.id = *id;
    rule.pattern = text("pattern");
    rule.folder = text("folder");
    const auto enabled = object->find(QStringLiteral("enabled"));
    // A missing or non-boolean "enabled" leaves the rule on; missing texts above become empty.
    rule.isEnabled = enabled == object->end() ? true : enabled->second.boolean().value_or(true);
    return rule;
}

} // namespace

namespace MacSyncDocs {

const SyncWhitelist& whitelist()
{
    static const SyncWhitelist list = [] {
        const QStringList macKeys = MacSummary::keys();
        const SyncRule macRule {SyncBody::Kind::list, QSet<QString>(macKeys.begin(), macKeys.end())};
        // These are the fields ruleJSON writes and decodeRule reads; a new field has to be added
        // in all three places.
        const QSet<QString> ruleKeys {QStringLiteral("pattern"), QStringLiteral("folder"), QStringLiteral("enabled")};
        const SyncRule ruleRule {SyncBody::Kind::list, ruleKeys};
        SyncWhitelist made;
        made.space = QStringLiteral("tresk");
        made.rules.emplace(QStringLiteral("macs"), macRule);
        made.rules.emplace(QStringLiteral("rules"), ruleRule);
        return made;
    }();
    return list;
}

SyncBody macs(const std::optional<SyncBody>& stored, const MacSummary& here, SyncStamp now)
{
    std::map<QString, SyncItem> items = listOf(stored);
    const auto it = items.find(here.id);
    // A tombstone under this computer's own id does not match here, so a computer removed
    // elsewhere lists itself again with a fresh stamp.
    if (it != items.end() && !it->second.deleted && it->second.value
        && withoutUpdated(*it->second.value) == here.json(false))
        return listBody(std::move(items));
    items.insert_or_assign(here.id, SyncItem {here.json(true), now, here.id, false});
    return listBody(std::move(items));
}

std::vector<MacSummary> others(const std::optional<SyncBody>& body, const QString& device)
{
    std::vector<MacSummary> result;
    if (!body)
        return result;
    for (const auto& [key, value] : body->itemValues()) {
        if (key == device)
            continue;
        if (std::optional<MacSummary> summary = MacSummary::fromJson(key, value))
            result.push_back(std::move(*summary));
    }
    std::stable_sort(result.begin(), result.end(), [](const MacSummary& a, const MacSummary& b) { return a.updated > b.updated; });
    return result;
}

std::optional<SyncBody> removeMac(const std::optional<SyncBody>& stored, const QString& id, const QString& device, SyncStamp now)
{
    if (!stored || stored->kind != SyncBody::Kind::list)
        return std::nullopt;
    SyncBody body = *stored;
    body.list.insert_or_assign(id, SyncItem::tombstone(now, device));
    return body;
}

QString shared(const QString& path, const QString& home)
{
    // A folder already in "~/" form passes unchanged, so a rule taken from a merged document
    // compares equal at the next build.
    if (!path.startsWith(QLatin1Char('/')))
        return path;
    return SyncPaths::relative(path, home);
}

QString ruleKey(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

SyncJSON ruleJSON(const Rule& rule, const QString& home)
{
    return SyncJSON::Object {{QStringLiteral("pattern"), SyncJSON(rule.pattern)},
        {QStringLiteral("folder"), SyncJSON(shared(rule.folder, home))}, {QStringLiteral("enabled"), SyncJSON(rule.isEnabled)}};
}

SyncBody rules(const std::vector<Rule>& local, const std::optional<SyncBody>& shadow, const QString& device, SyncStamp now,
               bool whole, const QString& home)
{
    const std::map<QString, SyncItem> before = listOf(shadow);
    std::map<QString, SyncItem> result;
    for (const Rule& rule : local) {
        // A blank rule is not sent. If its id is in the shadow, the loop below treats it as gone.
        if (rule.pattern.isEmpty() && rule.folder.isEmpty())
            continue;
        const QString key = ruleKey(rule.id);
        const SyncJSON value = ruleJSON(rule, home);
        const auto kept = before.find(key);
        if (kept != before.end() && !kept->second.deleted && kept->second.value == value)
            result.insert_or_assign(key, kept->second);
        else
            result.insert_or_assign(key, SyncItem {value, now, device, false});
    }
    for (const auto& [key, item] : before) {
        // With A and B in the shadow and only A local, B becomes a tombstone stamped now; if B was
        // one already, it keeps its first stamp.
        if (result.count(key))
            continue;
        // A rule the file lost is not one the person removed.
        result.emplace(key, item.deleted || !whole ? item : SyncItem::tombstone(now, device));
    }
    return listBody(std::move(result));
}

std::vector<Rule> rules(const SyncBody& from, const std::vector<Rule>& local)
{
    if (from.kind != SyncBody::Kind::list)
        return local;
    std::vector<Rule> result;
    QSet<QString> localKeys;
    for (const Rule& rule : local) {
        const QString key = ruleKey(rule.id);
        localKeys.insert(key);
        const auto entry = from.list.find(key);
        // A rule the document has never held, such as a blank one, stays local.
        if (entry == from.list.end()) {
            result.push_back(rule);
            continue;
        }
        if (std::optional<Rule> decoded = decodeRule(key, entry->second))
            result.push_back(*decoded);
    }
    // The pointers refer into `from.list`, which outlives this vector.
    std::vector<std::pair<QString, const SyncItem*>> added;
    for (const auto& [key, item] : from.list)
        if (!localKeys.contains(key))
            added.emplace_back(key, &item);
    // Keys are unique, so the order is the same on each run: B at 5, C at 3 and A at 5 give C, A,
    // B.
    std::stable_sort(added.begin(), added.end(), [](const auto& a, const auto& b) {
        if (a.second->stamp != b.second->stamp)
            return a.second->stamp < b.second->stamp;
        return a.first < b.first;
    });
    for (const auto& [key, item] : added)
        if (std::optional<Rule> decoded = decodeRule(key, *item))
            result.push_back(*decoded);
    return result;
}

} // namespace MacSyncDocs
