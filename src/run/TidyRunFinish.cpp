// How a sort ends, told as it is: what really moved, and why the rest stayed;
// a sort a crash cut off, told once when its folder is opened again; and a
// batch undone from outside this window, which sends it back to the folder as
// it now is.
#include "run/TidyRun.h"

#include "core/Clock.h"
#include "core/L.h"
#include "moves/Journal.h"
#include "moves/Savings.h"
#include "planning/DesktopIcons.h"
#include "platform/Path.h"

#include <QCoreApplication>
#include <QPointer>

namespace {

QString filesEnglish(qint64 n) { return n == 1 ? QStringLiteral("1 file") : L::n(n) + QStringLiteral(" files"); }
QString foldersEnglish(qint64 n) { return n == 1 ? QStringLiteral("1 folder") : L::n(n) + QStringLiteral(" folders"); }

// "3 files stayed where they were.", with the Arabic verb agreeing with the count.
QString stayed(qint64 n)
{
    return L::t(filesEnglish(n) + (n == 1 ? QStringLiteral(" stayed where it was.") : QStringLiteral(" stayed where they were.")),
        L::files(n)
            + (n == 1       ? QStringLiteral(" بقي في مكانه.")
                  : n == 2 ? QStringLiteral(" بقيا في مكانهما.")
                           : QStringLiteral(" بقيت في مكانها.")));
}

} // namespace

QString TidyRun::nothingMovedText(const std::optional<Mover::Problem>& problem)
{
    if (problem && problem->beforeStart)
        return problem->description;
    const QString why = problem ? problem->description : QString();
    return L::t(QStringLiteral("Nothing was moved. "), QStringLiteral("لم يُنقل أي ملف. ")) + why;
}

void TidyRun::finishSort(const Batch& batch, const std::vector<QUuid>& moved, int movedFolders, const std::optional<Mover::Problem>& problem)
{
    if (batch.movedCount() == 0) {
        // Nothing happened: the plan stays on screen, ready for another try,
        // and Undo keeps pointing at whatever it pointed at before.
        const QString text = nothingMovedText(problem);
        setPhase(Phase::ready);
        Q_EMIT sortFailed(text);
        return;
    }
    lastBatch_ = batch;
    SortResult result;
    result.batch = batch;
    result.moved = moved;
    result.movedFolders = movedFolders;

    QHash<QString, int> byPath;
    byPath.reserve(qsizetype(items_.size()));
    for (int i = int(items_.size()) - 1; i >= 0; --i)
        byPath.insert(items_[size_t(i)].url, i);
    QSet<QString> destinations;
    for (const Batch::Move& move : batch.moves) {
        if (!move.done)
            continue;
        destinations.insert(Path::parentOf(move.to));
        const auto at = byPath.constFind(move.from);
        if (at == byPath.constEnd())
            continue;
        DariVado& file = items_[size_t(*at)];
        file.url = move.to;
        result.away.insert(file.id);
        byPath.erase(at);
    }
    movedAway_ += result.away;
    filesChanged();
    for (const QUuid& id : moved)
        if (!result.away.contains(id))
            result.failed.push_back(id);
    for (const Bucket& bucket : plan_.buckets) {
        int count = 0;
        for (const QUuid& id : bucket.itemIDs)
            count += result.away.contains(id);
        result.counts.insert(bucket.id, count);
    }
    result.folderCount = int(destinations.size());
    describeSort(result, problem);

    if (folder_ && !account_ && DesktopIcons::isDesktop(*folder_) && DesktopIcons::isEnabled())
        Clock::shared().after(800, QCoreApplication::instance(), [journal = journal_] { DesktopIcons::lineUp(journal); });

    result.before = lastScore_;
    // A big folder is scored on a worker; the run stays sorting until the score is in.
    const QPointer<TidyRun> self(this);
    assessScoreThen([self, result = std::move(result), movedFolders]() mutable {
        if (!self || self->phase_ != Phase::sorting)
            return;
        result.after = self->lastScore_;
        if (result.after > result.before)
            self->say(QStringLiteral("Score up from ") + L::n(result.before) + QStringLiteral(" to ") + L::n(result.after),
                QStringLiteral("ارتفعت النتيجة من ") + L::n(result.before) + QStringLiteral(" إلى ") + L::n(result.after),
                QStringLiteral("chart.line.uptrend.xyaxis"), Tone::ok);
        self->countDuplicates();
        self->setPhase(Phase::sorted);
        Q_EMIT self->sortFinished(result);
        if (movedFolders > 0)
            self->say(QStringLiteral("Put ") + L::folders(movedFolders) + QStringLiteral(" with ")
                    + (movedFolders == 1 ? QStringLiteral("its") : QStringLiteral("their"))
                    + QStringLiteral(" family. To tidy inside one, tick it in Inside."),
                QStringLiteral("وُضع ") + L::folders(movedFolders) + QStringLiteral(" مع عائلتها. لترتيب ما بداخل أحدها، حدّده في «في الداخل»."),
                QStringLiteral("folder.fill.badge.plus"), Tone::ok);
    });
}

// The done card's heading and sentence and the map's caption: "All tidy" only
// when every file went where the plan said.
void TidyRun::describeSort(SortResult& result, const std::optional<Mover::Problem>& problem) const
{
    const qint64 files = result.away.size();
    const qint64 folders = result.folderCount;
    const qint64 failed = qint64(result.failed.size());
    const QString saved = Savings::time(Savings::seconds(result.batch));
    const QString movedPart = L::t(filesEnglish(files) + QStringLiteral(" moved into ") + foldersEnglish(folders) + QStringLiteral(", saving you ") + saved + QStringLiteral(". "),
        (files == 0 ? QStringLiteral("لم يُنقل أي ملف")
                    : QStringLiteral("نُقل ") + L::files(files) + QStringLiteral(" إلى ") + L::folders(folders, L::Case::genitive))
            + QStringLiteral("، ووفّر عليك ") + saved + QStringLiteral(". "));
    if (failed == 0 && !problem) {
        result.headline = L::t(QStringLiteral("All tidy"), QStringLiteral("كل شيء مرتب"));
        result.detail = movedPart + L::t(QStringLiteral("Nothing was deleted, and Undo puts everything back."), QStringLiteral("لم يُحذف شيء، و«تراجع» يعيد كل شيء."));
        result.spoken = L::t(QStringLiteral("All tidy. ") + (files == 1 ? QStringLiteral("1 file is") : L::n(files) + QStringLiteral(" files are"))
                + QStringLiteral(" in ") + L::folders(folders) + QStringLiteral(", and nothing was deleted."),
            QStringLiteral("كل شيء مرتب. ") + L::files(files) + QStringLiteral(" في ") + L::folders(folders, L::Case::genitive) + QStringLiteral("، ولم يُحذف شيء."));
        return;
    }
    const QString why = problem ? problem->description + QLatin1Char(' ') : QString();
    result.trouble = (failed > 0 ? stayed(failed) + QLatin1Char(' ') : QString()) + why;
    result.trouble = result.trouble.trimmed();
    result.headline = L::t(QStringLiteral("Partly sorted"), QStringLiteral("رُتّب جزئيًا"));
    result.detail = movedPart + result.trouble + QLatin1Char(' ')
        + L::t(QStringLiteral("Nothing was deleted, and Undo puts back what moved."), QStringLiteral("لم يُحذف شيء، و«تراجع» يعيد ما نُقل."));
    const qint64 planned = qint64(result.moved.size());
    // Why the rest stayed is the warning's to say: the caption only counts, so
    // the two lines at the foot of the view never repeat each other.
    result.spoken = L::t(QStringLiteral("Sorted ") + L::n(files) + QStringLiteral(" of ") + filesEnglish(planned) + QStringLiteral("."),
        QStringLiteral("رُتّب ") + L::n(files) + QStringLiteral(" من ") + L::files(planned, L::Case::genitive) + QStringLiteral("."));
}

std::optional<QString> TidyRun::takeCutShortNotice()
{
    if (!folder_ || account_)
        return std::nullopt;
    const auto batch = journal_.takeCutShort(Path::clean(*folder_));
    if (!batch || !batch->cutShortOf)
        return std::nullopt;
    const qint64 done = batch->movedCount();
    const qint64 planned = *batch->cutShortOf;
    return L::t(QStringLiteral("The last Zuro here stopped after ") + L::n(done) + QStringLiteral(" of ") + filesEnglish(planned)
            + QStringLiteral(". Nothing was lost, and Undo puts back what moved."),
        QStringLiteral("توقّف آخر ترتيب هنا بعد ") + L::n(done) + QStringLiteral(" من ") + L::files(planned)
            + QStringLiteral(". لم يضِع شيء، و«تراجع» يعيد ما نُقل."));
}

void TidyRun::checkLastBatch()
{
    if (phase_ != Phase::sorted || !lastBatch_ || !folder_)
        return;
    const auto onDisk = journal_.batch(lastBatch_->id);
    if (!onDisk || (!onDisk->undone && onDisk->movedCount() >= lastBatch_->movedCount()))
        return;
    // Put back, whole or in part, by another window or another program: the
    // files are no longer where this window shows them.
    open(*folder_);
}
