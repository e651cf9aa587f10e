#pragma once

#include "platform/PeerProcess.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

// The program's own door on the session bus for the maker's sibling programs:
// the method OpenLink(s url) of com.varnok.Tresk at /com/varnok/Tresk. Unlike
// a link the desktop hands over, a call here says who sent it: the bus tells
// the caller's process and user, and the process is held by a pidfd at once.
// Callers of another user are refused, and so is a link over 64 KB.
class LinkService : public QObject {
    Q_OBJECT
public:
    static inline const QString serviceName = QStringLiteral("com.varnok.Tresk");
    static inline const QString objectPath = QStringLiteral("/com/varnok/Tresk");
    static inline const QString interfaceName = QStringLiteral("com.varnok.Tresk");
    static constexpr qsizetype maxLinkBytes = 64 * 1024;

    explicit LinkService(QObject* parent = nullptr);
    ~LinkService() override;

    // Takes the name on the session bus, or on the bus at `busAddress`.
    // False, with the reason in `why`, without a bus or when another program
    // owns the name already.
    bool start(QString* why = nullptr, const QString& busAddress = {});

    // A link that arrived, with the process that sent it; no process when the
    // caller ended before it could be held.
    std::function<void(const QString& link, std::shared_ptr<const PeerProcess> sender)> onLink;

private:
    class Door;
    std::unique_ptr<Door> door_;
    QString connectionName_;
};
