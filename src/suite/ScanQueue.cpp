/*
 * Only one scan is ever under way: run() starts it or parks it, start() hands it to the worker
 * pool, and finished(), posted back to the queue's own thread, gives the answers and starts the
 * next. The busy flag and the waiting list are not touched by the worker, so they need no lock.
 */
#include "suite/ScanQueue.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QThreadPool>

namespace {

Q_LOGGING_CATEGORY(lcScanQueue, "com.varnok.tresk.scan")

} // namespace

ScanQueue::ScanQueue(QThreadPool& worker, Scan scan, QObject* parent)
    : QObject(parent)
    , worker_(worker)
    , scan_(std::move(scan))
{
}

void ScanQueue::run(const ScanLink::Request& request, const Open& open)
{
    if (!busy_) {
        start(Waiting {request, {open}});
        return;
    }
    // The running scan is no longer in this list, so a request equal to it waits for a fresh scan.
    for (Waiting& each : waiting_) {
        if (each.request == request) {
            each.opens.push_back(open);
            return;
        }
    }
    if (waiting() >= maxWaiting) {
        qCWarning(lcScanQueue) << "too many scans waiting; one more is refused";
        open(ScanLink::errorLink(request.reply, ScanLink::Refusal::failed));
        return;
    }
    waiting_.push_back(Waiting {request, {open}});
}

void ScanQueue::start(Waiting next)
{
    busy_ = true;
    const QPointer<ScanQueue> self(this);
    worker_.start([self, scan = scan_, request = next.request, opens = std::move(next.opens)] {
        const QUrl reply = scan(request);
        if (self)
            QMetaObject::invokeMethod(self.data(), [self, opens, reply] {
                if (self)
                    self->finished(opens, reply);
            }, Qt::QueuedConnection);
    });
}

void ScanQueue::finished(const std::vector<Open>& opens, const QUrl& reply)
{
    // The queue still counts as busy here, so a run() called from an answer only waits.
    for (const Open& open : opens)
        if (open)
            open(reply);
    busy_ = false;
    if (waiting_.empty())
        return;
    Waiting next = std::move(waiting_.front());
    waiting_.pop_front();
    start(std::move(next));
}
