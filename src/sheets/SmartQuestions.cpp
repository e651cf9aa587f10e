#include "sheets/SmartQuestions.h"

#include "core/TextMatch.h"

namespace SmartQuestions {

QString key(const QString& text) { return TextMatch::key(text); }

} // namespace SmartQuestions
