/*
 * Shows the sign-in state and drives signing in and out through AccountLink's hooks. A press
 * either calls the sign-out hook or opens a sheet whose panel calls the sign-in hook; neither
 * waits for a result. The outcome arrives as AccountLink::changed, which redraws the page and,
 * while a sheet is open, lets it show the account and close after a short delay. Each way of
 * ending the sheet runs through closeSignIn.
 */
#include "settings/AccountPage.h"

#include "core/AppConfig.h"
#include "core/Clock.h"
#include "core/L.h"
#include "design/VKButton.h"
#include "design/VKLabel.h"
#include "design/VKSheet.h"
#include "design/VKType.h"
#include "panels/VKSignIn.h"
#include "settings/AccountLink.h"
#include "settings/SettingsParts.h"

#include <QDialog>
#include <QVBoxLayout>

using namespace SettingsParts;

// The account and the hooks are kept as references, so both must outlive the page.
AccountPage::AccountPage(AccountLink& account, const SettingsHooks& hooks, QWidget* parent)
    : QWidget(parent)
    , account_(account)
    , hooks_(hooks)
    , words_(new VKText(QString(), VKType::body(), VK::text()))
    , button_(button(QString(), L::t(QStringLiteral("Sign in or out of your Varnok account"), QStringLiteral("سجّل الدخول إلى حساب Varnok أو اخرج منه"))))
{
    const QString app = AppConfig::appName();
    QVBoxLayout* stack = column(this, 12);
    stack->addWidget(heading(L::t(QStringLiteral("Varnok Account"), QStringLiteral("حساب Varnok"))));
    words_->setObjectName(QStringLiteral("accountWords"));
    words_->setMaximumLines(1);
    words_->setMaximumWidth(helpWidth);
    stack->addWidget(words_);
    button_->setObjectName(QStringLiteral("accountButton"));
    stack->addWidget(button_, 0, Qt::AlignLeading);
    stack->addWidget(helpLine(L::t(
        QStringLiteral("Signing in is optional. It's one sign-in for every Varnok app, and ") + app + QStringLiteral(" works just the same without it."),
        QStringLiteral("تسجيل الدخول اختياري. هو تسجيل دخول واحد لكل تطبيقات Varnok، ويعمل ") + app + QStringLiteral(" كما هو تمامًا من دونه."))));
    alignLeading(stack);
    connect(button_, &QAbstractButton::clicked, this, &AccountPage::accountPressed);
    // The page follows every change of the stored sign-in, wherever it came from.
    connect(&account_, &AccountLink::changed, this, &AccountPage::refreshAccount);
    // Words and button are built with empty text; this first call fills them.
    refreshAccount();
}

bool AccountPage::isDemonstration() const { return hooks_.isDemonstration && hooks_.isDemonstration(); }

void AccountPage::refreshAccount()
{
    const bool demonstration = isDemonstration();
    // A demonstration takes this branch even when someone is signed in, so the real address never
    // shows.
    if (!account_.signedIn() || demonstration) {
        words_->setText(L::t(QStringLiteral("Not signed in."), QStringLiteral("لم تسجّل الدخول.")));
        button_->setTitle(L::t(QStringLiteral("Sign in with Varnok…"), QStringLiteral("سجّل الدخول عبر Varnok…")));
        button_->setToolTip(L::t(QStringLiteral("Sign in with your Varnok account"), QStringLiteral("سجّل الدخول بحساب Varnok")));
        // A demonstration's button would act on the person's real sign-in.
        button_->setEnabled(!demonstration && account_.canSignIn());
    } else {
        // The address is the person's own text: shown as it is, kept apart from the sentence.
        const std::optional<QString> email = account_.address();
        words_->setText(L::t(QStringLiteral("Signed in as ") + (email ? L::name(*email) : QStringLiteral("your Varnok Account")) + QLatin1Char('.'),
            QStringLiteral("مسجّل الدخول باسم ") + (email ? L::name(*email) : QStringLiteral("حساب Varnok")) + QLatin1Char('.')));
        button_->setTitle(L::t(QStringLiteral("Sign Out"), QStringLiteral("تسجيل الخروج")));
        button_->setToolTip(L::t(QStringLiteral("Sign out of your Varnok account on this Mac"), QStringLiteral("اخرج من حساب Varnok على هذا الماك")));
        button_->setEnabled(bool(account_.signOut));
    }
    // Copied after both branches, so a screen reader hears the same state the button shows.
    button_->setAccessibleName(button_->text());
    button_->setAccessibleDescription(button_->toolTip());
}

void AccountPage::accountPressed()
{
    if (isDemonstration())
        return;
    if (!account_.signedIn()) {
        showSignIn();
        return;
    }
    // The change the sign-out announces turns the page.
    if (account_.signOut)
        account_.signOut();
}

void AccountPage::showSignIn()
{
    // One sheet at a time: a second call while one is open does nothing. Without a window there is
    // nothing to attach it to.
    if (sheet_ || !window() || !account_.canSignIn())
        return;
    const QString app = AppConfig::appName();
    auto* panel = new VKSignIn(app,
        L::t(QStringLiteral("One sign-in for every Varnok app."), QStringLiteral("تسجيل دخول واحد لكل تطبيقات Varnok.")), QIcon(),
        L::t(QStringLiteral("Not now"), QStringLiteral("ليس الآن")), L::signInWords());
    auto* sheet = new QDialog(window());
    sheet->setObjectName(QStringLiteral("signInSheet"));
    // The dialog deletes itself once closed. sheet_ and panel_ are QPointers, so they turn null
    // rather than dangle.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    VKSheet::dress(sheet, L::t(QStringLiteral("Varnok Account"), QStringLiteral("حساب Varnok")));
    sheet->setFixedSize(560, 560);
    auto* whole = new QVBoxLayout(sheet);
    whole->setContentsMargins(0, 0, 0, 0);
    whole->addWidget(panel);
    sheet_ = sheet;
    panel_ = panel;

    panel->onLater = [this] { closeSignIn(); };
    panel->onSignIn = [this] {
        // The waiting state comes before the hook, so a hook that announces its result at once
        // still leaves the signed-in words showing last.
        if (panel_)
            panel_->waiting(true);
        if (account_.signIn)
            account_.signIn();
    };
    // A change that leaves no one signed in keeps the sheet waiting.
    signInWatch_ = connect(&account_, &AccountLink::changed, this, [this] {
        if (!account_.signedIn() || !panel_)
            return;
        panel_->signedIn(account_.address());
        // The signed-in words stay for 1200 ms before the sheet goes.
        Clock::shared().after(closeAfterMs, sheet_, [this] { closeSignIn(); });
    });
    // Escape or the window's close button end it like "Not now".
    connect(sheet, &QDialog::finished, this, [this] { closeSignIn(); });
    sheet->open();
}

void AccountPage::closeSignIn()
{
    // The watch belongs to this one sheet; left connected, it would add up with each sheet opened.
    disconnect(signInWatch_);
    if (QDialog* sheet = sheet_) {
        // Cleared before close(), because closing emits finished, which calls this method again;
        // that second call finds sheet_ null and stops.
        sheet_ = nullptr;
        panel_ = nullptr;
        sheet->close();
    }
}
