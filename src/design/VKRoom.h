#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

class Defaults;
class QScreen;
class QWidget;

// The room the maker's other programs leave on a screen: they announce the
// strips they take at its left and right edges in the shared domain, and this
// program keeps its windows out of them. Everything runs on the main thread;
// the shared domain is read afresh each time. Rectangles are in Qt's screen
// coordinates; strips take width only.
namespace VKRoom {

struct Taken {
    double left = 0;
    double right = 0;
    bool operator==(const Taken&) const = default;
};

using IsRunning = std::function<bool(const QString& appID)>;

inline const QString changed = QStringLiteral("com.varnok.spaceChanged");
inline const QString barChanged = QStringLiteral("com.varnok.pember.changed");
inline const QString ownID = QStringLiteral("tresk");

// The strips on one screen, from the shared domain's whole contents.
Taken taken(const nlohmann::json& values, const std::optional<QString>& own, const std::optional<QString>& screenID, bool isBarScreen,
    const IsRunning& isRunning);
// The visible frame less the strips, which together take at most half its width.
QRectF free(const QRectF& visible, const Taken& taken);
// The free room of a screen (none: the primary, else the first); defaults
// none: the shared domain.
QRectF free(QScreen* screen, const std::optional<QString>& own, Defaults* defaults = nullptr, const IsRunning& isRunning = {});
QRectF fit(const QRectF& frame, const QRectF& area, const QSizeF& minSize = {});
QRectF startFrame(const std::optional<QRectF>& saved, const QSizeF& size, const QRectF& area, const QSizeF& minSize = {});
QRectF clamp(const QRectF& frame, QScreen* screen);
bool closeEnough(const QRectF& a, const QRectF& b);
std::optional<QString> screenID(QScreen* screen);
bool columnOpen(const nlohmann::json& values);
double columnWidth(const nlohmann::json& values);
// An app counts as running while it owns com.varnok.<Id> on the session bus.
bool isRunning(const QString& appID);
// Replaceable for tests: how running apps are told, and whether the primary
// button is held (a drag or a resize by hand).
extern IsRunning running;
extern std::function<bool()> buttonHeld;

QRectF zoomFrame(QWidget* window, const std::optional<QString>& own);
// Keeps the window in the room from now on: refits it whenever it moves,
// resizes, becomes active, the screens change or a strip is announced.
void keep(QWidget* window, const std::optional<QString>& own);
// Fits the window into the room once, starting from the frame the person gave it.
void refit(QWidget* window, const std::optional<QString>& own);
void remember(QWidget* window);
void forget(QWidget* window);
// The frame the person last gave the window, if kept.
std::optional<QRectF> wished(QWidget* window);

} // namespace VKRoom
