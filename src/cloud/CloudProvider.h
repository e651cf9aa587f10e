#pragma once

#include "cloud/ProviderLogo.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <array>
#include <optional>
#include <utility>
#include <vector>

// The cloud drives the program can link, and everything that differs between
// them. Every address is a setting of the program's defaults ("config.*",
// beside the client ids), set to the provider's documented address unless
// changed; tests point them at a loopback server.
class CloudProvider {
public:
    enum Kind { google, microsoft, dropbox };

    constexpr CloudProvider(Kind kind = google)
        : kind_(kind)
    {
    }
    constexpr Kind kind() const { return kind_; }
    bool operator==(const CloudProvider&) const = default;

    // In the order they are offered: google, microsoft, dropbox.
    static const std::array<CloudProvider, 3>& allCases();
    // Exactly "google", "microsoft" or "dropbox"; none for any other text.
    static std::optional<CloudProvider> fromRaw(const QString& raw);
    QString rawValue() const;

    QString name() const;   // "Google Drive", "OneDrive", "Dropbox" in both languages
    QString symbol() const; // "cloud.fill" or "shippingbox.fill"
    ProviderLogo logo() const;
    QString clientID() const;
    // Only providers with a client id are offered for sign-in.
    bool isAvailable() const;

    QUrl authorizeURL() const;
    QUrl tokenURL() const;
    std::optional<QString> scope() const;
    std::vector<std::pair<QString, QString>> extraParameters() const;

    // Where the provider's file calls, file contents and web pages live.
    QUrl apiURL() const;
    QUrl contentURL() const;
    QUrl webURL() const;
    // The person's own drive on the provider's web site: invalid when the
    // configured address does not make one.
    QUrl drivePage() const;
    // Hosts besides those that may serve previews of the account's files with
    // its token (Google's thumbnail hosts); https only.
    QStringList thumbnailHosts() const;

    // Whether a request to `url` may carry the account's bearer token: only to
    // the provider's own file addresses (or its thumbnail hosts), and only over
    // https or to this machine.
    bool mayCarryToken(const QUrl& url) const;

private:
    Kind kind_;
};
