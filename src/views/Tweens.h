#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <functional>

// Timed animations under fixed keys for one painted view, stepped on the
// shared Clock (about 60 frames a second) only while one runs. A newer
// animation under a key replaces the running one; every step gets the linear
// progress 0…1 and the last step is always 1. Nothing runs once the owner is gone.
class Tweens {
public:
    explicit Tweens(QObject* owner);
    Tweens(const Tweens&) = delete;
    Tweens& operator=(const Tweens&) = delete;

    // `seconds` of 0 or less applies the end at once.
    void run(const QString& key, double seconds, std::function<void(double)> step, double delaySeconds = 0);
    void stop(const QString& key);
    bool isRunning(const QString& key) const { return running_.contains(key); }
    bool any() const { return !running_.isEmpty(); }

    // The ease of the design's gliding moves (a cubic Bézier from (0,0) through
    // (x1,y1) and (x2,y2) to (1,1)), for a linear progress t.
    static double bezier(double t, double x1, double y1, double x2, double y2);

private:
    struct Tween {
        qint64 startMs = 0;
        double seconds = 0;
        std::function<void(double)> step;
    };
    void schedule();
    void tick(int generation);

    QObject* owner_;
    QHash<QString, Tween> running_;
    int generation_ = 0;
    bool scheduled_ = false;
};
