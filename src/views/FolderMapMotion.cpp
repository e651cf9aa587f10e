// How the map shows a change of plan and the short decorations drawn over it:
// hubs that slide or bloom, ghosts of folders that merged away, count-ups,
// bounces, shockwaves and the rings round the orb.
#include "views/FolderMap.h"

#include "core/Clock.h"
#include "core/L.h"
#include "design/VK.h"
#include "design/VKMotion.h"
#include "design/VKType.h"
#include "views/FolderMapItems.h"
#include "views/FolderMapLayout.h"
#include "views/MapCurves.h"

#include <QGraphicsScene>
#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

using namespace FolderMapItems;

namespace {

// The time between two frames of the effects loop, about 30 a second.
constexpr qint64 effectMs = 33;

} // namespace

// Folders are matched by name between the old plan and the new one. The hubs must already stand at
// their new places, since those are read here as the ends of the movements. A name found in both
// slides, a new one blooms, and one that is gone flies into the folder that took most of its
// files.
void FolderMap::showChanges(const std::map<QString, OldHub>& old)
{
    if (VKMotion::isStill() || !window()->isVisible() || viewport()->width() <= 0)
        return;
    int fresh = 0;
    for (const QUuid& id : hubOrder_) {
        auto found = hubs_.find(id);
        if (found == hubs_.end())
            continue;
        Hub& hub = *found->second;
        HubDisc* disc = hub.disc;
        MapText* label = hub.label;
        MapText* count = hub.count;
        // The resting places are read once, and each step sets a position from them instead of
        // adding to the last one, so rounding or a skipped frame cannot make a hub drift.
        const QPointF discAt = disc->pos(), labelAt = label->pos(), countAt = count->pos();
        if (auto before = old.find(hub.bucket.name); before != old.end()) {
            // `d` leads from the new place back to the old: a hub going from x 10 to x 50 has -40,
            // which shrinks as the slide goes on. A move of a point or less is not animated.
            const QPointF d = before->second.position - hub.position;
            if (std::abs(d.x()) + std::abs(d.y()) > 1)
                animate(QStringLiteral("slide:") + id.toString(), 0.6, [=](double t) {
                    const QPointF off = d * (1 - MapCurves::glide(t));
                    disc->setPos(discAt + off);
                    label->setPos(labelAt + off);
                    count->setPos(countAt + off);
                });
            continue;
        }
        // On a first plan the hubs come one after another, at 0.25, 0.33, 0.41 s and so on; later
        // a new hub waits just 0.1 s.
        const double delay = old.empty() ? 0.25 + 0.08 * fresh : 0.1;
        ++fresh;
        QPointF origin = middle();
        // A new subfolder grows out of its parent when that has a hub: "Tax / 2023" starts at
        // "Tax", others at the orb. The separator is part of the test, so "Taxes" is not taken for
        // a child of "Tax".
        for (const auto& [otherID, other] : hubs_)
            if (otherID != id && hub.bucket.name.startsWith(other->bucket.name + QStringLiteral(" / "))) {
                origin = other->position;
                break;
            }
        const QPointF d = origin - hub.position;
        // The spring works in seconds while the step gets a fraction from 0 to 1, so the same
        // `settle` serves as the animation's length and turns `t` back into seconds.
        const double settle = MapCurves::springDuration(11, 160);
        animate(QStringLiteral("slide:") + id.toString(), 0.7, [=](double t) { disc->setPos(discAt + d * (1 - MapCurves::glide(t))); }, delay);
        animate(QStringLiteral("bloom:") + id.toString(), settle,
            [=](double t) { disc->setScale(0.05 + 0.95 * MapCurves::spring(11, 160, t * settle)); }, delay);
        // The opacities set by the layout are the ends of the fade, so a label that is meant to be
        // faint does not come up at full strength.
        const double labelOpacity = label->opacity(), countOpacity = count->opacity();
        animate(QStringLiteral("fade:") + id.toString(), 0.35, [=](double t) {
            label->setOpacity(labelOpacity * t);
            count->setOpacity(countOpacity * t);
        }, delay + 0.35);
        if (!absorbDone_) {
            // The number is read back from the label's own text. A label without plain text, one
            // that isn't a whole number, or a count below 2 stays as it is. The count-up shares
            // the fade's delay, so it begins as the label appears.
            const auto number = count->plain() ? FolderMap::wholeNumber(*count->plain()) : std::nullopt;
            if (number && *number >= 2)
                roll(id, int(*number), delay + 0.35);
        }
    }
    for (const auto& [name, gone] : old) {
        bool stays = false;
        for (const auto& [id, hub] : hubs_)
            stays = stays || hub->bucket.name == name;
        if (stays)
            continue;
        // The folder that took the most of its files: each file is looked up
        // in the plan's index, not every folder's list walked for each folder gone.
        const QSet<QUuid> files(gone.bucket.itemIDs.begin(), gone.bucket.itemIDs.end());
        // Counts, for each folder of the new plan, how many of the vanished folder's files it now
        // holds. The set makes a file listed twice count once, and a file in no folder adds
        // nothing.
        QHash<QUuid, int> shares;
        for (const QUuid& file : files)
            if (const Bucket* now = bucketOf(file))
                ++shares[now->id];
        std::optional<QUuid> receiver;
        int best = 0;
        // Walking in ring order with a strict comparison gives a tie to the earlier hub. With 6
        // files in one folder and 4 in another the first wins; if no folder with a hub holds any
        // of them, there is no receiver and no ghost.
        for (const QUuid& id : hubOrder_) {
            const int shared = hubs_.count(id) ? shares.value(id) : 0;
            if (shared > best) {
                best = shared;
                receiver = id;
            }
        }
        if (receiver)
            mergeGhost(gone, *receiver);
    }
}

// `into` must have a hub, as `at` throws otherwise; `showChanges` picks only ids that do.
void FolderMap::mergeGhost(const OldHub& from, const QUuid& into)
{
    const Hub& hub = *hubs_.at(into);
    Effect ghost;
    ghost.kind = Effect::Kind::ghost;
    // The start lies 200 ms ahead. `paintEffect` draws a ghost before its start too, at its first
    // position, so the old folder stands still for a moment before it leaves.
    ghost.startMs = Clock::shared().elapsedMs() + 200;
    ghost.seconds = 1.0;
    ghost.from = from.position;
    ghost.to = hub.position;
    ghost.radius = from.radius;
    ghost.color = VK::accent().resolved(VK::isDark(this));
    ghost.text = FolderMapLayout::shortName(from.bucket, {from.bucket});
    addEffect(ghost);
    // 1200 ms is the wait of 200 plus the flight of 1000, so the hub reacts as the ghost arrives.
    // The hub is looked up again because the plan may have changed meanwhile.
    Clock::shared().after(1200, this, [this, into] {
        auto found = hubs_.find(into);
        if (found == hubs_.end())
            return;
        bounce(into, 1.22, 0.35);
        shockwave(found->second->position, found->second->radius, VK::accent().resolved(VK::isDark(this)));
    });
}

// `at` and `radius` are in scene coordinates, unlike those of `ripple`, so the wave stays on its
// hub when the map is moved or zoomed.
void FolderMap::shockwave(QPointF at, double radius, const QColor& color)
{
    if (VKMotion::isStill())
        return;
    Effect wave;
    wave.kind = Effect::Kind::wave;
    wave.startMs = Clock::shared().elapsedMs();
    wave.seconds = 0.7;
    wave.from = at;
    wave.radius = radius;
    wave.scale = 2.4;
    wave.width = 2;
    wave.color = color;
    addEffect(wave);
}

void FolderMap::bounce(const QUuid& hubID, double peak, double seconds)
{
    auto found = hubs_.find(hubID);
    if (found == hubs_.end())
        return;
    // Counted before the motion check, so a bounce is recorded even when nothing moves.
    ++bounces_;
    HubDisc* disc = found->second->disc;
    if (VKMotion::isStill())
        return;
    animate(QStringLiteral("bounce:") + hubID.toString(), seconds, [disc, peak](double t) {
        const double values[] = {1, peak, 1};
        const double times[] = {0, 0.5, 1};
        disc->setScale(MapCurves::keyframes(values, times, 3, t));
    });
}

void FolderMap::roll(const QUuid& hubID, int n, double delay)
{
    auto found = hubs_.find(hubID);
    if (found == hubs_.end())
        return;
    // The zero goes up at once and stays through the delay, so the final number isn't seen before
    // the count-up starts.
    found->second->count->setPlain(L::n(0));
    // The time grows with the number up to 1.2 s, reached at 40: a count of 10 takes 0.6 s. A
    // second roll for the same hub takes the place of the first.
    rolls_.insert(hubID, {n, Clock::shared().elapsedMs() + qint64(std::lround(delay * 1000)), std::min(0.4 + 0.02 * n, 1.2)});
    // One timer serves all the rolls, so a roll that joins while it runs needs no timer of its
    // own.
    if (rollRun_)
        return;
    const int run = rollRun_ = ++runs_;
    Clock::shared().after(33, this, [this, run] { rollTick(run); });
}

void FolderMap::rollTick(int run)
{
    if (run != rollRun_)
        return;
    const qint64 now = Clock::shared().elapsedMs();
    for (auto it = rolls_.begin(); it != rolls_.end();) {
        auto found = hubs_.find(it.key());
        if (found == hubs_.end()) {
            it = rolls_.erase(it);
            continue;
        }
        // Before its start the fraction is negative, and the clamp holds the number at 0.
        const double p = std::clamp((now - it->startMs) / 1000.0 / it->seconds, 0.0, 1.0);
        // Fast at first and slow towards the end: halfway to 40 it already shows 35. At `p` 1 it
        // is exactly the target, and only then is the roll dropped.
        const double value = it->target * (1 - std::pow(1 - p, 3));
        found->second->count->setPlain(L::digits(QString::number(std::llround(value))));
        it = p >= 1 ? rolls_.erase(it) : std::next(it);
    }
    if (rolls_.isEmpty()) {
        rollRun_ = 0;
        return;
    }
    Clock::shared().after(33, this, [this, run] { rollTick(run); });
}

// True from the moment a roll is asked for, its delay included.
bool FolderMap::isRolling(const QUuid& bucketID) const { return rolls_.contains(bucketID); }

double FolderMap::hubScale(const QUuid& bucketID) const
{
    auto found = hubs_.find(bucketID);
    return found == hubs_.end() ? 0 : found->second->disc->scale();
}

// ---------------------------------------------------------------- decorations

void FolderMap::addEffect(Effect effect)
{
    effects_.push_back(std::move(effect));
    requestPaint();
    // A loop already running picks the new effect up on its next frame; starting another would
    // tick twice as often. `flying_` lives on the same loop.
    if (effectRun_)
        return;
    const int run = effectRun_ = ++runs_;
    Clock::shared().after(effectMs, this, [this, run] { effectTick(run); });
}

void FolderMap::effectTick(int run)
{
    if (run != effectRun_)
        return;
    const qint64 now = Clock::shared().elapsedMs();
    // Effects stay 50 ms past their end, longer than one frame, so that their last state can still
    // be painted. One whose start lies ahead is kept as well.
    std::erase_if(effects_, [now](const Effect& e) { return now > e.startMs + qint64(e.seconds * 1000) + 50; });
    std::erase_if(flying_, [now](const Trip& t) { return now >= t.startMs + t.flightMs; });
    // Asked for after the erasing and before the loop may stop, so that the last effect is also
    // wiped from the screen.
    requestPaint();
    if (effects_.empty() && flying_.empty()) {
        effectRun_ = 0;
        return;
    }
    Clock::shared().after(effectMs, this, [this, run] { effectTick(run); });
}

int FolderMap::effectCount(const QString& kind) const
{
    // The names stand in the order of `Effect::Kind`, as a position here is compared with the
    // enum's value: a new kind needs its name at the same place. An unknown word gives -1 and
    // counts nothing.
    static const QStringList names = {QStringLiteral("ghost"), QStringLiteral("wave"), QStringLiteral("ripple"), QStringLiteral("beam"),
        QStringLiteral("mote"), QStringLiteral("arc"), QStringLiteral("chip")};
    const int index = int(names.indexOf(kind));
    return int(std::count_if(effects_.begin(), effects_.end(), [index](const Effect& e) { return int(e.kind) == index; }));
}

// The ring is centred on the orb in view coordinates, so callers multiply the radius by `zoom_`
// themselves. It grows to `scale` times that radius, or shrinks when `scale` is below 1.
void FolderMap::ripple(double radius, double scale, const QColor& color, double seconds, double width)
{
    Effect ring;
    ring.kind = Effect::Kind::ripple;
    ring.startMs = Clock::shared().elapsedMs();
    ring.seconds = seconds;
    ring.from = viewPoint(middle());
    ring.radius = radius;
    ring.scale = scale;
    ring.width = width;
    ring.color = color;
    addEffect(ring);
}

void FolderMap::drawBackground(QPainter* painter, const QRectF& rect)
{
    const bool d = VK::isDark(this);
    // Filled in device pixels, a band of rows at a time: the raster engine
    // shares a fill of more rows out to helper threads and waits for them,
    // which on a busy machine costs the window far more than the fill.
    painter->save();
    const QRect device = painter->transform().mapRect(rect).toAlignedRect();
    painter->resetTransform();
    const QColor ground = VK::background().resolved(d);
    // `bottom()` is the last row itself, hence the + 1: 150 rows are filled as 64, 64 and 22.
    for (int top = device.top(); top <= device.bottom(); top += 64)
        painter->fillRect(QRect(device.left(), top, device.width(), std::min(64, device.bottom() + 1 - top)), ground);
    // Background dust: faint specks that drift while the map is busy.
    painter->setPen(Qt::NoPen);
    const QSize size = viewport()->size();
    const QColor speck = alpha(VK::accent().resolved(d), 0.35);
    for (int i = 0; i < 48; ++i) {
        // Multiplying the index scatters the specks, wrapping round in 32 bits. Place, speed and
        // strength all come from this one number, so each speck stays the same from frame to frame
        // with nothing stored.
        const quint32 h = quint32(i) * 2654435761u;
        // The remainder brings a speck that drifts off one side back in at the other. Speeds
        // differ from 3 to 7 across and 2 to 4 down, so the dust does not move as one sheet.
        const double x = std::fmod((h % 10007) / 10007.0 * size.width() + decorTime_ * (3 + h % 5), size.width());
        const double y = std::fmod(((h >> 8) % 10009) / 10009.0 * size.height() + decorTime_ * (2 + h % 3), size.height());
        painter->setBrush(alpha(speck, 0.3 + 0.7 * ((h >> 4) % 100) / 100.0));
        painter->drawEllipse(QPointF(x, y), 1.2, 1.2);
    }
    painter->restore();
}

void FolderMap::drawForeground(QPainter* painter, const QRectF& rect)
{
    QGraphicsView::drawForeground(painter, rect);
    if (effects_.empty() && flying_.empty())
        return;
    const qint64 now = Clock::shared().elapsedMs();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Ghosts, waves, beams and motes hold scene coordinates and are painted under the view's
    // transform; ripples, arcs and chips hold view coordinates and come after the reset. A new
    // kind that belongs to the view has to be named in both conditions.
    for (const Effect& effect : effects_)
        if (effect.kind != Effect::Kind::ripple && effect.kind != Effect::Kind::arc && effect.kind != Effect::Kind::chip)
            paintEffect(painter, effect, now);
    painter->resetTransform();
    for (const Effect& effect : effects_)
        if (effect.kind == Effect::Kind::ripple || effect.kind == Effect::Kind::arc || effect.kind == Effect::Kind::chip)
            paintEffect(painter, effect, now);
    // Files in flight, in view coordinates: a picture rising in an arc that
    // shrinks into its folder and fades as it lands.
    const bool d = VK::isDark(this);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    for (Trip& trip : flying_)
        paintTrip(painter, trip, now, d);
    painter->restore();
}

namespace {

// A picture as it flies, with its rounded edge, made once per trip: stroking
// an antialiased edge round every picture in the air on every frame cost most
// of a sort's frame. `size` and `corner` are in view points; the picture sits
// one point in from the sprite's edge so the stroke is not cut.
QImage tripSprite(const QImage& picture, QSizeF size, double corner, const QColor& edge, const QPaintDevice* device)
{
    const double dpr = device ? device->devicePixelRatioF() : 1.0;
    // Two points are added for the margin on both sides: 40 by 30 points at a ratio of 2 make 84
    // by 64 pixels. The floor of 1 avoids a null image, which cannot be painted on.
    QImage sprite(std::max(1, int(std::ceil((size.width() + 2) * dpr))), std::max(1, int(std::ceil((size.height() + 2) * dpr))),
        QImage::Format_ARGB32_Premultiplied);
    sprite.setDevicePixelRatio(dpr);
    sprite.fill(Qt::transparent);
    QPainter p(&sprite);
    const QRectF box(QPointF(1, 1), size);
    p.drawImage(box, picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(edge, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box, corner, corner);
    return sprite;
}

// The sprite drawn so that its picture fills `box`, the sprite made for a picture of `madeFor` points.
void drawSprite(QPainter* painter, const QImage& sprite, QSizeF madeFor, const QRectF& box)
{
    // The margin scales with the picture: a sprite made for 40 points and drawn 30 wide has `k`
    // 0.75, so it starts 0.75 points outside `box` and the picture inside fills the box.
    const double k = box.width() / madeFor.width();
    const QSizeF logical = QSizeF(sprite.size()) / sprite.devicePixelRatio();
    painter->drawImage(QRectF(box.topLeft() - QPointF(k, k), logical * k), sprite, QRectF(sprite.rect()));
}


// A name tag under a flying file: a rounded box just wide enough for `text`,
// at most 220 points, the rest elided.
QImage tripCaption(const QString& text, bool typed, bool dark, QPainter* over)
{
    const QFont font = VKType::small();
    QPaintDevice* device = over->device();
    const QFontMetricsF metrics(font, device);
    const double dpr = device ? device->devicePixelRatioF() : 1.0;
    const double most = 220;
    // 12 points go to the padding, which leaves 208 for the text before it is elided.
    const QString shown = metrics.horizontalAdvance(text) + 12 <= most ? text : metrics.elidedText(text, Qt::ElideRight, most - 12);
    const QSizeF size(std::min(most, metrics.horizontalAdvance(shown) + 12) + 2, metrics.height() + 8);
    QImage picture(int(std::ceil(size.width() * dpr)), int(std::ceil(size.height() * dpr)), QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(dpr);
    if (device) {
        // Fonts are sized by the device's resolution: the picture takes the view's.
        picture.setDotsPerMeterX(int(std::lround(device->logicalDpiX() / 0.0254)));
        // Dots per inch become dots per metre, an inch being 0.0254 m: 96 gives 3780.
        picture.setDotsPerMeterY(int(std::lround(device->logicalDpiY() / 0.0254)));
    }
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // A painter on an image does not take over the view's direction, so it is handed on for names
    // that read right to left.
    p.setLayoutDirection(over->layoutDirection());
    const QRectF inside(QPointF(1, 1), size - QSizeF(2, 2));
    p.setPen(QPen(VK::line2().resolved(dark), 1));
    p.setBrush(VK::raised().resolved(dark));
    p.drawRoundedRect(inside, inside.height() / 2, inside.height() / 2);
    p.setFont(font);
    p.setPen(typed ? VK::accentText().resolved(dark) : VK::text2().resolved(dark));
    p.drawText(inside, Qt::AlignCenter, shown);
    return picture;
}
} // namespace

void FolderMap::paintTrip(QPainter* painter, Trip& trip, qint64 now, bool dark)
{
    // `trip` is changed here only to keep its pictures between frames. Nothing is drawn before the
    // start or from the landing on.
    const double t = (now - trip.startMs) / double(trip.flightMs);
    if (t < 0 || t >= 1)
        return;
    const double e = MapCurves::easeInOut(t);
    const QPointF a = trip.start.center(), b = trip.end;
    // The control point lies above the middle by 30 points plus 0.3 of the distance: 90 for a
    // flight of 200 points. The curve itself rises half as far, 45, over the straight line.
    const QPointF control = (a + b) / 2 - QPointF(0, 0.3 * std::hypot(b.x() - a.x(), b.y() - a.y()) + 30);
    const QPointF at = (1 - e) * (1 - e) * a + 2 * (1 - e) * e * control + e * e * b;
    const double scale = 1 + (0.3 - 1) * e;
    const QSizeF size = trip.start.size() * scale;
    painter->setOpacity(t < 0.75 ? 1.0 : 1 - (t - 0.75) / 0.25 * 0.8);
    const QRectF box(at - QPointF(size.width() / 2, size.height() / 2), size);
    // Past half size the edge comes from a sprite made at half size, so it
    // stays a whole point wide as the picture shrinks into its folder.
    const QColor edge = alpha(VK::accent().resolved(dark), 0.8);
    // The size falls from 1 to 0.3. Below 0.6 the half-size sprite takes over, drawn at 1.2 down
    // to 0.6 times the size it was made for.
    if (scale >= 0.6) {
        if (trip.sprite.isNull())
            trip.sprite = tripSprite(trip.image, trip.start.size(), trip.corner, edge, painter->device());
        drawSprite(painter, trip.sprite, trip.start.size(), box);
    } else {
        if (trip.halfSprite.isNull())
            trip.halfSprite = tripSprite(trip.image, trip.start.size() * 0.5, trip.corner * 0.5, edge, painter->device());
        drawSprite(painter, trip.halfSprite, trip.start.size() * 0.5, box);
    }
    if (!trip.rename)
        return;
    // Under a renamed file its old name fades while the new one types itself in.
    const QString& old = trip.rename->first;
    const QString& fresh = trip.rename->second;
    // Typing runs from 0.15 to 0.65 of the flight: at 0.4 half the new name stands there. Before
    // that the old name shows.
    const double typed = std::clamp((t - 0.15) / 0.5, 0.0, 1.0);
    const int shown = int(std::lround(fresh.size() * typed));
    // The caption changes only as a letter is typed: it is drawn again then, and copied in between.
    const int key = ((typed > 0 ? shown : -1) << 1) | (dark ? 1 : 0);
    if (trip.captionKey != key || trip.caption.isNull()) {
        trip.captionKey = key;
        const QString whole = typed > 0 ? fresh.left(shown) : old;
        // Typing has begun but rounds to no letter yet, so there is no tag for that moment.
        if (whole.isEmpty()) {
            trip.caption = QImage();
            trip.captionSize = {};
        } else {
            trip.caption = tripCaption(whole, typed > 0, dark, painter);
            trip.captionSize = trip.caption.deviceIndependentSize();
        }
    }
    if (trip.caption.isNull())
        return;
    // The tag is as wide as what it says and stays centred under its file, so
    // the name grows from the middle as it is typed instead of filling an empty box.
    const QPointF corner(at.x() - trip.captionSize.width() / 2, box.bottom() + 4);
    // Painted at the opacity set for the file above, so the tag fades with it.
    painter->drawImage(corner, trip.caption);
}

void FolderMap::paintEffect(QPainter* painter, const Effect& effect, qint64 now) const
{
    // `t` is left unclamped and can pass 1 in the 50 ms an effect outlives its end; `p` is the
    // same held between 0 and 1.
    const double t = (now - effect.startMs) / 1000.0 / effect.seconds;
    if (t < 0 && effect.kind != Effect::Kind::ghost)
        return;
    const double p = std::clamp(t, 0.0, 1.0);
    switch (effect.kind) {
    case Effect::Kind::ghost: {
        const double e = MapCurves::bezier(0.55, 0, 0.35, 1.0, p);
        const QPointF at = effect.from + (effect.to - effect.from) * e;
        const double r = effect.radius * (1 + (0.35 - 1) * MapCurves::easeIn(p));
        const double values[] = {1, 1, 0};
        const double times[] = {0, 0.75, 1};
        painter->setOpacity(MapCurves::keyframes(values, times, 3, p));
        painter->setPen(QPen(effect.color, 1.5));
        painter->setBrush(alpha(effect.color, 0.3));
        painter->drawEllipse(at, r, r);
        painter->setPen(VK::text().resolved(VK::isDark(this)));
        painter->setFont(VKType::system(12, QFont::DemiBold));
        // The name is placed by the full radius, not the shrinking `r`, so it keeps its distance
        // from the centre while the circle closes.
        painter->drawText(QRectF(at.x() - 70, at.y() - effect.radius - 22.5, 140, 17), Qt::AlignCenter, effect.text);
        break;
    }
    case Effect::Kind::wave:
    case Effect::Kind::ripple: {
        const double e = MapCurves::easeOut(p);
        // With radius 20 and scale 2.4 the ring ends at 48, by which time its opacity has reached
        // 0.
        const double r = effect.radius * (1 + (effect.scale - 1) * e);
        painter->setOpacity((effect.kind == Effect::Kind::wave ? 0.9 : 0.8) * (1 - e));
        drawRing(painter, effect.from, r, effect.width, effect.color);
        break;
    }
    case Effect::Kind::beam:
        // The beam fades over 0.55 s, a little before its 0.6 s are up; the floor keeps the
        // opacity from going negative after that.
        painter->setOpacity(std::max(0.0, 1 - t * effect.seconds / 0.55));
        drawBeam(painter, effect.from, effect.to, 1.5, alpha(effect.color, 0.9));
        break;
    case Effect::Kind::mote: {
        const double e = MapCurves::easeInOut(p);
        const double values[] = {0, 1, 1, 0};
        const double times[] = {0, 0.15, 0.8, 1};
        painter->setOpacity(MapCurves::keyframes(values, times, 4, p));
        const QPointF at = effect.from + (effect.to - effect.from) * e;
        painter->setPen(Qt::NoPen);
        painter->setBrush(alpha(effect.color, 0.35));
        painter->drawEllipse(at, 6, 6);
        painter->setBrush(VK::raised().resolved(VK::isDark(this)));
        painter->drawEllipse(at, 2.5, 2.5);
        break;
    }
    case Effect::Kind::arc: {
        // A bright segment grows from the top, sweeps once round and shrinks away.
        const double seconds = t * effect.seconds;
        // The head sweeps round in 1.2 s and the tail follows 0.35 s later on the same curve. Once
        // the tail has caught up, `end` equals `start` and nothing is drawn.
        const double end = MapCurves::easeInOut(std::clamp(seconds / 1.2, 0.0, 1.0));
        const double start = MapCurves::easeInOut(std::clamp((seconds - 0.35) / 1.2, 0.0, 1.0));
        if (end <= start)
            break;
        painter->setOpacity(1);
        QPen pen(effect.color, effect.width);
        pen.setCapStyle(Qt::RoundCap);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        const QRectF box(effect.from - QPointF(effect.radius, effect.radius), QSizeF(2 * effect.radius, 2 * effect.radius));
        // Counter-clockwise on screen from the top: positive angles in Qt's terms.
        painter->drawArc(box, int(std::lround((90 + 360 * start) * 16)), int(std::lround(360 * (end - start) * 16)));
        break;
    }
    case Effect::Kind::chip: {
        // Up 38 points, then a curve into the overlay, evenly along the way.
        const double e = MapCurves::easeInOut(p);
        const QPointF s = effect.from, target = effect.to;
        const QPointF rise(s.x(), s.y() - 38);
        const QPointF control((s.x() + target.x()) / 2, std::min(target.y(), s.y() - 38) - 40);
        QPointF at;
        // The share of the way spent rising, with the curve's length taken as the straight
        // distance: 342 points to go give 38 / 380, a tenth. The tiny addend keeps the share below
        // 1 when the rise ends on the target, so the division below is not by zero.
        const double split = 38 / (38 + std::hypot(target.x() - rise.x(), target.y() - rise.y()) + 1e-9);
        if (e < split)
            at = s + (rise - s) * (e / split);
        else {
            const double u = (e - split) / (1 - split);
            at = (1 - u) * (1 - u) * rise + 2 * (1 - u) * u * control + u * u * target;
        }
        const double opacities[] = {0, 1, 1};
        const double otimes[] = {0, 0.15, 1};
        const double scales[] = {0.5, 1.1, 1};
        const double stimes[] = {0, 0.25, 1};
        painter->setOpacity(MapCurves::keyframes(opacities, otimes, 3, p));
        const double k = MapCurves::keyframes(scales, stimes, 3, p);
        // Pixels over the ratio give the chip's size in points, which then swells from 0.5 to 1.1
        // and settles at 1.
        const QSizeF size = QSizeF(effect.image.size()) / effect.image.devicePixelRatio() * k;
        painter->drawImage(QRectF(at - QPointF(size.width() / 2, size.height() / 2), size), effect.image);
        break;
    }
    }
    // The painter is shared by the effects that follow, so the opacity must not carry over to
    // them.
    painter->setOpacity(1);
}
