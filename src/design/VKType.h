#pragma once

#include "core/DariVado.h"
#include "design/VK.h"

#include <QFont>
#include <QPainter>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <optional>

class QWidget;

// The type scale, the brand face and the few text tests the kit needs. Sizes
// are in points of the design (one point is one logical pixel on screen).
namespace VKType {

// The system font at `size` design points and `weight`.
QFont system(qreal size, QFont::Weight weight = QFont::Normal);
// The size in design points of a font made by this kit.
qreal sizeOf(const QFont& font);

const QFont& hero();
const QFont& page();
const QFont& title();
const QFont& heading();
const QFont& lede();
const QFont& body();
const QFont& bodyStrong();
const QFont& label();
const QFont& small();
const QFont& button();
const QFont& buttonLarge();
const QFont& overline();

QFont mono(qreal size = 12);
// Figures keep one width (the system face's digits are tabular).
QFont number(qreal size, QFont::Weight weight);

enum class Display { hero = 46, page = 38, section = 30, card = 24 };
std::optional<Display> displayFromRaw(qreal raw);
QFont display(const QString& text, qreal size);

QFont brandName(const QString& text, qreal size = 20);
// Registers the font files (ttf, otf) of the program's Fonts folder for this
// process, once; later calls do nothing.
void registerFonts();
// The Fonts folder of the program's data; a folder that cannot exist when the
// program has none. Setting it (tests, demo bundles) allows one new registration.
QString fontsFolder();
void setFontsFolder(const QString& folder);
// The families the registration added.
QStringList registeredFamilies();

bool hasDigits(const QString& text);
bool isRightToLeft(const QString& text);
// The direction a line of text is read in where the interface reads in
// `interface`: in an Arabic interface a sentence or name with an Arabic letter
// is read from the right even when it starts with a Latin word; a text with
// none (an English file name) keeps the direction of its first letter.
Qt::LayoutDirection paragraphDirection(const QString& text, Qt::LayoutDirection interface);

// A styled line of text, the form section headings are drawn from.
struct Styled {
    QString text;
    QFont font;
    QColor color;
    qreal kern = 0;
};
Styled overlineText(const QString& text, const QColor& color);

} // namespace VKType

// SF-style symbol names drawn from the desktop's icon theme.
namespace VKSymbol {

struct Image {
    QString name;
    qreal size = 15;
    QFont::Weight weight = QFont::Normal;
    QString label; // the accessible description
    // The symbol in `color` at `size` points.
    QPixmap pixmap(const QColor& color, qreal devicePixelRatio = 1.0) const;
};

// An optional symbol and a one-line title side by side, centred in `area`, the
// symbol leading (on the right when the layout runs right to left).
void drawWithTitle(QPainter& painter, const QRectF& area, const std::optional<Image>& symbol, const QString& title,
    const QFont& font, const QColor& ink, qreal gap, bool rightToLeft, qreal devicePixelRatio);

// None when no symbol has that name.
std::optional<Image> image(const QString& name, qreal size = 15, QFont::Weight weight = QFont::Normal,
    const QString& label = {});

// The symbol that stands for a file of this kind where no picture of it can be had.
QString forKind(DariVado::Kind kind);
// The kind's symbol centred in `area`, `share` of its shorter side high, in `ink`.
void drawKind(QPainter& painter, const QRectF& area, DariVado::Kind kind, const QColor& ink, qreal share = 0.46);

} // namespace VKSymbol

namespace VKRadius {
inline constexpr qreal tiny = 6;
inline constexpr qreal control = 8;
inline constexpr qreal small = 10;
inline constexpr qreal card = 14;
inline constexpr qreal dialog = 18;
inline constexpr qreal pill(qreal height) { return height / 2; }
} // namespace VKRadius

namespace VKSpace {
inline constexpr qreal xs = 4;
inline constexpr qreal s = 8;
inline constexpr qreal m = 12;
inline constexpr qreal l = 16;
inline constexpr qreal xl = 24;
inline constexpr qreal xxl = 32;
} // namespace VKSpace

namespace VKLayout {
inline constexpr qreal sidebarWidth = 240;
}

namespace VKWindow {
inline constexpr qreal toolbarHeight = 46;
// The program's window chrome: the window background follows VK::background
// in the window's appearance, live.
void style(QWidget* window);
} // namespace VKWindow
