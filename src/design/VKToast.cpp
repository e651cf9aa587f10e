#include "design/VKToast.h"

#include "design/VKRoom.h"

#include "design/VKCard.h"
#include "design/VKLabel.h"
#include "design/VKMotion.h"
#include "design/VKType.h"
#include "core/Clock.h"
#include "core/AppConfig.h"
#include "core/L.h"
#include "platform/DesktopNotifications.h"
#include "platform/IconTheme.h"

#include <QAccessible>
#include <QApplication>
#include <QScreen>
#include <cmath>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <unordered_map>

namespace {

// The least room a toast leaves at each side of its window.
constexpr int sideRoom = 16;

// The symbol of a toast, tinted by its tone and following the appearance.
class ToastIcon : public QLabel {
public:
    ToastIcon(const QString& symbol, const VKColor& tone, QWidget* parent)
        : QLabel(parent)
        , image_(VKSymbol::image(symbol, 14, QFont::DemiBold))
        , tone_(tone)
    {
        setFixedSize(14, 14);
        VK::follow(this, [this] { paint(); });
        paint();
    }
    void paint()
    {
        VK::Drawing drawing(this);
        setPixmap(image_ ? image_->pixmap(tone_.resolved(), devicePixelRatioF()) : QPixmap());
    }

private:
    std::optional<VKSymbol::Image> image_;
    VKColor tone_;
};

// Centred across the room, standing on its bottom edge.
QRect placed(const QRect& room, const QSize& size)
{
    return QRect(room.x() + (room.width() - size.width()) / 2, room.y() + room.height() - size.height(), size.width(), size.height());
}

QPointer<QWidget>& currentPanel()
{
    static QPointer<QWidget> panel;
    return panel;
}

bool programHasVisibleWindow()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top != currentPanel() && top->windowType() != Qt::ToolTip && top->windowType() != Qt::Popup)
            return true;
    return false;
}

// A window of its own for a toast whose window is not on screen: no frame, no
// focus, no clicks, above other windows.
QWidget* floatingPanel(const QString& text, double seconds)
{
    delete currentPanel(); // a newer toast replaces the old one at once
    auto* panel = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
            | Qt::WindowDoesNotAcceptFocus);
    panel->setObjectName(QStringLiteral("vk.toastPanel"));
    panel->setAttribute(Qt::WA_ShowWithoutActivating);
    panel->setAttribute(Qt::WA_TranslucentBackground);
    panel->setAttribute(Qt::WA_TransparentForMouseEvents);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    const QSize size(VKToast::panelWidth(text), 64);
    panel->resize(size);
    // Centred in the room the maker's other programs leave free.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect free = VKRoom::free(screen, VKRoom::ownID).toRect();
        panel->move(free.x() + (free.width() - size.width()) / 2, free.bottom() + 1 - 40 - size.height());
    }
    currentPanel() = panel;
    QPointer<QWidget> guard(panel);
    Clock::shared().after(qint64((seconds + 0.28 + 0.1) * 1000), panel, [guard] {
        if (guard)
            guard->close();
    });
    panel->show();
    return panel;
}

} // namespace

namespace VKToast {

void show(const QString& text, const QString& symbol, const VKColor& tone, QWidget* window, double seconds)
{
    if (!window)
        return;
    for (QWidget* old : window->findChildren<QWidget*>(cardID, Qt::FindDirectChildrenOnly))
        delete old; // a newer toast replaces the old one at once

    auto* card = new VKGlassView(10, false, window);
    card->setObjectName(cardID);
    auto* row = new QHBoxLayout(card);
    row->setSpacing(8);
    row->setContentsMargins(12, 9, 14, 9);
    row->addWidget(new ToastIcon(symbol, tone, card), 0, Qt::AlignVCenter);
    auto* label = new VKText(L::digits(text), VKType::label(), VK::text(), card);
    row->addWidget(label, 0, Qt::AlignVCenter);

    QSize size = card->sizeHint();
    // A long notice in a narrow window wraps onto more lines rather than
    // running past the edges of the part it stands in.
    const QRect area = room(window);
    const int widest = std::max(160, area.width() - 2 * sideRoom);
    if (size.width() > widest) {
        label->setWordWrap(true);
        // As narrow as the notice can be in as many lines: its lines come out
        // about even, never a full line over one lone word.
        const int around = 12 + 14 + 14 + 8;
        int fits = widest - around;
        const int lines = label->heightForWidth(fits);
        for (int narrow = fits / 2; fits - narrow > 1;) {
            const int middle = (fits + narrow) / 2;
            (label->heightForWidth(middle) == lines ? fits : narrow) = middle;
        }
        label->setFixedWidth(fits);
        card->layout()->activate();
        size = QSize(fits + around, card->layout()->totalHeightForWidth(fits + around));
    }
    card->setGeometry(placed(area, size));
    card->show();
    card->raise();
    VKMotion::stagger({card}, 14, 0);

    QPointer<QWidget> guard(card);
    Clock::shared().after(qint64(seconds * 1000), card, [guard] {
        if (!guard)
            return;
        VKMotion::fade(guard, 0, VKMotion::isStill() ? 0 : 0.28, [guard] {
            if (guard)
                guard->deleteLater();
        });
    });

    // Assistive technology hears the caller's words, digits as given.
    card->setAccessibleName(text);
    QAccessibleEvent announcement(card, QAccessible::Alert);
    QAccessible::updateAccessibility(&announcement);
}

void show(const QString& text, VKTone tone, QWidget* window, double seconds)
{
    showOver(text, VKTones::symbol(tone), VKTones::color(tone), window, seconds);
}

void showOver(const QString& text, const QString& symbol, const VKColor& tone, QWidget* window, double seconds)
{
    if (window && window->isVisible()) {
        show(text, symbol, tone, window, seconds);
        return;
    }
    if (programHasVisibleWindow()) {
        show(text, symbol, tone, floatingPanel(text, seconds), seconds);
        return;
    }
    DesktopNotifications::notify(AppConfig::appName(), L::digits(text), QString(),
        IconTheme::themeName(symbol).value_or(QString()), int(std::lround((seconds + 0.28 + 0.1) * 1000)));
}

namespace {
const char* const insetProperty = "vk.toastBottomInset";

std::unordered_map<const QWidget*, std::function<QRect()>>& rooms()
{
    static std::unordered_map<const QWidget*, std::function<QRect()>> all;
    return all;
}
} // namespace

void setRoom(QWidget* window, std::function<QRect()> room)
{
    if (!window)
        return;
    if (!rooms().contains(window))
        QObject::connect(window, &QObject::destroyed, [window] { rooms().erase(window); });
    rooms()[window] = std::move(room);
}

QRect room(const QWidget* window)
{
    if (!window)
        return {};
    const auto found = rooms().find(window);
    const QRect part = found != rooms().end() && found->second ? found->second() : QRect();
    if (!part.isEmpty())
        return part;
    return QRect(0, 0, window->width(), window->height() - bottomInset(window));
}

void setBottomInset(QWidget* window, int inset)
{
    if (window)
        window->setProperty(insetProperty, inset);
}

int bottomInset(const QWidget* window)
{
    const QVariant inset = window ? window->property(insetProperty) : QVariant();
    return inset.isValid() ? inset.toInt() : 20;
}

void keepInRoom(QWidget* window)
{
    if (!window)
        return;
    const QRect area = room(window);
    for (QWidget* card : window->findChildren<QWidget*>(cardID, Qt::FindDirectChildrenOnly))
        card->setGeometry(placed(area, card->size()));
}

int panelWidth(const QString& text)
{
    return int(std::clamp(text.size() * 7.5 + 80, 260.0, 520.0));
}

QWidget* panel() { return currentPanel(); }

int showing(const QWidget* window)
{
    if (!window)
        return 0;
    return int(window->findChildren<QWidget*>(cardID, Qt::FindDirectChildrenOnly).size());
}

} // namespace VKToast
