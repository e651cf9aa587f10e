/*
 * Builds the program's fonts, inspects the script of texts, and draws symbols and window
 * backgrounds. Font sizes are given in logical pixels and turned into points through logicalDpi();
 * sizeOf() goes the other way. Font files are registered through one shared record, which
 * brandName() brings up to date before it looks for a family. The symbol functions turn names into
 * pixmaps through IconTheme.
 */
#include "design/VKType.h"

#include "platform/IconTheme.h"
#include "platform/Path.h"

#include <QCoreApplication>
#include <cmath>
#include <QFontMetricsF>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

// The cast tells a GUI application from a plain QCoreApplication or none at all. Without a GUI
// application or a screen, or with a reported value of zero or less, the result is 96.
qreal logicalDpi()
{
    const QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen() : nullptr;
    const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    return dpi > 0 ? dpi : 96.0;
}

// The registration state shared by the functions below. A folder set here replaces the search in
// fontsFolder(); families keeps growing when a second folder is registered.
struct Fonts {
    bool registered = false;
    std::optional<QString> folder;
    QStringList families;
};

Fonts& fonts()
{
    static Fonts f;
    return f;
}

} // namespace

namespace VKType {

QFont system(qreal size, QFont::Weight weight)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // A size of 13 gives 9.75 points at 96 dpi and 6.5 at 144.
    font.setPointSizeF(size * 72.0 / logicalDpi());
    font.setWeight(weight);
    return font;
}

qreal sizeOf(const QFont& font)
{
    // pointSizeF() is -1 for a font whose size was set in pixels; that size needs no conversion.
    if (font.pointSizeF() > 0)
        return font.pointSizeF() * logicalDpi() / 72.0;
    return font.pixelSize();
}

// Each use defines a function that builds its font on the first call and returns the same object
// from then on. The DPI of that first call stays built into it, so the call has to wait until the
// application object exists.
#define VK_FONT(name, size, weight)                                                                                    \
    const QFont& name()                                                                                                \
    {                                                                                                                  \
        static const QFont font = system(size, weight);                                                               \
        return font;                                                                                                   \
    }

VK_FONT(hero, 28, QFont::Bold)
VK_FONT(page, 22, QFont::DemiBold)
VK_FONT(title, 17, QFont::DemiBold)
VK_FONT(heading, 15, QFont::DemiBold)
VK_FONT(lede, 14, QFont::Normal)
VK_FONT(body, 13, QFont::Normal)
VK_FONT(bodyStrong, 13, QFont::DemiBold)
VK_FONT(label, 12, QFont::Medium)
VK_FONT(small, 11, QFont::Normal)
VK_FONT(button, 13, QFont::DemiBold)
VK_FONT(buttonLarge, 14, QFont::DemiBold)
VK_FONT(overline, 11, QFont::DemiBold)

#undef VK_FONT

QFont mono(qreal size)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(size * 72.0 / logicalDpi());
    font.setWeight(QFont::Medium);
    return font;
}

QFont number(qreal size, QFont::Weight weight) { return system(size, weight); }

// The enum's values are themselves the sizes, and the comparison is exact: a size between two
// steps gives no result.
std::optional<Display> displayFromRaw(qreal raw)
{
    for (Display d : {Display::hero, Display::page, Display::section, Display::card})
        if (raw == qreal(int(d)))
            return d;
    return std::nullopt;
}

QFont display(const QString&, qreal size)
{
    qreal stepped = size;
    // The largest threshold is tested first, so 40 misses 44, meets 36 and becomes 22. A size
    // below 22 is kept.
    if (size >= 44)
        stepped = 28;
    else if (size >= 36)
        stepped = 22;
    else if (size >= 28)
        stepped = 20;
    else if (size >= 22)
        stepped = 17;
    return system(stepped, QFont::DemiBold);
}

QFont brandName(const QString& text, qreal size)
{
    // Must run before the family list is read, or the fonts from the program's own folder would be
    // missing from it.
    registerFonts();
    // Text with digits or right-to-left letters takes the system font at 82 %: a size of 50
    // becomes 41.
    if (hasDigits(text) || isRightToLeft(text))
        return system(size * 0.82, QFont::Medium);
    const QStringList installed = QFontDatabase::families();
    // The first family installed wins; with neither, the light system font stands in.
    for (const QString& family : {QStringLiteral("Italiana"), QStringLiteral("Didot")}) {
        if (installed.contains(family, Qt::CaseInsensitive)) {
            QFont font(family);
            font.setPointSizeF(size * 72.0 / logicalDpi());
            return font;
        }
    }
    return system(size, QFont::Light);
}

// A folder that was set is returned without a check that it exists. Otherwise the shared folder is
// preferred to the one beside the program, and the last path makes registerFonts() find no files.
QString fontsFolder()
{
    if (fonts().folder)
        return *fonts().folder;
    const QString base = QCoreApplication::applicationDirPath();
    for (const QString& candidate : {base + QStringLiteral("/../share/varnok-dossa/Fonts"), base + QStringLiteral("/Fonts")})
        if (QFileInfo(candidate).isDir())
            return Path::clean(candidate);
    return QStringLiteral("/nonexistent");
}

void setFontsFolder(const QString& folder)
{
    fonts().folder = folder;
    // Clearing the flag makes the next registerFonts() read the new folder.
    fonts().registered = false;
}

void registerFonts()
{
    Fonts& f = fonts();
    if (f.registered)
        return;
    f.registered = true; // set first: a failing registration is not retried
    const QDir dir(fontsFolder());
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Files)) {
        const QString extension = entry.suffix().toLower();
        if (extension != QLatin1String("ttf") && extension != QLatin1String("otf"))
            continue;
        const int id = QFontDatabase::addApplicationFont(entry.absoluteFilePath());
        // A negative id means the file could not be loaded; it is passed over and the rest are
        // still tried.
        if (id >= 0)
            f.families += QFontDatabase::applicationFontFamilies(id);
    }
}

QStringList registeredFamilies() { return fonts().families; }

bool hasDigits(const QString& text)
{
    for (auto it = text.cbegin(); it != text.cend(); ++it) {
        char32_t code = it->unicode();
        // A character beyond U+FFFF takes two code units, and neither half alone counts as a
        // digit. The pair D835 DFCE joins to U+1D7CE, a decimal digit; the extra step then skips
        // the second half.
        if (it->isHighSurrogate() && it + 1 != text.cend() && (it + 1)->isLowSurrogate()) {
            code = QChar::surrogateToUcs4(*it, *(it + 1));
            ++it;
        }
        if (QChar::category(code) == QChar::Number_DecimalDigit)
            return true;
    }
    return false;
}

// One character in the range is enough, wherever it stands in the text.
bool isRightToLeft(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x0590 && c.unicode() <= 0x08FF)
            return true;
    return false;
}

Qt::LayoutDirection paragraphDirection(const QString& text, Qt::LayoutDirection interface)
{
    // QString::isRightToLeft() goes by the first character with a strong direction. A Latin word
    // followed by a Hebrew one therefore runs left to right in a left-to-right interface, but
    // right to left in a right-to-left one.
    if (text.isRightToLeft() || (interface == Qt::RightToLeft && isRightToLeft(text)))
        return Qt::RightToLeft;
    return Qt::LeftToRight;
}

Styled overlineText(const QString& text, const QColor& color)
{
    const bool rtl = isRightToLeft(text);
    // Right-to-left text gets no extra spacing, which would pull the joined letters of Arabic
    // apart.
    Styled out {rtl ? text : text.toUpper(), overline(), color, rtl ? 0.0 : 0.9};
    out.font.setLetterSpacing(QFont::AbsoluteSpacing, out.kern);
    return out;
}

} // namespace VKType

namespace VKSymbol {

void drawWithTitle(QPainter& painter, const QRectF& area, const std::optional<Image>& symbol, const QString& padded,
    const QFont& font, const QColor& ink, qreal gap, bool rightToLeft, qreal devicePixelRatio)
{
    // Spaces round a title only widen its control: what is drawn is centred on
    // what can be seen, and a symbol without a title stands in the middle.
    const QString title = padded.trimmed();
    const qreal textWidth = title.isEmpty() ? 0 : QFontMetricsF(font).horizontalAdvance(title);
    // The gap counts only between a symbol and a title. In an area 100 wide, a symbol of 16, a gap
    // of 6 and a title of 40 make 62, so x starts at 19. Left to right, the symbol is at 19 and
    // the title at 41; right to left, the title is at 19 and the symbol at 65.
    const qreal content = textWidth + (symbol ? symbol->size + (title.isEmpty() ? 0 : gap) : 0);
    qreal x = area.left() + (area.width() - content) / 2.0;
    if (symbol) {
        const qreal side = symbol->size;
        painter.drawPixmap(QPointF(rightToLeft ? x + content - side : x, area.top() + (area.height() - side) / 2.0),
            symbol->pixmap(ink, devicePixelRatio));
        if (!rightToLeft)
            x += side + gap;
    }
    painter.setFont(font);
    painter.setPen(ink);
    // The extra 1 is slack for fractional text widths.
    painter.drawText(QRectF(x, area.top(), textWidth + 1, area.height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, title);
}

QPixmap Image::pixmap(const QColor& color, qreal devicePixelRatio) const
{
    return IconTheme::pixmap(name, qRound(size), color, devicePixelRatio);
}

std::optional<Image> image(const QString& name, qreal size, QFont::Weight weight, const QString& label)
{
    // An unknown name gives no image, so callers can leave the symbol out instead of drawing an
    // empty one.
    if (!IconTheme::has(name))
        return std::nullopt;
    return Image {name, size, weight, label};
}

// Kinds without a symbol of their own end at the plain document.
QString forKind(DariVado::Kind kind)
{
    using Kind = DariVado::Kind;
    switch (kind) {
    case Kind::photo:
        return QStringLiteral("photo.on.rectangle");
    case Kind::image:
        return QStringLiteral("photo");
    case Kind::screenshot:
        return QStringLiteral("camera.viewfinder");
    case Kind::pdf:
    case Kind::document:
        return QStringLiteral("doc.richtext");
    case Kind::text:
        return QStringLiteral("doc.plaintext");
    case Kind::spreadsheet:
        return QStringLiteral("tablecells");
    case Kind::presentation:
        return QStringLiteral("rectangle.on.rectangle.angled");
    case Kind::video:
        return QStringLiteral("film");
    case Kind::audio:
        return QStringLiteral("waveform");
    case Kind::archive:
        return QStringLiteral("archivebox");
    case Kind::installer:
        return QStringLiteral("app.badge");
    case Kind::code:
        return QStringLiteral("chevron.left.forwardslash.chevron.right");
    case Kind::font:
        return QStringLiteral("textformat");
    case Kind::other:
        break;
    }
    return QStringLiteral("doc");
}

void drawKind(QPainter& painter, const QRectF& area, DariVado::Kind kind, const QColor& ink, qreal share)
{
    // The symbol is a square measured from the shorter side, so it fits a long tile too. Below 2
    // nothing is drawn.
    const qreal side = std::min(area.width(), area.height()) * share;
    if (side < 2)
        return;
    // Drawn at the painter's own scale, so the symbol stays crisp on a scaled
    // tile; in half steps, so a hover's growing does not draw it again each frame.
    const qreal exact = std::max<qreal>(1, painter.device() ? painter.device()->devicePixelRatioF() : 1)
        * std::max<qreal>(1, std::hypot(painter.transform().m11(), painter.transform().m12()));
    // Rounding goes up, so the pixmap is shrunk rather than enlarged when drawn: 1.3 becomes 1.5,
    // and 1.5 stays.
    const qreal scale = std::ceil(exact * 2) / 2;
    const QPixmap symbol = IconTheme::pixmap(forKind(kind), qRound(side), ink, scale);
    if (symbol.isNull())
        return;
    // The target is in the painter's units and the source in the pixmap's own pixels, so the whole
    // pixmap fills the square whatever scale was chosen.
    painter.drawPixmap(QRectF(area.center().x() - side / 2, area.center().y() - side / 2, side, side), symbol, QRectF(symbol.rect()));
}

} // namespace VKSymbol

namespace VKWindow {

void style(QWidget* window)
{
    if (!window)
        return;
    auto paintBackground = [window] {
        QPalette palette = window->palette();
        VK::Drawing drawing(window);
        palette.setColor(QPalette::Window, VK::background());
        window->setPalette(palette);
        window->setAutoFillBackground(true);
    };
    paintBackground();
    // The palette stores a fixed colour, so the lambda has to run again for a new appearance to
    // reach the window.
    VK::follow(window, paintBackground);
}

} // namespace VKWindow
