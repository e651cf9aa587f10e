#pragma once

#include <QString>

// How names are matched against each other and against text. Names of people,
// projects and folders are compared by their key, never by their raw text.
namespace TextMatch {

// The text folded for case and diacritics, lower-cased, and reduced to its
// letters and numbers of any script ("Acme-Corp 2024" -> "acmecorp2024").
QString key(const QString& text);

// True when `text` holds `word` as a whole word: no letter or digit of any
// script directly before or after it, case and diacritics ignored.
bool mentions(const QString& text, const QString& word);

} // namespace TextMatch
