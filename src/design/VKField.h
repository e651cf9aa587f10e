#pragma once

#include <QColor>
#include <QLineEdit>

// The kit's one-line text entry: a soft sunken fill, a hairline that becomes an
// accent ring while the field is edited, a muted placeholder, and its text kept
// 10 points from either side and centred whatever the field's height.
class VKField : public QLineEdit {
    Q_OBJECT
public:
    explicit VKField(const QString& placeholder = {}, const QString& text = {}, bool secure = false,
        QWidget* parent = nullptr);

    bool isEditing() const { return editing_; }
    bool isSecure() const { return echoMode() == QLineEdit::Password; }
    void paint();
    QColor fillColor() const { return fill_; }
    QColor borderColor() const { return border_; }
    qreal borderWidth() const { return editing_ ? 1.5 : 1.0; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool editing_ = false;
    QColor fill_;
    QColor border_;
};
