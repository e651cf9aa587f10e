#pragma once

#include "storage/StoragePlace.h"

#include <QWidget>
#include <functional>
#include <vector>

// A legend row that does something when pressed: shows its part's folder.
// Without `click` a press passes on like any other widget's.
class ClickRow : public QWidget {
    Q_OBJECT
public:
    explicit ClickRow(QWidget* parent = nullptr);
    std::function<void()> click;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
};

// The legend under a storage bar: a row per part (its swatch, name and size)
// and a last row for the free room, dealt into columns.
namespace StorageLegend {

// A part's tooltip, in the bar and in its legend row.
QString tip(const StorageSegment& segment, const StoragePlace& place);
// The segments that get a row: every one but those of exactly 0 bytes.
std::vector<int> listed(const StoragePlace& place);
// Which rows each of `columns` columns takes: row i goes to column i mod n.
std::vector<std::vector<int>> columns(int rows, int columns);
// The legend; a press on a part's row shows its folder through `reveal`
// (never on a drive).
QWidget* view(const StoragePlace& place, const std::function<void(const QString&)>& reveal, int columns);

} // namespace StorageLegend
