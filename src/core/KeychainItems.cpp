/*
 * Routes each read, write and removal to MemoryKeychain while that is active and to the keyring
 * otherwise. The choice is made anew on each call, and the text forms go through the byte forms.
 */
#include "core/KeychainItems.h"

#include "core/MemoryKeychain.h"
#include "platform/Keyring.h"

#include <QStringDecoder>

std::optional<QByteArray> KeychainItems::data(const QString& account) const
{
    // `service` takes no part in memory, so `memoryPrefix` alone keeps one set of items apart from
    // another.
    if (MemoryKeychain::isActive())
        return MemoryKeychain::get(memoryPrefix + account);
    const Keyring::Answer answer = Keyring::read(service, account);
    if (!answer.ok)
        return std::nullopt;
    return answer.data;
}

std::optional<QString> KeychainItems::string(const QString& account) const
{
    const auto bytes = data(account);
    if (!bytes)
        return std::nullopt;
    // Stateless makes a sequence cut off at the end count as an error instead of waiting for more
    // bytes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Storing into a QString runs the decoding, so hasError() must come after.
    QString text = decoder.decode(*bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

void KeychainItems::set(const QString& account, const QByteArray& bytes) const
{
    if (bytes.isEmpty()) {
        remove(account);
        return;
    }
    if (MemoryKeychain::isActive()) {
        MemoryKeychain::put(memoryPrefix + account, bytes);
        return;
    }
    (void)Keyring::write(service, account, bytes); // logged where it failed; the old item stays
}

void KeychainItems::set(const QString& account, const QString& text) const { set(account, text.toUtf8()); }

void KeychainItems::remove(const QString& account) const
{
    if (MemoryKeychain::isActive()) {
        MemoryKeychain::erase(memoryPrefix + account);
        return;
    }
    (void)Keyring::remove(service, account);
}
