/*
 * Resolves colour tokens to their light or dark value and tells widgets when the answer may have
 * changed. Inside a Drawing scope the scope decides; outside one the application does, through the
 * applied look or, for Look::system, the cached desktop preference. A widget's override reaches
 * the tokens through isDark(), which Drawing(widget) calls. Hub::changed goes out when an override
 * is set or the application's effective appearance flips, and each AppearanceFollower then runs
 * its callback.
 */
#include "design/VK.h"

#include "core/Bucket.h"
#include "core/L.h"
#include "design/KitStyle.h"
#include "platform/DesktopAppearance.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QThread>
#include <QWidget>

namespace {

// Dynamic property holding a widget's override as rawValue() text; a widget without it inherits
// from its parents.
const char* lookProperty = "vk.look";

// The appearance the tokens resolve in while something paints: -1 none
// (the application's), 0 light, 1 dark. Painting happens on the main thread.
thread_local int drawingAppearance = -1;

VK::Look appliedLook = VK::Look::system;
// Empty until the desktop is first asked or setSystemDark() is called.
std::optional<bool> systemDark;

VKColor pair(quint32 light, quint32 dark, qreal lightAlpha = 1.0, qreal darkAlpha = 1.0)
{
    return VKColor(VK::rgb(light, lightAlpha), VK::rgb(dark, darkAlpha));
}

// Repaints its widget on the events after which tokens may resolve differently.
class AppearanceFollower : public QObject {
public:
    // The follower is a child of its widget, so the event filter, the connection and the callback
    // end with it.
    AppearanceFollower(QWidget* widget, std::function<void()> repaint)
        : QObject(widget)
        , repaint_(std::move(repaint))
    {
        widget->installEventFilter(this);
        QObject::connect(&VK::Hub::shared(), &VK::Hub::changed, this, [this] { run(); });
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::ParentChange:
        case QEvent::Show:
        case QEvent::PaletteChange:
        case QEvent::StyleChange:
        case QEvent::ThemeChange:
        case QEvent::ApplicationPaletteChange:
            run();
            break;
        default:
            break;
        }
        // The filter only listens: the widget still gets the event, after the callback has run.
        return false;
    }

private:
    void run()
    {
        // Setting a palette from inside a palette change sends another one.
        if (running_)
            return;
        running_ = true;
        repaint_();
        running_ = false;
    }
    std::function<void()> repaint_;
    bool running_ = false;
};

bool applicationIsDark()
{
    switch (appliedLook) {
    case VK::Look::light:
        return false;
    case VK::Look::dark:
        return true;
    case VK::Look::system:
        break;
    }
    return VK::systemIsDark();
}

void watchDesktop()
{
    static bool watching = false;
    // Without an application object there is nothing to tie the watcher to, so the flag stays
    // false and a later call tries again.
    if (watching || !QCoreApplication::instance())
        return;
    // Set before watch(), so a callback made from inside it that leads back here through
    // setSystemDark() cannot register a second watcher.
    watching = true;
    DesktopAppearance::watch(QCoreApplication::instance(), [] { VK::setSystemDark(DesktopAppearance::prefersDark()); });
}

} // namespace

QColor VKColor::resolved() const
{
    if (!dynamic)
        return light;
    const bool darkNow = drawingAppearance >= 0 ? drawingAppearance == 1 : applicationIsDark();
    return darkNow ? dark : light;
}

VKColor VKColor::withAlpha(qreal alpha) const
{
    // The copy keeps `dynamic`, so the result still follows the appearance. Alpha is scaled, not
    // replaced: 0.06 with a factor of 0.5 becomes 0.03.
    VKColor out = *this;
    out.light.setAlphaF(light.alphaF() * alpha);
    out.dark.setAlphaF(dark.alphaF() * alpha);
    return out;
}

namespace VK {

// A function-local static is built on its first call, so tokens do not depend on the order of
// static initialisation. Its address stays valid from then on, which art() relies on when it
// stores pointers.
#define VK_TOKEN(name, ...)                                                                                            \
    const VKColor& name()                                                                                              \
    {                                                                                                                  \
        static const VKColor token = __VA_ARGS__;                                                                      \
        return token;                                                                                                  \
    }

VK_TOKEN(accent, pair(0x4F5BFF, 0x5560F5))
VK_TOKEN(accentHover, pair(0x3F4BF0, 0x6B76FF))
VK_TOKEN(accentSoft, pair(0x4F5BFF, 0x5560F5, 0.10, 0.18))
VK_TOKEN(accentText, pair(0x3D49E6, 0x8A93FF))
VK_TOKEN(onAccent, VKColor(QColor(Qt::white)))
VK_TOKEN(deep, pair(0x3D49E6, 0x4A56F0))
VK_TOKEN(background, pair(0xF4F5F7, 0x0E0F12))
VK_TOKEN(panel, pair(0xFFFFFF, 0x15171B))
VK_TOKEN(raised, pair(0xFFFFFF, 0x1B1D22))
VK_TOKEN(sunken, pair(0xEEF0F3, 0x111216))
VK_TOKEN(line, pair(0x111318, 0xFFFFFF, 0.08, 0.07))
VK_TOKEN(line2, pair(0x111318, 0xFFFFFF, 0.14, 0.12))
VK_TOKEN(fill, pair(0x111318, 0xFFFFFF, 0.045, 0.05))
VK_TOKEN(hover, pair(0x111318, 0xFFFFFF, 0.06, 0.07))
VK_TOKEN(press, pair(0x111318, 0xFFFFFF, 0.09, 0.10))
VK_TOKEN(text, pair(0x14161B, 0xEDEEF1))
VK_TOKEN(text2, pair(0x5A5F6B, 0xA2A6B0))
VK_TOKEN(text3, pair(0x80858F, 0x6C707A))
VK_TOKEN(ok, pair(0x17A06A, 0x35C08A))
VK_TOKEN(warn, pair(0xC98A12, 0xE3A93B))
VK_TOKEN(danger, pair(0xE0464F, 0xF0626A))
VK_TOKEN(record, VKColor(rgb(0xFF3B30)))
VK_TOKEN(okText, pair(0x0F7A50, 0x35C08A))
VK_TOKEN(warnText, pair(0x96650A, 0xE3A93B))
VK_TOKEN(dangerText, pair(0xC8323C, 0xF0626A))
VK_TOKEN(glassSheen, VKColor(QColor(Qt::transparent)))
VK_TOKEN(shadow, pair(0x111318, 0x000000, 0.16, 0.55))

#undef VK_TOKEN


const std::vector<std::pair<const VKColor*, const VKColor*>>& art()
{
    static const std::vector<std::pair<const VKColor*, const VKColor*>> pairs {
        {&raised(), &panel()}, {&accentSoft(), &panel()}, {&raised(), &sunken()}, {&hover(), &panel()}};
    return pairs;
}

// These are plain colours fixed at the call; a caller that keeps them must ask again after an
// appearance change.
std::vector<QColor> gradient() { return {accent().resolved(), accent().resolved()}; }

VKColor either(const QColor& light, const QColor& dark) { return VKColor(light, dark); }

QColor rgb(quint32 hex, qreal alpha)
{
    // For example, 0x4F5BFF splits into 79, 91 and 255.
    QColor c((hex >> 16) & 0xFF, (hex >> 8) & 0xFF, hex & 0xFF);
    c.setAlphaF(alpha);
    return c;
}

QString rawValue(Look look)
{
    switch (look) {
    case Look::light:
        return QStringLiteral("light");
    case Look::dark:
        return QStringLiteral("dark");
    case Look::system:
        break;
    }
    return QStringLiteral("system");
}

std::optional<Look> lookFromRaw(const QString& raw)
{
    // The match is exact, so "Dark" or an empty string gives nullopt, and the caller chooses the
    // default.
    for (Look look : allLooks)
        if (rawValue(look) == raw)
            return look;
    return std::nullopt;
}

QString title(Look look)
{
    switch (look) {
    case Look::light:
        return L::t(QStringLiteral("Light"), QStringLiteral("فاتح"));
    case Look::dark:
        return L::t(QStringLiteral("Dark"), QStringLiteral("داكن"));
    case Look::system:
        break;
    }
    return L::t(QStringLiteral("Same as my Mac"), QStringLiteral("مثل الماك"));
}

QColor bucketColor(const Bucket&) { return accent().resolved(); }

std::vector<QColor> bucketPalette() { return std::vector<QColor>(8, accent().resolved()); }

void apply(Look look)
{
    watchDesktop();
    const bool before = applicationIsDark();
    appliedLook = look;
    // The effective appearance is compared, not the look: going from system to dark on a dark
    // desktop sends no signal, because no token resolves differently.
    if (before != applicationIsDark()) {
        Q_EMIT Hub::shared().applicationChanged();
        Q_EMIT Hub::shared().changed();
    }
    // Stock controls wear the look too, not the desktop's.
    KitStyle::take();
}

Look applied() { return appliedLook; }

void setAppearance(QWidget* widget, Look look)
{
    if (!widget)
        return;
    // An invalid value removes the dynamic property, so isDark() walks on to the parent. An absent
    // property also reads as invalid, so clearing an override that was never set returns below
    // without a signal.
    const QVariant value = look == Look::system ? QVariant() : QVariant(rawValue(look));
    if (widget->property(lookProperty) == value)
        return;
    widget->setProperty(lookProperty, value);
    Q_EMIT Hub::shared().changed();
}

bool isDark(const QWidget* widget)
{
    // The nearest override wins, so a light panel inside a dark window is light. The walk goes on
    // past window borders: a dialog takes the override of the widget it is parented to.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant forced = w->property(lookProperty);
        if (forced.isValid())
            return forced.toString() == QLatin1String("dark");
    }
    return applicationIsDark();
}

bool systemIsDark()
{
    if (!systemDark) {
        watchDesktop();
        systemDark = DesktopAppearance::prefersDark();
    }
    return *systemDark;
}

void setSystemDark(bool dark)
{
    // Read before the store, or there would be nothing to compare with. Under a forced light or
    // dark look both readings agree, so the new preference is kept quietly until the look is
    // system again.
    const bool before = applicationIsDark();
    systemDark = dark;
    if (before != applicationIsDark()) {
        Q_EMIT Hub::shared().applicationChanged();
        Q_EMIT Hub::shared().changed();
    }
}

void dark(const std::function<void()>& body)
{
    // The scope ends with `body`; work that `body` queues for later resolves its colours outside
    // it.
    Drawing scope(true);
    body();
}

Drawing::Drawing(const QWidget* widget)
    : Drawing(isDark(widget))
{
}

// Keeping the former value lets scopes nest: a dark scope inside a light one goes back to 0, not
// to -1. Scopes must therefore end in the reverse order of their start, as local variables do.
Drawing::Drawing(bool dark)
    : saved_(drawingAppearance)
{
    drawingAppearance = dark ? 1 : 0;
}

Drawing::~Drawing() { drawingAppearance = saved_; }

Observation onAppearanceChange(std::function<void()> handler)
{
    // The object serves only as the connection's context: when the last handle is dropped it is
    // destroyed, and Qt removes the connection and the handler with it.
    auto observer = std::make_shared<QObject>();
    QObject::connect(&Hub::shared(), &Hub::applicationChanged, observer.get(), std::move(handler));
    return observer;
}

// `repaint` is not run here, so a caller that needs the colours at once applies them first, as
// StockPalette does. Each call adds another follower, so following the same widget twice runs both
// callbacks.
void follow(QWidget* widget, std::function<void()> repaint)
{
    if (widget && repaint)
        new AppearanceFollower(widget, std::move(repaint));
}

Hub& Hub::shared()
{
    // Never deleted, so objects destroyed late in the program's exit can still reach it.
    static Hub* hub = new Hub;
    return *hub;
}

QString appVersion()
{
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QStringLiteral("–") : version;
}

// Builds are not numbered apart from their version here.
QString appVersionLine() { return appVersionLine(appVersion(), QString()); }

QString appVersionLine(const QString& version, const QString& build)
{
    // A version is not a decimal number: it keeps its Western digits and dots.
    QString line = L::t(QStringLiteral("Version %1"), QStringLiteral("الإصدار %1")).arg(L::name(version));
    // A build equal to the version is left out: version 2.1 with build 40 reads "Version 2.1
    // (40)", while 2.1 with build 2.1 reads "Version 2.1".
    if (!build.isEmpty() && build != version)
        line += QStringLiteral(" (") + L::name(build) + QLatin1Char(')');
    return line;
}

} // namespace VK
