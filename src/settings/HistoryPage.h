#pragma once

#include "moves/Journal.h"
#include "moves/Mover.h"

#include <QDateTime>
#include <QUuid>
#include <QWidget>
#include <vector>

class QScrollArea;
class QThreadPool;
class QVBoxLayout;

// Every journaled batch, newest first, each with an Undo while it still has
// files to put back, even one from an earlier run. The journal is read on a
// worker and the rows are made as the list is scrolled, so a long history
// never holds the window up. What an Undo puts back is decided from the
// journal's current copy: a batch undone elsewhere meanwhile moves nothing.
class HistoryPage : public QWidget {
    Q_OBJECT
public:
    // What a row shows of a batch.
    struct Entry {
        QUuid id;
        QString title;
        QDateTime date;
        int moves = 0;
        bool canUndo = false;
        bool operator==(const Entry&) const = default;
    };

    HistoryPage(SupportFolder support, QThreadPool& moves, QThreadPool& background, QWidget* parent = nullptr);

    // Reads the journal again (on a worker) and rebuilds the list.
    void refreshHistory();
    // Puts back every file of the batch at that position of the list.
    void undoBatch(int position);

    const std::vector<Entry>& batches() const { return batches_; }
    // True from a refresh until its rows are shown.
    bool isReading() const { return reading_ > shown_; }
    QVBoxLayout* list() const { return list_; }
    int rowsMade() const { return rowsMade_; }

    // "date · 12 files": the count is English in every language.
    static QString detail(const Entry& entry);
    static Entry entryOf(const Batch& batch);

Q_SIGNALS:
    void refreshed();
    void undoFinished();

private:
    void show(quint64 generation, std::vector<Entry> entries);
    void rebuild();
    void makeMoreRows();
    QWidget* row(const Entry& entry, int position);
    void finishUndo(const std::optional<Mover::UndoResult>& result);

    Journal journal_;
    QThreadPool& moves_;
    QThreadPool& background_;
    QScrollArea* scroll_;
    QVBoxLayout* list_;
    std::vector<Entry> batches_;
    quint64 reading_ = 0; // the newest refresh asked for
    quint64 shown_ = 0;   // the newest refresh shown
    bool everShown_ = false;
    int rowsMade_ = 0;
};
