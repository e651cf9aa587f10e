/*
 * Keeps two things under stateMutex_: the pairing that awaits its answer and the connected space.
 * connectLink() sets the first, and handle() exchanges it for the second once the grant opens and
 * passes its checks; the constructor makes the space straight from a stored grant. Operations go
 * through forward(), which drops the grant when the service answers 401. Where both mutexes are
 * held, storeMutex_ is taken first; the opposite order in one place could deadlock two threads.
 */
#include "securerecords/VaultDestination.h"

#include "platform/Crypto.h"
#include "securerecords/StrictBase64.h"
#include "securerecords/VaultConnectRequest.h"
#include "securerecords/VaultFormat.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcVault)

using json = nlohmann::json;

namespace {

// A missing key and a value of another type both give none, so a caller can compare the result
// with an expected text in one step.
std::optional<QString> grantText(const json& grant, const char* key)
{
    const auto found = grant.find(key);
    if (found == grant.end() || !found->is_string())
        return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

json parsedGrant(const QByteArray& bytes)
{
    // The last argument turns exceptions off: bytes that are not JSON, or that have more text
    // after the value, give a discarded value, which the callers' is_object() checks turn away.
    return json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
}

QString grantInfo(const QString& app) { return VaultFormat::grantRole + app; }

} // namespace

VaultDestination::VaultDestination(QString app, QString replyScheme, std::shared_ptr<GrantStore> store)
    : app_(std::move(app))
    , replyScheme_(std::move(replyScheme))
    , store_(std::move(store))
{
    // A stored grant that no longer reads leaves the connection off, and stays
    // stored until a new one replaces it.
    if (const auto stored = store_->load(app_)) {
        // No lock is needed here, because no other thread can reach the object while it is being
        // constructed.
        auto made = space(*stored, app_);
        if (made)
            connected_ = std::move(made.value());
        else
            qCInfo(lcVault) << "the stored grant does not read; not connected";
    }
}

VaultResult<std::shared_ptr<VaultSpace>> VaultDestination::space(const QByteArray& grant, const QString& app)
{
    const json object = parsedGrant(grant);
    if (!object.is_object())
        return VaultError::notConnected();
    const auto spaceID = grantText(object, "space");
    const auto server = grantText(object, "server");
    const auto token = grantText(object, "token");
    const auto key = grantText(object, "key");
    const QUrl address(server.value_or(QString()), QUrl::StrictMode);
    // An empty optional differs from any text, so the first comparison also refuses a grant
    // without "space".
    if (spaceID != app || !server || !VaultAPI::isSafeAddress(address) || !token || !key)
        return VaultError::notConnected();
    // The decoding status is not looked at: a text that fails to decode leaves no bytes and falls
    // to the size check. A right key is 44 Base64 characters for its 32 bytes.
    const QByteArray spaceKey = QByteArray::fromBase64Encoding(key->toLatin1(), QByteArray::AbortOnBase64DecodingErrors).decoded;
    if (spaceKey.size() != 32 || key->contains(QLatin1Char('\n')))
        return VaultError::notConnected();
    return std::make_shared<VaultSpace>(app, spaceKey, std::make_shared<VaultAPI>(address, app, *token));
}

QUrl VaultDestination::connectLink()
{
    // The private key stays in memory only and never enters the link, which carries the public
    // half. An answer that arrives after the program restarts therefore finds nothing pending and
    // is refused.
    Pending request {Crypto::randomBytes(32), StrictBase64::encode(Crypto::randomBytes(16))};
    const VaultConnectRequest link {app_, replyScheme_, Crypto::x25519PublicKey(request.privateKey), request.nonce};
    const std::lock_guard lock(stateMutex_);
    pending_ = std::move(request);
    return link.link();
}

bool VaultDestination::isPending() const
{
    const std::lock_guard lock(stateMutex_);
    return pending_.has_value();
}

bool VaultDestination::handle(const QUrl& link)
{
    // QUrl gives the scheme in lower case and this comparison is exact, so replyScheme_ has to be
    // lower case for an answer to match.
    if (link.scheme() != replyScheme_ || link.host() != QLatin1String("cofra"))
        return false;
    // A copy lets the grant be opened and checked without holding stateMutex_. connectLink() may
    // replace the pairing meanwhile, so the nonce is compared again before anything is changed.
    std::optional<Pending> awaited;
    {
        const std::lock_guard lock(stateMutex_);
        awaited = pending_;
    }
    if (!awaited)
        return false;
    const auto sealed = VaultConnectRequest::queryValue(link, QStringLiteral("grant"));
    if (!sealed || sealed->isEmpty())
        return false;
    const auto grant = VaultCrypto::openFrom(*sealed, awaited->privateKey, grantInfo(app_));
    if (!grant)
        return false;
    const json object = parsedGrant(grant.value());
    // A grant without a nonce fails here too. Refusals up to the second nonce check leave pending_
    // as it was, so the right answer can still arrive after a wrong one.
    if (!object.is_object() || grantText(object, "nonce") != awaited->nonce)
        return false;
    auto made = space(grant.value(), app_);
    if (!made)
        return false;

    // Held until the return, so that forget() or a refusal on a worker cannot remove anything
    // between the save of this grant and its connection.
    const std::lock_guard storeLock(storeMutex_);
    {
        // The same answer a second time finds nothing pending: the pairing it
        // answered is over.
        const std::lock_guard lock(stateMutex_);
        if (!pending_ || pending_->nonce != awaited->nonce)
            return false;
        pending_.reset();
    }
    // stateMutex_ is free during the save, so isConnected() and connectedSpace() do not wait on
    // the store. It is not recursive either, so the inner scope has to end before it is taken
    // again below.
    store_->save(grant.value(), app_);
    const std::lock_guard lock(stateMutex_);
    connected_ = std::move(made.value());
    return true;
}

bool VaultDestination::isConnected() const
{
    const std::lock_guard lock(stateMutex_);
    return connected_ != nullptr;
}

std::shared_ptr<const VaultSpace> VaultDestination::connectedSpace() const
{
    const std::lock_guard lock(stateMutex_);
    return connected_;
}

std::optional<QString> VaultDestination::email() const
{
    // This does not depend on connected_: a stored grant that is an object but failed in space()
    // can still give its email.
    const auto stored = store_->load(app_);
    if (!stored)
        return std::nullopt;
    const json object = parsedGrant(*stored);
    if (!object.is_object())
        return std::nullopt;
    return grantText(object, "email");
}

void VaultDestination::forget()
{
    const std::lock_guard storeLock(storeMutex_);
    store_->remove(app_);
    const std::lock_guard lock(stateMutex_);
    connected_.reset();
}

void VaultDestination::dropAfterRefusal(const std::shared_ptr<const VaultSpace>& refused)
{
    const std::lock_guard storeLock(storeMutex_);
    {
        // A grant that arrived while the refused request ran is a new one: it stays.
        const std::lock_guard lock(stateMutex_);
        // Compares pointers, not contents. If two workers meet a 401 on the same space, the first
        // clears it and the second finds null here and returns; if handle() has connected a new
        // space, that one differs as well.
        if (connected_ != refused)
            return;
        connected_.reset();
    }
    store_->remove(app_);
    qCInfo(lcVault) << "the service refused the grant; it was dropped";
}

// T has to be named by each caller, since it cannot be deduced from a lambda passed as a
// std::function.
template <typename T>
VaultResult<T> VaultDestination::forward(const std::function<VaultResult<T>(const VaultSpace&)>& operation)
{
    // This own reference keeps the space alive while the operation runs, even if forget() or a new
    // pairing replaces connected_. No lock is held during the operation.
    const std::shared_ptr<const VaultSpace> space = connectedSpace();
    if (!space)
        return VaultError::notConnected();
    VaultResult<T> result = operation(*space);
    // Only the service's own 401 ends the connection; an unreachable service or another status
    // leaves the grant in place. The caller gets the error in either case.
    if (!result.ok() && result.error().kind == VaultError::Case::server && result.error().status == 401)
        dropAfterRefusal(space);
    return result;
}

VaultResult<VaultEntry> VaultDestination::save(const QString& file, const std::optional<QString>& title,
                                               const QString& notes, const VaultCrypto::Progress& progress)
{
    return forward<VaultEntry>([&](const VaultSpace& space) { return space.saveFile(file, title, notes, progress); });
}

VaultResult<QList<VaultEntry>> VaultDestination::list()
{
    return forward<QList<VaultEntry>>([](const VaultSpace& space) { return space.list(false); });
}

VaultResult<QString> VaultDestination::restore(const VaultEntry& entry, const QString& folder,
                                               const VaultCrypto::Progress& progress)
{
    return forward<QString>([&](const VaultSpace& space) { return space.restore(entry, folder, progress); });
}

VaultDone VaultDestination::trash(const VaultEntry& entry)
{
    return forward<std::monostate>([&](const VaultSpace& space) { return space.trash(entry); });
}

VaultDone VaultDestination::untrash(const VaultEntry& entry)
{
    return forward<std::monostate>([&](const VaultSpace& space) { return space.untrash(entry); });
}

VaultResult<VaultUsage> VaultDestination::usage()
{
    return forward<VaultUsage>([](const VaultSpace& space) { return space.usage(); });
}
