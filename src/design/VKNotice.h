#pragma once

#include "design/VKTone.h"

#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class VKButton;
class VKIconButton;
class VKText;

// An inline banner washed in a tone's colour: the tone's symbol, an optional
// bold title over a message, an optional small action and a close button.
// Closing fades it out and removes it.
class VKNotice : public QWidget {
    Q_OBJECT
public:
    VKNotice(const QString& message, VKTone tone = VKTone::info, const std::optional<QString>& title = std::nullopt,
        const std::optional<QString>& action = std::nullopt, bool closable = false, QWidget* parent = nullptr);

    VKTone tone() const { return tone_; }
    VKText* message() const { return message_; }
    VKButton* actionButton() const { return actionButton_; }
    VKIconButton* closeButton() const { return closeButton_; }
    std::function<void()> onAction;
    std::function<void()> onClose;

    void paint();
    QColor fillColor() const { return fill_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void closed();

    VKTone tone_;
    VKText* message_;
    VKButton* actionButton_ = nullptr;
    VKIconButton* closeButton_ = nullptr;
    QLabel* icon_;
    QColor fill_;
    QColor border_;
};
