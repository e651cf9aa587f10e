#pragma once

#include <QColor>
#include <QGraphicsEffect>
#include <QObject>
#include <QPainterPath>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QTransform>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <optional>
#include <vector>

// How an animation's progress follows time.
struct VKTiming {
    enum class Kind { linear, easeInEaseOut, bezier, spring };
    Kind kind = Kind::linear;
    QPointF c1, c2;        // bezier control points
    double damping = 0;    // spring, mass 1
    double stiffness = 0;

    static VKTiming linear() { return {}; }
    static VKTiming easeInEaseOut() { return {Kind::easeInEaseOut, {0.42, 0}, {0.58, 1}, 0, 0}; }
    static VKTiming bezier(double x1, double y1, double x2, double y2) { return {Kind::bezier, {x1, y1}, {x2, y2}, 0, 0}; }
    static VKTiming spring(double damping, double stiffness) { return {Kind::spring, {}, {}, damping, stiffness}; }

    // Progress (0 at start, 1 at rest; a spring may overshoot) after `fraction`
    // of the duration, `seconds` into the animation.
    double progress(double fraction, double seconds) const;
};

// A damped spring of mass 1 released from rest: position runs from 0 to 1.
namespace VKSpring {
double position(double damping, double stiffness, double seconds);
// The time after which the spring stays within a thousandth of its target.
double settlingDuration(double damping, double stiffness);
} // namespace VKSpring

// One animation of a layer property. Values are flat number lists: a transform
// is (m11, m12, m21, m22, dx, dy), a colour (r, g, b, a) from 0 to 1, anything
// else its numbers. An empty first value means "from what is on screen now".
struct VKAnimation {
    QString property;
    std::vector<std::vector<double>> values; // from and to, or evenly spaced key frames
    double duration = 0.25;                  // seconds; a spring's own settling time when 0
    double delay = 0;                        // seconds from now
    VKTiming timing;
    bool fillBackwards = false;   // shows the first value while waiting
    bool holdAtEnd = false;       // stays at the last value instead of being removed
    bool autoreverses = false;
    bool repeatsForever = false;
    std::function<void()> done;   // when it ends or is replaced or removed
};

// The animatable state the motion kit keeps for one widget: model values and the
// animations running over them. At most one animation runs per key, so a new one
// replaces the old. Everything is timed by Clock::shared(), and a paint effect
// draws the widget with the values of the moment. The effect is installed only
// while an animation runs or the widget shows more than itself (a transform,
// translucency, a background, a border or a shadow), and removed after.
class VKLayer : public QObject {
    Q_OBJECT
public:
    // The widget's layer, made on first use (null widget: none).
    static VKLayer* of(QWidget* widget);
    // The layer when the widget already has one.
    static VKLayer* existing(const QWidget* widget);

    QWidget* widget() const { return widget_; }

    // Model values (what shows when nothing animates).
    QTransform transform;
    double opacity = 1;
    double alpha = 1; // the view's own alpha, multiplied with the opacity
    std::optional<QColor> backgroundColor;
    std::optional<QColor> borderColor;
    double borderWidth = 0;
    double cornerRadius = 0;
    struct Shadow {
        QColor color;
        double opacity = 0;
        QPointF offset;
        double radius = 0;
    } shadow;
    // While on, the widget shows at 45 % except a band of full visibility
    // centred on the "mask.x" property (in widths of the widget from its left).
    bool sweepMask = false;
    void changed(); // repaint after a model change
    // Nothing to draw but the widget itself.
    bool isPlain() const;

    void add(const QString& key, VKAnimation animation);
    void remove(const QString& key);
    bool has(const QString& key) const;
    std::optional<VKAnimation> animation(const QString& key) const;
    QStringList keys() const;
    // When the animation under `key` began or begins, in Clock milliseconds.
    std::optional<qint64> beginTime(const QString& key) const;

    // What is on screen now.
    QTransform presentationTransform() const;
    double presentationOpacity() const; // opacity × alpha
    double presentationAlpha() const;
    std::optional<QColor> presentationBackground() const;
    std::optional<QColor> presentationBorder() const;
    // Any other animated property, or `model` when none runs.
    std::vector<double> presentation(const QString& property, const std::vector<double>& model) const;

    // A colour the widget paints itself, moving from `from` to `to` over `seconds`
    // under `key`; presentedColor gives what to paint now.
    static void tweenColor(QWidget* widget, const QString& key, const QColor& from, const QColor& to, double seconds);
    static QColor presentedColor(const QWidget* widget, const QString& key, const QColor& model);

    // The soft shadow of a rounded rectangle at `bounds`, in device pixels;
    // its top-left corner goes at shadowOrigin() (it reaches past the shape).
    static QImage shadowPicture(const QRectF& bounds, double corner, const Shadow& shadow, double pixelRatio);
    static QPointF shadowOrigin(const QRectF& bounds, const Shadow& shadow);

    static std::vector<double> values(const QTransform& t);
    static QTransform transformOf(const std::vector<double>& v);
    static std::vector<double> values(const std::optional<QColor>& c);
    static std::optional<QColor> colorOf(const std::vector<double>& v);

private:
    explicit VKLayer(QWidget* widget);
    struct Running {
        QString key;
        VKAnimation animation;
        qint64 begin = 0;
        double duration = 0;
        quint64 order = 0;
        bool ended = false;
    };
    std::optional<std::vector<double>> valueOf(const Running& r, qint64 now) const;
    bool isOver(const Running& r, qint64 now) const;
    const Running* top(const QString& property, qint64 now, std::vector<double>* value) const;
    void tick();
    void schedule();
    void syncEffect();
    // Endless animations wait while nobody can see them; shown again, they go on.
    bool canPause(qint64 now) const;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void watchWindow();

    QPointer<QWidget> widget_;
    std::vector<Running> running_;
    quint64 order_ = 0;
    bool scheduled_ = false;
    bool paused_ = false;
    QPointer<QWindow> watched_;
};

// Draws a widget (with its children) through its layer's values.
class VKLayerEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    explicit VKLayerEffect(VKLayer* layer);
    QRectF boundingRectFor(const QRectF& rect) const override;

protected:
    void draw(QPainter* painter) override;

private:
    bool paintsTheWindow(const QPainter* painter) const;
    // The shadow and the background, under the widget.
    void drawUnder(QPainter* painter, const QRectF& bounds, const std::optional<QColor>& background);
    void drawBorder(QPainter* painter, const QRectF& bounds, const QColor& border);
    QPainterPath outline(const QRectF& bounds) const;
    // The widget's pixels through the layer's sweeping mask.
    QImage swept(const QPixmap& pixmap, QPoint offset, double width) const;
    // The soft shadow under `bounds`, made once per size and look: stacked
    // antialiased outlines cost more than the rest of a card's paint, and a
    // card over a busy view is painted again with every frame of it.
    const QImage& shadowFor(const QRectF& bounds, double pixelRatio);
    QPointer<VKLayer> layer_;
    // Compared on every paint, so plain numbers rather than formatted text.
    struct ShadowKey {
        double width = 0, height = 0, radius = 0, opacity = 0;
        QRgb color = 0;
        double corner = 0, ratio = 0, dx = 0, dy = 0;
        bool operator==(const ShadowKey&) const = default;
    };
    QImage shadow_;
    ShadowKey shadowKey_;
};
