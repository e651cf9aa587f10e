#pragma once

#include <QList>
#include <QLocalServer>
#include <QLockFile>
#include <memory>
#include <QObject>
#include <QStringList>
#include <functional>

class QLocalSocket;

// One running program per user session. The first launch listens on a local
// socket in $XDG_RUNTIME_DIR; a later launch hands its open requests (folder
// paths and links, none meaning "reopen") to it and exits.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QObject* parent = nullptr);

    static QString socketPath();

    // A later launch: passes `requests` to the running program. False when no
    // program answers (this launch is then the first). `patient` keeps trying
    // to connect until the time is up, for a running program whose socket is
    // being made again.
    static bool handOff(const QStringList& requests, int timeoutMs = 2000, bool patient = false);

    enum class Listening { yes, anotherRuns, failed };
    // The first launch: holds the lock beside the socket for as long as it
    // runs and starts listening. A socket whose lock a live process holds is
    // never taken over, however slowly that process answers.
    Listening listen();

    std::function<void(const QStringList& requests)> onRequests;

    // A connection that has not sent its request by then is dropped, and no
    // more than this many are held at once (a new one pushes out the oldest),
    // so idle connections can neither pile up nor use up the descriptors.
    static constexpr qint64 readTimeoutMs = 2000;
    static constexpr int maxConnections = 32;
    // How often the server is checked: a failed accept closes it for good,
    // and it is then made again.
    static constexpr qint64 checkEveryMs = 1000;

private:
    void accept();
    void keepListening();
    QLocalServer server_;
    std::unique_ptr<QLockFile> lock_;
    QList<QLocalSocket*> held_; // oldest first
};
