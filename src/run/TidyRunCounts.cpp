// What the run's plan would do, counted for the window: the files and
// folders Zuro moves, the names it changes, the files a folder takes.
#include "run/TidyRun.h"

// Counts what the plan would move and rename, and keeps both totals until the plan or the files
// change. movingCount() and renameCount() work through freshCounts(), which drops both totals when
// either version number differs from the one they were made for, so code that changes the plan or
// the files must raise its version. includedCount() keeps nothing and counts afresh on every call.
TidyRun::Counted& TidyRun::freshCounts() const
{
    if (counted_.planVersion != planVersion_ || counted_.filesVersion != filesVersion_)
        counted_ = Counted {planVersion_, filesVersion_, std::nullopt, std::nullopt};
    return counted_;
}

VizeVuzi::Counts TidyRun::movingCount() const
{
    Counted& counted = freshCounts();
    if (counted.moving)
        return *counted.moving;
    const QString root = folder_.value_or(QStringLiteral("/"));
    QSet<QString> folders;
    int files = 0;
    for (const Bucket& bucket : plan_.buckets) {
        if (!bucket.isEnabled)
            continue;
        const QString folder = bucket.folder(root);
        const int before = files;
        for (const QUuid& id : bucket.itemIDs) {
            if (plan_.unticked.contains(id) || movedAway_.contains(id))
                continue;
            const DariVado* file = item(id);
            if (!file || plan_.staysPut(*file, folder))
                continue;
            ++files;
        }
        // A folder is added only when this bucket sends a file there, and the set holds it once:
        // two buckets leading to one folder, with 3 and 2 files to move, give 5 files and 1
        // folder.
        if (files > before)
            folders.insert(folder);
    }
    counted.moving = VizeVuzi::Counts {files, int(folders.size())};
    return *counted.moving;
}

qint64 TidyRun::renameCount() const
{
    if (!plan_.renames)
        return 0;
    Counted& counted = freshCounts();
    if (counted.renames)
        return *counted.renames;
    qint64 count = 0;
    for (const Bucket& bucket : plan_.buckets) {
        if (!bucket.isEnabled)
            continue;
        // Few files have a new name: that is asked first.
        for (const QUuid& id : bucket.itemIDs)
            count += plan_.newNames.contains(id) && !plan_.unticked.contains(id) && !movedAway_.contains(id) && positions_.contains(id)
                && !plan_.keepNames.contains(id);
    }
    counted.renames = count;
    return count;
}

// Looks only at ticks and at files already moved: a disabled bucket still has a count, and so does
// a file that movingCount() skips because it stays put.
int TidyRun::includedCount(const Bucket& bucket) const
{
    return int(std::count_if(bucket.itemIDs.begin(), bucket.itemIDs.end(),
        [this](const QUuid& id) { return !plan_.unticked.contains(id) && !movedAway_.contains(id); }));
}
