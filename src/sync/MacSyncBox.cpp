#include "sync/MacSyncBox.h"

#include "core/StoredJson.h"
#include "sync/MacSyncDocs.h"
#include "sync/SyncCoding.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <algorithm>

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
    // The rules copy is never saved ahead of the rule store: after a quit
    // before the store took the merged rules, the older store beside a newer
    // copy would read as the person's removals, deleted on every computer.
    stored.unsaved = &stored == &rules_ && storeBehind();
    if (stored.unsaved)
        return;
    const std::optional<QByteArray> bytes = SyncCoding::encode(body.toJson());
    if (!bytes)
        return;
    QDir().mkpath(folder_);
    if (stored.damaged && StoredJson::keepDamaged(path(name)))
        stored.damaged = false;
    // A full disk or a lost folder leaves the old file; the copy in memory goes on.
    QString why;
    if (!StoredJson::writeWhole(path(name), *bytes, &why))
        qCWarning(lcSyncBox) << "could not write the sync copy" << name << why;
}

void MacSyncBox::saveUnsavedRules()
{
    std::lock_guard lock(lock_);
    if (rules_.unsaved && rules_.body)
        write(QStringLiteral("rules"), *rules_.body);
}

bool MacSyncBox::storeBehind() const
{
    std::lock_guard lock(handed_->mutex);
    return handed_->rules.has_value();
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
    const Local local = localRules();
    SyncBody built;
    {
        std::lock_guard lock(lock_);
        built = MacSyncDocs::rules(local.read.rules, rules_.body, device, now, local.read.whole);
        if (built != rules_.body || rules_.unsaved) {
            rules_.body = built;
            write(name, built);
        }
    }
    if (local.behind)
        catchUp(local, now);
    else if (!local.read.whole) // the rules the file lost come back from the last document
        bringBack(built, local);
    return built;
}

void MacSyncBox::apply(const QString& name, const SyncBody& body)
{
    if (name != QLatin1String("macs") && name != QLatin1String("rules"))
        return;
    if (name == QLatin1String("macs")) {
        std::lock_guard lock(lock_);
        macs_.body = body;
        write(name, body);
        return;
    }
    {
        std::lock_guard lock(lock_);
        rules_.body = body;
    }
    // Handed to the store first, so the copy waits for the store when it must.
    bringBack(body, localRules());
    std::lock_guard lock(lock_);
    write(name, body);
}

namespace {

// `list` with what changed in the rule file from `then` to `now` laid over
// it: the person's own edits since. A rule missing from a file that does not
// read whole is not taken as removed.
std::vector<Rule> laidOver(std::vector<Rule> list, const std::vector<Rule>& then, const RuleStore::Read& now)
{
    if (now.whole)
        for (const Rule& was : then)
            if (std::ranges::find(now.rules, was.id, &Rule::id) == now.rules.end())
                std::erase_if(list, [&](const Rule& rule) { return rule.id == was.id; });
    for (const Rule& rule : now.rules) {
        const auto was = std::ranges::find(then, rule.id, &Rule::id);
        if (was != then.end() && *was == rule)
            continue;
        if (const auto at = std::ranges::find(list, rule.id, &Rule::id); at != list.end())
            *at = rule;
        else
            list.push_back(rule);
    }
    return list;
}

} // namespace

MacSyncBox::Local MacSyncBox::localRules() const
{
    // The hand-over first, the file after: the window's thread clears the
    // hand-over only once the file holds the list, so a file read after an
    // empty hand-over is never older than the last list handed. The other
    // way round, a write landing between the two reads gave the old file as
    // whole, and the rules merged in since it became tombstones.
    std::optional<std::vector<Rule>> failed;
    Behind behind;
    std::vector<Rule> fileThen;
    {
        std::lock_guard lock(handed_->mutex);
        if (handed_->rules && !handed_->failed)
            return {{*handed_->rules, true}, {*handed_->rules, handed_->generation}, std::nullopt};
        if (handed_->rules) {
            failed = handed_->rules;
            fileThen = handed_->fileThen;
            behind.generation = handed_->generation;
            behind.retried = handed_->retried;
        }
    }
    const RuleStore::Read file = readRules_();
    if (!failed)
        return {file, {file.rules}, std::nullopt};
    behind.file = file.rules;
    behind.moved = file.rules != fileThen;
    return {{laidOver(*failed, fileThen, file), file.whole}, {file.rules}, behind};
}

// The store is handed its list again once its file moved (writes work
// again) or the retry time passed; a store that failed is not pressed at
// every sync its own failed write announced.
void MacSyncBox::catchUp(const Local& local, SyncStamp now)
{
    const Behind& behind = *local.behind;
    if (local.read.rules == behind.file) {
        std::lock_guard lock(handed_->mutex);
        if (handed_->generation == behind.generation) {
            handed_->rules.reset();
            handed_->failed = false;
        }
        return;
    }
    if (behind.moved || now >= behind.retried + retryAfter)
        hand(local.read.rules, local.base, now);
}

void MacSyncBox::bringBack(const SyncBody& body, const Local& local)
{
    const std::vector<Rule> merged = MacSyncDocs::rules(body, local.read.rules);
    if (merged != local.read.rules)
        hand(merged, local.base, std::nullopt);
}

// The write runs later on the store's own thread, where the person may have
// changed a rule since the merge read the store: those edits are laid over
// the merged list, so a merge never writes back a rule as it was before the
// person's edit.
void MacSyncBox::hand(const std::vector<Rule>& rules, const Base& base, std::optional<SyncStamp> retried)
{
    if (!writeRules_)
        return;
    quint64 generation = 0;
    {
        std::lock_guard lock(handed_->mutex);
        handed_->rules = rules;
        handed_->failed = false;
        if (retried)
            handed_->retried = *retried;
        generation = ++handed_->generation;
    }
    writeRules_([handed = handed_, box = weak_from_this(), rules, base, generation](const RuleStore::Read& now, const SetRules& set) {
        std::vector<Rule> from = base.rules;
        {
            // A list merged over a hand-over the store failed to write stands on the file that one did.
            std::lock_guard lock(handed->mutex);
            if (base.pending && handed->unwritten && handed->unwritten->first == base.pending)
                from = handed->unwritten->second;
        }
        const std::vector<Rule> list = laidOver(rules, from, now);
        const bool stored = set(list);
        {
            std::lock_guard lock(handed->mutex);
            if (stored)
                handed->unwritten.reset();
            else
                handed->unwritten = {generation, from};
            if (handed->generation != generation)
                return;
            if (!stored) {
                qCWarning(lcSyncBox) << "the rule store could not take the merged rules; sync keeps them until it can";
                // Kept with the file as the failed write left it, to tell the person's later edits from it.
                handed->rules = list;
                handed->failed = true;
                handed->fileThen = now.rules;
                return;
            }
            handed->rules.reset();
        }
        // The store holds the rules now, so the copy that waited for it can be saved.
        if (const std::shared_ptr<MacSyncBox> owner = box.lock())
            owner->saveUnsavedRules();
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
