#pragma once

#include "core/Bucket.h"
#include "core/DariVado.h"
#include "design/VK.h"
#include "reading/Thumbnails.h"
#include "views/Tweens.h"

#include <QFont>
#include <QImage>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

// One found file as a tile of the grid: its picture, its name or planned new
// name, where it goes, and its include tick. The tile paints everything itself
// in its own 148 × 172 design space, scaled to whatever frame the grid gives it,
// with its own alpha; its little animations run on the shared Clock. It decides
// nothing: clicks are reported, the owner answers with setIncluded().
class TileView : public QWidget {
    Q_OBJECT
public:
    static constexpr QSizeF size {148, 172};
    // The room round the frame the tile draws its hover growth into, in design points.
    static constexpr qreal margin = 5;

    explicit TileView(const DariVado& item, QWidget* parent = nullptr);
    ~TileView() override;

    QUuid itemID() const { return itemID_; }
    DariVado::Kind kind() const { return kind_; }

    // The file's latest state: its planned folder (none: no folder or not
    // ticked) and its planned new name with extension (none: keeps its name).
    void update(const DariVado& item, const std::optional<Bucket>& bucket, const std::optional<QString>& newName);
    using QWidget::update;
    // The font of at most 11.5 points in which `text` fits two lines of `width`.
    static QFont fitted(const QString& text, QFont::Weight weight, qreal width);
    // The at most two lines a name is shown in at `width`: broken between words
    // where it can be, never inside its extension or just before it; what does
    // not fit is cut from the middle of the second line, so its end still shows.
    static QStringList nameLines(const QString& text, const QFont& font, qreal width);
    void loadThumbnail(Thumbnails& thumbnails, const QString& path);
    // Shows a delivered picture (the loader's completion).
    void setPicture(const QImage& picture, Thumbnails::Look look);
    void setIncluded(bool on, bool animated);
    void spotlight(std::optional<bool> state);
    void pop();

    // Places the tile on a frame of the grid (the widget takes the margin round it).
    void setFrame(const QRectF& frame);
    QRectF frame() const { return frame_; }

    bool isIncluded() const { return isIncluded_; }
    QString nameText() const { return nameText_; }
    QFont nameFont() const { return nameFont_; }
    QColor nameColor() const;
    QString captionText() const { return captionText_; }
    QColor captionColor() const;
    bool isShimmering() const { return shimmering_; }
    double alpha() const { return alpha_; }
    void setAlpha(double alpha);
    double drawScale() const { return hoverScale_ * popScale_; }
    QColor borderColor() const;
    bool pictureIsPage() const { return look_ == Thumbnails::Look::pageTop; }
    QString accessibleLabel() const { return accessibleName(); }
    // 1 ticked, 0 not, as the tile's check box tells assistive technology.
    int accessibleValue() const { return isIncluded_ ? 1 : 0; }
    // The picture now shown; null when none arrived.
    QImage pictureImage() const { return picture_; }
    // The whole tile as drawn now, at its design size.
    QImage snapshot() const;

    // Assistive technology pressed the tile.
    void accessiblePress();

    std::function<void(const QUuid&)> onToggle;
    std::function<void(const std::optional<QUuid>&)> onHover;
    std::function<void(const QUuid&)> onCheck;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    enum class Border { line, line2, spotlight };
    static QFont fit(const QString& text, QFont::Weight weight, qreal width);
    void drawTile(QPainter& painter) const;
    void drawPlaceholder(const QString& path);
    void startShimmer();
    void stopShimmer();
    void scaleTo(double target);
    void fadeTo(double target, double seconds);

    QUuid itemID_;
    DariVado::Kind kind_;
    QImage placeholder_;
    QImage picture_;
    Thumbnails::Look look_ = Thumbnails::Look::fill;
    QString nameText_;
    QFont nameFont_;
    bool nameIsNew_ = false;
    QString captionText_;
    bool captionIsFolder_ = false;
    bool isIncluded_ = true;
    VKColor accent_;
    Border border_ = Border::line;
    std::optional<QColor> flash_;
    double flashLeft_ = 0;
    double alpha_ = 1;
    double hoverScale_ = 1;
    double popScale_ = 1;
    double pictureFade_ = 1;
    std::shared_ptr<std::function<void(double)>> shimmerSweep_;
    bool shimmering_ = false;
    double shimmerAt_ = -1; // the band's left edge as a share of the box width; off the box when below -1
    bool pressed_ = false;
    QRectF frame_ {0, 0, size.width(), size.height()};
    Tweens tweens_;
    std::shared_ptr<bool> alive_;
};
