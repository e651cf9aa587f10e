// Exact copies: files of the same size are fingerprinted on the workers, and
// their prints come back into the run's records a slice per turn.
#include "run/TidyRun.h"

#include "core/L.h"
#include "planning/Duplicates.h"
#include "reading/Analyzer.h"
#include "run/WorkPools.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QThreadPool>
#include <atomic>

void TidyRun::findCopies(quint64 generation)
{
    const int count = Analyzer::sameSizeCount(items_);
    if (count < 1) {
        namePlaces(generation);
        return;
    }
    say(QStringLiteral("Checking ") + L::n(count) + QStringLiteral(" files of the same size for exact copies"),
        QStringLiteral("أفحص ") + L::files(count, L::Case::accusative) + QStringLiteral(" بالحجم نفسه بحثًا عن نسخ مطابقة"), QStringLiteral("square.on.square"),
        Tone::cyan);
    Q_EMIT working(L::t(QStringLiteral("Checking copies"), QStringLiteral("أفحص النسخ")));
    shareFilesThen(generation, [this, generation, count](std::shared_ptr<const std::vector<DariVado>> files) {
        hashCopies(generation, count, std::move(files));
    });
}

void TidyRun::hashCopies(quint64 generation, int count, std::shared_ptr<const std::vector<DariVado>> shared)
{
    // Files hashed so far. Thousands of small files hash faster than the window
    // could take one message each, so the count travels in one message at a time.
    struct Hashed {
        std::atomic<int> done {0};
        std::atomic<bool> posted {false};
        int shown = 0; // main thread only
    };
    auto hashed = std::make_shared<Hashed>();
    const QPointer<TidyRun> self(this);
    QThreadPool* digests = &pools_.pool(WorkPools::Pool::fingerprints);
    const quint64 version = filesVersion_;
    background_.start([self, generation, version, count, hashed, digests, shared = std::move(shared)] {
        // Copied here, off the window's thread: the fingerprints are written into it.
        auto files = std::make_shared<std::vector<DariVado>>(*shared);
        Analyzer::fingerprintSameSizes(*files, *digests, [self, generation, count, hashed](const QUuid&) {
            ++hashed->done;
            if (hashed->posted.exchange(true))
                return;
            deliver(self, [self, generation, count, hashed] {
                hashed->posted = false;
                if (generation != self->generation_)
                    return;
                const int done = hashed->done.load();
                const int shown = done == count ? done : done - done % 5;
                if (shown <= hashed->shown)
                    return;
                hashed->shown = shown;
                Q_EMIT self->working(L::t(QStringLiteral("Checking copies ") + L::n(shown) + QStringLiteral(" of ") + L::n(count),
                    QStringLiteral("أفحص النسخ ") + L::n(shown) + QStringLiteral(" من ") + L::n(count)));
            });
        });
        auto prints = std::make_shared<QHash<QUuid, std::optional<QString>>>();
        for (const DariVado& file : *files)
            prints->insert(file.id, file.findings().sha256);
        // Counted here, on the worker: finding copies walks every file.
        auto found = std::make_shared<qint64>(0);
        for (const DuplicateGroup& group : Duplicates::find(*files))
            *found += qint64(group.extras().size());
        deliver(self, [self, generation, version, prints, found, files] {
            if (generation != self->generation_)
                return;
            auto taking = std::make_shared<PrintsTaken>();
            taking->generation = generation;
            taking->version = version;
            taking->prints = prints;
            taking->extras = *found;
            taking->files = files;
            self->takePrints(taking);
        });
    });
}

void TidyRun::takePrints(const std::shared_ptr<PrintsTaken>& taking)
{
    if (taking->generation != generation_)
        return;
    // Writing a print into a record, the memory and the cache takes a few
    // microseconds: a big folder's thousands of copies take a slice per turn.
    constexpr qint64 sliceMs = 4;
    constexpr size_t filesBetweenLooks = 64;
    QElapsedTimer slice;
    slice.start();
    // While the files are as the worker copied them, its copy holds each
    // file's print at the same place: no lookup by id.
    const std::vector<DariVado>& hashed = *taking->files;
    const bool aligned = taking->version == filesVersion_ && hashed.size() == items_.size();
    for (size_t& at = taking->next; at < items_.size(); ++at) {
        if (at % filesBetweenLooks == 0 && slice.elapsed() >= sliceMs) {
            later([this, taking] { takePrints(taking); });
            return;
        }
        DariVado& file = items_[at];
        const std::optional<QString> print = aligned ? std::optional<QString>(hashed[at].findings().sha256) : taking->prints->value(file.id);
        // Memory and cache already hold every unchanged record; writing
        // them again would only cost the window time on big folders.
        if (file.findings().sha256 == print)
            continue;
        file.editFindings().sha256 = print;
        remember(file);
        taking->changed = true;
    }
    if (taking->changed) {
        // The worker's copy got the same prints: when the files did not
        // change meanwhile it is the new snapshot, with no copy made here.
        const bool same = taking->version == filesVersion_;
        filesChanged();
        if (same)
            itemsSnapshot_ = std::move(taking->files);
    }
    const qint64 extras = taking->extras;
    countDuplicates();
    Q_EMIT itemsChanged();
    if (extras >= 1)
        say(QStringLiteral("Found ") + L::duplicates(extras) + QStringLiteral(" you may not need"),
            QStringLiteral("وجدت ") + L::duplicates(extras, L::Case::accusative) + QStringLiteral(" قد لا تحتاجها"), QStringLiteral("square.on.square.fill"),
            Tone::copies);
    // The views have just redrawn every file: places and the plan's start
    // wait for the next turn.
    const quint64 generation = taking->generation;
    later([this, generation] {
        if (generation == generation_)
            namePlaces(generation);
    });
}
