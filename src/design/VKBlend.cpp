/*
 * Supplies fixed colours and size-dependent fonts for dark surfaces, and paints a backdrop of
 * three drifting colour pools. fill() places the backdrop in a view and follows its resizes
 * through an event filter. Showing or resizing it tries startDrift(), which puts one repeating
 * animation per pool on the widget's layer. paintEvent() reads those animations back under the
 * same keys, so both must agree on the keys and on the order of plan().
 */
#include "design/VKBlend.h"

#include "design/VK.h"
#include "design/VKLayer.h"
#include "design/VKMotion.h"
#include "design/VKType.h"

#include <QEvent>
#include <QFontDatabase>
#include <QPainter>
#include <QRadialGradient>

namespace {

QColor white(qreal alpha)
{
    QColor c(Qt::white);
    c.setAlphaF(float(alpha));
    return c;
}

// Replaces the colour's own alpha rather than multiplying it.
QColor withAlpha(QColor c, qreal alpha)
{
    c.setAlphaF(float(alpha));
    return c;
}

} // namespace

namespace VKBlend {

QColor ink() { return VK::rgb(0x07080D); }
QColor sheet() { return VK::rgb(0x10121C, 0.8); }
QColor text() { return VK::rgb(0xF4F5F8); }
QColor text2() { return VK::rgb(0xB9BDCA); }
QColor lede() { return VK::rgb(0xD5D8E2); }
QColor lilac() { return VK::rgb(0xC9CEFF); }
QColor mint() { return VK::rgb(0x7CF5C0); }
QColor amber() { return VK::rgb(0xF5B84A); }
QColor glass() { return white(0.05); }
QColor glassEdge() { return white(0.12); }
QColor glassHover() { return white(0.08); }
QColor hairline() { return white(0.08); }
QColor toolbar() { return VK::rgb(0x07080D, 0.55); }
QColor rail() { return VK::rgb(0x07080D, 0.45); }

// Fonts are registered before the family lookup, which could otherwise miss them. Right-to-left
// text takes the system face at 0.8 of the size, so 40 becomes 32.
QFont serif(qreal size, const QString& text)
{
    VKType::registerFonts();
    if (VKType::isRightToLeft(text))
        return VKType::system(size * 0.8, QFont::DemiBold);
    if (QFontDatabase::families().contains(QStringLiteral("Italiana"), Qt::CaseInsensitive)) {
        QFont font(QStringLiteral("Italiana"));
        // Borrows the point size from VKType::system, so this face shares the size conversion of
        // the fallbacks.
        font.setPointSizeF(VKType::system(size).pointSizeF());
        return font;
    }
    return VKType::system(size, QFont::Light);
}

QFont figure(qreal size, const QString& text)
{
    // Currency is tested before the digit: at size 40, "$12" gets the number face at 32.8, "12"
    // the system face at 36 and "20" the serif at 40.
    if (text.contains(u'$') || text.contains(u'€') || text.contains(u'£'))
        return VKType::number(size * 0.82, QFont::Light);
    if (text.contains(u'1'))
        return VKType::system(size * 0.9, QFont::Light);
    return serif(size, text);
}

QString headline(const QString& text)
{
    if (text.isEmpty())
        return text;
    const QChar last = text.back();
    // U+061F is the Arabic question mark and U+2026 the ellipsis. "Ready?" stays as it is, while
    // "Ready" becomes "Ready."
    if (last == u'.' || last == u'!' || last == u'?' || last == QChar(0x061F) || last == QChar(0x2026))
        return text;
    return text + QLatin1Char('.');
}

} // namespace VKBlend

const std::vector<VKBlendBackdrop::Pool>& VKBlendBackdrop::plan()
{
    static const std::vector<Pool> pools {
        {0x4C58F0, 0.34, 0.18, 0.74, 1.9, 0.95},
        {0x8A5CF6, 0.26, 0.92, 0.52, 1.6, 0.85},
        {0x1F9AA8, 0.15, 0.40, 0.30, 1.8, 0.70},
    };
    return pools;
}

VKBlendBackdrop::VKBlendBackdrop(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

VKBlendBackdrop* VKBlendBackdrop::fill(QWidget* view)
{
    auto* backdrop = new VKBlendBackdrop(view);
    backdrop->setGeometry(view->rect());
    backdrop->lower();
    view->installEventFilter(backdrop);
    backdrop->show();
    return backdrop;
}

bool VKBlendBackdrop::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void VKBlendBackdrop::startDrift()
{
    // A refused start is tried again at the next show or resize. Once set, drifting_ keeps the
    // animations from being added twice.
    if (drifting_ || VKMotion::isStill() || !window() || !window()->isVisible())
        return;
    drifting_ = true;
    VKLayer* layer = VKLayer::of(this);
    for (size_t i = 0; i < plan().size(); ++i) {
        // The middle pool moves against the other two, to (-26, -18.2) instead of (26, 18.2), and
        // the durations of 16, 21 and 26 keep the three out of step.
        const double d = i == 1 ? -26 : 26;
        VKAnimation a;
        a.property = QStringLiteral("drift.%1").arg(i);
        a.values = {{0.0, 0.0}, {d, 0.7 * d}};
        a.duration = 16 + 5 * double(i);
        a.autoreverses = true;
        a.repeatsForever = true;
        a.timing = VKTiming::easeInEaseOut();
        layer->add(QStringLiteral("drift.%1").arg(i), std::move(a));
    }
}

void VKBlendBackdrop::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    startDrift();
}

void VKBlendBackdrop::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    startDrift();
}

void VKBlendBackdrop::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), withAlpha(VKBlend::ink(), 0.96));
    const qreal w = width(), h = height();
    const VKLayer* layer = VKLayer::existing(this);
    for (size_t i = 0; i < plan().size(); ++i) {
        const Pool& pool = plan()[i];
        QPointF drift;
        if (layer) {
            const auto v = layer->presentation(QStringLiteral("drift.%1").arg(i), {0.0, 0.0});
            drift = QPointF(v.at(0), v.at(1));
        }
        // Positions and sizes are fractions of the widget: at 1000 by 800 the first pool centres
        // on (180, 592) and spans 1900 by 760, before drift.
        const QPointF centre = QPointF(w * pool.x, h * pool.y) + drift;
        const QSizeF size(w * pool.w, h * pool.h);
        // The pool fades out from its centre across half its size.
        const QColor c = VK::rgb(pool.color);
        // The gradient is a circle of radius 0.5 in a unit square; the scale below stretches it
        // into the pool's ellipse.
        QRadialGradient gradient(QPointF(0, 0), 0.5);
        gradient.setColorAt(0, withAlpha(c, pool.strength));
        gradient.setColorAt(0.35, withAlpha(c, pool.strength * 0.45));
        gradient.setColorAt(0.68, withAlpha(c, pool.strength * 0.12));
        gradient.setColorAt(1, withAlpha(c, 0));
        p.save();
        p.translate(centre);
        p.scale(size.width(), size.height());
        p.fillRect(QRectF(-0.5, -0.5, 1, 1), gradient);
        p.restore();
    }
    // Drawn last, over the pools: ink darkens the top 30% and the bottom 26% and leaves the band
    // between them clear.
    QLinearGradient shade(QPointF(0, 0), QPointF(0, h));
    shade.setColorAt(0, withAlpha(VKBlend::ink(), 0.7));
    shade.setColorAt(0.3, withAlpha(VKBlend::ink(), 0));
    shade.setColorAt(0.74, withAlpha(VKBlend::ink(), 0));
    shade.setColorAt(1, withAlpha(VKBlend::ink(), 0.55));
    p.fillRect(rect(), shade);
}
