#pragma once

#include <QObject>
#include <functional>
#include <optional>

// The desktop's appearance settings as the XDG desktop portal reports them over
// D-Bus: the preferred colour scheme and whether animations are enabled. Values
// are read once and then kept current through the portal's change signal, so
// callers may ask as often as they like.
namespace DesktopAppearance {

enum class Scheme { noPreference, dark, light };

// The portal's org.freedesktop.appearance color-scheme; none without a portal.
std::optional<Scheme> colorScheme();
// org.gnome.desktop.interface enable-animations; none without a portal.
std::optional<bool> animationsEnabled();
// The scheme when the portal states one, else the lightness of the palette.
bool prefersDark();

// Reads both settings from the portal again (after the session bus changed).
void reload();

// Calls `changed` on the main thread after the portal reports a change of either
// setting; the call stops when `context` is destroyed.
void watch(QObject* context, std::function<void()> changed);

} // namespace DesktopAppearance
