#include "cloud/RemoteAccounts.h"

namespace RemoteAccounts {

std::optional<RemoteAccount> account(const QString& path)
{
    Q_UNUSED(path)
    return std::nullopt; // no account can be signed in yet
}

} // namespace RemoteAccounts
