#pragma once
#include "core/DariVado.h"
#include "core/VizeVuzi.h"

#include <QColor>
#include <QHash>
#include <QSet>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>
#include <vector>

#include <QImage>
#include <QRectF>

class QWidget;

// The five ways the centre of the main window shows a plan, in the order of
// the window's view switch. The raw values are what the "viewMode" setting stores.
enum class ViewMode { graph, list, cloud, grid, folder };

namespace ViewModes {
QString rawValue(ViewMode mode);
// A missing or unknown text reads as the map.
ViewMode fromRaw(const QString& raw);
int segment(ViewMode mode);
ViewMode atSegment(int segment); // out of range reads as the map
} // namespace ViewModes

// What the window pushes into a centre view. The pointers stay valid only for
// the call: a view copies what it keeps.
struct CentreState {
    QString folderName;                    // the open folder as the window names it
    const std::vector<DariVado>* items {}; // the run's files, in listing order
    // A file's record as the run holds it now (null when it has none), for a
    // view that looks files up after the call without keeping a copy of them all.
    std::function<const DariVado*(const QUuid&)> fileOf;
    const VizeVuzi* plan {};
    QSet<QUuid> away;                      // files already moved out of the folder
    QSet<QUuid> filled;                    // of those, the ones that went into a planned folder
    std::optional<int> score;              // the tidy score, when the plan has folders
};

// A view that can stand in the centre of the main window: the folder map, the
// plan list, the boxes, the tile grid or the live folder. The window owns the
// view, shows the one of the chosen mode and pushes the run's state into it;
// the view reports what the person does through the callbacks, which the window
// sets once and which may be left empty.
class CentreView {
public:
    virtual ~CentreView() = default;

    // The widget placed in the centre card; owned by the view's owner.
    virtual QWidget* widget() = 0;
    // Rebuilds the view from the whole state (a new folder, a new plan, the
    // view becoming visible).
    virtual void show(const CentreState& state) = 0;
    // Brings the view in line after a small change of the same plan (a tick, a
    // read file, a move); by default the same as show().
    virtual void refresh(const CentreState& state) { show(state); }
    // One file's reading arrived; views may flash its dot or tile.
    virtual void pulse(const QUuid& fileID) { (void)fileID; }
    // Lights the files of one planned folder, or clears the light.
    virtual void spotlight(const std::optional<QUuid>& bucketID) { (void)bucketID; }
    // The size factor of tiles and dots, 0.6 to 1.8.
    virtual void setScale(double scale) { (void)scale; }
    // How busy the run is (0.25 at rest, 0.9 while reading, planning, sorting or undoing).
    virtual void setEnergy(double energy) { (void)energy; }
    // A narration line the view may type into its caption.
    virtual void speak(const QString& text) { (void)text; }

    // The sort shown file by file: `ids` leave for their planned folders in
    // this order; `finished` answers how many files have really moved, so no
    // flight runs ahead of the disk; `onTakeOff` gets the first file of each
    // group that leaves and the number left so far; `onEach` every file that
    // arrived and its folder; `done` comes once when nothing more is shown.
    // Views without flights finish at once.
    virtual void absorb(const std::vector<QUuid>& ids, const QHash<QUuid, std::pair<QString, QString>>& renamed,
        std::function<qint64()> finished, std::function<void(const QUuid&, int)> onTakeOff,
        std::function<void(const QUuid& fileID, const QUuid& bucketID)> onEach, std::function<void()> done)
    {
        (void)ids, (void)renamed, (void)finished, (void)onTakeOff, (void)onEach;
        if (done)
            done();
    }
    // The final files per planned folder after a sort.
    virtual void showCounts(const QHash<QUuid, int>& counts) { (void)counts; }
    // Files an undo brought back.
    virtual void release(const std::vector<QUuid>& ids) { (void)ids; }
    // Moments of a run: a new folder, the score, reading starts, a discovery,
    // a sort finished (score and seconds saved), an undo finished.
    virtual void resetMoments() {}
    virtual void setScore(int score) { (void)score; }
    virtual void scan() {}
    virtual void discover(const QString& text, const QColor& color, const std::optional<QUuid>& from) { (void)text, (void)color, (void)from; }
    virtual void celebrate(int score, double saved) { (void)score, (void)saved; }
    virtual void rewind() {}

    std::function<void(const QUuid& bucketID)> onToggleBucket;
    std::function<void(const QUuid& fileID)> onToggleItem;
    std::function<void(const QList<QUuid>& fileIDs)> onCheckItems;
    std::function<void(const std::optional<QUuid>& bucketID)> onHoverBucket;
    std::function<void(const QString& folder)> onOpenFolder; // the live folder's "tidy this"

    // Where a file's flight to its folder begins: the picture that flies and
    // the rectangle it rises from, in the view widget's coordinates. None when
    // the view shows no picture of the file.
    struct FlightStart {
        QImage picture;
        QRectF rect;
    };
    virtual std::optional<FlightStart> flightStart(const QUuid& fileID)
    {
        (void)fileID;
        return std::nullopt;
    }
    // Where a flight of the file into the planned folder lands in the view
    // widget's coordinates, and the side of the spot; none when the view has
    // no place for that folder.
    struct FlightLanding {
        QPointF point;
        double side = 0;
    };
    virtual std::optional<FlightLanding> flightLanding(const QUuid& fileID, const QUuid& bucketID)
    {
        (void)fileID;
        (void)bucketID;
        return std::nullopt;
    }
};
