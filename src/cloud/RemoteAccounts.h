#pragma once

#include "cloud/CloudProvider.h"
#include "cloud/Tokens.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CloudService;

// One linked cloud account. Its id is the provider's raw value, "-" and 12
// hex digits of the SHA-256 of the user key the provider reports, so signing
// in to the same account again replaces it instead of adding a second.
struct RemoteAccount {
    QString id;
    CloudProvider provider = CloudProvider::google;
    QString label; // as a rule the account's e-mail address

    bool operator==(const RemoteAccount&) const = default;

    static QString idFor(const CloudProvider& provider, const QString& userKey);
    QString name() const { return provider.name(); }
    // The mirror root "<support folder>/Cloud accounts/<id>" (no trailing
    // "/"): where the planner and the mover see the drive's folders. A name
    // only, never made on disk.
    QString root() const;
};

// The linked accounts, kept in "cloud-accounts.json" in the support folder
// with their tokens in the keyring. Every call reads the file afresh; changes
// are read, changed and written under a lock file, so two at once never lose
// one. A damaged entry is skipped, and a damaged file is kept as
// "cloud-accounts.json.damaged" before it is written over.
namespace RemoteAccounts {

// Where the accounts file lives, set once at launch before any cloud work
// (tests set a temporary one); the person's own support folder until then.
void useSupportFolder(const QString& path);
QString listFile();
// "<support folder>/Cloud accounts", without a trailing "/".
QString rootFolder();

std::vector<RemoteAccount> all();
void save(const std::vector<RemoteAccount>& accounts);
// Stores the tokens over the old ones, then lists the account last, with
// its new label, in place of any entry of the same id.
void add(const RemoteAccount& account, const Tokens& tokens);
// Deletes the tokens (even of an account that is not listed), drops the
// entry and forgets the cached client.
void remove(const RemoteAccount& account);

// The account whose mirror root is `path` or holds it.
std::optional<RemoteAccount> account(const QString& path);
std::optional<RemoteAccount> accountWithID(const QString& id);
// Whether `path` lies under the mirror area at all, linked or not.
bool isRemote(const QString& path);

// The account's one client, made on first use and shared by every caller.
std::shared_ptr<CloudService> service(const RemoteAccount& account);
using ServiceFactory = std::function<std::shared_ptr<CloudService>(const RemoteAccount&)>;
// Replaces the whole lookup when set (nothing is cached then).
void setServiceOverride(ServiceFactory factory);

} // namespace RemoteAccounts
