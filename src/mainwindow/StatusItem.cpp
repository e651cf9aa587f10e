/*
 * Keeps an icon in the system tray while folders are being watched, with a menu that lists them
 * and offers to open the app, undo the last batch, show the activity or quit. Each refresh asks
 * for the current folders and either removes the icon or refills the menu. The constructor does
 * not refresh, so the icon first appears after a refresh from outside or a foldersChanged signal.
 */
#include "mainwindow/StatusItem.h"

#include "core/AppConfig.h"
#include "core/EventHub.h"
#include "core/L.h"
#include "design/VK.h"
#include "design/VKToast.h"
#include "design/VKType.h"
#include "moves/ActivityHistory.h"
#include "moves/Journal.h"
#include "moves/Mover.h"

#include <QApplication>
#include <QFileInfo>
#include <QMenu>
#include <QSystemTrayIcon>

StatusItem::StatusItem(Journal journal, QObject* parent)
    : QObject(parent)
    , journal_(std::move(journal))
    , menu_(std::make_unique<QMenu>())
{
    // With this default a refresh before the real source is set finds no folders and shows no
    // icon.
    watching = [] { return QStringList(); };
    trayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    // Queued, so the menu is rebuilt from the event loop and not in the middle of the emitter's
    // work.
    connect(&EventHub::shared(), &EventHub::foldersChanged, this, &StatusItem::refresh, Qt::QueuedConnection);
}

// As a child the icon would be deleted only by the QObject base, after menu_ is gone; deleting it
// here takes it away while its menu still exists.
StatusItem::~StatusItem() { delete icon_; }

void StatusItem::refresh()
{
    QStringList folders = watching();
    // Sorted by full path though only names are shown: /a/Zoo comes before /b/Apples.
    folders.sort();
    if (folders.isEmpty() || !trayAvailable()) {
        delete icon_;
        // Null tells the next refresh to build a new icon, and makes the destructor's delete
        // harmless.
        icon_ = nullptr;
        menu_->clear();
        return;
    }
    const QString app = AppConfig::appName();
    if (!icon_) {
        icon_ = new QSystemTrayIcon(this);
        if (const auto symbol = VKSymbol::image(QStringLiteral("sparkles.rectangle.stack"), 18, QFont::Normal, app))
            icon_->setIcon(QIcon(symbol->pixmap(VK::text())));
        else
            icon_->setIcon(QApplication::windowIcon());
        icon_->setToolTip(app);
        icon_->setContextMenu(menu_.get());
    }
    // Clearing deletes the menu's own actions along with their connections, so repeated refreshes
    // do not pile up entries.
    menu_->clear();
    const qint64 count = folders.size();
    menu_->addAction(L::t(QStringLiteral("Watching ") + (count == 1 ? QStringLiteral("1 folder") : L::n(count) + QStringLiteral(" folders")),
                         QStringLiteral("يراقب ") + L::folders(count, L::Case::accusative)))
        ->setEnabled(false);
    for (const QString& folder : folders)
        menu_->addAction(QStringLiteral("   ") + QFileInfo(folder).fileName())->setEnabled(false);
    menu_->addSeparator();
    connect(menu_->addAction(L::t(QStringLiteral("Open ") + app, QStringLiteral("افتح ") + app)), &QAction::triggered, this, [this] {
        if (openWindow)
            openWindow();
    });
    connect(menu_->addAction(L::t(QStringLiteral("Undo Last Zuro"), QStringLiteral("تراجع عن آخر ترتيب"))), &QAction::triggered, this,
        &StatusItem::undoLast);
    QAction* activity = menu_->addAction(QStringLiteral("Activity…"));
    // Greyed out according to the callback at this moment; one set later enables the entry at the
    // next refresh.
    activity->setEnabled(bool(showActivity));
    connect(activity, &QAction::triggered, this, [this] {
        if (showActivity)
            showActivity();
    });
    menu_->addSeparator();
    connect(menu_->addAction(L::t(QStringLiteral("Quit ") + app, QStringLiteral("أنهِ ") + app)), &QAction::triggered, qApp,
        &QApplication::quit);
    icon_->show();
}

void StatusItem::undoLast()
{
    const auto batch = journal_.lastUndoable();
    // With nothing left to undo, the click ends without a toast.
    if (!batch)
        return;
    const Mover::UndoResult result = Mover::undo(journal_, *batch);
    QStringList back;
    for (const auto& [from, to] : result.restored)
        back << to;
    // Files put back must not be sorted again at once by a watched folder's rule.
    Q_EMIT EventHub::shared().filesPutBack(back);
    // Counts what really came back: if 3 of 5 files were restored, the words are made for 3.
    const qint64 restored = qint64(result.restored.size());
    const QString text = ActivityHistory::putBackWords(restored);
    Q_EMIT toast(text, QStringLiteral("arrow.uturn.backward.circle.fill"));
    VKToast::showOver(text, QStringLiteral("arrow.uturn.backward.circle.fill"));
}
