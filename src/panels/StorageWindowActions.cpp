/*
 * Carries the window's section on the other machines, the actions behind its buttons, and its
 * response to activation and the Escape key. An account action receives an id, looks the account
 * up again and then works through a callback or the account store. Actions that change what is
 * listed queue a fill instead of touching the tiles; only refreshing fills at once. Both dialogs
 * share one pointer, so a new one replaces the last. Access granted outside the program is noticed
 * when the window becomes active again.
 */
#include "panels/StorageWindow.h"

#include "core/AppConfig.h"
#include "core/Clock.h"
#include "core/EventHub.h"
#include "core/L.h"
#include "design/VKAlert.h"
#include "design/VKButton.h"
#include "design/VKType.h"
#include "panels/StorageCards.h"
#include "panels/StorageUI.h"
#include "panels/Toast.h"
#include "planning/HomeFolders.h"
#include "storage/StorageNames.h"
#include "storage/StorageOverview.h"

#include <QBoxLayout>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace {

QLabel* macIcon(const QString& tip)
{
    QLabel* view = StorageUI::icon(QIcon(), tip);
    // The ink is baked into the pixmap, so the closure that makes it is run now and also given to
    // VK::follow. It captures the bare label, which is also its owner there.
    const auto paint = [view] {
        VK::Drawing drawing(view);
        if (const auto image = VKSymbol::image(QStringLiteral("laptopcomputer"), 24))
            view->setPixmap(image->pixmap(VK::text2().resolved(), view->devicePixelRatioF()));
        view->setAlignment(Qt::AlignCenter);
    };
    paint();
    VK::follow(view, paint);
    return view;
}

QWidget* iconAndWords(QWidget* icon, const QString& words, QWidget* button = nullptr)
{
    auto* row = new QWidget;
    auto* across = new QHBoxLayout(row);
    across->setContentsMargins(0, 0, 0, 0);
    across->setSpacing(int(VKSpace::m));
    across->addWidget(icon, 0, Qt::AlignVCenter);
    // A wrapping label fills its cell: aligned, it would keep the height of a wider line.
    across->addWidget(StorageUI::label(words, VKType::body(), VK::text2(), 3), 1);
    if (button)
        across->addWidget(button, 0, Qt::AlignVCenter);
    return row;
}

} // namespace

// The heading always comes first, which fill() counts on for its gaps. One of four things follows:
// an offer to connect when the sync is off, the reason it is paused, a hint when there are no
// other machines, or their tiles. The checks go in that order, so a paused sync is never asked for
// its machines.
QList<QWidget*> StorageWindow::macsSection()
{
    QList<QWidget*> views {StorageUI::overline(L::t(QStringLiteral("YOUR OTHER MACS"), QStringLiteral("أجهزة الماك الأخرى لديك")))};
    const QString yourMacs = L::t(QStringLiteral("Your Macs"), QStringLiteral("أجهزة الماك لديك"));
    // A missing callback and one that answers false both mean off, so the section works before
    // setOtherMacs() has been called.
    const bool on = macs_.isOn && macs_.isOn();
    if (!on) {
        const QString title = L::t(QStringLiteral("Connect Cofra"), QStringLiteral("اربط Cofra"));
        auto* connectButton = new VKButton(title, VKButton::Kind::secondary, VKButton::Size::small, QStringLiteral("lock.shield"));
        connectButton->setAccessibleName(title);
        connectButton->setToolTip(L::t(QStringLiteral("Varnok Cofra asks you first. %1 only ever sees its own space, never your passwords."),
            QStringLiteral("يسألك Varnok Cofra أولًا. لا يرى %1 إلا مساحته الخاصة، ولا يرى كلمات مرورك أبدًا."))
                .arg(AppConfig::appName()));
        // The secure-records program cannot be asked yet.
        connectButton->setEnabled(bool(macs_.connectVault));
        connect(connectButton, &VKButton::clicked, this, &StorageWindow::connectVault);
        views.push_back(StorageCards::tile(iconAndWords(macIcon(yourMacs),
            L::t(QStringLiteral("Connect Varnok Cofra to see every Mac signed in to your Varnok account: how full it is and what it has sorted. Your files stay where they are."),
                QStringLiteral("اربط Varnok Cofra لترى كل ماك مسجَّل الدخول إلى حساب Varnok الخاص بك: مدى امتلائه وما رتّبه. تبقى ملفاتك في مكانها.")),
            connectButton)));
        return views;
    }
    // The reason is placed in front of the advice, so it has to be a full sentence of its own.
    // Without the callback the sync counts as running.
    if (const std::optional<QString> paused = macs_.pausedBecause ? macs_.pausedBecause() : std::nullopt) {
        views.push_back(StorageCards::tile(StorageUI::label(
            L::t(QStringLiteral("%1 Sign in to the same account in both, and your Macs show here."),
                QStringLiteral("%1 سجّل الدخول إلى الحساب نفسه في كليهما، وستظهر أجهزة الماك لديك هنا."))
                .arg(*paused),
            VKType::body(), VK::warn(), 3)));
        return views;
    }
    const std::vector<OtherMac> others = macs_.others ? macs_.others() : std::vector<OtherMac>();
    if (others.empty()) {
        views.push_back(StorageCards::tile(iconAndWords(macIcon(yourMacs),
            L::t(QStringLiteral("No other Macs yet. Open %1 on another Mac signed in to the same Varnok account, and connect it to Varnok Cofra there."),
                QStringLiteral("لا أجهزة ماك أخرى بعد. افتح %1 على ماك آخر مسجَّل الدخول إلى حساب Varnok نفسه، واربطه ببرنامج Varnok Cofra هناك."))
                .arg(AppConfig::appName()))));
        return views;
    }
    QList<QWidget*> tiles;
    for (const OtherMac& mac : others)
        tiles.push_back(otherMacTile(mac));
    views.append(StorageCards::paired(tiles));
    return views;
}

QWidget* StorageWindow::otherMacTile(const OtherMac& mac)
{
    StoragePlace place = StorageNames::relabel(mac.place);
    // This line and the next replace the detail and note of the local copy with the sync's own:
    // when the machine last reported, and its status sentence. A date that is not valid clears the
    // detail, so a machine that never reported shows no age.
    place.detail = mac.updated.isValid() ? std::optional(StorageCards::updatedText(mac.updated, Clock::shared().now())) : std::nullopt;
    place.note = mac.line.isEmpty() ? std::nullopt : std::optional(mac.line);
    const QString title = L::t(QStringLiteral("Remove"), QStringLiteral("إزالة"));
    auto* remove = new VKButton(title, VKButton::Kind::quiet, VKButton::Size::small, QStringLiteral("minus.circle"));
    remove->setAccessibleName(title);
    remove->setObjectName(mac.id);
    remove->setToolTip(L::t(QStringLiteral("Stop showing %1 here. Nothing on it changes, and it shows again if it syncs."),
        QStringLiteral("توقف عن إظهار %1 هنا. لا يتغير شيء عليه، ويظهر مجددًا إن تزامن."))
            .arg(mac.name));
    // The id is captured by value. The machine itself is a reference into a list that is gone once
    // macsSection() returns, long before a press.
    connect(remove, &VKButton::clicked, this, [this, id = mac.id] { removeMac(id); });
    return StorageCards::tile(StorageCards::block(place, macIcon(mac.name), nullptr, {}, 2, {remove}));
}

void StorageWindow::refreshNow()
{
    // Started before the fill, so that counting() is already up to date when fill() sets the
    // button's title and decides whether it can be pressed.
    overview_.start(true);
    if (macs_.syncNow)
        macs_.syncNow();
    fill();
}

void StorageWindow::allowAccess()
{
    const QString name = AppConfig::appName();
    // Pressed twice, the button replaces the first dialog instead of stacking a second one. The
    // pointer turns null when its dialog is destroyed, and deleting null does nothing.
    delete alert_;
    alert_ = VKAlert::make(L::t(QStringLiteral("Let %1 read every folder"), QStringLiteral("اسمح لـ%1 بقراءة كل مجلد")).arg(name),
        L::t(QStringLiteral("In System Settings, open Privacy & Security, then Full Disk Access, and turn on %1. It's only used to count how much room each folder takes; nothing moves or leaves this Mac. Come back here and the count runs again."),
        QStringLiteral("في إعدادات النظام، افتح الخصوصية والأمن، ثم الوصول الكامل إلى القرص، وفعّل %1. يُستخدم فقط لحساب المساحة التي يشغلها كل مجلد؛ لا شيء يُنقل أو يغادر هذا الماك. عد إلى هنا وسيُعاد الحساب."))
            .arg(name),
        // This desktop has no such settings page to open; the count runs again when the window comes back.
        L::t(QStringLiteral("Open System Settings"), QStringLiteral("افتح إعدادات النظام")),
        L::t(QStringLiteral("Not Now"), QStringLiteral("ليس الآن")), false, VKTone::info, this);
    VKAlert::attach(alert_, this);
    // open() returns at once, without waiting for an answer. The recount doesn't depend on the
    // dialog: changeEvent() starts it once the access is there.
    alert_->open();
}

void StorageWindow::browsePressed(const QString& accountID)
{
    const std::optional<RemoteAccount> account = RemoteAccounts::accountWithID(accountID);
    if (!account || !openBrowser)
        return;
    // Held by a guarded pointer, so browser() gives null once the browser has been destroyed.
    browser_ = openBrowser(*account, this);
}

void StorageWindow::tidyPressed(const QString& accountID)
{
    const std::optional<RemoteAccount> account = RemoteAccounts::accountWithID(accountID);
    if (account && onTidy)
        onTidy(account->root());
}

void StorageWindow::signOutPressed(const QString& accountID)
{
    const std::optional<RemoteAccount> account = RemoteAccounts::accountWithID(accountID);
    if (!account)
        return;
    delete alert_;
    alert_ = VKAlert::make(L::t(QStringLiteral("Sign out of %1 (%2)?"), QStringLiteral("هل تريد تسجيل الخروج من %1 (%2)؟"))
                               .arg(account->name(), account->label),
        AppConfig::appName()
            + QStringLiteral(" forgets this account on this Mac. Nothing in the account changes, and you can connect it again any time."),
        L::t(QStringLiteral("Sign Out"), QStringLiteral("سجّل الخروج")), L::t(QStringLiteral("Cancel"), QStringLiteral("إلغاء")), false,
        VKTone::warn, this);
    VKAlert::attach(alert_, this);
    // The first button is taken to be the one that signs out. Any other answer leaves the account
    // alone, so the order in which VKAlert lists its buttons matters here.
    QAbstractButton* out = VKAlert::buttons(alert_).first();
    // The handler runs after this method has returned, so it needs its own copy. The copy also
    // still has the name and root folder after the account is removed from the store.
    const RemoteAccount chosen = *account;
    connect(alert_, &QMessageBox::buttonClicked, this, [this, out, chosen](QAbstractButton* button) {
        if (button != out)
            return;
        // The account and its folder go before the notice is sent, so a listener that reads the
        // accounts in response no longer finds this one.
        RemoteAccounts::remove(chosen);
        FolderLibrary::remove(chosen.root());
        // The overview asks the drives again; the home screen drops the drive.
        Q_EMIT EventHub::shared().drivesChanged();
        if (onSignedOut)
            onSignedOut();
        Toast::show(L::t(QStringLiteral("Signed out of %1 on this Mac."), QStringLiteral("سُجِّل الخروج من %1 على هذا الماك.")).arg(chosen.name()),
            QStringLiteral("checkmark.circle.fill"), this);
        // Queued, so it merges with any fill that the notice above has already asked for.
        scheduleFill();
    });
    alert_->open();
}

void StorageWindow::signInAgain(const QString& accountID)
{
    const std::optional<RemoteAccount> account = RemoteAccounts::accountWithID(accountID);
    if (account && onSignIn)
        onSignIn(account->provider);
}

void StorageWindow::connectPressed(QWidget* anchor)
{
    if (onConnect)
        onConnect(anchor);
}

void StorageWindow::connectVault()
{
    if (macs_.connectVault)
        macs_.connectVault(this);
}

void StorageWindow::removeMac(const QString& macID)
{
    // An empty id is refused before the search, where it could otherwise match a machine that was
    // reported without one.
    if (macID.isEmpty() || !macs_.others)
        return;
    // Asked again at the press, since the machine may have gone since its tile was made. This is a
    // local copy, so the entry found stays valid for the message below even after the sync has
    // dropped the machine.
    const std::vector<OtherMac> others = macs_.others();
    const auto found = std::find_if(others.begin(), others.end(), [&](const OtherMac& mac) { return mac.id == macID; });
    if (found == others.end())
        return;
    if (macs_.remove)
        macs_.remove(macID);
    Toast::show(found->name + QStringLiteral(" won't show here until it syncs again."), QStringLiteral("laptopcomputer"), this);
    scheduleFill();
}

void StorageWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The event comes both when the window gains the focus and when it loses it; only gaining it
    // goes further.
    if (event->type() != QEvent::ActivationChange || !isActiveWindow())
        return;
    // Back with the access granted after a count without it: count again, and
    // the count's notices refill the window.
    const auto& hasAccess = overview_.sources().mac.fullDiskAccess;
    // All four must hold: the saved count lacked access, the access can be asked about, it is
    // granted now, and no count is running. The last keeps a quick switch away and back from
    // starting a second count.
    if (countRanWithoutAccess() && hasAccess && hasAccess() && !overview_.counting()) {
        overview_.start(true);
        return;
    }
    // Otherwise the content is made afresh, because the ages in it, such as when the count was
    // last updated, are worked out from the clock at the time of the fill.
    scheduleFill();
}

void StorageWindow::keyPressEvent(QKeyEvent* event)
{
    // Escape does the same as the Done button and is not passed on. Every other key takes the
    // usual route through the base class.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
