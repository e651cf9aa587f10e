#pragma once

#include <QString>
#include <optional>

// Signed-in cloud accounts, as far as the local mover needs them: whether a
// root lies in an account's mirror folder, so its batch belongs to the cloud
// mover. No account can be signed in yet, so every root is local.
enum class CloudProvider { google, microsoft, dropbox };

struct RemoteAccount {
    QString id;
    CloudProvider provider = CloudProvider::google;
    QString label;
};

namespace RemoteAccounts {

// The account whose mirror folder is `path` or holds it; none for any other path.
std::optional<RemoteAccount> account(const QString& path);

} // namespace RemoteAccounts
