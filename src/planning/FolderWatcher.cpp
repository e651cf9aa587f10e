#include "planning/FolderWatcher.h"

#include "core/Clock.h"
#include "core/EventHub.h"
#include "core/L.h"
#include "moves/Mover.h"
#include "planning/RuleStore.h"
#include "planning/Scanner.h"
#include "platform/FileSystem.h"

#include <QDir>
#include <QFileSystemWatcher>
#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(logWatcher, "com.varnok.tresk.watcher")

QString parentOf(const QString& path) { return QFileInfo(path).path(); }

} // namespace

FolderWatcher& FolderWatcher::shared()
{
    static FolderWatcher* watcher = new FolderWatcher; // lives for the whole process
    return *watcher;
}

FolderWatcher::FolderWatcher(QObject* parent)
    : QObject(parent)
{
}

FolderWatcher::~FolderWatcher() = default;

void FolderWatcher::start() { start(RuleStore::watchedFolders()); }

void FolderWatcher::start(const QStringList& folders)
{
    stop();
    events_ = new QFileSystemWatcher(this);
    connect(events_, &QFileSystemWatcher::directoryChanged, this, [this](const QString& path) { changed(path); });
    for (const QString& given : folders) {
        const QString folder = QDir::cleanPath(given);
        if (events_->directories().contains(folder) || Scanner::isProtected(folder) || !FileSystem::isFolder(folder))
            continue;
        if (!events_->addPath(folder)) {
            qCWarning(logWatcher) << "cannot watch" << folder;
            continue;
        }
        changed(folder);
    }
}

void FolderWatcher::stop()
{
    delete events_;
    events_ = nullptr;
    pending_.clear(); // a pass already scheduled finds its ticket gone and does nothing
}

QStringList FolderWatcher::watching() const
{
    // A folder that was deleted or renamed away has lost its source.
    return events_ ? events_->directories() : QStringList();
}

void FolderWatcher::ignore(const QStringList& paths)
{
    for (const QString& path : paths)
        leaveAlone_.insert(Scanner::resolved(path));
}

void FolderWatcher::changed(const QString& folder)
{
    // Every new event pushes the pass back by the full settle time.
    const quint64 ticket = ++nextTicket_;
    pending_[folder] = ticket;
    Clock::shared().after(qint64(settleSeconds * 1000), this, [this, folder, ticket] {
        const auto it = pending_.find(folder);
        if (it == pending_.end() || it->second != ticket)
            return;
        pending_.erase(it);
        apply(folder);
    });
}

bool FolderWatcher::isYoung(const DariVado& item) const
{
    if (!item.modified)
        return false;
    const double age = double(item.modified->msecsTo(Clock::shared().now())) / 1000.0;
    // A date far in the future is a wrong clock, not a file being written:
    // waiting for it to age would repeat the pass every few seconds for good.
    return age < settleSeconds && age > -settleSeconds;
}

std::optional<Batch> FolderWatcher::apply(const QString& given)
{
    const QString folder = QDir::cleanPath(given);
    std::vector<Rule> rules = rulesOverride ? *rulesOverride : RuleStore::rules();
    std::erase_if(rules, [](const Rule& rule) { return !rule.isEnabled; });
    if (rules.empty())
        return std::nullopt;

    const QString place = Scanner::resolved(folder);
    std::vector<Mover::Pair> pairs;
    // Targets outside the folder widen the batch's root to the deepest folder
    // holding both (the mover keeps every move inside its root).
    QString root = place;
    QStringList stopped;
    bool runAgain = false;
    for (const DariVado& item : Scanner::scan(folder).items) {
        // Paths with links resolved, as the mover and an undo report them.
        const QString itemPlace = place + QLatin1Char('/') + item.name();
        if (leaveAlone_.contains(itemPlace))
            continue;
        const auto rule = std::find_if(rules.begin(), rules.end(), [&](const Rule& r) { return r.matches(item.name()); });
        if (rule == rules.end())
            continue;
        if (isYoung(item)) {
            runAgain = true;
            continue;
        }
        const QString target = RuleStore::destination(rule->folder, folder);
        const QString targetPlace = Scanner::resolved(target);
        if (Scanner::isProtected(target) || targetPlace == place)
            continue;
        const auto trip = trips_.find(itemPlace);
        if (trip != trips_.end() && trip->second.returned && trip->second.from.contains(targetPlace)) {
            if (!trip->second.announced)
                stopped << item.url;
            trip->second.announced = true;
            continue;
        }
        pairs.push_back({item.url, target});
        root = common(root, targetPlace);
    }
    if (runAgain)
        changed(folder);

    for (auto it = leaveAlone_.begin(); it != leaveAlone_.end();)
        it = FileSystem::exists(*it) ? std::next(it) : leaveAlone_.erase(it);
    std::erase_if(trips_, [](const auto& entry) { return !FileSystem::exists(entry.first); });

    if (!stopped.isEmpty()) {
        qCWarning(logWatcher) << "stopped files going back and forth between watched folders:" << stopped;
        Q_EMIT EventHub::shared().watcherStoppedRoundTrip(folder, stopped);
    }
    if (pairs.empty())
        return std::nullopt;

    const Batch batch = Mover::perform(pairs, QStringLiteral("Rules in ") + FileName::lastComponent(folder), root);
    if (batch.movedCount() < 1)
        return std::nullopt;
    remember(batch);
    Q_EMIT EventHub::shared().watcherMoved(batch.id, folder, QVariant::fromValue(batch));
    return batch;
}

void FolderWatcher::remember(const Batch& batch)
{
    for (const Batch::Move& move : batch.moves) {
        if (!move.done)
            continue;
        const QString left = Scanner::resolved(parentOf(move.from));
        const QString arrived = Scanner::resolved(parentOf(move.to));
        const QString now = arrived + QLatin1Char('/') + FileName::lastComponent(move.to);
        Trip trip;
        const QString was = left + QLatin1Char('/') + FileName::lastComponent(move.from);
        if (const auto before = trips_.find(was); before != trips_.end()) {
            trip = before->second;
            trips_.erase(before);
        }
        trip.returned = trip.returned || trip.from.contains(arrived);
        trip.from << left;
        trips_[now] = trip;
    }
}

QString FolderWatcher::common(const QString& a, const QString& b)
{
    const QStringList left = QDir::cleanPath(a).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QStringList right = QDir::cleanPath(b).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString path;
    for (qsizetype i = 0; i < std::min(left.size(), right.size()) && left[i] == right[i]; ++i)
        path += QLatin1Char('/') + left[i];
    return path.isEmpty() ? QStringLiteral("/") : path;
}

QString FolderWatcher::roundTripWords(const QStringList& files)
{
    return L::t(QStringLiteral("Your rules kept moving %1 between two watched folders, so it was left where it is now.")
                    .arg(files.size() == 1 ? FileName::lastComponent(files.first()) : L::files(files.size())),
                QStringLiteral("كانت قواعدك تنقل %1 ذهابًا وإيابًا بين مجلدين مراقبين، فتُرك حيث هو الآن.")
                    .arg(files.size() == 1 ? FileName::lastComponent(files.first()) : L::files(files.size())));
}
