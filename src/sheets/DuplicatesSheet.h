#pragma once

#include "core/DariVado.h"
#include "planning/Duplicates.h"

#include <QDialog>
#include <QHash>
#include <functional>
#include <vector>

class GlassButton;
class QScrollArea;
class QVBoxLayout;
class Thumbnails;

// Each group of copies as a row of cards, one marked as the copy to keep. The
// move button closes the sheet and hands the groups, each with its keep, to
// `onMove` once; Cancel changes nothing. Nothing is deleted here.
class DuplicatesSheet : public QDialog {
    Q_OBJECT
public:
    using Move = std::function<void(const std::vector<DuplicateGroup>&)>;

    // `thumbnails` (may be none) gives the cards their pictures.
    DuplicatesSheet(std::vector<DuplicateGroup> groups, const std::vector<DariVado>& items, Move onMove,
                    Thumbnails* thumbnails = nullptr, QWidget* parent = nullptr);
    static DuplicatesSheet* open(QWidget* parent, std::vector<DuplicateGroup> groups, const std::vector<DariVado>& items,
                                 Move onMove, Thumbnails* thumbnails = nullptr);

    const std::vector<DuplicateGroup>& groups() const { return groups_; }
    GlassButton* moveButton() const { return move_; }
    GlassButton* cancelButton() const { return cancel_; }
    QWidget* list() const { return listWidget_; }

public Q_SLOTS:
    void movePressed();
    void cancelPressed();

private:
    static constexpr int usualHeight = 560;
    void refresh();
    void fitHeight(const QScrollArea* scroll);

    std::vector<DuplicateGroup> groups_;
    QHash<QUuid, DariVado> items_;
    Move onMove_;
    Thumbnails* thumbnails_;
    QWidget* listWidget_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    GlassButton* cancel_ = nullptr;
    GlassButton* move_ = nullptr;
    bool moved_ = false;
};
