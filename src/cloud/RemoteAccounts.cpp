/*
 * Keeps the linked accounts in a JSON file, hands their tokens to the Keychain and holds one
 * client per account in memory. Lookups read the file afresh each time, while save(), add() and
 * remove() go through changeList(), which locks around the whole read, change and write. An
 * account's id ties everything together: it names its folder, its Keychain entry and its cached
 * client. The support folder, the list and the clients each have a mutex of their own.
 */
#include "cloud/RemoteAccounts.h"

#include "cloud/CloudClients.h"
#include "cloud/CloudService.h"
#include "cloud/TokenClient.h"
#include "core/StoredJson.h"
#include "core/SupportFolder.h"
#include "platform/Path.h"
#include "platform/Sha256.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QLoggingCategory>
#include <map>
#include <mutex>

Q_LOGGING_CATEGORY(lcAccounts, "com.varnok.tresk.cloud")

namespace {

std::mutex folderMutex;
QString supportPath;

// Guards the client cache only; never held across a provider call.
std::mutex servicesMutex;
// Keyed by account id. An entry is made on the first request for its client and goes when the
// account is removed.
std::map<QString, std::shared_ptr<CloudService>> services;
RemoteAccounts::ServiceFactory serviceOverride;

// Read-change-write of the list, one at a time in this process; the lock
// file keeps other processes out too.
std::mutex listMutex;

// Settles on the standard folder at the first call unless another was set before. listFile() and
// rootFolder() come through here, so they must not be called with folderMutex held, which isn't
// recursive.
QString supportFolder()
{
    std::lock_guard lock(folderMutex);
    if (supportPath.isEmpty())
        supportPath = SupportFolder::standard().path;
    return supportPath;
}

std::optional<RemoteAccount> accountFrom(const nlohmann::json& entry)
{
    if (!entry.is_object())
        return std::nullopt;
    const auto text = [&](const char* key) -> std::optional<QString> {
        const auto found = entry.find(key);
        if (found == entry.end() || !found->is_string())
            return std::nullopt;
        return QString::fromStdString(found->get<std::string>());
    };
    const auto id = text("id"), provider = text("provider"), label = text("label");
    // An empty label is accepted, but an empty id isn't: the account's root would then be the
    // folder that holds all accounts.
    if (!id || !provider || !label || id->isEmpty())
        return std::nullopt;
    // A provider this program doesn't know makes the entry invalid, and readList() then reports
    // the file as damaged.
    const auto kind = CloudProvider::fromRaw(*provider);
    if (!kind)
        return std::nullopt;
    return RemoteAccount {*id, *kind, *label};
}

struct ListRead {
    std::vector<RemoteAccount> accounts;
    bool damaged = false; // something in the file was not a valid, new entry
};

// Entry by entry: whatever is valid stays, even in a cut-off file.
ListRead readList()
{
    ListRead read;
    QFile file(RemoteAccounts::listFile());
    // A file that can't be opened reads as an empty, undamaged list, which is also the state
    // before any account is linked.
    if (!file.open(QIODevice::ReadOnly))
        return read;
    const QByteArray bytes = file.readAll();
    std::vector<nlohmann::json> entries;
    bool topIsArray = false;
    // Entries are gathered while parsing, because a parse that fails returns no usable value.
    // Depth 0 is the outer array, 1 its entries and 2 what an entry holds.
    const nlohmann::json::parser_callback_t collect = [&](int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
        using E = nlohmann::json::parse_event_t;
        if (depth == 0 && event == E::array_start)
            topIsArray = true;
        // Nothing of an entry nests: skip whatever does without building it.
        if (depth >= 2 && (event == E::object_start || event == E::array_start)) {
            read.damaged = true;
            return false;
        }
        // A stray number or text in the list is gathered too, so that accountFrom() turns it down
        // and the file counts as damaged.
        if (depth == 1 && event == E::value && topIsArray)
            entries.push_back(parsed);
        // This event comes only once an entry is closed. A file cut off inside its third entry
        // therefore still gives the first two.
        if (depth == 1 && event == E::object_end && topIsArray)
            entries.push_back(parsed);
        return true;
    };
    // The last argument turns exceptions off: broken text gives a discarded value, which the next
    // test looks for.
    const nlohmann::json whole = nlohmann::json::parse(bytes.constBegin(), bytes.constEnd(), collect, false);
    if (whole.is_discarded() || !topIsArray)
        read.damaged = true;
    for (const nlohmann::json& entry : entries) {
        const auto account = accountFrom(entry);
        // The first entry with an id wins, and a later one is dropped and marks the file as
        // damaged.
        const bool repeated = account && std::any_of(read.accounts.begin(), read.accounts.end(), [&](const RemoteAccount& a) {
                                  return a.id == account->id;
                              });
        if (!account || repeated) {
            read.damaged = true;
            continue;
        }
        read.accounts.push_back(*account);
    }
    return read;
}

// Failures are logged, not thrown or returned, so changeList() ends normally either way.
void writeList(const std::vector<RemoteAccount>& accounts)
{
    if (!QDir().mkpath(supportFolder())) {
        qCWarning(lcAccounts) << "could not make the support folder" << supportFolder();
        return;
    }
    nlohmann::json list = nlohmann::json::array();
    for (const RemoteAccount& account : accounts)
        list.push_back({{"id", account.id.toStdString()},
                        {"provider", account.provider.rawValue().toStdString()},
                        {"label", account.label.toStdString()}});
    QString why;
    if (!StoredJson::writeWhole(RemoteAccounts::listFile(), QByteArray::fromStdString(list.dump()), &why))
        qCWarning(lcAccounts) << "could not write" << RemoteAccounts::listFile() << why;
}

// Reads, changes and writes the list with no other change in between.
void changeList(const std::function<void(std::vector<RemoteAccount>&)>& change)
{
    // The mutex comes before the lock file, so threads of this process queue here and only one of
    // them at a time waits for other processes.
    std::lock_guard guard(listMutex);
    // The lock file lives in this folder and can't be made without it.
    QDir().mkpath(supportFolder());
    QLockFile lock(RemoteAccounts::listFile() + QStringLiteral(".lock"));
    // A lock left behind by a crashed process may be taken over once it is 30 seconds old. Waiting
    // for a live one ends after 10 seconds.
    lock.setStaleLockTime(30000);
    if (!lock.tryLock(10000)) {
        qCWarning(lcAccounts) << "the accounts file stayed locked; the change is dropped";
        return;
    }
    // Read only once both locks are held, so the change applies to what another process may just
    // have written.
    ListRead read = readList();
    // Has to come before the write, which puts back only the entries that could be read.
    if (read.damaged)
        StoredJson::keepDamaged(RemoteAccounts::listFile());
    change(read.accounts);
    writeList(read.accounts);
}

// The added slash keeps one id from matching a longer one: x-12/photo isn't under x-1.
bool isAtOrUnder(const QString& path, const QString& folder) { return path == folder || path.startsWith(folder + QLatin1Char('/')); }

} // namespace

// The same provider and user key always give the same id, so linking an account again replaces it
// in add() instead of doubling it. Twelve hexadecimal digits keep 48 bits of the digest.
QString RemoteAccount::idFor(const CloudProvider& provider, const QString& userKey)
{
    Sha256 digest;
    digest.add(userKey.toUtf8());
    return provider.rawValue() + QLatin1Char('-') + digest.hex().left(12);
}

QString RemoteAccount::root() const { return RemoteAccounts::rootFolder() + QLatin1Char('/') + id; }

namespace RemoteAccounts {

// Cleaned because isRemote() and account() compare cleaned paths with it as text. Clients already
// cached stay as they are.
void useSupportFolder(const QString& path)
{
    std::lock_guard lock(folderMutex);
    supportPath = Path::clean(path);
}

QString listFile() { return supportFolder() + QStringLiteral("/cloud-accounts.json"); }

QString rootFolder() { return supportFolder() + QStringLiteral("/Cloud accounts"); }

std::vector<RemoteAccount> all() { return readList().accounts; }

// Replaces the whole list, whatever it held. Tokens and cached clients aren't touched.
void save(const std::vector<RemoteAccount>& accounts)
{
    changeList([&](std::vector<RemoteAccount>& list) { list = accounts; });
}

void add(const RemoteAccount& account, const Tokens& tokens)
{
    // The tokens go first, so an account isn't listed before its tokens have been handed over.
    Keychain::save(tokens, account.id);
    changeList([&](std::vector<RemoteAccount>& list) {
        // An account with the same id is replaced and moves to the end of the list.
        std::erase_if(list, [&](const RemoteAccount& each) { return each.id == account.id; });
        list.push_back(account);
    });
}

void remove(const RemoteAccount& account)
{
    Keychain::remove(account.id);
    changeList([&](std::vector<RemoteAccount>& list) {
        std::erase_if(list, [&](const RemoteAccount& each) { return each.id == account.id; });
    });
    // Taken only after the list is written, so the two mutexes are never held together. Code that
    // still holds the client keeps it alive through its own pointer.
    std::lock_guard lock(servicesMutex);
    services.erase(account.id);
}

std::optional<RemoteAccount> account(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    const QString cleaned = Path::clean(path);
    if (!isRemote(cleaned) && cleaned != rootFolder())
        return std::nullopt; // most paths are local: no need to read the file
    for (const RemoteAccount& each : all())
        if (isAtOrUnder(cleaned, each.root()))
            return each;
    return std::nullopt;
}

std::optional<RemoteAccount> accountWithID(const QString& id)
{
    for (const RemoteAccount& each : all())
        if (each.id == id)
            return each;
    return std::nullopt;
}

// Judges by text alone: a path below the accounts folder counts even if no linked account owns it,
// while the folder itself doesn't.
bool isRemote(const QString& path) { return !path.isEmpty() && Path::clean(path).startsWith(rootFolder() + QLatin1Char('/')); }

std::shared_ptr<CloudService> service(const RemoteAccount& account)
{
    // The override is copied under the lock but called outside it, so it may itself use these
    // functions. What it returns isn't cached.
    ServiceFactory factory;
    {
        std::lock_guard lock(servicesMutex);
        factory = serviceOverride;
    }
    if (factory)
        return factory(account);
    std::lock_guard lock(servicesMutex);
    // Made with the lock held, so threads asking for the same account share one client. make()
    // must therefore not call back into service(). If it throws, the slot stays empty and the next
    // call tries again.
    auto& cached = services[account.id];
    if (!cached)
        cached = CloudClients::make(account, std::make_shared<TokenClient>(account));
    return cached;
}

// An empty factory switches the override off, and the clients cached earlier are used again.
void setServiceOverride(ServiceFactory factory)
{
    std::lock_guard lock(servicesMutex);
    serviceOverride = std::move(factory);
}

} // namespace RemoteAccounts
