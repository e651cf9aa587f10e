#pragma once

#include "design/VK.h"
#include "design/VKLabel.h"
#include "design/VKType.h"

#include <QIcon>
#include <QWidget>

class QLabel;

// The few pieces the Storage window and its neighbours build their cards
// from, so every card reads alike.
namespace StorageUI {

// Plain text: one line cut at the end with "…" when `lines` is 1, else
// wrapping to at most `lines` lines.
VKText* label(const QString& text, const QFont& font = VKType::body(), const VKColor& color = VK::text(), int lines = 1);
// A section's small capitals title.
QWidget* overline(const QString& text);
// A 28-point picture with `tip` as its tooltip and accessible name.
QLabel* icon(const QIcon& image, const QString& tip);

} // namespace StorageUI

// Three dots that pulse one after another while something is counted; they
// stand still when motion is reduced.
class LoadingDots : public QWidget {
    Q_OBJECT
public:
    explicit LoadingDots(QWidget* parent = nullptr);
    // Each dot's opacity now, 0.25 to 1.
    double opacity(int dot) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void tick();
    qint64 started_ = -1; // the pulse's start on the clock; none while still
};
