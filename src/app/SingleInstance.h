#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <memory>
#include <QObject>
#include <QStringList>
#include <functional>

// One running program per user session. The first launch listens on a local
// socket in $XDG_RUNTIME_DIR; a later launch hands its open requests (folder
// paths and links, none meaning "reopen") to it and exits.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QObject* parent = nullptr);

    static QString socketPath();

    // A later launch: passes `requests` to the running program. False when no
    // program answers (this launch is then the first).
    static bool handOff(const QStringList& requests, int timeoutMs = 2000);

    // Paths among the requests made absolute against `folder` (the folder
    // this launch was started in), so the running program, which has its own
    // working folder, opens what the person named. Links stay as they are.
    static QStringList resolvedRequests(const QStringList& requests, const QString& folder);

    enum class Listening { yes, anotherRuns, failed };
    // The first launch: holds the lock beside the socket for as long as it
    // runs and starts listening. A socket whose lock a live process holds is
    // never taken over, however slowly that process answers.
    Listening listen();

    std::function<void(const QStringList& requests)> onRequests;

private:
    void accept();
    QLocalServer server_;
    std::unique_ptr<QLockFile> lock_;
};
