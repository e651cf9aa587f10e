#pragma once

#include "design/VK.h"
#include "design/VKButton.h"
#include "design/VKCard.h"
#include "design/VKSegmented.h"

#include <QLabel>
#include <QMap>
#include <QSet>

// A wrapping text whose height follows its text at the current width; it
// re-measures only when the width moves by more than half a point.
class WrappingField : public QLabel {
    Q_OBJECT
public:
    explicit WrappingField(QWidget* parent = nullptr);
    qreal sizedFor() const { return sizedFor_; }
    QSize sizeHint() const override;
    void setText(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    qreal sizedFor_ = 0;
};

// A card of a chosen corner radius, ready for layouts.
class Card : public VKCard {
    Q_OBJECT
public:
    explicit Card(qreal radius = 14, QWidget* parent = nullptr);
};

// Paints the window background colour.
class Backdrop : public QWidget {
    Q_OBJECT
public:
    explicit Backdrop(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A small symbol button; icon-only when untitled.
class Pill : public VKButton {
    Q_OBJECT
public:
    Pill(const QString& title, const QString& symbol, bool accent = false, QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;
};

// A segmented switch with tooltips, disabled segments and a triggered() signal
// sent when the user picks a segment.
class TabSwitch : public QWidget {
    Q_OBJECT
public:
    TabSwitch(const QStringList& titles, const std::optional<QStringList>& symbols = std::nullopt, int selected = 0,
        QWidget* parent = nullptr);

    int selectedSegment() const { return selectedSegment_; }
    void setSelectedSegment(int index);
    void setLabel(const QString& text, int segment);
    void setToolTip(const QString& text, int segment);
    void setEnabled(bool enabled, int segment);
    VKSegmented* control() const { return control_; }
    QList<VKSegmentButton*> segmentButtons() const;

Q_SIGNALS:
    void triggered();

private:
    void mount();
    void applyTips();

    QStringList titles_;
    std::optional<QStringList> symbols_;
    VKSegmented* control_ = nullptr;
    QMap<int, QString> tips_;
    int selectedSegment_;
    QSet<int> disabled_;
};

// A flat fill with hairline edges that can drag its window.
class FlatArea : public QWidget {
    Q_OBJECT
public:
    enum class Edge { top, bottom, leading, trailing };

    explicit FlatArea(const VKColor& fill, const QSet<Edge>& edges = {}, QWidget* parent = nullptr);
    const VKColor& fill() const { return fill_; }
    void setFill(const VKColor& fill);
    QSet<Edge> edges() const { return edges_; }
    void setEdges(const QSet<Edge>& edges);
    bool dragsWindow = false;
    // The hairlines for the current size: top, bottom, leading (always left), trailing.
    QList<QRectF> hairlines() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    VKColor fill_;
    QSet<Edge> edges_;
};

inline size_t qHash(FlatArea::Edge edge, size_t seed = 0) { return ::qHash(int(edge), seed); }

// The include tick on items that can be taken into or left out of a tidy. It
// only draws; clicks go to the view behind it.
class TickView : public QWidget {
    Q_OBJECT
public:
    explicit TickView(QWidget* parent = nullptr);
    bool isOn() const { return on_; }
    void setOn(bool on);
    const VKColor& color() const { return color_; }
    void setColor(const VKColor& color);
    // The box drawn for the current size (before its 1-point inset).
    QRectF box() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool on_ = true;
    VKColor color_;
};

// A thin rounded progress bar; values outside 0 to 1 are kept and clamped when drawn.
class ProgressLine : public QWidget {
    Q_OBJECT
public:
    explicit ProgressLine(QWidget* parent = nullptr);
    double value() const { return value_; }
    void setValue(double value);
    QRectF fillRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double value_ = 0;
};

// A plain container; Qt widgets already lay out from the top-left corner, so
// the scrolling lists use it as their document view without anything more.
class FlippedView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
};
