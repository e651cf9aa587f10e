#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QWindow;

// The program's activity indicator: a turning sphere of glowing dots joined by
// thin links, circled by a ring of coloured segments. It draws frames only while
// it can be seen (its window shown and exposed, itself not hidden, motion not
// reduced); its clock is the injectable Clock, so the same time draws the same frame.
class VKOrbLoader : public QWidget {
    Q_OBJECT
public:
    enum class Mode { assemble, progress, spin };

    struct Point {
        double x = 0, y = 0, z = 0; // on a sphere of radius 0.82
        double fx = 0, fy = 0;      // scattered start place
        double d = 0;               // arrival delay
    };
    struct Link {
        int first = 0;
        int second = 0;
        double phase = 0;
    };

    // What one frame draws, in widget coordinates; angles grow clockwise on screen.
    struct Frame {
        struct Dot {
            int index = 0;
            QPointF at;
            double alpha = 0;
            double radius = 0;
            bool near = false;
        };
        struct Line {
            QPointF from, to;
            double alpha = 0;
            std::optional<QPointF> spark;
            double sparkAlpha = 0;
        };
        struct Segment {
            double from = 0, to = 0; // radians
            QColor color;
        };
        bool backdrop = false;
        double gather = 0, linkPhase = 0, ring = 0;
        std::vector<Dot> dots;
        std::vector<Line> lines;
        double trackAlpha = 0; // 0: no ring
        double ringRadius = 0;
        double sweep = 0, head = 0;
        std::vector<Segment> segments;
        bool headGlint = false;
    };

    VKOrbLoader(qreal size, Mode mode, QWidget* parent = nullptr);
    ~VKOrbLoader() override;

    Mode mode() const { return mode_; }
    void setMode(Mode mode); // restarts
    double progress() const { return progress_; }
    void setProgress(double progress); // clamped to 0…1
    bool onAccent() const { return onAccent_; }
    void setOnAccent(bool onAccent);

    void restart();
    void pause();
    void resume();
    bool isRunning() const { return timer_.isActive(); }
    // A loader over a view that repaints everything over it with each of its
    // own frames (the busy folder map) takes no frames of its own: each would
    // paint that part of the window once more between the view's frames. It
    // still shows the time of each paint.
    void setOwnFrames(bool own);
    bool ownFrames() const { return ownFrames_; }
    bool isPaused() const { return frozen_.has_value(); }
    int frames() const { return frames_; }
    void setFrames(int frames) { frames_ = frames; }
    // Frames per second for the current width.
    int fps() const { return width() >= 40 ? 30 : 15; }

    const std::vector<Point>& points() const { return points_; }
    const std::vector<Link>& links() const { return links_; }

    // The animation time now (seconds); 10 under reduced motion.
    double time() const;
    // The frame for animation time `t` at the current size and colours.
    Frame frameAt(double t) const;
    // One timer firing: counts a frame and redraws while visible, else stops.
    void tick();
    // Starts or stops the frame timer for the current visibility.
    void run();

    // Whether a window lets its loaders animate (replaceable, for tests).
    static std::function<bool(const QWindow*)> onScreen;
    // The shared halo sprite of the dots (null when it cannot be made).
    static const QImage& glow();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The glowing disc behind the dots changes only while they gather; a
    // spinner paints the same one every frame.
    struct Backdrop {
        QImage image;
        double gather = -1;
        QSize size;
        qreal ratio = 0;
    };
    const QImage& backdrop(double gather);
    bool mayRun() const;
    void watchWindow();
    void unwatch();
    double now() const;

    Mode mode_;
    double progress_ = 0;
    bool onAccent_ = false;
    std::vector<Point> points_;
    std::vector<Link> links_;
    double start_ = 0;
    std::optional<double> frozen_;
    int frames_ = 0;
    bool ownFrames_ = true;
    QTimer timer_;
    QPointer<QWidget> watchedTop_;
    QPointer<QWindow> watchedWindow_;
    Backdrop backdrop_;
};
