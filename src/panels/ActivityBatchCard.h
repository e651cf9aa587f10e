#pragma once

#include "design/VKCard.h"
#include "moves/Batch.h"

class VKButton;
class VKText;

// One journaled action in the activity window: what became of it, its date and
// counts, and the buttons that list its files and put it back, whole or one
// file at a time. The card only reports clicks; the window acts on them with
// the batch id it keeps beside each card.
class ActivityBatchCard : public VKCard {
    Q_OBJECT
public:
    // `open`: its files are listed, the first `limit` of them.
    ActivityBatchCard(const Batch& batch, bool open, int limit, QWidget* parent = nullptr);

    const QUuid& batchId() const { return id_; }
    VKText* statusLabel() const { return status_; }
    VKButton* toggleButton() const { return toggle_; }
    VKButton* putBackButton() const { return putBack_; }
    VKButton* moreButton() const { return more_; }
    // The put-back button of each listed file (null for a file that cannot go back).
    const std::vector<VKButton*>& fileButtons() const { return fileButtons_; }
    int listedFiles() const { return int(fileButtons_.size()); }

Q_SIGNALS:
    void toggleFiles();
    void undoAll();
    void undoOne(int move);
    void showMoreMoves();

private:
    QWidget* header(const Batch& batch, bool open);
    // Adds the row's folder text to `folders`, which the card lines up.
    QWidget* fileRow(const Batch& batch, int index, std::vector<VKText*>& folders);

    static constexpr int folderColumnMost = 260;

    QUuid id_;
    VKText* status_ = nullptr;
    VKButton* toggle_ = nullptr;
    VKButton* putBack_ = nullptr;
    VKButton* more_ = nullptr;
    std::vector<VKButton*> fileButtons_;
};
