#pragma once

#include <memory>

class CloudService;
class TokenClient;
struct RemoteAccount;

// Makes the client of one linked account over its token client, by provider.
namespace CloudClients {

std::shared_ptr<CloudService> make(const RemoteAccount& account, std::shared_ptr<TokenClient> tokens);

} // namespace CloudClients
