#pragma once

#include <QAbstractButton>
#include <QObject>
#include <QPointer>

// The hover background of one plain push button; it lives as long as its button.
class ButtonLife : public QObject {
    Q_OBJECT
public:
    static void attach(QAbstractButton* button);
    static ButtonLife* of(const QAbstractButton* button);
    QAbstractButton* button() const { return button_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ButtonLife(QAbstractButton* button);
    QPointer<QAbstractButton> button_;
};
