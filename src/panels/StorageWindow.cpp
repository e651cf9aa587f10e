/*
 * Builds the window's fixed frame once and redraws everything inside its scroll area from the
 * state of the moment. The constructor makes the top strip, the scrolling stack and the footer;
 * fill() then empties the stack and makes new tiles from the saved count, the drive states and the
 * other machines. Tiles are never updated in place, so a change is shown by filling again. Change
 * notices pass through scheduleFill(), which folds a burst into one queued fill, while present()
 * fills directly before showing. fill() writes to the stamp, the refresh button and the stack, so
 * build() has to come first.
 */
#include "panels/StorageWindow.h"

#include "core/AppConfig.h"
#include "core/Clock.h"
#include "core/EventHub.h"
#include "core/L.h"
#include "design/FlatArea.h"
#include "design/FlippedView.h"
#include "design/VKButton.h"
#include "design/VKLabel.h"
#include "design/VKOverlayScroller.h"
#include "design/VKRow.h"
#include "design/VKType.h"
#include "cloud/ProviderLogo.h"
#include "panels/AddFolderCard.h"
#include "panels/StorageCards.h"
#include "panels/StorageUI.h"
#include "panels/Toast.h"
#include "planning/HomeFolders.h"
#include "storage/StorageNames.h"
#include "storage/StorageOverview.h"

#include <QBoxLayout>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>

namespace {

constexpr int afterText = int(VKSpace::s);
constexpr int afterView = int(VKSpace::m);

// A picture of a symbol in the ink of the appearance it is shown in.
QLabel* symbolView(const QString& name, const QString& tip)
{
    QLabel* view = StorageUI::icon(QIcon(), tip);
    // The symbol is tinted into a finished pixmap, so a new ink needs a new pixmap. The painting
    // is therefore a closure, run once here and also handed to VK::follow with the label as its
    // owner.
    const auto paint = [view, name] {
        VK::Drawing drawing(view);
        // Without an image for the name the label keeps its empty pixmap, but also its fixed size
        // and tooltip, so the row beside it keeps its shape.
        if (const auto image = VKSymbol::image(name, 24))
            view->setPixmap(image->pixmap(VK::text2().resolved(), view->devicePixelRatioF()));
        // The symbol is asked for at 24 points in a 28-point label, so centring leaves 2 points on
        // each side.
        view->setAlignment(Qt::AlignCenter);
    };
    paint();
    VK::follow(view, paint);
    return view;
}

} // namespace

StorageWindow::StorageWindow(StorageOverview& overview, QWidget* parent)
    : QWidget(parent, Qt::Window), overview_(overview)
{
    build();
    // Queued, so the notice is handled from the event loop and not inside whatever code emitted
    // it. A notice sent in the middle of a fill can't start another one on top of it.
    connect(&EventHub::shared(), &EventHub::storageChanged, this, &StorageWindow::scheduleFill, Qt::QueuedConnection);
}

// The window holds the overview by reference and is never deleted, so the overview given to the
// first call must last until the program ends. One passed to a later call is ignored.
StorageWindow& StorageWindow::shared(StorageOverview& overview)
{
    // Lives as long as the program; closing it only hides it.
    static StorageWindow* window = new StorageWindow(overview);
    return *window;
}

void StorageWindow::build()
{
    setWindowTitle(L::t(QStringLiteral("Storage"), QStringLiteral("التخزين")));
    resize(860, 760);
    setMinimumSize(640, 480);
    VKWindow::style(this);

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(topStrip());

    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, which is what makes the wrapping labels wrap. The
    // horizontal bar is off, so anything wider than the viewport could not be scrolled to.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    content_ = new FlippedView;
    content_->setAutoFillBackground(false);
    stack_ = new QVBoxLayout(content_);
    // No spacing of the layout's own: add() puts a gap of a chosen size after each view, and a
    // common spacing would be added on top of it.
    stack_->setSpacing(0);
    const int xl = int(VKSpace::xl);
    stack_->setContentsMargins(xl, xl, xl, xl);
    stack_->setAlignment(Qt::AlignTop);
    scroll->setWidget(content_);
    VKOverlayScroller::install(scroll);
    // The strip and the footer have fixed heights, so the scroll area takes all the height the
    // window gains or loses.
    page->addWidget(scroll, 1);
    page->addWidget(footer());
}

QWidget* StorageWindow::topStrip()
{
    auto* strip = new FlatArea(VK::panel(), {FlatArea::Edge::bottom});
    strip->setFixedHeight(int(VKWindow::toolbarHeight));
    auto* row = new QHBoxLayout(strip);
    row->setSpacing(8);
    // The desktop draws the title bar and its buttons above the strip.
    row->setContentsMargins(int(VKSpace::l), 0, 10, 0);
    row->addWidget(new VKAppHeader(AppConfig::appName()), 0, Qt::AlignVCenter);
    row->addWidget(StorageUI::label(L::t(QStringLiteral("Storage"), QStringLiteral("التخزين")), VKType::label(), VK::text3()), 0,
        Qt::AlignVCenter);
    row->addStretch(1);
    // Kept as a member because the strip is not rebuilt: fill() changes this text in place, and it
    // stays empty as long as no count is saved.
    stamp_ = StorageUI::label(QString(), VKType::number(11, QFont::Normal), VK::text3());
    row->addWidget(stamp_, 0, Qt::AlignVCenter);
    refresh_ = new VKButton(L::t(QStringLiteral("Refresh"), QStringLiteral("تحديث")), VKButton::Kind::secondary,
        VKButton::Size::small, QStringLiteral("arrow.clockwise"));
    refresh_->setToolTip(L::t(QStringLiteral("Count this Mac's storage again, and ask your drives how full they are"),
        QStringLiteral("احسب تخزين هذا الماك من جديد، واسأل أقراصك عن مدى امتلائها")));
    connect(refresh_, &VKButton::clicked, this, &StorageWindow::refreshNow);
    row->addWidget(refresh_, 0, Qt::AlignVCenter);
    return strip;
}

QWidget* StorageWindow::footer()
{
    auto* bar = new FlatArea(VK::panel(), {FlatArea::Edge::top});
    bar->setFixedHeight(56);
    auto* row = new QHBoxLayout(bar);
    row->setSpacing(8);
    row->setContentsMargins(int(VKSpace::xl), 0, int(VKSpace::l), 0);
    row->addWidget(StorageUI::label(L::t(QStringLiteral("Counted on this Mac. Nothing is uploaded, and nothing here moves a file."),
                                        QStringLiteral("يُحسب على هذا الماك. لا يُرفع شيء، ولا شيء هنا ينقل ملفًا.")),
                       VKType::small(), VK::text3()),
        1, Qt::AlignVCenter);
    const QString title = L::t(QStringLiteral("Done"), QStringLiteral("تم"));
    auto* done = new VKButton(title, VKButton::Kind::secondary, VKButton::Size::regular);
    done->setAccessibleName(title);
    done->setToolTip(L::t(QStringLiteral("Close Storage (Esc)"), QStringLiteral("أغلق التخزين (Esc)")));
    connect(done, &VKButton::clicked, this, &QWidget::close);
    row->addWidget(done, 0, Qt::AlignVCenter);
    return bar;
}

// The callbacks are replaced as a set and asked again in every fill. Later news about the machines
// therefore needs only macsChanged(), not a new set.
void StorageWindow::setOtherMacs(OtherMacs macs)
{
    macs_ = std::move(macs);
    scheduleFill();
}

void StorageWindow::macsChanged() { scheduleFill(); }

void StorageWindow::scheduleFill()
{
    // A burst of change notices makes one fill.
    if (fillQueued_)
        return;
    fillQueued_ = true;
    // With three notices in one turn, the first sets the flag and posts this call and the other
    // two return early, so one fill runs. The window is the call's context: if it is destroyed
    // first, the call is dropped.
    QMetaObject::invokeMethod(this, [this] {
        // Cleared before filling, so a change that arrives while fill() runs queues one more fill.
        // Cleared afterwards, that change would be lost.
        fillQueued_ = false;
        fill();
    }, Qt::QueuedConnection);
}

void StorageWindow::present()
{
    // Started before fill(), so the fill reads the state this leaves behind, counting() included.
    // Opening passes false where refreshNow() passes true.
    overview_.start(false);
    if (macs_.syncNow)
        macs_.syncNow();
    fill();
    // Only a hidden window is placed; one already on screen stays where the user put it.
    if (!isVisible()) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect room = screen->availableGeometry();
            // The resize comes first because the next line centres by the new rect(). In a 1440 by
            // 900 room at the origin, the 860 by 760 window keeps its size and lands at 290, 70:
            // the centres 719, 449 less 429, 379. A smaller room shrinks the window, though not
            // below its minimum size.
            resize(size().boundedTo(room.size()));
            move(room.center() - rect().center());
        }
    }
    show();
    // For a window that is already visible show() does nothing, so it is brought to the front and
    // given the keyboard separately.
    raise();
    activateWindow();
}

// The stack also holds the gaps from add() and the final stretch. Those items have no widget and
// are passed over, so the list has the views alone, from top to bottom.
QList<QWidget*> StorageWindow::shownViews() const
{
    QList<QWidget*> views;
    for (int i = 0; i < stack_->count(); ++i)
        if (QWidget* view = stack_->itemAt(i)->widget())
            views.push_back(view);
    return views;
}

void StorageWindow::add(QWidget* view, int after)
{
    stack_->addWidget(view);
    stack_->addSpacing(after);
    // Shown with the content at once, not on the next turn of the event loop.
    view->show();
}

void StorageWindow::fill()
{
    ++fills_;
    // A pressed button may be among the old views: each goes once its event is over.
    while (QLayoutItem* item = stack_->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            // deleteLater() leaves the old view alive until control is back in the event loop.
            // Hidden now, it doesn't show among the new tiles in the meantime.
            old->hide();
            old->deleteLater();
        }
        // takeAt() hands the item over to the caller, and deleting an item doesn't delete its
        // widget, so the two are disposed of separately. Gaps and the stretch have no widget and
        // end here.
        delete item;
    }
    // The card it pointed to is among the views just given up. It is cleared until the new card is
    // made further down.
    connect_ = nullptr;

    // The button sits in the strip, outside the stack, and lives through every fill. Both branches
    // therefore set title and enabled state, or the state of an earlier fill would stick.
    if (overview_.counting()) {
        refresh_->setTitle(QStringLiteral("Counting…"));
        refresh_->setEnabled(false);
    } else {
        refresh_->setTitle(L::t(QStringLiteral("Refresh"), QStringLiteral("تحديث")));
        refresh_->setEnabled(true);
    }
    refresh_->setAccessibleName(overview_.counting() ? QStringLiteral("Counting…") : L::t(QStringLiteral("Refresh"), QStringLiteral("تحديث")));
    const std::optional<StorageCache>& saved = overview_.saved();
    stamp_->setText(saved ? StorageCards::updatedText(saved->updated, Clock::shared().now()) : QString());

    add(StorageUI::label(L::t(QStringLiteral("Storage"), QStringLiteral("التخزين")), VKType::page(), VK::text()), int(VKSpace::xs));
    add(StorageUI::label(L::t(QStringLiteral("What takes room on this Mac, your other Macs, drives plugged in, and the drives "
                                             "you've connected. Click a part to show it in Finder."),
                             QStringLiteral("ما يشغل المساحة على هذا الماك، وأجهزة الماك الأخرى لديك، والأقراص الموصولة، "
                                            "والأقراص التي ربطتها. انقر جزءًا لإظهاره في Finder.")),
            VKType::body(), VK::text2(), 3),
        int(VKSpace::l));
    add(StorageUI::overline(L::t(QStringLiteral("THIS MAC"), QStringLiteral("هذا الماك"))), afterText);
    add(macTile(), afterView);
    // The first view is the section's heading, so it gets the small gap that follows text, and the
    // tiles after it get the wider one. macsSection() has to keep the heading first.
    const QList<QWidget*> macs = macsSection();
    for (qsizetype i = 0; i < macs.size(); ++i)
        add(macs[i], i == 0 ? afterText : afterView);
    // Without other volumes the heading is left out too. The section of linked drives below always
    // appears, since it ends with the card for connecting one.
    if (saved && !saved->others.empty()) {
        add(StorageUI::overline(L::t(QStringLiteral("OTHER DRIVES"), QStringLiteral("أقراص أخرى"))), afterText);
        QList<QWidget*> volumes;
        for (const StoragePlace& place : saved->others)
            volumes.push_back(volumeTile(place));
        for (QWidget* row : StorageCards::paired(volumes))
            add(row, afterView);
    }
    add(StorageUI::overline(L::t(QStringLiteral("YOUR DRIVES"), QStringLiteral("أقراصك"))), afterText);
    // The source of accounts is optional. Unset, it counts as no linked drives, and the card below
    // then asks for a first drive instead of another.
    const std::vector<RemoteAccount> accounts = overview_.sources().accounts ? overview_.sources().accounts() : std::vector<RemoteAccount>();
    for (const RemoteAccount& account : accounts)
        add(driveTile(account), afterView);
    connect_ = new AddFolderCard(accounts.empty() ? L::t(QStringLiteral("Connect a drive"), QStringLiteral("اربط قرصًا"))
                                                  : L::t(QStringLiteral("Connect another drive"), QStringLiteral("اربط قرصًا آخر")),
        L::t(QStringLiteral("Google Drive, OneDrive or Dropbox. You sign in in your browser; nothing is downloaded."),
            QStringLiteral("قرص Google Drive أو OneDrive أو Dropbox. تسجّل الدخول في متصفحك، ولا يُنزَّل شيء.")),
        QStringLiteral("link"));
    connect_->setToolTip(connect_->title());
    connect_->setAccessibleName(connect_->title());
    // The card itself is the anchor given to onConnect. The next fill deletes it, so whoever
    // receives it must not hold on to the bare pointer.
    connect(connect_, &AddFolderCard::clicked, this, [this] { connectPressed(connect_); });
    add(connect_, afterView);
    // Room the window has beyond its cards stays below them: a card is as
    // tall as its content, however few cards there are.
    stack_->addStretch(1);
}

// True only when a count of this computer is saved and that count ran without access. Before the
// first count it is false, so neither accessAction() nor changeEvent() asks for a recount then.
bool StorageWindow::countRanWithoutAccess() const
{
    const std::optional<StorageCache>& saved = overview_.saved();
    return saved && saved->mac && !saved->access;
}

// Gives the computer's tile one of three things: nothing, a line saying that the count runs again,
// or the button that explains how to grant access.
QWidget* StorageWindow::accessAction()
{
    // Only a count that ran without access has something to add; a folder that
    // is merely unreadable is not a matter of access, and is not counted again.
    if (!countRanWithoutAccess())
        return nullptr;
    // The saved flag tells how things stood when the count ran; this asks how they stand now.
    // Saved without access but granted now means the figures are out of date and a recount is due.
    const auto& hasAccess = overview_.sources().mac.fullDiskAccess;
    if (hasAccess && hasAccess()) {
        // This runs inside fill(), which still reads the saved count through a reference. The
        // start is queued so that the overview doesn't change under it, and it is skipped while a
        // count is already running.
        if (!overview_.counting())
            QMetaObject::invokeMethod(this, [this] { overview_.start(true); }, Qt::QueuedConnection);
        return StorageUI::label(L::t(QStringLiteral("Full Disk Access added. Counting again…"),
                                    QStringLiteral("أُضيف الوصول الكامل إلى القرص. جارٍ الحساب من جديد…")),
            VKType::label(), VK::ok());
    }
    const QString title = L::t(QStringLiteral("Allow Full Disk Access"), QStringLiteral("اسمح بالوصول الكامل إلى القرص"));
    auto* button = new VKButton(title, VKButton::Kind::secondary, VKButton::Size::small, QStringLiteral("lock.open"));
    button->setAccessibleName(title);
    button->setToolTip(L::t(QStringLiteral("See how to let %1 read every folder, so nothing shows as Not readable"),
        QStringLiteral("اعرف كيف تسمح لـ%1 بقراءة كل مجلد، حتى لا يظهر شيء على أنه غير مقروء")).arg(AppConfig::appName()));
    connect(button, &VKButton::clicked, this, &StorageWindow::allowAccess);
    return button;
}

// A saved count is shown even while a new one runs, so the figures stay readable during a refresh.
// The pulsing dots appear only when there is nothing saved to show.
QWidget* StorageWindow::macTile()
{
    const std::optional<StorageCache>& saved = overview_.saved();
    if (saved && saved->mac) {
        // The theme's computer, in the ink of the other symbols.
        QWidget* icon = symbolView(QStringLiteral("desktopcomputer"), StorageNames::thisComputer());
        return StorageCards::tile(
            StorageCards::block(StorageNames::relabel(*saved->mac), icon, accessAction(), overview_.sources().reveal, 3, {}));
    }
    auto* row = new QWidget;
    auto* across = new QHBoxLayout(row);
    across->setContentsMargins(0, 0, 0, 0);
    across->setSpacing(int(VKSpace::m));
    across->addWidget(new LoadingDots, 0, Qt::AlignVCenter);
    // A label of more than one line ignores its own preferred width, so the stretch of 1 is what
    // gives it the rest of the row beside the dots.
    across->addWidget(StorageUI::label(L::t(QStringLiteral("Counting this Mac's folders. It runs quietly in the background and takes a minute or two."),
                                           QStringLiteral("جارٍ حساب مجلدات هذا الماك. يعمل بهدوء في الخلفية ويستغرق دقيقة أو دقيقتين.")),
                          VKType::body(), VK::text2(), 2),
        1);
    return StorageCards::tile(row);
}

QWidget* StorageWindow::volumeTile(const StoragePlace& saved)
{
    const StoragePlace place = StorageNames::relabel(saved);
    // A network volume is recognised by its detail text alone, compared after relabel(). The text
    // in the place and the one networkDrive() returns must stay equal, or the volume gets the
    // external drive's symbol, as does one without any detail.
    const bool network = place.detail == StorageNames::networkDrive();
    QWidget* icon = symbolView(network ? QStringLiteral("server.rack") : QStringLiteral("externaldrive"), place.name);
    return StorageCards::tile(StorageCards::block(place, icon, nullptr, overview_.sources().reveal, 2, {}));
}

// The button carries the account's id, not the account: the action looks the account up again when
// pressed, so it copes with one that has gone since the fill. The kind comes as an int because the
// header only forward-declares VKButton, and it is cast back here. The id is also the object name,
// so all the buttons of one account share it.
VKButton* StorageWindow::accountButton(const QString& title, int kind, const QString& symbol, const QString& tip, const QString& id,
    void (StorageWindow::*action)(const QString&))
{
    auto* button = new VKButton(title, VKButton::Kind(kind), VKButton::Size::small, symbol);
    button->setAccessibleName(title);
    button->setToolTip(tip);
    button->setObjectName(id);
    connect(button, &VKButton::clicked, this, [this, action, id] { (this->*action)(id); });
    return button;
}

QWidget* StorageWindow::driveTile(const RemoteAccount& account)
{
    const auto found = overview_.drives().find(account.id);
    // An account the overview has no entry for yet gets a default state, so a newly linked drive
    // has a tile from the first fill.
    const StorageOverview::DriveState state = found == overview_.drives().end() ? StorageOverview::DriveState() : found->second;
    const QString name = account.name();
    QWidget* icon = StorageUI::icon(ProviderLogos::image(account.provider.logo()), name);

    VKButton* browse = accountButton(L::t(QStringLiteral("Browse"), QStringLiteral("تصفّح")), int(VKButton::Kind::secondary),
        QStringLiteral("folder"),
        L::t(QStringLiteral("See every folder in %1, preview files and lock copies in your Cofra. Nothing on the drive changes."),
            QStringLiteral("شاهد كل مجلد في %1، واعرض الملفات واقفل نسخًا في Cofra. لا يتغير شيء على القرص."))
            .arg(name),
        account.id, &StorageWindow::browsePressed);
    // The drive browser is not part of the program yet.
    browse->setEnabled(bool(openBrowser));
    VKButton* tidy = accountButton(L::t(QStringLiteral("Tidy"), QStringLiteral("رتّب")), int(VKButton::Kind::quiet),
        QStringLiteral("sparkles"),
        L::t(QStringLiteral("Zuro the loose files at the top of %1, the way any folder is sorted"),
            QStringLiteral("رتّب الملفات المتناثرة في أعلى %1، كما يُرتَّب أي مجلد"))
            .arg(name),
        account.id, &StorageWindow::tidyPressed);
    VKButton* signOut = accountButton(L::t(QStringLiteral("Sign Out"), QStringLiteral("سجّل الخروج")), int(VKButton::Kind::quiet),
        QStringLiteral("rectangle.portrait.and.arrow.right"),
        L::t(QStringLiteral("Forget %1 on this Mac. Nothing in the account changes."),
            QStringLiteral("انسَ %1 على هذا الماك. لا يتغير شيء في الحساب."))
            .arg(account.label),
        account.id, &StorageWindow::signOutPressed);
    QList<QWidget*> buttons {browse, tidy, signOut};

    // Both are needed, the kind and the place. A state marked as shown but without a place falls
    // through to the plain card below and reads as still being asked, because only a failure has
    // its own wording there.
    if (state.kind == StorageOverview::DriveState::Kind::shown && state.place)
        return StorageCards::tile(StorageCards::block(*state.place, icon, nullptr, {}, 3, buttons));

    const bool failed = state.kind == StorageOverview::DriveState::Kind::failed;
    auto* column = new QWidget;
    auto* down = new QVBoxLayout(column);
    down->setContentsMargins(0, 0, 0, 0);
    down->setSpacing(10);
    auto* header = new QHBoxLayout;
    header->setSpacing(int(VKSpace::m));
    header->addWidget(icon, 0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(StorageUI::label(name, VKType::bodyStrong(), VK::text()));
    titles->addWidget(StorageUI::label(account.label, VKType::small(), VK::text2()));
    header->addLayout(titles, 1);
    down->addLayout(header);
    const QString status = failed ? L::t(QStringLiteral("Couldn't see how full it is. %1"), QStringLiteral("تعذّر معرفة مدى امتلائه. %1")).arg(state.failure)
                                  : L::t(QStringLiteral("Asking %1 how full it is…"), QStringLiteral("جارٍ سؤال %1 عن مدى امتلائه…")).arg(name);
    down->addWidget(StorageUI::label(status, VKType::small(), failed ? VK::warn() : VK::text2(), 3));
    // The failure arrives as plain text, so a lost sign-in is recognised by its wording in either
    // language or by the code in brackets. "Request failed (401)" matches, "No connection" does
    // not. Whoever rewords those messages must keep these phrases in step, or the button below
    // stops appearing.
    const bool signedOut = failed
        && (state.failure.contains(QStringLiteral("Sign in again")) || state.failure.contains(QStringLiteral("سجّل الدخول مرة أخرى"))
            || state.failure.contains(QStringLiteral("(401)")));
    // Put first and made primary, since signing in is what gets this drive's figures back. The
    // other three buttons stay, in the same order.
    if (signedOut)
        buttons.prepend(accountButton(L::t(QStringLiteral("Sign In Again"), QStringLiteral("سجّل الدخول مرة أخرى")),
            int(VKButton::Kind::primary), QStringLiteral("arrow.clockwise"),
            L::t(QStringLiteral("Sign in to %1 in your browser again"), QStringLiteral("سجّل الدخول إلى %1 في متصفحك مرة أخرى")).arg(name),
            account.id, &StorageWindow::signInAgain));
    auto* row = new QHBoxLayout;
    row->setSpacing(int(VKSpace::s));
    for (QWidget* button : buttons)
        row->addWidget(button, 0, Qt::AlignVCenter);
    // The stretch takes the spare width, so the buttons keep their natural size at the reading
    // side.
    row->addStretch(1);
    down->addLayout(row);
    return StorageCards::tile(column);
}
