#pragma once

#include "suite/ScanLink.h"

#include <QObject>
#include <QUrl>
#include <deque>
#include <functional>
#include <vector>

class QThreadPool;

// Runs folder scans one at a time, oldest request first. A request equal to
// one already waiting joins it and gets the same answer; when too many wait,
// a new one is answered "failed" at once. Answers are delivered on the main
// thread; the queue lives in memory only.
class ScanQueue : public QObject {
    Q_OBJECT
public:
    static constexpr int maxWaiting = 20;

    // Reads and writes one scan on a worker and gives the reply link.
    using Scan = std::function<QUrl(const ScanLink::Request&)>;
    using Open = std::function<void(const QUrl&)>;

    // `worker` runs the scans, one thread is enough.
    ScanQueue(QThreadPool& worker, Scan scan, QObject* parent = nullptr);

    // Starts the scan, or lets it wait its turn.
    void run(const ScanLink::Request& request, const Open& open);

    bool busy() const { return busy_; }
    int waiting() const { return int(waiting_.size()); }

private:
    struct Waiting {
        ScanLink::Request request;
        std::vector<Open> opens;
    };
    void start(Waiting next);
    void finished(const std::vector<Open>& opens, const QUrl& reply);

    QThreadPool& worker_;
    Scan scan_;
    bool busy_ = false;
    std::deque<Waiting> waiting_;
};
