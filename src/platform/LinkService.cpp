/*
 * Accepts links over D-Bus and passes each accepted one to onLink with a handle on the sending
 * process, if one could be held. start() picks a connection, registers the door at the object path
 * and then claims the service name. For a call, the door checks its shape and size, asks the bus
 * who sent it, refuses other users, opens the process, replies and only then runs onLink. Once
 * start() has succeeded, the destructor gives back both the name and the path.
 */
#include "platform/LinkService.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QLoggingCategory>
#include <QVariantMap>

#include <unistd.h>

namespace {

Q_LOGGING_CATEGORY(lcLinks, "com.varnok.tresk.links")

const QString busService = QStringLiteral("org.freedesktop.DBus");
const QString busPath = QStringLiteral("/org/freedesktop/DBus");

struct Credentials {
    qint64 pid = 0;
    // Empty when the bus reported no user. Zero would be root's id, so a missing value needs a
    // state of its own, and handleMessage refuses such a caller.
    std::optional<uint> uid;
};

// What the bus itself knows of the connection that sent a message; nothing
// the caller could have made up.
std::optional<Credentials> credentialsOf(const QDBusConnection& bus, const QString& sender)
{
    QDBusMessage ask = QDBusMessage::createMethodCall(busService, busPath, busService, QStringLiteral("GetConnectionCredentials"));
    ask << sender;
    // Holds the calling thread for two seconds at most; an error or a time-out comes back as
    // something other than a reply and gives none.
    const QDBusMessage answer = bus.call(ask, QDBus::Block, 2000);
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty())
        return std::nullopt;
    const QVariantMap facts = qdbus_cast<QVariantMap>(answer.arguments().first());
    Credentials found;
    if (facts.contains(QStringLiteral("ProcessID")))
        found.pid = facts.value(QStringLiteral("ProcessID")).toLongLong();
    if (facts.contains(QStringLiteral("UnixUserID")))
        found.uid = facts.value(QStringLiteral("UnixUserID")).toUInt();
    return found;
}

// The bus does not hand out a unique connection name twice while it runs, so a yes here means the
// same connection is still open. An error or a time-out counts as gone.
bool stillConnected(const QDBusConnection& bus, const QString& sender)
{
    QDBusMessage ask = QDBusMessage::createMethodCall(busService, busPath, busService, QStringLiteral("NameHasOwner"));
    ask << sender;
    const QDBusMessage answer = bus.call(ask, QDBus::Block, 2000);
    return answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().isEmpty() && answer.arguments().first().toBool();
}

} // namespace

class LinkService::Door : public QDBusVirtualObject {
public:
    explicit Door(LinkService& service)
        : service_(service)
    {
    }

    QString introspect(const QString&) const override
    {
        return QStringLiteral("<interface name=\"com.varnok.Tresk\">"
                              "<method name=\"OpenLink\"><arg name=\"url\" type=\"s\" direction=\"in\"/></method>"
                              "</interface>");
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // D-Bus lets a caller leave the interface out, so an empty one is accepted. Returning
        // false tells Qt the call was not handled here.
        if (message.member() != QLatin1String("OpenLink")
            || (!message.interface().isEmpty() && message.interface() != LinkService::interfaceName))
            return false;
        // Exactly one string must be present before the arguments are read; first() on an empty
        // list would be invalid.
        if (message.signature() != QLatin1String("s")) {
            refuse(message, connection, QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"), QStringLiteral("OpenLink takes one text, the link."));
            return true;
        }
        const QString link = message.arguments().first().toString();
        // The limit counts UTF-8 bytes, not characters: 40,000 letters of two bytes each make
        // 80,000 bytes and are refused, though the text has fewer than 65,536 characters.
        if (link.toUtf8().size() > LinkService::maxLinkBytes) {
            refuse(message, connection, QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"), QStringLiteral("The link is longer than 64 KB."));
            return true;
        }
        // Stays null when the credentials or the process cannot be had. The link is still
        // delivered then, so onLink must cope with a null sender.
        std::shared_ptr<const PeerProcess> sender;
        if (const std::optional<Credentials> found = credentialsOf(connection, message.service())) {
            if (!found->uid || *found->uid != ::getuid()) {
                qCWarning(lcLinks) << "a link from another user was refused";
                refuse(message, connection, QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"), QStringLiteral("Only programs of this user may open links here."));
                return true;
            }
            sender = PeerProcess::open(found->pid, *found->uid);
            // The process id was read before the pidfd was opened: only a
            // caller still connected afterwards proves the id was still its own.
            if (sender && !stillConnected(connection, message.service()))
                sender.reset();
        }
        // The caller hears back at once; what the link does is the router's.
        if (message.isReplyRequired())
            connection.send(message.createReply());
        if (service_.onLink)
            service_.onLink(link, sender);
        return true;
    }

private:
    static void refuse(const QDBusMessage& message, const QDBusConnection& connection, const QString& name, const QString& text)
    {
        if (message.isReplyRequired())
            connection.send(message.createErrorReply(name, text));
    }

    LinkService& service_;
};

LinkService::LinkService(QObject* parent)
    : QObject(parent)
{
}

LinkService::~LinkService()
{
    // door_ is set only at the end of a successful start(), so without it there is no name or path
    // to give back.
    if (!door_)
        return;
    QDBusConnection bus(connectionName_);
    bus.unregisterObject(objectPath);
    bus.unregisterService(serviceName);
    // The session bus connection is shared by the whole process and must stay open; only a
    // connection made for a given address is closed.
    if (connectionName_ != QDBusConnection::sessionBus().name())
        QDBusConnection::disconnectFromBus(connectionName_);
}

bool LinkService::start(QString* why, const QString& busAddress)
{
    const auto fail = [why](const QString& reason) {
        qCWarning(lcLinks) << "sibling programs cannot open links over the bus:" << reason;
        if (why)
            *why = reason;
        return false;
    };
    // The object's own address goes into the connection name, so two services alive at once do not
    // end up sharing one connection.
    QDBusConnection bus = busAddress.isEmpty()
        ? QDBusConnection::sessionBus()
        : QDBusConnection::connectToBus(busAddress, QStringLiteral("varnok-links-%1").arg(quintptr(this)));
    connectionName_ = bus.name();
    if (!bus.isConnected())
        return fail(QStringLiteral("no session bus"));
    auto door = std::make_unique<Door>(*this);
    // The object goes up before the name is claimed, so a program that sees the name appear
    // already finds the path answering.
    if (!bus.registerVirtualObject(objectPath, door.get()))
        return fail(QStringLiteral("the object path is taken"));
    if (!bus.registerService(serviceName)) {
        // The door is destroyed on return, so its path must be released first.
        bus.unregisterObject(objectPath);
        return fail(bus.lastError().message().isEmpty() ? QStringLiteral("another program owns the name") : bus.lastError().message());
    }
    door_ = std::move(door);
    return true;
}
