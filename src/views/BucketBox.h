#pragma once

#include "core/Bucket.h"
#include "core/DariVado.h"
#include "design/VK.h"
#include "views/Tweens.h"

#include <QHash>
#include <QImage>
#include <QSet>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class Thumbnails;

// One planned folder of the box view: a rounded box with a header strip (tick,
// name, count) over a grid of small picture slots, one per file planned for
// it. Slots start empty and take a file's picture when it lands there. A click
// on the header toggles the folder; entering and leaving are reported.
class BucketBox : public QWidget {
    Q_OBJECT
public:
    static constexpr double slot = 22;
    static constexpr double gap = 3;
    static constexpr double header = 32;

    explicit BucketBox(const Bucket& bucket, QWidget* parent = nullptr);

    QUuid bucketID() const { return bucketID_; }
    void update(const Bucket& bucket, const std::vector<QUuid>& members, const QHash<QUuid, DariVado>& items,
        const QSet<QUuid>& filled);
    using QWidget::update;
    // Slots per row at a width.
    static int slotsPerRow(double width);
    // The height the box wants at a width for a number of members.
    static double neededHeight(double width, int members);
    double neededHeight(double width) const { return neededHeight(width, int(members_.size())); }
    // A slot's rectangle in the box, or none when it does not fit its height.
    std::optional<QRectF> slotRect(int index) const;
    std::optional<QRectF> slotRect(const QUuid& fileID) const;
    void fill(const QUuid& fileID, const QImage& picture);
    void empty(const QUuid& fileID);
    void spotlight(std::optional<bool> state);
    void setThumbnails(Thumbnails* thumbnails) { thumbnails_ = thumbnails; }

    const std::vector<QUuid>& members() const { return members_; }
    QString nameText() const { return name_; }
    QString countText() const;
    bool isTicked() const { return enabled_; }
    double alpha() const { return enabled_ ? 1.0 : 0.45; }
    bool slotFilled(const QUuid& fileID) const;
    bool slotShown(const QUuid& fileID) const { return slotRect(fileID).has_value(); }
    bool isLit() const { return lit_ == true; }

    std::function<void(const QUuid&)> onToggle;
    std::function<void(const std::optional<QUuid>&)> onHover;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct Slot {
        QImage picture;
        bool landed = false; // the file is in the folder, with or without a picture
        DariVado::Kind kind = DariVado::Kind::other;
        double borderAlpha = 0.35;
        double scale = 1;
    };
    QRectF mirrored(QRectF rect) const;

    QUuid bucketID_;
    QString name_;
    bool enabled_ = true;
    std::vector<QUuid> members_;
    QHash<QUuid, Slot> slots_;
    VKColor color_;
    std::optional<bool> lit_;
    double flash_ = 0;
    Thumbnails* thumbnails_ = nullptr;
    Tweens tweens_;
};
