/*
 * Asks a cloud provider how much room a drive uses and turns the JSON answer into a StoragePlace,
 * with a segment for each part that takes space. `fetch` takes the answer from the override or
 * sends what `request` builds, then hands the bytes to `parse`, which reads its numbers through
 * `figure`. An unusable answer leaves `parse` as an empty optional, and `fetch` turns that into a
 * CloudError. The override is the only state shared between calls, and it is touched under
 * `answerLock`.
 */
#include "storage/DriveQuota.h"

#include "cloud/CloudError.h"
#include "core/L.h"
#include "core/StoredJson.h"

#include <QNetworkRequest>
#include <QUrl>
#include <cmath>
#include <limits>
#include <mutex>

using nlohmann::json;

namespace {

// The pointer leads into `object`, so it is valid only while the parsed document lives unchanged.
// The null for a missing key can go straight into `figure`, which answers none for it.
const json* member(const json& object, const char* key)
{
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// Takes an optional sign, then digits up to the end: "-12" gives -12, while "", "+" and "1.5" give
// none.
std::optional<qint64> digitsValue(const std::string& text)
{
    size_t at = 0;
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        at = 1;
    }
    if (at == text.size())
        return std::nullopt;
    // Accumulated as a negative number, which reaches one further than a positive one.
    qint64 value = 0;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c < '0' || c > '9')
            return std::nullopt;
        const int digit = c - '0';
        // Checked before multiplying, since signed overflow is undefined. With -922337203685477580
        // so far, a next digit 8 lands exactly on the minimum and passes; for 9 the bound becomes
        // -922337203685477579 and the text is refused.
        if (value < (std::numeric_limits<qint64>::min() + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        // The minimum has no positive counterpart, so "9223372036854775808" is refused while the
        // same digits after a minus are kept.
        if (value == std::numeric_limits<qint64>::min())
            return std::nullopt;
        value = -value;
    }
    return value;
}

struct Segment {
    const char* id;
    QString name;
    qint64 bytes;
    int slot;
    bool hatch;
};

StorageSegment segmentOf(const Segment& each)
{
    return StorageSegment {QString::fromLatin1(each.id), each.name, each.bytes, std::nullopt, each.slot, each.hatch, std::nullopt};
}

QString binName() { return L::t(QStringLiteral("Bin"), QStringLiteral("سلة المحذوفات")); }

} // namespace

std::optional<qint64> DriveQuota::figure(const json* value)
{
    if (!value)
        return std::nullopt;
    // Has to be tested first: is_number_integer is true for unsigned numbers as well, and reading
    // one above the signed maximum that way would wrap to a negative figure.
    if (value->is_number_unsigned()) {
        const auto number = value->get<quint64>();
        return number > quint64(std::numeric_limits<qint64>::max()) ? std::nullopt : std::optional<qint64>(qint64(number));
    }
    if (value->is_number_integer())
        return value->get<qint64>();
    if (value->is_number_float()) {
        // The fraction is cut toward zero, so 12.9 becomes 12. The lower bound below admits -2^63
        // itself, which fits, while the upper one refuses 2^63, which does not.
        const double number = std::trunc(value->get<double>());
        // Beyond ±2^63 no whole 64-bit number stands for it.
        if (!std::isfinite(number) || number >= 9.2233720368547758e18 || number < -9.2233720368547758e18)
            return std::nullopt;
        return qint64(number);
    }
    if (value->is_string())
        return digitsValue(value->get<std::string>());
    return std::nullopt;
}

TokenClient::Request DriveQuota::request(const CloudProvider& provider)
{
    QUrl url = provider.apiURL();
    TokenClient::Request sending;
    switch (provider.kind()) {
    case CloudProvider::google:
        url.setPath(url.path() + QStringLiteral("/drive/v3/about"));
        url.setQuery(QStringLiteral("fields=storageQuota"));
        break;
    case CloudProvider::microsoft:
        url.setPath(url.path() + QStringLiteral("/v1.0/me/drive"));
        url.setQuery(QStringLiteral("$select=quota"));
        break;
    case CloudProvider::dropbox:
        url.setPath(url.path() + QStringLiteral("/2/users/get_space_usage"));
        // This endpoint takes no arguments, so it is a POST with the JSON value null as its body.
        sending.method = "POST";
        sending.body = "null";
        break;
    }
    // The content type has to be set after this assignment, which replaces the whole
    // QNetworkRequest.
    sending.request = QNetworkRequest(url);
    sending.request.setTransferTimeout(60'000);
    if (provider.kind() == CloudProvider::dropbox)
        sending.request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    return sending;
}

std::optional<StoragePlace> DriveQuota::parse(const CloudProvider& provider, const QByteArray& answer, const QString& id,
    const std::optional<QString>& account)
{
    const auto document = StoredJson::parse(answer);
    if (!document || !document->is_object())
        return std::nullopt;
    StoragePlace place {id, StoragePlace::Kind::drive, provider.name(), account, std::nullopt, 0, {}, std::nullopt, false};
    std::vector<Segment> candidates;
    switch (provider.kind()) {
    case CloudProvider::google: {
        const json* quota = member(*document, "storageQuota");
        if (!quota || !quota->is_object())
            return std::nullopt;
        const auto used = figure(member(*quota, "usage"));
        if (!used)
            return std::nullopt;
        place.used = *used;
        place.total = figure(member(*quota, "limit"));
        // A missing or unreadable limit counts as unlimited here; the other two providers leave
        // the flag false even without a total.
        place.unlimited = !place.total;
        // Without `usageInDrive` all usage counts as Drive and the "other" part comes to zero.
        // Usage 100, in Drive 70 and in its trash 20 give parts of 50, 30 and 20, which add up to
        // the usage again.
        const qint64 inDrive = figure(member(*quota, "usageInDrive")).value_or(*used);
        const qint64 inBin = figure(member(*quota, "usageInDriveTrash")).value_or(0);
        candidates = {
            {"drive", QStringLiteral("Drive"), std::max<qint64>(0, inDrive - inBin), 0, false},
            {"other", L::t(QStringLiteral("Gmail and Photos"), QStringLiteral("Gmail والصور")), std::max<qint64>(0, *used - inDrive), 1, false},
            {"trash", binName(), inBin, 8, true},
        };
        break;
    }
    case CloudProvider::microsoft: {
        const json* quota = member(*document, "quota");
        if (!quota || !quota->is_object())
            return std::nullopt;
        const auto used = figure(member(*quota, "used"));
        if (!used)
            return std::nullopt;
        place.used = *used;
        place.total = figure(member(*quota, "total"));
        // Deleted files are part of the used figure, so they are taken off it: used 100 with
        // deleted 15 gives 85 and 15.
        const qint64 deleted = figure(member(*quota, "deleted")).value_or(0);
        candidates = {
            {"files", L::t(QStringLiteral("Files"), QStringLiteral("الملفات")), std::max<qint64>(0, *used - deleted), 0, false},
            {"recycle", L::t(QStringLiteral("Recycle bin"), QStringLiteral("سلة المحذوفات")), deleted, 8, true},
        };
        break;
    }
    case CloudProvider::dropbox: {
        const auto used = figure(member(*document, "used"));
        if (!used)
            return std::nullopt;
        place.used = *used;
        const json* allocation = member(*document, "allocation");
        if (allocation && allocation->is_object())
            place.total = figure(member(*allocation, "allocated"));
        candidates = {{"files", L::t(QStringLiteral("Files"), QStringLiteral("الملفات")), *used, 0, false}};
        break;
    }
    }
    // Parts of zero or fewer bytes are dropped, so an empty drive has no segments.
    for (const Segment& each : candidates)
        if (each.bytes > 0)
            place.segments.push_back(segmentOf(each));
    return place;
}

namespace {

std::mutex answerLock;
// Callers must hold `answerLock` for as long as they use the reference.
DriveQuota::Answer& answerOverride()
{
    static DriveQuota::Answer answer;
    return answer;
}

} // namespace

void DriveQuota::setAnswerOverride(Answer answer)
{
    const std::lock_guard guard(answerLock);
    answerOverride() = std::move(answer);
}

StoragePlace DriveQuota::fetch(const RemoteAccount& account)
{
    Answer stand;
    {
        const std::lock_guard guard(answerLock);
        stand = answerOverride();
    }
    QByteArray answer;
    if (stand) {
        answer = stand(account);
    } else {
        TokenClient client(account);
        answer = client.send([&] { return request(account.provider); });
    }
    auto place = parse(account.provider, answer, QStringLiteral("drive:") + account.id, account.label);
    if (!place)
        throw CloudError(account.name() + QStringLiteral(" didn't share how much room it has."));
    return *place;
}
