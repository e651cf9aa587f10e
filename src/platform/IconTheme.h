#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <optional>

// The program names its symbols the way its design does ("folder.fill",
// "arrow.uturn.backward"); this layer maps each name to an icon of the
// installed freedesktop theme (Adwaita), or to one of the few shapes we draw
// ourselves where the theme has no good match.
namespace IconTheme {

// The theme icon name for a symbol name; none when the symbol is unknown or drawn by us.
std::optional<QString> themeName(const QString& symbol);
// Makes the freedesktop theme (Adwaita where none is set) the one QIcon::fromTheme
// reads, also offscreen; safe to call more than once, main thread only.
void prepare();
// Every symbol name the program knows.
QStringList symbols();
// True when the symbol is known (from the theme or drawn by us).
bool has(const QString& symbol);
// The symbol as a square pixmap of `side` logical pixels in `color`; a null
// pixmap for an unknown name or when the theme lacks the icon.
QPixmap pixmap(const QString& symbol, int side, const QColor& color, qreal devicePixelRatio = 1.0);

} // namespace IconTheme
