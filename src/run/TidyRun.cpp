#include "run/TidyRun.h"
#include "run/DriveServices.h"
#include "planning/DriveListing.h"

#include "core/Clock.h"
#include "core/Defaults.h"
#include "core/L.h"
#include "core/SafeName.h"
#include "planning/Duplicates.h"
#include "planning/Remembered.h"
#include "planning/Planner.h"
#include "planning/ProjectNames.h"
#include "planning/ProjectLooks.h"
#include "planning/Reasons.h"
#include "planning/RuleStore.h"
#include "platform/SpeechRecognizer.h"
#include "reading/AnalysisCache.h"
#include "reading/Analyzer.h"
#include "reading/FileNamer.h"
#include "reading/LanguageModel.h"
#include "reading/PlaceNamer.h"
#include "reading/SmartNamer.h"
#include "run/Narrator.h"
#include "run/ReadingQueue.h"
#include "run/WorkPools.h"
#include "platform/LoopTurn.h"
#include "platform/Path.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <tuple>

namespace {

Q_LOGGING_CATEGORY(lcRun, "com.varnok.tresk.run")

const QString includedKey = QStringLiteral("includedSubfolders");
constexpr int firstLookFiles = 11;     // more unread files than this get a first look
constexpr qint64 firstLookMs = 1200;
constexpr qint64 watchdogMs = 5000;
constexpr qint64 slowAfterMs = 8000;
constexpr qint64 slowUntilMs = 13000;
constexpr qint64 stalledAfterMs = 30000;

QString n(qint64 number) { return L::n(number); }

// The narration's line for a file just read, in the plain tone of the feed.
TidyRun::Line narration(const DariVado& file)
{
    const Narrator::Line line = Narrator::line(file);
    return {line.text, line.symbol, TidyRun::Tone::secondary, line.notable};
}

} // namespace

// A reading on its way to the window's thread. Readers put it in the inbox
// and post a drain only when none is due, so thousands of quick readings cost
// a few turns of the event loop instead of one queued call each. Once handled
// it carries the record it replaced back with it.
struct TidyRun::Arrival {
    std::shared_ptr<Reading> reading;
    DariVado file;
    Line line;
    std::optional<DariVado> replaced;
};

// The state one readAll() shares with its results, its watchdog and its finish.
struct TidyRun::Reading {
    explicit Reading(std::vector<DariVado> files)
        : unread(std::move(files), Analyzer::readsBig)
    {
    }
    quint64 generation = 0;
    ReadingQueue unread;
    // Set once nobody waits for the files not yet read (the watchdog went on
    // without them, or the program quits): the reading threads stop after the
    // file in hand instead of reading on for results that are dropped.
    std::atomic<bool> over {false};
    int left = 0;
    QSet<QUuid> seen;
    qint64 lastResultMs = 0;
};

int TidyRun::readerThreads(int processors)
{
    if (processors < 4)
        return 2;
    if (processors < 8)
        return processors / 2;
    return 4;
}

QString TidyRun::memoryKey(const DariVado& file)
{
    const double seconds = file.modified ? double(file.modified->toMSecsSinceEpoch()) / 1000.0 : 0.0;
    QString time = QString::number(seconds, 'f', QLocale::FloatingPointShortest);
    if (!time.contains(QLatin1Char('.')))
        time += QStringLiteral(".0");
    return file.url + QLatin1Char('|') + QString::number(file.size) + QLatin1Char('|') + time;
}

TidyRun::TidyRun(WorkPools& pools, Remembered& remembered, const SupportFolder& support, QObject* parent)
    : QObject(parent)
    , pools_(pools)
    , taught_(remembered)
    , journal_(support)
    , ruleStore_(support)
    , readings_(std::make_shared<AnalysisCache>(support))
    , places_(std::make_shared<PlaceNamer>(support))
    , readers_(pools.pool(WorkPools::Pool::reading))
    , background_(pools.pool(WorkPools::Pool::listing))
    , live_(std::make_shared<std::atomic<quint64>>(0))
    , inbox_(std::make_shared<Inbox<Arrival>>())
{
    // Each reading may hold a big picture and a text recogniser: more than four
    // at once only costs memory, and small machines keep a core for the window.
    readers_.setMaxThreadCount(readerThreads(QThread::idealThreadCount()));
    analyse = [drives = support.file(QStringLiteral("Cloud accounts"))](const DariVado& file) {
        return Analyzer::analyse(file, &DriveServices::preview, drives);
    };
    namePlace = [places = places_](double latitude, double longitude) { return places->place(latitude, longitude); };
    accountAt = [](const QString& path) { return RemoteAccounts::account(path); };
    listDrive = &DriveListing::list;
    remotePictures = DriveServices::pictures();
}

TidyRun::~TidyRun()
{
    // Waiting readings of this run are of no use to anyone any more.
    live_->store(quint64(-1));
    readers_.clear();
}

void TidyRun::stopReading()
{
    if (reading_)
        reading_->over = true;
    readers_.clear();
    Analyzer::releaseModels();
}

void TidyRun::bumpGeneration()
{
    ++generation_;
    live_->store(generation_);
}

void TidyRun::say(const QString& english, const QString& arabic, const QString& symbol, Tone tone, bool notable)
{
    lines_.push_back({L::t(english, arabic), symbol, tone, notable});
    Q_EMIT said(lines_.back());
}

void TidyRun::setPhase(Phase phase)
{
    phase_ = phase;
    Q_EMIT phaseChanged(phase);
}

// ---- Opening -------------------------------------------------------------

TidyRun::OpenResult TidyRun::open(const QString& path)
{
    if (isMoving()) {
        Q_EMIT refused(L::t(QStringLiteral("Files are moving right now. Try again when they've landed."),
            QStringLiteral("الملفات تُنقل الآن. حاول مرة أخرى عندما تستقر.")));
        return OpenResult::refused;
    }
    const QString folder = Path::clean(QFileInfo(path).absoluteFilePath());
    if (const auto account = accountAt(folder)) {
        openAccount(*account, folder);
        return OpenResult::listing;
    }
    const QFileInfo info(folder);
    if (!info.exists() || !info.isDir())
        return OpenResult::missing;
    if (Scanner::isProtected(folder)) {
        Q_EMIT refused(L::t(L::name(info.fileName()) + QStringLiteral(" is a system or code folder, so it's left alone."),
            L::name(info.fileName()) + QStringLiteral(" مجلد نظام أو برمجة، لذا يُترك دون لمس.")));
        return OpenResult::refused;
    }
    list(folder, includedSubfolders(folder));
    return OpenResult::listing;
}

// What the background listing hands back: everything presenting needs that
// touches the disk or walks every file, so the window keeps answering on big folders.
struct TidyRun::Listed {
    Prepared prepared;
    std::vector<Scanner::Skipped> skipped;
    std::vector<FolderVerdict> verdicts;
    QHash<QString, DariVado> memory; // what the records were made from
};

void TidyRun::list(const QString& folder, const QSet<QString>& ticked)
{
    const quint64 ticket = ++openTicket_;
    QPointer<TidyRun> self(this);
    // A copy of the window's memory shares it without copying; presenting sees
    // whether it changed meanwhile.
    const QHash<QString, DariVado> memory = memory_;
    background_.start([self, ticket, folder, ticked, memory, readings = readings_, journal = journal_] {
        auto listed = std::make_shared<Listed>();
        Scanner::Result listing = Scanner::scan(folder, ticked);
        for (DariVado& file : listing.items)
            if (auto known = readings->recall(file))
                file = std::move(*known);
        listed->prepared = prepare(std::move(listing.items), memory);
        listed->prepared.shared = std::make_shared<const std::vector<DariVado>>(listed->prepared.items);
        listed->skipped = std::move(listing.skipped);
        listed->memory = memory;
        listed->verdicts = FolderInspector::inspectAll(journal, folder);
        deliver(self, [self, ticket, folder, ticked, listed] {
            if (self->openTicket_ != ticket || self->isMoving())
                return;
            // Files read since the listing began are in memory now: their records
            // are taken from it, as if the listing had been made just now.
            if (!self->memory_.isSharedWith(listed->memory))
                listed->prepared = prepare(std::move(listed->prepared.items), self->memory_);
            listed->memory = {}; // the memory is the window's own again, to grow without a copy
            self->presentPrepared(std::move(listed->prepared), std::move(listed->skipped), folder, ticked, listed->verdicts, std::nullopt);
        });
    });
}

void TidyRun::openAccount(const RemoteAccount& account, const QString& folder)
{
    const quint64 ticket = ++openTicket_;
    const QString name = L::name(account.label);
    const QString inside = L::name(QFileInfo(folder).fileName());
    const bool atRoot = accountAt(QFileInfo(folder).path()) == std::nullopt;
    Q_EMIT notice(atRoot ? L::t(QStringLiteral("Looking in ") + name + QStringLiteral("…"), QStringLiteral("أبحث في ") + name + QStringLiteral("…"))
                         : L::t(QStringLiteral("Looking in ") + inside + QStringLiteral(" on ") + name + QStringLiteral("…"),
                               QStringLiteral("أبحث في ") + inside + QStringLiteral(" على ") + name + QStringLiteral("…")),
        QStringLiteral("cloud.fill"));
    QPointer<TidyRun> self(this);
    auto lister = listDrive;
    background_.start([self, ticket, account, folder, lister] {
        auto failure = std::make_shared<QString>();
        auto listing = std::make_shared<std::optional<Scanner::Result>>(lister(account, folder, *failure));
        deliver(self, [self, ticket, account, folder, failure, listing] {
            // The run on screen is only superseded by a listing that arrived:
            // a failed one leaves it going, never stuck half-way.
            if (self->openTicket_ != ticket || self->isMoving())
                return;
            if (!*listing) {
                Q_EMIT self->refused(*failure);
                return;
            }
            self->present(std::move(**listing), folder, {}, {}, account);
        });
    });
}

bool TidyRun::goHome()
{
    if (isMoving())
        return false;
    ++openTicket_;
    bumpGeneration();
    folder_.reset();
    account_.reset();
    items_.clear();
    positions_.clear();
    filesChanged();
    skipped_.clear();
    verdicts_.clear();
    plan_ = VizeVuzi();
    bucketAtFresh_ = false;
    movedAway_.clear();
    movedToDuplicates_.clear();
    readCount_ = 0;
    unsureCount_ = 0;
    duplicateExtras_ = 0;
    ++unsureTicket_;
    ++copiesTicket_;
    lines_.clear();
    reading_.reset();
    setPhase(Phase::empty);
    return true;
}

QSet<QString> TidyRun::includedSubfolders(const QString& folder)
{
    const nlohmann::json all = Defaults::standard().value(includedKey);
    QSet<QString> paths;
    if (!all.is_object())
        return paths;
    const auto entry = all.find(folder.toStdString());
    if (entry == all.end() || !entry->is_array())
        return paths;
    for (const auto& path : *entry)
        if (path.is_string())
            paths.insert(QString::fromStdString(path.get<std::string>()));
    return paths;
}

void TidyRun::setIncluded(const QSet<QString>& subfolders, const QString& folder)
{
    nlohmann::json all = Defaults::standard().value(includedKey);
    if (!all.is_object())
        all = nlohmann::json::object();
    QStringList sorted(subfolders.begin(), subfolders.end());
    sorted.sort();
    nlohmann::json paths = nlohmann::json::array();
    for (const QString& path : sorted)
        paths.push_back(path.toStdString());
    all[folder.toStdString()] = paths;
    if (!Defaults::standard().set(includedKey, all))
        qCWarning(lcRun) << "included subfolders not saved for" << folder;
}

TidyRun::Prepared TidyRun::prepare(std::vector<DariVado> listed, const QHash<QString, DariVado>& memory)
{
    Prepared prepared;
    prepared.items.reserve(listed.size());
    for (DariVado& file : listed) {
        const auto known = memory.isEmpty() ? memory.constEnd() : memory.constFind(memoryKey(file));
        if (known != memory.constEnd()) {
            DariVado remembered = *known;
            remembered.url = file.url;
            prepared.items.push_back(std::move(remembered));
        } else {
            prepared.items.push_back(std::move(file));
        }
    }
    prepared.positions.reserve(qsizetype(prepared.items.size()));
    for (int i = 0; i < int(prepared.items.size()); ++i) {
        const DariVado& file = prepared.items[size_t(i)];
        prepared.positions.insert(file.id, i);
        if (file.analysed)
            ++prepared.remembered;
        else
            prepared.unread.push_back(file);
    }
    std::stable_sort(prepared.unread.begin(), prepared.unread.end(), [](const DariVado& a, const DariVado& b) { return a.size < b.size; });
    // The sounds first, as the reading queue takes them: moving tens of
    // thousands of records there held the window.
    std::stable_partition(prepared.unread.begin(), prepared.unread.end(), Analyzer::listensTo);
    return prepared;
}

void TidyRun::present(Scanner::Result listing, const QString& folder, const QSet<QString>& ticked,
    const std::vector<FolderVerdict>& verdicts, const std::optional<RemoteAccount>& account)
{
    presentPrepared(prepare(std::move(listing.items), memory_), std::move(listing.skipped), folder, ticked, verdicts, account);
}

void TidyRun::presentPrepared(Prepared prepared, std::vector<Scanner::Skipped> skipped, const QString& folder, const QSet<QString>& ticked,
    const std::vector<FolderVerdict>& verdicts, const std::optional<RemoteAccount>& account)
{
    bumpGeneration();
    folder_ = folder;
    movedAway_.clear();
    dropLater(std::make_shared<std::tuple<std::vector<DariVado>, QHash<QUuid, int>, VizeVuzi>>(
        std::move(items_), std::move(positions_), std::move(plan_)));
    plan_ = VizeVuzi();
    bucketAtFresh_ = false;
    unsureCount_ = 0;
    forgetScore();
    account_ = account;
    skipped_ = std::move(skipped);
    items_ = std::move(prepared.items);
    positions_ = std::move(prepared.positions);
    filesChanged();
    itemsSnapshot_ = std::move(prepared.shared);
    remembered_ = prepared.remembered;
    readCount_ = remembered_;
    reportedCount_ = readCount_;
    movedToDuplicates_.clear();
    duplicateExtras_ = 0;
    ++unsureTicket_;
    ++copiesTicket_;
    verdicts_ = verdicts;
    lines_.clear();
    Q_EMIT presented();
    setPhase(items_.empty() ? Phase::ready : Phase::reading);
    Q_EMIT working(L::t(QStringLiteral("Reading"), QStringLiteral("أقرأ")));
    Q_EMIT progressChanged(0);
    learnProjects();
    narratePresented(ticked);
    readAll(std::move(prepared.unread));
}

void TidyRun::narratePresented(const QSet<QString>& ticked)
{
    const qint64 count = qint64(items_.size());
    const QString name = account_ ? account_->label : QFileInfo(*folder_).fileName();
    say(QStringLiteral("Looking in ") + name + QStringLiteral(": ") + L::files(count),
        QStringLiteral("أبحث في ") + name + QStringLiteral(": ") + L::files(count), QStringLiteral("dot.radiowaves.left.and.right"),
        Tone::cyan);
    if (!skipped_.empty())
        say(QStringLiteral("Leaving ") + n(qint64(skipped_.size())) + QStringLiteral(" alone: folders, apps, code projects and cloud files"),
            QStringLiteral("أترك ") + L::things(qint64(skipped_.size()), L::Case::accusative) + QStringLiteral(" دون لمس: مجلدات وتطبيقات ومشاريع برمجة وملفات سحابية"),
            QStringLiteral("lock.shield"), Tone::tertiary);
    if (!verdicts_.empty()) {
        int locked = 0, recommended = 0, depth = 0;
        bool code = false;
        for (const FolderVerdict& verdict : verdicts_) {
            locked += verdict.isLocked();
            recommended += verdict.isRecommended();
            depth = std::max(depth, verdict.depth);
            code = code || (verdict.isLocked() && verdict.reason.startsWith(QStringLiteral("Code")));
        }
        QString en = QStringLiteral("Mapped ") + L::folders(qint64(verdicts_.size())) + QStringLiteral(" inside, ") + L::levels(depth)
            + QStringLiteral(" deep");
        QString ar = QStringLiteral("رسمت ") + L::folders(qint64(verdicts_.size()), L::Case::accusative) + QStringLiteral(" في الداخل، بعمق ") + L::levels(depth, L::Case::genitive);
        if (locked > 0) {
            en += QStringLiteral(": ") + n(locked) + QStringLiteral(" locked to keep safe");
            ar += QStringLiteral(": ") + L::count(locked, {}, {}, QStringLiteral("مجلد واحد مقفل للأمان"), QStringLiteral("مجلدان مقفلان للأمان"), QStringLiteral("مجلدات مقفلة للأمان"), QStringLiteral("مجلدًا مقفلًا للأمان"));
            if (code) {
                en += QStringLiteral(", such as code projects");
                ar += QStringLiteral("، مثل مشاريع البرمجة");
            }
        }
        if (recommended > 0) {
            en += (locked > 0 ? QStringLiteral(", ") : QStringLiteral(": ")) + n(recommended) + QStringLiteral(" worth a tidy");
            ar += (locked > 0 ? QStringLiteral("، و") : QStringLiteral(": ")) + L::count(recommended, {}, {}, QStringLiteral("مجلد واحد يستحق الترتيب"), QStringLiteral("مجلدان يستحقان الترتيب"), QStringLiteral("مجلدات تستحق الترتيب"), QStringLiteral("مجلدًا يستحق الترتيب"));
        }
        say(en, ar, QStringLiteral("folder.badge.gearshape"), Tone::cyan);
        for (const QString& path : ticked) {
            const QString sub = QFileInfo(path).fileName();
            say(QStringLiteral("Tidying inside ") + sub + QStringLiteral(" too"), QStringLiteral("أرتب داخل ") + sub + QStringLiteral(" أيضًا"),
                QStringLiteral("folder.fill.badge.plus"), Tone::cyan);
        }
    }
    if (account_)
        say(QStringLiteral("Reading ") + name + QStringLiteral("'s previews. Nothing is downloaded, and files are only moved inside ")
                + name + QStringLiteral("."),
            QStringLiteral("أقرأ معاينات ") + name + QStringLiteral(". لا يُنزَّل شيء، ولا تُنقل الملفات إلا داخل ") + name + QStringLiteral("."),
            QStringLiteral("cloud.fill"), Tone::cyan);
    else
        say(QStringLiteral("Reading every file on this Mac. Nothing is uploaded."),
            QStringLiteral("أقرأ كل ملف على هذا الماك. لا يُرفع شيء."), QStringLiteral("lock.fill"), Tone::tertiary);
    if (!account_) {
        const qint64 cloud = std::count_if(items_.begin(), items_.end(), [](const DariVado& f) { return f.isCloudOnly; });
        if (cloud > 0)
            say((cloud == 1 ? QStringLiteral("1 file is") : n(cloud) + QStringLiteral(" files are"))
                    + QStringLiteral(" only in the cloud. They're read from their previews and never downloaded."),
                L::files(cloud) + QStringLiteral(" في السحابة فقط. تُقرأ من معايناتها ولا تُنزَّل أبدًا."), QStringLiteral("icloud"),
                Tone::cyan);
    }
    if (remembered_ > 0) {
        if (remembered_ < count)
            say(QStringLiteral("Remembered ") + n(remembered_) + QStringLiteral(" files from last time. Reading the ")
                    + n(count - remembered_) + QStringLiteral(" new ones."),
                QStringLiteral("تذكرت ") + L::files(remembered_, L::Case::accusative) + QStringLiteral(" من المرة الماضية. أقرأ ") + L::files(count - remembered_, L::Case::accusative)
                    + QStringLiteral(" جديدة."),
                QStringLiteral("memorychip"), Tone::cyan);
        else
            say(QStringLiteral("Remembered every file from last time, so there's nothing new to read"),
                QStringLiteral("تذكرت كل ملف من المرة الماضية، فلا جديد للقراءة"), QStringLiteral("memorychip"), Tone::cyan);
    }
}

void TidyRun::learnProjects() const
{
    if (!folder_ || account_)
        return;
    const QString home = QDir::homePath();
    taught_.projects.learnFromFolders({*folder_ + QStringLiteral("/Projects"), home + QStringLiteral("/Desktop/Projects"),
        home + QStringLiteral("/Documents/Projects"), home + QStringLiteral("/Projects")});
}

// ---- Reading -------------------------------------------------------------

void TidyRun::readAll(std::vector<DariVado> unread)
{
    auto reading = std::make_shared<Reading>(std::move(unread));
    reading->generation = generation_;
    // Waiting readings of an earlier run are of no use any more.
    readers_.clear();
    reading_ = reading;
    reading->left = int(reading->unread.size());
    if (reading->left == 0) {
        // Every file was remembered: the copies check takes a turn of its own,
        // so presenting a big folder stays one short turn. An empty folder is
        // "ready" until then, and goes on at once so that is never seen.
        if (items_.empty()) {
            finishReading(reading->generation);
            return;
        }
        later([this, generation = reading->generation] { finishReading(generation); });
        return;
    }
    if (reading->left > firstLookFiles) {
        const quint64 generation = generation_;
        Clock::shared().after(firstLookMs, this, [this, generation] { step([this, generation] { firstLook(generation); }); });
    }
    reading->lastResultMs = Clock::shared().elapsedMs();
    // Every result is remembered: room for them all at once instead of growing step by step.
    if (memory_.isDetached() || memory_.isEmpty())
        memory_.reserve(memory_.size() + reading->left);
    const QPointer<TidyRun> self(this);
    const auto live = live_;
    // The text engine takes a moment to start: it starts once, ahead of the
    // first picture, and is shared by every reading thread after that.
    const std::vector<DariVado>& files = reading->unread.files();
    const bool seesPictures = std::any_of(files.begin(), files.end(), [](const DariVado& file) {
        return DariVado::isPicture(file.kind) || file.kind == DariVado::Kind::video;
    });
    if (seesPictures)
        readers_.start([] { Analyzer::startTextEngine(); });
    const auto inbox = inbox_;
    const auto reader = analyse;
    // One task per reading thread takes the next file of the shared queue until
    // none is left or the run was left: queueing a task per file held the
    // window for tens of milliseconds on big folders.
    const int lanes = std::min(reading->left, std::max(1, readers_.maxThreadCount()));
    for (int lane = 0; lane < lanes; ++lane) {
        readers_.start([self, live, inbox, reading, reader] {
            const auto wanted = [&] { return live->load() == reading->generation && !reading->over.load(); };
            for (std::optional<size_t> at = reading->unread.take(wanted); at; at = reading->unread.take(wanted)) {
                if (!wanted())
                    return; // the run was left, or gave up waiting, before this file's turn came
                DariVado result = reader(reading->unread.files()[*at]);
                // The speech model goes once the last sound is heard, rather
                // than staying beside the pictures read after it.
                if (reading->unread.read(*at))
                    SpeechRecognizer::release();
                // Made here, beside the reading: a big folder's lines took a
                // third of the window's thread while it was read.
                Line line = narration(result);
                if (inbox->put({reading, std::move(result), std::move(line), std::nullopt}))
                    deliver(self, [self] { self->drainInbox(); });
            }
        });
    }
    Clock::shared().after(watchdogMs, this, [this, reading] { watchdog(reading); });
}

void TidyRun::drainInbox()
{
    // A slice of at most a few milliseconds, so the window keeps answering;
    // what is left waits for the next turn.
    constexpr qint64 sliceMs = 8;
    // Readings come back hundreds a second. A drain that found some looks
    // again after this pause, the readers posting nothing meanwhile: one turn
    // of the loop takes the readings of the pause instead of one turn each.
    constexpr int pauseMs = 15;
    QElapsedTimer slice;
    slice.start();
    bool took = false;
    while (true) {
        if (took && (slice.elapsed() >= sliceMs || LoopTurn::spent())) {
            later([this] { drainInbox(); });
            break;
        }
        auto* next = inbox_->next();
        if (!next) {
            if (took)
                QTimer::singleShot(pauseMs, this, [this] { step([this] { drainInbox(); }); });
            else if (!inbox_->rest())
                later([this] { drainInbox(); }); // a reading came as the inbox went to rest
            break;
        }
        took = true;
        Arrival& arrival = next->value;
        handleResult(arrival.reading, arrival.file, arrival.line, arrival.replaced);
        inbox_->give(next);
    }
    reportProgress();
}

void TidyRun::reportProgress()
{
    const int before = reportedCount_;
    if (readCount_ == before)
        return;
    reportedCount_ = readCount_;
    const int total = int(items_.size());
    Q_EMIT progressChanged(total == 0 ? 1.0 : double(readCount_) / total);
    // The working line moves on every 7th result and on the last; a drain that
    // passed several of them shows the latest.
    const int shown = readCount_ == total ? total : readCount_ - readCount_ % 7;
    if (shown > before)
        Q_EMIT working(L::t(QStringLiteral("Reading ") + n(shown) + QStringLiteral(" of ") + n(total),
            QStringLiteral("أقرأ ") + n(shown) + QStringLiteral(" من ") + n(total)));
}

void TidyRun::handleResult(const std::shared_ptr<Reading>& reading, const DariVado& result, const Line& line, std::optional<DariVado>& replaced)
{
    if (reading->generation != generation_)
        return;
    if (reading->seen.contains(result.id))
        return; // a late reading after the watchdog went on without it
    reading->seen.insert(result.id);
    reading->lastResultMs = Clock::shared().elapsedMs();
    received(result, line, replaced);
    if (--reading->left == 0) {
        // Before the next step's own working line.
        reportProgress();
        // After the last drain of a big folder the copies check takes a turn of its own.
        if (inSteps_)
            later([this, generation = reading->generation] { finishReading(generation); });
        else
            finishReading(reading->generation);
    }
}

void TidyRun::remember(const DariVado& file)
{
    // A file the watchdog went on without was never really read: it must be
    // read again next time, so it is neither kept in memory nor in the cache.
    if (file.readPartly)
        return;
    memory_.insert(memoryKey(file), file);
    readings_->remember(file, pools_.pool(WorkPools::Pool::cache));
}

void TidyRun::received(const DariVado& result, const Line& line, std::optional<DariVado>& replaced)
{
    const auto at = positions_.constFind(result.id);
    if (at == positions_.constEnd())
        return;
    // The run's copy is made here, so what the window frees later is its own.
    replaced.emplace(std::exchange(items_[size_t(*at)], result));
    filesChanged();
    keepCopyCurrent(size_t(*at));
    remember(result);
    ++readCount_;
    Q_EMIT itemRead(result.id, line);
}

void TidyRun::firstLook(quint64 generation)
{
    if (generation != generation_ || phase_ != Phase::reading || !plan_.buckets.empty())
        return;
    // A big folder's files are copied for the planner a slice per turn, the
    // readings that land meanwhile going into the copy as they come.
    shareFilesThen(generation, [this, generation](std::shared_ptr<const std::vector<DariVado>> files) {
        if (generation == generation_ && phase_ == Phase::reading && plan_.buckets.empty())
            planFirstLook(generation, std::move(files));
    });
}

void TidyRun::planFirstLook(quint64 generation, std::shared_ptr<const std::vector<DariVado>> shared)
{
    Planner::Options options;
    options.rules = ruleStore_.rules();
    options.known = taught_.clues();
    const QString root = folder_.value_or(QStringLiteral("/"));
    const QPointer<TidyRun> self(this);
    background_.start([self, generation, files = std::move(shared), root, options] {
        auto plan = std::make_shared<VizeVuzi>(Planner::plan(*files, root, options));
        deliver(self, [self, generation, plan] {
            if (generation != self->generation_ || self->phase_ != Phase::reading || !self->plan_.buckets.empty()
                || plan->buckets.empty())
                return;
            const qint64 folders = qint64(plan->buckets.size());
            self->show(std::move(*plan));
            self->say(QStringLiteral("First look: ") + n(folders) + QStringLiteral(" folders from names and dates. Sharpening them as I read."),
                QStringLiteral("نظرة أولى: ") + L::folders(folders) + QStringLiteral(" من الأسماء والتواريخ. أحسّنها وأنا أقرأ."),
                QStringLiteral("eye.fill"), Tone::cyan);
        });
    });
}

void TidyRun::watchdog(const std::shared_ptr<Reading>& reading)
{
    if (reading->generation != generation_ || reading->left <= 0)
        return;
    const qint64 quiet = Clock::shared().elapsedMs() - reading->lastResultMs;
    if (quiet > slowAfterMs && quiet < slowUntilMs)
        say(QStringLiteral("Getting the Mac's text reader ready. The first time can take a minute."),
            QStringLiteral("أجهّز قارئ النصوص في الماك. قد تستغرق المرة الأولى دقيقة."), QStringLiteral("hourglass"), Tone::cyan);
    if (quiet > stalledAfterMs) {
        const qint64 left = reading->left;
        say(QStringLiteral("Your Mac's picture reader is slow right now, so ")
                + (left == 1 ? QStringLiteral("1 file is") : n(left) + QStringLiteral(" files are"))
                + QStringLiteral(" planned from names and dates. ") + (left == 1 ? QStringLiteral("It's") : QStringLiteral("They're"))
                + QStringLiteral(" read properly next time."),
            QStringLiteral("قارئ الصور في الماك بطيء الآن، لذا خُطط لـ ") + L::files(left, L::Case::genitive)
                + QStringLiteral(" من الأسماء والتواريخ، وستُقرأ جيدًا في المرة القادمة."),
            QStringLiteral("clock.badge.exclamationmark"), Tone::warn);
        reading->over = true;
        const std::vector<DariVado> unread = reading->unread.files();
        for (DariVado file : unread) {
            if (reading->seen.contains(file.id))
                continue;
            file.analysed = true;
            file.readPartly = true;
            const Line line = narration(file);
            std::optional<DariVado> replaced;
            handleResult(reading, file, line, replaced);
            if (reading->generation != generation_)
                return;
        }
        return;
    }
    Clock::shared().after(watchdogMs, this, [this, reading] { watchdog(reading); });
}

void TidyRun::finishReading(quint64 generation)
{
    // The models are big: the next reading that needs one loads it again.
    Analyzer::releaseModels();
    // The readings handled so far go back to a thread that keeps the window's
    // pace: no reading thread comes to free them until the next reading.
    background_.start([inbox = inbox_] { inbox->freeGivenBack(); });
    if (generation != generation_)
        return;
    findCopies(generation);
}

// ---- Places ----------------------------------------------------------------

void TidyRun::namePlaces(quint64 generation)
{
    struct Point {
        QUuid id;
        double latitude;
        double longitude;
    };
    std::vector<Point> points;
    for (const DariVado& file : items_)
        if (file.hasGPS() && !file.findings().place)
            points.push_back({file.id, *file.findings().latitude, *file.findings().longitude});
    if (points.empty()) {
        makePlan(generation);
        return;
    }
    say(QStringLiteral("Naming the places in ") + L::photos(qint64(points.size())),
        QStringLiteral("أسمّي الأماكن في ") + L::photos(qint64(points.size()), L::Case::genitive), QStringLiteral("mappin.and.ellipse"), Tone::cyan);
    const QPointer<TidyRun> self(this);
    const auto live = live_;
    const auto lookUp = namePlace;
    // One lookup after another, in file order, so equal places hit the namer's cache.
    background_.start([self, live, generation, points, lookUp] {
        auto places = std::make_shared<QHash<QUuid, DariVado::Place>>();
        for (const Point& point : points) {
            if (live->load() != generation)
                return;
            if (auto place = lookUp(point.latitude, point.longitude))
                places->insert(point.id, *place);
        }
        deliver(self, [self, generation, places] {
            if (generation != self->generation_)
                return;
            self->filesChanged();
            for (DariVado& file : self->items_) {
                const auto place = places->constFind(file.id);
                if (place == places->constEnd())
                    continue;
                file.editFindings().place = *place;
                const QString key = memoryKey(file);
                const auto remembered = self->memory_.find(key);
                if (remembered != self->memory_.end())
                    remembered->editFindings().place = *place;
                if (!file.readPartly)
                    self->readings_->remember(file, self->pools_.pool(WorkPools::Pool::cache));
            }
            Q_EMIT self->itemsChanged();
            self->makePlan(generation);
        });
    });
}

// ---- The plan ------------------------------------------------------------

void TidyRun::makePlan(quint64 generation)
{
    if (generation != generation_)
        return;
    learnProjects();
    taught_.looks.learn(items_, taught_.projects.all());
    setPhase(Phase::planning);
    if (Analyzer::readerIsBroken()) {
        const QString en = QStringLiteral("The Mac's picture reader isn't working right now, so words and scenes in pictures weren't read, "
                                          "and pictures are sorted by type for now. Restarting the Mac usually fixes it. Then open this folder again.");
        const QString ar = QStringLiteral("قارئ الصور في الماك لا يعمل الآن، فلم تُقرأ الكلمات والمشاهد في الصور، وتُرتب الصور حسب نوعها مؤقتًا. "
                                          "إعادة تشغيل الماك تصلح ذلك عادةً. ثم افتح هذا المجلد مرة أخرى.");
        say(en, ar, QStringLiteral("exclamationmark.triangle.fill"), Tone::warn);
        Q_EMIT refused(L::t(en, ar));
    }
    Planner::Options options;
    options.rules = ruleStore_.rules();
    options.known = taught_.clues();
    options.renames = FileNamer::isEnabled();
    say(QStringLiteral("Grouping screenshots, invoices, trips and projects"), QStringLiteral("أجمع لقطات الشاشة والفواتير والرحلات والمشاريع"),
        QStringLiteral("sparkles"), Tone::cyan);
    const QString root = folder_.value_or(QStringLiteral("/"));
    const QPointer<TidyRun> self(this);
    background_.start([self, generation, files = itemsShared(), root, options] {
        auto plan = std::make_shared<VizeVuzi>(Planner::plan(*files, root, options));
        // The questions asked about a ready plan look names up in the everyday
        // word list on the window's thread; its first read takes a fifth of a
        // second, so it happens here instead.
        Planner::everydayWords();
        deliver(self, [self, generation, plan] {
            if (generation != self->generation_)
                return;
            for (const Bucket& bucket : plan->buckets) {
                if (!bucket.name.startsWith(QStringLiteral("Projects / ")) && !bucket.name.startsWith(QStringLiteral("Holidays")))
                    continue;
                // The person's own words: their digits and direction stay as they are.
                const QString name = L::name(Bucket::shownPath(QString(bucket.name).remove(QStringLiteral("Projects / "))));
                const qint64 files = qint64(bucket.itemIDs.size());
                self->say(QStringLiteral("Found “") + name + QStringLiteral("” in ") + L::files(files),
                    QStringLiteral("وجدت «") + name + QStringLiteral("» في ") + L::files(files, L::Case::genitive), bucket.symbol, Tone::accent);
            }
            if (!plan->newNames.isEmpty()) {
                const qint64 names = plan->newNames.size();
                self->say(QStringLiteral("Thought of clear names for ") + n(names) + QStringLiteral(" files"),
                    QStringLiteral("فكرت في أسماء واضحة لـ ") + L::files(names, L::Case::genitive), QStringLiteral("character.cursor.ibeam"), Tone::cyan);
            }
            const qint64 folders = qint64(plan->buckets.size());
            self->say(QStringLiteral("Suggested ") + n(folders) + QStringLiteral(" folders"), 
                folders == 0 ? QStringLiteral("لم أقترح أي مجلد") : QStringLiteral("اقترحت ") + L::folders(folders, L::Case::accusative),
                QStringLiteral("folder.fill"), Tone::ok);
            // The narration and the plan each make the window redraw: the plan
            // is shown on the next turn, and the ready steps (the chrome, the
            // questions) take a turn of their own after the one that shows it.
            self->later([self, generation, plan] {
                if (generation != self->generation_)
                    return;
                self->show(std::move(*plan));
                if (self->improveWithModel(generation))
                    return;
                self->later([self, generation] {
                    if (generation == self->generation_ && self->phase_ == Phase::planning)
                        self->readySteps();
                });
            });
        });
    });
}

bool TidyRun::improveWithModel(quint64 generation)
{
    // No address means no model: nothing to ask, and no request leaves the main thread.
    if (!SmartNamer::isEnabled() || Defaults::standard().string(LocalModelServer::addressKey()).value_or(QString()).trimmed().isEmpty())
        return false;
    const QPointer<TidyRun> self(this);
    auto stillPlanning = [self, generation] { return self && generation == self->generation_ && self->phase_ == Phase::planning; };
    const VizeVuzi asked = plan_;
    pools_.pool(WorkPools::Pool::names).start([self, stillPlanning, asked, files = itemsShared()] {
        const std::unique_ptr<LocalModelServer> model = LocalModelServer::configured();
        if (!SmartNamer::availability(*model).available) {
            deliver(self, [self, stillPlanning] {
                if (stillPlanning())
                    self->readySteps();
            });
            return;
        }
        deliver(self, [self, stillPlanning] {
            if (stillPlanning())
                Q_EMIT self->modelNote(L::t(QStringLiteral("✦ The local language model is improving the names…"),
                                            QStringLiteral("✦ يحسّن نموذج اللغة المحلي الأسماء…")),
                    true);
        });
        auto answered = std::make_shared<VizeVuzi>(SmartNamer::improve(asked, *files, *model));
        deliver(self, [self, stillPlanning, asked, answered] {
            if (!stillPlanning())
                return;
            // Onto the plan as it is now: what the person changed meanwhile stays.
            VizeVuzi current = self->plan_;
            if (SmartNamer::applyChanges(current, asked, *answered) > 0) {
                self->show(std::move(current));
                Q_EMIT self->modelNote(L::t(QStringLiteral("✦ Names improved by the local language model on this computer"),
                                           QStringLiteral("✦ حسّن نموذج اللغة المحلي على هذا الحاسوب الأسماء")),
                    false);
            } else {
                Q_EMIT self->modelNote(QString(), false);
            }
            self->readySteps();
        });
    });
    return true;
}

const Bucket* TidyRun::plannedBucket(const QUuid& fileID) const
{
    if (!bucketAtFresh_) {
        bucketAt_ = plan_.bucketIndex();
        bucketAtFresh_ = true;
    }
    const auto at = bucketAt_.constFind(fileID);
    return at == bucketAt_.constEnd() ? nullptr : &plan_.buckets[*at];
}

const DariVado* TidyRun::item(const QUuid& id) const
{
    const auto at = positions_.constFind(id);
    return at == positions_.constEnd() ? nullptr : &items_[size_t(*at)];
}

void TidyRun::show(VizeVuzi plan)
{
    dropLater(std::make_shared<VizeVuzi>(std::move(plan_)));
    plan_ = std::move(plan);
    ++planVersion_;
    bucketAtFresh_ = false;
    countUnsure();
    Q_EMIT planChanged();
}

bool TidyRun::toggleBucket(const QUuid& bucketID)
{
    for (Bucket& bucket : plan_.buckets) {
        if (bucket.id != bucketID)
            continue;
        bucket.isEnabled = !bucket.isEnabled;
        edited();
        return true;
    }
    return false;
}

bool TidyRun::toggleItem(const QUuid& fileID)
{
    if (phase_ != Phase::reading && phase_ != Phase::planning && phase_ != Phase::ready)
        return false;
    if (!plan_.unticked.remove(fileID))
        plan_.unticked.insert(fileID);
    edited();
    return true;
}

std::vector<VizeVuzi::Move> TidyRun::movesInside() const
{
    if (!folder_)
        return {};
    return movesInside(plan_, presentFiles(), *folder_);
}

std::vector<VizeVuzi::Move> TidyRun::movesInside(const VizeVuzi& plan, const std::vector<DariVado>& present, const QString& folder)
{
    std::vector<VizeVuzi::Move> safe;
    const QString root = Scanner::resolved(folder);
    // Thousands of files share a few folders: each folder is resolved once.
    QHash<QString, bool> insideByFolder;
    for (VizeVuzi::Move& move : plan.moves(present, folder)) {
        auto known = insideByFolder.constFind(move.folder);
        if (known == insideByFolder.constEnd()) {
            const QString target = Scanner::resolved(move.folder);
            known = insideByFolder.insert(move.folder, target == root || target.startsWith(root + QLatin1Char('/')));
        }
        const bool inside = *known;
        if (inside && SafeName::isSafeComponent(move.name))
            safe.push_back(std::move(move));
        else
            qCWarning(lcRun) << "left out a move that would leave the folder" << move.folder << move.name;
    }
    return safe;
}
