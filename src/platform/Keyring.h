#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

class QThreadPool;

// The desktop's secret store (the Secret Service, through QtKeychain): one
// secret per service and account. A locked keyring or its unlock prompt may
// take as long as the person likes, so every call is done on the one thread
// of the pool installed at launch and the caller waits at most a short while;
// past it the call reports a failure and the job finishes on its own.
namespace Keyring {

struct Answer {
    bool ok = false;
    std::optional<QByteArray> data; // a read's secret; none when there is no item
    QString failure;                // the library's words when not ok
};

// The pool every job runs on; it must have one thread that never expires,
// since the library queues its jobs on the thread that started the first one.
// Without a pool the secret store is out of reach and every call fails.
void usePool(QThreadPool* pool);

Answer read(const QString& service, const QString& account);
// Stores over the existing item: the store replaces it whole, so a failed
// write leaves the old secret in place.
Answer write(const QString& service, const QString& account, const QByteArray& secret);
// A missing item counts as removed.
Answer remove(const QString& service, const QString& account);

} // namespace Keyring
