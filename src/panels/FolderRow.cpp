/*
 * Builds and animates one folder's row on the home screen. The constructor lays out the parts
 * once; after that scanning(), show() and unavailable() change the detail line, spinner, count and
 * bar as a survey begins and ends. The tick flips chosen_, repaints through paintChosen() and then
 * tells the owner, while removal is left wholly to the owner. Hovering tweens the background under
 * one shared key, which paintEvent reads back.
 */
#include "panels/FolderRow.h"

#include "cloud/ProviderLogo.h"
#include "core/AppConfig.h"
#include "core/Clock.h"
#include "core/L.h"
#include "design/AppAppearance.h"
#include "design/Glass.h"
#include "design/ProgressLine.h"
#include "design/TickView.h"
#include "design/VKLabel.h"
#include "design/VKLayer.h"
#include "design/VKMotion.h"
#include "design/VKOrbLoader.h"
#include "panels/PanelText.h"
#include "planning/FolderSurvey.h"

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <cmath>

namespace {

// The tweens started in enterEvent and leaveEvent and the colour read in paintEvent meet under
// this key, so the three have to use the same one.
const QString fillKey = QStringLiteral("home.rowFill");

// A bare click target that shows only what it holds.
class Target : public QAbstractButton {
public:
    explicit Target(QWidget* parent)
        : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The tick's holder has no icon: it paints nothing itself and shows the TickView placed
        // inside it.
        if (icon().isNull())
            return;
        QPainter p(this);
        const QRect box(QPoint(0, 0), iconSize());
        // Centres the icon by its middle point: a 13 pixel icon in the 18 pixel remove button has
        // its middle at 6 and the button at 8, so it is drawn from 2, 2.
        icon().paint(&p, QRect(rect().center() - box.center(), iconSize()));
    }
};

// A symbol as a plain picture in a label, without ".fill".
QPixmap symbolPixmap(QString name, qreal size, const QColor& color, qreal ratio)
{
    // An unknown symbol gives a null pixmap, which the icon box skips and which leaves a Target
    // without an icon.
    name.remove(QStringLiteral(".fill"));
    if (auto image = VKSymbol::image(name, size))
        return image->pixmap(color, ratio);
    return {};
}

// The folder's symbol in a small rounded box that follows the appearance.
class RowIconBox : public QWidget {
public:
    RowIconBox(QString symbol, std::optional<ProviderLogo> logo, QWidget* parent)
        : QWidget(parent)
        , symbol_(std::move(symbol))
        , logo_(logo)
    {
        setFixedSize(30, 30);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        VK::Drawing drawing(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(VK::line()), 1));
        p.setBrush(QColor(VK::raised()));
        // The half pixel inset puts the one pixel outline on whole pixels instead of blurring it
        // over two.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
        // A provider's logo takes the place of the symbol. Both are centred in the 30 pixel box: 6
        // + 18 + 6 for the logo, 7 + 16 + 7 for the symbol.
        if (logo_) {
            ProviderLogos::draw(p, *logo_, QRectF(6, 6, 18, 18));
            return;
        }
        // Made anew at each paint, so it takes the present text colour and the pixel ratio of the
        // screen the row is on.
        const QPixmap mark = symbolPixmap(symbol_, 16, VK::text2(), devicePixelRatioF());
        if (!mark.isNull())
            p.drawPixmap(QRectF(7, 7, 16, 16), mark, mark.rect());
    }

private:
    QString symbol_;
    std::optional<ProviderLogo> logo_;
};

} // namespace

FolderRow::FolderRow(const MainFolder& folder, bool chosen, bool removable, QWidget* parent)
    : QAbstractButton(parent)
    , folder_(folder)
    , chosen_(chosen)
{
    setMinimumHeight(58);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(L::t(QStringLiteral("Tidy "), QStringLiteral("رتّب ")) + folder.name);
    setToolTip(L::t(QStringLiteral("Open %1 and tidy it"), QStringLiteral("افتح %1 ورتّبه")).arg(folder.name));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 14, 6);
    row->setSpacing(10);

    tickHolder_ = new Target(this);
    tickHolder_->setFixedSize(30, 44);
    const QString tickTip = L::t(QStringLiteral("Tick to have %1 look after this folder"), QStringLiteral("ضع علامة ليعتني %1 بهذا المجلد"))
                                .arg(AppConfig::appName());
    tickHolder_->setToolTip(tickTip);
    tickHolder_->setAccessibleName(tickTip);
    tick_ = new TickView(tickHolder_);
    // The mark is 22 pixels wide in a holder of 30 by 44, leaving 4 at the sides and 11 above and
    // below, so the place to click is larger than the mark.
    tick_->setGeometry(4, 11, 22, 22);
    // Without this the mark would take the press and its holder would never report a click.
    tick_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The holder is a button of its own and keeps its clicks, so ticking doesn't also open the
    // folder.
    connect(tickHolder_, &QAbstractButton::clicked, this, &FolderRow::tickPressed);
    row->addWidget(tickHolder_);

    auto* iconBox = new RowIconBox(folder.symbol, folder.logo, this);
    // The name is English only here, as the folder list has always said it.
    iconBox->setToolTip(folder.logo ? folder.name + QStringLiteral(", a cloud service") : folder.name);
    row->addWidget(iconBox);

    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    auto* name = new VKText(folder.name, VKType::bodyStrong(), VK::text(), this);
    name->setTextFormat(Qt::PlainText);
    // A Latin folder name still lines up on the reading side of an Arabic row.
    alignToReadingSide(name);
    detail_ = new VKText(L::t(QStringLiteral("Waiting to scan"), QStringLiteral("بانتظار الفحص")), VKType::small(), VK::text3(), this);
    detail_->setTextFormat(Qt::PlainText);
    alignToReadingSide(detail_);
    detail_->setWordWrap(true);
    // The text's own width is ignored, so a long survey line wraps inside the column instead of
    // pushing the row wider.
    detail_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    bar_ = new ProgressLine(this);
    bar_->setFixedHeight(4);
    // The bar stands only once a survey came back: before one, no dot marks
    // where a bar would start. Its room stays, so every row keeps its height.
    QSizePolicy barPolicy = bar_->sizePolicy();
    barPolicy.setRetainSizeWhenHidden(true);
    bar_->setSizePolicy(barPolicy);
    bar_->hide();
    column->addWidget(name);
    column->addWidget(detail_);
    column->addWidget(bar_);
    row->addLayout(column, 1);

    working_ = new VKOrbLoader(16, VKOrbLoader::Mode::spin, this);
    working_->setFixedSize(16, 16);
    working_->hide();
    row->addWidget(working_);

    count_ = new VKText(QString(), VKType::number(13, QFont::DemiBold), VK::text(), this);
    count_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Room for four digits whatever the count, so every row's bar starts at one edge.
    count_->setMinimumWidth(int(std::ceil(QFontMetricsF(count_->font()).horizontalAdvance(QStringLiteral("8888")))));
    row->addWidget(count_);

    if (removable) {
        remove_ = new Target(this);
        remove_->setFixedSize(18, 18);
        remove_->setIcon(QIcon(symbolPixmap(QStringLiteral("xmark.circle"), 13, VK::text3(), devicePixelRatioF())));
        remove_->setAccessibleName(L::t(QStringLiteral("Remove"), QStringLiteral("إزالة")));
        remove_->setToolTip(L::t(QStringLiteral("Take this folder off the list. Nothing in it changes."),
            QStringLiteral("أزل هذا المجلد من القائمة. لن يتغير شيء بداخله.")));
        connect(remove_, &QAbstractButton::clicked, this, &FolderRow::removePressed);
        remove_->setIconSize(QSize(13, 13));
        row->addWidget(remove_);
    } else {
        auto* chevron = new QLabel(this);
        // Points towards the reading direction's end: either the row or the application running
        // right to left turns it to the left.
        const bool rtl = layoutDirection() == Qt::RightToLeft || QGuiApplication::layoutDirection() == Qt::RightToLeft;
        chevron->setPixmap(symbolPixmap(rtl ? QStringLiteral("chevron.left") : QStringLiteral("chevron.right"), 13, VK::text3(),
            devicePixelRatioF()));
        // Lets a click on the chevron reach the row beneath it.
        chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(chevron);
    }
    // Inside a button a label would take the button's text colour, not its own.
    for (VKText* label : findChildren<VKText*>())
        label->setForegroundRole(QPalette::WindowText);
    bar_->setValue(0);
    // Comes last because it writes to the tick and the detail line, and because an unticked row
    // replaces the "Waiting to scan" set above.
    paintChosen();
    connect(&VK::Hub::shared(), &VK::Hub::changed, this, qOverload<>(&QWidget::update));
}

// Brings tick and opacity in line with chosen_. Only the unticked state has a detail text here;
// for a ticked row the line belongs to scanning(), show() and unavailable().
void FolderRow::paintChosen()
{
    tick_->setOn(chosen_);
    tick_->setColor(VK::accent());
    VKLayer* layer = VKLayer::of(this);
    layer->alpha = chosen_ ? 1.0 : 0.55;
    // The opacity is a plain field, so the layer has to be told after it is written.
    layer->changed();
    if (!chosen_) {
        detail_->setText(L::t(QStringLiteral("Not looked after. Tick to include it."), QStringLiteral("لا يُعتنى به. ضع علامة لتضمينه.")));
        detail_->setColor(VK::text3());
    }
}

void FolderRow::show(const FolderSurvey& survey)
{
    working_->hide();
    count_->setText(L::n(survey.files));
    QString text = survey.summary();
    if (survey.unclearNames >= 1)
        text += L::dot()
            + L::t(QStringLiteral("%1 unclear names").arg(survey.unclearNames),
                L::count(survey.unclearNames, {}, {}, QStringLiteral("اسم غير واضح"), QStringLiteral("اسمان غير واضحين"),
                    QStringLiteral("أسماء غير واضحة"), QStringLiteral("اسمًا غير واضح")));
    detail_->setText(text);
    detail_->setColor(VK::text2());
    // Even a tidy folder keeps a short stub: the row's bar says it was looked at.
    bar_->show();
    // The bar fills in proportion up to 120 files and stays full beyond: 30 files give 0.25, 300
    // give 1, and 2 files would give about 0.017 but are raised to 0.04.
    const double target = std::max(std::min(survey.files / 120.0, 1.0), 0.04);
    // Grows the bar from empty in 21 steps, 30 ms apart, over 600 ms. With a target of 0.25 it
    // stands at 0.125 after 300 ms (k = 10).
    for (int k = 0; k <= 20; ++k)
        Clock::shared().after(qint64(k * 30), this, [this, k, target] { bar_->setValue(target * k / 20.0); });
}

// Leaves the count and bar of an earlier survey standing until show() brings new ones.
void FolderRow::scanning()
{
    detail_->setText(L::t(QStringLiteral("Scanning…"), QStringLiteral("جارٍ الفحص…")));
    detail_->setColor(VK::accentText());
    working_->show();
}

// Count and bar are left as they were, so a folder that was never surveyed still shows no bar.
void FolderRow::unavailable()
{
    detail_->setText(L::t(QStringLiteral("Click to allow and tidy"), QStringLiteral("انقر للسماح والترتيب")));
    detail_->setColor(VK::text3());
    working_->hide();
}

void FolderRow::tickPressed()
{
    chosen_ = !chosen_;
    paintChosen();
    VKMotion::scale(tick_, 1.2);
    // The row, and the tick with it, may be gone before the 150 ms are over, as when the home
    // screen is rebuilt.
    const QPointer<TickView> tick(tick_);
    Clock::shared().after(150, this, [tick] {
        if (tick)
            VKMotion::scale(tick, 1);
    });
    // Told last, so the owner finds the row already in its new state and may change the detail
    // line, for instance by starting a scan.
    if (onTick)
        onTick(chosen_);
}

// The owner's answer may be to rebuild the list this row is in, so nothing of the row is touched
// after the call.
void FolderRow::removePressed()
{
    if (onRemove)
        onRemove();
}

QString FolderRow::detailText() const { return detail_->text(); }
QString FolderRow::countText() const { return count_->text(); }
double FolderRow::barValue() const { return bar_->value(); }
// Asks whether the bar itself was hidden, not whether it is visible, so the answer holds even
// while the row is off screen. isWorking() does the same.
bool FolderRow::barShown() const { return !bar_->isHidden(); }
bool FolderRow::isWorking() const { return !working_->isHidden(); }
double FolderRow::rowAlpha() const { return VKLayer::of(const_cast<FolderRow*>(this))->alpha; }

void FolderRow::paintEvent(QPaintEvent*)
{
    VK::Drawing drawing(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor rest = VK::panel();
    // The colour passed in is where the row rests for its present hover state; a tween under
    // fillKey can show one between.
    const QColor fill = VKLayer::presentedColor(this, fillKey, hovered_ ? Glass::solid(VK::text(), 0.05, rest) : rest);
    p.setPen(QPen(QColor(hovered_ ? VK::line2() : VK::line()), 1));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

void FolderRow::enterEvent(QEnterEvent* event)
{
    // Set before update(), since paintEvent picks outline and fill by it. The tween runs from the
    // resting colour to the very one paintEvent uses while hovered, so there is no jump at its
    // end.
    hovered_ = true;
    const QColor rest = VK::panel();
    VKLayer::tweenColor(this, fillKey, rest, Glass::solid(VK::text(), 0.05, rest), VKMotion::quick);
    VKMotion::scale(this, 1.01);
    update();
    QAbstractButton::enterEvent(event);
}

// The mirror of enterEvent; the two colours have to stay the same in both.
void FolderRow::leaveEvent(QEvent* event)
{
    hovered_ = false;
    const QColor rest = VK::panel();
    VKLayer::tweenColor(this, fillKey, Glass::solid(VK::text(), 0.05, rest), rest, VKMotion::quick);
    VKMotion::scale(this, 1);
    update();
    QAbstractButton::leaveEvent(event);
}
