#pragma once

#include "core/Bucket.h"
#include "core/VizeVuzi.h"

#include <QFont>
#include <algorithm>
#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <optional>
#include <vector>

// The folder map's geometry as plain numbers: where the centre is, how big the
// orb, the ring and the dots are, where each hub sits, how neighbouring hubs of
// one family are grouped and where a hub's name label goes. Kept free of
// widgets so the numbers can be checked directly.
namespace FolderMapLayout {

inline constexpr double overlayWidth = 250;     // the overlay's fixed width
inline constexpr double overlayShift = 250 + 24; // room the map leaves for it
inline constexpr double overlayInset = 16;      // from the top and its side edge
inline constexpr double overlayHeight = 170;    // the tallest it stands once a plan shows (score and time saved)
inline constexpr double labelWidth = 150;       // a hub name wider than this wraps

struct Frame {
    QSizeF bounds;
    double rightInset = 0;   // covered by a side panel
    // The map keeps this set: its overlay is hidden only while a card stands
    // over the map in its place (the done card), and the constellation keeps
    // clear of its corner all the same, so no hub is under it when it comes back.
    bool overlayShown = true;
    bool overlayRight = false; // right to left: the overlay stands at the right edge

    double shift() const { return overlayShown ? overlayShift : 0; }
    double usableWidth() const { return bounds.width() - rightInset - shift(); }
    // The centre of the constellation, a little above the middle: centred in
    // the free width, clear of the overlay's corner.
    QPointF middle() const;
    double orbSide() const;
    double ringRadius() const { return 0.29 * std::min(bounds.height(), usableWidth()); }
    // How far past the ring the hubs' files reach (the widest disc and its
    // fan of cards), and the family arcs' radius: out past those files, so
    // no pile lies on an arc's line.
    double pileReach = 0;
    double arcRadius() const { return std::max(1.38 * ringRadius(), ringRadius() + pileReach); }
    // The side of a file dot: from the ring with hubs, from the file count without.
    double dotSide(int hubCount, int dotCount, double scale) const;
};

double hubRadius(size_t files);
// How far past its hub's centre a fan of cards `side` wide reaches, with a
// little air: the outer cards, pushed a little off their slots by their
// neighbours, and the card's corner.
double pileReach(double hubRadius, double side);

// One maximal run of neighbouring hubs that share a family, in ring angles.
struct FamilyRun {
    QString name;
    double start = 0;
    double end = 0;
    int count = 0;
};

struct HubPlace {
    QPointF position;
    double angle = 0;
    double neighbour = 0; // the distance to the next hub on the ring; infinite for a lone hub
};

// Places `families.size()` hubs clockwise from the top and groups neighbours of
// one family into runs.
std::vector<HubPlace> ring(const Frame& frame, const std::vector<QString>& families, std::vector<FamilyRun>* runs = nullptr);

// How many runs of neighbours sharing a family `families` (in ring order) make.
size_t runCount(const std::vector<QString>& families);

// The points of a family's arc, `arcRadius()` out.
std::vector<QPointF> arcPoints(const FamilyRun& run, const Frame& frame);
// The title's text and the centre of a title `width` wide, kept inside the view.
QString runTitle(const FamilyRun& run);
QPointF titleCentre(const FamilyRun& run, const Frame& frame, double width);
// How far a family title turns to lie along its arc, in degrees: by a
// slanting arc it follows the arc, close by its middle, so it reads as that
// arc's; by a steep one it stays level (text on its side is hard to read).
double titleTilt(const FamilyRun& run);
// The upright box round a box of `size` turned by `degrees`.
QSizeF turned(QSizeF size, double degrees);

// A folder the person's projects account for.
bool isProject(const Bucket& bucket);
// The family title a planned folder is grouped under on the ring.
QString family(const Bucket& bucket, const VizeVuzi& plan);
// A family title as the interface language shows it; the English title stays
// the key that groups the folders.
QString familyWords(const QString& family);
// The same as a heading: its label in capitals, a folder's name as written.
QString familyTitle(const QString& family);
// The short display name of a planned folder among its neighbours.
QString shortName(const Bucket& bucket, const std::vector<Bucket>& among);
// Buckets grouped by family (families in the order they first occur), plan order within.
std::vector<QUuid> ringOrder(const VizeVuzi& plan);

// A hub's name label: its size in points and whether it wraps.
struct LabelSize {
    double width = 0;
    double height = 17;
    bool wraps = false;
};
QFont labelFont();
// A name wider than `widest` wraps within it.
LabelSize labelSize(const QString& text, double widest = labelWidth);
// On a crowded ring a name keeps one line, a little wider than elsewhere
// before its middle gives way: wrapped names there cover their neighbours'
// names and the family titles.
inline constexpr size_t crowdedRing = 8;
inline constexpr double crowdedLabelWidth = 190;
QString oneLine(const QString& text);

// The caption's box at the map's foot, for a sentence measuring `text` when
// wrapped within `captionMeasure(frame)`: as wide as the sentence needs up to
// `captionWidest`, centred on the map's whole free width (the column the
// window's notices stand in too, whatever the overlay in the top corner
// does). A box too wide to pass between the zoom buttons (`buttons` in a
// bottom corner) stands above them.
inline constexpr double captionWidest = 620;
double captionMeasure(const Frame& frame);
QRectF captionBox(const Frame& frame, QSizeF text, QSizeF buttons);

// What of the map the person sees: the part of the world on screen, and what
// stands over the map there (the orb, the overlay, its buttons and caption).
struct Sight {
    QRectF room;
    std::vector<QRectF> covered;
};

// How far `box` must move to stand inside `room` (centred on it where it cannot fit).
QPointF intoRoom(const QRectF& box, const QRectF& room);

// Picks the spot for a hub's label (and its count below it) that covers the
// least of `obstacles` among the spots clearly nearer this hub than any other
// of `hubs` (the centres of every hub, this one's among them), and adds the
// chosen box to them. `k` is 1 / zoom. With a `sight`, every spot is first
// moved inside its room, so no name is cut at the map's edge, and a spot under
// something covering the map counts as hidden there. What `keepOff` holds
// (other names, titles, files) is never covered while a spot by this hub is
// free of it; the chosen box joins it too. On a `crowded` ring a name keeps
// inward of its hub, a step farther in where a neighbour's name stands.
// The line tying a name that stands off is kept from crossing `uncrossed`
// (by default what `keepOff` holds).
QPointF placeLabel(QPointF hub, double radius, double angle, const LabelSize& size, double k, std::vector<QRectF>& obstacles,
    const std::vector<QPointF>& hubs = {}, const std::optional<Sight>& sight = std::nullopt, std::vector<QRectF>* keepOff = nullptr,
    bool crowded = false, const std::vector<QRectF>* uncrossed = nullptr);

// The thin line that ties a label standing off from its hub back to it: from
// the disc's rim to the nearest point of the label's box. None when the label
// stands close enough (within `near`) to be read as the hub's.
std::optional<QLineF> leader(QPointF hub, double radius, const QRectF& label, double near);

} // namespace FolderMapLayout
