#pragma once

#include "securerecords/GrantStore.h"
#include "securerecords/VaultSpace.h"

#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// The program's connection to the person's space, for one app id. Pairing is
// two links: connectLink() opens a request to the secure-records app with a
// fresh X25519 key and nonce; the app answers on the program's own scheme
// ("<reply scheme>://cofra?grant=…") with the grant sealed to that key, which
// handle() opens, checks, stores and turns into the connected space.
//
// Any thread may use it: the window's thread pairs, workers save through it,
// and a worker that meets a 401 drops the grant while the window's thread may
// be reading the connection. The forwarding operations block.
class VaultDestination {
public:
    static inline const QString vaultScheme = QStringLiteral("varnok-cofra");

    VaultDestination(QString app, QString replyScheme,
                     std::shared_ptr<GrantStore> store = std::make_shared<KeychainGrantStore>());

    const QString& app() const { return app_; }
    const QString& replyScheme() const { return replyScheme_; }

    // Starts a pairing, replacing any that waits for its answer.
    QUrl connectLink();
    // True only when the link is the awaited answer and its grant was stored.
    bool handle(const QUrl& link);
    bool isPending() const;

    bool isConnected() const;
    std::shared_ptr<const VaultSpace> connectedSpace() const;
    // The stored grant's "email", read from the store on every call.
    std::optional<QString> email() const;
    // Drops the stored grant and the connection; a pairing that waits stays.
    void forget();

    // The space a grant names; `notConnected` when the grant is not an object
    // with the space `app`, an https "server" (or plain http to this
    // machine), a text "token" and a "key" of 32 bytes in Base64.
    static VaultResult<std::shared_ptr<VaultSpace>> space(const QByteArray& grant, const QString& app);

    // The space's operations through the connection. Without one they fail
    // with `notConnected` before any request; a 401 drops the grant.
    VaultResult<VaultEntry> save(const QString& file, const std::optional<QString>& title, const QString& notes,
                                 const VaultCrypto::Progress& progress = {});
    VaultResult<QList<VaultEntry>> list();
    VaultResult<QString> restore(const VaultEntry& entry, const QString& folder, const VaultCrypto::Progress& progress = {});
    VaultDone trash(const VaultEntry& entry);
    VaultDone untrash(const VaultEntry& entry);
    VaultResult<VaultUsage> usage();

private:
    struct Pending {
        QByteArray privateKey;
        QString nonce;
    };

    template <typename T>
    VaultResult<T> forward(const std::function<VaultResult<T>(const VaultSpace&)>& operation);
    void dropAfterRefusal(const std::shared_ptr<const VaultSpace>& refused);

    const QString app_;
    const QString replyScheme_;
    const std::shared_ptr<GrantStore> store_;

    // Store writes happen in this order with the connection they belong to,
    // so a 401 on a worker never removes a grant that arrived after it.
    std::mutex storeMutex_;
    mutable std::mutex stateMutex_;
    std::optional<Pending> pending_;
    std::shared_ptr<const VaultSpace> connected_;
};
