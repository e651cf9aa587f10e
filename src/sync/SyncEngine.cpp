/*
 * Keeps the whitelisted documents in step with a shared space: a cycle pulls rows and merges them
 * into the local copies, then pushes what the service is not known to hold. changed waits for
 * edits to pause, then calls sync, which runs syncHere on the pool. entry_ is held briefly for the
 * flags, status and delay; work_ is held over a whole pull and push and covers the cursor,
 * versions and record of what was sent. Cursor, versions and fingerprints also go to the state
 * store, so a restart carries on from them.
 */
#include "sync/SyncEngine.h"

#include "core/Clock.h"
#include "platform/Crypto.h"
#include "securerecords/VaultCrypto.h"
#include "securerecords/VaultSpace.h"
#include "sync/SyncCoding.h"
#include "sync/SyncMerge.h"
#include "sync/SyncPack.h"
#include "sync/SyncStates.h"
#include "sync/VaultSyncTransport.h"

#include <QLoggingCategory>
#include <QThreadPool>
#include <QUuid>
#include <algorithm>
#include <cmath>

namespace {

Q_LOGGING_CATEGORY(syncLog, "com.varnok.tresk.sync")

const QString cursorKey = QStringLiteral("cursor");
// The constructor reads these keys back, so a changed prefix would lose the versions and
// fingerprints stored so far.
QString versionKey(const QString& doc) { return QStringLiteral("version.") + doc; }
QString pushedKey(const QString& doc) { return QStringLiteral("pushed.") + doc; }

// A whole decimal number within 64 bits: an optional sign, then digits only.
std::optional<qint64> decimal(const std::optional<QString>& text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    // The sign is cut off only for the digit test; the conversion gets the full text. "+12" gives
    // 12 and "-3" gives -3, while a lone "-", "12a" and " 12" give none.
    const QString digits = text->startsWith(QLatin1Char('+')) || text->startsWith(QLatin1Char('-')) ? text->mid(1) : *text;
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }))
        return std::nullopt;
    bool ok = false;
    // Digits alone may still exceed 64 bits, in which case `ok` turns false.
    const qint64 value = text->toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

} // namespace

// Encodes once and hashes those very bytes, so the fingerprint belongs to exactly the text that
// put packs.
SyncEngine::Written SyncEngine::writeOut(const SyncBody& body)
{
    std::optional<QByteArray> json = SyncCoding::encode(body.toJson());
    if (!json)
        throw SyncError::damaged(); // a number JSON cannot hold
    return {*json, QString::fromLatin1(Crypto::sha256(*json).toHex())};
}

namespace {

// Rethrows the exception being handled in order to sort it by type. Call it only inside a catch
// block; elsewhere the bare throw ends the program. Handlers are tried from the top, so the
// specific ones stand before the general ones.
SyncFailure current()
{
    try {
        throw;
    } catch (const SyncError& error) {
        return {error};
    } catch (const VaultError& error) {
        return {error};
    } catch (const std::exception& error) {
        return {QString::fromUtf8(error.what())};
    } catch (...) {
        return {QStringLiteral("unknown failure")};
    }
}

} // namespace

QString SyncFailure::words() const
{
    if (const auto* sync = std::get_if<SyncError>(&error))
        return sync->description();
    if (const auto* vault = std::get_if<VaultError>(&error))
        return vault->description();
    // The text of any other exception stays in `error` and is not put into these words.
    return QStringLiteral("Couldn't sync just now. It will try again.");
}

// Until the caller sets them, `read` finds nothing and `apply` does nothing. A cycle run that
// early would drop the received bodies and still move the cursor on, so set both before the first
// sync. The timers' owner is released through deleteLater because the last reference to the engine
// may end on a pool thread, and a QObject should be destroyed on its own.
SyncEngine::SyncEngine(std::shared_ptr<const VaultSpace> space, QString device, SyncWhitelist whitelist, QThreadPool& pool,
                       std::shared_ptr<SyncTransport> transport, std::shared_ptr<SyncStateStore> state)
    : clock(SyncCoding::now)
    , read([](const QString&) { return std::optional<SyncBody>(); })
    , apply([](const QString&, const SyncBody&) {})
    , syncedWords(defaultWords)
    , space_(std::move(space))
    , device_(std::move(device))
    , whitelist_(std::move(whitelist))
    , pool_(pool)
    , transport_(transport ? std::move(transport) : std::make_shared<VaultSyncTransport>(space_->api()))
    , state_(state ? std::move(state) : std::make_shared<SyncMemoryState>())
    , timers_(new QObject, [](QObject* timers) { timers->deleteLater(); })
{
    // known_ and settled_ are not stored, so the first push after a start reads the documents
    // again and compares fingerprints. A stored version that is no whole number is passed over,
    // and send then uses 0.
    cursor_ = state_->string(cursorKey);
    for (const auto& rule : whitelist_.rules) {
        if (const std::optional<qint64> version = decimal(state_->string(versionKey(rule.first))))
            versions_[rule.first] = *version;
        if (const std::optional<QString> pushed = state_->string(pushedKey(rule.first)))
            pushed_[rule.first] = *pushed;
    }
}

SyncEngine::~SyncEngine() = default;

void SyncEngine::setDebounce(double seconds)
{
    std::lock_guard lock(entry_);
    debounce_ = seconds;
}

// Takes effect when a cycle starts; one already running goes on to its end. Passing no reason
// lifts the pause and leaves the status words until something else sets them.
void SyncEngine::setPausedBecause(const std::optional<QString>& reason)
{
    {
        std::lock_guard lock(entry_);
        pausedBecause_ = reason;
    }
    // entry_ is released before this, because setStatus locks it again.
    if (reason)
        setStatus(*reason);
}

QString SyncEngine::status() const
{
    std::lock_guard lock(entry_);
    return status_;
}

void SyncEngine::setStatus(const QString& words)
{
    {
        std::lock_guard lock(entry_);
        status_ = words;
    }
    // Called without the lock, so a listener may ask for status(). It runs on the thread that set
    // the words, which during a cycle started by sync is a pool thread.
    if (onStatus)
        onStatus(words);
}

void SyncEngine::sync(Done done)
{
    // Keeps the engine alive until the task has ended. The engine must already be owned by a
    // shared pointer, or shared_from_this throws. `done` is called on the pool thread.
    std::shared_ptr<SyncEngine> self = shared_from_this();
    pool_.start([self, done = std::move(done)] {
        const Result result = self->syncHere();
        if (done)
            done(result);
    });
}

// Runs one cycle at a time. A caller that arrives during a cycle gets an empty outcome at once and
// only leaves a mark, so three such callers together cause one further cycle, run by the thread
// that is already working.
SyncEngine::Result SyncEngine::syncHere()
{
    {
        std::lock_guard lock(entry_);
        // Being stopped gives an empty outcome, being paused a failure. Both return before the
        // status or onError is touched.
        if (stopped_)
            return SyncOutcome {};
        if (pausedBecause_)
            return SyncFailure {SyncError::paused(*pausedBecause_)};
        if (running_) {
            again_ = true;
            return SyncOutcome {};
        }
        running_ = true;
    }
    SyncOutcome outcome;
    std::optional<SyncFailure> failure;
    try {
        // Released at the end of the try block, also on an exception, so the listeners called
        // further down may use cursor() and version().
        std::lock_guard work(work_);
        // Pulling first lets push send merged content under the versions just learned, which
        // avoids needless conflicts.
        pull(outcome);
        push(outcome);
    } catch (...) {
        failure = current();
    }
    if (failure) {
        qCInfo(syncLog) << "a sync cycle failed:" << failure->words();
        setStatus(failure->words());
        if (onError)
            onError(*failure);
        std::lock_guard lock(entry_);
        running_ = false; // a request that came meanwhile waits for the next cycle that works
        return *failure;
    }
    // running_ is still set while the listener runs, so a sync it asks for is noted in again_ and
    // served below.
    setStatus(syncedWords(outcome.pushed + outcome.applied));
    bool more = false;
    {
        // Both flags change under one lock. A request comes either before it and shows in `more`,
        // or after it and starts a cycle of its own; none falls in between.
        std::lock_guard lock(entry_);
        running_ = false;
        more = again_;
        again_ = false;
    }
    return more ? syncHere() : Result(outcome);
}

void SyncEngine::stop()
{
    std::lock_guard lock(entry_);
    stopped_ = true;
    // Outdates the number each pending timer carries, so those timers no longer start a sync.
    ++waiting_;
}

void SyncEngine::changed()
{
    double wait = 0;
    {
        std::lock_guard lock(entry_);
        if (stopped_)
            return;
        wait = debounce_;
    }
    // Not a number waits not at all; a huge one at most a day.
    wait = std::isnan(wait) ? 0 : std::clamp(wait, 0.0, 86400.0);
    // Each call outdates the timers before it: after three quick calls waiting_ is 3, and only the
    // timer carrying 3 starts a sync. The timer holds a weak pointer, so waiting does not keep the
    // engine alive. A wait of 2.5 seconds becomes 2500 ms.
    const quint64 request = ++waiting_;
    std::weak_ptr<SyncEngine> weak = weak_from_this();
    Clock::shared().after(qint64(std::llround(wait * 1000)), timers_.get(), [weak, request] {
        const std::shared_ptr<SyncEngine> self = weak.lock();
        if (self && self->waiting_ == request)
            self->sync();
    });
}

// The service's time of a listing; `now` is it, or this computer's when it
// gave none that reads.
std::optional<SyncStamp> SyncEngine::readNow(const SyncTransport::Listing& listing, SyncStamp& now) const
{
    const std::optional<SyncStamp> stamp = listing.now ? SyncCoding::stampFromIso(*listing.now) : std::nullopt;
    now = stamp.value_or(present());
    return stamp;
}

// The caller must hold work_. With `everything` set the cursor is left out of the request, so the
// listing is not limited to recent rows.
void SyncEngine::pull(SyncOutcome& outcome, bool everything)
{
    const SyncTransport::Listing listing = transport_->items(everything ? std::nullopt : cursor_);
    SyncStamp now = 0;
    const bool timed = readNow(listing, now).has_value();
    for (const Received& received : unlock(listing.items, now)) {
        // Noted for an erased document too, so a later send names the version the service now
        // holds.
        remember(received.doc, received.version);
        ++outcome.pulled;
        if (!received.body)
            continue; // the whole document was erased elsewhere; this computer's copy stays
        const std::optional<SyncBody> local = read(received.doc);
        const SyncBody merged = local ? SyncMerge::merge(*local, *received.body, now) : *received.body;
        // A merge that changes nothing is not applied, so a document that comes back after its own
        // upload neither touches the local copy nor counts.
        if (!local || !(merged == *local)) {
            apply(received.doc, merged);
            ++outcome.applied;
        }
        // The local copy added nothing to what came in, so the body is recorded as if sent from
        // here and push can pass over it.
        if (merged == *received.body)
            rememberSent(received.doc, merged, writeOut(merged).fingerprint);
    }
    // A time that does not read never becomes the cursor: the rows come again.
    if (timed) {
        // Moved only after all rows are handled. An exception from reading, merging or applying
        // leaves the old cursor, and the next pull asks for those rows again.
        cursor_ = listing.now;
        state_->set(cursor_, cursorKey);
    }
}

void SyncEngine::push(SyncOutcome& outcome)
{
    QStringList names;
    for (const auto& rule : whitelist_.rules)
        names << rule.first;
    std::sort(names.begin(), names.end(), codePointLess);
    for (const QString& doc : names) {
        // Asked before reading: a change made meanwhile gives a new number,
        // so the document is read again next time.
        const std::optional<quint64> mark = generation ? generation(doc) : std::nullopt;
        // Without a `generation` function there is no mark, and the document is read and compared
        // in every cycle.
        if (const auto settled = settled_.find(doc); mark && settled != settled_.end() && settled->second == *mark)
            continue;
        std::optional<SyncBody> body = read(doc);
        if (!body) {
            settle(doc, mark); // nothing to send until the document is made
            continue;
        }
        // Trimmed before it is compared, so entries beyond the cap neither look like a change nor
        // get sent.
        const SyncBody capped = body->kind == SyncBody::Kind::appendOnly ? body->capped() : std::move(*body);
        // What the service is known to hold, compared as it is: no writing
        // and no scanning for the documents that did not change.
        const auto known = known_.find(doc);
        if (known != known_.end() && known->second == capped) {
            settle(doc, mark);
            continue;
        }
        // Comes before writing and sending, so an exception here ends the push with this document
        // still on this computer.
        whitelist_.check(doc, capped);
        const Written written = writeOut(capped);
        // After a restart known_ is empty while the fingerprints are back from the state store, so
        // this test is what saves sending unchanged documents again. Filling known_ lets the next
        // cycle stop at the cheaper comparison.
        const auto sent = pushed_.find(doc);
        if (sent != pushed_.end() && sent->second == written.fingerprint) {
            known_.insert_or_assign(doc, capped);
            settle(doc, mark);
            continue;
        }
        try {
            put(doc, capped, written);
            settle(doc, mark);
            ++outcome.pushed;
            continue;
        } catch (const SyncError& error) {
            // Only a conflict is handled here. Any other error ends the push, and the documents
            // later in the order wait for another cycle.
            if (!(error == SyncError::conflict()))
                throw;
        }
        // The service holds a version this computer has not seen. A listing
        // since the cursor may not hold it (an old row replayed to this
        // computer moved its cursor past it), so this pull asks for every row.
        pull(outcome, true);
        body = read(doc);
        if (!body)
            continue;
        const SyncBody again = body->capped();
        // What was merged in or typed meanwhile is checked like anything else that leaves.
        whitelist_.check(doc, again);
        try {
            put(doc, again, writeOut(again));
            // The document is not settled here, because its mark was taken before the pull and the
            // local copy may have changed since. If it has not, a later cycle finds it in known_
            // and settles it then.
            ++outcome.pushed;
        } catch (const SyncError& error) {
            // One retry for each document, so computers that keep writing the same one cannot hold
            // a cycle in a loop.
            if (error == SyncError::conflict())
                throw SyncError::conflictAgain(doc);
            throw;
        }
    }
}

void SyncEngine::put(const QString& doc, const SyncBody& body, const Written& written)
{
    QByteArray packed;
    try {
        packed = SyncPack::pack(written.json);
    } catch (const SyncError& error) {
        // pack is given only bytes, so the document's name is added to the error here.
        throw SyncError::tooBig(doc, error.number);
    }
    // The limit applies to the packed size, not to the JSON; a size equal to the limit still
    // passes.
    if (packed.size() > SyncPack::limit)
        throw SyncError::tooBig(doc, packed.size());
    send(doc, false, packed);
    // Reached only when send has returned, so a failed upload is not recorded as sent.
    rememberSent(doc, body, written.fingerprint);
}

void SyncEngine::send(const QString& doc, bool deleted, const QByteArray& packed)
{
    VaultRecord record = VaultRecord::make(VaultRecord::Kind::appData, doc);
    record.sync = VaultRecord::SyncPayload {doc, device_, VaultTime {present()}, deleted, packed};
    // Computed from the space and the document's name, so each computer writes a document to the
    // same row, and unlock can check the id against the name.
    const QUuid id = SyncID::document(space_->space(), doc);
    VaultResult<nlohmann::json> locked = space_->lockedBody(record, id, VaultCrypto::makeKey());
    if (!locked)
        throw locked.error();
    nlohmann::json item = std::move(locked.value());
    const auto known = versions_.find(doc);
    // The last version seen goes along with the item, or 0 for a document with no known version.
    const qint64 version = known == versions_.end() ? 0 : known->second;
    item["type"] = "record";
    item["version"] = version;
    const nlohmann::json answer = transport_->put(item);
    // Used when the answer names no whole version: after sending version 4, 5 is assumed. A
    // version in the answer takes its place.
    qint64 next = version + 1;
    if (answer.is_object() && answer.contains("item") && answer["item"].is_object()) {
        const nlohmann::json& stored = answer["item"];
        if (stored.contains("version") && stored["version"].is_number_integer())
            next = stored["version"].get<qint64>();
    }
    remember(doc, next);
    // Forgetting what was sent means the comparisons in push no longer skip the document. If
    // `read` still returns a body for it, a later push sends it again.
    if (deleted) {
        pushed_.erase(doc);
        known_.erase(doc);
        settled_.erase(doc);
        state_->set(std::nullopt, pushedKey(doc));
    }
}

// Opens the rows of this space and keeps those that pass every test. A row that fails one is
// passed over without an error, so a single unreadable row does not hold up the rest.
std::vector<SyncEngine::Received> SyncEngine::unlock(const std::vector<nlohmann::json>& rows, SyncStamp now) const
{
    std::vector<Received> out;
    for (const nlohmann::json& row : rows) {
        const auto space = row.find("space");
        if (space == row.end() || !space->is_string() || QString::fromStdString(space->get<std::string>()) != space_->space())
            continue;
        const VaultResult<VaultEntry> entry = VaultSpace::unlock(row, space_->key());
        if (!entry || entry.value().record.kind != VaultRecord::Kind::appData || !entry.value().record.sync)
            continue;
        const VaultRecord::SyncPayload& payload = *entry.value().record.sync;
        const auto rule = whitelist_.rules.find(payload.doc);
        // The id must be the one computed from the name inside the record. A record stored under
        // another document's id is not taken for the document it names.
        if (rule == whitelist_.rules.end() || entry.value().id != SyncID::document(space_->space(), payload.doc))
            continue;
        if (payload.deleted) {
            // No body stands for an erased document: pull keeps the local copy, and fetchAll
            // leaves the document out of its result.
            out.push_back({payload.doc, std::nullopt, entry.value().version});
            continue;
        }
        try {
            const std::optional<nlohmann::json> json = SyncCoding::decode(SyncPack::unpack(payload.body));
            const std::optional<SyncBody> body = json ? SyncBody::fromJson(*json) : std::nullopt;
            if (!body || body->kind != rule->second.kind)
                continue;
            // Times too far ahead are adjusted here, so neither a merge nor the caller of fetchAll
            // sees them.
            out.push_back({payload.doc, body->clamped(now, futureAllowance), entry.value().version});
        } catch (const SyncError&) {
            continue; // a packed body that does not unpack
        }
    }
    return out;
}

void SyncEngine::remember(const QString& doc, qint64 version)
{
    versions_[doc] = version;
    state_->set(QString::number(version), versionKey(doc));
}

// Removes the settled mark as well, so push has to call settle after put and not before it.
void SyncEngine::rememberSent(const QString& doc, const SyncBody& body, const QString& fingerprint)
{
    pushed_[doc] = fingerprint;
    known_.insert_or_assign(doc, body);
    settled_.erase(doc);
    state_->set(fingerprint, pushedKey(doc));
}

void SyncEngine::settle(const QString& doc, const std::optional<quint64>& generation)
{
    if (generation)
        settled_[doc] = *generation;
}

// `clock` can be replaced from outside; an empty one falls back to the system's time.
SyncStamp SyncEngine::present() const { return clock ? clock() : SyncCoding::now(); }

// Hands the bodies over instead of applying them, yet versions and cursor move on as in pull. A
// later pull starts from that cursor, so the caller has to apply what it gets, for instance
// through restore.
std::variant<std::map<QString, SyncBody>, SyncFailure> SyncEngine::fetchAll()
{
    try {
        std::lock_guard work(work_);
        const SyncTransport::Listing listing = transport_->items(std::nullopt);
        SyncStamp now = 0;
        const bool timed = readNow(listing, now).has_value();
        std::map<QString, SyncBody> out;
        for (const Received& received : unlock(listing.items, now)) {
            remember(received.doc, received.version);
            if (received.body)
                out.insert_or_assign(received.doc, *received.body);
        }
        if (timed) {
            cursor_ = listing.now;
            state_->set(cursor_, cursorKey);
        }
        return out;
    } catch (...) {
        return current();
    }
}

// Merges each body into the local copy, so local entries are not simply overwritten, and counts
// only the documents it applied. Nothing is sent from here. An error ends the loop, and documents
// applied before it stay applied.
std::variant<int, SyncFailure> SyncEngine::restore(const std::map<QString, SyncBody>& bodies)
{
    int changed = 0;
    try {
        for (const auto& [doc, given] : bodies) {
            const std::optional<SyncBody> local = read(doc);
            const SyncBody merged = local ? SyncMerge::merge(*local, given, present()) : given;
            const std::optional<SyncBody> now = read(doc);
            if (now && *now == merged)
                continue;
            apply(doc, merged);
            ++changed;
        }
    } catch (...) {
        return current();
    }
    return changed;
}

// Uploads an empty payload marked as deleted, under the version last seen. The local copy is not
// touched.
std::optional<SyncFailure> SyncEngine::erase(const QString& doc)
{
    try {
        std::lock_guard work(work_);
        send(doc, true, {});
        return std::nullopt;
    } catch (...) {
        return current();
    }
}

QString SyncEngine::newDeviceID() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower(); }

std::optional<QString> SyncEngine::mismatch(const std::optional<QString>& account, const std::optional<QString>& vault)
{
    // Spaces and tabs at either end, not line breaks.
    const auto tidy = [](const std::optional<QString>& text) -> QString {
        if (!text)
            return {};
        qsizetype start = 0, end = text->size();
        while (start < end && ((*text)[start] == QLatin1Char(' ') || (*text)[start] == QLatin1Char('\t')))
            ++start;
        while (end > start && ((*text)[end - 1] == QLatin1Char(' ') || (*text)[end - 1] == QLatin1Char('\t')))
            --end;
        return text->mid(start, end - start).toLower();
    };
    const QString a = tidy(account);
    const QString b = tidy(vault);
    // An empty side counts as unknown, not as different. Case and blanks at the ends do not matter
    // either: "Ab " and "ab" agree.
    if (a.isEmpty() || b.isEmpty() || a == b)
        return std::nullopt;
    return QStringLiteral("Your Varnok account is ") + a + QStringLiteral(" but your Cofra is ") + b + QLatin1Char('.');
}

QString SyncEngine::defaultWords(int count)
{
    if (count == 0)
        return QStringLiteral("Up to date");
    if (count == 1)
        return QStringLiteral("Synced 1 document");
    return QStringLiteral("Synced %1 documents").arg(count);
}

// Takes work_, so a call from another thread waits until a running cycle has finished, its
// transfers included.
std::optional<QString> SyncEngine::cursor() const
{
    std::lock_guard work(work_);
    return cursor_;
}

std::optional<qint64> SyncEngine::version(const QString& doc) const
{
    std::lock_guard work(work_);
    const auto it = versions_.find(doc);
    return it == versions_.end() ? std::nullopt : std::optional(it->second);
}
