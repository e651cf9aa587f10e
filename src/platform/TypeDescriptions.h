#pragma once

#include <QString>

// The file-type descriptions shared-mime-info ships ("PDF document",
// "مستند PDF"), read in a chosen language rather than the process locale, so
// that the interface language and not the desktop's decides what is shown.
namespace TypeDescriptions {

// The description of a MIME type ("application/pdf") in a language ("en",
// "ar"); empty when the type is unknown or has no description in that
// language. English is the type's untagged description.
QString description(const QString& mimeName, const QString& language);

} // namespace TypeDescriptions
