/*
 * Serves one folder on disk to a tree view as four columns of text, icons and colours. Each index
 * carries a bare pointer to a FileNode in the tree that root_ owns, and the root folder itself has
 * no index: an invalid index stands for it, in lookups as in drops. Children are asked of a node
 * when the view needs its rows, so closed folders cost no listing. Nothing here writes to disk:
 * typed names and drops go to the owner's callbacks, whose answer is passed back to the view.
 * setRoot has to run before there is anything to show.
 */
#include "panels/FolderModel.h"

#include "core/L.h"
#include "core/L.h"
#include "design/VK.h"
#include "moves/Savings.h"

#include <QFileIconProvider>
#include <QMimeData>
#include <QMimeDatabase>
#include <QUrl>

FolderModel::FolderModel(QObject* parent)
    : QAbstractItemModel(parent)
{
}

// Assigning root_ frees the old nodes, so every index and FileNode pointer handed out before is
// dead afterwards. The reset calls round it make views drop theirs; anything to be kept across a
// call has to be kept as a path.
void FolderModel::setRoot(const QString& path)
{
    beginResetModel();
    root_ = std::make_unique<FileNode>(path, nullptr);
    endResetModel();
}

FileNode* FolderModel::node(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<FileNode*>(index.internalPointer()) : nullptr;
}

// Gives an invalid index for the root as for null, which index() and rowCount() read back as the
// root.
QModelIndex FolderModel::indexOf(const FileNode* item, int column) const
{
    if (!item || item == root_.get())
        return {};
    return createIndex(item->row(), column, const_cast<FileNode*>(item));
}

// Empty without a date. The order of day, month and year is fixed while the month's name and the
// clock follow the locale: half past two on 5 March 2024 gives "5 Mar 2024, 14:30" in an English
// locale with a 24-hour clock.
QString FolderModel::dateText(const std::optional<QDateTime>& date)
{
    if (!date)
        return {};
    const QLocale locale = L::locale();
    const QDateTime local = date->toLocalTime();
    return locale.toString(local.date(), QStringLiteral("d MMM yyyy")) + QStringLiteral(", ")
        + locale.toString(local.time(), QLocale::ShortFormat);
}

QModelIndex FolderModel::index(int row, int column, const QModelIndex& parent) const
{
    FileNode* owner = parent.isValid() ? node(parent) : root_.get();
    if (!owner || row < 0 || column < 0 || column >= columns)
        return {};
    const auto& children = owner->children();
    if (row >= int(children.size()))
        return {};
    return createIndex(row, column, children[size_t(row)].get());
}

// Items directly under the root answer with an invalid parent, matching index(), which takes an
// invalid parent to mean the root. Deeper items get their parent's index in column 0, the column
// that carries children.
QModelIndex FolderModel::parent(const QModelIndex& child) const
{
    const FileNode* item = node(child);
    if (!item || !item->parent() || item->parent() == root_.get())
        return {};
    return indexOf(item->parent());
}

int FolderModel::rowCount(const QModelIndex& parent) const
{
    // Children hang from column 0 only, as Qt's tree models expect; the other cells of a row have
    // none.
    if (parent.column() > 0)
        return 0;
    FileNode* owner = parent.isValid() ? node(parent) : root_.get();
    return owner && owner->isFolder() ? int(owner->children().size()) : 0;
}

int FolderModel::columnCount(const QModelIndex&) const { return columns; }

bool FolderModel::hasChildren(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return root_ != nullptr;
    // An unlisted folder counts as having children even if it turns out to be empty. The
    // isLoaded() test has to stay in front, because children() on an unlisted folder would read it
    // from disk just to draw a triangle.
    const FileNode* item = node(parent);
    // A closed folder shows its triangle without being listed.
    return parent.column() == 0 && item && item->isFolder() && (!item->isLoaded() || !const_cast<FileNode*>(item)->children().empty());
}

QIcon FolderModel::iconOf(const FileNode& item) const
{
    // Asked at every paint of every row shown: the node looks its type up once.
    const QString& key = item.typeName();
    // Icons are kept by type name, so a hundred files of one type cost one lookup. The cache is
    // mutable because data() is const.
    auto found = icons_.constFind(key);
    if (found != icons_.constEnd())
        return *found;
    QIcon icon;
    if (item.isFolder()) {
        icon = QFileIconProvider().icon(QFileIconProvider::Folder);
    } else {
        const QMimeType type = QMimeDatabase().mimeTypeForName(key);
        // Tries the theme's icon for the exact type, then its generic one, and falls back to the
        // platform's plain file icon when the theme has neither.
        icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
        if (icon.isNull())
            icon = QFileIconProvider().icon(QFileIconProvider::File);
    }
    icons_.insert(key, icon);
    return icon;
}

QVariant FolderModel::data(const QModelIndex& index, int role) const
{
    const FileNode* item = node(index);
    if (!item)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case name:
            return item->name();
        case date:
            return dateText(item->modified());
        case size:
            return item->isFolder() ? QStringLiteral("–") : Savings::bytes(item->size());
        case kind:
            return item->kind();
        }
        break;
    case Qt::EditRole:
        return index.column() == name ? QVariant(item->name()) : QVariant();
    case Qt::DecorationRole:
        return index.column() == name ? QVariant(iconOf(*item)) : QVariant();
    case Qt::ForegroundRole: {
        // Has to be in place before the colour is resolved below, so that the text matches the
        // appearance of the widget given to setAppearanceSource.
        VK::Drawing drawing(appearance_);
        return (index.column() == name ? VK::text() : VK::text2()).resolved();
    }
    case Qt::TextAlignmentRole:
        return int(Qt::AlignLeading | Qt::AlignVCenter);
    case Qt::AccessibleTextRole:
        return index.column() == name ? item->name() : data(index, Qt::DisplayRole);
    default:
        break;
    }
    return {};
}

QVariant FolderModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case name:
        return L::t(QStringLiteral("Name"), QStringLiteral("الاسم"));
    case date:
        return L::t(QStringLiteral("Date Modified"), QStringLiteral("تاريخ التعديل"));
    case size:
        return L::t(QStringLiteral("Size"), QStringLiteral("الحجم"));
    case kind:
        return L::t(QStringLiteral("Kind"), QStringLiteral("النوع"));
    }
    return {};
}

Qt::ItemFlags FolderModel::flags(const QModelIndex& index) const
{
    const FileNode* item = node(index);
    // The empty space below the rows has no item but still takes drops, which then go into the
    // root folder.
    if (!item)
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags out = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    if (index.column() == name)
        out |= Qt::ItemIsEditable;
    if (item->isFolder())
        out |= Qt::ItemIsDropEnabled;
    return out;
}

// The owner renames on disk and reloads, which replaces the tree, so neither the item nor the
// index may be used once onRename returns. That is also why no dataChanged is sent from here.
bool FolderModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    FileNode* item = node(index);
    if (!item || role != Qt::EditRole || index.column() != name || !onRename)
        return false;
    return onRename(item, value.toString());
}

QStringList FolderModel::mimeTypes() const { return {QStringLiteral("text/uri-list")}; }

QMimeData* FolderModel::mimeData(const QModelIndexList& indexes) const
{
    QList<QUrl> urls;
    // A selected row arrives as one index per column, so four for a single file. Counting the name
    // column alone gives each file one URL.
    for (const QModelIndex& index : indexes)
        if (const FileNode* item = node(index); item && index.column() == name)
            urls << QUrl::fromLocalFile(item->path());
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

Qt::DropActions FolderModel::supportedDragActions() const { return Qt::MoveAction | Qt::CopyAction; }
// Drags out may be moves or copies, but a drop into this tree is taken as a move only.
Qt::DropActions FolderModel::supportedDropActions() const { return Qt::MoveAction; }

QStringList FolderModel::paths(const QMimeData* data)
{
    QStringList out;
    if (!data)
        return out;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            out << url.toLocalFile();
    return out;
}

// Null only while no root has been set; both drop methods share this so that they agree on the
// folder.
FileNode* FolderModel::targetOf(const QModelIndex& parent) const
{
    FileNode* item = node(parent);
    return item ? item : root_.get();
}

// Row and column are ignored, since files have no order of their own on disk: a drop between two
// rows counts as a drop into the folder that holds them.
bool FolderModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int, int, const QModelIndex& parent) const
{
    FileNode* target = targetOf(parent);
    if (!target || action != Qt::MoveAction || !canDrop)
        return false;
    return canDrop(paths(data), target);
}

// Asks canDropMimeData again at the moment of the drop, so a drop is held to the same rule as the
// hover before it. Rows aren't inserted here; they appear when the owner reloads.
bool FolderModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column, const QModelIndex& parent)
{
    if (!canDropMimeData(data, action, row, column, parent) || !onDrop)
        return false;
    return onDrop(paths(data), targetOf(parent));
}
