#include "views/FolderMapLayout.h"

#include <QLineF>

#include "core/L.h"
#include "design/VKType.h"

#include <QFontMetricsF>
#include <QHash>
#include <algorithm>
#include <cmath>
#include <limits>

namespace FolderMapLayout {

namespace {

const QString separator = QStringLiteral(" / ");

QString lastPart(const QString& name) { return name.split(separator).constLast(); }

QString lastComponent(const QString& path)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    return trimmed.section(QLatin1Char('/'), -1);
}

// Whether a line passes through a rectangle.
bool crosses(const QLineF& line, const QRectF& box)
{
    // A name's spot is tried against every file and name on the map: most
    // lie wholly to one side of the line, told without its edges.
    const double left = std::min(box.left(), box.right()), right = std::max(box.left(), box.right());
    const double top = std::min(box.top(), box.bottom()), bottom = std::max(box.top(), box.bottom());
    if (std::max(line.x1(), line.x2()) < left || std::min(line.x1(), line.x2()) > right || std::max(line.y1(), line.y2()) < top
        || std::min(line.y1(), line.y2()) > bottom)
        return false;
    if (box.contains(line.p1()) || box.contains(line.p2()))
        return true;
    const QLineF edges[] {{box.topLeft(), box.topRight()}, {box.topRight(), box.bottomRight()}, {box.bottomRight(), box.bottomLeft()},
        {box.bottomLeft(), box.topLeft()}};
    for (const QLineF& edge : edges)
        if (line.intersects(edge) == QLineF::BoundedIntersection)
            return true;
    return false;
}

double area(const QRectF& a, const QRectF& b)
{
    const QRectF cut = a.intersected(b);
    return cut.isValid() ? cut.width() * cut.height() : 0;
}

} // namespace

QPointF Frame::middle() const
{
    const double y = bounds.height() / 2 - 10;
    const double lead = overlayRight ? 0 : shift();
    const double beside = lead + (bounds.width() - rightInset - shift()) / 2;
    if (!overlayShown)
        return {beside, y};
    // The overlay stands in a top corner only: the constellation is centred
    // in the whole free width and steps aside only as far as its arcs and
    // family titles need to pass clear of the overlay, never farther than
    // beside it.
    const double centred = (bounds.width() - rightInset) / 2;
    const double reach = std::max(1.5 * ringRadius(), arcRadius() + 24) + 20;
    const double below = y - (overlayInset + overlayHeight);
    const double apart = below >= reach ? 0 : std::sqrt(reach * reach - std::max(below, 0.0) * std::max(below, 0.0));
    if (overlayRight)
        return {std::max(std::min(centred, bounds.width() - overlayInset - overlayWidth - apart), beside), y};
    return {std::min(std::max(centred, overlayInset + overlayWidth + apart), beside), y};
}

double Frame::orbSide() const { return std::clamp(0.16 * std::min(bounds.width(), bounds.height()), 90.0, 150.0); }

double Frame::dotSide(int hubCount, int dotCount, double scale) const
{
    double side = 0;
    if (hubCount > 0) {
        side = std::clamp(0.29 * 0.11 * std::min(bounds.height(), usableWidth()), 22.0, 38.0);
    } else {
        const int n = std::max(1, dotCount);
        side = std::clamp(240 / std::sqrt(double(n)) + 4, 12.0, 40.0);
    }
    return side * scale;
}

double hubRadius(size_t files) { return std::min(2 * std::sqrt(double(files)) + 18, 30.0); }

double pileReach(double hubRadius, double side) { return hubRadius + 2.4 * side + 6; }

std::vector<HubPlace> ring(const Frame& frame, const std::vector<QString>& families, std::vector<FamilyRun>* runs)
{
    std::vector<HubPlace> places;
    if (families.empty() || frame.bounds.width() <= 0)
        return places;
    const double radius = frame.ringRadius();
    const double step = 2 * M_PI / double(families.size());
    const QPointF middle = frame.middle();
    double a = -M_PI / 2;
    for (const QString& name : families) {
        if (runs) {
            if (!runs->empty() && runs->back().name == name) {
                runs->back().end = a + step;
                ++runs->back().count;
            } else {
                runs->push_back({name, a, a + step, 1});
            }
        }
        const double angle = a + step / 2;
        const double neighbour = families.size() > 1 ? 2 * radius * std::sin(step / 2) : std::numeric_limits<double>::infinity();
        places.push_back({middle + radius * QPointF(std::cos(angle), std::sin(angle)), angle, neighbour});
        a += step;
    }
    return places;
}

size_t runCount(const std::vector<QString>& families)
{
    size_t runs = 0;
    for (size_t i = 0; i < families.size(); ++i)
        runs += i == 0 || families[i] != families[i - 1] ? 1 : 0;
    return runs;
}

std::vector<QPointF> arcPoints(const FamilyRun& run, const Frame& frame)
{
    const double margin = std::min(0.1 * (run.end - run.start), 0.05);
    const double a0 = run.start + margin;
    const double a1 = run.end - margin;
    int segments = int(40 * (a1 - a0));
    if (segments < 9)
        segments = 8;
    const double reach = frame.arcRadius();
    const QPointF middle = frame.middle();
    std::vector<QPointF> points;
    for (int i = 0; i <= segments; ++i) {
        const double t = a0 + i * (a1 - a0) / segments;
        points.push_back(middle + reach * QPointF(std::cos(t), std::sin(t)));
    }
    return points;
}

QString runTitle(const FamilyRun& run)
{
    QString title = familyTitle(run.name);
    if (run.count >= 2)
        title += L::wideDot() + L::n(run.count);
    return title;
}

namespace {
constexpr double titleHeight = 15;
constexpr double titleGap = 5;
} // namespace

double titleTilt(const FamilyRun& run)
{
    constexpr double steepest = 55;
    double tilt = (run.start + run.end) / 2 * 180 / M_PI + 90;
    tilt = std::remainder(tilt, 180.0); // upright: within ±90
    return std::abs(tilt) <= steepest ? tilt : 0;
}

QSizeF turned(QSizeF size, double degrees)
{
    const double a = degrees * M_PI / 180;
    const double c = std::abs(std::cos(a)), s = std::abs(std::sin(a));
    return {size.width() * c + size.height() * s, size.width() * s + size.height() * c};
}

QPointF titleCentre(const FamilyRun& run, const Frame& frame, double width)
{
    const double margin = std::min(0.1 * (run.end - run.start), 0.05);
    const double c = (run.start + margin + run.end - margin) / 2;
    const QPointF out(std::cos(c), std::sin(c));
    const QPointF middle = frame.middle();
    const double arc = frame.arcRadius();
    if (const double tilt = titleTilt(run); tilt != 0) {
        // Turned along the arc, its inner edge lies a gap outside the arc's
        // middle; its ends curve away from the arc, never across it.
        const QSizeF box = turned(QSizeF(width, titleHeight), tilt);
        QPointF at = middle + (arc + titleGap + titleHeight / 2) * out;
        at.setX(std::clamp(at.x(), box.width() / 2 + 10, std::max(box.width() / 2 + 10, frame.bounds.width() - frame.rightInset - box.width() / 2 - 10)));
        at.setY(std::clamp(at.y(), box.height() / 2 + 12.5, std::max(box.height() / 2 + 12.5, frame.bounds.height() - box.height() / 2 - 12.5)));
        return at;
    }
    const auto kept = [&](QPointF at) {
        at.setX(std::min(std::max(at.x(), width / 2 + 10), frame.bounds.width() - frame.rightInset - width / 2 - 10));
        at.setY(std::min(std::max(at.y(), 20.0), frame.bounds.height() - 20));
        return at;
    };
    // How near the title's box comes to the middle, and how far it reaches.
    const auto reach = [&](QPointF at) {
        const QRectF box(at.x() - width / 2, at.y() - titleHeight / 2, width, titleHeight);
        const double dx = std::max({box.left() - middle.x(), 0.0, middle.x() - box.right()});
        const double dy = std::max({box.top() - middle.y(), 0.0, middle.y() - box.bottom()});
        const double fx = std::max(std::abs(box.left() - middle.x()), std::abs(box.right() - middle.x()));
        const double fy = std::max(std::abs(box.top() - middle.y()), std::abs(box.bottom() - middle.y()));
        return std::pair {std::hypot(dx, dy), std::hypot(fx, fy)};
    };
    // The title hugs its arc: it stands as near as clears the arc (a wide
    // title at a slant reaches back across it, so stands farther out), or,
    // where the view's edge stops it, inside the arc.
    const QPointF first = kept(middle + 1.5 * frame.ringRadius() * out);
    for (double r = arc + titleGap + titleHeight / 2; r < 3 * frame.ringRadius(); r += 2) {
        const QPointF at = kept(middle + r * out);
        if (reach(at).first >= arc + titleGap)
            return at;
    }
    for (double r = arc; r > 0.5 * frame.ringRadius(); r -= 4) {
        const QPointF at = kept(middle + r * out);
        if (reach(at).second <= arc - titleGap)
            return at;
    }
    return first;
}

bool isProject(const Bucket& bucket)
{
    return bucket.name.startsWith(QStringLiteral("Projects / ")) || bucket.reason.startsWith(QStringLiteral("Names share"))
        || bucket.reason.startsWith(QStringLiteral("Merged: "));
}

QString family(const Bucket& bucket, const VizeVuzi& plan)
{
    if (bucket.base)
        return QStringLiteral("Inside ") + lastComponent(*bucket.base);
    if (bucket.reason.startsWith(QStringLiteral("Your rule")))
        return QStringLiteral("Your rules");
    if (bucket.name.startsWith(QStringLiteral("Screenshots")))
        return QStringLiteral("Screenshots");
    if (isProject(bucket))
        return QStringLiteral("Projects");
    for (const Bucket& other : plan.buckets)
        if (isProject(other) && bucket.name.startsWith(other.name + separator))
            return QStringLiteral("Projects");
    if (bucket.name.startsWith(QStringLiteral("Holidays")) || bucket.name.startsWith(QStringLiteral("Photos")))
        return QStringLiteral("Photos and trips");
    if (bucket.name == QStringLiteral("Duplicates"))
        return QStringLiteral("Duplicates");
    return QStringLiteral("By kind of file");
}

QString familyWords(const QString& family)
{
    static const QString inside = QStringLiteral("Inside ");
    if (family.startsWith(inside))
        return L::t(family, QStringLiteral("داخل ") + L::name(family.mid(inside.size())));
    static const std::pair<const char*, const char*> titles[] = {{"Your rules", "قواعدك"}, {"Screenshots", "لقطات الشاشة"},
        {"Projects", "المشاريع"}, {"Photos and trips", "الصور والرحلات"}, {"Duplicates", "النسخ المكررة"},
        {"By kind of file", "حسب نوع الملف"}};
    for (const auto& [english, arabic] : titles)
        if (family == QLatin1String(english))
            return L::t(family, QString::fromUtf8(arabic));
    return family;
}

QString familyTitle(const QString& family)
{
    // Only the label goes in capitals: a folder's name is shown as it is written.
    static const QString inside = QStringLiteral("Inside ");
    if (family.startsWith(inside)) {
        const QString folder = family.mid(inside.size());
        return L::t(inside.toUpper() + folder, QStringLiteral("داخل ") + L::name(folder));
    }
    return familyWords(family).toUpper();
}

// Levels of a folder's path joined by a chevron that points the way the
// names read: "Photos › Rome", but "صور ‹ روما".
QString chevronJoined(const QStringList& levels)
{
    return levels.join(levels.join(QString()).isRightToLeft() ? QStringLiteral(" ‹ ") : QStringLiteral(" › "));
}

QString shortName(const Bucket& bucket, const std::vector<Bucket>& among)
{
    const QString last = lastPart(bucket.name);
    if (bucket.base)
        return chevronJoined({lastComponent(*bucket.base), last});
    QStringList parts = bucket.name.split(separator);
    while (!parts.isEmpty() && parts.first() == QStringLiteral("Projects"))
        parts.removeFirst();
    if (parts.size() > 1 && parts.first() != QStringLiteral("Screenshots"))
        return chevronJoined(parts.mid(parts.size() - 2));
    int alike = 0;
    for (const Bucket& other : among)
        if (lastPart(other.name) == last)
            ++alike;
    if (alike >= 2)
        return chevronJoined(bucket.name.split(separator));
    return last;
}

std::vector<QUuid> ringOrder(const VizeVuzi& plan)
{
    QHash<QString, size_t> first;
    std::vector<std::pair<std::pair<size_t, size_t>, QUuid>> keyed;
    for (size_t i = 0; i < plan.buckets.size(); ++i) {
        const QString name = family(plan.buckets[i], plan);
        if (!first.contains(name))
            first.insert(name, i);
        keyed.push_back({{first.value(name), i}, plan.buckets[i].id});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<QUuid> ids;
    for (const auto& entry : keyed)
        ids.push_back(entry.second);
    return ids;
}

QFont labelFont() { return VKType::system(12, QFont::DemiBold); }

QString oneLine(const QString& text)
{
    const QFontMetricsF metrics(labelFont());
    return metrics.elidedText(text, Qt::ElideMiddle, crowdedLabelWidth - 18 - 1);
}

LabelSize labelSize(const QString& text, double widest)
{
    const QFontMetricsF metrics(labelFont());
    const double width = std::ceil(metrics.horizontalAdvance(text)) + 18;
    if (width <= widest)
        return {width, 17, false};
    const QRectF box = metrics.boundingRect(QRectF(0, 0, widest - 18, 200), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
    const int lines = std::max(1, int(std::ceil(box.height() / 15)));
    return {widest, 17.0 + 15.0 * (lines - 1), true};
}

namespace {
// The widest the box can be: the map's free width less a margin each side.
double captionRoom(const Frame& frame) { return std::clamp(frame.bounds.width() - frame.rightInset - 48, 240.0, captionWidest); }
} // namespace

double captionMeasure(const Frame& frame) { return captionRoom(frame) - 90; }

QRectF captionBox(const Frame& frame, QSizeF text, QSizeF buttons)
{
    const double W = frame.bounds.width() - frame.rightInset, H = frame.bounds.height();
    const double width = std::min(std::ceil(text.width()) + 94, captionRoom(frame));
    const double height = std::max(std::ceil(text.height()) + 24, 44.0);
    const double x = W / 2 - width / 2;
    double y = H - height - 22;
    // The zoom buttons stand 16 points in from a bottom corner.
    const double clear = 16 + buttons.width() + 12;
    if (x < clear)
        y = std::min(y, H - 16 - buttons.height() - 10 - height);
    return {x, y, width, height};
}

QPointF intoRoom(const QRectF& box, const QRectF& room)
{
    const auto inside = [](double low, double high, double roomLow, double roomHigh) {
        if (high - low >= roomHigh - roomLow)
            return (roomLow + roomHigh - low - high) / 2;
        return low < roomLow ? roomLow - low : high > roomHigh ? roomHigh - high : 0.0;
    };
    return {inside(box.left(), box.right(), room.left(), room.right()), inside(box.top(), box.bottom(), room.top(), room.bottom())};
}

QPointF placeLabel(QPointF hub, double radius, double angle, const LabelSize& size, double k, std::vector<QRectF>& obstacles,
    const std::vector<QPointF>& hubs, const std::optional<Sight>& sight, std::vector<QRectF>* keepOff, bool crowded,
    const std::vector<QRectF>* uncrossed)
{
    if (!uncrossed)
        uncrossed = keepOff;
    struct Candidate {
        double reach;
        double side;
    };
    const QPointF inward(-std::cos(angle), -std::sin(angle));
    // Of two sides equally near, the lower one is tried first (the one after
    // it where the ring runs level): hubs facing each other across the ring
    // hold their names alike, mirrored, not one above and one below.
    QPointF along(std::sin(angle), -std::cos(angle));
    if (along.y() < -1e-6 || (std::abs(along.y()) <= 1e-6 && along.x() < 0))
        along = -along;
    // Rings of spots farther and farther towards the middle, the wider sides
    // from the third and fifth ring on; then a few beyond the hub.
    std::vector<Candidate> candidates;
    for (int j = 0; j <= 14; ++j) {
        const double reach = radius + (22 + 14 * j) * k;
        for (double side : {0.0, 1.0, -1.0, 2.0, -2.0, 3.0, -3.0})
            if (std::abs(side) < 2 || (std::abs(side) < 3 && j >= 2) || j >= 4)
                candidates.push_back({reach, side});
        // Right beside the disc, across the hub's line: under or over a hub
        // to the side of the orb, beside one above or below it, 4 points
        // clear of the disc (the count line hangs under the name), or a
        // little farther, clear of the first files of a fan.
        if (j <= 2) {
            const double unit = (size.width / 2 + 8) * k;
            const bool level = std::abs(along.x()) > std::abs(along.y());
            const double gap = (4 + 12 * j) * k;
            const double after = radius + gap + (level ? size.width / 2 : size.height / 2) * k;
            const double before = radius + gap + (level ? size.width / 2 : size.height / 2 + 16) * k;
            candidates.push_back({0, after / unit});
            candidates.push_back({0, -before / unit});
        }
        // Between neighbours' names a crowded ring has room for a nudge, not a step.
        if (crowded)
            for (double side : {0.25, -0.25, 0.5, -0.5})
                candidates.push_back({reach, side});
    }
    for (int j = 0; j <= 6; ++j)
        for (double side : {0.0, 1.0, -1.0, 2.0, -2.0})
            if (std::abs(side) < 2 || j >= 2)
                candidates.push_back({-(radius + (22 + 16 * j + size.height / 2) * k), side});
    // Nearest the hub first, towards the middle or away from it: among free
    // spots the name takes the one closest to its own hub.
    // On a crowded ring the spots beyond a hub lie past its files, out by
    // the family arcs: every spot inward comes first, a step or two in
    // towards the middle on the hub's own line.
    std::stable_sort(candidates.begin(), candidates.end(), [&](const Candidate& a, const Candidate& b) {
        const auto distance = [&](const Candidate& c) {
            return std::hypot(c.reach, c.side * (size.width / 2 + 8) * k) + (crowded && c.reach < 0 ? 1e4 : 0);
        };
        return distance(a) < distance(b);
    });

    // A label about as near another hub as its own is read as that hub's
    // name, however free the spot is: a spot must be clearly this hub's,
    // its distance to it at most `ownShare` of the distance to any other.
    // On a crowded ring the neighbours stand too close for that: a spot
    // nearer this hub than any other will do, the line to it telling whose
    // name it is.
    const double ownShare = crowded ? 0.999 : 0.7;
    auto strayed = [&](QPointF centre) {
        const double own = QLineF(centre, hub).length();
        double nearest = std::numeric_limits<double>::infinity();
        for (const QPointF& other : hubs)
            if (QLineF(other, hub).length() > 1e-6)
                nearest = std::min(nearest, QLineF(centre, other).length());
        return own / std::max(nearest, 1e-6) - ownShare;
    };
    // Tiers, best first: clearly this hub's and on nothing that must stay
    // readable; still nearer this hub and on nothing such; nearer this hub,
    // on as little of it as can be; failing all (crowded hubs), the least
    // strayed spot. Within a tier the least covered spot wins, the earliest
    // among equals.
    struct Pick {
        double score = std::numeric_limits<double>::infinity();
        QPointF centre;
        QRectF box;
    };
    Pick tiers[4];
    for (const Candidate& c : candidates) {
        QPointF centre = hub + c.reach * inward + c.side * (size.width / 2 + 8) * k * along;
        const double w = std::max(40.0, size.width) * k;
        QRectF box(centre.x() - w / 2, centre.y() - size.height * k / 2, w, (size.height + 16) * k);
        box.adjust(-3 * k, -2 * k, 3 * k, 2 * k);
        // A spot past the map's edge is taken as the nearest one inside it:
        // the name is judged where it will be seen.
        if (sight) {
            const QPointF shift = intoRoom(box, sight->room);
            centre += shift;
            box.translate(shift);
        }
        double score = 0;
        for (const QRectF& obstacle : obstacles)
            score += area(box, obstacle);
        if (sight) {
            // Hidden counts more than laid on a neighbour: that part is not seen at all.
            score += 3 * (box.width() * box.height() - area(box, sight->room));
            for (const QRectF& cover : sight->covered)
                score += 3 * area(box, cover);
        }
        double hard = 0;
        if (keepOff) {
            for (const QRectF& kept : *keepOff)
                hard += area(box, kept);
            // A name that stands off is tied by a line: a line across a
            // title, a name or a file reads as tying the name to it.
            const QRectF named(box.left() + 3 * k, box.top() + 2 * k, box.width() - 6 * k, box.height() - 4 * k);
            if (const auto line = leader(hub, radius, named, 14 * k))
                for (const QRectF& kept : *uncrossed)
                    if (crosses(*line, kept))
                        score += 1500 * k * k;
        }
        const double stray = strayed(centre);
        const int tier = stray <= 0 && hard == 0 ? 0 : stray < 1 - ownShare && hard == 0 ? 1 : stray < 1 - ownShare ? 2 : 3;
        // Every point farther from the hub weighs as much as 10 square points
        // of what the name lies on (30 on a crowded ring): a name by its hub
        // touching the corner of a disc's square or the orb's outer ring
        // beats one far off tied by a long line. On a crowded ring the spots
        // beyond the hub come last.
        const double away = crowded ? 30 * QLineF(centre, hub).length() + (c.reach < 0 ? 1e6 : 0) : 10 * QLineF(centre, hub).length();
        const double rank = tier == 3 ? stray : tier == 2 ? hard * 1e6 + score + away : score + away;
        if (rank < tiers[tier].score)
            tiers[tier] = {rank, centre, box};
        if (tier == 0 && score == 0)
            break;
    }
    const Pick* picked = &tiers[3];
    for (const Pick& tier : tiers)
        if (tier.score < std::numeric_limits<double>::infinity()) {
            picked = &tier;
            break;
        }
    // With no free spot inward, a name on a crowded ring goes wherever one is
    // free, as on any ring: standing off beats lying on a neighbour.
    if (crowded && picked != &tiers[0] && picked != &tiers[1])
        return placeLabel(hub, radius, angle, size, k, obstacles, hubs, sight, keepOff, false, uncrossed);
    obstacles.push_back(picked->box);
    if (keepOff)
        keepOff->push_back(picked->box);
    return picked->centre;
}

std::optional<QLineF> leader(QPointF hub, double radius, const QRectF& label, double near)
{
    const QPointF nearest(std::clamp(hub.x(), label.left(), label.right()), std::clamp(hub.y(), label.top(), label.bottom()));
    const QLineF line(hub, nearest);
    if (line.length() <= radius + near)
        return std::nullopt;
    return QLineF(line.pointAt(radius / line.length()), nearest);
}

} // namespace FolderMapLayout
