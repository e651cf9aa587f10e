#pragma once

#include "design/VK.h"
#include "design/VKType.h"

#include "design/VKPressable.h"

#include <optional>

// The title button of every window, in four kinds and three sizes, with an
// optional leading symbol. It paints itself from the tokens, follows the
// pointer with a hover look, shrinks a little while pressed and dims when
// disabled. Clicks arrive through QAbstractButton::clicked.
class VKButton : public VKPressable {
    Q_OBJECT
public:
    enum class Kind { primary, secondary, quiet, danger };
    enum class Size { small, regular, large };
    struct Metrics {
        qreal height;
        qreal padding; // each side
        QFont font;
        qreal radius;
        qreal symbolSize;
    };
    static Metrics metrics(Size size);

    explicit VKButton(const QString& title, Kind kind = Kind::secondary, Size size = Size::regular,
        const QString& symbol = {}, QWidget* parent = nullptr);

    Kind kind() const { return kind_; }
    void setKind(Kind kind);
    Size buttonSize() const { return size_; }
    void setTitle(const QString& title);
    bool hasSymbol() const { return symbol_.has_value(); }
    const std::optional<VKSymbol::Image>& symbol() const { return symbol_; }
    // Replaces the leading symbol (none removes it).
    void setSymbol(const std::optional<VKSymbol::Image>& symbol);
    void setImageOnly(bool imageOnly);

    void paint() override;
    QColor fillColor() const override { return fill_; }
    QColor inkColor() const { return ink_; }
    qreal alphaValue() const { return isEnabled() ? 1.0 : 0.4; }
    // Title and symbol side by side, without the side padding.
    int naturalContentWidth() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    Kind kind_;
    Size size_;
    bool imageOnly_ = false;
    bool keyboardFocus_ = false;
    std::optional<VKSymbol::Image> symbol_;
    QColor fill_;
    QColor ink_;
    mutable QString measuredText_;
    mutable QFont measuredFont_;
    mutable qreal measuredWidth_ = 0;
};

// The square symbol-only button with a tooltip and a lit (switched-on) state.
class VKIconButton : public VKPressable {
    Q_OBJECT
public:
    explicit VKIconButton(const QString& symbol, const QString& label, qreal diameter = 28, QWidget* parent = nullptr);

    qreal diameter() const { return diameter_; }
    qreal symbolSize() const;
    qreal cornerRadius() const { return diameter_ < 32 ? 7 : 9; }
    const VKColor& tint() const { return tint_; }
    void setTint(const VKColor& tint);
    bool isLit() const { return lit_; }
    void setLit(bool lit);

    void paint() override;
    QColor fillColor() const override { return fill_; }
    QColor symbolColor() const { return symbolColor_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void nextCheckState() override {} // the owner decides the lit state

private:
    qreal diameter_;
    bool lit_ = false;
    bool keyboardFocus_ = false;
    VKColor tint_;
    std::optional<VKSymbol::Image> symbol_;
    QColor fill_;
    QColor symbolColor_;
};

// Draws the keyboard focus ring in the desktop's highlight colour.
void vkPaintFocusRing(QWidget* widget, class QPainter& painter, qreal radius);
