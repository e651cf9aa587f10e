/*
 * Holds each logo as a list of filled shapes on a 24 by 24 canvas and turns that list into painter
 * calls or SVG text. shapesOf() builds the lists once, and both drawLogo() and element() walk them
 * in order, so the painted and the written logo agree. Icons go through LogoEngine, which stores
 * only which logo it is and paints it afresh on request. The shape, raw value and name tables are
 * indexed by the enum's number, so their order must follow ProviderLogo.
 */
#include "cloud/ProviderLogo.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <charconv>
#include <variant>
#include <vector>

namespace {

struct Polygon {
    std::vector<QPointF> points;
};
struct Circle {
    QPointF centre;
    double radius;
};
struct RoundedRect {
    QRectF rect;
    double radius;
};
// Order within a list matters, as later shapes cover earlier ones. A new form needs a branch in
// both drawLogo(), which skips forms it doesn't know, and element(), which takes whatever is left
// for a rounded rectangle and would throw.
struct LogoShape {
    std::variant<Polygon, Circle, RoundedRect> form;
    QRgb colour;
};

// Three circles on a bar, shifted by dx and dy. The bar runs from x 4 to 22.8, just where the
// outer circles end (8.5 - 4.5 and 19 + 3.8), and its radius of 2.75 is half its height, so its
// ends are round.
std::vector<LogoShape> cloudFigure(double dx, double dy, QRgb colour)
{
    return {
        {Circle {{8.5 + dx, 13 + dy}, 4.5}, colour},
        {Circle {{14 + dx, 10.5 + dy}, 6}, colour},
        {Circle {{19 + dx, 14.5 + dy}, 3.8}, colour},
        {RoundedRect {QRectF(4 + dx, 13 + dy, 18.8, 5.5), 2.75}, colour},
    };
}

LogoShape polygon(std::initializer_list<QPointF> points, QRgb colour) { return {Polygon {points}, colour}; }

std::vector<LogoShape> makeShapes(ProviderLogo logo)
{
    switch (logo) {
    case ProviderLogo::googleDrive:
        // Three bands that meet at shared corners: (8, 3) joins the first two, (23, 15) the last
        // two.
        return {
            polygon({{8, 3}, {12, 10}, {5, 22}, {1, 15}}, 0x1FA463),
            polygon({{8, 3}, {16, 3}, {23, 15}, {15, 15}}, 0xFFC93C),
            polygon({{5, 22}, {19, 22}, {23, 15}, {9, 15}}, 0x4688F1),
        };
    case ProviderLogo::oneDrive: {
        // The dark cloud comes first, up and to the left, so the light one covers it where they
        // overlap. With these shifts the pair spans x 2.5 to 23.6 and stays on the canvas.
        std::vector<LogoShape> shapes = cloudFigure(-1.5, -1.2, 0x0364B8);
        for (LogoShape& light : cloudFigure(0.8, 1.2, 0x28A8EA))
            shapes.push_back(std::move(light));
        return shapes;
    }
    case ProviderLogo::dropbox:
        // Four diamonds that touch at their corners, and a fifth below them, its top at y 15, two
        // units under the corner at (12, 13).
        return {
            polygon({{1, 6}, {6.5, 2.5}, {12, 6}, {6.5, 9.5}}, 0x0061FF),
            polygon({{12, 6}, {17.5, 2.5}, {23, 6}, {17.5, 9.5}}, 0x0061FF),
            polygon({{1, 13}, {6.5, 9.5}, {12, 13}, {6.5, 16.5}}, 0x0061FF),
            polygon({{12, 13}, {17.5, 9.5}, {23, 13}, {17.5, 16.5}}, 0x0061FF),
            polygon({{6.5, 18.5}, {12, 15}, {17.5, 18.5}, {12, 22}}, 0x0061FF),
        };
    case ProviderLogo::iCloud:
        return cloudFigure(0, 0, 0x5AB0FF);
    case ProviderLogo::box:
        return {{RoundedRect {QRectF(2, 6, 20, 12), 4}, 0x0061D5}};
    }
    // Each enum value returns above, so only a number outside the enum gets here, and it gives no
    // shapes.
    return {};
}

const std::vector<LogoShape>& shapesOf(ProviderLogo logo)
{
    // Built on first use, which C++ makes safe between threads, and only read after that, so the
    // returned reference stays valid. The order is the enum's: iCloud has the value 3 and stands
    // fourth.
    static const std::array<std::vector<LogoShape>, 5> shapes {
        makeShapes(ProviderLogo::googleDrive), makeShapes(ProviderLogo::oneDrive), makeShapes(ProviderLogo::dropbox),
        makeShapes(ProviderLogo::iCloud), makeShapes(ProviderLogo::box)};
    return shapes[size_t(logo)];
}

// Width and height are scaled apart, so the target has to be square for the logo to keep its
// proportions. The caller's pen, brush and transform are put back at the end.
void drawLogo(QPainter& painter, ProviderLogo logo, const QRectF& target)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Moving comes before scaling, or the offset would be scaled as well. On a target 48 wide the
    // factor is 2, so the point (12, 10) lands 24 right of and 20 below the corner.
    painter.translate(target.topLeft());
    painter.scale(target.width() / 24.0, target.height() / 24.0);
    for (const LogoShape& shape : shapesOf(logo)) {
        // The colours are written without an alpha part, which as a plain QRgb means fully
        // transparent. fromRgb() ignores alpha and gives an opaque colour.
        painter.setBrush(QColor::fromRgb(shape.colour));
        if (const auto* poly = std::get_if<Polygon>(&shape.form)) {
            // Winding fill is also SVG's default rule, so both outputs fill a polygon alike.
            painter.drawPolygon(poly->points.data(), int(poly->points.size()), Qt::WindingFill);
        } else if (const auto* circle = std::get_if<Circle>(&shape.form)) {
            painter.drawEllipse(circle->centre, circle->radius, circle->radius);
        } else if (const auto* rect = std::get_if<RoundedRect>(&shape.form)) {
            painter.drawRoundedRect(rect->rect, rect->radius, rect->radius);
        }
    }
    painter.restore();
}

// Paints the shapes straight onto whatever device it is asked to, at that
// device's density: never a small bitmap scaled up.
class LogoEngine : public QIconEngine {
public:
    explicit LogoEngine(ProviderLogo logo)
        : logo_(logo)
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        // The largest square that fits, centred: a rectangle of 40 by 24 gives a side of 24, moved
        // 8 to the right.
        const qreal side = std::min(rect.width(), rect.height());
        const QRectF square(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2, side, side);
        painter->save();
        // Multiplied, not set, so fading already on the painter still counts: 0.5 becomes 0.225.
        // Other modes look the same as the normal one.
        if (mode == QIcon::Disabled)
            painter->setOpacity(painter->opacity() * 0.45);
        drawLogo(*painter, logo_, square);
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap picture(size);
        // A new pixmap starts with undefined contents, so it has to be cleared before the logo
        // goes on top.
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return picture;
    }

    // Any size suits shapes that scale, so the wish is granted as it is.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    // The caller owns the copy, as QIconEngine requires.
    QIconEngine* clone() const override { return new LogoEngine(logo_); }
    QString key() const override { return QStringLiteral("ProviderLogo"); }
    QString iconName() override { return ProviderLogos::rawValue(logo_); }

private:
    ProviderLogo logo_;
};

// The shortest text that reads back as the same number, always with a fraction.
QString number(double value)
{
    char text[32];
    // to_chars ignores the locale, so the decimal mark is a point, as SVG needs. The shortest form
    // of a double takes at most 24 characters, so the buffer is large enough.
    const auto result = std::to_chars(text, text + sizeof text, value);
    QString written = QString::fromLatin1(text, int(result.ptr - text));
    // 12 becomes 12.0 and 2.75 stays. Text with an exponent is left alone, since a fraction added
    // after it would spoil the number.
    if (!written.contains(QLatin1Char('.')) && !written.contains(QLatin1Char('e')))
        written += QStringLiteral(".0");
    return written;
}

QString fill(QRgb colour)
{
    // Each part is padded to two digits, so 0x0061FF becomes #0061FF and not a shorter text.
    return QStringLiteral("#%1%2%3")
        .arg(qRed(colour), 2, 16, QLatin1Char('0'))
        .arg(qGreen(colour), 2, 16, QLatin1Char('0'))
        .arg(qBlue(colour), 2, 16, QLatin1Char('0'))
        .toUpper();
}

// Starts with a space so that attributes can be strung together after a tag name. The value goes
// in unescaped, so it may hold only text such as the numbers, point lists and colours passed here.
QString attribute(const char* name, const QString& value)
{
    return QLatin1Char(' ') + QLatin1String(name) + QStringLiteral("=\"") + value + QLatin1Char('"');
}

QString element(const LogoShape& shape)
{
    if (const auto* poly = std::get_if<Polygon>(&shape.form)) {
        QStringList points;
        // The points come out as pairs, such as "8.0,3.0 12.0,10.0".
        for (const QPointF& point : poly->points)
            points << number(point.x()) + QLatin1Char(',') + number(point.y());
        return QStringLiteral("<polygon") + attribute("points", points.join(QLatin1Char(' '))) + attribute("fill", fill(shape.colour))
            + QStringLiteral("/>");
    }
    if (const auto* circle = std::get_if<Circle>(&shape.form)) {
        return QStringLiteral("<circle") + attribute("cx", number(circle->centre.x())) + attribute("cy", number(circle->centre.y()))
            + attribute("r", number(circle->radius)) + attribute("fill", fill(shape.colour)) + QStringLiteral("/>");
    }
    const auto& rect = std::get<RoundedRect>(shape.form);
    // SVG takes ry from rx when only rx is given, so the corners are round as in the painted form.
    return QStringLiteral("<rect") + attribute("x", number(rect.rect.x())) + attribute("y", number(rect.rect.y()))
        + attribute("width", number(rect.rect.width())) + attribute("height", number(rect.rect.height()))
        + attribute("rx", number(rect.radius)) + attribute("fill", fill(shape.colour)) + QStringLiteral("/>");
}

} // namespace

namespace ProviderLogos {

const std::array<ProviderLogo, 5>& all()
{
    static const std::array<ProviderLogo, 5> logos {ProviderLogo::googleDrive, ProviderLogo::oneDrive, ProviderLogo::dropbox,
                                                    ProviderLogo::iCloud, ProviderLogo::box};
    return logos;
}

// fromRaw() compares against these same texts, so a value always reads back as its own logo. They
// also serve as the icon's name.
QString rawValue(ProviderLogo logo)
{
    static const std::array<const char*, 5> raw {"googleDrive", "oneDrive", "dropbox", "iCloud", "box"};
    return QLatin1String(raw[size_t(logo)]);
}

std::optional<ProviderLogo> fromRaw(const QString& raw)
{
    for (ProviderLogo logo : all())
        if (rawValue(logo) == raw)
            return logo;
    return std::nullopt;
}

QString name(ProviderLogo logo)
{
    static const std::array<const char*, 5> names {"Google Drive", "OneDrive", "Dropbox", "iCloud Drive", "Box"};
    return QLatin1String(names[size_t(logo)]);
}

// QIcon takes ownership of the engine and deletes it with its last copy.
QIcon image(ProviderLogo logo) { return QIcon(new LogoEngine(logo)); }

void draw(QPainter& painter, ProviderLogo logo, const QRectF& target) { drawLogo(painter, logo, target); }

QString svg(ProviderLogo logo)
{
    // The view box matches the canvas, so shape coordinates go in unchanged. No width or height is
    // given, which leaves the size to the page.
    QString document = QStringLiteral("<svg viewBox=\"0 0 24 24\" xmlns=\"http://www.w3.org/2000/svg\">");
    for (const LogoShape& shape : shapesOf(logo))
        document += element(shape);
    return document + QStringLiteral("</svg>");
}

} // namespace ProviderLogos
