#pragma once

#include "design/VK.h"

#include <QRectF>
#include <QWidget>
#include <optional>

class QPainter;

// The colours of a storage bar's parts: ten slots, each a light and a dark
// value; any slot outside 0 to 8 takes the grey of slot 9.
namespace StorageColor {

VKColor slot(int slot);
// A part of `slot` (none: the bar's empty track) filled as a rounded
// rectangle, striped at 45 degrees inside its outline when `hatch`.
void fill(QPainter& painter, const QRectF& rect, std::optional<int> slot, bool hatch, qreal radius);

} // namespace StorageColor

// The small square beside a legend row, drawn like the part it names.
class StorageSwatch : public QWidget {
    Q_OBJECT
public:
    StorageSwatch(std::optional<int> slot, bool hatch, QWidget* parent = nullptr);
    std::optional<int> slot() const { return slot_; }
    bool hatch() const { return hatch_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<int> slot_;
    bool hatch_;
};
