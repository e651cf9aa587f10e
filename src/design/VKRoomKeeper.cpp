/*
 * Turns the events around one window into calls on VKRoom. A move or resize is remembered at once
 * and checked after a delay, while a change of the screens or strips, or the window being shown or
 * activated, refits it straight away. The filter passes events on, so the window still handles
 * them itself.
 */
#include "design/VKRoomKeeper.h"

#include "core/Clock.h"
#include "design/VKRoom.h"
#include "platform/NoticeListener.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

VKRoomKeeper::VKRoomKeeper(QWidget* window, std::optional<QString> own)
    : QObject(window)
    , window_(window)
    , own_(std::move(own))
{
    window->installEventFilter(this);
    watchScreens();
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this] {
        watchScreens();
        roomChanged();
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &VKRoomKeeper::roomChanged);
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, &VKRoomKeeper::roomChanged);
    auto* notices = new NoticeListener(this);
    connect(notices, &NoticeListener::posted, this, [this](const QString& name, const QString&) {
        if (name == VKRoom::changed || name == VKRoom::barChanged)
            roomChanged();
    });
}

void VKRoomKeeper::watchScreens()
{
    // Runs again for each added screen; the unique connection keeps screens already watched from
    // reporting twice.
    for (QScreen* screen : QGuiApplication::screens())
        connect(screen, &QScreen::availableGeometryChanged, this, &VKRoomKeeper::roomChanged, Qt::UniqueConnection);
}

bool VKRoomKeeper::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            frameChanged();
            break;
        case QEvent::WindowActivate:
        case QEvent::Show:
            roomChanged();
            break;
        case QEvent::Close:
            VKRoom::forget(window_);
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void VKRoomKeeper::frameChanged()
{
    if (!window_)
        return;
    VKRoom::remember(window_);
    // One check covers a burst: moves at 0, 50 and 100 ms share the one due at 150 ms and do not
    // postpone it.
    if (pending_)
        return;
    pending_ = true;
    Clock::shared().after(settleMs, this, [this] { check(); });
}

// While the button is held the person is still dragging or resizing: the
// check waits for the release.
void VKRoomKeeper::check()
{
    // Cleared before the refit, so that the events it causes, or a later move, can start a new
    // check.
    pending_ = false;
    if (!window_ || !window_->isVisible())
        return;
    if (VKRoom::buttonHeld && VKRoom::buttonHeld()) {
        pending_ = true;
        Clock::shared().after(settleMs, this, [this] { check(); });
        return;
    }
    VKRoom::refit(window_, own_);
}

void VKRoomKeeper::roomChanged()
{
    // A hidden window is left alone; its Show event brings it here again.
    if (window_ && window_->isVisible())
        VKRoom::refit(window_, own_);
}
