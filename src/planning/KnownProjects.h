#pragma once

#include <QString>

// The user's remembered projects and clients, and how files are matched to them.
namespace KnownProjects {

// True when `text` holds `word` as a whole word: no letter or digit of any
// script directly before or after it, case and diacritics ignored.
bool mentions(const QString& text, const QString& word);

} // namespace KnownProjects
