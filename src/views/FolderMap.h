#pragma once

#include "core/DariVado.h"
#include "core/VizeVuzi.h"
#include "views/CentreView.h"
#include "views/FolderMapLayout.h"
#include "views/FolderMapPhysics.h"
#include "views/FramePace.h"

#include <QElapsedTimer>
#include <QGraphicsView>
#include <QHash>
#include <QPointer>
#include <QPolygonF>
#include <QImage>
#include <deque>
#include <limits>
#include <memory>
#include <map>
#include <optional>

class MapOverlay;
class MapText;
class FlightStream;
namespace FolderMapItems {
class DotItem;
class DotsItem;
class LinksItem;
}
class PreviewCard;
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
    void pulse(const QUuid& fileID) override;
    void speak(const QString& text) override;
    void absorb(const std::vector<QUuid>& ids, const QHash<QUuid, std::pair<QString, QString>>& renamed,
        std::function<qint64()> finished, std::function<void(const QUuid&, int)> onTakeOff,
        std::function<void(const QUuid& fileID, const QUuid& bucketID)> onEach, std::function<void()> done) override;
    void showCounts(const QHash<QUuid, int>& counts) override;
    void release(const std::vector<QUuid>& ids) override;
    void resetMoments() override;
    void setScore(int score) override;
    void scan() override;
    void discover(const QString& text, const QColor& color, const std::optional<QUuid>& from) override;
    void celebrate(int score, double saved) override;
    void rewind() override;

    // The map's own feeding.
    void show(const std::vector<DariVado>& items, const VizeVuzi& plan, const QSet<QUuid>& away);
    void refresh(const VizeVuzi& plan, const QSet<QUuid>& away);
    // Pictures for the dots; none leaves them plain. Must outlive the map.
    void setThumbnails(Thumbnails* thumbnails);
    // A big folder's dots are made a slice at a time, so the window keeps
    // answering while thousands of them arrive; dotsPlaced() says when the
    // last one is on the map.
    bool allDotsPlaced() const { return waiting_.isEmpty() && replanAt_ >= replanning_.size(); }
    // Makes every dot still waiting, and gives every dot the plan shown, for
    // whatever needs the whole map at once.
    // A sort does not wait: a file whose dot is not made yet flies from the middle.
    void placeAllDots();
    // The shortest time between two paints of the map, and the longest a dear paint waits.
    static constexpr qint64 paintMs = 16;
    static constexpr qint64 slowestPaintMs = 50;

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
    // How far the innermost of the rings round the orb has turned, in degrees.
    double ringTurn() const;
    bool sweepShown() const;
    double zoom() const { return zoom_; }
    QPointF pan() const { return pan_; }
    void zoomIn();
    void zoomOut();
    void fit();
    // Brings the world point `centre` to the middle of the free area at `zoom`, in 0.4 s.
    void flyTo(double zoom, QPointF centre);
    // Flies to the fullest folder and shows one of its files' card (demos and screenshots).
    void showcase();
    // The middle of the part of the view not under the overlay or the side panel.
    QPointF freeCentre() const;
    PreviewCard* preview() const { return preview_; }
    std::optional<QUuid> lit() const { return lit_; }
    std::optional<QUuid> hovered() const { return hovered_; }
    // The world point under a view point, and the hub or dot there.
    QPointF worldAt(QPointF view) const { return (view - pan_) / zoom_; }
    std::optional<QUuid> hubAt(QPointF world) const;
    std::optional<QUuid> nodeAt(QPointF world) const;
    QPointF viewPoint(QPointF world) const { return world * zoom_ + pan_; }

    // The sort flight.
    bool isAbsorbing() const { return bool(absorbDone_); }
    int flyingTrips() const { return int(flying_.size()); }
    int landingBounces() const { return bounces_; }
    // The caption.
    bool isSpeaking() const { return typingRun_ != 0; }
    // Shows the whole caption now, as when its typing ends (a picture of the
    // window is never taken mid-word).
    void finishSpeaking();
    QString captionShown() const;
    QRect captionGeometry() const;
    // Reading moments.
    bool isDiscovering() const { return discovering_; }
    int queuedDiscoveries() const { return int(discoveries_.size()); }
    // Short-lived decorations now drawn, by kind ("ghost", "wave", "ripple",
    // "beam", "mote", "arc", "chip"), for whoever inspects the map.
    int effectCount(const QString& kind) const;
    double hubScale(const QUuid& bucketID) const;
    // The drawn scale of a planned folder's disc, and whether its number counts up.
    bool isRolling(const QUuid& bucketID) const;
    // Starts the frame loop when the map can be seen and shows something.
    void wake();
    // A card that stands over the map while it shows (the done card): no name
    // stands under it, and a folder it hides has its name hidden with it.
    void setCoveredBy(QWidget* card);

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
        QPointF label; // the centre of its name label
        QSizeF labelSize; // in screen points
        bool labelShown = true; // hidden while the hub is out of sight
    };
    std::optional<HubLook> hubLook(const QUuid& bucketID) const;
    std::vector<QUuid> hubOrder() const { return hubOrder_; }
    int arcCount() const { return int(zones_.size()); }
    // The family titles' boxes in view coordinates: upright round the text,
    // and as turned along its arc.
    std::vector<QRectF> titleBoxes() const;
    std::vector<QPolygonF> titleShapes() const;
    // The lines that tie names standing off to their hubs.
    int leaderCount() const;
    // The lines drawn from the hubs to their dots.
    int linkCount() const;
    double progressShown() const; // the ring's drawn span 0…1, 0 when hidden
    double orbSide() const { return layoutFrame().orbSide(); }
    double dotSide() const;
    FolderMapLayout::Frame layoutFrame() const;
    QRect orbGeometry() const;
    // One frame as the loop runs it: `steps` motion steps (two at the loop's
    // quickest rate), then the drawing. Returns the movement.
    double frame(int steps = 2);
    // What the motion needs to know of the view as it stands.
    MapField field() const;
    QGraphicsScene* mapScene() const { return scene_; }

Q_SIGNALS:
    void dotsPlaced();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void drawBackground(QPainter* painter, const QRectF& rect) override;
    void drawForeground(QPainter* painter, const QRectF& rect) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct Hub;
    struct Node;
    struct Zone {
        QGraphicsPathItem* arc;
        MapText* title;
        QPointF home; // the title's place by its arc, before it is kept on screen
    };

    struct OldHub {
        QPointF position;
        double radius = 20;
        Bucket bucket;
    };
    struct Effect {
        enum class Kind { ghost, wave, ripple, beam, mote, arc, chip };
        Kind kind;
        qint64 startMs = 0; // when it begins to show
        double seconds = 1;
        QPointF from, to;   // world points; view points for ripples, arcs and chips
        double radius = 0;
        double scale = 1;
        double width = 1;
        QColor color;
        QString text;
        QImage image;
    };
    struct Trip {
        QImage image;
        QRectF start; // view coordinates
        QPointF end;
        qint64 startMs = 0;
        qint64 flightMs = 600;
        double corner = 4;
        std::optional<std::pair<QString, QString>> rename; // the old name gives way to the new one
        // Made on the trip's first frame and copied into place on every other:
        // the picture with its rounded edge at full and at half size, and the
        // caption as last typed (`captionKey` says which text and theme it shows).
        QImage sprite;
        QImage halfSprite;
        QImage caption;
        QSizeF captionSize;
        int captionKey = std::numeric_limits<int>::min();
    };
    void paintTrip(QPainter* painter, Trip& trip, qint64 now, bool dark);
    struct Roll {
        int target = 0;
        qint64 startMs = 0;
        double seconds = 0.4;
    };

    void build();
    // Plan changes.
    void showChanges(const std::map<QString, OldHub>& old);
    void mergeGhost(const OldHub& from, const QUuid& into);
    void shockwave(QPointF at, double radius, const QColor& color);
    void roll(const QUuid& hubID, int n, double delay);
    void rollTick(int run);
    void bounce(const QUuid& hubID, double peak, double seconds);
    // Decorations.
    void addEffect(Effect effect);
    void effectTick(int run);
    void ripple(double radius, double scale, const QColor& color, double seconds, double width);
    void paintEffect(QPainter* painter, const Effect& effect, qint64 now) const;
    // The sort flight.
    std::optional<QUuid> folderOf(const QUuid& fileID) const;
    void arrived(const QUuid& fileID, const QUuid& hubID);
    // Files that land together: (file, folder) in landing order.
    void arrived(const std::vector<std::pair<QUuid, QUuid>>& files);
    // What a group of landings reached, so each folder shows its number once.
    struct Landings {
        std::vector<QUuid> reached;
        QHash<QUuid, int> totals;
    };
    void land(const QUuid& fileID, const QUuid& hubID, Landings& landings);
    void showLandings(const Landings& landings);
    void finishAbsorb();
    int total(const Hub& hub) const;
    void removeDot(const QUuid& fileID);
    void removeDots(const QSet<QUuid>& fileIDs);
    // The dot's item and motion go; its place in the order stays for removeDots.
    void dropNode(const QUuid& fileID);
    // A dot's drawing goes: the motion's list of dots to hide lets go of it.
    void forgetParked(const FolderMapItems::DotItem* item);
    static QImage blank(bool dark, std::optional<DariVado::Kind> kind);
    // Reading moments and the caption.
    void nextDiscovery();
    void layoutCaption();
    void typeStep(int run);
    // Pointer.
    void zoomAbout(QPointF anchor, double factor);
    void flyTick(int run);
    // Opens the hover card beside `near`, away from the hub it tells of.
    void place(QPointF near, const std::optional<QUuid>& describedHub = std::nullopt);
    void hoverAt(QPointF view);
    void clickAt(QPointF view);
    void sendToggle();
    void relayout();
    // Free dots keep their place round the centre when the centre moves.
    void followMiddle();
    void applyZoom();
    const DariVado* item(const QUuid& id) const; // null for a file not in the listing
    void showListing(const std::vector<DariVado>& items, const VizeVuzi& plan, const QSet<QUuid>& away,
        std::function<const DariVado*(const QUuid&)> fileOf);
    void takeFiles(const std::vector<DariVado>& items);
    void placeHubs();
    void rebuildHubs(const QSet<QUuid>& away);
    void placeLabels();
    // A family's title, set at its arc.
    MapText* makeTitle(const FolderMapLayout::FamilyRun& run, const FolderMapLayout::Frame& frame, const QColor& colour);
    // How far past the ring the hubs' files reach; kept from the hubs'
    // last placing where family arcs are drawn (0 where none are).
    double pileReach(const FolderMapLayout::Frame& frame) const;
    double pileReach_ = 0;
    // The part of the world on screen, and what the person sees of the map there.
    QRectF onScreen() const;
    FolderMapLayout::Sight sight() const;
    // How much of the hubs and their names' boxes a rectangle of the view
    // covers, in square points; the `described` hub's counts four times.
    double labelCover(const QRectF& view, const std::optional<QUuid>& described = std::nullopt) const;
    void drawSpokes();
    FolderMapItems::DotItem* makeNode(const QUuid& id, bool dark);
    // Dots waiting to be made: `fromHub` ones come back out of their folder's hub (an undo).
    struct Unplaced {
        QUuid id;
        bool fromHub = false;
    };
    // Making thousands of dots goes in slices, one a turn of the event loop:
    // no longer than this, and no more dots than the next frame can draw for
    // the first time (each new picture dot makes its sprite then).
    static constexpr qint64 sliceMs = 8;
    static constexpr int mostDotsPerSlice = 256;
    static constexpr int mostDotsPlannedAtOnce = 4096;
    void queueDots(std::vector<Unplaced> dots);
    // Makes waiting dots for at most `budgetMs` (all of them when negative), the rest on a later turn.
    void placeDots(qint64 budgetMs);
    void makeDots(qint64 budgetMs, const QElapsedTimer& slice);
    void takePlan();
    void replanDots(qint64 budgetMs, const QElapsedTimer& slice);
    void placeDotsSoon();
    void placeDot(const Unplaced& dot, bool dark, double side);
    void orderDots();
    void orderAfresh();
    // The dot's folder, dimming and border as the plan has them.
    void applyPlan(const QUuid& id, bool dark);
    // Takes a copy of `plan`, with which of its folders holds each file (the
    // plan's own lookup walks every folder's list).
    void keepPlan(const VizeVuzi& plan);
    const Bucket* bucketOf(const QUuid& fileID) const;
    void loadPicture(const QUuid& id);
    void resizeNodes();
    void step();
    void render();
    // Qt would paint the whole window for each change of an item, several times
    // between two frames: changes ask for a paint here, and get at most one a frame.
    void requestPaint();
    void drawLinks();
    void liveChanged();
    void startPulses();
    void sendPulse();
    // A dot in a folder and not dimmed, picked at random; none when no such dot came up.
    std::optional<MapDot> randomFiledDot() const;
    void setDecor(bool running);
    void decorTick(int run);
    // Brings the decor (the turning rings and sweep, the drifting dust, the
    // voice bars) to the time `now`; false when it stands still.
    bool turnDecor(qint64 now);
    void setSweep(bool on);
    void watchWindow();
    void recolour();
    MapText* textItem(double size, QFont::Weight weight, const QColor& color);
    QPointF middle() const { return layoutFrame().middle(); }
    // Short glides of hubs and arcs, on the clock.
    void animate(const QString& key, double seconds, std::function<void(double)> apply, double delay = 0);
    void tweenTick(int run);
    // Glides of items about to be deleted must not outlive them.
    void dropTweens(const QString& prefix);

    QGraphicsScene* scene_;
    FolderMapPhysics physics_;
    QHash<QUuid, Node*> nodeItems_;
    std::map<QUuid, std::unique_ptr<Hub>> hubs_;
    std::vector<QUuid> hubOrder_;
    std::vector<Zone> zones_;
    // Where the listing's records are looked up: the run's own, else a copy
    // with each one's place in the list. Ten thousand records copied into
    // fresh memory cost the window's thread tens of milliseconds of page
    // faults; a new plan over as many files copies into the room they have.
    std::function<const DariVado*(const QUuid&)> fileOf_;
    std::vector<DariVado> items_;
    QHash<QUuid, qsizetype> itemAt_;
    VizeVuzi plan_;
    QHash<QUuid, size_t> bucketOfFile_; // index into plan_.buckets
    std::deque<QUuid> unplaced_;     // in the order they are made; some may have gone meanwhile
    QHash<QUuid, bool> waiting_;     // the dots still to be made, and whether each comes out of its hub
    std::vector<QUuid> wantedOrder_; // physics_.order once every waiting dot is made
    std::vector<QUuid> replanning_;  // dots made before the plan changed: from replanAt_ on, still to take it
    size_t replanAt_ = 0;
    size_t orderedUpTo_ = 0;  // the wanted files before it all have dots: the order's first orderedCount_ entries
    size_t orderedCount_ = 0;
    size_t orderBuilt_ = 0;   // the order's length as orderDots() left it
    bool slicePosted_ = false;
    bool paintPosted_ = false;
    qint64 lastPaintMs_ = -1000000;
    qint64 lastPaintCostMs_ = 0;
    int paints_ = 0;
    Thumbnails* thumbnails_ = nullptr;

    VKOrbLoader* orb_;
    MapOverlay* hud_;
    QWidget* captionBox_;
    QLabel* subtitle_;
    QWidget* zoomButtons_;
    QGraphicsPathItem* grid_;
    std::vector<QGraphicsPathItem*> rings_;
    QGraphicsPathItem* progressRing_;
    FolderMapItems::LinksItem* links_;
    FolderMapItems::DotsItem* dots_;
    FolderMapItems::DotsItem* raisedDots_; // the dot under the pointer, above the hubs
    QGraphicsPathItem* spokes_;
    QGraphicsPathItem* sweep_;
    QGraphicsPathItem* leaders_ = nullptr; // made with the first names
    QPointer<QWidget> coveredBy_;
    bool relabelPosted_ = false;
    // Where the covering card stands, in the view's points; empty while it is hidden.
    QRectF coverInView() const;

    double nodeScale_ = 1.0;
    double nodesSide_ = -1; // the side every dot has, -1 when they differ
    double rightInset_ = 0;
    double energy_ = 0.3;
    double progress_ = 0;
    double zoom_ = 1.0;
    QPointF pan_;
    std::optional<QUuid> lit_;
    std::optional<QUuid> hovered_;
    bool zonesToDraw_ = false;
    double labelsPlacedAt_ = 1.0;
    std::optional<QPointF> lastMiddle_; // the centre the free dots were last placed round

    std::optional<bool> onScreenOverride_;
    bool covered_ = false;
    bool sceneCall_ = false; // while the scene handles its queued work
    QPointer<QWidget> watchedWindow_;
    bool decorRunning_ = true;
    int calmSteps_ = 0; // motion steps in a row that barely moved a dot
    qint64 wokeAtMs_ = 0;
    double pulseRate_ = 0.18;
    double swirlSpeed_ = 0.25;
    bool sweepOn_ = false;
    double decorTime_ = 0;
    qint64 decorFrom_ = 0;

    // Runs of the clock-driven loops: 0 when stopped; a new run outdates the old one's ticks.
    int frameRun_ = 0;
    FramePace pace_;
    int pulseRun_ = 0;
    double pulseRunRate_ = 0;
    int decorRun_ = 0;
    FramePace decorPace_;
    int tweenRun_ = 0;
    int runs_ = 0;
    struct Tween {
        qint64 startMs;
        double seconds;
        std::function<void(double)> apply;
    };
    std::map<QString, Tween> tweens_;
    bool placingFresh_ = false;

    std::vector<Effect> effects_;
    int effectRun_ = 0;
    QHash<QUuid, Roll> rolls_;
    int rollRun_ = 0;
    int bounces_ = 0;

    // The sort flight.
    QSet<QUuid> pendingAbsorb_;
    std::function<void()> absorbDone_;
    std::function<void(const QUuid&, const QUuid&)> onAbsorbed_;
    std::vector<Trip> flying_;
    std::shared_ptr<FlightStream> stream_;
    qint64 lastWaveMs_ = -1000000;
    qint64 lastBeatMs_ = -1000000;

    // Reading moments.
    struct Discovery {
        QString text;
        QColor color;
        std::optional<QUuid> from;
    };
    std::deque<Discovery> discoveries_;
    bool discovering_ = false;

    // The caption.
    QString captionFull_;
    std::vector<QString> captionPieces_; // the caption's user-perceived characters
    int typed_ = 0;
    int typingRun_ = 0;
    std::vector<QWidget*> bars_;

    // Pointer and camera.
    PreviewCard* preview_;
    std::optional<QPointF> dragStart_;
    QPointF dragLast_;
    bool dragged_ = false;
    int flyRun_ = 0;
    int panRun_ = 0; // names are placed again once a pan rests
    int pendingToggleRun_ = 0;
    std::function<void()> pendingToggle_;
};
