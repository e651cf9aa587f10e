#include "sheets/QuestionStage.h"

#include "core/Clock.h"
#include "design/VK.h"
#include "design/VKMotion.h"
#include "design/VKType.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <algorithm>
#include <cmath>

namespace {

constexpr qint64 frameMs = 33;

QPointF curve(QPointF start, QPointF end, qreal lift, qreal t)
{
    const QPointF control((start.x() + end.x()) / 2, std::min(start.y(), end.y()) - lift);
    const qreal u = 1 - t;
    return u * u * start + 2 * u * t * control + t * t * end;
}

// Where an animation that begins at `begin` seconds and lasts `length` stands at `now`.
qreal phase(qreal now, qreal begin, qreal length) { return std::clamp((now - begin) / length, 0.0, 1.0); }

qreal ease(qreal t) { return 1 - (1 - t) * (1 - t) * (1 - t); }

QFont bubbleFont(qreal size) { return VKType::system(size >= 13 ? 13 : 12, QFont::DemiBold); }

} // namespace

QuestionStage::QuestionStage(QWidget* parent)
    : QWidget(parent)
{
    setMinimumHeight(112);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void QuestionStage::reset(Scene scene, qint64 cycleMs)
{
    scene_ = scene;
    dimmed_.clear();
    cycleMs_ = cycleMs;
    startedMs_ = Clock::shared().elapsedMs();
    ++generation_;
    if (VKMotion::isStill()) {
        progress_ = 1;
    } else {
        progress_ = 0;
        const int generation = generation_;
        QPointer<QuestionStage> stage(this);
        Clock::shared().after(frameMs, this, [stage, generation] {
            if (stage)
                stage->tick(generation);
        });
    }
    update();
}

void QuestionStage::tick(int generation)
{
    // A newer scene, or a stage no longer on screen, stops this one's frames.
    if (generation != generation_ || !isVisible())
        return;
    const qint64 played = Clock::shared().elapsedMs() - startedMs_;
    if (scene_ == Scene::split) {
        progress_ = std::min<qreal>(1, qreal(played) / qreal(cycleMs_));
    } else {
        progress_ = qreal(played % cycleMs_) / qreal(cycleMs_);
    }
    update();
    if (scene_ == Scene::split && progress_ >= 1)
        return;
    QPointer<QuestionStage> stage(this);
    Clock::shared().after(frameMs, this, [stage, generation] {
        if (stage)
            stage->tick(generation);
    });
}

void QuestionStage::playMerge(const QStringList& names, const QString& into)
{
    names_ = names;
    currentName_ = into;
    reset(Scene::merge, 4000);
}

void QuestionStage::playJoin(const std::vector<DariVado>& items, const QString& into)
{
    items_.assign(items.begin(), items.begin() + std::min<size_t>(4, items.size()));
    folder_ = into;
    currentName_ = into;
    reset(Scene::join, 3200);
}

void QuestionStage::playSplit(const QString& folder, const QStringList& parts)
{
    folder_ = folder;
    names_ = parts;
    reset(Scene::split, 1500);
}

void QuestionStage::playNames(const QString& from, const QString& to)
{
    from_ = from;
    to_ = to;
    reset(Scene::names, 3600);
}

void QuestionStage::dimPart(const QString& part, bool on)
{
    if (!names_.contains(part))
        return;
    if (on)
        dimmed_.remove(part);
    else
        dimmed_.insert(part, true);
    update();
}

void QuestionStage::rename(const QString& name)
{
    currentName_ = name;
    update();
}

void QuestionStage::drawFolder(QPainter& painter, QPointF centre, qreal side, const QString& name) const
{
    if (const auto symbol = VKSymbol::image(QStringLiteral("folder"), side)) {
        const QPixmap icon = symbol->pixmap(VK::accent().resolved(), devicePixelRatioF());
        const QSizeF size = icon.deviceIndependentSize();
        painter.drawPixmap(QPointF(centre.x() - size.width() / 2, centre.y() - size.height() / 2), icon);
    }
    painter.setFont(bubbleFont(13));
    painter.setPen(VK::text().resolved());
    const QRectF label(centre.x() - 120, centre.y() + side / 2 + 3, 240, 36);
    painter.drawText(label, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, name);
}

QRectF QuestionStage::drawBubble(QPainter& painter, QPointF centre, const QString& text, qreal size, bool soft,
                                 qreal opacity, qreal scale) const
{
    const QFont font = bubbleFont(size);
    const QFontMetricsF metrics(font);
    const qreal width = std::min<qreal>(metrics.horizontalAdvance(text), 300) + 26;
    const qreal height = 16 + size;
    painter.save();
    painter.setOpacity(opacity);
    painter.translate(centre);
    painter.scale(scale, scale);
    const QRectF box(-width / 2, -height / 2, width, height);
    painter.setPen(QPen(VK::line().resolved(), 1));
    painter.setBrush(soft ? VK::hover().resolved() : VK::accentSoft().resolved());
    painter.drawRoundedRect(box, height / 2, height / 2);
    painter.setFont(font);
    painter.setPen(VK::text().resolved());
    painter.drawText(box.adjusted(13, 0, -13, 0), Qt::AlignCenter,
                     metrics.elidedText(text, Qt::ElideRight, width - 26));
    painter.restore();
    return box.translated(centre);
}

void QuestionStage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    VK::Drawing drawing(this);
    const qreal w = width();
    const qreal midX = w / 2;
    const qreal midY = height() / 2.0;
    const bool still = VKMotion::isStill();
    const qreal now = progress_ * qreal(cycleMs_) / 1000.0;
    switch (scene_) {
    case Scene::none: return;
    case Scene::merge: {
        const int n = int(names_.size());
        const qreal spacing = std::min((w - 120) / std::max(n - 1, 1), 150.0);
        const qreal row = (n - 1) * spacing;
        const QPointF folder(midX, midY - 8);
        if (still || now >= 0.85)
            drawFolder(painter, folder, 54, currentName_.value_or(QString()));
        if (still)
            return;
        for (int i = 0; i < n; ++i) {
            const QPointF start(midX - row / 2 + i * spacing, midY - (i % 2 == 0 ? 24 : 4));
            const qreal t = phase(now, 0.5 + 0.08 * i, 0.55);
            if (t >= 1)
                continue;
            const qreal pop = ease(phase(now, 0.05 * i, 0.25));
            const qreal opacity = t < 0.75 ? pop : pop * (1 - (t - 0.75) / 0.25);
            drawBubble(painter, curve(start, folder, 18, ease(t)), names_[i], 13, false, opacity, 1 - 0.65 * t);
        }
        return;
    }
    case Scene::join: {
        const QPointF folder(0.66 * w, midY - 8);
        drawFolder(painter, folder, 54, currentName_.value_or(folder_));
        for (size_t i = 0; i < items_.size(); ++i) {
            const QPointF start(0.26 * w + 22 * qreal(i), midY - (i % 2 == 0 ? 16 : 0));
            const qreal begin = 0.3 + 0.18 * qreal(i);
            const qreal t = still ? 0 : phase(now, begin, 0.8);
            qreal opacity = t < 0.75 ? 1 : 1 - (t - 0.75) / 0.25;
            if (!still && t >= 1)
                opacity = phase(now, begin + 1.7, 0.4);
            const QPointF at = t >= 1 ? start : curve(start, folder, 44, ease(t));
            const qreal scale = t >= 1 ? 1 : 1 - 0.65 * t;
            painter.save();
            painter.setOpacity(opacity);
            painter.translate(at);
            painter.scale(scale, scale);
            painter.setPen(QPen(VK::line2().resolved(), 1));
            painter.setBrush(VK::raised().resolved());
            painter.drawRoundedRect(QRectF(-17, -21, 34, 42), VKRadius::tiny, VKRadius::tiny);
            const bool picture = DariVado::isPicture(items_[i].kind);
            if (const auto symbol = VKSymbol::image(picture ? QStringLiteral("photo") : QStringLiteral("doc.text"), 14))
                painter.drawPixmap(QPointF(-7, -7), symbol->pixmap(VK::text3().resolved(), devicePixelRatioF()));
            painter.restore();
        }
        return;
    }
    case Scene::split: {
        const QPointF centre(midX, midY - 12);
        for (int i = 0; i < names_.size(); ++i) {
            const int m = i / 2;
            const qreal dx = 125 + 34 * m;
            const QPointF target(i % 2 == 0 ? centre.x() - dx : centre.x() + dx, centre.y() - 26 + 40 * m);
            const qreal t = still ? 1 : ease(phase(now, 0.3 + 0.12 * i, 0.6));
            const bool on = isPartOn(names_[i]);
            if (!still) {
                painter.save();
                QPen dashed(VK::line2().resolved(), 1);
                dashed.setDashPattern({3, 4});
                painter.setPen(dashed);
                painter.setOpacity(on ? 1 : 0.15);
                painter.drawLine(centre, centre + (target - centre) * t);
                painter.restore();
            }
            const QPointF at = curve(centre, target, 14, t);
            drawBubble(painter, at, names_[i], 12, false, (on ? 1 : 0.15) * std::min<qreal>(1, t * 3.3),
                       (0.4 + 0.6 * t) * (on ? 1 : 0.85));
        }
        drawFolder(painter, centre, 46, folder_);
        return;
    }
    case Scene::names: {
        const qreal dim = still ? 1 : phase(now, 0.4, 0.4);
        drawBubble(painter, QPointF(midX, midY - 30), from_, 13, true, 1 - 0.6 * dim);
        const qreal arrow = still ? 1 : phase(now, 0.6, 0.25);
        painter.setOpacity(arrow);
        painter.setFont(VKType::system(14));
        painter.setPen(VK::text3().resolved());
        painter.drawText(QRectF(midX - 10, midY - 16, 20, 18), Qt::AlignCenter, QStringLiteral("↓"));
        painter.setOpacity(1);
        const qreal pop = still ? 1 : ease(phase(now, 0.8, 0.25));
        drawBubble(painter, QPointF(midX, midY + 20), to_, 14, false, pop, 0.2 + 0.8 * pop);
        return;
    }
    }
}
