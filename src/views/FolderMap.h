#pragma once

#include "core/DariVado.h"
#include "core/VizeVuzi.h"
#include "views/CentreView.h"
#include "views/FolderMapLayout.h"
#include "views/FolderMapPhysics.h"

#include <QGraphicsView>
#include <QHash>
#include <QPointer>
#include <map>
#include <optional>

class MapOverlay;
class MapText;
class QGraphicsEllipseItem;
class QGraphicsPathItem;
class QGraphicsScene;
class QLabel;
class QWidget;
class Thumbnails;
class VKGlassView;
class VKOrbLoader;

// The open folder as a living map: every planned folder is a hub on a ring
// round the orb, every file a dot that drifts to its hub, neighbouring hubs of
// one family are grouped by an arc with a title. Drawn with Graphics View items
// in world coordinates; the view's transform is the zoom and pan. The frame
// loop runs on the injectable clock, and only while something moves and the map
// can be seen.
class FolderMap : public QGraphicsView, public CentreView {
    Q_OBJECT
public:
    explicit FolderMap(QWidget* parent = nullptr);
    ~FolderMap() override;

    // The centre-view interface.
    QWidget* widget() override { return this; }
    using QGraphicsView::show;
    void show(const CentreState& state) override;
    void refresh(const CentreState& state) override;
    void spotlight(const std::optional<QUuid>& bucketID) override;
    void setScale(double scale) override { setNodeScale(scale); }
    void setEnergy(double energy) override;

    // The map's own feeding.
    void show(const std::vector<DariVado>& items, const VizeVuzi& plan, const QSet<QUuid>& away);
    void refresh(const VizeVuzi& plan, const QSet<QUuid>& away);
    // Pictures for the dots; none leaves them plain. Must outlive the map.
    void setThumbnails(Thumbnails* thumbnails) { thumbnails_ = thumbnails; }

    double energy() const { return energy_; }
    double nodeScale() const { return nodeScale_; }
    void setNodeScale(double scale);
    double rightInset() const { return rightInset_; }
    void setRightInset(double inset);
    double progress() const { return progress_; }
    void setProgress(double progress);
    void working(const std::optional<QString>& text);
    MapOverlay* hud() const { return hud_; }

    std::optional<bool> onScreenOverride() const { return onScreenOverride_; }
    void setOnScreenOverride(std::optional<bool> value);
    bool isOnScreen() const;
    bool isAnimating() const { return frameRun_ != 0; }
    bool isPulsing() const { return pulseRun_ != 0; }
    double pulseRate() const { return pulseRate_; }
    double swirlSpeed() const { return swirlSpeed_; }
    bool decorRunning() const { return decorRunning_; }
    bool sweepShown() const;
    double zoom() const { return zoom_; }
    QPointF pan() const { return pan_; }
    void zoomIn();
    void zoomOut();
    void fit();
    // Starts the frame loop when the map can be seen and shows something.
    void wake();

    // What the map draws, read back from its items.
    struct ShownFolder {
        QUuid id;
        QString name;
        std::optional<qint64> count;
        int nameLayers = 0;
    };
    QHash<QUuid, qint64> shownCounts() const;
    std::vector<ShownFolder> shownFolders() const;
    QHash<QString, int> shownCaptions() const;
    bool canGhost() const;
    // A whole number as a count label shows it: an optional sign and ASCII digits only.
    static std::optional<qint64> wholeNumber(const QString& text);

    // Looks of the map, for whoever inspects it.
    struct DotLook {
        QPointF position;
        double opacity = 1;
        double side = 0;
        QColor border;
        std::optional<QUuid> hub;
        bool dimmed = false;
    };
    std::optional<DotLook> dotLook(const QUuid& fileID) const;
    struct HubLook {
        QPointF position;
        double radius = 0;
        double angle = 0;
        double opacity = 1;
    };
    std::optional<HubLook> hubLook(const QUuid& bucketID) const;
    std::vector<QUuid> hubOrder() const { return hubOrder_; }
    int arcCount() const { return int(zones_.size()); }
    double progressShown() const; // the ring's drawn span 0…1, 0 when hidden
    double orbSide() const { return layoutFrame().orbSide(); }
    double dotSide() const;
    FolderMapLayout::Frame layoutFrame() const;
    QRect orbGeometry() const;
    // One frame as the loop runs it: two motion steps, then the drawing. Returns the movement.
    double frame();
    QGraphicsScene* mapScene() const { return scene_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void drawBackground(QPainter* painter, const QRectF& rect) override;

private:
    struct Hub;
    struct Node;
    struct Zone {
        QGraphicsPathItem* arc;
        MapText* title;
    };

    void build();
    void relayout();
    void applyZoom();
    void placeHubs();
    void rebuildHubs(const QSet<QUuid>& away);
    void placeLabels();
    void drawSpokes();
    void makeNode(const QUuid& id);
    void resizeNodes();
    void step();
    void render();
    void drawLinks();
    void liveChanged();
    void startPulses();
    void sendPulse();
    void setDecor(bool running);
    void decorTick(int run);
    void setSweep(bool on);
    void watchWindow();
    void recolour();
    MapText* textItem(double size, QFont::Weight weight, const QColor& color);
    QPointF middle() const { return layoutFrame().middle(); }
    // Short glides of hubs and arcs, on the clock.
    void animate(const QString& key, double seconds, std::function<void(double)> apply);
    void tweenTick(int run);
    // Glides of items about to be deleted must not outlive them.
    void dropTweens(const QString& prefix);

    QGraphicsScene* scene_;
    FolderMapPhysics physics_;
    QHash<QUuid, Node*> nodeItems_;
    std::map<QUuid, std::unique_ptr<Hub>> hubs_;
    std::vector<QUuid> hubOrder_;
    std::vector<Zone> zones_;
    QHash<QUuid, DariVado> items_;
    VizeVuzi plan_;
    Thumbnails* thumbnails_ = nullptr;

    VKOrbLoader* orb_;
    MapOverlay* hud_;
    QWidget* captionBox_;
    QLabel* subtitle_;
    QWidget* zoomButtons_;
    QGraphicsPathItem* grid_;
    std::vector<QGraphicsPathItem*> rings_;
    QGraphicsPathItem* progressRing_;
    QGraphicsPathItem* spokes_;
    QGraphicsPathItem* sweep_;

    double nodeScale_ = 1.0;
    double rightInset_ = 0;
    double energy_ = 0.3;
    double progress_ = 0;
    double zoom_ = 1.0;
    QPointF pan_;
    std::optional<QUuid> lit_;
    std::optional<QUuid> hovered_;
    bool zonesToDraw_ = false;
    double labelsPlacedAt_ = 1.0;

    std::optional<bool> onScreenOverride_;
    bool covered_ = false;
    QPointer<QWidget> watchedWindow_;
    bool decorRunning_ = true;
    int calmFrames_ = 0;
    qint64 wokeAtMs_ = 0;
    double pulseRate_ = 0.18;
    double swirlSpeed_ = 0.25;
    bool sweepOn_ = false;
    double decorTime_ = 0;
    qint64 decorFrom_ = 0;

    // Runs of the clock-driven loops: 0 when stopped; a new run outdates the old one's ticks.
    int frameRun_ = 0;
    int pulseRun_ = 0;
    double pulseRunRate_ = 0;
    int decorRun_ = 0;
    int tweenRun_ = 0;
    int runs_ = 0;
    struct Tween {
        qint64 startMs;
        double seconds;
        std::function<void(double)> apply;
    };
    std::map<QString, Tween> tweens_;
};
