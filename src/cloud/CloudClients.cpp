/*
 * Chooses the drive client class that matches an account's provider and moves the token client
 * into it.
 */
#include "cloud/CloudClients.h"

#include "cloud/DropboxDrive.h"
#include "cloud/GoogleDrive.h"
#include "cloud/OneDrive.h"
#include "cloud/TokenClient.h"

namespace CloudClients {

std::shared_ptr<CloudService> make(const RemoteAccount& account, std::shared_ptr<TokenClient> tokens)
{
    switch (account.provider.kind()) {
    case CloudProvider::google: return std::make_shared<GoogleDrive>(std::move(tokens));
    case CloudProvider::microsoft: return std::make_shared<OneDrive>(std::move(tokens));
    case CloudProvider::dropbox: return std::make_shared<DropboxDrive>(std::move(tokens));
    }
    // Reached only when kind() is none of the three cases; callers still get a client, not null.
    return std::make_shared<GoogleDrive>(std::move(tokens));
}

} // namespace CloudClients
