/*
 * Both entry points end in show, which picks the tint from the symbol's name and the duration from
 * the text.
 */
#include "panels/Toast.h"

#include "core/AppConfig.h"
#include "design/VKToast.h"
#include "platform/Unicode.h"

#include <algorithm>

namespace Toast {

// 90 characters give 5 s; 18 would give 1 s, so the minimum of 1.8 s applies.
double displayTime(const QString& text) { return std::max(double(Unicode::graphemeCount(text)) / 18.0, 1.8); }

bool isWarning(const QString& symbol) { return symbol.contains(QLatin1String("exclamation")); }

void show(const QString& text, const QString& symbol, QWidget* over)
{
    if (Offscreen::isOn)
        return;
    VKToast::showOver(text, symbol, isWarning(symbol) ? VK::warn() : VK::ok(), over, displayTime(text));
}

void warn(const QString& text, QWidget* over) { show(text, QStringLiteral("exclamationmark.triangle.fill"), over); }

} // namespace Toast
