#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QRectF>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <vector>

class QPainter;

// The brand orb: a dark glass sphere in which a small network of glowing nodes
// turns, with drifting colour clouds, pulses along the links, a rim of the brand
// palette and glass highlights. Pure painting for a time and an energy, so the
// same size, time and energy always give the same pixels.
namespace VarnokOrb {

struct Network {
    struct Point {
        double x = 0, y = 0, z = 0;
    };
    std::vector<Point> points;
    std::vector<double> hues;
    std::vector<std::pair<int, int>> edges;
};

// The four brand colours, 0 to 255 per channel.
const std::array<QColor, 4>& palette();
// The colour of a number in 0…1 along the palette.
QColor hue(double x);
// mulberry32: each call gives the next number in [0, 1).
std::function<double()> generator(quint32 seed);
// The node count for an orb `width` points wide: 18, 34 or 68.
int nodeCount(double width);
// The network of `nodes` nodes, built once and kept.
const Network& network(int nodes);

// Paints the orb in the square of `rect`'s width at its top-left corner.
void draw(QPainter& painter, const QRectF& rect, double time, double energy = 0);
// The orb alone, `pixels` square (premultiplied ARGB); null when it cannot be made.
QImage image(int pixels, double time = 2.4);
// The program's icon: the orb at the sizes desktops and window headers ask for.
QIcon appIcon();
// The application's window icon, or the program's own when none was set.
QIcon applicationIcon();

} // namespace VarnokOrb

// The brand orb animated at 15 frames a second while `live`, in a window that
// is shown, and motion is not reduced.
class LiveOrbView : public QWidget {
    Q_OBJECT
public:
    explicit LiveOrbView(qreal size, QWidget* parent = nullptr);

    bool isLive() const { return live_; }
    void setLive(bool live);
    double energy() const { return energy_; }
    void setEnergy(double energy) { energy_ = energy; } // shown at the next frame
    bool isAnimating() const { return timer_.isActive(); }
    // Seconds the picture shows: since the view was made, plus 2.4.
    double time() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void run();
    void tick();

    bool live_ = false;
    double energy_ = 0;
    qint64 started_;
    QTimer timer_;
};
