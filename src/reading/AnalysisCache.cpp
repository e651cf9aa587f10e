#include "reading/AnalysisCache.h"

#include "core/StoredJson.h"
#include "core/Clock.h"
#include "platform/Unicode.h"
#include "reading/Analyzer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QThread>
#include <QPointer>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <utility>

Q_LOGGING_CATEGORY(lcCache, "com.varnok.tresk.cache")

struct AnalysisCache::State {
    explicit State(SupportFolder folder) : support(std::move(folder)) {}

    const SupportFolder support;
    std::mutex lock;
    bool loaded = false;
    std::map<QString, AnalysisCache::Entry> stored;

    // A pending debounced save is identified by its generation; bumping the
    // generation cancels it before it starts.
    std::atomic<quint64> saveGeneration {0};
    std::mutex writing; // writes run one at a time, whichever thread asks

    // The one timer of the debounced save; main thread only. Reading thousands
    // of files remembers thousands of times: they share one timer that is put
    // off until the burst pauses, instead of each leaving a timer behind that
    // fires into whatever the window does two seconds later.
    bool saveArmed = false;
    qint64 saveDueMs = 0;
    quint64 saveWanted = 0; // the newest generation a remember asked to save
};

namespace {

using State = AnalysisCache::State;

// Dates in the file are seconds since 2001-01-01 00:00:00 UTC, with fraction.
constexpr qint64 referenceEpochSeconds = 978307200;

double toReferenceSeconds(const QDateTime& date)
{
    return double(date.toMSecsSinceEpoch()) / 1000.0 - double(referenceEpochSeconds);
}

QDateTime fromReferenceSeconds(double seconds)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround((seconds + double(referenceEpochSeconds)) * 1000.0)), Qt::UTC);
}

std::string utf8(const QString& text) { return text.toStdString(); }

std::optional<QString> optionalString(const nlohmann::json& json, const char* name, bool& ok)
{
    const auto found = json.find(name);
    if (found == json.end() || found->is_null())
        return std::nullopt;
    if (!found->is_string()) {
        ok = false;
        return std::nullopt;
    }
    return QString::fromStdString(found->get<std::string>());
}

std::optional<double> optionalNumber(const nlohmann::json& json, const char* name, bool& ok)
{
    const auto found = json.find(name);
    if (found == json.end() || found->is_null())
        return std::nullopt;
    if (!found->is_number()) {
        ok = false;
        return std::nullopt;
    }
    return found->get<double>();
}

bool isMedia(DariVado::Kind kind)
{
    using K = DariVado::Kind;
    return kind == K::photo || kind == K::image || kind == K::screenshot || kind == K::video || kind == K::audio;
}

QString cachePath(const State& s) { return s.support.file(QStringLiteral("read-files.json")); }

// A damaged entry is skipped; it never costs the rest of the cache. A file
// that did not read whole is kept as read-files.json.damaged before the next
// write replaces it.
std::map<QString, AnalysisCache::Entry> loadFile(const State& s)
{
    std::map<QString, AnalysisCache::Entry> entries;
    QFile file(cachePath(s));
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    const std::optional<nlohmann::json> json = StoredJson::parse(file.readAll());
    if (!json || !json->is_object()) {
        StoredJson::keepDamaged(cachePath(s));
        return entries;
    }
    bool damaged = false;
    for (const auto& [key, value] : json->items()) {
        if (std::optional<AnalysisCache::Entry> entry = AnalysisCache::Entry::fromJson(value))
            entries.emplace(QString::fromStdString(key), std::move(*entry));
        else
            damaged = true;
    }
    if (damaged)
        StoredJson::keepDamaged(cachePath(s));
    return entries;
}

// Call with the lock held.
void ensureLoaded(State& s)
{
    if (!s.loaded) {
        s.stored = loadFile(s);
        s.loaded = true;
    }
}

QString pathPart(const QString& key)
{
    const int sizeBar = key.lastIndexOf(QLatin1Char('|'), key.lastIndexOf(QLatin1Char('|')) - 1);
    return sizeBar < 0 ? key : key.left(sizeBar);
}

Outcome writeFile(const State& s, const std::map<QString, AnalysisCache::Entry>& entries)
{
    if (!s.support.make())
        return Outcome::failed(QStringLiteral("cannot make the support folder ") + s.support.path);
    QSaveFile file(cachePath(s));
    if (!file.open(QIODevice::WriteOnly))
        return Outcome::failed(file.errorString());
    // Written an entry at a time: the whole file as one JSON tree and one text
    // held several times the cache's own size at the end of a big reading.
    bool written = file.write("{", 1) == 1;
    try {
        bool first = true;
        for (const auto& [key, entry] : entries) {
            std::string piece = first ? std::string() : std::string(",");
            first = false;
            piece += nlohmann::json(utf8(key)).dump();
            piece += ':';
            piece += entry.toJson().dump();
            written = written && file.write(piece.data(), qint64(piece.size())) == qint64(piece.size());
        }
    } catch (const nlohmann::json::exception& error) {
        // Text that is not valid UTF-8 cannot be encoded; the old file stays.
        file.cancelWriting();
        return Outcome::failed(QString::fromUtf8(error.what()));
    }
    written = written && file.write("}", 1) == 1;
    // The flush is checked before the commit: on a full disk it fails only
    // then, and the commit would still put the cut cache in place of the old.
    if (!written || !file.flush() || !file.commit())
        return Outcome::failed(file.errorString());
    return Outcome::done();
}

// An entry shares its text with the file's record while that lives, and the
// cut is made only when written or recalled. Once the record is gone (another
// folder opened), a long text held by the cache alone is cut to what the file keeps.
void cutWrittenTexts(State& s)
{
    std::lock_guard guard(s.lock);
    for (auto& [key, entry] : s.stored)
        if (entry.text.isDetached() && entry.text.longerThan(AnalysisCache::textLimit))
            entry.text = Unicode::leftGraphemes(entry.text.toString(), AnalysisCache::textLimit);
}

Outcome write(State& s)
{
    std::lock_guard writer(s.writing);
    std::map<QString, AnalysisCache::Entry> copy;
    {
        std::lock_guard guard(s.lock);
        ensureLoaded(s);
        copy = s.stored;
    }
    if (copy.size() > size_t(AnalysisCache::maxEntries)) {
        std::vector<QString> gone;
        for (const auto& [key, entry] : copy)
            if (!QFileInfo::exists(pathPart(key)))
                gone.push_back(key);
        for (const QString& key : gone)
            copy.erase(key);
        std::lock_guard guard(s.lock);
        for (const QString& key : gone)
            s.stored.erase(key);
    }
    Outcome outcome = writeFile(s, copy);
    copy.clear(); // it shares the entries' texts, which the cut below looks at
    if (!outcome)
        qCWarning(lcCache) << "read-files.json not written:" << outcome.failure;
    else
        cutWrittenTexts(s);
    return outcome;
}

void armSave(const std::shared_ptr<State>& shared, QCoreApplication* app, const QPointer<QThreadPool>& pool, qint64 ms)
{
    Clock::shared().after(ms, app, [shared, app, pool] {
        State& s = *shared;
        const qint64 left = s.saveDueMs - Clock::shared().elapsedMs();
        if (left > 0 && pool) {
            armSave(shared, app, pool, left); // remembered again since: wait for the pause
            return;
        }
        s.saveArmed = false;
        const quint64 generation = s.saveWanted;
        // A save() or reset() since the last remember cancels the write.
        if (s.saveGeneration.load() != generation || !pool)
            return;
        pool->start([shared, generation] {
            if (shared->saveGeneration.load() == generation)
                (void)write(*shared); // a failure is logged; the next remember tries again
        });
    });
}

void scheduleOnMainThread(const std::shared_ptr<State>& shared, QThreadPool* saving)
{
    State& s = *shared;
    const quint64 generation = ++s.saveGeneration;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return; // no event loop: only save() writes
    // The pool may be gone by the time the delay ends (its owner shut down):
    // then the save is left to the next remember or an explicit save().
    const QPointer<QThreadPool> pool(saving);
    // The write holds the state, so a cache dropped meanwhile still writes
    // what it was given.
    auto schedule = [shared, generation, app, pool] {
        State& s = *shared;
        s.saveWanted = std::max(s.saveWanted, generation);
        s.saveDueMs = Clock::shared().elapsedMs() + AnalysisCache::saveDelayMs;
        if (std::exchange(s.saveArmed, true))
            return;
        armSave(shared, app, pool, AnalysisCache::saveDelayMs);
    };
    if (QThread::currentThread() == app->thread())
        schedule();
    else
        QMetaObject::invokeMethod(app, schedule, Qt::QueuedConnection);
}

} // namespace

nlohmann::json AnalysisCache::Entry::toJson() const
{
    nlohmann::json json = nlohmann::json::object();
    json["kind"] = utf8(DariVado::rawValue(kind));
    if (photoDate)
        json["photoDate"] = toReferenceSeconds(*photoDate);
    if (latitude)
        json["latitude"] = *latitude;
    if (longitude)
        json["longitude"] = *longitude;
    if (place)
        json["place"] = place->toJson();
    if (cameraMake)
        json["cameraMake"] = utf8(*cameraMake);
    nlohmann::json labelArray = nlohmann::json::array();
    for (const QString& label : labels)
        labelArray.push_back(utf8(label));
    json["labels"] = labelArray;
    json["text"] = text.longerThan(AnalysisCache::textLimit)
        ? utf8(Unicode::leftGraphemes(text.toString(), AnalysisCache::textLimit))
        : text.toUtf8().toStdString();
    if (screenshotGroup)
        json["screenshotGroup"] = utf8(DariVado::rawValue(*screenshotGroup));
    if (sha256)
        json["sha256"] = utf8(*sha256);
    if (dHash)
        json["dHash"] = std::uint64_t(*dHash);
    if (source)
        json["source"] = utf8(*source);
    if (faces) {
        nlohmann::json faceArray = nlohmann::json::array();
        for (const DariVado::Face& face : *faces)
            faceArray.push_back(face.toJson());
        json["faces"] = faceArray;
    }
    if (reader)
        json["reader"] = *reader;
    if (look)
        json["look"] = look->toBase64().toStdString();
    return json;
}

std::optional<AnalysisCache::Entry> AnalysisCache::Entry::fromJson(const nlohmann::json& json)
{
    if (!json.is_object())
        return std::nullopt;
    const auto kind = json.find("kind");
    const auto labels = json.find("labels");
    const auto text = json.find("text");
    if (kind == json.end() || !kind->is_string() || labels == json.end() || !labels->is_array() || text == json.end()
        || !text->is_string())
        return std::nullopt;
    Entry entry;
    const std::optional<DariVado::Kind> decodedKind = DariVado::kindFromRaw(QString::fromStdString(kind->get<std::string>()));
    if (!decodedKind)
        return std::nullopt;
    entry.kind = *decodedKind;
    for (const nlohmann::json& label : *labels) {
        if (!label.is_string())
            return std::nullopt;
        entry.labels.append(QString::fromStdString(label.get<std::string>()));
    }
    entry.text = QString::fromStdString(text->get<std::string>());

    bool ok = true;
    if (const std::optional<double> seconds = optionalNumber(json, "photoDate", ok))
        entry.photoDate = fromReferenceSeconds(*seconds);
    entry.latitude = optionalNumber(json, "latitude", ok);
    entry.longitude = optionalNumber(json, "longitude", ok);
    entry.cameraMake = optionalString(json, "cameraMake", ok);
    entry.sha256 = optionalString(json, "sha256", ok);
    entry.source = optionalString(json, "source", ok);
    if (const std::optional<QString> group = optionalString(json, "screenshotGroup", ok)) {
        entry.screenshotGroup = DariVado::groupFromRaw(*group);
        if (!entry.screenshotGroup)
            return std::nullopt;
    }
    if (const auto place = json.find("place"); place != json.end() && !place->is_null()) {
        entry.place = DariVado::Place::fromJson(*place);
        if (!entry.place)
            return std::nullopt;
    }
    if (const auto hash = json.find("dHash"); hash != json.end() && !hash->is_null()) {
        if (!hash->is_number_unsigned())
            return std::nullopt;
        entry.dHash = quint64(hash->get<std::uint64_t>());
    }
    if (const auto faces = json.find("faces"); faces != json.end() && !faces->is_null()) {
        if (!faces->is_array())
            return std::nullopt;
        std::vector<DariVado::Face> decoded;
        for (const nlohmann::json& face : *faces) {
            std::optional<DariVado::Face> one = DariVado::Face::fromJson(face);
            if (!one)
                return std::nullopt;
            decoded.push_back(std::move(*one));
        }
        entry.faces = std::move(decoded);
    }
    if (const auto version = json.find("reader"); version != json.end() && !version->is_null()) {
        if (!version->is_number_integer())
            return std::nullopt;
        entry.reader = version->get<int>();
    }
    if (const std::optional<QString> look = optionalString(json, "look", ok))
        entry.look = QByteArray::fromBase64(look->toLatin1());
    if (!ok)
        return std::nullopt;
    return entry;
}

QString AnalysisCache::key(const DariVado& file)
{
    const qint64 seconds = file.modified ? file.modified->toMSecsSinceEpoch() / 1000 : 0; // truncated toward zero
    return file.url.toString() + QLatin1Char('|') + QString::number(file.size) + QLatin1Char('|') + QString::number(seconds);
}

AnalysisCache::AnalysisCache(const SupportFolder& support)
    : state_(std::make_shared<State>(support))
{
}

AnalysisCache::~AnalysisCache() = default;

std::optional<DariVado> AnalysisCache::recall(const DariVado& file) const
{
    State& s = *state_;
    std::optional<Entry> found;
    {
        std::lock_guard guard(s.lock);
        ensureLoaded(s);
        const auto it = s.stored.find(key(file));
        if (it != s.stored.end()) {
            // What was remembered this run still shares its record's whole text.
            CompactText& text = it->second.text;
            if (text.longerThan(textLimit))
                text = Unicode::leftGraphemes(text.toString(), textLimit);
            found = it->second;
        }
    }
    if (!found)
        return std::nullopt;
    // Pictures and media read by an older reading are read again.
    if (isMedia(found->kind) && (!found->reader || *found->reader <= 1))
        return std::nullopt;
    DariVado copy = file;
    copy.kind = found->kind;
    copy.editFindings().photoDate = found->photoDate;
    copy.editFindings().latitude = found->latitude;
    copy.editFindings().longitude = found->longitude;
    copy.editFindings().place = found->place;
    copy.editFindings().cameraMake = found->cameraMake;
    copy.editFindings().labels = found->labels;
    copy.editFindings().text = found->text;
    copy.editFindings().screenshotGroup = found->screenshotGroup;
    // A digest of an older reading would never match one taken now, so its copies would go unseen.
    if (found->reader && *found->reader >= digestReader)
        copy.editFindings().sha256 = found->sha256;
    copy.editFindings().dHash = found->dHash;
    copy.editFindings().source = found->source ? found->source : Analyzer::downloadSource(file.url);
    copy.editFindings().faces = found->faces.value_or(std::vector<DariVado::Face> {});
    copy.editFindings().look = found->look;
    copy.analysed = true;
    return copy;
}

void AnalysisCache::remember(const DariVado& file, QThreadPool& saving)
{
    if (!file.analysed || file.readPartly)
        return;
    // While picture recognition is broken, pictures are left to be read properly next run.
    if (DariVado::isPicture(file.kind) && Analyzer::readerIsBroken())
        return;
    Entry entry;
    entry.kind = file.kind;
    entry.photoDate = file.findings().photoDate;
    entry.latitude = file.findings().latitude;
    entry.longitude = file.findings().longitude;
    entry.place = file.findings().place;
    entry.cameraMake = file.findings().cameraMake;
    entry.labels = file.findings().labels;
    entry.text = file.findings().text; // shared with the record, not copied: cut when written or recalled
    entry.screenshotGroup = file.findings().screenshotGroup;
    entry.sha256 = file.findings().sha256;
    entry.dHash = file.findings().dHash;
    entry.source = file.findings().source;
    entry.faces = file.findings().faces;
    entry.reader = reader;
    entry.look = file.findings().look;
    State& s = *state_;
    {
        std::lock_guard guard(s.lock);
        ensureLoaded(s);
        s.stored[key(file)] = std::move(entry);
    }
    scheduleOnMainThread(state_, &saving);
}

Outcome AnalysisCache::save()
{
    ++state_->saveGeneration;
    return write(*state_);
}

void AnalysisCache::clear()
{
    State& s = *state_;
    std::lock_guard guard(s.lock);
    s.stored.clear();
    s.loaded = true;
}

void AnalysisCache::reset()
{
    State& s = *state_;
    ++s.saveGeneration;
    std::lock_guard writer(s.writing); // a write under way finishes first
    std::lock_guard guard(s.lock);
    s.stored.clear();
    s.loaded = false;
}
