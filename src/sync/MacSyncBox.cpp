#include "sync/MacSyncBox.h"

#include "core/StoredJson.h"
#include "sync/MacSyncDocs.h"
#include "sync/SyncCoding.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QSaveFile>

namespace {

Q_LOGGING_CATEGORY(lcSyncBox, "com.varnok.tresk.sync")

} // namespace

MacSyncBox::MacSyncBox(QString folder, ReadRules readRules, WriteRules writeRules)
    : folder_(std::move(folder))
    , readRules_(std::move(readRules))
    , writeRules_(std::move(writeRules))
    , macs_(load(QStringLiteral("macs")))
    , rules_(load(QStringLiteral("rules")))
{
}

QString MacSyncBox::path(const QString& name) const { return folder_ + QLatin1Char('/') + name + QStringLiteral(".json"); }

MacSyncBox::Stored MacSyncBox::load(const QString& name) const
{
    QFile file(path(name));
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        return {std::nullopt, true};
    const std::optional<nlohmann::json> json = SyncCoding::decode(file.readAll());
    std::optional<SyncBody> body = json ? SyncBody::fromJson(*json) : std::nullopt;
    if (!body)
        qCWarning(lcSyncBox) << "the sync copy does not decode and counts as none:" << name;
    const bool damaged = !body.has_value();
    return {std::move(body), damaged};
}

void MacSyncBox::write(const QString& name, const SyncBody& body)
{
    Stored& stored = name == QLatin1String("macs") ? macs_ : rules_;
    const std::optional<QByteArray> bytes = SyncCoding::encode(body.toJson());
    if (!bytes)
        return;
    QDir().mkpath(folder_);
    if (stored.damaged && StoredJson::keepDamaged(path(name)))
        stored.damaged = false;
    QSaveFile file(path(name));
    // A full disk or a lost folder leaves the old file; the copy in memory goes on.
    if (!file.open(QIODevice::WriteOnly) || file.write(*bytes) != bytes->size() || !file.commit())
        qCWarning(lcSyncBox) << "could not write the sync copy" << name << file.errorString();
}

void MacSyncBox::setHere(const MacSummary& here)
{
    std::lock_guard lock(lock_);
    here_ = here;
}

std::optional<MacSummary> MacSyncBox::here() const
{
    std::lock_guard lock(lock_);
    return here_;
}

std::optional<SyncBody> MacSyncBox::macs() const
{
    std::lock_guard lock(lock_);
    return macs_.body;
}

std::optional<SyncBody> MacSyncBox::rules() const
{
    std::lock_guard lock(lock_);
    return rules_.body;
}

std::optional<SyncBody> MacSyncBox::read(const QString& name, const QString& device, SyncStamp now)
{
    if (name == QLatin1String("macs")) {
        std::lock_guard lock(lock_);
        if (!here_)
            return macs_.body;
        SyncBody built = MacSyncDocs::macs(macs_.body, *here_, now);
        if (built != macs_.body) {
            macs_.body = built;
            write(name, built);
        }
        return built;
    }
    if (name != QLatin1String("rules"))
        return std::nullopt;
    const RuleStore::Read local = localRules();
    SyncBody built;
    {
        std::lock_guard lock(lock_);
        built = MacSyncDocs::rules(local.rules, rules_.body, device, now, local.whole);
        if (built != rules_.body) {
            rules_.body = built;
            write(name, built);
        }
    }
    // The rules the file lost come back from the last document.
    if (!local.whole)
        bringBack(built, local);
    return built;
}

void MacSyncBox::apply(const QString& name, const SyncBody& body)
{
    if (name != QLatin1String("macs") && name != QLatin1String("rules"))
        return;
    {
        std::lock_guard lock(lock_);
        (name == QLatin1String("macs") ? macs_ : rules_).body = body;
        write(name, body);
    }
    if (name == QLatin1String("rules"))
        bringBack(body, localRules());
}

RuleStore::Read MacSyncBox::localRules() const
{
    // The hand-over first, the file after: the window's thread clears the
    // hand-over only once the file holds the list, so a file read after an
    // empty hand-over is never older than the last list handed. The other
    // way round, a write landing between the two reads gave the old file as
    // whole, and the rules merged in since it became tombstones.
    {
        std::lock_guard lock(handed_->mutex);
        if (handed_->rules)
            return {*handed_->rules, true};
    }
    return readRules_();
}

void MacSyncBox::bringBack(const SyncBody& body, const RuleStore::Read& read)
{
    const std::vector<Rule> merged = MacSyncDocs::rules(body, read.rules);
    if (merged == read.rules || !writeRules_)
        return;
    quint64 generation = 0;
    {
        std::lock_guard lock(handed_->mutex);
        handed_->rules = merged;
        generation = ++handed_->generation;
    }
    writeRules_(merged, [handed = handed_, generation] {
        std::lock_guard lock(handed->mutex);
        if (handed->generation == generation)
            handed->rules.reset();
    });
}

bool MacSyncBox::removeMac(const QString& id, const QString& device, SyncStamp now)
{
    std::lock_guard lock(lock_);
    std::optional<SyncBody> body = MacSyncDocs::removeMac(macs_.body, id, device, now);
    if (!body)
        return false;
    macs_.body = body;
    write(QStringLiteral("macs"), *body);
    return true;
}
