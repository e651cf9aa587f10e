/*
 * Shows one real folder as an editable tree and keeps it in step with the disk. Rename, drop and
 * new-folder actions run through Mover with the shared journal, and successful ones hand their
 * batch to onChanged. The model calls back into this panel for edits and drops, while a directory
 * watcher asks for a reload after outside changes. Nodes do not carry state across a reload:
 * expansion and selection are saved as paths and matched again afterwards. Most lookups go through
 * visibleNodes(), so a row under a collapsed folder is not found until its parents are expanded.
 */
#include "panels/FolderBrowser.h"

#include "panels/PanelText.h"

#include "core/Clock.h"
#include "core/L.h"
#include "core/SafeName.h"
#include "design/Pill.h"
#include "design/VKLabel.h"
#include "design/VKToast.h"
#include "design/VKType.h"
#include "moves/Mover.h"
#include "panels/FileNode.h"
#include "panels/FolderModel.h"
#include "platform/FileManager.h"
#include "platform/Path.h"

#include <QDesktopServices>
#include <QDir>
#include <QDragMoveEvent>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelection>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>
#include <functional>

namespace {

// Rows of one height, so a folder of many thousand items scrolls without measuring each.
class RowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Keeps the width the base class measured and fixes only the height. The tree is told that its
    // rows are uniform, so the height must not depend on the item.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(26);
        return size;
    }
};

// The tree takes drops only from itself: a drag from another program is never a move here.
class FolderTree : public QTreeView {
public:
    using QTreeView::QTreeView;

protected:
    // source() is the widget in this program that began the drag, and null when the drag came from
    // another program. Comparing it with this therefore turns away other programs and other
    // widgets here alike. The same test stands in all three handlers, so each stage of a drag is
    // refused by itself.
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        if (event->source() != this) {
            event->ignore();
            return;
        }
        QTreeView::dragEnterEvent(event);
    }
    void dragMoveEvent(QDragMoveEvent* event) override
    {
        if (event->source() != this) {
            event->ignore();
            return;
        }
        QTreeView::dragMoveEvent(event);
    }
    void dropEvent(QDropEvent* event) override
    {
        if (event->source() != this) {
            event->ignore();
            return;
        }
        QTreeView::dropEvent(event);
    }
    // A little air between the column titles and the first row, so the
    // header's line does not sit on the first name.
    void updateGeometries() override
    {
        // Setting the viewport margins resizes the viewport, which can call this method again.
        // Without the flag the two would keep calling each other.
        if (placing_)
            return; // the margins below lay the viewport out again
        placing_ = true;
        QTreeView::updateGeometries();
        if (!header()->isHidden()) {
            const int height = header()->height();
            // The base class has just placed the header directly against the rows, so both are
            // placed again with the gap between them. With a header 24 high the top margin is 28.
            // The rows then start at 28 and the header at 28 - 4 - 24 = 0.
            setViewportMargins(0, height + underHeader, 0, 0);
            const QRect rows = viewport()->geometry();
            header()->setGeometry(rows.left(), rows.top() - underHeader - height, rows.width(), height);
        }
        placing_ = false;
    }

private:
    static constexpr int underHeader = 4;
    bool placing_ = false;
};

QString clean(const QString& path) { return Path::clean(path); }

// The folder an item lies in, from its parent node when it has one. A node without a parent falls
// back to the text of its path, so callers get a folder in either case.
QString parentOf(const FileNode& item) { return item.parent() ? item.parent()->path() : QFileInfo(item.path()).path(); }

} // namespace

// Builds the bar, the tree and the watcher, but opens no folder: root() stays empty until show()
// is called. The openUrl and reveal defaults go to the desktop and can be replaced, since both are
// plain function members.
FolderBrowser::FolderBrowser(Journal journal, QWidget* parent)
    : QWidget(parent)
    , openUrl([](const QUrl& url) { return QDesktopServices::openUrl(url); })
    , reveal([](const QStringList& paths) { return FileManager::showItems(paths); })
    , journal_(std::move(journal))
{
    setObjectName(QStringLiteral("folderBrowser"));
    path_ = new VKText(QString(), VKType::heading(), VK::text(), this);
    alignToReadingSide(path_);
    // Folder names come from the disk, so they are shown as plain text; a name with angle brackets
    // would otherwise be read as markup.
    path_->setTextFormat(Qt::PlainText);
    path_->setMaximumLines(1);
    path_->setMinimumWidth(90);
    // The name's own width is ignored, so a long folder name cannot force the panel wider. It gets
    // what the bar has left, down to the minimum of 90.
    path_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    count_ = new VKText(QString(), VKType::small(), VK::text3(), this);
    count_->setTextFormat(Qt::PlainText);
    count_->setWordWrap(false);
    auto* live = new VKText(L::t(QStringLiteral("● Live"), QStringLiteral("● مباشر")), VKType::overline(), VK::ok(), this);
    live_ = live;
    live->setObjectName(QStringLiteral("live"));
    live->setTextFormat(Qt::PlainText);
    live->setWordWrap(false);
    live->setToolTip(L::t(QStringLiteral("This is your real folder. Changes here happen in Finder, and changes in Finder show up here."),
        QStringLiteral("هذا مجلدك الحقيقي. التغييرات هنا تحدث في Finder، والتغييرات في Finder تظهر هنا.")));

    // One row per pill, with the member function its click runs. The name becomes the object name
    // and also picks out the lock pill for its tooltip below, so the two must change together.
    struct PillSpec {
        QString title;
        QString symbol;
        bool accent;
        void (FolderBrowser::*action)();
        QString name;
    };
    const PillSpec specs[] = {
        {L::t(QStringLiteral("New folder"), QStringLiteral("مجلد جديد")), QStringLiteral("folder.badge.plus"), false, &FolderBrowser::makeFolder, QStringLiteral("newFolder")},
        {L::t(QStringLiteral("Tidy this folder"), QStringLiteral("رتّب هذا المجلد")), QStringLiteral("sparkles"), true, &FolderBrowser::tidySelected, QStringLiteral("tidy")},
        {L::t(QStringLiteral("Show in Finder"), QStringLiteral("أظهر في Finder")), QStringLiteral("macwindow"), false, &FolderBrowser::showInFinder, QStringLiteral("reveal")},
        {L::t(QStringLiteral("Lock in Cofra"), QStringLiteral("اقفل في Cofra")), QStringLiteral("lock.fill"), false, &FolderBrowser::lockSelected, QStringLiteral("lock")},
    };
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(12, 0, 8, 0);
    bar->setSpacing(10);
    bar->addWidget(path_, 1);
    bar->addWidget(count_);
    bar->addWidget(live);
    bar->addStretch(0);
    for (const PillSpec& spec : specs) {
        auto* pill = new Pill(spec.title, spec.symbol, spec.accent, this);
        pill->setObjectName(spec.name);
        connect(pill, &QAbstractButton::clicked, this, spec.action);
        if (spec.name == QLatin1String("lock"))
            pill->setToolTip(L::t(QStringLiteral("Copy the chosen files into your Varnok Cofra, locked. The originals stay here."),
                QStringLiteral("انسخ الملفات المختارة إلى Varnok Cofra مقفلة. تبقى الأصول هنا.")));
        bar->addWidget(pill);
        pills_.push_back(pill);
    }

    model_ = new FolderModel(this);
    model_->setAppearanceSource(this);
    // The model decides nothing about the disk itself. It asks these three hooks, and their bool
    // results tell it whether the edit or drop was taken.
    model_->onRename = [this](FileNode* item, const QString& typed) { return rename(item, typed); };
    model_->canDrop = [this](const QStringList& paths, FileNode* target) { return canDrop(paths, target); };
    model_->onDrop = [this](const QStringList& paths, FileNode* target) { return drop(paths, target); };

    tree_ = new FolderTree(this);
    tree_->setObjectName(QStringLiteral("folderTree"));
    tree_->setModel(model_);
    tree_->setItemDelegate(new RowDelegate(tree_));
    tree_->setUniformRowHeights(true);
    tree_->setAlternatingRowColors(false);
    tree_->setFrameShape(QFrame::NoFrame);
    tree_->setIconSize(QSize(18, 18));
    tree_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tree_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Double-click is left out of the edit triggers because it opens the item. Renaming starts
    // from a click on an already selected row or from the platform's edit key.
    tree_->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    // open() toggles folders on double-click. If the tree did so too, the two would cancel each
    // other out.
    tree_->setExpandsOnDoubleClick(false);
    tree_->setDragEnabled(true);
    tree_->setAcceptDrops(true);
    tree_->setDropIndicatorShown(true);
    tree_->setDragDropMode(QAbstractItemView::DragDrop);
    tree_->setDefaultDropAction(Qt::MoveAction);
    tree_->setSortingEnabled(false);
    tree_->setContextMenuPolicy(Qt::NoContextMenu);
    tree_->setAccessibleName(L::t(QStringLiteral("Folder contents"), QStringLiteral("محتويات المجلد")));
    // The pane's ground shows through. No style sheet here: one would fix the
    // header's palette at polish time and leave its titles in the old look's
    // ink after a change of look.
    tree_->viewport()->setAutoFillBackground(false);
    QHeaderView* header = tree_->header();
    header->setMinimumSectionSize(60);
    header->setSectionsClickable(false);
    // The name takes what the other columns leave, so the tree fits the centre
    // of the window without a sideways scroller.
    header->setStretchLastSection(false);
    // Indexed by column, so this list needs at least FolderModel::columns entries. The first width
    // is only a starting value, as column 0 is switched to stretch just below.
    const int widths[] = {360, 160, 90, 160};
    for (int column = 0; column < FolderModel::columns; ++column)
        header->resizeSection(column, widths[column]);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    connect(tree_, &QTreeView::doubleClicked, this, &FolderBrowser::open);
    // Only the root and the expanded folders are watched, so opening or closing a row changes the
    // set.
    connect(tree_, &QTreeView::expanded, this, [this] { watch(); });
    connect(tree_, &QTreeView::collapsed, this, [this] { watch(); });

    watcher_ = new QFileSystemWatcher(this);
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { reloadSoon(); });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 16, 8, 8);
    column->setSpacing(12);
    column->addLayout(bar);
    column->addWidget(tree_, 1);

    // The default tidy action passes the folder to onOpenFolder. That member is looked up when the
    // pill is clicked, so it may be set after construction, and nothing happens while it is empty.
    onTidy = [this](const QString& folder) {
        if (onOpenFolder)
            onOpenFolder(folder);
    };
    refreshCounts();
}

void FolderBrowser::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitPills();
}

// Too narrow for the pills' titles beside a readable folder name, the pills
// show their symbols alone (their titles stay as tooltips and names).
void FolderBrowser::fitPills()
{
    // Titles have to be showing for sizeHint() to give the full width, so a compact bar is first
    // put back to normal and its fixed width of 30 released. Measuring the compact pills instead
    // would make the bar look as if it fitted and flip it back and forth.
    int titled = 0;
    for (Pill* pill : pills_) {
        const bool was = compact_;
        if (was) {
            pill->setImageOnly(false);
            pill->setMinimumWidth(0);
            pill->setMaximumWidth(QWIDGETSIZE_MAX);
        }
        titled += pill->sizeHint().width() + 10;
    }
    // The bar's margins (12 and 8), 200 for the folder name, the two labels, two gaps of 10 and
    // the pills with a gap each. With labels of 90 and 50 and four pills of 120, titled is 520 and
    // needed is 900, so a width of 899 goes compact and 900 keeps the titles.
    const int needed = 12 + 8 + 200 + count_->sizeHint().width() + live_->sizeHint().width() + 20 + titled;
    compact_ = width() < needed;
    for (Pill* pill : pills_) {
        pill->setImageOnly(compact_);
        if (compact_)
            pill->setFixedWidth(30);
    }
}

FolderBrowser::~FolderBrowser() = default;

std::optional<QString> FolderBrowser::root() const
{
    if (!model_->root())
        return std::nullopt;
    return model_->root()->path();
}

// Asking for the folder that is already open is not a no-op: the overload below reloads it from
// disk.
void FolderBrowser::show(const CentreState&)
{
    if (!openFolder)
        return;
    if (const auto folder = openFolder())
        show(*folder);
}

// Unlike show(), leaves the tree alone when the wanted folder is already open. The wanted path is
// cleaned before comparing because root() was set from a cleaned path; a mere difference in
// spelling would otherwise cause a reload.
void FolderBrowser::refresh(const CentreState&)
{
    if (!openFolder)
        return;
    const auto folder = openFolder();
    if (folder && (!root() || *root() != clean(*folder)))
        show(*folder);
}

void FolderBrowser::show(const QString& folder)
{
    const QString path = clean(folder);
    // The same folder again goes through reload(), which keeps the expansion and selection. Only a
    // different folder starts afresh.
    if (root() && *root() == path) {
        reload();
        return;
    }
    model_->setRoot(path);
    path_->setText(QFileInfo(path).fileName());
    path_->setToolTip(path);
    refreshCounts();
    if (!watcher_->directories().isEmpty())
        watcher_->removePaths(watcher_->directories());
    watch();
}

// Lists the rows from top to bottom, each folder before its contents, going down only into
// expanded folders. Without a root the list is empty.
QList<FileNode*> FolderBrowser::visibleNodes() const
{
    QList<FileNode*> out;
    if (!model_->root())
        return out;
    std::function<void(FileNode*)> walk = [&](FileNode* owner) {
        for (const auto& child : owner->children()) {
            out << child.get();
            // An expanded folder may not be listed yet while the tree lays out later.
            if (child->isFolder() && tree_->isExpanded(model_->indexOf(child.get())))
                walk(child.get());
        }
    };
    walk(model_->root());
    return out;
}

// A folder left expanded beneath a collapsed one is not listed, since its row is not visible. It
// is therefore neither watched nor expanded again by a reload.
QStringList FolderBrowser::expandedPaths() const
{
    QStringList out;
    for (FileNode* item : visibleNodes())
        if (item->isFolder() && tree_->isExpanded(model_->indexOf(item)))
            out << item->path();
    return out;
}

// The selection model promises no useful order, so the chosen nodes are collected in a set and
// then read off in display order. tidySelected() and makeFolder() rely on this when they take the
// first one.
QList<FileNode*> FolderBrowser::selectedNodes() const
{
    QSet<FileNode*> chosen;
    for (const QModelIndex& index : tree_->selectionModel()->selectedRows())
        if (FileNode* item = model_->node(index))
            chosen.insert(item);
    QList<FileNode*> out;
    if (chosen.isEmpty())
        return out;
    for (FileNode* item : visibleNodes())
        if (chosen.contains(item))
            out << item;
    return out;
}

QStringList FolderBrowser::selectedPaths() const
{
    QStringList out;
    for (FileNode* item : selectedNodes())
        out << item->path();
    return out;
}

// Compares cleaned paths over the visible rows and returns an invalid index when there is no
// match. Callers must check it, and must expand the parent first when looking for something inside
// it.
QModelIndex FolderBrowser::indexOf(const QString& path) const
{
    const QString wanted = clean(path);
    for (FileNode* item : visibleNodes())
        if (item->path() == wanted)
            return model_->indexOf(item);
    return {};
}

QStringList FolderBrowser::watched() const { return watcher_->directories(); }

// Reads the folder again without losing the person's place. The expanded and selected paths are
// taken before setRoot(), because afterwards the tree can no longer answer for the old listing.
// Paths that have gone from disk simply find no match and drop out.
void FolderBrowser::reload()
{
    const auto path = root();
    if (!path)
        return;
    ++reloads_;
    const QStringList expandedList = expandedPaths();
    const QSet<QString> expanded(expandedList.begin(), expandedList.end());
    const QStringList selectedList = selectedPaths();
    const QSet<QString> selected(selectedList.begin(), selectedList.end());
    model_->setRoot(*path);

    QItemSelection selection;
    std::function<void(FileNode*)> walk = [&](FileNode* owner) {
        for (const auto& child : owner->children()) {
            if (selected.contains(child->path())) {
                const QModelIndex first = model_->indexOf(child.get());
                // The selection spans every column because selectedRows() reports only rows that
                // are selected in full. Selecting column 0 alone would lose the row at the next
                // reload.
                selection.select(first, model_->indexOf(child.get(), FolderModel::columns - 1));
            }
            if (child->isFolder() && expanded.contains(child->path())) {
                // The parent is expanded before the walk goes into it, so deeper folders are
                // restored from the top down.
                tree_->expand(model_->indexOf(child.get()));
                walk(child.get());
            }
        }
    };
    walk(model_->root());
    tree_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    refreshCounts();
    // Needed even when nothing was expanded again, so that folders which have disappeared leave
    // the watch list.
    watch();
}

// Gathers a burst of disk changes into one reload. Each call takes a new stamp, and a timer acts
// only if its stamp is still the latest: after stamps 5, 6 and 7 only the timer for 7 reloads,
// settleMs after the last change.
void FolderBrowser::reloadSoon()
{
    const quint64 stamp = ++reloadStamp_;
    Clock::shared().after(settleMs, this, [this, stamp] {
        if (stamp == reloadStamp_)
            reload();
    });
}

void FolderBrowser::reloadLater()
{
    // Called from inside the tree's own edit or drop: the tree is rebuilt once
    // that has returned.
    if (reloadQueued_)
        return;
    reloadQueued_ = true;
    QMetaObject::invokeMethod(this, [this] {
        // Cleared before the reload, so a request made while it runs is queued rather than
        // swallowed.
        reloadQueued_ = false;
        reload();
    }, Qt::QueuedConnection);
}

// Brings the watcher in line with the root and the visible expanded folders by changing only the
// differences. If A and A/x are watched and A and A/y are wanted, A/x is removed and A/y added,
// while A stays watched throughout. With no root everything is removed.
void FolderBrowser::watch()
{
    QStringList wanted;
    if (const auto path = root()) {
        wanted << *path;
        wanted << expandedPaths();
    }
    const QStringList current = watcher_->directories();
    QStringList gone;
    for (const QString& path : current)
        if (!wanted.contains(path))
            gone << path;
    if (!gone.isEmpty())
        watcher_->removePaths(gone);
    QStringList added;
    // A row may outlive its folder until the next reload, so the disk is asked before a path is
    // added.
    for (const QString& path : wanted)
        if (!current.contains(path) && QFileInfo(path).isDir())
            added << path;
    if (!added.isEmpty())
        watcher_->addPaths(added);
}

// Counts only the root's direct children, whatever is expanded below them. With no folder open
// both counts are zero.
void FolderBrowser::refreshCounts()
{
    int folders = 0;
    int files = 0;
    if (FileNode* top = model_->root())
        for (const auto& child : top->children())
            ++(child->isFolder() ? folders : files);
    count_->setText(L::t(L::folders(folders) + QStringLiteral(", ") + L::files(files),
        L::folders(folders) + QStringLiteral("، ") + L::files(files)));
}

QString FolderBrowser::typedName(const QString& typed) { return SafeName::typedName(typed).name; }

// Runs from the model's edit hook and returns true only when the item was really renamed. An
// unchanged name stops before Mover is called.
bool FolderBrowser::rename(FileNode* item, const QString& typed)
{
    const auto top = root();
    if (!item || !top)
        return false;
    const SafeName::Typed gated = SafeName::typedName(typed);
    const QString old = item->name();
    if (!gated.ok()) {
        // A blank edit is no rename; any other refusal says why.
        if (!SafeName::withoutControls(typed).trimmed().isEmpty())
            warn(gated.problem);
        return false;
    }
    const QString& name = gated.name;
    if (name == old)
        return false;
    // A rename is a move into the folder the item is already in, with the new name given
    // separately by path. This way it is carried out by the same Mover call as a drop.
    const Batch batch = Mover::perform(journal_, {{item->path(), parentOf(*item)}},
        L::t(QStringLiteral("Renamed ") + L::name(old), QStringLiteral("أُعيدت تسمية ") + L::name(old)), *top, {{item->path(), name}});
    if (batch.movedCount() < 1)
        return false;
    if (onChanged)
        onChanged(batch);
    reloadLater();
    return true;
}

// Makes the folder, brings its row into view and opens the name for editing. It can reload at once
// because it starts from a pill's click, not from inside the tree's edit or drop.
void FolderBrowser::makeFolder()
{
    const auto top = root();
    if (!top)
        return;
    QString parent = *top;
    const QList<FileNode*> chosen = selectedNodes();
    // The current row counts only if it is also selected, since it can stay current after being
    // deselected. Otherwise the first selected item is used, and value(0) gives null for an empty
    // selection, which leaves the root as parent. With the file A/b.txt chosen, the new folder
    // goes into A.
    if (FileNode* item = tree_->currentIndex().isValid() && chosen.contains(model_->node(tree_->currentIndex()))
            ? model_->node(tree_->currentIndex())
            : chosen.value(0))
        parent = item->isFolder() ? item->path() : parentOf(*item);

    const Batch batch = Mover::makeFolder(journal_, parent, *top);
    if (batch.createdFolders.isEmpty()) {
        // Nothing changed on disk, so the window's Undo stays on the person's last real change.
        warn(L::t(QStringLiteral("The new folder could not be made in ") + L::name(QFileInfo(parent).fileName()) + QStringLiteral("."),
            QStringLiteral("تعذّر إنشاء المجلد الجديد في ") + L::name(QFileInfo(parent).fileName()) + QStringLiteral(".")));
        // The failure may mean that the listing is out of date, so the folder is read again.
        reload();
        return;
    }
    reload();
    // indexOf() sees only visible rows, so a collapsed parent has to be expanded before the new
    // folder can be found. The root has no row to expand.
    if (parent != *top) {
        const QModelIndex owner = indexOf(parent);
        if (owner.isValid()) {
            tree_->expand(owner);
            watch();
        }
    }
    const QModelIndex made = indexOf(batch.createdFolders.first());
    if (made.isValid()) {
        tree_->selectionModel()->select(made, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        tree_->setCurrentIndex(made);
        tree_->scrollTo(made);
        tree_->edit(made);
    }
    refreshCounts();
    if (onChanged)
        onChanged(batch);
}

void FolderBrowser::tidySelected()
{
    const auto top = root();
    if (!top || !onTidy)
        return;
    // Only the topmost selected item decides. If it is a folder, that one is tidied; if it is a
    // file, or nothing is selected, the open folder is.
    const QList<FileNode*> chosen = selectedNodes();
    if (!chosen.isEmpty() && chosen.first()->isFolder())
        onTidy(chosen.first()->path());
    else
        onTidy(*top);
}

void FolderBrowser::showInFinder()
{
    const auto top = root();
    if (!top)
        return;
    const QStringList paths = selectedPaths();
    if (paths.isEmpty()) {
        openUrl(QUrl::fromLocalFile(*top));
        return;
    }
    // Without a file manager on the bus the first item's folder is opened instead.
    if (!reveal(paths))
        openUrl(QUrl::fromLocalFile(QFileInfo(paths.first()).path()));
}

void FolderBrowser::lockSelected()
{
    QStringList files;
    // A mixed selection passes on its files and leaves the folders out silently. The warning
    // appears only when no file remains.
    for (FileNode* item : selectedNodes())
        if (!item->isFolder())
            files << item->path();
    if (files.isEmpty()) {
        warn(L::t(QStringLiteral("Choose one or more files first. Folders are left out: open them and choose the files."),
            QStringLiteral("اختر ملفًا أو أكثر أولًا. المجلدات مستثناة: افتحها واختر الملفات.")));
        return;
    }
    if (onLock)
        onLock(files);
}

void FolderBrowser::open(const QModelIndex& index)
{
    FileNode* item = model_->node(index);
    if (!item)
        return;
    // The double-click may land on any column, but the tree keeps expansion on the first one, so
    // the index is taken afresh from the node.
    const QModelIndex first = model_->indexOf(item);
    if (item->isFolder()) {
        tree_->setExpanded(first, !tree_->isExpanded(first));
        return;
    }
    // A file that would run is shown in its folder, never started from here.
    if (FileManager::couldRun(item->path())) {
        if (!reveal({item->path()}))
            openUrl(QUrl::fromLocalFile(parentOf(*item)));
        return;
    }
    openUrl(QUrl::fromLocalFile(item->path()));
}

// All or nothing: one path that fails refuses the whole drop. Every path must lie inside the open
// folder, and the target must be a folder other than the one the item is already in. Dragging /d/a
// onto /d/a/b is refused because the target lies inside the dragged folder.
bool FolderBrowser::canDrop(const QStringList& paths, FileNode* target) const
{
    const auto top = root();
    if (!top || !target || !target->isFolder())
        return false;
    for (const QString& path : paths) {
        if (Mover::isInside(target->path(), path))
            return false; // onto itself or into its own sub-folder
        if (clean(QFileInfo(path).path()) == clean(target->path()))
            return false; // already there
        if (!Mover::isInside(path, *top))
            return false;
    }
    return true;
}

bool FolderBrowser::drop(const QStringList& paths, FileNode* target)
{
    const auto top = root();
    // Checked again here: a drop that skipped validation must not move a folder into itself.
    if (!top || !canDrop(paths, target))
        return false;
    // Every dragged path goes into one call, so the whole drop becomes a single batch with one
    // title.
    std::vector<Mover::Pair> pairs;
    for (const QString& path : paths)
        pairs.push_back({path, target->path()});
    const QString into = QFileInfo(target->path()).fileName();
    const Batch batch = Mover::perform(journal_, pairs, L::t(QStringLiteral("Moved into ") + L::name(into), QStringLiteral("نُقل إلى ") + L::name(into)), *top);
    // Queued even when nothing moved, so the tree shows what is really on disk. It must wait
    // because the tree is still handling its drop.
    reloadLater();
    if (batch.movedCount() > 0 && onChanged)
        onChanged(batch);
    // A partial move counts as success: one item moved out of three still reports the batch and
    // returns true.
    return batch.movedCount() > 0;
}

void FolderBrowser::warn(const QString& text) { VKToast::show(text, VKTone::warn, window()); }
