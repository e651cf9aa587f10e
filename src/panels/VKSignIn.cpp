/*
 * Builds the sign-in panel and moves it between idle, waiting for the browser, signed in and
 * failed. Its first Show in a window plays the entrance and asks for the menu-bar account; an
 * answer reaches setBar(), and showBar() then turns the main button into a "continue as" button.
 * Presses go out through the owner's callbacks, and the owner reports progress through waiting(),
 * signedIn() and failed(). What a main press does depends on bar_ and pressOpensBrowser_ together.
 * The status line also matters to the orb, which the entrance timer rests only while that line is
 * hidden.
 */
#include "panels/VKSignIn.h"

#include "core/Clock.h"
#include "core/L.h"
#include "design/VK.h"
#include "design/VKButton.h"
#include "design/VKLabel.h"
#include "design/VKMotion.h"
#include "design/VKOrbLoader.h"
#include "design/VKType.h"
#include "design/VarnokOrb.h"

#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// Replaces every "%@" in its own copy of the text; a sentence without the mark comes back
// unchanged.
QString filled(QString text, const QString& value) { return text.replace(QStringLiteral("%@"), value); }

constexpr int stageSide = 240;
constexpr int iconSide = 128;
constexpr int textWidth = 380;

} // namespace

// The button labels read words_, not words, which has already been moved from. This works because
// words_ is declared before the buttons in the class and so is initialised first.
VKSignIn::VKSignIn(const QString& appName, const QString& why, const QIcon& icon, const std::optional<QString>& laterTitle, Words words,
    QWidget* parent)
    : QWidget(parent)
    , words_(std::move(words))
    , orb_(new VKOrbLoader(stageSide, VKOrbLoader::Mode::assemble))
    , icon_(new QLabel)
    , name_(new VKText(appName, VKType::brandName(appName, 40), VK::text()))
    , why_(new VKText(why, VKType::lede(), VK::text2()))
    , status_(new VKText(QString(), VKType::small(), VK::text2()))
    , button_(new VKButton(words_.signIn, VKButton::Kind::primary, VKButton::Size::large, QStringLiteral("person.crop.circle")))
    , another_(new VKButton(words_.useAnother, VKButton::Kind::secondary, VKButton::Size::large))
{
    resize(520, 560);
    setAccessibleName(appName);

    auto* stage = new QWidget;
    stage_ = stage;
    stage->setFixedSize(stageSide, stageSide);
    // Orb and icon overlap, so they are placed by hand and not by a layout. The orb gets its
    // parent first, which leaves the icon stacked above it.
    orb_->setParent(stage);
    orb_->setGeometry(0, 0, stageSide, stageSide);
    const QIcon shown = icon.isNull() ? VarnokOrb::applicationIcon() : icon;
    icon_->setParent(stage);
    icon_->setPixmap(shown.pixmap(iconSide, iconSide));
    // QIcon may return a pixmap smaller than asked for; scaling makes it fill the label anyway.
    icon_->setScaledContents(true);
    // Centres the icon: (240 - 128) / 2 leaves 56 on each side.
    icon_->setGeometry((stageSide - iconSide) / 2, (stageSide - iconSide) / 2, iconSide, iconSide);
    icon_->setAccessibleName(QString());
    VKMotion::floatView(icon_, 3);

    name_->setAlignment(Qt::AlignCenter);
    name_->setMaximumLines(1);
    for (VKText* text : {why_, status_}) {
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignCenter);
        text->setPreferredWidth(textWidth);
        text->setMaximumWidth(textWidth);
    }
    status_->setObjectName(QStringLiteral("signInStatus"));
    status_->hide();

    button_->setObjectName(QStringLiteral("signInButton"));
    button_->setMinimumWidth(260);
    another_->setObjectName(QStringLiteral("useAnotherButton"));
    another_->setMinimumWidth(260);
    another_->hide();
    connect(button_, &QAbstractButton::clicked, this, &VKSignIn::signInPressed);
    connect(another_, &QAbstractButton::clicked, this, &VKSignIn::anotherPressed);
    // Without a title later_ stays null, so laterButton() can return null and the layout below has
    // to test it.
    if (laterTitle) {
        later_ = new VKButton(*laterTitle, VKButton::Kind::quiet, VKButton::Size::regular);
        later_->setObjectName(QStringLiteral("laterButton"));
        later_->setToolTip(*laterTitle);
        later_->setAccessibleName(*laterTitle);
        connect(later_, &QAbstractButton::clicked, this, &VKSignIn::laterPressed);
    }

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(24, 16, 24, 16);
    stack->setSpacing(12);
    stack->addStretch(1);
    stack->addWidget(stage, 0, Qt::AlignHCenter);
    // Each of these spacings is the wanted gap less the 12 the layout already puts between
    // widgets: 4 more for 16, 6 less for 6, 12 more for 24.
    stack->addSpacing(16 - 12);
    stack->addWidget(name_, 0, Qt::AlignHCenter);
    stack->addSpacing(6 - 12);
    stack->addWidget(why_, 0, Qt::AlignHCenter);
    stack->addSpacing(24 - 12);
    stack->addWidget(button_, 0, Qt::AlignHCenter);
    stack->addWidget(another_, 0, Qt::AlignHCenter);
    if (later_)
        stack->addWidget(later_, 0, Qt::AlignHCenter);
    stack->addWidget(status_, 0, Qt::AlignHCenter);
    stack->addStretch(1);
    // Comes last because it fills in the titles, tips and accessible names of the finished
    // buttons.
    showBar();
}

void VKSignIn::setMainTitle(const QString& title, const QString& tip)
{
    button_->setTitle(title);
    button_->setToolTip(tip);
    button_->setAccessibleName(title);
}

void VKSignIn::setWords(Words words)
{
    words_ = std::move(words);
    relabel();
}

void VKSignIn::setBar(std::optional<VarnokPemberSSO::BarAccount> account)
{
    bar_ = std::move(account);
    showBar();
}

bool VKSignIn::event(QEvent* event)
{
    // Entering a window plays the entrance and asks the menu-bar app, once.
    if (event->type() == QEvent::Show && window() != topLevel_) {
        topLevel_ = window();
        play();
        askBar();
    }
    return QWidget::event(event);
}

void VKSignIn::askBar()
{
    // An account the owner has already set makes the question needless. If the service is not
    // started, askedBar_ stays false, so a later call can still ask.
    if (!VarnokPemberSSO::isStarted() || bar_ || askedBar_)
        return;
    // Set before the request, so a second call cannot send another one while the answer is
    // pending, nor after an empty answer.
    askedBar_ = true;
    // The panel may be gone when the answer comes. An empty answer leaves the buttons as they are.
    const QPointer<VKSignIn> panel(this);
    VarnokPemberSSO::barAccount([panel](std::optional<VarnokPemberSSO::BarAccount> account) {
        if (panel && account)
            panel->setBar(std::move(account));
    });
}

void VKSignIn::showBar()
{
    another_->setVisible(bar_.has_value());
    another_->setToolTip(words_.useAnotherTip);
    another_->setAccessibleName(words_.useAnother);
    if (bar_) {
        // The names are the person's own text: kept apart from the sentence around them.
        setMainTitle(filled(words_.continueAs, L::name(bar_->shown())), filled(words_.continueTip, L::name(bar_->email)));
        button_->setKind(VKButton::Kind::primary);
    } else {
        setMainTitle(words_.signIn, words_.signInTip);
    }
}

void VKSignIn::relabel()
{
    another_->setTitle(words_.useAnother);
    another_->setToolTip(words_.useAnotherTip);
    // The status line is rewritten only while waiting; a result message already on show is left
    // alone.
    if (!isWaiting_) {
        showBar();
    } else {
        status_->setText(words_.waiting);
        // Passing the current tip back in changes the title and accessible name only.
        setMainTitle(words_.openAgain, button_->toolTip());
    }
}

void VKSignIn::play()
{
    orb_->restart();
    VKMotion::popIn(icon_, {0.5, 0.5}, 0.55);
    VKMotion::enter(name_, 0, -8);
    VKMotion::enter(why_, 0, -8);
    // Makes timers from earlier entrances void. With plays at 0 and 2000 ms, the timer at 3200
    // finds a newer number and does nothing, and the one at 5200 may pause the orb.
    const int generation = ++settleGeneration_;
    Clock::shared().after(settleMs, this, [this, generation] {
        // A status line on show means waiting() or a result has taken over the orb. isHidden()
        // reads the line's own state, whatever the visibility of the panel around it.
        if (generation == settleGeneration_ && status_->isHidden())
            orb_->pause();
    });
}

void VKSignIn::waiting(bool on)
{
    isWaiting_ = on;
    status_->setVisible(on);
    status_->setText(words_.waiting);
    if (on) {
        setMainTitle(words_.openAgain, button_->toolTip());
        button_->setKind(VKButton::Kind::secondary);
        another_->hide();
        // Makes a main press call onSignIn again even when an account is known, matching the "open
        // again" title.
        pressOpensBrowser_ = true;
        orb_->setMode(VKOrbLoader::Mode::spin);
        orb_->resume();
    } else {
        button_->setTitle(words_.signIn);
        button_->setKind(VKButton::Kind::primary);
        pressOpensBrowser_ = false;
        // Runs after the plain title is set, so that a known account can replace it with "continue
        // as" and bring back the second button.
        showBar();
        orb_->setMode(VKOrbLoader::Mode::assemble);
        orb_->pause();
    }
}

void VKSignIn::signedIn(const std::optional<QString>& email)
{
    status_->show();
    // The flag is cleared directly because waiting(false) would hide the status line and relabel
    // the buttons. A missing or empty address gets the wording without a name.
    isWaiting_ = false;
    status_->setText(email && !email->isEmpty() ? filled(words_.signedInAs, L::name(*email)) : words_.signedIn);
    orb_->setMode(VKOrbLoader::Mode::assemble);
    orb_->pause();
    // The buttons stay as they were: the sheet that holds the panel closes a
    // moment later, and until then "Not now" still simply closes it.
    // The mark settles on the icon, clear of the name below it.
    VKMotion::success(stage_, 56);
}

void VKSignIn::failed(const QString& message)
{
    // Has to come first: it restores the buttons but also hides the status line, which is then
    // shown again with the message.
    waiting(false);
    status_->show();
    status_->setText(message);
    status_->setColor(VK::dangerText());
    VKMotion::shake(button_);
}

void VKSignIn::signInPressed()
{
    // With an account known and no browser sign-in under way, the press continues as that account:
    // through onContinue if the owner set it, otherwise by requesting a token here. In all other
    // cases it goes to onSignIn.
    if (bar_ && !pressOpensBrowser_) {
        if (onContinue) {
            onContinue();
            return;
        }
        const QPointer<VKSignIn> panel(this);
        // Pressing continue is an explicit choice, so the opt-out is cleared before the token is
        // requested.
        VarnokPemberSSO::setOptedOut(false);
        VarnokPemberSSO::requestToken(true, [panel](VarnokPemberSSO::Outcome outcome) {
            if (!panel)
                return;
            // No token is not shown as an error: the press falls back to the owner's browser
            // sign-in. outcome.grant is read only past this check.
            if (!outcome.isSignedIn()) {
                if (panel->onSignIn)
                    panel->onSignIn();
                return;
            }
            panel->signedIn(outcome.grant->email);
            // The owner is told last, after the panel has shown its own result, so nothing here
            // touches the panel once the callback has run.
            if (panel->onBarSignedIn)
                panel->onBarSignedIn(outcome.grant->email);
        });
        return;
    }
    if (onSignIn)
        onSignIn();
}

// Goes to onSignIn whatever account is known, skipping the continue path.
void VKSignIn::anotherPressed()
{
    if (onSignIn)
        onSignIn();
}

void VKSignIn::laterPressed()
{
    if (onLater)
        onLater();
}
