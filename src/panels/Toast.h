#pragma once

#include <QString>

class QWidget;

// The one way every window shows a short message that goes away by itself: in
// the window it is about when that window is on screen, else floating near the
// bottom of the screen, else as a desktop notice. A newer toast replaces an
// older one. Main thread.
namespace Toast {

// How long a text stays: one second for every 18 characters a person sees,
// never under 1.8 s.
double displayTime(const QString& text);
// Warning symbols (any name holding "exclamation") take the warning tint.
bool isWarning(const QString& symbol);

void show(const QString& text, const QString& symbol = QStringLiteral("checkmark.circle.fill"), QWidget* over = nullptr);
void warn(const QString& text, QWidget* over = nullptr);

} // namespace Toast
