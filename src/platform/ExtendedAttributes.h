#pragma once

#include <QString>
#include <optional>

// User extended attributes of a file ("user.xdg.origin.url" and the like).
// A file system without them simply has none.
namespace ExtendedAttributes {

std::optional<QString> get(const QString& path, const QString& name);
bool set(const QString& path, const QString& name, const QString& value);

} // namespace ExtendedAttributes
