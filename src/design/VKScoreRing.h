#pragma once

#include "design/VK.h"

#include <QPixmap>
#include <QWidget>
#include <functional>
#include <optional>

// A 0 to 100 score as a circular gauge: a faint track, an arc from the top
// clockwise coloured by band, and the number in the middle.
class VKScoreRing : public QWidget {
    Q_OBJECT
public:
    explicit VKScoreRing(QWidget* parent = nullptr);

    std::optional<int> score() const { return score_; }
    void setScore(std::optional<int> score);

    // The band colour of an unclamped score: danger to 39, warn to 69, ok above.
    static const VKColor& color(int score);
    // The arc's span in degrees (0 without a score).
    double arcDegrees() const;
    // The number as shown (digits of the interface language).
    QString numberText() const;

    // What assistive technology hears (replaceable for the program's wording).
    static std::function<QString(int)> spoken;
    static std::function<QString()> noScore;

    QSize sizeHint() const override { return {96, 96}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The track and arc as last drawn, with what they were drawn for: the ring
    // sits over the animated map and is painted again with each patch of it.
    struct Drawn {
        QPixmap ring;
        QSize size;
        qreal ratio = 0;
        int degrees16 = 0;
        QRgb track = 0;
        QRgb arc = 0;
    };
    const QPixmap& ring();
    std::optional<int> score_;
    Drawn drawn_;
};
