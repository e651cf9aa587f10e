#pragma once

#include <QString>
#include <optional>

// The text chunks of a PNG file (tEXt, zTXt and iTXt), where screenshot tools
// and editors leave their own name under the keyword "Software".
namespace PngText {

// The value of the first text chunk with this keyword; none when the file is
// no PNG, cannot be read, or has no such chunk before its picture data ends.
std::optional<QString> value(const QString& path, const QString& keyword);

} // namespace PngText
