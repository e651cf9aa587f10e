#pragma once

#include "moves/Batch.h"
#include "moves/PutBack.h"

#include <QSet>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <map>

class ActivityBatchCard;
class QLineEdit;
class QThreadPool;
class QVBoxLayout;
class QHBoxLayout;
class VKButton;
class VKText;

// The history of everything the program has moved: one card per journaled
// action, newest first, each of which can list its files and go back whole or
// one file at a time; over the list the totals and a search for a file. The
// window reads the journal when it is presented, after a put-back and on each
// search, paging or toggle; it does not watch it.
//
// Put-backs run on the given pool and come back queued; what goes back is the
// journal's current copy, through the mover's serialised undo.
class ActivityWindow : public QWidget {
    Q_OBJECT
public:
    ActivityWindow(QThreadPool& pool, Journal journal, QWidget* parent = nullptr);
    // The program's one activity window; the first call decides its pool and journal.
    static ActivityWindow& shared(QThreadPool& pool, const Journal& journal);

    // Refreshes with the totals counting up, then shows and raises the window.
    void present();
    void refresh();

    // Called on the main thread after every put-back, with the batch as it
    // was before it.
    std::function<void(const Batch&)> onPutBack;

    // The window's own actions; a batch that is no longer listed is ignored.
    void searched();
    void showMoreBatches();
    void showMoreMoves(const QUuid& batch);
    void toggleFiles(const QUuid& batch);
    void undoAll(const QUuid& batch);
    void undoOne(const QUuid& batch, int move);

    const std::vector<Batch>& batches() const { return batches_; }
    std::vector<ActivityBatchCard*> cards() const;
    VKButton* moreBatchesButton() const { return moreBatches_; }
    QLineEdit* searchField() const { return search_; }
    VKText* summaryLabel() const { return summary_; }
    // Shown in place of the list while the journal holds no action.
    QWidget* emptyState() const { return empty_; }
    QWidget* statsView() const { return stats_; }
    QList<VKText*> statValues() const { return statValues_; }

Q_SIGNALS:
    // After a put-back has been shown (refresh, toast and onPutBack done).
    void putBackFinished(const QUuid& batch);

private:
    void build();
    QWidget* headerBar();
    QWidget* footerBar();
    void refresh(bool animated);
    void fillStats(const std::vector<Batch>& all);
    const Batch* listed(const QUuid& batch) const;
    void putBack(const PutBack::Request& request);
    void finishPutBack(const std::optional<Batch>& before, const Mover::UndoResult& result, const QUuid& batch);

    QThreadPool& pool_;
    const Journal journal_;
    QVBoxLayout* list_ = nullptr;
    VKText* summary_ = nullptr;
    QWidget* empty_ = nullptr;
    QWidget* scroll_ = nullptr;
    std::vector<Batch> batches_;
    QSet<QUuid> open_;
    QLineEdit* search_ = nullptr;
    QWidget* stats_ = nullptr;
    QHBoxLayout* statsRow_ = nullptr;
    QList<VKText*> statValues_;
    VKButton* moreBatches_ = nullptr;
    int shownBatches_ = 24;
    std::map<QUuid, int> shownMoves_;
};
