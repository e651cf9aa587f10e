#include "platform/Keyring.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <qt6keychain/keychain.h>

Q_LOGGING_CATEGORY(lcKeyring, "com.varnok.tresk.keyring")

namespace {

std::mutex poolMutex;
QThreadPool* jobPool = nullptr;
thread_local bool onJobThread = false;

enum class JobKind { read, write, remove };

// What a waiting caller and the job share; the job may outlive the wait.
struct PendingJob {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    Keyring::Answer answer;
};

// Runs one job on this thread and waits for it in a local event loop.
Keyring::Answer runJob(JobKind kind, const QString& service, const QString& account, const QByteArray& secret)
{
    std::unique_ptr<QKeychain::Job> job;
    QKeychain::ReadPasswordJob* reading = nullptr;
    switch (kind) {
    case JobKind::read:
        reading = new QKeychain::ReadPasswordJob(service);
        job.reset(reading);
        break;
    case JobKind::write: {
        auto* writing = new QKeychain::WritePasswordJob(service);
        writing->setBinaryData(secret);
        job.reset(writing);
        break;
    }
    case JobKind::remove:
        job.reset(new QKeychain::DeletePasswordJob(service));
        break;
    }
    job->setAutoDelete(false);
    job->setInsecureFallback(false); // never a plain file in place of the keyring
    job->setKey(account);
    QEventLoop loop;
    bool finished = false;
    QObject::connect(job.get(), &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    // A prompt nobody answers must not hold the thread, and the quit, forever.
    QTimer::singleShot(std::chrono::minutes(1), &loop, &QEventLoop::quit);
    job->start();
    loop.exec();
    if (!finished) {
        // The library still holds the job and will call it back: it is left
        // alive rather than freed under that call.
        (void)job.release();
        qCWarning(lcKeyring) << "the keyring gave no answer to a job for" << service;
        return {false, std::nullopt, QStringLiteral("the keyring gave no answer")};
    }

    Keyring::Answer answer;
    if (job->error() == QKeychain::NoError) {
        answer.ok = true;
        if (reading)
            answer.data = reading->binaryData();
    } else if (job->error() == QKeychain::EntryNotFound && kind != JobKind::write) {
        answer.ok = true; // no item to read or to remove
    } else {
        answer.failure = job->errorString().isEmpty() ? QStringLiteral("keyring error %1").arg(int(job->error())) : job->errorString();
        qCWarning(lcKeyring) << "keyring" << (kind == JobKind::read ? "read" : kind == JobKind::write ? "write" : "remove")
                             << "of" << service << "failed:" << answer.failure;
    }
    return answer;
}

bool onMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// The window's thread waits only briefly; background work can wait for an
// unlock prompt the person is answering.
std::chrono::milliseconds waitLimit() { return onMainThread() ? std::chrono::seconds(2) : std::chrono::seconds(20); }

Keyring::Answer hand(JobKind kind, const QString& service, const QString& account, const QByteArray& secret = {})
{
    if (onJobThread)
        return runJob(kind, service, account, secret);
    QThreadPool* pool = nullptr;
    {
        std::lock_guard lock(poolMutex);
        pool = jobPool;
    }
    if (!pool)
        return {false, std::nullopt, QStringLiteral("the keyring is not available in this process")};
    auto pending = std::make_shared<PendingJob>();
    pool->start([pending, kind, service, account, secret] {
        onJobThread = true;
        Keyring::Answer answer = runJob(kind, service, account, secret);
        onJobThread = false;
        std::lock_guard lock(pending->mutex);
        pending->answer = std::move(answer);
        pending->done = true;
        pending->finished.notify_all();
    });
    std::unique_lock lock(pending->mutex);
    if (!pending->finished.wait_for(lock, waitLimit(), [&] { return pending->done; })) {
        qCWarning(lcKeyring) << "the keyring did not answer in time for" << service;
        return {false, std::nullopt, QStringLiteral("the keyring did not answer in time (locked, or waiting for its password)")};
    }
    return pending->answer;
}

} // namespace

namespace Keyring {

void usePool(QThreadPool* pool)
{
    std::lock_guard lock(poolMutex);
    jobPool = pool;
}

Answer read(const QString& service, const QString& account) { return hand(JobKind::read, service, account); }

Answer write(const QString& service, const QString& account, const QByteArray& secret)
{
    return hand(JobKind::write, service, account, secret);
}

Answer remove(const QString& service, const QString& account) { return hand(JobKind::remove, service, account); }

} // namespace Keyring
