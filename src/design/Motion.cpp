/*
 * Animates widget backgrounds and borders through each widget's VKLayer, and gives plain push
 * buttons a hover background. When a window gains focus its widget tree is walked, and each
 * non-flat QPushButton found gets one ButtonLife, an event filter that turns Enter and Leave into
 * background fades. Fades share one animation name; when motion is stilled they become immediate
 * colour changes, while flashes are skipped.
 */
#include "design/Motion.h"

#include "design/VKButton.h"
#include "design/VKChip.h"
#include "design/VKLayer.h"
#include "design/VKSegmented.h"
#include "design/VKType.h"

#include <QApplication>
#include <QEvent>
#include <QPushButton>
#include <QWindow>

namespace {
const char* lifeName = "motion.buttonLife";
}

namespace Motion {

void fade(QWidget* view, const std::optional<QColor>& color, double duration)
{
    VKLayer* layer = VKLayer::of(view);
    if (!layer)
        return;
    VKAnimation a;
    a.property = QStringLiteral("backgroundColor");
    a.values = {VKLayer::values(layer->presentationBackground()), VKLayer::values(color)};
    // A colour fading from or to none keeps its hue while its alpha moves.
    if (!layer->presentationBackground() && color)
        a.values.front() = {color->redF(), color->greenF(), color->blueF(), 0};
    // Clearing an opaque red, for instance, ends at (1, 0, 0, 0) rather than drifting through
    // another hue.
    if (layer->presentationBackground() && !color) {
        const QColor from = *layer->presentationBackground();
        a.values.back() = {from.redF(), from.greenF(), from.blueF(), 0};
    }
    // Stillness becomes a duration of 0 and so takes the same path as a caller's zero or negative
    // one: the colour is set at once and an earlier fade is removed, which would otherwise still
    // run.
    a.duration = isStill() ? 0 : duration;
    layer->backgroundColor = color;
    if (a.duration <= 0) {
        layer->remove(QStringLiteral("motion.fade"));
        layer->changed();
        return;
    }
    layer->add(QStringLiteral("motion.fade"), std::move(a));
}

void glow(QWidget* view, const QColor& color, float opacity, double radius)
{
    if (VKLayer* layer = VKLayer::existing(view))
        layer->remove(QStringLiteral("motion.breathe"));
    VKMotion::glow(view, color, opacity, radius);
}

void flash(QWidget* view, const QColor& color)
{
    if (isStill())
        return;
    VKLayer* layer = VKLayer::existing(view);
    if (!layer)
        return;
    VKAnimation a;
    a.property = QStringLiteral("borderColor");
    // The layer's own border colour is only read, so nothing needs restoring afterwards; without
    // one, the flash ends on its own hue at alpha 0.
    const auto own = layer->borderColor;
    a.values = {VKLayer::values(color), own ? VKLayer::values(own)
                                            : std::vector<double> {color.redF(), color.greenF(), color.blueF(), 0}};
    a.duration = 1.1;
    layer->add(QStringLiteral("motion.flash"), std::move(a));
}

void enlivenButtons(QWidget* root)
{
    if (!root)
        return;
    // Plain push buttons only: the kit's own buttons paint their hover themselves.
    if (auto* button = qobject_cast<QPushButton*>(root); button && !button->isFlat())
        ButtonLife::attach(button);
    for (QObject* child : root->children())
        if (auto* widget = qobject_cast<QWidget*>(child))
            enlivenButtons(widget);
}

void watchWindows()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    // The walk repeats on each activation, so buttons added since the last one are picked up then;
    // those already enlivened are left alone by attach().
    QObject::connect(app, &QGuiApplication::focusWindowChanged, app, [](QWindow* window) {
        if (!window)
            return;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->windowHandle() == window)
                enlivenButtons(top);
    });
}

} // namespace Motion

ButtonLife::ButtonLife(QAbstractButton* button)
    : QObject(button)
    , button_(button)
{
    // of() finds the filter by this name among the button's direct children, which is what keeps
    // attach() to one per button.
    setObjectName(QString::fromLatin1(lifeName));
}

ButtonLife* ButtonLife::of(const QAbstractButton* button)
{
    return button ? button->findChild<ButtonLife*>(QString::fromLatin1(lifeName), Qt::FindDirectChildrenOnly) : nullptr;
}

void ButtonLife::attach(QAbstractButton* button)
{
    if (!button || of(button))
        return; // attaching twice changes nothing
    auto* life = new ButtonLife(button);
    VKLayer* layer = VKLayer::of(button);
    layer->cornerRadius = VKRadius::tiny;
    button->setAttribute(Qt::WA_Hover);
    button->installEventFilter(life);
}

bool ButtonLife::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == button_ && button_) {
        // Only Enter asks whether the button is enabled: one disabled while hovered must still
        // lose its background on Leave.
        if (event->type() == QEvent::Enter && button_->isEnabled())
            Motion::fade(button_, VK::hover().resolved(VK::isDark(button_)), 0.18);
        else if (event->type() == QEvent::Leave)
            Motion::fade(button_, std::nullopt, 0.18);
    }
    return QObject::eventFilter(watched, event);
}
