#pragma once

#include "design/RoundedSurface.h"
#include "design/VK.h"
#include "design/VKType.h"

#include <QAbstractButton>
#include <QList>
#include <functional>
#include <optional>

// One segment of a VKSegmented: text and symbol only; the control draws the track and pill.
class VKSegmentButton : public QAbstractButton {
    Q_OBJECT
public:
    VKSegmentButton(const QString& title, const std::optional<VKSymbol::Image>& symbol, int tag, QWidget* parent);
    int tag() const { return tag_; }
    void setLook(const QFont& font, const QColor& ink, bool chosen);
    bool isChosen() const { return chosen_; }
    QColor inkColor() const { return ink_; }
    QFont textFont() const { return font_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override {}

private:
    int tag_;
    std::optional<VKSymbol::Image> symbol_;
    QFont font_;
    QColor ink_;
    bool chosen_ = false;
};

// A row of segments over a sunken track with a raised pill that slides under
// the selected one.
class VKSegmented : public QWidget {
    Q_OBJECT
public:
    static constexpr int none = -1;

    // `symbols`, when given, is read at the index of each title; an empty name means no symbol.
    explicit VKSegmented(const QStringList& titles, const std::optional<QStringList>& symbols = std::nullopt,
        int selected = 0, QWidget* parent = nullptr);

    int selected() const { return selected_; }
    // Only stores the index; select() moves the pill and repaints.
    void setSelected(int index) { selected_ = index; }
    void select(int index, bool animated = true);
    std::function<void(int)> onChange;

    QList<VKSegmentButton*> buttons() const { return buttons_; }
    void placePill();
    virtual void paint();

    // The pill as drawn now, in the control's coordinates, and its opacity.
    QRectF pillFrame() const;
    double pillOpacity() const;
    bool isPillMoving() const;
    QColor trackColor() const { return track_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void pick(int tag);
    QRectF targetFrame() const;

    int selected_;
    QList<VKSegmentButton*> buttons_;
    QRectF pillModel_;
    double pillOpacityModel_ = 0;
    QColor track_, trackLine_, pill_, pillShadow_;
    RoundedSurface trackSurface_;
};
