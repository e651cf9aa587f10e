/*
 * Publishes this program's status and signed-in address to the shared domain, and issues and
 * checks the states that tie a browser's return link to a sign-in begun here. newSignInState()
 * puts a state in an in-memory table and accepts() takes it out again, so a link works once and
 * within the same run.
 */
#include "suite/VarnokPemberLink.h"

#include "core/AppConfig.h"
#include "core/Clock.h"
#include "core/Defaults.h"
#include "platform/Crypto.h"
#include "platform/DistributedNotifications.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QUrlQuery>
#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>

namespace {

// Issued sign-in states and when; a restart forgets them all.
std::map<QString, QDateTime>& codes()
{
    static std::map<QString, QDateTime> issued;
    return issued;
}

} // namespace

namespace VarnokPemberLink {

QString rawValue(State state)
{
    switch (state) {
    case State::idle: return QStringLiteral("idle");
    case State::working: return QStringLiteral("working");
    case State::syncing: return QStringLiteral("syncing");
    case State::watching: return QStringLiteral("watching");
    case State::recording: return QStringLiteral("recording");
    case State::attention: return QStringLiteral("attention");
    }
    // Reached just for a value outside the enumeration; the switch has no default, so a compiler
    // can warn about a new state left out.
    return QStringLiteral("idle");
}

void report(State state, const std::optional<QString>& text, const std::optional<double>& progress)
{
    if (Offscreen::isOn)
        return;
    // Text and progress are left out when not given, not written as null; "at" is in seconds since
    // 1970, with the milliseconds as its fraction.
    nlohmann::json status {
        {"state", rawValue(state).toStdString()},
        {"pid", QCoreApplication::applicationPid()},
        {"at", double(Clock::shared().now().toMSecsSinceEpoch()) / 1000.0},
    };
    if (text)
        status["text"] = text->toStdString();
    if (progress)
        status["progress"] = std::clamp(*progress, 0.0, 1.0);
    // Stored before the notice goes out, so a listener that reads on the notice finds the new
    // status.
    if (Defaults* shared = Defaults::shared())
        shared->set(statusKey, status);
    DistributedNotifications::post(statusChanged, appID);
}

void signedIn(const QString& email)
{
    if (Defaults* shared = Defaults::shared())
        shared->setString(accountKey, email.toLower());
}

void signedOut()
{
    if (Defaults* shared = Defaults::shared())
        shared->remove(accountKey);
}

bool isQuiet(const QUrl& link)
{
    if (!link.isValid() || !link.hasQuery())
        return false;
    const QUrlQuery query(link);
    // Looks through the whole query, so "quiet=0&quiet=1" counts as quiet.
    for (const auto& [name, value] : query.queryItems(QUrl::FullyDecoded))
        if (name == QLatin1String("quiet") && value == QLatin1String("1"))
            return true;
    return false;
}

QString newSignInState()
{
    const QString state = QString::fromLatin1(Crypto::randomBytes(24).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    codes()[state] = Clock::shared().now();
    return state;
}

bool accepts(const QUrl& link)
{
    const QDateTime now = Clock::shared().now();
    // Expired states go first, whatever the link holds, which also keeps abandoned sign-ins from
    // piling up. At exactly 600,000 ms a state is dropped; at 599,999 ms it still counts.
    std::erase_if(codes(), [&](const auto& entry) { return entry.second.msecsTo(now) >= stateLifeSeconds * 1000; });
    if (!link.isValid() || !link.hasQuery())
        return false;
    const QUrlQuery query(link);
    for (const auto& [name, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (name != QLatin1String("state"))
            continue;
        if (value.isEmpty())
            return false;
        // Erasing is the check itself: the first use removes one entry and gives true, a repeat or
        // an unknown state removes none and gives false.
        return codes().erase(value) > 0;
    }
    return false;
}

} // namespace VarnokPemberLink
