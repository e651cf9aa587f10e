/*
 * Animates the scene above a question as a function of time: a play method stores the scene's data
 * and calls reset(), ticks ask for repaints, and paintEvent() draws the pieces frame() works out
 * for that moment. No positions are kept between frames. Each reset raises generation_, by which
 * ticks and picture callbacks from an earlier scene recognise that they are stale and do nothing.
 * Looping scenes wrap their time at the cycle's length, while a scene that plays once stops
 * ticking when settled, and dimPart() and rename() start the ticks again.
 */
#include "sheets/QuestionStage.h"

#include "core/Clock.h"
#include "design/VK.h"
#include "design/VKMotion.h"
#include "design/VKType.h"
#include "reading/Thumbnails.h"

#include <QEasingCurve>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <algorithm>
#include <cmath>

namespace {

using Piece = QuestionStage::Piece;

constexpr qint64 frameMs = 16;

// The fields for type, tint, index and a connector's end keep their defaults; callers set them
// afterwards where they matter.
Piece make(Piece::Kind kind, const QString& text, QPointF at, QSizeF size, qreal opacity = 1, qreal scale = 1)
{
    Piece piece;
    piece.kind = kind;
    piece.text = text;
    piece.at = at;
    piece.size = size;
    piece.opacity = opacity;
    piece.scale = scale;
    return piece;
}

// How far an animation that begins at `begin` and lasts `length` seconds stands at `t`.
qreal phase(qreal t, qreal begin, qreal length) { return std::clamp((t - begin) / length, 0.0, 1.0); }

// The flights' pace: a slow start and a soft landing.
qreal flightPace(qreal t)
{
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0.5, 0), QPointF(0.3, 1), QPointF(1, 1));
        return c;
    }();
    return curve.valueForProgress(std::clamp(t, 0.0, 1.0));
}

// One quadratic arc from `start` to `end`, lifted `lift` above the higher end.
QPointF arc(QPointF start, QPointF end, qreal lift, qreal t)
{
    // Y grows downwards, so subtracting raises the point. It is the control point that lies this
    // high, not the curve: with level ends and a lift of 18 the curve peaks 9 above them.
    const QPointF control((start.x() + end.x()) / 2, std::min(start.y(), end.y()) - lift);
    const qreal u = 1 - t;
    return u * u * start + 2 * u * t * control + t * t * end;
}

// Values through evenly or explicitly timed keys, straight between them.
qreal keys(qreal t, std::initializer_list<std::pair<qreal, qreal>> frames)
{
    // Needs at least one key, and the keys in rising order of time. Times before the first key
    // hold its value, times after the last hold the last one.
    auto previous = *frames.begin();
    if (t <= previous.first)
        return previous.second;
    for (const auto& frame : frames) {
        if (t <= frame.first) {
            // With keys {0.75, 1} and {1, 0}, t = 0.875 is halfway through the span and gives 0.5.
            const qreal span = frame.first - previous.first;
            return span <= 0 ? frame.second : previous.second + (frame.second - previous.second) * (t - previous.first) / span;
        }
        previous = frame;
    }
    return previous.second;
}

// A springy pop from 0.2 to full size that fades in over 0.25 s; before it
// begins the piece is small and unseen.
struct Pop {
    // The defaults are the finished state, which still scenes use in place of a running pop.
    qreal scale = 1;
    qreal opacity = 1;
};

Pop pop(qreal t, qreal delay)
{
    const qreal s = t - delay;
    if (s < 0)
        return {0.2, 0};
    // A spring of stiffness 100, damping 9 and mass 1 set off at 6 times its travel per second.
    constexpr qreal omega = 10, zeta = 0.45, velocity = 6;
    const qreal damped = omega * std::sqrt(1 - zeta * zeta);
    // Chosen so that the starting speed comes to 6: the decay supplies 4.5 and the sine term the
    // remaining 1.5.
    const qreal b = (velocity - zeta * omega) / damped;
    // The distance from rest, -1 at the start (scale 0.2) and fading to 0 (scale 1). It swings
    // past 0 on the way, so the piece briefly grows beyond full size.
    const qreal offset = std::exp(-zeta * omega * s) * (-std::cos(damped * s) + b * std::sin(damped * s));
    return {0.2 + 0.8 * (1 + offset), std::min<qreal>(1, s / 0.25)};
}

// A bounce through 1.14 and 0.96 back to 1 over 0.4 s; 1 outside it.
qreal bounce(qreal t, qreal delay)
{
    const qreal s = t - delay;
    if (s < 0 || s > 0.4)
        return 1;
    // The three legs are equally long: 0.2 s in lies midway between 1.14 and 0.96, at 1.05.
    return keys(s / 0.4, {{0, 1}, {1.0 / 3, 1.14}, {2.0 / 3, 0.96}, {1, 1}});
}

// The type of the scene's words: semibold, 13 points from 13 up, else 12.
QFont words(qreal size) { return VKType::system(size >= 13 ? 13 : 12, QFont::DemiBold); }

constexpr qreal wrapWidth = 300;

} // namespace

QuestionStage::QuestionStage(QWidget* parent)
    : QWidget(parent)
{
    setMinimumHeight(112);
}

QSizeF QuestionStage::bubbleSize(const QString& text, qreal size)
{
    // Must be the font draw() uses for bubbles, or the measured text would not fit its box.
    const QFontMetricsF metrics(words(size));
    qreal width = metrics.horizontalAdvance(text);
    const qreal line = size + 4;
    int lines = 1;
    if (width > wrapWidth) {
        const QRectF box = metrics.boundingRect(QRectF(0, 0, wrapWidth, 400), Qt::TextWordWrap | Qt::AlignHCenter, text);
        // Rounded up to whole lines: at size 13 a line counts 17, so a wrapped height of 31 makes
        // 2 lines.
        lines = std::max(1, int(std::ceil(box.height() / line)));
        width = wrapWidth;
    }
    // The 26 is the 13 that draw() leaves free on either side. At size 13 one line is 29 high and
    // two are 46.
    return {width + 26, (lines - 1) * line + 16 + size};
}

// The loader is never deleted here, so it must stay alive while it is set. Setting it during a
// join scene fetches the pictures still lacking.
void QuestionStage::setThumbnails(Thumbnails* thumbnails)
{
    thumbnails_ = thumbnails;
    loadPictures();
}

// Dimming and the renamed label end with the scene, but currentName_ is left alone: playMerge()
// has already set it when it calls this.
void QuestionStage::reset(Scene scene, qint64 cycleMs)
{
    scene_ = scene;
    dimmed_.clear();
    dimmedAt_.clear();
    renamedAt_.reset();
    renamedTo_.reset();
    // Read once per scene, so a change of the motion setting takes effect with the next play.
    still_ = VKMotion::isStill();
    // Only a moving scene replays; a still one rests in its final state.
    cycleMs_ = still_ ? 0 : cycleMs;
    startedMs_ = Clock::shared().elapsedMs();
    ++generation_;
    // A tick still waiting from the old scene will return early without clearing this flag. Left
    // set, it would keep the new scene from scheduling its first frame.
    frameDue_ = false;
    scheduleFrame();
    update();
}

void QuestionStage::scheduleFrame()
{
    // The flag keeps repeated calls from starting a second chain of ticks beside the first.
    if (still_ || frameDue_ || !isVisible() || scene_ == Scene::none)
        return;
    frameDue_ = true;
    const int generation = generation_;
    // The widget may be gone by the time the callback runs; the guarded pointer is then null.
    QPointer<QuestionStage> stage(this);
    Clock::shared().after(frameMs, this, [stage, generation] {
        if (stage)
            stage->tick(generation);
    });
}

void QuestionStage::tick(int generation)
{
    // A stale tick must leave frameDue_ as it is, because the flag now speaks for the new scene's
    // tick.
    if (generation != generation_)
        return;
    frameDue_ = false;
    // Off screen the scene stops; it takes up again, on the clock's time, when shown.
    if (!isVisible())
        return;
    update();
    // A scene that plays once stops drawing when everything in it has settled.
    const bool settled = cycleMs_ == 0 && sinceStart() > 3.0 && Clock::shared().elapsedMs() - changedMs_ > 450;
    if (!settled)
        scheduleFrame();
}

void QuestionStage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Ticks end while the widget is hidden, and a scene started while hidden never got one.
    scheduleFrame();
}

qreal QuestionStage::sinceStart() const { return qreal(Clock::shared().elapsedMs() - startedMs_) / 1000.0; }

qreal QuestionStage::inCycle() const
{
    if (still_)
        return 1e6; // every animation long over: the resting state
    const qint64 played = Clock::shared().elapsedMs() - startedMs_;
    // In the merge scene's 4000 ms cycle, 9500 ms played stands at 1.5 s.
    return cycleMs_ > 0 ? qreal(played % cycleMs_) / 1000.0 : qreal(played) / 1000.0;
}

void QuestionStage::playMerge(const QStringList& names, const QString& into)
{
    names_ = names;
    currentName_ = into;
    reset(Scene::merge, 4000);
}

void QuestionStage::playJoin(const std::vector<DariVado>& items, const QString& into)
{
    cards_.clear();
    // Four cards at most; further items are not shown.
    for (size_t i = 0; i < items.size() && i < 4; ++i)
        cards_.push_back({items[i], {}});
    folder_ = into;
    // Long enough for four cards: the last leaves at 0.84 s, lands at 1.64 s and has faded in
    // again at its place by 2.94 s.
    reset(Scene::join, 3200);
    // Has to follow reset(), since the callbacks remember the generation they were asked for and
    // would otherwise discard their pictures.
    loadPictures();
}

void QuestionStage::loadPictures()
{
    if (!thumbnails_ || scene_ != Scene::join)
        return;
    const int generation = generation_;
    QPointer<QuestionStage> stage(this);
    for (size_t i = 0; i < cards_.size(); ++i) {
        // Keeps a second call, such as one from setThumbnails(), from loading a picture again.
        if (!cards_[i].picture.isNull())
            continue;
        thumbnails_->load(cards_[i].item.url, cards_[i].item.kind, QSizeF(80, 80),
            [stage, generation, i](const QImage& picture, Thumbnails::Look) {
                // A picture for a scene that was replaced has no card left to show it.
                if (!stage || stage->generation_ != generation || i >= stage->cards_.size() || picture.isNull())
                    return;
                stage->cards_[i].picture = picture;
                stage->update();
            });
    }
}

void QuestionStage::playSplit(const QString& folder, const QStringList& parts)
{
    folder_ = folder;
    names_ = parts;
    // A cycle of 0 lets the parts fly out once and stay, so they can then be turned off and on.
    reset(Scene::split, 0);
}

void QuestionStage::playNames(const QString& from, const QString& to)
{
    from_ = from;
    to_ = to;
    reset(Scene::names, 3600);
}

void QuestionStage::dimPart(const QString& part, bool on)
{
    // Asking for the state a part already has is ignored, so a repeated call does not restart its
    // fade.
    if (scene_ != Scene::split || !names_.contains(part) || isPartOn(part) == on)
        return;
    if (on)
        dimmed_.remove(part);
    else
        dimmed_.insert(part, true);
    // The part's own time drives its fade; changedMs_ tells tick() to keep drawing until that fade
    // is over.
    dimmedAt_.insert(part, Clock::shared().elapsedMs());
    changedMs_ = Clock::shared().elapsedMs();
    scheduleFrame();
    update();
}

void QuestionStage::rename(const QString& name)
{
    currentName_ = name;
    // Without a scene just the current name is kept. The merge scene draws currentName_, while
    // join and split draw renamedTo_ over their folder's name.
    if (scene_ != Scene::none) {
        renamedTo_ = name;
        renamedAt_ = Clock::shared().elapsedMs();
        changedMs_ = *renamedAt_;
    }
    scheduleFrame();
    update();
}

qreal QuestionStage::renameBounce() const
{
    if (!renamedAt_ || still_)
        return 1;
    // Measured from the rename and not from the cycle, so the bounce happens once instead of in
    // every replay.
    return bounce(qreal(Clock::shared().elapsedMs() - *renamedAt_) / 1000.0, 0);
}

void QuestionStage::addFolder(std::vector<Piece>& pieces, QPointF centre, qreal side, const QString& name, qreal iconScale,
                              qreal iconOpacity, qreal labelScale, qreal labelOpacity) const
{
    const qreal renamed = renameBounce();
    pieces.push_back(make(Piece::Kind::folder, {}, centre, {side, side}, iconOpacity, iconScale * renamed));
    // The label's text starts at the top of a box 36 high, so a centre 21 below the icon's edge
    // leaves a gap of 3.
    pieces.push_back(make(Piece::Kind::label, name, {centre.x(), centre.y() + side / 2 + 21}, {240, 36}, labelOpacity, labelScale * renamed));
}

QuestionStage::Piece QuestionStage::bubble(const QString& text, QPointF at, qreal type)
{
    Piece piece = make(Piece::Kind::bubble, text, at, bubbleSize(text, type));
    piece.type = type;
    return piece;
}

std::vector<QuestionStage::Piece> QuestionStage::frame() const
{
    std::vector<Piece> pieces;
    const qreal t = inCycle();
    switch (scene_) {
    case Scene::none: break;
    case Scene::merge: mergeFrame(pieces, t); break;
    case Scene::join: joinFrame(pieces, t); break;
    case Scene::split: splitFrame(pieces, t); break;
    case Scene::names: namesFrame(pieces, t); break;
    }
    // An Arabic sheet reads from the right: the scene flows the other way.
    if (layoutDirection() == Qt::RightToLeft) {
        // Only the centres and line ends are mirrored, so text stays readable: in a width of 580,
        // x = 100 becomes 480.
        const qreal w = width();
        for (Piece& piece : pieces) {
            piece.at.setX(w - piece.at.x());
            piece.to.setX(w - piece.to.x());
        }
    }
    return pieces;
}

void QuestionStage::mergeFrame(std::vector<Piece>& pieces, qreal t) const
{
    const qreal w = width();
    const int n = int(names_.size());
    // Names stand at most 150 apart and closer when there are many: five in a width of 580 get
    // 115. The inner max avoids dividing by zero for a single name.
    const qreal spacing = std::min((w - 120) / std::max(n - 1, 1), 150.0);
    const qreal row = (n - 1) * spacing;
    const QPointF folder(w / 2, height() / 2.0 - 8);
    // Each cycle builds the folder afresh: it pops in as the names arrive, then bounces.
    const Pop icon = still_ ? Pop {} : pop(t, 0.85);
    const Pop label = still_ ? Pop {} : pop(t, 0.95);
    // Added before the names, so they are drawn over the folder as they fly in.
    addFolder(pieces, folder, 54, currentName_.value_or(QString()), icon.scale * (still_ ? 1 : bounce(t, 1.1)), icon.opacity,
              label.scale, label.opacity);
    if (still_)
        return; // the names rest unseen inside the folder
    for (int i = 0; i < n; ++i) {
        const QPointF start(w / 2 - row / 2 + i * spacing, height() / 2.0 - (i % 2 == 0 ? 24 : 4));
        // The third name, i = 2, leaves at 0.66 s and lands at 1.21 s. Once landed it is left out
        // until the next cycle.
        const qreal fly = phase(t, 0.5 + 0.08 * i, 0.55);
        if (fly >= 1)
            continue;
        Piece bubble = QuestionStage::bubble(names_[i], start, 13);
        bubble.index = i;
        const Pop in = pop(t, 0.05 * i);
        bubble.scale = in.scale;
        bubble.opacity = in.opacity;
        if (fly > 0) {
            bubble.at = arc(start, folder, 18, flightPace(fly));
            // The flight takes over from the pop: the name shrinks to 0.35 of its size and fades
            // in the last quarter, vanishing at the folder.
            bubble.scale = 1 - 0.65 * fly;
            bubble.opacity = keys(fly, {{0, 1}, {0.75, 1}, {1, 0}});
        }
        pieces.push_back(bubble);
    }
}

void QuestionStage::joinFrame(std::vector<Piece>& pieces, qreal t) const
{
    const qreal w = width();
    const qreal midY = height() / 2.0;
    const QPointF folder(0.66 * w, midY - 8);
    const int n = int(cards_.size());
    // The folder pops once when the scene starts; every cycle ends in its bounce.
    const Pop icon = still_ ? Pop {} : pop(sinceStart(), 0);
    // Timed to the last card's landing: with one card 1.1 s, with four 1.64 s.
    const qreal landed = still_ ? 1 : bounce(t, 1.1 + 0.18 * std::max(n - 1, 0));
    addFolder(pieces, folder, 54, renamedTo_.value_or(folder_), icon.scale * landed, icon.opacity, 1, 1);
    for (int i = 0; i < n; ++i) {
        // Cards are 34 wide but 22 apart, so each overlaps the one before it by 12.
        const QPointF start(0.26 * w + 22 * i, midY - (i % 2 == 0 ? 16 : 0));
        Piece card = make(Piece::Kind::card, cards_[size_t(i)].item.name(), start, {34, 42});
        // draw() looks up the card's picture and kind by this index.
        card.index = i;
        if (!still_) {
            const qreal d = 0.3 + 0.18 * i;
            const qreal fly = phase(t, d, 0.8);
            if (fly > 0 && fly < 1) {
                card.at = arc(start, folder, 44, flightPace(fly));
                card.scale = 1 - 0.65 * fly;
                card.opacity = keys(fly, {{0, 1}, {0.75, 1}, {1, 0}});
            } else if (fly >= 1) {
                // Back at its place, unseen until it fades in for the next round.
                card.opacity = phase(t, d + 0.8 + 0.9, 0.4);
            }
        }
        pieces.push_back(card);
    }
}

void QuestionStage::splitFrame(std::vector<Piece>& pieces, qreal t) const
{
    const QPointF centre(width() / 2.0, height() / 2.0 - 12);
    const qint64 now = Clock::shared().elapsedMs();
    // Ties and bubbles are gathered apart so that the folder can go between them: ties run out
    // from under it and bubbles pass over it.
    std::vector<Piece> connectors;
    std::vector<Piece> bubbles;
    for (int i = 0; i < names_.size(); ++i) {
        // Parts go out in pairs, even ones left and odd ones right. Each further pair sits 40
        // lower and 34 farther out.
        const int m = i / 2;
        const qreal dx = 125 + 34 * m;
        const QPointF target(i % 2 == 0 ? centre.x() - dx : centre.x() + dx, centre.y() - 26 + 40 * m);
        // Turning a part off or on takes a quarter of a second.
        const bool on = isPartOn(names_[i]);
        // A part that was never touched falls back to a change 250 ms ago, which counts as
        // finished.
        const qreal change = still_ ? 1 : std::clamp(qreal(now - dimmedAt_.value(names_[i], now - 250)) / 250.0, 0.0, 1.0);
        const qreal eased = QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(change);
        // The two directions mirror each other: turning on rises from 0.15 to 1, turning off falls
        // from 1 to 0.15.
        const qreal dim = on ? 0.15 + 0.85 * eased : 1 - 0.85 * eased;
        const qreal shrink = on ? 0.85 + 0.15 * eased : 1 - 0.15 * eased;
        const bool wasTouched = dimmedAt_.contains(names_[i]);
        const qreal partOpacity = wasTouched ? dim : 1;
        const qreal partScale = wasTouched ? shrink : 1;

        Piece bubble = QuestionStage::bubble(names_[i], target, 12);
        bubble.index = i;
        const qreal d = 0.12 * i;
        if (!still_) {
            const qreal fly = phase(t, 0.3 + d, 0.6);
            bubble.at = arc(centre, target, 14, flightPace(fly));
            bubble.scale = 0.4 + 0.6 * fly;
            bubble.opacity = keys(fly, {{0, 0}, {0.3, 1}, {1, 1}});
            // Dashed ties are drawn only when the parts fly out.
            Piece tie = make(Piece::Kind::connector, names_[i], centre, {}, partOpacity);
            // The tie runs straight and takes 0.5 s, so it reaches the target 0.1 s before its
            // bubble, which follows an arc.
            tie.to = centre + (target - centre) * phase(t, 0.3 + d, 0.5);
            tie.index = i;
            connectors.push_back(tie);
        }
        // Multiplied in after the flight's values, so a part switched off in mid-flight keeps
        // flying while it fades.
        bubble.opacity *= partOpacity;
        bubble.scale *= partScale;
        bubbles.push_back(bubble);
    }
    pieces.insert(pieces.end(), connectors.begin(), connectors.end());
    const Pop icon = still_ ? Pop {} : pop(t, 0);
    addFolder(pieces, centre, 46, renamedTo_.value_or(folder_), icon.scale, icon.opacity, 1, 1);
    pieces.insert(pieces.end(), bubbles.begin(), bubbles.end());
}

void QuestionStage::namesFrame(std::vector<Piece>& pieces, qreal t) const
{
    const qreal midX = width() / 2.0;
    const qreal midY = height() / 2.0;
    Piece old = bubble(from_, {midX, midY - 30}, 13);
    old.soft = true;
    // Fades between 0.4 s and 0.8 s, ending at the same 0.4 a still scene shows.
    old.opacity = still_ ? 0.4 : 1 - 0.6 * phase(t, 0.4, 0.4);
    pieces.push_back(old);
    Piece arrow = make(Piece::Kind::arrow, QStringLiteral("↓"), {midX, midY - 7}, {20, 18});
    Piece fresh = bubble(to_, {midX, midY + 20}, 14);
    if (!still_) {
        const Pop a = pop(t, 0.6);
        arrow.scale = a.scale;
        arrow.opacity = a.opacity;
        // Starts 0.2 s after the arrow and just as the old name has finished fading.
        const Pop b = pop(t, 0.8);
        fresh.scale = b.scale;
        fresh.opacity = b.opacity;
    }
    pieces.push_back(arrow);
    pieces.push_back(fresh);
}

void QuestionStage::draw(QPainter& painter, const Piece& piece) const
{
    if (piece.opacity <= 0.001)
        return;
    painter.save();
    painter.setOpacity(piece.opacity);
    // Drawn before the painter is moved, because both ends of a tie are in the widget's own
    // coordinates.
    if (piece.kind == Piece::Kind::connector) {
        QPen dashed(VK::line2().resolved(), 1);
        dashed.setDashPattern({3, 4});
        painter.setPen(dashed);
        painter.drawLine(piece.at, piece.to);
        painter.restore();
        return;
    }
    // Moving first and scaling second makes the piece grow and shrink about its centre. Everything
    // drawn below is relative to that point.
    painter.translate(piece.at);
    painter.scale(piece.scale, piece.scale);
    const QRectF box(-piece.size.width() / 2, -piece.size.height() / 2, piece.size.width(), piece.size.height());
    switch (piece.kind) {
    case Piece::Kind::folder:
        if (const auto symbol = VKSymbol::image(QStringLiteral("folder"), piece.size.width())) {
            const QPixmap icon = symbol->pixmap(VK::accent().resolved(), devicePixelRatioF());
            // On a dense screen the pixmap holds more pixels than it covers, so centring needs its
            // size in layout units.
            const QSizeF size = icon.deviceIndependentSize();
            painter.drawPixmap(QPointF(-size.width() / 2, -size.height() / 2), icon);
        }
        break;
    case Piece::Kind::label:
        painter.setFont(words(13));
        painter.setPen(VK::text().resolved());
        painter.drawText(box, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, piece.text);
        break;
    case Piece::Kind::bubble: {
        const qreal size = piece.type;
        // A single line at size 13 is 29 high and gets 14.5, fully round ends. Wrapped bubbles
        // keep that radius instead of swelling into ovals.
        const qreal radius = std::min<qreal>(16 + size, piece.size.height()) / 2;
        // The soft tints are see-through: laid on the sheet's own colour first,
        // a bubble leaving the folder hides the folder instead of showing it
        // through its words.
        painter.setPen(Qt::NoPen);
        painter.setBrush(window()->palette().color(QPalette::Window));
        painter.drawRoundedRect(box, radius, radius);
        painter.setPen(QPen(VK::line().resolved(), 1));
        painter.setBrush(piece.soft ? VK::hover().resolved() : VK::accentSoft().resolved());
        painter.drawRoundedRect(box, radius, radius);
        painter.setFont(words(size));
        painter.setPen(VK::text().resolved());
        painter.drawText(box.adjusted(13, 7, -13, -7), Qt::AlignCenter | Qt::TextWordWrap, piece.text);
        break;
    }
    case Piece::Kind::card: {
        QPainterPath shape;
        shape.addRoundedRect(box, VKRadius::tiny, VKRadius::tiny);
        painter.fillPath(shape, VK::raised().resolved());
        const QImage& picture = cards_[size_t(piece.index)].picture;
        if (!picture.isNull()) {
            // Filled and cropped to the card, as a photo in a frame.
            painter.save();
            painter.setClipPath(shape);
            // A picture of 200 by 100 is scaled to 84 by 42 for a card of 34 by 42, and the clip
            // cuts 25 from either side.
            const QSizeF fitted = QSizeF(picture.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
            painter.drawImage(QRectF(QPointF(-fitted.width() / 2, -fitted.height() / 2), fitted), picture);
            painter.restore();
        } else {
            // No picture (yet): the file's kind, so the card never reads as an empty frame.
            VKSymbol::drawKind(painter, box, cards_[size_t(piece.index)].item.kind, VK::text3().resolved(), 0.5);
        }
        // The outline comes last so that the picture does not cover it.
        painter.setPen(QPen(VK::line2().resolved(), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(shape);
        break;
    }
    case Piece::Kind::arrow:
        painter.setFont(VKType::system(14));
        painter.setPen(VK::text3().resolved());
        painter.drawText(box, Qt::AlignCenter, piece.text);
        break;
    case Piece::Kind::connector: break;
    }
    painter.restore();
}

int QuestionStage::picturedCards() const
{
    return int(std::count_if(cards_.begin(), cards_.end(), [](const Card& card) { return !card.picture.isNull(); }));
}

void QuestionStage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    VK::Drawing drawing(this);
    // Pieces are painted in list order, so a later one covers those before it.
    for (const Piece& piece : frame())
        draw(painter, piece);
}
