#pragma once

#include "core/Bucket.h"
#include "core/DariVado.h"
#include "panels/RoundedPanel.h"

#include <QList>
#include <functional>
#include <vector>

class QCheckBox;
class QLabel;
class Thumbnails;
class VKText;

// One planned folder in the plan list: its tick, short name, reason, up to
// five thumbnails and how many files are still to move ("Sorted" once they
// have all gone). A click asks to check the folder's files.
class PlanRow : public RoundedPanel {
    Q_OBJECT
public:
    static constexpr int mostThumbnails = 5;

    PlanRow(const Bucket& bucket, const QString& label, int left, bool sorted, const std::vector<DariVado>& files,
        Thumbnails* thumbnails, QWidget* parent = nullptr);

    std::function<void()> onCheck;
    std::function<void()> onToggle;

    QCheckBox* tick() const { return tick_; }
    VKText* countLabel() const { return count_; }
    const QList<QLabel*>& thumbnails() const { return pictures_; }
    bool showsSorted() const { return sortedShown_; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void paintHover(bool hover);

    QCheckBox* tick_;
    VKText* count_;
    QList<QLabel*> pictures_;
    bool enabled_;
    bool sortedShown_ = false;
};
