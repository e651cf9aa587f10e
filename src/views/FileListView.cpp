/*
 * Shows a run's files as a checkable list, turning each CentreState into rows that a Qt model
 * serves to a QListView. Both show and refresh rebuild the rows; the model then resets if the
 * files or their order changed, and otherwise only reports changed data. A click goes the other
 * way: the model hands the file's id to onToggleItem and leaves its row alone, so the new tick
 * appears only once a fresh state is sent in.
 */
#include "views/FileListView.h"

#include "core/L.h"
#include "design/VK.h"

#include <QListView>

namespace {

struct Row {
    QUuid id;
    QString name;
    QString folder; // planned folder, empty when none
    bool ticked = true;
    bool away = false;
};

} // namespace

class FileListView::Model : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    std::vector<Row> rows;
    // File id to row index, for pulse. It is rebuilt only on a reset, as the same ids in the same
    // order keep it valid.
    QHash<QUuid, int> positions;
    std::function<void(const QUuid&)> onToggle;

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows.size()); }

    QString text(const Row& row) const
    {
        if (row.away)
            return row.name + L::wideDot() + L::t(QStringLiteral("sorted"), QStringLiteral("رُتّب"));
        if (row.folder.isEmpty())
            return row.name;
        return row.name + QStringLiteral("  →  ") + row.folder;
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= int(rows.size()))
            return {};
        const Row& row = rows[size_t(index.row())];
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return text(row);
        if (role == Qt::ForegroundRole) // asked at paint time, so it follows light and dark
            return QColor(row.away ? VK::text3() : VK::text());
        if (role == Qt::CheckStateRole)
            return row.ticked ? Qt::Checked : Qt::Unchecked;
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return QAbstractListModel::flags(index) | Qt::ItemIsUserCheckable;
    }

    bool setData(const QModelIndex& index, const QVariant&, int role) override
    {
        // The incoming value is ignored: any check-state edit is a request to toggle, and it is
        // refused while no callback is set.
        if (role != Qt::CheckStateRole || !index.isValid() || !onToggle)
            return false;
        // The run owns the tick; the row follows it on the next refresh.
        const QUuid id = rows[size_t(index.row())].id; // the rows may be rebuilt while the toggle runs
        onToggle(id);
        return true;
    }

    void fill(const CentreState& state)
    {
        // Built aside so the old rows are still there to compare with. The bucket pointers below
        // point into the plan and are not kept past this call.
        std::vector<Row> next;
        // Each file's folder looked up once, not by a search per file.
        QHash<QUuid, const Bucket*> folders;
        if (state.plan)
            for (const Bucket& bucket : state.plan->buckets)
                for (const QUuid& id : bucket.itemIDs)
                    if (!folders.contains(id)) // the first folder holding a file wins, as in the plan
                        folders.insert(id, &bucket);
        if (state.items) {
            next.reserve(state.items->size());
            for (const DariVado& file : *state.items) {
                Row row {file.id, file.name(), {}, true, state.away.contains(file.id)};
                if (state.plan) {
                    const Bucket* bucket = folders.value(file.id);
                    if (bucket && bucket->isEnabled)
                        row.folder = bucket->displayName();
                    // A disabled folder unticks its files: one in a disabled bucket shows no tick
                    // and no folder even if absent from unticked, while one in no bucket stays
                    // ticked unless listed there.
                    row.ticked = !state.plan->unticked.contains(file.id) && (!bucket || bucket->isEnabled);
                }
                next.push_back(std::move(row));
            }
        }
        // Sizes are compared first, because std::equal would otherwise read past the end of a
        // shorter rows.
        const bool sameFiles = next.size() == rows.size()
            && std::equal(next.begin(), next.end(), rows.begin(), [](const Row& a, const Row& b) { return a.id == b.id; });
        if (!sameFiles) {
            beginResetModel();
            rows = std::move(next);
            positions.clear();
            for (int i = 0; i < int(rows.size()); ++i)
                positions.insert(rows[size_t(i)].id, i);
            endResetModel();
            return;
        }
        // Same ids in the same places, so the indexes stay good and the view keeps its scroll
        // position and selection.
        rows = std::move(next);
        if (!rows.empty())
            Q_EMIT dataChanged(index(0), index(int(rows.size()) - 1));
    }
};

FileListView::FileListView(QObject* parent)
    : QObject(parent)
    , list_(std::make_unique<QListView>())
    , model_(new Model(this))
{
    list_->setObjectName(QStringLiteral("fileList"));
    list_->setModel(model_);
    list_->setUniformItemSizes(true); // thousands of rows lay out at once
    list_->setFrameShape(QFrame::NoFrame);
    // The ticks are drawn from the palette: keep it in the window's appearance.
    auto paint = [list = list_.get()] {
        QPalette palette = list->palette();
        palette.setColor(QPalette::Text, VK::text());
        palette.setColor(QPalette::WindowText, VK::text());
        list->setPalette(palette);
    };
    paint();
    connect(&VK::Hub::shared(), &VK::Hub::changed, this, paint);
    list_->setAccessibleName(L::t(QStringLiteral("Files"), QStringLiteral("الملفات")));
    model_->onToggle = [this](const QUuid& id) {
        if (onToggleItem)
            onToggleItem(id);
    };
}

// Defined here because the header only declares QListView, and unique_ptr needs the whole type to
// delete it.
FileListView::~FileListView() = default;

QWidget* FileListView::widget() { return list_.get(); }

void FileListView::show(const CentreState& state) { model_->fill(state); }

void FileListView::refresh(const CentreState& state) { model_->fill(state); }

void FileListView::pulse(const QUuid& fileID)
{
    // An unknown id gives -1 and is ignored; 0 is a real row.
    const int row = model_->positions.value(fileID, -1);
    if (row >= 0)
        Q_EMIT model_->dataChanged(model_->index(row), model_->index(row));
}

int FileListView::rowCount() const { return model_->rowCount(); }

QString FileListView::rowText(int row) const { return model_->data(model_->index(row), Qt::DisplayRole).toString(); }

bool FileListView::rowTicked(int row) const
{
    // A row out of range gives an empty value, which reads as 0, so as unticked.
    return model_->data(model_->index(row), Qt::CheckStateRole).toInt() == Qt::Checked;
}

void FileListView::toggleRow(int row) { model_->setData(model_->index(row), Qt::Unchecked, Qt::CheckStateRole); }
