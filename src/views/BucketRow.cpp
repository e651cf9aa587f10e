/*
 * Shows one folder as a row of icon, name, reason, count and tick, and lets the name be edited in
 * place. update() brings in the folder's data, while renaming, toggling and hovering go out
 * through the owner's functions. A click on the name opens the field; Return or loss of focus
 * leads to finishEditing, which closes it only if commitName accepts the text, and Escape closes
 * it without a rename. Colours are set anew on each update() and whenever the VK hub reports a
 * change.
 */
#include "views/BucketRow.h"

#include "core/L.h"
#include "core/SafeName.h"
#include "design/TickView.h"
#include "design/VK.h"
#include "design/VKLabel.h"
#include "design/VKMotion.h"
#include "design/VKType.h"
#include "design/WrappingField.h"

#include <QEvent>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// The rounded square with the folder's symbol; it paints its own bounce.
class RowIcon : public QWidget {
public:
    using QWidget::QWidget;
    QPixmap symbol;
    QColor background;
    double scale = 1;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QPointF centre = QRectF(rect()).center();
        // Moving the centre to the origin and back makes the icon grow about its middle, not its
        // top left corner.
        p.translate(centre);
        p.scale(scale, scale);
        p.translate(-centre);
        QPainterPath square;
        square.addRoundedRect(QRectF(rect()), 8, 8);
        p.fillPath(square, background);
        if (symbol.isNull())
            return;
        // The pixmap may hold more pixels than it covers: 30 pixels at a ratio of 2 are drawn 15
        // wide. The source rectangle stays in pixels.
        const QSizeF side = symbol.deviceIndependentSize();
        p.drawPixmap(QRectF(centre - QPointF(side.width() / 2, side.height() / 2), side), symbol, QRectF(symbol.rect()));
    }
};

// Unchecked cast: pass only icon_, which the constructor makes as a RowIcon. That class has no
// Q_OBJECT, so qobject_cast could not test for it.
RowIcon* iconOf(QWidget* widget) { return static_cast<RowIcon*>(widget); }

} // namespace

BucketRow::BucketRow(const Bucket& bucket, int count, QWidget* parent)
    : QWidget(parent)
    , bucketID_(bucket.id)
    , icon_(new RowIcon(this))
    , name_(new WrappingField(this))
    , editor_(new QLineEdit(this))
    , reason_(new QLabel(this))
    , problem_(new QLabel(this))
    , countLabel_(new QLabel(this))
    , tick_(new TickView(this))
    , include_(new QPushButton(this))
    , tweens_(this)
{
    setMinimumHeight(height);
    setAttribute(Qt::WA_StyledBackground);
    setAutoFillBackground(false);

    icon_->setObjectName(QStringLiteral("bucketIcon"));
    icon_->setFixedSize(30, 30);

    name_->setTextFormat(Qt::PlainText);
    name_->setFont(VKType::bodyStrong());
    name_->setCursor(Qt::IBeamCursor);
    // A label has no clicked signal, so eventFilter watches for the mouse release.
    name_->installEventFilter(this);
    // The Ignored policy keeps a long name from dictating the row's width.
    name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    editor_->setFont(VKType::bodyStrong());
    editor_->setFrame(false);
    // Its own sheet, so the field sits on the row as the name does, at the name's height.
    editor_->setStyleSheet(QStringLiteral("background: transparent;"));
    editor_->setAccessibleName(L::t(QStringLiteral("Folder name"), QStringLiteral("اسم المجلد")));
    editor_->hide();
    editor_->installEventFilter(this);
    // Fires on Return and also when the field loses focus, so clicking elsewhere commits the name
    // too.
    connect(editor_, &QLineEdit::editingFinished, this, &BucketRow::finishEditing);
    reason_->setTextFormat(Qt::PlainText);
    reason_->setFont(VKType::small());
    reason_->setWordWrap(true);
    reason_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    problem_->setObjectName(QStringLiteral("nameProblem"));
    problem_->setTextFormat(Qt::PlainText);
    problem_->setFont(VKType::small());
    problem_->setWordWrap(true);
    problem_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    problem_->hide();
    for (QLabel* line : {static_cast<QLabel*>(name_), reason_, problem_})
        alignToReadingSide(line);

    countLabel_->setFont(VKType::number(12, QFont::DemiBold));
    countLabel_->setAlignment(Qt::AlignCenter);
    countLabel_->setMinimumWidth(30);
    countLabel_->setFixedHeight(20);
    countLabel_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    tick_->setFixedSize(20, 20);

    auto* text = new QVBoxLayout;
    text->setContentsMargins(0, 0, 0, 0);
    text->setSpacing(1);
    text->addWidget(name_);
    // The name and its editor are neighbours in the column; a hidden widget takes no room, so the
    // field appears where the name was.
    text->addWidget(editor_);
    text->addWidget(problem_);
    text->addWidget(reason_);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(10);
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    row->addLayout(text, 1);
    row->addWidget(countLabel_, 0, Qt::AlignVCenter);
    row->addWidget(tick_, 0, Qt::AlignVCenter);

    // A flat button over the tick takes the click; the tick only draws.
    include_->setFlat(true);
    include_->setFixedSize(36, 36);
    include_->setCursor(Qt::PointingHandCursor);
    include_->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"));
    const QString includeTip = L::t(QStringLiteral("Include or leave out this folder"), QStringLiteral("ضمّن هذا المجلد أو استثنه"));
    include_->setToolTip(includeTip);
    include_->setAccessibleName(includeTip);
    include_->raise();
    connect(include_, &QPushButton::clicked, this, [this] {
        // The owner decides and calls update(), which brings the tick in line.
        if (onToggle)
            onToggle(bucketID_);
    });

    paintColors();
    connect(&VK::Hub::shared(), &VK::Hub::changed, this, &BucketRow::paintColors);
    update(bucket, count);
}

void BucketRow::update(const Bucket& bucket, int count)
{
    // A symbol that has no image is replaced by the plain folder, and the name is kept for
    // paintColors to draw again later.
    symbolName_ = VKSymbol::image(bucket.symbol, 15) ? bucket.symbol : QStringLiteral("folder");
    // During an edit the label is left alone, so it still holds the name that Escape brings back.
    if (!isEditing())
        name_->setText(bucket.name);
    const QString tip = bucket.name + QStringLiteral(". Click to rename this folder");
    name_->setToolTip(tip);
    editor_->setToolTip(tip);
    // Only the last part of the base path is shown: a base ending in "/Work" gives "Inside Work",
    // then the separator and the reason.
    reason_->setText(bucket.base ? L::t(QStringLiteral("Inside "), QStringLiteral("داخل "))
                                       + L::name(QFileInfo(*bucket.base).fileName()) + L::dot() + bucket.shownReason()
                                 : bucket.shownReason());
    tick_->setColor(VK::accent());
    tick_->setOn(bucket.isEnabled);
    setAlpha(bucket.isEnabled ? 1.0 : 0.5);
    paintColors();
    setCount(count);
}

void BucketRow::setAlpha(double alpha)
{
    alpha_ = alpha;
    if (alpha >= 1) {
        // Qt deletes the effect it takes off, so no pointer is kept; the next dimming finds none
        // and makes a new one.
        setGraphicsEffect(nullptr);
        return;
    }
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(this);
        setGraphicsEffect(effect);
    }
    effect->setOpacity(alpha);
}

void BucketRow::paintColors()
{
    const bool dark = VK::isDark(this);
    // Labels draw with WindowText and the line edit with Text, so both roles are set; the clear
    // Base lets the row show behind the field.
    auto ink = [dark](QWidget* widget, const VKColor& color) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::WindowText, color.resolved(dark));
        palette.setColor(QPalette::Text, color.resolved(dark));
        palette.setColor(QPalette::Base, Qt::transparent);
        widget->setPalette(palette);
    };
    ink(name_, VK::text());
    ink(editor_, VK::text());
    ink(reason_, VK::text3());
    ink(problem_, VK::dangerText());
    ink(countLabel_, VK::text3());
    iconOf(icon_)->background = VK::hover().resolved(dark);
    // The pixmap is made for one colour and one pixel ratio, so it has to be built again here. If
    // there is no image, the previous symbol stays.
    if (const auto image = VKSymbol::image(symbolName_, 15))
        iconOf(icon_)->symbol = image->pixmap(VK::text2().resolved(dark), devicePixelRatioF());
    icon_->update();
    tick_->update();
}

void BucketRow::setCount(int count)
{
    count_ = count;
    countLabel_->setText(L::n(count));
}

void BucketRow::receive(std::optional<int> countingFrom)
{
    // A given number is shown as it is; without one the count goes up by one, from 4 to 5.
    setCount(countingFrom.value_or(count_ + 1));
    if (VKMotion::isStill())
        return;
    // Key frames 1, 1.22, 0.94, 1 at 0, 0.3, 0.65 and 1 of 0.38 s.
    tweens_.run(QStringLiteral("receive"), 0.38, [this](double t) {
        static constexpr double times[] = {0, 0.3, 0.65, 1};
        static constexpr double values[] = {1, 1.22, 0.94, 1};
        int i = 0;
        // Finds the segment t lies in; stopping at 2 keeps times[i + 1] inside the table. At t =
        // 0.475, i is 1, local is 0.5 and the scale 1.08, halfway from 1.22 to 0.94.
        while (i < 2 && t > times[i + 1])
            ++i;
        const double local = (t - times[i]) / (times[i + 1] - times[i]);
        iconScale_ = values[i] + (values[i + 1] - values[i]) * std::clamp(local, 0.0, 1.0);
        iconOf(icon_)->scale = iconScale_;
        icon_->update();
    });
}

// The centre of the icon in the view's coordinates, or in the icon's own when there is no view.
QPointF BucketRow::landingPoint(const QWidget* view) const
{
    const QPointF centre = QRectF(icon_->rect()).center();
    if (!view)
        return centre;
    // Both corners are taken in the view's window, so the row must be in that same window. With
    // the icon at (110, 200) and the view at (100, 50), the difference (10, 150) plus half of 30
    // each way gives (25, 165).
    return QPointF(icon_->mapTo(view->window(), QPoint(0, 0)) - view->mapTo(view->window(), QPoint(0, 0))) + centre;
}

// During an edit this is the text as typed, which has not been checked yet.
QString BucketRow::name() const { return isEditing() ? editor_->text() : name_->text(); }

QString BucketRow::reasonText() const { return reason_->text(); }

QString BucketRow::countText() const { return countLabel_->text(); }

QString BucketRow::nameToolTip() const { return name_->toolTip(); }

bool BucketRow::isTicked() const { return tick_->isOn(); }

// The field is not visible while the row or its window is hidden, so the property also records
// that an edit is open.
bool BucketRow::isEditing() const { return editor_->isVisible() || editor_->property("editing").toBool(); }

void BucketRow::beginEditing()
{
    // Starts from the shown name, so text left over from an earlier edit does not come back.
    editor_->setText(name_->text());
    editor_->setProperty("editing", true);
    name_->hide();
    editor_->show();
    editor_->setFocus();
    editor_->selectAll();
}

void BucketRow::finishEditing()
{
    // Hiding the field can take its focus and send the signal again; a call that comes once the
    // edit is over is ignored.
    if (!isEditing())
        return;
    // A refused name leaves the field open with the problem shown below it.
    if (commitName(editor_->text()))
        closeEditor();
}

void BucketRow::closeEditor()
{
    // Cleared before the field is hidden, so a signal caused by the hiding no longer finds the
    // property set.
    editor_->setProperty("editing", false);
    editor_->hide();
    problem_->hide();
    problem_->clear();
    name_->show();
}

// True means the editor may close, not that a rename was sent: a blank text also gives true.
bool BucketRow::commitName(const QString& typed)
{
    // A blank field is no edit: the shown name stays.
    if (typed.trimmed().isEmpty())
        return true;
    const SafeName::Typed gated = SafeName::typedFolder(typed);
    if (!gated.ok()) {
        problem_->setText(gated.problem);
        problem_->show();
        // Assistive tools read the problem along with the field; an accepted name clears it again.
        editor_->setAccessibleDescription(gated.problem);
        return false;
    }
    problem_->hide();
    problem_->clear();
    editor_->setAccessibleDescription(QString());
    // The owner receives the name as SafeName returns it, which need not be the typed text.
    if (onRename)
        onRename(bucketID_, gated.name);
    return true;
}

QString BucketRow::problemText() const { return problem_->text(); }

// Goes through the real button, so onToggle runs as it does for a mouse click.
void BucketRow::clickTick() { include_->click(); }

bool BucketRow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == name_ && event->type() == QEvent::MouseButtonRelease) {
        beginEditing();
        // The event ends here and does not reach the label.
        return true;
    }
    if (watched == editor_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            // Leaving without a change puts the shown name back.
            closeEditor();
            // Consumed, so that Escape does not also close a dialog around the row.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void BucketRow::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    VKMotion::fadeBackground(this, VK::hover().resolved(VK::isDark(this)));
    VKMotion::lift(icon_, true);
    if (onHover)
        onHover(bucketID_);
}

void BucketRow::leaveEvent(QEvent* event)
{
    // Takes back what enterEvent did and reports none in place of the folder's id.
    QWidget::leaveEvent(event);
    VKMotion::fadeBackground(this, std::nullopt);
    VKMotion::lift(icon_, false);
    if (onHover)
        onHover(std::nullopt);
}
