// The run's copies of its files for the workers: the planner, the copies check
// and the views' background work each keep a hold on one shared copy, made
// again after the files change. A big folder's copy is made a slice per turn.
#include "run/TidyRun.h"

#include <QElapsedTimer>

std::shared_ptr<const std::vector<DariVado>> TidyRun::presentShared() const
{
    if (!presentSnapshot_) {
        if (movedAway_.isEmpty()) {
            presentSnapshot_ = itemsShared();
        } else {
            auto files = std::make_shared<std::vector<DariVado>>();
            files->reserve(items_.size());
            for (const DariVado& file : items_)
                if (!movedAway_.contains(file.id))
                    files->push_back(file);
            presentSnapshot_ = std::move(files);
        }
    }
    return presentSnapshot_;
}

std::shared_ptr<const std::vector<DariVado>> TidyRun::itemsShared() const
{
    if (!itemsSnapshot_)
        itemsSnapshot_ = std::make_shared<const std::vector<DariVado>>(items_);
    return itemsSnapshot_;
}

void TidyRun::filesChanged()
{
    ++filesVersion_;
    // A snapshot is a copy of every file: the last holder frees it, and that
    // should not be the window.
    if (itemsSnapshot_)
        dropLater(std::move(itemsSnapshot_));
    if (presentSnapshot_)
        dropLater(std::move(presentSnapshot_));
}

void TidyRun::shareFilesThen(quint64 generation, std::function<void(std::shared_ptr<const std::vector<DariVado>>)> then)
{
    // Copying every record of a big folder for the workers held the window for
    // a frame or more: among the run's steps it is copied a slice per turn.
    constexpr size_t copyInSlicesFrom = 1000;
    if (itemsSnapshot_ || !inSteps_ || items_.size() < copyInSlicesFrom) {
        then(itemsShared());
        return;
    }
    // A second asker while a copy is under way waits for the same copy.
    if (copying_ && copying_->generation == generation) {
        copying_->waiting.push_back(std::move(then));
        return;
    }
    if (copying_)
        dropLater(std::move(copying_));
    copying_ = std::make_shared<SlicedCopy>();
    copying_->generation = generation;
    copying_->version = filesVersion_;
    copying_->files.reserve(items_.size());
    copying_->waiting.push_back(std::move(then));
    copySlice(copying_);
}

void TidyRun::copySlice(const std::shared_ptr<SlicedCopy>& copy)
{
    if (copy != copying_)
        return; // a copy for another folder took its place
    if (copy->generation != generation_) {
        dropLater(std::move(copying_));
        return;
    }
    if (copy->version != filesVersion_) {
        // The files changed under the copy otherwise than by a reading landing
        // (see keepCopyCurrent): it starts over from them as they are now.
        dropLater(std::make_shared<std::vector<DariVado>>(std::move(copy->files)));
        copy->files = {};
        copy->files.reserve(items_.size());
        copy->version = filesVersion_;
    }
    constexpr qint64 sliceMs = 4;
    QElapsedTimer slice;
    slice.start();
    std::vector<DariVado>& files = copy->files;
    while (files.size() < items_.size() && slice.elapsed() < sliceMs) {
        const size_t end = std::min(items_.size(), files.size() + 256);
        files.insert(files.end(), items_.begin() + qsizetype(files.size()), items_.begin() + qsizetype(end));
    }
    if (files.size() < items_.size()) {
        later([this, copy] { copySlice(copy); });
        return;
    }
    itemsSnapshot_ = std::make_shared<const std::vector<DariVado>>(std::move(files));
    const auto waiting = std::move(copy->waiting);
    copying_.reset();
    const auto shared = itemsSnapshot_;
    for (const auto& then : waiting)
        then(shared);
}

void TidyRun::presentFilesThen(std::function<void(std::shared_ptr<const std::vector<DariVado>>)> then)
{
    // With nothing moved away the present files are all the files: their copy
    // is then made a slice per turn, as a plan shown while a big folder is
    // read comes on a turn where they have just changed.
    if (!movedAway_.isEmpty() || presentSnapshot_) {
        then(presentShared());
        return;
    }
    shareFilesThen(generation_, [this, then = std::move(then)](std::shared_ptr<const std::vector<DariVado>> files) {
        // Files moved away while the copy was made are left out all the same.
        then(movedAway_.isEmpty() ? std::move(files) : presentShared());
    });
}

void TidyRun::keepCopyCurrent(size_t changed)
{
    // While a big folder is read its files change every turn: a copy that
    // started over at each change would never be done. A reading that lands
    // while the copy is made goes into it too, when the copy was current
    // before; any other change starts the copy over.
    if (!copying_ || copying_->version + 1 != filesVersion_)
        return;
    if (changed < copying_->files.size())
        copying_->files[changed] = items_[changed];
    copying_->version = filesVersion_;
}
