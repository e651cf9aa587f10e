#pragma once

#include <QUrl>

// What the program tells the maker's menu-bar app, and the manners of the
// links it hands over.
namespace VarnokPemberLink {

// A link asks to stay in the background when its query holds an item "quiet"
// whose value is exactly "1" ("true" and the like do not count).
bool isQuiet(const QUrl& link);

} // namespace VarnokPemberLink
