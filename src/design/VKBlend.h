#pragma once

#include <QColor>
#include <QFont>
#include <QGradient>
#include <QString>
#include <QWidget>

// A second, fixed palette for dark glassy surfaces; it does not follow the
// appearance.
namespace VKBlend {

QColor ink();
QColor sheet();
QColor text();
QColor text2();
QColor lede();
QColor lilac();
QColor mint();
QColor amber();
QColor glass();
QColor glassEdge();
QColor glassHover();
QColor hairline();
QColor toolbar();
QColor rail();
inline constexpr qreal pageSize = 40;
inline constexpr qreal cardSize = 28;

QFont serif(qreal size, const QString& text = {});
QFont figure(qreal size, const QString& text);
// The text ending with a sentence mark.
QString headline(const QString& text);

} // namespace VKBlend

// An ink field with three large soft colour pools that drift slowly under a
// darkening shade. Clicks pass through it.
class VKBlendBackdrop : public QWidget {
    Q_OBJECT
public:
    struct Pool {
        quint32 color;
        qreal strength, x, y, w, h;
    };
    static const std::vector<Pool>& plan();

    explicit VKBlendBackdrop(QWidget* parent = nullptr);
    // Puts a new backdrop into `view`, below its other children, covering it.
    static VKBlendBackdrop* fill(QWidget* view);

    // Whether the pools drift (they start once the window is visible and motion is allowed).
    bool isDrifting() const { return drifting_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void startDrift();
    bool drifting_ = false;
};
