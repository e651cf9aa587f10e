#pragma once

#include "design/VK.h"

#include <QFont>
#include <QWidget>
#include <optional>

class QLabel;

// A rounded capsule around one short label, exactly as wide as its text and
// margins (never narrower than it is tall). Subclasses colour it in paint().
class VKPill : public QWidget {
    Q_OBJECT
public:
    VKPill(const QString& text, const QFont& font, qreal padding, qreal radius, QWidget* parent = nullptr);

    // The text as shown; setting it shows it unconverted and updates what is spoken.
    QString stringValue() const;
    void setStringValue(const QString& text);
    QLabel* label() const { return label_; }

    virtual void paint();
    QColor fillColor() const { return fill_; }
    std::optional<QColor> borderColor() const { return border_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void setLook(const QColor& fill, std::optional<QColor> border, const QColor& ink);

private:
    QLabel* label_;
    qreal padding_;
    qreal radius_;
    QColor fill_ = Qt::transparent;
    std::optional<QColor> border_;
};
