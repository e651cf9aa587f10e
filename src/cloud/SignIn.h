#pragma once

#include "cloud/CloudProvider.h"
#include "cloud/Tokens.h"

#include <QString>
#include <optional>
#include <utility>
#include <vector>

// The token endpoint of each provider: exchanging a sign-in's code for
// tokens, and a refresh token for a fresh access token. Blocks its thread.
namespace SignIn {

using Fields = std::vector<std::pair<QString, QString>>;

// One token request. Throws CloudError: unreachable when no JSON object came
// back (no answer, a web page, cut off, too long), a refusal with the
// provider's own words otherwise. A reply without a new refresh token keeps
// `keeping`.
Tokens tokens(const CloudProvider& provider, const Fields& fields, const std::optional<QString>& keeping);
Tokens refresh(const CloudProvider& provider, const QString& refreshToken);

// Whether a refusal means the refresh token is no longer good (revoked,
// expired, or the token endpoint turning the client away with 401).
bool isRevoked(const struct CloudError& error);

} // namespace SignIn
