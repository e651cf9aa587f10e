#pragma once

#include <QString>

// Questions that refine a plan. Names of people and projects are compared by
// their key, never by their text.
namespace SmartQuestions {

// The text folded for case and diacritics, lower-cased, and reduced to its
// letters and numbers of any script ("Acme-Corp 2024" -> "acmecorp2024").
QString key(const QString& text);

} // namespace SmartQuestions
