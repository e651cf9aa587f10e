/*
 * One process-wide map from key to bytes, with a mutex held around each lookup, insert and
 * removal. The first call to any function here builds it and settles the active flag. get, put and
 * erase don't consult that flag, so callers must ask isActive themselves.
 */
#include "core/MemoryKeychain.h"

#include "core/AppConfig.h"

#include <QHash>
#include <mutex>

namespace {

struct Store {
    bool active = false;
    std::mutex mutex;
    QHash<QString, QByteArray> entries;
};

Store& store()
{
    // Never deleted, so code running during static destruction can still use it.
    static Store* shared = [] {
        auto* made = new Store;
        made->active = AppConfig::runningBundleID() != AppConfig::bundleID();
        return made;
    }();
    return *shared;
}

} // namespace

namespace MemoryKeychain {

bool isActive() { return store().active; }

std::optional<QByteArray> get(const QString& key)
{
    Store& s = store();
    std::lock_guard lock(s.mutex);
    const auto found = s.entries.constFind(key);
    if (found == s.entries.constEnd())
        return std::nullopt;
    return *found;
}

void put(const QString& key, const QByteArray& bytes)
{
    Store& s = store();
    std::lock_guard lock(s.mutex);
    s.entries.insert(key, bytes);
}

void erase(const QString& key)
{
    Store& s = store();
    std::lock_guard lock(s.mutex);
    s.entries.remove(key);
}

} // namespace MemoryKeychain
