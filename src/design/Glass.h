#pragma once

#include "design/VKButton.h"
#include "design/VKCard.h"
#include "design/VKType.h"

#include <functional>

// Shared values of the glass surfaces.
namespace Glass {
inline constexpr qreal radius = VKRadius::card;
inline const QFont& sectionFont() { return VKType::overline(); }
// `base` blended with `fraction` (0 to 1) of `color`; the base defaults to
// VK::raised as the application resolves it now.
QColor solid(const QColor& color, qreal fraction, const std::optional<QColor>& base = std::nullopt);
} // namespace Glass

// A glass surface that reports when the pointer enters and leaves.
class GlassView : public VKGlassView {
    Q_OBJECT
public:
    explicit GlassView(qreal radius = Glass::radius, QWidget* parent = nullptr);
    std::function<void(bool)> onInside;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
};

// A borderless floating glass panel; it stays alive when closed so it can be
// presented again.
class GlassPopover : public QWidget {
    Q_OBJECT
public:
    explicit GlassPopover(qreal radius = Glass::radius, bool passesClicksThrough = false, QWidget* parent = nullptr);
    GlassView* glass() const { return glass_; }
    // Shows the panel at `frame` (screen coordinates); it pops in only when it was hidden.
    void present(const QRect& frame);

private:
    GlassView* glass_;
};

// The standard glass-bar button: primary and large when it is the main one.
class GlassButton : public VKButton {
    Q_OBJECT
public:
    GlassButton(const QString& label, bool isMain, QWidget* parent = nullptr);
    QString label() const { return label_; }
    // The tooltip follows the label until its owner gives it one of its own.
    void setLabel(const QString& label);

private:
    QString label_;
};
