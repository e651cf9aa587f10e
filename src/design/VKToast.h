#pragma once

#include "design/VK.h"
#include "design/VKTone.h"

#include <QString>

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
// In `window` when it is on screen; otherwise the desktop shows the text as a
// short notice.
void showOver(const QString& text, const QString& symbol = QStringLiteral("checkmark.circle.fill"),
    const VKColor& tone = VK::ok(), QWidget* window = nullptr, double seconds = 2.2);
// The toast cards showing in the window now.
int showing(const QWidget* window);

} // namespace VKToast
