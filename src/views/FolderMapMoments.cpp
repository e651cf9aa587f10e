// The moments of a run on the map (reading starts, a file is read, something
// is found, a sort or an undo ends) and the caption that speaks one line at a
// time with its voice bars and travelling motes.
#include "views/FolderMap.h"

#include "core/Clock.h"
#include "design/VK.h"
#include "design/VKMotion.h"
#include "design/VKType.h"
#include "views/FolderMapItems.h"
#include "views/MapOverlay.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLabel>
#include <QRandomGenerator>
#include <QTextBoundaryFinder>
#include <QWindow>
#include <algorithm>

using namespace FolderMapItems;

// Empties the queue but leaves `discovering_` as it is: a chain still waiting on its 600 ms timer
// finds nothing queued and clears the flag itself, so a find reported in between joins that chain
// instead of starting a second one.
void FolderMap::resetMoments()
{
    discoveries_.clear();
    hud_->reset();
}

void FolderMap::setScore(int score) { hud_->setScore(score); }

void FolderMap::scan()
{
    if (VKMotion::isStill())
        return;
    // Rings leave at 200, 650 and 1100 ms. Each works out the orb's size, the zoom and the colour
    // when its own timer fires, so a zoom made in between is followed.
    for (int i = 0; i < 3; ++i)
        Clock::shared().after(200 + 450 * i, this, [this] {
            ripple(orbSide() * zoom_ * 0.5, 4.2, VK::accent().resolved(VK::isDark(this)), 1.7, 1.5);
        });
}

void FolderMap::discover(const QString& text, const QColor& color, const std::optional<QUuid>& from)
{
    discoveries_.push_back({text, color, from});
    if (!discovering_)
        nextDiscovery();
}

// Sends one queued find on its way and calls itself again 600 ms later. A flight lasts longer than
// that, so several chips can be in the air at once.
void FolderMap::nextDiscovery()
{
    if (discoveries_.empty()) {
        discovering_ = false;
        return;
    }
    discovering_ = true;
    const Discovery next = discoveries_.front();
    discoveries_.pop_front();
    const QWidget* top = window();
    // With motion off or the map out of sight nothing flies: the find goes straight into the
    // overlay, and the recursion drains the rest of the queue until the empty case above clears
    // `discovering_`.
    if (VKMotion::isStill() || !top || !top->isVisible() || isHidden() || !isVisible()) {
        hud_->addFound(next.text, next.color);
        nextDiscovery();
        return;
    }
    // The flight starts at the orb unless the file has a dot. Both ends are view coordinates,
    // because chips are painted after the world transform has been reset.
    QPointF start = viewPoint(middle());
    if (next.from && physics_.dots.contains(*next.from))
        start = viewPoint(physics_.dots.value(*next.from).position);
    // A flat picture of the chip flies; the overlay's layout changes only when it lands.
    std::unique_ptr<QWidget> chip(MapOverlay::chip(next.text, next.color));
    chip->adjustSize();
    const double ratio = top->devicePixelRatioF();
    // The picture holds device pixels: a chip of 100 by 24 points at a ratio of 2 needs 200 by 48.
    // Setting the ratio on it below lets the rendering go on in points.
    QImage picture(chip->size() * ratio, QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull()) {
        hud_->addFound(next.text, next.color);
        nextDiscovery();
        return;
    }
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    chip->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    Effect flight;
    flight.kind = Effect::Kind::chip;
    flight.startMs = Clock::shared().elapsedMs();
    flight.seconds = 1.4;
    flight.from = start;
    flight.to = hud_->mapTo(this, hud_->nextFoundCentre(chip->width()).toPoint());
    flight.image = picture;
    addEffect(flight);
    if (next.from)
        pulse(*next.from);
    // The chip lands 20 ms before its 1.4 s flight runs out, so the picture goes just as the
    // overlay's own chip appears. Effects carry no id, so landed chips are told by age: one
    // launched 600 ms later is only 780 ms old here and flies on.
    Clock::shared().after(1380, this, [this, next] {
        std::erase_if(effects_, [&](const Effect& e) { return e.kind == Effect::Kind::chip && e.startMs + 1380 <= Clock::shared().elapsedMs(); });
        hud_->addFound(next.text, next.color);
    });
    Clock::shared().after(600, this, [this] { nextDiscovery(); });
}

void FolderMap::pulse(const QUuid& fileID)
{
    if (!physics_.dots.contains(fileID) || VKMotion::isStill())
        return;
    // A big folder reads hundreds of files a second. Past a few dozen beams at
    // once the picture no longer changes, only the time each frame takes.
    constexpr int mostBeams = 40;
    if (std::count_if(effects_.begin(), effects_.end(), [](const Effect& e) { return e.kind == Effect::Kind::beam; }) >= mostBeams)
        return;
    Effect beam;
    beam.kind = Effect::Kind::beam;
    beam.startMs = Clock::shared().elapsedMs();
    beam.seconds = 0.6;
    // A beam keeps scene coordinates, unlike the chip above, since it is painted under the view's
    // transform and so follows pan and zoom.
    beam.from = middle();
    beam.to = physics_.dots.value(fileID).position;
    beam.color = VK::accent().resolved(VK::isDark(this));
    addEffect(beam);
    // The dot's border lights up and settles back to its own colour.
    if (Node* node = nodeItems_.value(fileID)) {
        DotItem* dot = node->item;
        const QColor own = dot->border;
        const QColor flash = beam.color;
        // The node is looked up again by id at every step, because the file may have left the map
        // while the flash runs. At `t` 0 the border has the flash colour, at 1 its own.
        animate(QStringLiteral("flash:") + fileID.toString(), 0.7, [this, fileID, own, flash](double t) {
            Node* alive = nodeItems_.value(fileID);
            if (!alive)
                return;
            alive->item->border = QColor::fromRgbF(flash.redF() + (own.redF() - flash.redF()) * t,
                flash.greenF() + (own.greenF() - flash.greenF()) * t, flash.blueF() + (own.blueF() - flash.blueF()) * t,
                flash.alphaF() + (own.alphaF() - flash.alphaF()) * t);
            alive->item->update();
        });
    }
}

void FolderMap::celebrate(int score, double saved)
{
    hud_->setScore(score);
    hud_->showSaved(saved);
    if (!VKMotion::isStill())
        ripple(orbSide() * zoom_ * 0.5, 5, VK::ok().resolved(VK::isDark(this)), 1.6, 2.5);
}

// The saved time is withdrawn before the motion check, so the overlay is right even when nothing
// moves.
void FolderMap::rewind()
{
    hud_->showSaved(std::nullopt);
    if (VKMotion::isStill())
        return;
    const double r0 = orbSide() * zoom_ * 0.5;
    Effect arc;
    arc.kind = Effect::Kind::arc;
    arc.startMs = Clock::shared().elapsedMs();
    // 1.55 s is the arc's 1.2 s sweep plus the 0.35 s by which its tail starts later in
    // `paintEffect`; a shorter time would cut the tail off before it closes up.
    arc.seconds = 1.55;
    arc.from = viewPoint(middle());
    arc.radius = r0 + 18;
    arc.width = 3.5;
    arc.color = VK::accent().resolved(VK::isDark(this));
    addEffect(arc);
    // A scale below 1 makes the ring shrink inwards, here from the orb's rim to 0.6 of it.
    ripple(r0, 0.6, arc.color, 0.9, 1.5);
}

// ---------------------------------------------------------------- caption

void FolderMap::layoutCaption()
{
    const FolderMapLayout::Frame frame = layoutFrame();
    const QFontMetricsF metrics(subtitle_->font());
    // Measured on the whole sentence, not on the part typed so far, so the box keeps its size
    // while the words appear.
    const QRectF measured = metrics.boundingRect(QRectF(0, 0, FolderMapLayout::captionMeasure(frame), 200), Qt::TextWordWrap, captionFull_);
    const double th = std::ceil(measured.height());
    const QRectF box = FolderMapLayout::captionBox(frame, measured.size(), zoomButtons_->sizeHint());
    const double B = box.width(), C = box.height();
    captionBox_->setGeometry(box.toRect());
    for (QWidget* child : captionBox_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (child != subtitle_ && std::find(bars_.begin(), bars_.end(), child) == bars_.end())
            child->setGeometry(captionBox_->rect());
    const bool rtl = QGuiApplication::layoutDirection() == Qt::RightToLeft;
    // The text leaves 60 points on the side of the bars and 18 on the other, 78 together: in a box
    // 300 wide it runs from 60 to 282, and from 18 to 240 right to left.
    const QRectF text(rtl ? 18 : 60, (C - th) / 2 - 1, B - 78, th + 4);
    subtitle_->setGeometry(text.toRect());
    for (size_t i = 0; i < bars_.size(); ++i) {
        // Bars stand 7 points apart from 20 points in. Right to left their place is mirrored, less
        // their own width of 3, so the first one in a box 300 wide stands at 277.
        const double bx = 20 + 7 * double(i);
        bars_[i]->setGeometry(QRectF(rtl ? B - bx - 3 : bx, C / 2 - 6, 3, 12).toRect());
    }
    captionBox_->setHidden(captionFull_.isEmpty());
}

// Replaces whatever is being said. Clearing `typingRun_` first makes a step still queued for the
// old sentence return without touching the new one.
void FolderMap::speak(const QString& text)
{
    typingRun_ = 0;
    captionFull_ = text;
    layoutCaption();
    captionPieces_.clear();
    // Cut into graphemes rather than characters, so a letter with its accents or a joined emoji
    // appears whole and not in halves.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    int from = 0;
    while (graphemes.toNextBoundary() != -1) {
        captionPieces_.push_back(text.mid(from, graphemes.position() - from));
        from = int(graphemes.position());
    }
    if (VKMotion::isStill()) {
        typed_ = int(captionPieces_.size());
        subtitle_->setText(text);
        return;
    }
    // Four pieces show at once and four more every 33 ms, so a sentence of 40 pieces is complete
    // after nine further steps, about 0.3 s.
    typed_ = std::min<int>(int(captionPieces_.size()), 4);
    QString shown;
    for (int i = 0; i < typed_; ++i)
        shown += captionPieces_[size_t(i)];
    subtitle_->setText(typed_ < int(captionPieces_.size()) ? shown + QStringLiteral(" ▍") : shown);
    // `runs_` also numbers the count-ups and the effects loop, so each new run gets a fresh number
    // and a late timer can tell that it has been replaced.
    const int run = typingRun_ = ++runs_;
    Clock::shared().after(33, this, [this, run] { typeStep(run); });
}

void FolderMap::typeStep(int run)
{
    if (run != typingRun_)
        return;
    const int n = int(captionPieces_.size());
    typed_ = std::min(typed_ + 4, n);
    QString shown;
    for (int i = 0; i < typed_; ++i)
        shown += captionPieces_[size_t(i)];
    subtitle_->setText(typed_ < n ? shown + QStringLiteral(" ▍") : shown);
    if (typed_ >= n) {
        typingRun_ = 0;
        return;
    }
    Clock::shared().after(33, this, [this, run] { typeStep(run); });
}

// Shows the whole sentence at once. With the run cleared, the step still queued does nothing when
// it fires.
void FolderMap::finishSpeaking()
{
    if (typingRun_ == 0)
        return;
    typingRun_ = 0;
    typed_ = int(captionPieces_.size());
    subtitle_->setText(captionFull_);
}

// While a sentence is being typed this gives only the part shown so far, with its cursor block.
QString FolderMap::captionShown() const { return captionBox_->isHidden() ? QString() : subtitle_->text(); }

QRect FolderMap::captionGeometry() const { return captionBox_->geometry(); }

void FolderMap::sendPulse()
{
    if (!isOnScreen() || energy_ <= 0.5) {
        pulseRun_ = 0;
        return;
    }
    auto* random = QRandomGenerator::global();
    const QColor glow = VK::accent().resolved(VK::isDark(this));
    Effect mote;
    mote.kind = Effect::Kind::mote;
    mote.startMs = Clock::shared().elapsedMs();
    mote.seconds = 0.9;
    mote.color = glow;
    // Three choices in turn: between a filed dot and its hub, in either direction; else from the
    // orb to a random hub; else from the orb to a random dot. An empty map sends nothing.
    bool chosen = false;
    if (const std::optional<MapDot> dot = randomFiledDot()) {
        if (auto hub = hubs_.find(*dot->hub); hub != hubs_.end()) {
            const bool out = random->bounded(2) == 0;
            mote.from = out ? dot->position : hub->second->position;
            mote.to = out ? hub->second->position : dot->position;
            chosen = true;
        }
    }
    if (!chosen && !hubs_.empty()) {
        auto hub = hubs_.begin();
        std::advance(hub, random->bounded(int(hubs_.size())));
        mote.from = middle();
        mote.to = hub->second->position;
        chosen = true;
    }
    if (!chosen && !physics_.dots.isEmpty()) {
        auto dot = physics_.dots.constBegin();
        std::advance(dot, random->bounded(int(physics_.dots.size())));
        mote.from = middle();
        mote.to = dot->position;
        chosen = true;
    }
    if (chosen)
        addEffect(mote);
}

std::optional<MapDot> FolderMap::randomFiledDot() const
{
    // Drawn at random until one is in a folder and not dimmed: every such dot
    // is as likely as the next, and no pulse walks the ten thousand dots of a
    // big folder to count them. A map with few of them gives up after a while.
    auto* random = QRandomGenerator::global();
    const auto& order = physics_.order;
    // An id is drawn from `order` and then looked up, so one without a dot only costs a try. If
    // one dot in ten qualifies, all 64 tries miss about once in 850 pulses.
    for (int tries = 0; tries < 64 && !order.empty(); ++tries) {
        const auto found = physics_.dots.constFind(order[size_t(random->bounded(qint64(order.size())))]);
        if (found != physics_.dots.cend() && found->hub && !found->dimmed)
            return *found;
    }
    return std::nullopt;
}
