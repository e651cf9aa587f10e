/*
 * Keeps the sync engine's small texts, either in a hash behind a mutex or in a defaults domain
 * under a prefix. In both, setting no value removes the key, so the next read gives none.
 */
#include "sync/SyncStates.h"

#include "core/Defaults.h"

std::optional<QString> SyncMemoryState::string(const QString& key) const
{
    std::lock_guard lock(mutex_);
    const auto it = kept_.constFind(key);
    // The text is copied out while the lock is still held.
    return it == kept_.constEnd() ? std::nullopt : std::optional(*it);
}

void SyncMemoryState::set(const std::optional<QString>& value, const QString& key)
{
    std::lock_guard lock(mutex_);
    if (value)
        kept_.insert(key, *value);
    else
        kept_.remove(key);
}

// Holds the defaults by reference, so they must outlive this object.
SyncDefaultsState::SyncDefaultsState(Defaults& defaults, const QString& space)
    : defaults_(defaults)
    , prefix_(QStringLiteral("sync.") + space + QLatin1Char('.'))
{
}

std::optional<QString> SyncDefaultsState::string(const QString& key) const { return defaults_.string(prefix_ + key); }

void SyncDefaultsState::set(const std::optional<QString>& value, const QString& key)
{
    if (value)
        defaults_.setString(prefix_ + key, *value);
    else
        defaults_.remove(prefix_ + key);
}
