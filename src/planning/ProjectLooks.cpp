/*
 * Remembers what the pictures of each project look like and finds the project a new picture
 * resembles. Looks are stored as bytes and turned into float vectors for comparison, where a
 * smaller distance means more alike. Learning goes from file names to looks: a picture whose name
 * mentions a project adds its look to that project, and whose() later uses the collected looks for
 * pictures without such a name. The store reads its domain once and then answers from a cache
 * guarded by a mutex.
 */
#include "planning/ProjectLooks.h"

#include "core/Defaults.h"
#include "core/TextMatch.h"
#include "planning/KnownProjects.h"
#include "reading/PictureLooks.h"

#include <limits>
#include <mutex>

namespace {

const QString key = QStringLiteral("projectLooks");

} // namespace

namespace Looks {

Map fromJson(const nlohmann::json& json)
{
    Map map;
    if (!json.is_object())
        return map;
    for (auto entry = json.begin(); entry != json.end(); ++entry) {
        if (!entry.value().is_array())
            continue;
        QList<QByteArray> looks;
        bool damaged = false;
        for (const auto& item : entry.value()) {
            if (!item.is_string()) {
                damaged = true;
                break;
            }
            // Strict decoding is needed here: by default Qt skips invalid characters and would
            // return wrong bytes for a damaged text. One bad item drops the project's whole list.
            const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(item.get<std::string>()),
                                                                QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded) {
                damaged = true;
                break;
            }
            looks << *decoded;
        }
        if (!damaged)
            map.insert(QString::fromStdString(entry.key()), looks);
    }
    return map;
}

nlohmann::json toJson(const Map& map)
{
    nlohmann::json json = nlohmann::json::object();
    for (auto entry = map.begin(); entry != map.end(); ++entry) {
        nlohmann::json looks = nlohmann::json::array();
        for (const QByteArray& look : entry.value())
            looks.push_back(look.toBase64().toStdString());
        json[entry.key().toStdString()] = looks;
    }
    return json;
}

Store::Store(Defaults& domain) : domain_(domain) {}

Map Store::all() const
{
    std::lock_guard lock(mutex_);
    if (!cache_) {
        const nlohmann::json stored = domain_.value(key);
        // A missing or unusable value is cached as an empty map, so the domain is not asked again
        // until reload().
        cache_ = stored.is_object() ? fromJson(stored) : Map();
    }
    return *cache_;
}

void Store::setAll(const Map& map)
{
    std::lock_guard lock(mutex_);
    cache_ = map;
    domain_.set(key, toJson(map));
}

void Store::reload()
{
    std::lock_guard lock(mutex_);
    cache_.reset();
}

std::optional<QString> whose(const DariVado& file, const Map& map)
{
    if (!file.findings().look)
        return std::nullopt;
    const std::vector<float> mine = vector(*file.findings().look);
    std::optional<QString> best;
    float bestDistance = std::numeric_limits<float>::max();
    for (auto entry = map.begin(); entry != map.end(); ++entry) {
        for (const QByteArray& look : entry.value()) {
            const float d = distance(mine, vector(look));
            // Both comparisons are strict: a distance of exactly 0.35 is no match, and on a tie
            // the project earlier in key order stays. With 0.20 for one project and 0.15 for
            // another, the second wins.
            if (d < sameness && d < bestDistance) {
                bestDistance = d;
                best = entry.key();
            }
        }
    }
    return best;
}

void Store::learn(const QByteArray& look, const QString& project)
{
    Map map = all();
    QList<QByteArray> looks = map.value(project);
    const std::vector<float> fresh = vector(look);
    for (const QByteArray& known : looks)
        if (distance(fresh, vector(known)) < sameLook)
            return;
    looks << look;
    if (looks.size() > kept)
        looks = looks.mid(looks.size() - kept);
    map.insert(project, looks);
    setAll(map);
}

void Store::learn(const std::vector<DariVado>& files, const std::vector<KnownProjects::Project>& projects)
{
    for (const DariVado& file : files) {
        if (!file.findings().look)
            continue;
        QString spaced = file.stem();
        // Separators become spaces so that names are found as words: "logo_acme-v2" is searched as
        // "logo acme v2".
        spaced.replace(QLatin1Char('_'), QLatin1Char(' ')).replace(QLatin1Char('-'), QLatin1Char(' '));
        for (const KnownProjects::Project& project : projects) {
            for (const QString& name : KnownProjects::names(project)) {
                if (name.size() >= 2 && TextMatch::mentions(spaced, name)) {
                    learn(*file.findings().look, project.name);
                    // Leaves only the loop over names. A project learns a look once however many
                    // of its aliases match, but one file can still teach several projects.
                    break;
                }
            }
        }
    }
}

} // namespace Looks
