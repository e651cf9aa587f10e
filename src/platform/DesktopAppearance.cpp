/*
 * Asks the desktop portal over D-Bus for two settings and keeps the answers in one process-wide
 * State. Whichever function first needs the state triggers blocking reads, and later calls get the
 * stored answers until reload() marks them stale. watch() also sets up a listener on the portal's
 * change signal, which writes the new value into the same State before it runs the registered
 * callbacks. Nothing here takes a lock.
 */
#include "platform/DesktopAppearance.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>
#include <QPointer>
#include <vector>

namespace {

const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settings = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString interfaceNamespace = QStringLiteral("org.gnome.desktop.interface");

// The portal wraps values once (ReadOne) or twice (the older Read).
QVariant unwrap(QVariant value)
{
    // A double-wrapped number takes two passes. The bound of three ends the loop however deep the
    // nesting goes.
    for (int i = 0; i < 3 && value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>(); ++i)
        value = value.value<QDBusVariant>().variant();
    // A value Qt has left in marshalled form is read out here as one more variant.
    if (value.userType() == qMetaTypeId<QDBusArgument>()) {
        const auto argument = value.value<QDBusArgument>();
        QDBusVariant inner;
        argument >> inner;
        value = inner.variant();
    }
    return value;
}

std::optional<QVariant> read(const QString& group, const QString& key)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, settings, QStringLiteral("Read"));
    call << group << key;
    // Blocks the calling thread for at most 500 ms, so a silent portal cannot hang it.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 500);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return unwrap(reply.arguments().constFirst());
}

std::optional<DesktopAppearance::Scheme> schemeOf(const QVariant& value)
{
    bool ok = false;
    const uint raw = value.toUInt(&ok);
    if (!ok)
        return std::nullopt;
    if (raw == 1)
        return DesktopAppearance::Scheme::dark;
    if (raw == 2)
        return DesktopAppearance::Scheme::light;
    // Zero and unknown numbers such as 3 count as no preference; only a value that is not a number
    // gives none.
    return DesktopAppearance::Scheme::noPreference;
}

struct State {
    bool loaded = false;
    std::optional<DesktopAppearance::Scheme> scheme;
    std::optional<bool> animations;
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> watchers;
};

State& state()
{
    static State s;
    if (!s.loaded) {
        s.scheme.reset();
        s.animations.reset();
        // Set before the reads, so a failed read is remembered as none and not retried, with its
        // wait, on every query.
        s.loaded = true;
        if (const auto value = read(appearanceNamespace, QStringLiteral("color-scheme")))
            s.scheme = schemeOf(*value);
        // An invalid variant would become false through toBool(), so it is left as unknown.
        if (const auto value = read(interfaceNamespace, QStringLiteral("enable-animations")); value && value->isValid())
            s.animations = value->toBool();
    }
    return s;
}

// Receives the portal's SettingChanged signal.
class Listener : public QObject {
    Q_OBJECT
public:
    static void ensure()
    {
        static Listener* listener = nullptr;
        // Without an application object nothing is created, and a later watch() tries again.
        if (listener || !QCoreApplication::instance())
            return;
        listener = new Listener(QCoreApplication::instance());
        QDBusConnection::sessionBus().connect(service, path, settings, QStringLiteral("SettingChanged"), listener,
            SLOT(settingChanged(QString, QString, QDBusVariant)));
    }

public Q_SLOTS:
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value)
    {
        // Must come before the assignments: a first load happening here would otherwise overwrite
        // the signalled value.
        State& s = state();
        const QVariant plain = unwrap(value.variant());
        if (group == appearanceNamespace && key == QLatin1String("color-scheme"))
            s.scheme = schemeOf(plain);
        else if (group == interfaceNamespace && key == QLatin1String("enable-animations"))
            s.animations = plain.toBool();
        else
            return;
        // Iterates over a copy, because a callback may call watch() and make the original vector
        // reallocate.
        const auto watchers = s.watchers;
        for (const auto& [context, changed] : watchers)
            if (context)
                changed();
    }

private:
    using QObject::QObject;
};

} // namespace

namespace DesktopAppearance {

std::optional<Scheme> colorScheme() { return state().scheme; }

std::optional<bool> animationsEnabled() { return state().animations; }

bool prefersDark()
{
    const auto scheme = colorScheme();
    if (scheme && *scheme != Scheme::noPreference)
        return *scheme == Scheme::dark;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    // Lightness runs from 0 to 255, so a window colour of 127 is dark and 128 is light.
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

// Only marks the values stale: the next query reads them, watchers stay registered and none is
// called.
void reload() { state().loaded = false; }

void watch(QObject* context, std::function<void()> changed)
{
    Listener::ensure();
    state().watchers.emplace_back(context, std::move(changed));
}

} // namespace DesktopAppearance

#include "DesktopAppearance.moc"
