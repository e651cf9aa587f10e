/*
 * Serves one account's remote folders as a lazily filled Qt tree model. load() lists a folder on a
 * pool thread and queues the result back to the model's thread, where finish() builds the child
 * nodes, inserts their rows and emits loadFinished, after a failure too. Indexes carry raw
 * DriveNode pointers, and the root node is never a row: it stands behind the invalid index. The
 * views read loading, problem and children through data() and hasChildren(), so a change to those
 * needs a dataChanged or row signal.
 */
#include "panels/DriveOutline.h"

#include "cloud/CloudError.h"
#include "cloud/CloudService.h"
#include "cloud/RemoteCatalog.h"
#include "cloud/RemoteCopy.h"
#include "core/L.h"
#include "design/VK.h"
#include "design/VKType.h"
#include "moves/Savings.h"

#include <QIcon>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>
#include <QTextDocument>

namespace {

RemoteEntry rootEntry(const RemoteAccount& account, const QString& rootID)
{
    RemoteEntry entry;
    entry.id = rootID;
    entry.name = account.name();
    entry.isFolder = true;
    return entry;
}

// Qt shows a tooltip that looks like markup as markup; a remote name never is.
QString plainTip(const QString& text)
{
    // A file called "<b>a</b>.txt" is escaped so that its tags show as typed, and pre-wrap keeps
    // runs of spaces that markup would fold into one.
    return Qt::mightBeRichText(text) ? QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() + QStringLiteral("</p>")
                                     : text;
}

} // namespace

DriveOutline::DriveOutline(const RemoteAccount& account, QThreadPool& pool, QObject* parent)
    : QAbstractItemModel(parent)
    , account_(account)
    , pool_(pool)
{
    // The root's id comes with its listing: asking for it may be a request.
    root_ = std::make_unique<DriveNode>(rootEntry(account, {}), account.root());
}

DriveOutline::~DriveOutline() { *alive_ = false; }

DriveNode* DriveOutline::node(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<DriveNode*>(index.internalPointer()) : nullptr;
}

QModelIndex DriveOutline::indexOf(const DriveNode* item, int column) const
{
    // The root maps to the invalid index, which is how parent() tells a view that an item is at
    // the top level.
    if (!item || item == root_.get())
        return {};
    return createIndex(item->row(), column, const_cast<DriveNode*>(item));
}

QModelIndex DriveOutline::index(int row, int column, const QModelIndex& parent) const
{
    const DriveNode* folder = parent.isValid() ? node(parent) : root_.get();
    // The last enumerator, columns, is the number of columns and no column itself, so it is
    // refused here along with larger values.
    if (!folder || !folder->children || row < 0 || row >= int(folder->children->size()) || column < 0 || column >= columns)
        return {};
    return createIndex(row, column, (*folder->children)[size_t(row)].get());
}

QModelIndex DriveOutline::parent(const QModelIndex& child) const
{
    const DriveNode* item = node(child);
    return item ? indexOf(item->parent) : QModelIndex();
}

int DriveOutline::rowCount(const QModelIndex& parent) const
{
    // Children hang from the first column only, the usual convention for Qt tree models.
    if (parent.column() > 0)
        return 0;
    const DriveNode* folder = parent.isValid() ? node(parent) : root_.get();
    return folder && folder->children ? int(folder->children->size()) : 0;
}

int DriveOutline::columnCount(const QModelIndex&) const { return columns; }

bool DriveOutline::hasChildren(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return true;
    const DriveNode* item = node(parent);
    // A folder not yet listed promises children, so that the view offers to expand it; once its
    // listing turns out empty the promise is withdrawn.
    return parent.column() == 0 && item && item->canOpen() && (!item->children || !item->children->empty());
}

bool DriveOutline::canFetchMore(const QModelIndex& parent) const
{
    // The invalid index has no node here, so a view never starts the root's listing by itself:
    // load(root()) has to be called. After a failed listing both children and loading are clear
    // again, and the folder can be fetched once more.
    const DriveNode* item = node(parent);
    return item && item->canOpen() && !item->children && !item->loading;
}

void DriveOutline::fetchMore(const QModelIndex& parent) { load(node(parent)); }

void DriveOutline::load(DriveNode* folder)
{
    // The root passes even when its path is empty, which canOpen() would refuse.
    if (!folder || (!folder->canOpen() && folder != root_.get()) || folder->children || folder->loading)
        return;
    // Set before the signals below, so a slot that calls load() again for this folder returns at
    // the guard above.
    folder->loading = true;
    folder->problem.reset();
    if (folder != root_.get()) {
        const QModelIndex at = indexOf(folder);
        Q_EMIT dataChanged(at, at);
    }
    Q_EMIT loadStarted(folder);
    // The worker gets its own copies of the account and id and never reads the node. The folder
    // pointer only travels along to be handed back to finish().
    const RemoteAccount account = account_;
    const QString id = folder->entry.id;
    const bool isRoot = folder == root_.get();
    QPointer<DriveOutline> self(this);
    pool_.start([self, account, id, isRoot, folder, alive = alive_] {
        // Left unset when a CloudError is thrown, which finish() takes as failure; an empty folder
        // gives a set but empty vector instead.
        std::optional<std::vector<RemoteEntry>> entries;
        QString problem;
        QString rootID;
        try {
            const auto service = RemoteAccounts::service(account);
            rootID = isRoot ? service->rootID() : id;
            entries = service->list(rootID);
        } catch (const CloudError& error) {
            problem = error.description;
        }
        if (!*alive)
            return;
        QMetaObject::invokeMethod(self, [self, folder, entries = std::move(entries), problem, rootID, isRoot]() mutable {
            if (!self)
                return;
            // The id is kept even if the listing after it failed, since rootID is filled in before
            // list() runs.
            if (isRoot && !rootID.isEmpty())
                self->root_->entry.id = rootID;
            self->finish(folder, std::move(entries), problem);
        }, Qt::QueuedConnection);
    });
}

void DriveOutline::finish(DriveNode* folder, std::optional<std::vector<RemoteEntry>> entries, const QString& problem)
{
    folder->loading = false;
    const QModelIndex at = indexOf(folder);
    // Failure leaves children unset, so opening the folder again retries; load() clears the old
    // problem at that point.
    if (!entries) {
        folder->problem = problem;
    } else {
        std::vector<std::unique_ptr<DriveNode>> made;
        std::vector<RemoteEntry> sorted = DriveNode::ordered(std::move(*entries));
        made.reserve(sorted.size());
        for (RemoteEntry& entry : sorted) {
            // Path and catalog record both need the entry's name and id, so they come before the
            // entry is moved into its node. A folder whose name gives no path is still shown but
            // not recorded.
            QString url = DriveNode::childURL(folder->url, entry.name);
            if (entry.isFolder && !url.isEmpty())
                RemoteCatalog::setFolder(entry.id, url);
            made.push_back(std::make_unique<DriveNode>(std::move(entry), std::move(url), folder));
        }
        // Qt wants the last inserted row to be no smaller than the first: three entries announce
        // rows 0 to 2, but none would announce 0 to -1. An empty folder therefore skips the row
        // signals and only stores an empty list, which marks it as listed.
        if (!made.empty()) {
            beginInsertRows(at, 0, int(made.size()) - 1);
            folder->children = std::move(made);
            endInsertRows();
        } else {
            folder->children.emplace();
        }
    }
    // Redraws the whole row, name to size, to take the "Opening…" suffix away or put the failure
    // in its place. The root has no row to redraw.
    if (at.isValid())
        Q_EMIT dataChanged(at, indexOf(folder, columns - 1));
    Q_EMIT loadFinished(folder);
}

QString DriveOutline::symbolFor(const RemoteEntry& entry)
{
    const QString mime = entry.mime.value_or(QString());
    if (mime.startsWith(QLatin1String("image/")))
        return QStringLiteral("photo");
    if (mime.startsWith(QLatin1String("video/")))
        return QStringLiteral("film");
    if (mime.startsWith(QLatin1String("audio/")))
        return QStringLiteral("waveform");
    // The pdf test looks anywhere in the type, so application/pdf and application/x-pdf both
    // match.
    if (mime.contains(QLatin1String("pdf")) || RemoteCopy::googleDocuments().contains(mime))
        return QStringLiteral("doc.richtext");
    return QStringLiteral("doc");
}

QString DriveOutline::dateText(const std::optional<QDateTime>& date)
{
    if (!date || !date->isValid())
        return QStringLiteral("–");
    // Converted to local time before the day is taken: 23:30 UTC on the 4th reads as the 5th two
    // hours further east.
    return L::locale().toString(date->toLocalTime().date(), QStringLiteral("d MMM yyyy"));
}

QString DriveOutline::sizeText(const RemoteEntry& entry)
{
    // A size of zero shows the dash too, so an empty file looks like one whose size is not given.
    if (entry.isFolder || entry.size <= 0)
        return QStringLiteral("–");
    return Savings::bytes(entry.size);
}

QString DriveOutline::tipOf(const DriveNode& item)
{
    // A failed listing outranks the sharing note, and both outrank the plain name.
    if (item.problem)
        return *item.problem;
    if (item.entry.isLocked)
        return L::t(QStringLiteral("Shared with you: it belongs to someone else."), QStringLiteral("مشترك معك: إنه ملك لشخص آخر."));
    return item.entry.name;
}

QVariant DriveOutline::data(const QModelIndex& index, int role) const
{
    const DriveNode* item = node(index);
    if (!item)
        return {};
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        if (column == name) {
            if (item->loading)
                return item->entry.name + QStringLiteral("  · Opening…");
            if (item->problem)
                return item->entry.name + QStringLiteral("  · Couldn’t open");
            return item->entry.name;
        }
        return column == date ? dateText(item->entry.modified) : sizeText(item->entry);
    case Qt::DecorationRole: {
        if (column != name)
            return {};
        // Stays in scope through the resolved() call below, so that the tint follows the widget
        // given to setAppearanceSource().
        VK::Drawing drawing(appearance_);
        const QString symbol = item->isFolder() ? QStringLiteral("folder.fill") : symbolFor(item->entry);
        const QColor tint = (item->isFolder() ? VK::accentText() : VK::text2()).resolved();
        const auto image = VKSymbol::image(symbol, 16);
        return image ? QIcon(image->pixmap(tint, 2.0)) : QIcon();
    }
    case Qt::ForegroundRole: {
        VK::Drawing drawing(appearance_);
        if (column != name)
            return VK::text2().resolved();
        // Locked entries and those without a usable mirror path are dimmed alike.
        return (item->entry.isLocked || item->isUnsafe() ? VK::text3() : VK::text()).resolved();
    }
    case Qt::FontRole:
        return column == name ? VKType::body() : VKType::number(12, QFont::Normal);
    case Qt::TextAlignmentRole:
        return int((column == size ? Qt::AlignTrailing : Qt::AlignLeading) | Qt::AlignVCenter);
    case Qt::ToolTipRole:
        return column == name ? plainTip(tipOf(*item)) : QVariant();
    case Qt::AccessibleTextRole:
        // The name is read out without the loading or failure suffix; the other columns read what
        // they display.
        return column == name ? item->entry.name : data(index, Qt::DisplayRole);
    default:
        return {};
    }
}

QVariant DriveOutline::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    // A title stands over its column's figures: the sizes end at the trailing edge, so does "Size".
    if (role == Qt::TextAlignmentRole)
        return int((section == size ? Qt::AlignTrailing : Qt::AlignLeading) | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (section) {
    case name:
        return L::t(QStringLiteral("Name"), QStringLiteral("الاسم"));
    case date:
        return L::t(QStringLiteral("Modified"), QStringLiteral("التعديل"));
    case size:
        return L::t(QStringLiteral("Size"), QStringLiteral("الحجم"));
    default:
        return {};
    }
}

Qt::ItemFlags DriveOutline::flags(const QModelIndex& index) const
{
    return node(index) ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
