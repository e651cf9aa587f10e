/*
 * Works out how much of a screen is left beside the strips other programs announce, and moves or
 * shrinks windows to fit. taken() adds up the strips from the shared values, free() cuts them off
 * the screen's available area, and fit() places a frame in the rest. A static table holds the
 * frame the person wants apart from the one refit() last set, so a window squeezed by a strip can
 * get its old frame back when the strip goes. VKRoomKeeper drives remember() and refit() from the
 * window's events.
 */
#include "design/VKRoom.h"

#include "core/Defaults.h"
#include "design/VKRoomKeeper.h"
#include "platform/SessionBus.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <charconv>
#include <map>

namespace {

struct Kept {
    QRectF wished;
    std::optional<QRectF> lastSet; // the frame a refit gave it last
    QPointer<VKRoomKeeper> keeper;
};

std::map<const QWidget*, Kept>& kept()
{
    static std::map<const QWidget*, Kept> windows;
    return windows;
}

// True while refit() moves a window, so that remember() does not take the move and resize events
// raised during that call for the person's.
bool adjusting = false;

// An entry: an object, or text holding the JSON of one.
std::optional<nlohmann::json> entry(const nlohmann::json& value)
{
    if (value.is_object())
        return value;
    if (!value.is_string())
        return std::nullopt;
    // The last argument turns exceptions off: broken text gives a discarded value instead of a
    // throw.
    nlohmann::json parsed = nlohmann::json::parse(value.get<std::string>(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return std::nullopt;
    return parsed;
}

// A stored number, or text that is exactly a decimal number.
std::optional<double> number(const nlohmann::json& value)
{
    if (value.is_number())
        return value.get<double>();
    if (!value.is_string())
        return std::nullopt;
    const std::string text = value.get<std::string>();
    double parsed = 0;
    // Reading must stop exactly at the end of the text, so "420" is accepted but "420px" is
    // refused whole.
    const auto read = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (text.empty() || read.ec != std::errc() || read.ptr != text.data() + text.size())
        return std::nullopt;
    return parsed;
}

std::optional<double> field(const nlohmann::json& object, const char* key)
{
    const auto found = object.find(key);
    return found == object.end() ? std::nullopt : number(*found);
}

bool truth(const nlohmann::json& value)
{
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number())
        return value.get<double>() != 0;
    return false;
}

// Lets a screen stored as a number or as text be compared with a screen's name: 3 and "3" both
// give 3, while dump() alone would leave quotes round the text.
QString plainText(const nlohmann::json& value)
{
    if (value.is_number_integer() || value.is_number_unsigned())
        return QString::number(value.get<long long>());
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}

nlohmann::json valuesOf(Defaults* defaults)
{
    Defaults* source = defaults ? defaults : Defaults::shared();
    return source ? source->snapshot() : nlohmann::json::object();
}

QScreen* screenOr(QScreen* screen)
{
    if (screen)
        return screen;
    if (QScreen* primary = QGuiApplication::primaryScreen())
        return primary;
    const auto all = QGuiApplication::screens();
    return all.isEmpty() ? nullptr : all.first();
}

} // namespace

namespace VKRoom {

IsRunning running = isRunning;
std::function<bool()> buttonHeld = [] { return QGuiApplication::mouseButtons().testFlag(Qt::LeftButton); };

bool isRunning(const QString& appID)
{
    if (appID.isEmpty())
        return false;
    return SessionBus::isRunning(QStringLiteral("com.varnok.") + appID.left(1).toUpper() + appID.mid(1));
}

// A column needs a positive width to count. Without an "open" field it is open; as text only "1"
// and "true" mean open, so "yes" is closed.
bool columnOpen(const nlohmann::json& values)
{
    const auto found = values.find("pember.column");
    const std::optional<nlohmann::json> column = found == values.end() ? std::nullopt : entry(*found);
    if (!column || field(*column, "width").value_or(0) <= 0)
        return false;
    const auto open = column->find("open");
    if (open == column->end())
        return true;
    if (open->is_boolean() || open->is_number())
        return truth(*open);
    return open->is_string() && (open->get<std::string>() == "1" || open->get<std::string>() == "true");
}

double columnWidth(const nlohmann::json& values)
{
    const auto found = values.find("pember.column");
    const std::optional<nlohmann::json> column = found == values.end() ? std::nullopt : entry(*found);
    const double width = column ? field(*column, "width").value_or(0) : 0;
    return width > 0 ? width : 420;
}

// The bar has its own keys and is counted first, at the right of its screen: a width of 64 with an
// open column of 420 takes 484. The loop then adds the "space.<id>" strips of running programs,
// skipping entries that are malformed, belong to another screen, or have a width not between 0 and
// 2000, both ends excluded.
Taken taken(const nlohmann::json& values, const std::optional<QString>& own, const std::optional<QString>& screenID, bool isBarScreen,
    const IsRunning& isRunning)
{
    Taken result;
    if (!values.is_object())
        return result;
    const auto running = [&](const QString& id) { return isRunning && isRunning(id); };
    bool barCounted = false;
    const auto on = values.find("pember.on");
    const std::optional<double> barWidth = field(values, "pember.width");
    if (isBarScreen && running(QStringLiteral("pember")) && on != values.end() && on->is_boolean() && on->get<bool>() && barWidth
        && *barWidth > 0) {
        result.right = *barWidth + (columnOpen(values) ? columnWidth(values) : 0);
        barCounted = true;
    }
    for (const auto& [key, value] : values.items()) {
        if (key.rfind("space.", 0) != 0)
            continue;
        const QString id = QString::fromStdString(key.substr(6));
        // An app's own strips never shrink its own windows.
        if (own && id == *own)
            continue;
        // The bar's general entry counts only on the bar's screen, and only if its own keys were
        // not counted above; otherwise its width would be taken twice.
        if (id == QLatin1String("pember") && (barCounted || !isBarScreen))
            continue;
        if (!running(id))
            continue;
        const std::optional<nlohmann::json> strip = entry(value);
        const std::optional<double> width = strip ? field(*strip, "width") : std::nullopt;
        if (!width || *width <= 0 || *width >= 2000)
            continue;
        const auto screen = strip->find("screen");
        // A strip that names no screen counts on whichever one is asked about, and the test is
        // also passed over when this screen has no ID.
        if (screen != strip->end() && screenID && plainText(*screen) != *screenID)
            continue;
        const auto edge = strip->find("edge");
        if (edge == strip->end() || !edge->is_string())
            continue;
        if (edge->get<std::string>() == "left")
            result.left += *width;
        else if (edge->get<std::string>() == "right")
            result.right += *width;
    }
    return result;
}

// The left side is served first and the right gets what remains of the half: with 1000 wide, 400
// on the left and 300 on the right, the right is cut to 100 and 500 stays free.
QRectF free(const QRectF& visible, const Taken& taken)
{
    const double whole = visible.width();
    const double left = std::min(taken.left, whole / 2);
    const double right = std::min(taken.right, whole / 2 - left);
    return {visible.x() + left, visible.y(), whole - left - std::max(right, 0.0), visible.height()};
}

QRectF free(QScreen* screen, const std::optional<QString>& own, Defaults* defaults, const IsRunning& isRunning)
{
    QScreen* on = screenOr(screen);
    // Without a screen the result is empty, which refit() takes as a reason to leave the window
    // alone.
    if (!on)
        return {};
    const bool isBarScreen = on == QGuiApplication::primaryScreen();
    return free(QRectF(on->availableGeometry()), taken(valuesOf(defaults), own, screenID(on), isBarScreen, isRunning ? isRunning : running));
}

// Shrinks first, then shifts, and does not enlarge. In an area 1000 wide from 0, a frame at 900
// and 300 wide moves to 700. Where the area is smaller than minSize the minimum wins, and a larger
// frame starts at the area's left or top edge and runs over the far one.
QRectF fit(const QRectF& frame, const QRectF& area, const QSizeF& minSize)
{
    if (area.adjusted(-0.5, -0.5, 0.5, 0.5).contains(frame))
        return frame;
    const double width = std::min(frame.width(), std::max(area.width(), minSize.width()));
    const double height = std::min(frame.height(), std::max(area.height(), minSize.height()));
    const double x = std::max(area.left(), std::min(area.right() - width, frame.left()));
    const double y = std::max(area.top(), std::min(area.bottom() - height, frame.top()));
    return {x, y, width, height};
}

// A saved frame that no longer touches the area, say from a screen since unplugged, is dropped for
// a centred one of the given size.
QRectF startFrame(const std::optional<QRectF>& saved, const QSizeF& size, const QRectF& area, const QSizeF& minSize)
{
    if (saved && saved->width() > 0 && saved->height() > 0 && saved->intersects(area))
        return fit(*saved, area, minSize);
    const QRectF centred(area.center().x() - size.width() / 2, area.center().y() - size.height() / 2, size.width(), size.height());
    return QRectF(fit(centred, area, minSize).toAlignedRect());
}

// Moves the frame without resizing it, leaving a gap of 8. No own ID is passed, so this program's
// own strips count as taken too.
QRectF clamp(const QRectF& frame, QScreen* screen)
{
    const QRectF area = free(screen, std::nullopt);
    const double x = std::min(area.right() - frame.width() - 8, std::max(frame.left(), area.left() + 8));
    const double y = std::min(area.bottom() - frame.height() - 8, std::max(frame.top(), area.top() + 8));
    return {x, y, frame.width(), frame.height()};
}

// Window geometry is in whole numbers, so a fractional target comes back up to half a unit off;
// differences under 1 count as equal.
bool closeEnough(const QRectF& a, const QRectF& b)
{
    return std::abs(a.x() - b.x()) < 1 && std::abs(a.y() - b.y()) < 1 && std::abs(a.width() - b.width()) < 1
        && std::abs(a.height() - b.height()) < 1;
}

std::optional<QString> screenID(QScreen* screen)
{
    if (!screen || screen->name().isEmpty())
        return std::nullopt;
    return screen->name();
}

QRectF zoomFrame(QWidget* window, const std::optional<QString>& own)
{
    return free(window ? window->screen() : nullptr, own);
}

void keep(QWidget* window, const std::optional<QString>& own)
{
    if (!window)
        return;
    auto found = kept().find(window);
    // An entry without a live keeper may belong to a destroyed window whose address is in use
    // again, so the wished frame is taken afresh.
    if (found == kept().end() || !found->second.keeper) {
        Kept& entry = kept()[window];
        entry.wished = QRectF(window->geometry());
        entry.keeper = new VKRoomKeeper(window, own);
    }
    refit(window, own);
}

void refit(QWidget* window, const std::optional<QString>& own)
{
    if (!window || window->isFullScreen())
        return;
    const QRectF area = free(window->screen(), own);
    if (area.isEmpty())
        return;
    const auto found = kept().find(window);
    const QRectF current(window->geometry());
    // Starting from the wish, not the present frame, lets a window recover: a width of 1000 cut to
    // 700 by a strip of 300 returns to 1000 once the strip is gone.
    const QRectF start = found != kept().end() ? found->second.wished : current;
    const QRectF target = fit(start, area, QSizeF(window->minimumSize()));
    if (closeEnough(target, current))
        return;
    if (found != kept().end())
        found->second.lastSet = target;
    adjusting = true;
    // Where programs may not place their windows (Wayland) only the size is theirs.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        window->resize(target.size().toSize());
    else
        window->setGeometry(target.toRect());
    adjusting = false;
}

void remember(QWidget* window)
{
    if (adjusting || !window)
        return;
    const auto found = kept().find(window);
    const QRectF current(window->geometry());
    // The frame a refit set arrives later on some platforms: it is not the person's.
    if (found != kept().end() && found->second.lastSet && closeEnough(*found->second.lastSet, current))
        return;
    kept()[window].wished = current;
}

void forget(QWidget* window)
{
    const auto found = kept().find(window);
    if (found == kept().end())
        return;
    // The keeper's own event filter calls this when the window closes, so the keeper has to
    // outlive the call; hence no direct delete.
    if (found->second.keeper)
        found->second.keeper->deleteLater();
    kept().erase(found);
}

std::optional<QRectF> wished(QWidget* window)
{
    const auto found = kept().find(window);
    if (found == kept().end())
        return std::nullopt;
    return found->second.wished;
}

} // namespace VKRoom
