/*
 * Builds the fixed-size settings window and keeps its sidebar and its stack of pages in step. Both
 * are filled by addPage(), so a page and its row share one index, and a click on the row leads to
 * showTab() with that index. The constructor fills in missing hooks before any page is made, then
 * builds the sidebar, then adds the pages in their numbered order. showWindow() can be called
 * again and again on the same window: it refreshes the history and the rules and brings the window
 * to the front.
 */
#include "settings/SettingsWindowController.h"

#include "core/AppConfig.h"
#include "core/L.h"
#include "design/FlatArea.h"
#include "design/VKAlert.h"
#include "design/VKLabel.h"
#include "design/VKMotion.h"
#include "design/VKRow.h"
#include "design/VKType.h"
#include "settings/AccountPage.h"
#include "settings/GeneralPage.h"
#include "settings/HistoryPage.h"
#include "settings/ProjectsPage.h"
#include "settings/RulesPage.h"
#include "settings/WatchedPage.h"

#include <QApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QScreen>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QVBoxLayout>

// The hooks argument is moved from in the initialiser list, so the pages are given hooks_, which
// also has the defaults filled in.
SettingsWindowController::SettingsWindowController(Stores stores, AccountLink& account, SettingsHooks hooks, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , hooks_(withDefaults(std::move(hooks)))
    , tabs_(new QStackedWidget)
{
    setObjectName(QStringLiteral("settingsWindow"));
    const QString app = AppConfig::appName();
    setWindowTitle(L::t(app + QStringLiteral(" Settings"), QStringLiteral("إعدادات ") + app));
    setFixedSize(windowSize);
    VKWindow::style(this);

    // The pages start without a parent; the stack takes ownership when addPage() hands them over.
    general_ = new GeneralPage(hooks_, stores.background);
    projects_ = new ProjectsPage(stores.projects);
    rules_ = new RulesPage(stores.support);
    watched_ = new WatchedPage(stores.support, hooks_);
    history_ = new HistoryPage(stores.support, stores.moves, stores.background);
    account_ = new AccountPage(account, hooks_);

    auto* content = new FlatArea(VK::panel(), {}, this);
    auto* whole = new QVBoxLayout(this);
    whole->setContentsMargins(0, 0, 0, 0);
    whole->addWidget(content);

    auto* below = new QHBoxLayout;
    below->setContentsMargins(0, 0, 0, 0);
    below->setSpacing(0);
    // sidebar() sets sideStack_, which addPage() needs, so it has to run before the first page is
    // added.
    below->addWidget(sidebar());
    auto* pageArea = new QVBoxLayout;
    pageArea->setContentsMargins(8, 8, 8, 8);
    pageArea->addWidget(tabs_);
    below->addLayout(pageArea, 1);

    auto* frame = new QVBoxLayout(content);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(0);
    frame->addWidget(header());
    frame->addLayout(below, 1);

    // The order of these calls gives the page numbers. showTab() counts on Rules being 2, and
    // pageCount has to match the number of calls.
    addPage(general_, QStringLiteral("gearshape"), L::t(QStringLiteral("General"), QStringLiteral("عام")));
    addPage(projects_, QStringLiteral("briefcase"), L::t(QStringLiteral("Projects"), QStringLiteral("المشاريع")));
    addPage(rules_, QStringLiteral("list.bullet.rectangle"), L::t(QStringLiteral("Rules"), QStringLiteral("القواعد")));
    addPage(watched_, QStringLiteral("eye"), L::t(QStringLiteral("Watched Folders"), QStringLiteral("المجلدات المراقبة")));
    addPage(history_, QStringLiteral("clock.arrow.circlepath"), L::t(QStringLiteral("History"), QStringLiteral("السجل")));
    addPage(account_, QStringLiteral("person.crop.circle"), L::t(QStringLiteral("Varnok Account"), QStringLiteral("حساب Varnok")));
    // The stack makes its first page current by itself, so just the row's mark is left to set.
    sideRows_.first()->setSelected(true);
}

// Fills four hooks when they are empty and leaves the rest as they came, so code that calls one of
// the others has to test it first.
SettingsHooks SettingsWindowController::withDefaults(SettingsHooks hooks)
{
    if (!hooks.modelAvailability)
        hooks.modelAvailability = [] { return SmartNamer::availability(); };
    if (!hooks.chooseFolder) {
        hooks.chooseFolder = [](QWidget* over) -> std::optional<QString> {
            QFileDialog dialog(over);
            dialog.setFileMode(QFileDialog::Directory);
            dialog.setOption(QFileDialog::ShowDirsOnly);
            dialog.setLabelText(QFileDialog::Accept, L::t(QStringLiteral("Watch"), QStringLiteral("راقب")));
            // Cancelling and accepting with nothing selected both come back as no folder.
            if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
                return std::nullopt;
            return dialog.selectedFiles().first();
        };
    }
    if (!hooks.alert) {
        hooks.alert = [](QWidget* over, const QString& title, const QString& message) {
            QMessageBox* box = VKAlert::make(title, message, L::t(QStringLiteral("OK"), QStringLiteral("حسنًا")), std::nullopt,
                false, VKTone::warn);
            VKAlert::attach(box, over);
            // open() returns at once, so the caller carries on while the alert is still on screen.
            box->open();
        };
    }
    if (!hooks.downloads)
        hooks.downloads = [] { return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation); };
    return hooks;
}

QWidget* SettingsWindowController::header()
{
    auto* strip = new FlatArea(VK::panel(), {FlatArea::Edge::bottom});
    strip->setFixedHeight(int(VKWindow::toolbarHeight));
    auto* row = new QHBoxLayout(strip);
    // The desktop draws the title bar above: no room is kept for its buttons.
    row->setContentsMargins(20, 0, 20, 0);
    row->setSpacing(8);
    row->addWidget(new VKAppHeader(AppConfig::appName(), std::nullopt, 20), 0, Qt::AlignVCenter);
    row->addWidget(new VKText(L::t(QStringLiteral("Settings"), QStringLiteral("الإعدادات")), VKType::label(), VK::text3()), 0,
        Qt::AlignVCenter);
    row->addStretch(1);
    return strip;
}

QWidget* SettingsWindowController::sidebar()
{
    auto* side = new FlatArea(VK::sunken(), {FlatArea::Edge::trailing});
    side->setFixedWidth(int(VKLayout::sidebarWidth));
    auto* rows = new QVBoxLayout(side);
    rows->setContentsMargins(int(VKSpace::s), int(VKSpace::m), int(VKSpace::s), int(VKSpace::m));
    rows->setSpacing(2);
    // This stretch stays the last item and pushes the rows to the top; addPage() inserts above it.
    rows->addStretch(1);
    sideStack_ = side;
    return side;
}

void SettingsWindowController::addPage(QWidget* page, const QString& symbol, const QString& title)
{
    // Read before addWidget(), when the count equals the index the new page is about to get.
    const int index = tabs_->count();
    page->setAccessibleName(title);
    tabs_->addWidget(page);
    auto* row = new VKRow(symbol, title, std::nullopt, std::nullopt, std::nullopt);
    row->setObjectName(QStringLiteral("sideRow%1").arg(index));
    row->setAccessibleName(title);
    row->setToolTip(title);
    row->tag = index;
    // The click handler holds a guarded pointer, so a click that comes after the window is gone
    // does nothing.
    QPointer<SettingsWindowController> self(this);
    row->onClick = [self, index] {
        if (self)
            self->showTab(index);
    };
    auto* rows = static_cast<QVBoxLayout*>(sideStack_->layout());
    // Inserts just above the closing stretch: with three rows in place the count is 4, and the new
    // row goes in at position 3.
    rows->insertWidget(rows->count() - 1, row);
    sideRows_.append(row);
}

void SettingsWindowController::showWindow()
{
    history_->refreshHistory();
    // Rules that arrived from elsewhere while the window was closed show now.
    rules_->takeInStored();
    // Centred the first time; afterwards it opens where the person left it.
    if (!placed_) {
        placed_ = true;
        // The available area leaves out the desktop's panels. Subtracting the window's own middle
        // turns the screen's centre into a top left corner: for an area of 1920 by 1080 at the
        // origin, (959, 539) - (431, 289) = (528, 250).
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    }
    show();
    // show() does nothing for a window that is already open, so these two calls bring it forward
    // from behind others.
    raise();
    activateWindow();
}

void SettingsWindowController::showTab(int index)
{
    // A number such as -1 or 6 returns before the stack or the rows are touched, so the two can't
    // disagree.
    if (index < 0 || index >= pageCount)
        return;
    tabs_->setCurrentIndex(index);
    for (int i = 0; i < sideRows_.size(); ++i)
        sideRows_[i]->setSelected(i == index);
    // Page 2 is Rules, by the order in the constructor. Its list is read again on each visit, even
    // when the page was already current.
    if (index == 2)
        rules_->takeInStored();
    // A page chosen while the window is hidden is switched without the entrance movement.
    if (QWidget* page = tabs_->currentWidget(); page && isVisible())
        VKMotion::enter(page, 0, -6);
}

int SettingsWindowController::currentTab() const { return tabs_->currentIndex(); }
