#pragma once

#include <QLocalServer>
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

    // The first launch: starts listening; false when the socket cannot be made.
    bool listen();

    std::function<void(const QStringList& requests)> onRequests;

private:
    void accept();
    QLocalServer server_;
};
