#pragma once

#include "design/VK.h"
#include "design/VKTone.h"

#include <QRect>
#include <QString>

#include <functional>

class QWidget;

// A short confirmation card at the bottom of a window that removes itself.
namespace VKToast {

inline const QString cardID = QStringLiteral("vk.toast");

// Shows `text` for `seconds` in `window`, then fades it out; a newer toast
// replaces one still showing. Nothing happens without a window.
void show(const QString& text, const QString& symbol = QStringLiteral("checkmark.circle.fill"),
    const VKColor& tone = VK::ok(), QWidget* window = nullptr, double seconds = 2.2);
// The tone picks symbol and colour.
void show(const QString& text, VKTone tone, QWidget* window, double seconds = 2.6);
// In `window` when it is on screen. Otherwise, while another window of the
// program is on screen, in a small floating panel of its own near the bottom of
// the screen; with no window of the program on screen, the desktop shows the
// text as a short notice.
void showOver(const QString& text, const QString& symbol = QStringLiteral("checkmark.circle.fill"),
    const VKColor& tone = VK::ok(), QWidget* window = nullptr, double seconds = 2.2);
// Room a window keeps free at its bottom edge for a line of its own (the
// map's caption): its toasts stand above it instead of over it.
void setBottomInset(QWidget* window, int inset);
int bottomInset(const QWidget* window);
// The part of a window its toasts speak about (a window whose centre shows a
// map speaks about the map, not its side panes), in the window's coordinates:
// a toast stands centred across it, its bottom edge at the part's bottom, and
// wraps inside its width. An empty part, or none given, is the whole window
// less its bottom inset.
void setRoom(QWidget* window, std::function<QRect()> room);
QRect room(const QWidget* window);
// Moves the toasts showing in `window` to where its room now says (the room
// changed under them: a caption appeared at the foot of the map).
void keepInRoom(QWidget* window);
// The toast cards showing in the window now.
int showing(const QWidget* window);
// The floating panel's width: it grows with the text between 260 and 520.
int panelWidth(const QString& text);
// The floating panel showing now, if any.
QWidget* panel();

} // namespace VKToast
