#pragma once

#include <QWidget>

class VKButton;
class VKText;
class VKTintedView;

// The centred block that tells the user a view has nothing to show: a symbol
// tile, a title, a message and an optional button.
class VKEmptyState : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal maxWidth = 300;

    VKEmptyState(const QString& symbol, const QString& title, const QString& message, VKButton* action = nullptr,
        QWidget* parent = nullptr);

    VKText* heading() const { return heading_; }
    VKText* body() const { return body_; }
    VKTintedView* tile() const { return tile_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    VKText* heading_;
    VKText* body_;
    VKTintedView* tile_;
};
