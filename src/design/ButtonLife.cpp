/*
 * Fades a hover background in and out on a button by filtering its events. The filter is a child
 * of the button under a fixed object name, so of() can find it and Qt deletes it with the button.
 */
#include "design/ButtonLife.h"

#include "design/VK.h"
#include "design/VKLayer.h"
#include "design/VKMotion.h"
#include "design/VKType.h"

#include <QEvent>

namespace {
const char* lifeName = "motion.buttonLife";
}

ButtonLife::ButtonLife(QAbstractButton* button)
    : QObject(button)
    , button_(button)
{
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
        // Only Enter asks whether the button is enabled: one disabled while the pointer is over it
        // must still lose its background on Leave.
        if (event->type() == QEvent::Enter && button_->isEnabled())
            VKMotion::fadeBackground(button_, VK::hover().resolved(VK::isDark(button_)), 0.18);
        else if (event->type() == QEvent::Leave)
            VKMotion::fadeBackground(button_, std::nullopt, 0.18);
    }
    return QObject::eventFilter(watched, event);
}
