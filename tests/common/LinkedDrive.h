#pragma once

#include "ProviderServer.h"
#include "cloud/RemoteAccounts.h"
#include "core/Defaults.h"

#include <QDateTime>

// Points a provider at a loopback provider server and links one account of
// it whose tokens the server takes. Header only: the test programs that use it
// link the cloud folder themselves.
namespace LinkedDrive {

inline RemoteAccount link(ProviderServer& server, Defaults& settings, const QString& label = QStringLiteral("someone@example.com"))
{
    for (const auto& [key, value] : server.settings())
        settings.setString(key, value);
    const CloudProvider provider = *CloudProvider::fromRaw(server.provider);
    const RemoteAccount account {RemoteAccount::idFor(provider, label), provider, label};
    RemoteAccounts::add(account, {server.accessToken, QStringLiteral("refresh"), QDateTime::currentDateTimeUtc().addSecs(3600)});
    return account;
}

} // namespace LinkedDrive
