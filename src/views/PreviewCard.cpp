/*
 * Fills one card with either a file or a hub and asks the thumbnail loader for its pictures. Each
 * show() makes a key for its content and compares it with showing_: the same key only reveals the
 * card, and hide() clears it. A new key rewrites the lines and puts in pictures from standIn() at
 * once, which thumbnails replace when they arrive. A late one is dropped when the file card's key
 * has changed or the strip's label is gone. The card does not resize itself to new content;
 * sizeHint() gives the height it needs, and the glass follows the actual size.
 */
#include "views/PreviewCard.h"

#include "core/L.h"
#include "design/VK.h"
#include "design/VKCard.h"
#include "design/VKLabel.h"
#include "design/VKMotion.h"
#include "design/VKType.h"
#include "moves/Savings.h"
#include "reading/Thumbnails.h"
#include "views/FileIcon.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {

constexpr int pictureHeight = 190;
constexpr int stackWidth = PreviewCard::cardWidth - 24;

// The picture scaled to fill its frame, keeping its aspect.
QPixmap fitted(const QImage& picture, QSize frame, double ratio)
{
    if (picture.isNull())
        return {};
    // Scaled in device pixels and then marked with the ratio, so it stays sharp: at ratio 2 a
    // 200×100 picture in a 42×42 frame becomes 84×42 pixels and shows as 42×21.
    QImage scaled = picture.scaled(frame * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(ratio);
    return QPixmap::fromImage(scaled);
}

// The kind's symbol as a picture, for a file the desktop has no icon for.
QImage kindPicture(DariVado::Kind kind, const QColor& ink)
{
    QImage canvas(192, 192, QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(2);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    VKSymbol::drawKind(painter, QRectF(0, 0, 96, 96), kind, ink, 0.7);
    painter.end();
    return canvas;
}

} // namespace

QImage PreviewCard::standIn(const DariVado& item) const
{
    const QImage icon = FileIcon::forPath(item.url, 96);
    return icon.isNull() ? kindPicture(item.kind, VK::text3().resolved(VK::isDark(this))) : icon;
}

PreviewCard::PreviewCard(QWidget* parent)
    : QWidget(parent)
    , glass_(new VKGlassView(VKRadius::card, true, this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedWidth(cardWidth);
    picture_ = new QLabel;
    picture_->setFixedSize(stackWidth, pictureHeight);
    picture_->setAlignment(Qt::AlignCenter);
    picture_->setAutoFillBackground(true);
    title_ = new VKText(QString(), VKType::heading(), VK::accentText());
    title_->setWordWrap(true);
    was_ = new VKText(QString(), VKType::small(), VK::text3());
    QFont struck = VKType::small();
    struck.setStrikeOut(true);
    was_->setFont(struck);
    was_->setWordWrap(true);
    destination_ = new VKText(QString(), VKType::bodyStrong(), VK::text());
    destination_->setWordWrap(true);
    details_ = new VKText(QString(), VKType::number(11, QFont::Normal), VK::text3());
    details_->setWordWrap(true);
    // Every line keeps to the card's leading edge, whatever script its text is in.
    const Qt::Alignment leading = (QGuiApplication::layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
    for (VKText* label : {title_, was_, destination_, details_}) {
        label->setFixedWidth(stackWidth);
        label->setAlignment(leading | Qt::AlignVCenter);
    }
    strip_ = new QWidget;
    stripRow_ = new QHBoxLayout(strip_);
    stripRow_->setContentsMargins(0, 0, 0, 0);
    stripRow_->setSpacing(4);
    stripRow_->setAlignment(Qt::AlignLeading);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(12, 12, 12, 12);
    stack->setSpacing(5);
    stack->addWidget(picture_);
    stack->addSpacing(5);
    for (QWidget* part : {static_cast<QWidget*>(title_), static_cast<QWidget*>(was_), static_cast<QWidget*>(destination_),
             static_cast<QWidget*>(details_), strip_})
        stack->addWidget(part);
    // Hidden explicitly, so showing the parent does not bring up an empty card; the base call is
    // enough, as no key is set yet.
    QWidget::hide();
}

QSize PreviewCard::sizeHint() const
{
    // Activated first so that lines just shown or hidden count. The height is then worked out for
    // the fixed width, since wrapped labels grow taller with their text.
    if (layout())
        layout()->activate();
    return {cardWidth, layout() ? layout()->totalHeightForWidth(cardWidth) : 100};
}

void PreviewCard::reveal()
{
    glass_->setGeometry(rect());
    if (!isHidden())
        return;
    QWidget::show();
    if (!VKMotion::isStill())
        VKMotion::enter(this);
}

void PreviewCard::hide()
{
    // Without a key the next show() rebuilds the card, and a file picture still loading is
    // dropped. QWidget::hide() is not virtual, so a call through a QWidget pointer skips this.
    showing_.reset();
    QWidget::hide();
}

void PreviewCard::setPicture(const QImage& picture)
{
    // The frame's colour is resolved again with each picture, so it follows the light or dark
    // appearance in force then.
    QPalette palette = picture_->palette();
    palette.setColor(QPalette::Window, VK::sunken().resolved(VK::isDark(this)));
    picture_->setPalette(palette);
    picture_->setPixmap(fitted(picture, picture_->size(), devicePixelRatioF()));
}

void PreviewCard::show(const DariVado& item, const std::optional<QString>& newName, const std::optional<Bucket>& bucket)
{
    // The key joins the file, its new name and its destination, so a change of any one rebuilds
    // the card. A missing new name and an empty one give the same key.
    const QString key = QStringLiteral("file:") + item.id.toString(QUuid::WithoutBraces) + QLatin1Char('|') + newName.value_or(QString())
        + QLatin1Char('|') + (bucket ? bucket->id.toString(QUuid::WithoutBraces) : QString());
    reveal();
    if (showing_ == key)
        return;
    // Set before the load, since its callback compares this key with its own.
    showing_ = key;
    picture_->setVisible(true);
    strip_->setVisible(false);
    setPicture(standIn(item));
    if (thumbnails_) {
        ++requests_;
        // The card may be destroyed before the picture comes; the guarded pointer is then null and
        // the callback returns.
        QPointer<PreviewCard> self(this);
        thumbnails_->load(item.url, item.kind, QSizeF(560, 380), [self, key](const QImage& picture, Thumbnails::Look look) {
            if (!self || self->showing_ != key)
                return; // a late picture for a file no longer shown
            // A page top is cropped to the frame's proportions to fill it; other pictures are
            // fitted whole.
            self->setPicture(look == Thumbnails::Look::pageTop ? Thumbnails::crop(picture, double(stackWidth) / pictureHeight, true) : picture);
        });
    }
    if (newName) {
        title_->setText(QStringLiteral("✦ ") + *newName);
        title_->setColor(VK::accentText());
    } else {
        title_->setText(item.name());
        title_->setColor(VK::text());
    }
    // The text is set either way, but the struck-out old name shows only beside a new one, and
    // was() goes by that.
    was_->setText(item.name());
    was_->setVisible(newName.has_value());
    if (bucket) {
        // The arrow points the way the line reads.
        destination_->setText(L::t(QStringLiteral("→ "), QStringLiteral("← ")) + bucket->displayName());
        destination_->setColor(VK::accentText());
    } else {
        destination_->setText(L::t(QStringLiteral("Stays where it is"), QStringLiteral("يبقى مكانه")));
        destination_->setColor(VK::text2());
    }
    QStringList parts {item.shownCaption()};
    // A photo's own date goes before the file's creation date; with neither, the details line has
    // no date.
    if (const auto date = item.findings().photoDate ? item.findings().photoDate : item.created)
        parts << L::locale().toString(date->toLocalTime().date(), QStringLiteral("d MMM yyyy"));
    parts << Savings::bytes(item.size);
    details_->setText(parts.join(L::dot()));
    glass_->setGeometry(rect());
}

void PreviewCard::show(const Bucket& bucket, int count, const std::vector<DariVado>& items)
{
    // The items are not in the key: while hub, count and name stay the same, the strip is kept as
    // it is.
    const QString key = QStringLiteral("hub:") + bucket.id.toString(QUuid::WithoutBraces) + QLatin1Char('|') + QString::number(count)
        + QLatin1Char('|') + bucket.name;
    reveal();
    if (showing_ == key)
        return;
    showing_ = key;
    picture_->setVisible(false);
    title_->setText(bucket.displayName());
    title_->setColor(VK::accentText());
    was_->setVisible(false);
    destination_->setText(L::t(count == 1 ? QStringLiteral("1 file goes here") : L::n(count) + QStringLiteral(" files go here"),
        QStringLiteral("سينتقل إلى هنا ") + L::files(count)));
    destination_->setColor(VK::text());
    details_->setText(bucket.shownReason() + L::dot() + L::t(QStringLiteral("double-click to zoom in"), QStringLiteral("انقر مرتين للتكبير")));
    // Deleting the old labels also nulls the guarded pointers of their loads, so late pictures for
    // them are dropped.
    while (QLayoutItem* old = stripRow_->takeAt(0)) {
        delete old->widget();
        delete old;
    }
    strip_->setVisible(!items.empty());
    for (const DariVado& item : items) {
        auto* thumb = new QLabel;
        thumb->setFixedSize(42, 42);
        thumb->setAlignment(Qt::AlignCenter);
        stripRow_->addWidget(thumb);
        thumb->setPixmap(fitted(standIn(item), thumb->size(), devicePixelRatioF()));
        if (!thumbnails_)
            continue;
        ++requests_;
        QPointer<QLabel> held(thumb);
        const double ratio = devicePixelRatioF();
        thumbnails_->load(item.url, item.kind, QSizeF(128, 128), [held, ratio](const QImage& picture, Thumbnails::Look look) {
            if (!held)
                return;
            // A picture with the card look is kept whole; the others are cropped to a square so
            // that they fill the 42×42 label.
            const QImage square = look == Thumbnails::Look::card ? picture : Thumbnails::crop(picture, 1, look == Thumbnails::Look::pageTop);
            held->setPixmap(fitted(square, held->size(), ratio));
        });
    }
    glass_->setGeometry(rect());
}

void PreviewCard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    glass_->setGeometry(rect());
}

QString PreviewCard::title() const { return title_->text(); }
std::optional<QString> PreviewCard::was() const { return was_->isHidden() ? std::nullopt : std::optional<QString>(was_->text()); }
QString PreviewCard::destination() const { return destination_->text(); }
QString PreviewCard::details() const { return details_->text(); }
QColor PreviewCard::titleColor() const { return title_->resolvedColor(); }
QColor PreviewCard::destinationColor() const { return destination_->resolvedColor(); }
bool PreviewCard::pictureShown() const { return !picture_->isHidden(); }
// A file card hides the strip without emptying it, so this still counts the labels of the last
// hub.
int PreviewCard::stripCount() const { return stripRow_->count(); }
