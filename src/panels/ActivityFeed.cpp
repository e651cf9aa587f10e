/*
 * Shows queued messages one at a time in a column that holds a limited number of rows. A line
 * enters through say, and next takes it from the queue, adds its row, drops the oldest beyond the
 * limit, refreshes the fades and schedules the next call of itself. That chain ends when the queue
 * has nothing to give, and a later say starts it again. The loader and the two labels above the
 * column are set separately by status. Only FeedRow widgets may go into the column, because rows
 * are read back with an unchecked cast.
 */
#include "panels/ActivityFeed.h"

#include "core/Clock.h"
#include "design/AppAppearance.h"
#include "design/VKMotion.h"
#include "design/VKLabel.h"
#include "design/VKLayer.h"
#include "design/VKOrbLoader.h"
#include "design/VKType.h"

#include <QBoxLayout>
#include <QEvent>
#include <QPainter>

namespace {

bool sameColor(const VKColor& a, const VKColor& b) { return a.light == b.light && a.dark == b.dark; }

// One message of the column: a small symbol and the text, both drawn at the
// row's fade.
class FeedRow : public QWidget {
public:
    FeedRow(const QString& text, const QString& symbol, const VKColor& color, QWidget* parent)
        : QWidget(parent)
    {
        // The secondary ink reads as plain text; any other colour marks the whole line.
        const bool plain = sameColor(color, VK::text2());
        iconColor_ = plain ? VK::text2() : color;
        textColor_ = plain ? VK::text() : color;
        // The outlined form is tried first: "star.fill" is looked up as "star", and the given name
        // serves only if that fails. The copy is needed because remove() edits the string in
        // place.
        QString name = symbol;
        symbol_ = VKSymbol::image(name.remove(QStringLiteral(".fill")), 12);
        if (!symbol_)
            symbol_ = VKSymbol::image(symbol, 12);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        icon_ = new QWidget(this);
        icon_->setFixedSize(16, 16);
        // The icon is a plain widget whose painting is done in this row's eventFilter, which
        // spares it a class of its own.
        icon_->installEventFilter(this);
        row->addWidget(icon_, 0, Qt::AlignTop);
        label_ = VKLabel(text, VKType::body(), textColor_);
        label_->setAlignment(Qt::AlignLeading | Qt::AlignTop);
        row->addWidget(label_, 1);
        // A row is as tall as its text: spare height goes below the column.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
        connect(&VK::Hub::shared(), &VK::Hub::changed, icon_, qOverload<>(&QWidget::update));
    }

    QString text() const { return label_->text(); }
    double fade() const { return fade_; }
    QColor textColor() const { return label_->resolvedColor(); }
    // The text fades through its colour's alpha and the icon through the painter's opacity.
    // Starting from the stored textColor_ each time keeps repeated fades from adding up.
    void setFade(double fade)
    {
        fade_ = fade;
        label_->setColor(textColor_.withAlpha(fade));
        icon_->update();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Without a symbol the event passes on and the icon stays blank, but its 16 by 16 space
        // remains, so the texts stay aligned.
        if (watched == icon_ && event->type() == QEvent::Paint && symbol_) {
            VK::Drawing drawing(icon_);
            QPainter painter(icon_);
            painter.setOpacity(fade_);
            const qreal dpr = icon_->devicePixelRatioF();
            const QPixmap picture = symbol_->pixmap(iconColor_.resolved(), dpr);
            const QSizeF size = QSizeF(picture.size()) / dpr;
            // The picture sits 2 below the centre: one 12 by 12 is drawn at x = 2, y = 4.
            painter.drawPixmap(QRectF(QPointF((16 - size.width()) / 2, (16 - size.height()) / 2 + 2), size), picture,
                QRectF(picture.rect()));
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    QWidget* icon_;
    VKText* label_;
    std::optional<VKSymbol::Image> symbol_;
    VKColor iconColor_;
    VKColor textColor_;
    double fade_ = 1;
};

// Gives null for an index outside the column.
FeedRow* rowAt(QVBoxLayout* column, int index)
{
    QLayoutItem* item = column->itemAt(index);
    return item ? static_cast<FeedRow*>(item->widget()) : nullptr;
}

} // namespace

ActivityFeed::ActivityFeed(QWidget* parent)
    : QWidget(parent)
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 6, 0, 0);
    stack->setSpacing(4);
    loader_ = new VKOrbLoader(96, VKOrbLoader::Mode::progress, this);
    stack->addWidget(loader_, 0, Qt::AlignLeading);
    // The layout's own spacing of 4 comes on top, so the gap is 12 in all; the one below the step
    // line comes to 16 the same way. A new setSpacing value must be carried into both.
    stack->addSpacing(12 - 4);
    headline_ = VKLabel(QString(), VKType::title(), VK::text());
    stack->addWidget(headline_);
    detail_ = VKLabel(QString(), VKType::small(), VK::accentText());
    stack->addWidget(detail_);
    stack->addSpacing(16 - 4);
    column_ = new QVBoxLayout;
    column_->setSpacing(7);
    stack->addLayout(column_);
    stack->addStretch(1);
}

void ActivityFeed::say(const QString& text, const QString& symbol, const VKColor& color, bool notable)
{
    if (!queue_.say({text, symbol, color, notable}))
        return;
    next(); // an idle feed shows the line at once, then keeps its pace
}

void ActivityFeed::scheduleTick()
{
    Clock::shared().after(FeedQueue<Line>::tickMs, this, [this] { next(); });
}

void ActivityFeed::next()
{
    const std::optional<Line> line = queue_.next();
    // Returning before scheduleTick is what stops the pace.
    if (!line)
        return;
    auto* row = new FeedRow(line->text, line->symbol, line->color, this);
    column_->addWidget(row);
    // takeAt only detaches the item, so the widget and the item must both be deleted. With nine
    // rows showing, the tenth pushes out the one at the top.
    while (column_->count() > shown) {
        QLayoutItem* oldest = column_->takeAt(0);
        delete oldest->widget();
        delete oldest;
    }
    // Comes after the trimming, since each fade depends on the row's place and the final number of
    // rows.
    refade();
    // Motion is an extra: the row already stands in its place, so skipping this leaves the feed
    // complete.
    if (!VKMotion::isStill()) {
        if (VKLayer* layer = VKLayer::of(row)) {
            VKAnimation fade;
            fade.property = QStringLiteral("opacity");
            fade.values = {{0.0}, {1.0}};
            fade.duration = 0.25;
            layer->add(QStringLiteral("fade"), std::move(fade));
            VKAnimation rise;
            rise.property = QStringLiteral("transform");
            rise.values = {VKLayer::values(QTransform::fromTranslate(0, 10)), VKLayer::values(QTransform())};
            rise.duration = 0.3;
            rise.timing = VKTiming::bezier(0.2, 0.8, 0.2, 1.0);
            layer->add(QStringLiteral("rise"), std::move(rise));
        }
    }
    scheduleTick();
}

void ActivityFeed::refade()
{
    const int n = column_->count();
    for (int i = 0; i < n; ++i)
        rowAt(column_, i)->setFade(FeedQueue<Line>::opacity(i, n));
}

void ActivityFeed::status(const QString& headline, const QString& step, std::optional<double> progress)
{
    headline_->setText(headline);
    detail_->setText(step);
    const auto wanted = progress ? VKOrbLoader::Mode::progress : VKOrbLoader::Mode::assemble;
    if (loader_->mode() != wanted)
        loader_->setMode(wanted);
    // This tests whether a fraction was given, not its value, so a progress of 0 still counts as
    // progress.
    if (progress)
        loader_->setProgress(*progress);
}

// The headline, step line and loader keep what they show.
void ActivityFeed::clear()
{
    queue_.clear();
    while (QLayoutItem* item = column_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

int ActivityFeed::rowCount() const { return column_->count(); }
// This and the two readers below need a row from 0 to rowCount() - 1, as they use rowAt's result
// unchecked.
QString ActivityFeed::rowText(int row) const { return rowAt(column_, row)->text(); }
double ActivityFeed::rowOpacity(int row) const { return rowAt(column_, row)->fade(); }
QColor ActivityFeed::rowTextColor(int row) const { return rowAt(column_, row)->textColor(); }
