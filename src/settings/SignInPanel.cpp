/*
 * Lays out the sign-in panel and passes its two button clicks to the callbacks its owner sets; the
 * sign-in itself happens elsewhere. The owner reports progress back through waiting(), which can
 * go on and off, and signedIn(), which ends the exchange: it disables both buttons, and neither
 * method enables them again.
 */
#include "settings/SignInPanel.h"

#include "core/L.h"
#include "design/AppAppearance.h"
#include "design/VKButton.h"
#include "design/VKLabel.h"
#include "design/VKType.h"
#include "design/VarnokOrb.h"

#include <QLabel>
#include <QVBoxLayout>

// Members are initialised in the order the header declares them, so words_ is filled before
// signIn_ takes its title from it. The argument has been moved from by then, and the body reads
// words_ too.
SignInPanel::SignInPanel(const QString& appName, const QString& why, const QString& laterTitle, VKSignIn::Words words, QWidget* parent)
    : QWidget(parent)
    , words_(std::move(words))
    , signIn_(new VKButton(words_.signIn, VKButton::Kind::primary, VKButton::Size::large))
    , later_(new VKButton(laterTitle, VKButton::Kind::quiet, VKButton::Size::regular))
    , status_(new VKText(QString(), VKType::small(), VK::text2()))
{
    auto* orb = new QLabel;
    const qreal ratio = devicePixelRatioF();
    // Drawn at the screen's real pixels: at a ratio of 2 the picture is 224 pixels wide. Setting
    // the ratio on it makes it fill 112 units instead of overflowing the label.
    QImage picture = VarnokOrb::image(int(112 * ratio));
    picture.setDevicePixelRatio(ratio);
    orb->setPixmap(QPixmap::fromImage(picture));
    orb->setFixedSize(112, 112);
    orb->setAccessibleName(appName);

    QLabel* name = Brand::displayLabel(appName, 28);
    name->setAlignment(Qt::AlignCenter);
    auto* reason = new VKText(why, VKType::body(), VK::text2());
    reason->setWordWrap(true);
    reason->setAlignment(Qt::AlignCenter);
    reason->setFixedWidth(420);
    status_->setObjectName(QStringLiteral("signInStatus"));
    status_->setWordWrap(true);
    status_->setAlignment(Qt::AlignCenter);
    status_->setFixedWidth(420);

    signIn_->setToolTip(words_.signInTip);
    signIn_->setAccessibleName(words_.signIn);
    signIn_->setMinimumWidth(260);
    later_->setToolTip(laterTitle);
    later_->setAccessibleName(laterTitle);
    // The callback is tested at the click, so the owner may set it after construction or leave it
    // empty.
    connect(signIn_, &QAbstractButton::clicked, this, [this] {
        if (onSignIn)
            onSignIn();
    });
    connect(later_, &QAbstractButton::clicked, this, [this] {
        if (onLater)
            onLater();
    });

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(40, 48, 40, 32);
    stack->setSpacing(14);
    // This stretch and the equal one below the status line centre the main group, while the later
    // button stays at the bottom edge.
    stack->addStretch(1);
    stack->addWidget(orb, 0, Qt::AlignHCenter);
    stack->addSpacing(6);
    stack->addWidget(name, 0, Qt::AlignHCenter);
    stack->addWidget(reason, 0, Qt::AlignHCenter);
    stack->addSpacing(10);
    stack->addWidget(signIn_, 0, Qt::AlignHCenter);
    stack->addWidget(status_, 0, Qt::AlignHCenter);
    stack->addStretch(1);
    stack->addWidget(later_, 0, Qt::AlignHCenter);
}

// The button stays enabled while waiting, under its other title, and a second click calls the same
// onSignIn; the owner has to tell a first start from opening again.
void SignInPanel::waiting(bool on)
{
    status_->setText(on ? words_.waiting : QString());
    signIn_->setTitle(on ? words_.openAgain : words_.signIn);
    signIn_->setAccessibleName(on ? words_.openAgain : words_.signIn);
}

void SignInPanel::signedIn(const std::optional<QString>& email)
{
    // The address is someone's own text: shown as it is, kept apart from the sentence.
    status_->setText(email ? QString(words_.signedInAs).replace(QStringLiteral("%@"), L::name(*email)) : words_.signedIn);
    status_->setColor(VK::okText());
    signIn_->setEnabled(false);
    later_->setEnabled(false);
}
