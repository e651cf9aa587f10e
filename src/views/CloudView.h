#pragma once

#include "core/DariVado.h"
#include "core/VizeVuzi.h"
#include "views/CentreView.h"
#include "views/Tweens.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QSet>
#include <QUuid>
#include <QWidget>
#include <optional>
#include <utility>
#include <vector>

class AppHub;
class BucketBox;
class QHBoxLayout;
class QLabel;
class Thumbnails;

// The plan as boxes: the folder's name over six counts, a round ball of small
// picture cells (one per file still in the folder) round the program's hub,
// and a column of folder boxes at each side. Cells are painted, not widgets.
// A click on a cell toggles its file, a right click asks for its check, a click
// on a box's header toggles the folder. The moves of a sort and an undo use the
// choreography below: where a flight starts and lands, hiding, filling,
// emptying, settling and making room.
class CloudView : public QWidget, public CentreView {
    Q_OBJECT
public:
    explicit CloudView(QWidget* parent = nullptr);
    ~CloudView() override;

    // The centre-view interface.
    QWidget* widget() override { return this; }
    using QWidget::show;
    void show(const CentreState& state) override;
    void refresh(const CentreState& state) override;
    void pulse(const QUuid& fileID) override { pulse(fileID, std::nullopt); }
    void spotlight(const std::optional<QUuid>& bucketID) override;
    std::optional<FlightStart> flightStart(const QUuid& fileID) override;
    std::optional<FlightLanding> flightLanding(const QUuid& fileID, const QUuid& bucketID) override;

    void show(const QString& folderName, const std::vector<DariVado>& items, const VizeVuzi& plan, const QSet<QUuid>& away,
        const QSet<QUuid>& filled);
    void refresh(const VizeVuzi& plan, const QSet<QUuid>& away, const QSet<QUuid>& filled);
    void layoutAll(bool animated);
    // Pictures for the cells and slots; none leaves them plain. Must outlive the view.
    void setThumbnails(Thumbnails* thumbnails);

    // The per-launch order of the ball comes from this seed; tests fix it.
    static quint64 orderSeed();
    static void setOrderSeed(quint64 seed);

    // The choreography of a sort, a duplicates move and an undo (view coordinates).
    std::optional<std::pair<QImage, QRectF>> start(const QUuid& fileID) const;
    std::optional<std::pair<QPointF, double>> landing(const QUuid& fileID, const Bucket& bucket) const;
    double cellSize(const QUuid& fileID) const;
    void takeFromBall(const QList<QUuid>& fileIDs);
    void settle(const QSet<QUuid>& away);
    void makeRoom(const QList<QUuid>& fileIDs);
    void pulse(const QUuid& fileID, const std::optional<QColor>& color);
    void reveal(const QUuid& fileID);
    void fill(const QUuid& fileID, const Bucket& bucket, const QImage& picture);
    void empty(const QUuid& fileID, const Bucket& bucket);

    // What the view shows, for whoever inspects it.
    struct CellLook {
        QRectF frame;      // as last laid out, without the tilt
        double opacity = 1;
        double borderWidth = 0.5;
        bool accentBorder = false;
        double rotation = 0; // radians
        int z = 0;
        bool attached = true;
    };
    std::optional<CellLook> cell(const QUuid& fileID) const;
    std::optional<QRectF> cellFrame(const QUuid& fileID) const;
    const std::vector<QUuid>& inBall() const { return inBall_; }
    BucketBox* box(const QUuid& bucketID) const { return boxes_.value(bucketID); }
    QString headingText() const;
    QList<std::pair<QString, QString>> stats() const; // (title, count)
    QRect hubGeometry() const;
    QRectF ballSquare() const { return ball_; }
    std::optional<QUuid> cellAt(QPointF point) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Cell {
        QImage picture;
        bool attached = true;
        QRectF shown;           // where it is drawn now (gliding towards the laid-out frame)
        double opacity = 1;     // target
        double shownOpacity = 1;
        double borderWidth = 0.5;
        double shownBorderWidth = 0.5;
        bool accentBorder = false;
        double rotation = 0;
        int z = 0;
        std::optional<QColor> flash;
        double flashLeft = 0;
    };
    void makeCell(const QUuid& id);
    void loadPicture(const QUuid& id);
    void rebuildBoxes(const QSet<QUuid>& away, const QSet<QUuid>& filled);
    void addStat(const QString& title, qint64 count);
    void sortBall();
    void fadeCells(double seconds);

    QHash<QUuid, DariVado> items_;
    QHash<QUuid, Cell> cells_;
    QHash<QUuid, QRectF> cellFrames_;
    std::vector<QUuid> inBall_;
    QHash<QUuid, BucketBox*> boxes_;
    VizeVuzi plan_;
    QRectF ball_;
    QLabel* heading_;
    QWidget* statsRow_;
    QHBoxLayout* stats_;
    QList<std::pair<QString, QString>> statTexts_;
    AppHub* orb_;
    Thumbnails* thumbnails_ = nullptr;
    std::optional<QUuid> pressed_;
    Tweens tweens_;
};
