#pragma once

#include <QWidget>

class VKText;

// A small floating tip with one wrapping line of text, on the raised surface
// with a hairline border.
class HoverTip : public QWidget {
    Q_OBJECT
public:
    explicit HoverTip(QWidget* parent = nullptr);
    void say(const QString& text);
    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    VKText* label_;
};
