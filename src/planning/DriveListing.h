#pragma once

#include "cloud/RemoteAccounts.h"
#include "planning/Scanner.h"

#include <QString>
#include <optional>

// A folder of a linked drive listed like a local one: the remote catalog's
// listing as the scanner's result, so a tidy, the survey and the windows take
// it the same road. Blocks on the provider; never on the window's thread.
namespace DriveListing {

// Throws CloudError.
Scanner::Result scan(const RemoteAccount& account, const QString& folder);
// The listing, or none with the reason in `failure`.
std::optional<Scanner::Result> list(const RemoteAccount& account, const QString& folder, QString& failure);

} // namespace DriveListing
