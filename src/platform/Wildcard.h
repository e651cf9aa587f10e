#pragma once

#include <QString>

// Shell wildcards as the C library matches them ("*", "?", "[...]").
namespace Wildcard {

// fnmatch with no flags, over UTF-8 so "?" stands for one character whatever
// the process locale is.
bool matches(const QString& pattern, const QString& name);

} // namespace Wildcard
