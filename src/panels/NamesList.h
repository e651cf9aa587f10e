#pragma once

#include "core/DariVado.h"
#include "core/VizeVuzi.h"

#include <QUuid>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class NameRow;
class QScrollArea;
class QVBoxLayout;
class VKText;

// The Names tab: one row per file of the plan that gets a clear new name. It
// keeps no model; edits and ticks go out through the callbacks.
class NamesList : public QWidget {
    Q_OBJECT
public:
    explicit NamesList(QWidget* parent = nullptr);

    void show(const VizeVuzi& plan, const std::vector<DariVado>& items);
    using QWidget::show;

    std::function<void(const QUuid& id, const std::optional<QString>& name)> onChange;
    std::function<void(const QUuid& id, bool keep)> onKeep;

    QList<NameRow*> rows() const;
    // The line shown when no file gets a new name (null otherwise).
    VKText* emptyLine() const { return empty_; }

private:
    QVBoxLayout* column_;
    QScrollArea* scroll_;
    VKText* empty_ = nullptr;
};
