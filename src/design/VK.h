#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QWidget;
struct Bucket;

// A colour token: a light and a dark value, resolved when it is drawn. A fixed
// colour has both values equal and is not dynamic.
class VKColor {
public:
    VKColor() = default;
    explicit VKColor(QColor fixed)
        : light(fixed)
        , dark(fixed)
    {
    }
    VKColor(QColor light, QColor dark)
        : light(std::move(light))
        , dark(std::move(dark))
        , dynamic(true)
    {
    }

    // The value for the appearance being drawn (see VK::Drawing and VK::dark).
    QColor resolved() const;
    QColor resolved(bool darkAppearance) const { return darkAppearance ? dark : light; }
    operator QColor() const { return resolved(); }
    // Both values with their alpha multiplied by `alpha` (0 to 1).
    VKColor withAlpha(qreal alpha) const;

    QColor light;
    QColor dark;
    bool dynamic = false;
};

// The colour vocabulary of the design system and the appearance it resolves in.
namespace VK {

// Tokens: each is made once and the same object is returned on every read. One
// name per colour: the glass tint is `raised`, its rim `line2`, selection
// `accentSoft`; the brand's cyan and purple are the accent.
const VKColor& accent();
// Every planned folder wears the accent as the appearance resolves it now.
QColor bucketColor(const Bucket& bucket);
// The colours planned folders take in turn (all the accent today).
std::vector<QColor> bucketPalette();
const VKColor& accentHover();
const VKColor& accentSoft();
const VKColor& accentText();
const VKColor& onAccent();
const VKColor& deep();
const VKColor& background();
const VKColor& panel();
const VKColor& raised();
const VKColor& sunken();
const VKColor& line();
const VKColor& line2();
const VKColor& fill();
const VKColor& hover();
const VKColor& press();
const VKColor& text();
const VKColor& text2();
const VKColor& text3();
const VKColor& ok();
const VKColor& warn();
const VKColor& danger();
const VKColor& record();
const VKColor& okText();
const VKColor& warnText();
const VKColor& dangerText();
const VKColor& glassSheen();
const VKColor& shadow();

// (first, second) colour pairs for decorative art.
const std::vector<std::pair<const VKColor*, const VKColor*>>& art();
// A flat accent gradient: the accent as resolved now, twice.
std::vector<QColor> gradient();

VKColor either(const QColor& light, const QColor& dark);
// An sRGB colour from 0xRRGGBB; the top byte is ignored.
QColor rgb(quint32 hex, qreal alpha = 1.0);

// The appearance choice of the application.
enum class Look { system, light, dark };
inline constexpr Look allLooks[] = {Look::system, Look::light, Look::dark};
QString rawValue(Look look);
std::optional<Look> lookFromRaw(const QString& raw);
QString title(Look look);

// Sets the application's appearance; `system` follows the desktop again.
void apply(Look look);
Look applied();
// Forces one window or view (and everything inside it) to an appearance;
// `system` removes the override so it follows the application again.
void setAppearance(QWidget* widget, Look look);
// The effective appearance of a view (its own or an ancestor's override, else
// the application's); of the application when `widget` is null.
bool isDark(const QWidget* widget = nullptr);
// What the desktop prefers; kept current by the desktop watcher. Tests and the
// watcher call setSystemDark when the desktop changes.
bool systemIsDark();
void setSystemDark(bool dark);

// Runs `body` with the dark appearance as the drawing appearance.
void dark(const std::function<void()>& body);

// Makes the tokens resolve for `widget` while it paints.
class Drawing {
public:
    explicit Drawing(const QWidget* widget);
    explicit Drawing(bool dark);
    ~Drawing();
    Drawing(const Drawing&) = delete;
    Drawing& operator=(const Drawing&) = delete;

private:
    int saved_;
};

// A handle that keeps an appearance observation alive; dropping it stops the calls.
using Observation = std::shared_ptr<QObject>;
// Calls `handler` on the main thread after every change of the application's
// effective appearance (not at registration).
Observation onAppearanceChange(std::function<void()> handler);

// Emits `changed` whenever any appearance (application, desktop, or a view's
// override) changes; every control repaints on it.
class Hub : public QObject {
    Q_OBJECT
public:
    static Hub& shared();
Q_SIGNALS:
    void changed();
    void applicationChanged();
};

// Calls `repaint` whenever the colours `widget` resolves may have changed: an
// appearance change, and the widget being reparented, shown, restyled or given
// a new palette (a view built outside its window only learns the window's
// appearance then). `repaint` must be cheap and may set the widget's palette.
void follow(QWidget* widget, std::function<void()> repaint);

QString appVersion();
QString appVersionLine();
QString appVersionLine(const QString& version, const QString& build);

} // namespace VK
