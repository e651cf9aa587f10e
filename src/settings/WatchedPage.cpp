/*
 * Shows the watched folders and lets the person add or remove them. The store holds the list and
 * the page keeps no copy: each change reads the list, edits it and hands the whole of it to
 * apply(), which saves it, tells the rest of the program and rebuilds the rows. Both ways of
 * adding meet in addFolder(), which drops empty paths and folders already listed.
 */
#include "settings/WatchedPage.h"

#include "core/AppConfig.h"
#include "core/L.h"
#include "design/AppAppearance.h"
#include "design/VKButton.h"
#include "design/VKLabel.h"
#include "design/VKType.h"
#include "planning/Scanner.h"
#include "settings/SettingsParts.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace SettingsParts;

namespace {

// One folder, however it was spelled: links resolved, "~" expanded.
QString sameFolderKey(const QString& path)
{
    QString full = path;
    // Just "~" alone or before a slash means the home folder, so "~/Docs" becomes the home path
    // plus "/Docs", while a name such as "~old" is left as it is.
    if (full == QStringLiteral("~") || full.startsWith(QStringLiteral("~/")))
        full = QDir::homePath() + full.mid(1);
    const QFileInfo info(full);
    // canonicalFilePath() is empty for a path that doesn't exist. The cleaned absolute path then
    // stands in, so a listed folder that is currently missing can still be recognised as a
    // duplicate.
    const QString resolved = info.canonicalFilePath();
    return resolved.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : resolved;
}

} // namespace

WatchedPage::WatchedPage(SupportFolder support, const SettingsHooks& hooks, QWidget* parent)
    : QWidget(parent)
    , store_(std::move(support))
    , hooks_(hooks)
    , downloads_(button(L::t(QStringLiteral("Watch Downloads"), QStringLiteral("راقب التنزيلات")),
          L::t(QStringLiteral("Apply your rules to new downloads as they arrive"), QStringLiteral("طبّق قواعدك على التنزيلات الجديدة فور وصولها"))))
    , add_(button(L::t(QStringLiteral("Add folder…"), QStringLiteral("أضف مجلدًا…")),
          L::t(QStringLiteral("Choose a folder whose new files your rules tidy"), QStringLiteral("اختر مجلدًا ترتّب قواعدك ملفاته الجديدة"))))
{
    const QString app = AppConfig::appName();
    QVBoxLayout* stack = column(this);
    stack->addWidget(heading(L::t(QStringLiteral("Watched folders"), QStringLiteral("المجلدات المراقبة"))));
    stack->addWidget(helpLine(L::t(
        QStringLiteral("New files in these folders are sorted by your rules as soon as they finish arriving, while ") + app
            + QStringLiteral(" is open. Each move can be undone from History."),
        QStringLiteral("تُرتَّب الملفات الجديدة في هذه المجلدات بقواعدك فور اكتمال وصولها، ما دام ") + app
            + QStringLiteral(" مفتوحًا. يمكن التراجع عن كل نقل من «السجل»."))));
    const List list = scrolling(280);
    // Has to be set before refreshWatched() at the end, which fills this layout.
    list_ = list.rows;
    stack->addWidget(list.view);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(downloads_);
    buttons->addWidget(add_);
    buttons->addStretch(1);
    stack->addLayout(buttons);
    stack->addWidget(warningLine(L::t(QStringLiteral("Watched folders only use your rules, so add one in Rules first."),
        QStringLiteral("المجلدات المراقبة تستخدم قواعدك فقط، فأضف قاعدة في «القواعد» أولًا."))));
    // Called once the column is complete, as items added afterwards would keep their default
    // alignment.
    alignLeading(stack);
    connect(downloads_, &QAbstractButton::clicked, this, &WatchedPage::watchDownloads);
    connect(add_, &QAbstractButton::clicked, this, &WatchedPage::addWatched);
    refreshWatched();
}

// Shortens a path for display; the store keeps the full one.
QString WatchedPage::abbreviated(const QString& path)
{
    const QString home = QDir::homePath();
    if (path == home)
        return QStringLiteral("~");
    // The slash keeps neighbours apart: with the home /home/me, "/home/me/Docs" becomes "~/Docs",
    // but "/home/media" stays whole.
    if (path.startsWith(home + QLatin1Char('/')))
        return QLatin1Char('~') + path.mid(home.size());
    return path;
}

void WatchedPage::refreshWatched()
{
    // Rows are rebuilt from nothing instead of patched, so the position each one carries matches
    // the stored list again after a removal.
    clear(list_);
    const QStringList folders = store_.watchedFolders();
    if (folders.isEmpty()) {
        // The notice is added as an ordinary row, so the next clear() takes it away with no
        // special case.
        list_->addWidget(helpLine(L::t(QStringLiteral("No folders are watched."), QStringLiteral("لا مجلدات مراقبة."))));
        return;
    }
    for (int i = 0; i < folders.size(); ++i)
        list_->addWidget(row(folders[i], i));
}

QWidget* WatchedPage::row(const QString& path, int position)
{
    auto* line = new QWidget;
    line->setObjectName(QStringLiteral("watchedRow%1").arg(position));
    auto* across = new QHBoxLayout(line);
    across->setContentsMargins(0, 0, 0, 0);
    across->setSpacing(8);
    auto* icon = new QLabel;
    // The fixed size keeps the paths lined up even when the symbol can't be loaded and the label
    // stays blank.
    icon->setFixedSize(20, 20);
    if (const auto symbol = VKSymbol::image(QStringLiteral("folder.fill"), 18))
        icon->setPixmap(symbol->pixmap(VK::accent().resolved(), icon->devicePixelRatioF()));
    across->addWidget(icon, 0, Qt::AlignTop);
    // A long path wraps at any character inside its width instead of widening the row.
    // A path reads left to right in the Arabic window too.
    auto* name = new VKText(L::name(abbreviated(path)), VKType::body(), VK::text());
    name->setObjectName(QStringLiteral("watchedPath"));
    name->setFixedWidth(500);
    Brand::wrapsAll(name, true);
    across->addWidget(name, 0, Qt::AlignVCenter);
    auto* stop = new VKIconButton(QStringLiteral("minus.circle"), L::t(QStringLiteral("Stop watching"), QStringLiteral("أوقف المراقبة")), 26);
    stop->setObjectName(QStringLiteral("stopWatching"));
    stop->setProperty("tag", position);
    // The handler carries the row's position, not its path. Its click ends in a rebuild that
    // removes this very button, which works because clear() defers the deletion until the click is
    // over.
    connect(stop, &QAbstractButton::clicked, this, [this, position] { removeWatched(position); });
    across->addWidget(stop, 0, Qt::AlignTop);
    across->addStretch(1);
    return line;
}

// Called without a test because the settings window fills this hook when it is empty. An empty
// answer is dropped by addFolder().
void WatchedPage::watchDownloads() { addFolder(hooks_.downloads()); }

void WatchedPage::addWatched()
{
    // The picker gives nothing when cancelled; the list and the hooks are then left alone.
    const std::optional<QString> chosen = hooks_.chooseFolder(window());
    if (!chosen || chosen->isEmpty())
        return;
    // Judged where it really is: a link to a system folder is a system folder.
    if (Scanner::isProtected(*chosen)) {
        hooks_.alert(window(), L::t(QStringLiteral("That folder is left alone"), QStringLiteral("هذا المجلد يُترك كما هو")),
            L::t(QStringLiteral("System folders and code projects can't be watched."), QStringLiteral("لا يمكن مراقبة مجلدات النظام ومشاريع البرمجة.")));
        return;
    }
    addFolder(*chosen);
}

void WatchedPage::addFolder(const QString& folder)
{
    if (folder.isEmpty())
        return;
    QStringList folders = store_.watchedFolders();
    // Compared by key, so a link to a listed folder, or another spelling of it, counts as already
    // there. The call then ends quietly, with no save and no hook.
    const QString key = sameFolderKey(folder);
    for (const QString& listed : folders)
        if (sameFolderKey(listed) == key)
            return;
    // The key serves for comparing only. What is stored is the path as chosen, made absolute and
    // tidied: "/home/me/Docs/../Pics/" becomes "/home/me/Pics", and a link keeps its own path
    // instead of its target's.
    folders << QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    apply(folders);
}

void WatchedPage::removeWatched(int position)
{
    QStringList folders = store_.watchedFolders();
    // The position is checked against the list just read, so one past its end changes nothing.
    if (position < 0 || position >= folders.size())
        return;
    // Files already moved stay where they are.
    folders.removeAt(position);
    apply(folders);
}

// The one way a changed list leaves this page. Saving comes first because refreshWatched() reads
// the store again and would otherwise show the old rows.
void WatchedPage::apply(const QStringList& folders)
{
    store_.setWatchedFolders(folders);
    // The watcher gets the complete new list, not the difference, and an empty list when the last
    // folder is removed.
    if (hooks_.watch)
        hooks_.watch(folders);
    if (hooks_.refreshTray)
        hooks_.refreshTray();
    refreshWatched();
}
