#pragma once

#include "moves/FlightStream.h"
#include "moves/NowDoing.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <vector>

namespace Flight {

// One file's flight, made by the caller: its picture rises from where the file
// sits, arcs over the window and shrinks into the folder it goes to.
struct Trip {
    QImage image;   // a snapshot of the file's tile, icon or dot
    QRectF start;   // where the picture starts, in the overlay's coordinates; its size is the picture's
    QPointF end;    // the landing point
    QColor color;   // glow, count badge and landing sparks
    std::function<void()> onArrive;
    double endScale = 0.14;
    bool fades = true; // fades, tilts, arcs higher, glows and sparks; else stays opaque, upright and clipped
    double corner = 16;
    std::optional<std::vector<NowDoing::Piece>> words; // the caller's now-doing words, carried
    std::optional<QUuid> id;                            // the caller's file, carried
    std::optional<QString> oldName;
    std::optional<QString> newName; // with oldName: the caption where the new name types itself in
    std::function<void()> onLeave;
};

} // namespace Flight

// The transparent layer over the main window where files fly to their folders
// (or back again when a batch is put back). It never takes a click. Frames are
// drawn at 30 a second from the shared Clock while anything flies; the lift and
// sideways swing of each arc come from a seeded generator.
class FlightOverlay : public QWidget {
    Q_OBJECT
public:
    using OnTakeOff = std::function<void(const Flight::Trip& first, int launchedSoFar, int total)>;

    // Covers `parent` and follows its size.
    explicit FlightOverlay(QWidget* parent);

    // Flies the trips in the order given, in waves of the pace for their number.
    // `finished` (the mover's count) holds each wave until its files have moved.
    // `done` comes once everything has landed. None is returned when nothing
    // flies (no trips, or still motion: then every onArrive and done run at once).
    std::shared_ptr<FlightStream> fly(std::vector<Flight::Trip> trips, bool reverse = false,
        std::function<qint64()> finished = {}, OnTakeOff onTakeOff = {}, std::function<void()> done = {});

    // The same pace without pictures, for views with nothing to fly: `onTakeOff`
    // gets the index of the last item of each group, the items so far and n.
    static std::shared_ptr<FlightStream> narrate(int count, std::function<qint64()> finished,
        std::function<void(int lastIndex, int launchedSoFar, int total)> onTakeOff, std::function<void()> done,
        QObject* context = nullptr);

    void setSeed(quint32 seed) { random_.seed(seed); }
    int flyingWaves() const { return int(waves_.size()); }
    int bursts() const { return int(bursts_.size()); }

    // Sizes of the drawn pieces, shared with tests.
    static int badgeWidth(int trips);
    static QSizeF captionSize(const QString& oldName, const QString& newName);
    // What a rename caption shows at `t` (0 at take-off, 1 at landing): how
    // opaque the old name is, and how much of the new one has typed itself in.
    struct CaptionNames {
        double old = 1;
        double typed = 0;
    };
    static CaptionNames captionNames(double t);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Wave {
        std::vector<QImage> pictures; // the first up to three trips
        int count = 0;
        QRectF start;
        QPointF from, to, control;
        QColor color;
        double corner = 16;
        double endScale = 0.14;
        double tilt = 0;
        bool fades = true;
        bool reverse = false;
        std::optional<std::pair<QString, QString>> rename;
        qint64 startMs = 0;
        qint64 flightMs = 0;
    };
    struct Spark {
        QPointF velocity;
        double bornAt; // seconds after the burst began
    };
    struct Burst {
        QPointF at;
        QColor color;
        qint64 startMs = 0;
        std::vector<Spark> sparks;
    };

    void launch(const std::vector<const Flight::Trip*>& wave, bool reverse, qint64 flightMs);
    void burst(QPointF at, const QColor& color);
    void frame();
    void paintWave(QPainter& painter, const Wave& wave, qint64 now) const;
    void paintCaption(QPainter& painter, const Wave& wave, double t, QRectF under) const;
    void paintBurst(QPainter& painter, const Burst& burst, qint64 now) const;
    static const QImage& sparkImage();

    std::vector<Wave> waves_;
    std::vector<Burst> bursts_;
    std::mt19937 random_ {0x5eed};
    bool framing_ = false;
};
