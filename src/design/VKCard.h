#pragma once

#include "design/RoundedSurface.h"
#include "design/VK.h"

#include <QWidget>

// A plain rounded panel with a one-point hairline, in one of four tones.
class VKCard : public QWidget {
    Q_OBJECT
public:
    enum class Tone { panel, raised, sunken, glass };

    explicit VKCard(qreal radius = 14, QWidget* parent = nullptr);

    qreal radius() const { return radius_; }
    Tone tone() const { return tone_; }
    void setTone(Tone tone);
    // Resolves fill and border for the current tone and appearance, and repaints.
    virtual void paint();

    QColor fillColor() const { return fill_; }
    QColor borderColor() const { return border_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal radius_;
    Tone tone_ = Tone::panel;
    QColor fill_;
    QColor border_;
    RoundedSurface surface_;
};

// A rounded surface with an opaque raised fill; the surface the toast, popovers
// and glass panels are built on.
class VKGlassView : public QWidget {
    Q_OBJECT
public:
    // `inside` is accepted for callers that pass it; it does not change the surface.
    explicit VKGlassView(qreal radius = 14, bool inside = false, QWidget* parent = nullptr);

    qreal radius() const { return radius_; }
    virtual void paint();

    QColor fillColor() const { return fill_; }
    // None when the surface has square corners.
    std::optional<QColor> borderColor() const { return border_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal radius_;
    QColor fill_;
    std::optional<QColor> border_;
    RoundedSurface surface_;
};
