/*
 * Grants are looked up by app id in one of two places, the keyring or a map in memory, and either
 * way a grant that is not there comes back as nullopt.
 */
#include "securerecords/GrantStore.h"

#include "platform/Keyring.h"

KeychainGrantStore::KeychainGrantStore(QString service)
    : service_(std::move(service))
{
}

std::optional<QByteArray> KeychainGrantStore::load(const QString& app)
{
    const Keyring::Answer answer = Keyring::read(service_, app);
    // The data is itself optional, so even a read that went well can give nothing.
    return answer.ok ? answer.data : std::nullopt;
}

void KeychainGrantStore::save(const QByteArray& grant, const QString& app)
{
    (void)Keyring::write(service_, app, grant); // logged where it failed; the old item stays
}

void KeychainGrantStore::remove(const QString& app) { (void)Keyring::remove(service_, app); }

std::optional<QByteArray> MemoryGrantStore::load(const QString& app)
{
    const std::lock_guard lock(mutex_);
    const auto found = saved_.find(app);
    if (found == saved_.end())
        return std::nullopt;
    return found->second;
}

void MemoryGrantStore::save(const QByteArray& grant, const QString& app)
{
    const std::lock_guard lock(mutex_);
    // An app's earlier grant is replaced, so each app has one at most.
    saved_[app] = grant;
}

void MemoryGrantStore::remove(const QString& app)
{
    const std::lock_guard lock(mutex_);
    // Erasing an app that has no grant changes nothing.
    saved_.erase(app);
}
