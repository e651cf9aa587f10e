#pragma once

#include <QIcon>
#include <QRectF>
#include <QString>
#include <array>
#include <optional>

// The logos of the cloud providers, for synced folders and linked accounts
// alike. No image files ship for them: each is a few filled shapes on a 24 by
// 24 canvas, drawn at whatever size and pixel density is asked for, or written
// as SVG for a web page.
class QPainter;

enum class ProviderLogo { googleDrive, oneDrive, dropbox, iCloud, box };

namespace ProviderLogos {

// The five logos, in the order above.
const std::array<ProviderLogo, 5>& all();

QString rawValue(ProviderLogo logo);
// Exactly the raw values, case-sensitive; none for any other text.
std::optional<ProviderLogo> fromRaw(const QString& raw);
// What the person reads: "Google Drive", "OneDrive", "Dropbox", "iCloud Drive", "Box".
QString name(ProviderLogo logo);

// An icon that draws the shapes afresh at the size and pixel density of
// wherever it is painted (QIcon::paint, or pixmap(size, ratio)), so it stays
// sharp at any scale.
QIcon image(ProviderLogo logo);
// The logo drawn into a square of `target` on any painter.
void draw(QPainter& painter, ProviderLogo logo, const QRectF& target);
// The logo as an SVG document.
QString svg(ProviderLogo logo);

} // namespace ProviderLogos
