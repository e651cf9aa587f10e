/*
 * Keeps each settings domain as a JSON object in memory and reads its file again when the file's
 * time or size has changed. Readers lock the mutex, reload if needed and copy values out; the
 * setters all pass through write(), which reloads under a lock file, applies the change and
 * replaces the file. A file that does not parse is renamed, and takeDamageNotice() reports it
 * once. A domain with an empty path skips all disk work.
 */
#include "core/Defaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QLoggingCategory>
#include <QStandardPaths>

#include "core/L.h"
#include "core/StoredJson.h"

Q_LOGGING_CATEGORY(lcDefaults, "com.varnok.tresk.defaults")

namespace {

Defaults* standardOverride = nullptr;
Defaults* sharedOverride = nullptr;
bool sharedAbsent = false;

// The domain's object; none when the file is there but is not one (a stray
// byte, cut short, nested absurdly deep, another type at the top).
std::optional<nlohmann::json> readObject(const QString& path)
{
    QFile file(path);
    // A file that is not there reads as an empty domain; one that exists but does not open gives
    // none.
    if (!file.open(QIODevice::ReadOnly))
        return file.exists() ? std::nullopt : std::optional<nlohmann::json>(nlohmann::json::object());
    std::optional<nlohmann::json> parsed = StoredJson::parse(file.readAll());
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    return parsed;
}

// Moves a damaged domain out of the way, never over an older damaged copy,
// so the person's settings can still be mended by hand.
bool setAside(const QString& path)
{
    QString aside = path + QStringLiteral(".damaged");
    // Tries ".damaged", then ".damaged-2", ".damaged-3" and so on until a name is free.
    for (int n = 2; QFile::exists(aside); ++n)
        aside = path + QStringLiteral(".damaged-%1").arg(n);
    if (!QFile::rename(path, aside))
        return false;
    qCWarning(lcDefaults) << "settings file" << path << "did not read; kept it as" << aside << "and run on defaults";
    return true;
}

} // namespace

Defaults::Defaults(QString path)
    : path_(std::move(path))
{
}

QString Defaults::folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/varnok");
}

QString Defaults::domainPath(const QString& domain)
{
    return folder() + QLatin1Char('/') + domain + QStringLiteral(".json");
}

Defaults& Defaults::standard()
{
    // Tested before the static below, so a run with a replacement in place from the start never
    // creates the file-backed domain.
    if (standardOverride)
        return *standardOverride;
    static Defaults own(domainPath(QStringLiteral("com.varnok.tresk")));
    return own;
}

Defaults* Defaults::shared()
{
    // Absence wins over a replacement, so callers must be ready for nullptr.
    if (sharedAbsent)
        return nullptr;
    if (sharedOverride)
        return sharedOverride;
    static Defaults suite(domainPath(QStringLiteral("com.varnok.shared")));
    return &suite;
}

Defaults& Defaults::arguments()
{
    static Defaults run;
    return run;
}

void Defaults::replaceStandard(Defaults* domain)
{
    standardOverride = domain;
}

void Defaults::replaceShared(Defaults* domain, bool absent)
{
    sharedOverride = domain;
    sharedAbsent = absent;
}

// Call with mutex_ held: it changes the mutable fields and takes no lock itself.
void Defaults::reloadIfChanged() const
{
    if (path_.isEmpty())
        return;
    const QFileInfo info(path_);
    // A missing file is recorded as -2, which differs from the initial -1. The first look
    // therefore always reads, and later looks at a file that is still missing do not.
    const qint64 stamp = info.exists() ? info.lastModified().toMSecsSinceEpoch() : -2;
    const qint64 size = info.exists() ? info.size() : -2;
    if (stamp == stamp_ && size == size_)
        return;
    // Recorded from before the read, so a change made while reading shows up as a new time or size
    // at the next look.
    stamp_ = stamp;
    size_ = size;
    if (std::optional<nlohmann::json> object = readObject(path_)) {
        values_ = std::move(*object);
        return;
    }
    // Never written back: the damaged file is kept aside, the run goes on
    // with defaults, and the person hears of it once.
    values_ = nlohmann::json::object();
    // Never reset, so a second damaged file in the same run is set aside without another notice.
    if (!damagedAside_) {
        damagedAside_ = true;
        damageNoticePending_ = true;
    }
    if (!setAside(path_))
        unwritable_ = true; // it could not be moved: leave it exactly as it is
    // After a successful move nothing is left at the path, and these are the marks of a missing
    // file, so the next look does not read again.
    stamp_ = -2;
    size_ = -2;
}

std::optional<QString> Defaults::takeDamageNotice()
{
    // The reload comes before the test, so damage found by this very call is reported at once.
    std::lock_guard lock(mutex_);
    reloadIfChanged();
    if (!damageNoticePending_)
        return std::nullopt;
    damageNoticePending_ = false;
    return L::t(QStringLiteral("Your settings file was damaged, so it was kept aside as a .damaged copy and the program uses its defaults."),
                QStringLiteral("كان ملف الإعدادات تالفًا، فحُفظت منه نسخة جانبية بامتداد ‎.damaged‎ ويعمل البرنامج بإعداداته الافتراضية."));
}

nlohmann::json Defaults::value(const QString& key) const
{
    // The result is a copy, as a later reload may replace values_ once the lock is released.
    std::lock_guard lock(mutex_);
    reloadIfChanged();
    const auto it = values_.find(key.toStdString());
    return it == values_.end() ? nlohmann::json() : *it;
}

// A key stored as JSON null counts as absent.
bool Defaults::contains(const QString& key) const
{
    return !value(key).is_null();
}

std::optional<QString> Defaults::string(const QString& key) const
{
    const auto v = value(key);
    if (!v.is_string())
        return std::nullopt;
    return QString::fromStdString(v.get<std::string>());
}

// Numbers count too: 0 is false and any other number true. Text such as "true" gives none.
std::optional<bool> Defaults::boolean(const QString& key) const
{
    const auto v = value(key);
    if (v.is_boolean())
        return v.get<bool>();
    if (v.is_number())
        return v.get<double>() != 0;
    return std::nullopt;
}

std::optional<double> Defaults::number(const QString& key) const
{
    const auto v = value(key);
    if (!v.is_number())
        return std::nullopt;
    return v.get<double>();
}

// Items that are not strings are passed over: ["a", 3, "b"] gives "a" and "b".
QStringList Defaults::stringList(const QString& key) const
{
    QStringList list;
    const auto v = value(key);
    if (!v.is_array())
        return list;
    for (const auto& item : v)
        if (item.is_string())
            list << QString::fromStdString(item.get<std::string>());
    return list;
}

nlohmann::json Defaults::snapshot() const
{
    std::lock_guard lock(mutex_);
    reloadIfChanged();
    return values_;
}

bool Defaults::set(const QString& key, const nlohmann::json& value)
{
    return write([&](nlohmann::json& object) { object[key.toStdString()] = value; });
}

bool Defaults::setStringList(const QString& key, const QStringList& values)
{
    nlohmann::json array = nlohmann::json::array();
    for (const auto& v : values)
        array.push_back(v.toStdString());
    return set(key, array);
}

bool Defaults::remove(const QString& key)
{
    return write([&](nlohmann::json& object) { object.erase(key.toStdString()); });
}

// Runs `change` on the values even when the result is false; that result speaks only of the file.
// The mutex is held throughout, so `change` must not call back into this domain.
bool Defaults::write(const std::function<void(nlohmann::json&)>& change)
{
    std::lock_guard lock(mutex_);
    if (path_.isEmpty()) {
        change(values_);
        return true;
    }
    QDir().mkpath(QFileInfo(path_).absolutePath());
    QLockFile fileLock(path_ + QStringLiteral(".lock"));
    fileLock.setStaleLockTime(10000);
    // Waits up to five seconds for another process, and readers in other threads wait as well.
    const bool locked = fileLock.tryLock(5000);
    // Start from what is on disk now, so another process's keys survive our write.
    stamp_ = -1;
    // A reload replaces values_ as a whole, so it has to come before the change, which it would
    // otherwise wipe out.
    reloadIfChanged();
    change(values_);
    if (!locked || unwritable_)
        return false;
    if (!StoredJson::writeWhole(path_, QByteArray::fromStdString(values_.dump(2))))
        return false;
    // Records the marks of our own write, so the next read does not parse the file just written.
    const QFileInfo info(path_);
    stamp_ = info.lastModified().toMSecsSinceEpoch();
    size_ = info.size();
    return true;
}
