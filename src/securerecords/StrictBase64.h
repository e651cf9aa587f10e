#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Standard Base64 as the record format stores it: the "+" and "/" alphabet,
// "=" padding, no whitespace or line breaks. Reading accepts only the one
// text that writing would give for the bytes.
namespace StrictBase64 {

QString encode(const QByteArray& bytes);
std::optional<QByteArray> decode(const QString& text);

} // namespace StrictBase64
