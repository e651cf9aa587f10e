#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The in-memory stand-in for the keyring: used by every KeychainItems value
// whenever this process is not the installed program (tests, development
// builds, runs under another bundle identifier), so they never touch the
// person's real secrets. Decided once per process; its content dies with it.
namespace MemoryKeychain {

// Whether the stand-in replaces the keyring in this process.
bool isActive();

std::optional<QByteArray> get(const QString& key);
void put(const QString& key, const QByteArray& bytes);
void erase(const QString& key);

} // namespace MemoryKeychain
