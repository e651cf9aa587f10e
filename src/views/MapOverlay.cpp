/*
 * Lays out the score, the finds and the saved time on a glass panel and animates the two numbers.
 * A score goes from setScore() through countTick() to land(), a saved time from showSaved()
 * through savedTick(). Both chains reschedule themselves and carry a run number; a tick whose
 * number is out of date stops, so a new value or reset() ends the old count without cancelling
 * timers. Adding a find, and starting or clearing the saved time, goes through refreshSections(),
 * which hides empty sections and fits the glass. Once a score has landed, working() leaves the
 * words alone until reset().
 */
#include "views/MapOverlay.h"

#include "core/Clock.h"
#include "core/L.h"
#include "design/VK.h"
#include "design/VKCard.h"
#include "design/VKMotion.h"
#include "design/VKOrbLoader.h"
#include "design/VKScoreRing.h"
#include "design/VKLabel.h"
#include "design/VKType.h"
#include "moves/Savings.h"
#include "planning/TidyScore.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <cmath>

namespace {

// A plain-text label whose colour follows the appearance.
QLabel* plainLabel(const QString& text, const QFont& font, const VKColor& color)
{
    auto* label = new VKText(text, font, color);
    // Names with angle brackets or other markup characters are shown as typed, not read as rich
    // text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* overline(const QString& text)
{
    const VKType::Styled styled = VKType::overlineText(text, VK::text3());
    QFont font = styled.font;
    font.setLetterSpacing(QFont::AbsoluteSpacing, styled.kern);
    return plainLabel(styled.text, font, VK::text3());
}

// Cubic ease in and out.
double easeInOut(double t) { return t < 0.5 ? 4 * t * t * t : 1 - std::pow(2 - 2 * t, 3) / 2; }

} // namespace

MapOverlay::MapOverlay(QWidget* parent)
    : QWidget(parent)
    , glass_(new VKGlassView(VKRadius::card, true, this))
    , ring_(new VKScoreRing)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedWidth(panelWidth);
    // The map under it is a picture laid out left to right in every language;
    // the panel is text, and reads the way the interface does.
    setLayoutDirection(QGuiApplication::layoutDirection());

    word_ = plainLabel(QString(), VKType::display(QString(), 22), VK::text());
    word_->setWordWrap(true);
    word_->setFixedWidth(152);
    setWord(L::t(QStringLiteral("Looking…"), QStringLiteral("يبحث…")));
    ring_->setFixedSize(58, 58);

    auto* scoreColumn = new QVBoxLayout;
    scoreColumn->setSpacing(2);
    scoreColumn->addWidget(overline(L::t(QStringLiteral("Organising score"), QStringLiteral("نتيجة الترتيب"))));
    scoreColumn->addWidget(word_);
    auto* scoreRow = new QHBoxLayout;
    scoreRow->setSpacing(12);
    scoreRow->addWidget(ring_, 0, Qt::AlignVCenter);
    scoreRow->addLayout(scoreColumn);

    foundTitle_ = overline(L::t(QStringLiteral("What it found"), QStringLiteral("ما وجده")));
    foundList_ = new QWidget;
    foundLayout_ = new QVBoxLayout(foundList_);
    foundLayout_->setContentsMargins(0, 0, 0, 0);
    foundLayout_->setSpacing(6);
    foundLayout_->setAlignment(Qt::AlignLeading);
    savedTitle_ = overline(L::t(QStringLiteral("Time saved"), QStringLiteral("وقت موفَّر")));
    saved_ = plainLabel(QString(), VKType::number(24, QFont::DemiBold), VK::text());

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(14, 14, 14, 14);
    stack->setSpacing(8);
    stack->addLayout(scoreRow);
    // The layout's own spacing of 8 is added to this 6, which makes a gap of 14 between sections.
    stack->addSpacing(14 - 8);
    stack->addWidget(foundTitle_);
    stack->addWidget(foundList_);
    stack->addSpacing(14 - 8);
    stack->addWidget(savedTitle_);
    stack->addWidget(saved_);
    stack->setSizeConstraint(QLayout::SetFixedSize);
    refreshSections();
}

void MapOverlay::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    glass_->setGeometry(rect());
}

void MapOverlay::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Colours resolve for the appearance of the window the overlay ended up in.
    for (VKText* text : findChildren<VKText*>())
        text->setColor(text->color());
}

QString MapOverlay::word() const { return word_->text(); }
// isHidden() reports the widget's own flag, so these answers hold even while the panel or its
// window is off screen.
bool MapOverlay::spinnerShown() const { return spinner_ && !spinner_->isHidden(); }
bool MapOverlay::foundShown() const { return !foundList_->isHidden(); }
QString MapOverlay::saved() const { return saved_->text(); }
bool MapOverlay::savedShown() const { return !saved_->isHidden(); }

QStringList MapOverlay::found() const
{
    QStringList texts;
    for (int i = 0; i < foundLayout_->count(); ++i)
        if (QWidget* chip = foundLayout_->itemAt(i)->widget())
            texts << chip->property("chipText").toString();
    return texts;
}

void MapOverlay::setWord(const QString& text)
{
    // The font is chosen from the text itself, so it is set again with every new word.
    word_->setFont(VKType::display(text, 22));
    word_->setText(text);
}

void MapOverlay::refreshSections()
{
    const bool anyFound = foundLayout_->count() > 0;
    foundTitle_->setHidden(!anyFound);
    foundList_->setHidden(!anyFound);
    const bool anySaved = !saved_->text().isEmpty();
    savedTitle_->setHidden(!anySaved);
    saved_->setHidden(!anySaved);
    // Hiding a widget only posts a layout request; activating the layout now gives the panel its
    // new size before the glass, which is in no layout, is fitted to it.
    if (layout())
        layout()->activate();
    glass_->setGeometry(rect());
}

void MapOverlay::working(const std::optional<QString>& text)
{
    if (!spinner_) {
        spinner_ = new VKOrbLoader(22, VKOrbLoader::Mode::spin, ring_);
        spinner_->move((ring_->width() - 22) / 2, (ring_->height() - 22) / 2);
        spinner_->hide();
    }
    if (text && !shown_) {
        // During a first count-up heading_ is set and shown_ is not: the spinner stays away and
        // the counted words are not overwritten.
        spinner_->setHidden(heading_.has_value());
        if (!heading_)
            setWord(*text);
        return;
    }
    spinner_->hide();
}

void MapOverlay::reset()
{
    // Ticks already scheduled still fire; the raised run numbers make them return before they
    // touch the cleared panel.
    ++counterRun_;
    ++savedRun_;
    counterLive_ = false;
    shown_.reset();
    showing_.reset();
    heading_.reset();
    ring_->setScore(std::nullopt);
    setWord(L::t(QStringLiteral("Looking…"), QStringLiteral("يبحث…")));
    while (QLayoutItem* item = foundLayout_->takeAt(0)) {
        // takeAt() hands over the layout item only, and deleting it leaves its widget alive, so
        // both are deleted.
        delete item->widget();
        delete item;
    }
    saved_->clear();
    refreshSections();
}

void MapOverlay::setScore(int score)
{
    // A repeat of the target already being counted to lets that count run on instead of restarting
    // its easing.
    if (heading_ == score && counterLive_)
        return;
    const int run = ++counterRun_;
    counterLive_ = false;
    heading_ = score;
    // A count interrupted midway goes on from the number on display, so the ring does not jump;
    // with no score yet it starts from 0.
    const int start = showing_.value_or(shown_.value_or(0));
    if (start == score || VKMotion::isStill() || !window()->isVisible()) {
        land(score);
        return;
    }
    // Each point takes 0.03 s within limits: 10 points would give 0.3 s and take 0.5, 40 take 1.2,
    // and 60 or more take 1.8.
    const double duration = std::clamp(std::abs(score - start) * 0.03, 0.5, 1.8);
    counterLive_ = true;
    const qint64 startMs = Clock::shared().elapsedMs();
    Clock::shared().after(16, this, [this, run, start, score, startMs, duration] { countTick(run, start, score, startMs, duration); });
}

void MapOverlay::countTick(int run, int from, int to, qint64 startMs, double duration)
{
    if (run != counterRun_)
        return;
    // Progress comes from elapsed time, so late ticks skip values rather than lengthen the count.
    // From 20 to 80, a quarter of the way through, easing gives 0.0625 and the value is 20 +
    // round(3.75) = 24.
    const double t = std::min(1.0, (Clock::shared().elapsedMs() - startMs) / 1000.0 / duration);
    const int value = from + int(std::round(easeInOut(t) * (to - from)));
    ring_->setScore(value);
    showing_ = value;
    setWord(TidyScore::words(value));
    if (t >= 1) {
        counterLive_ = false;
        land(to);
        return;
    }
    Clock::shared().after(16, this, [this, run, from, to, startMs, duration] { countTick(run, from, to, startMs, duration); });
}

void MapOverlay::land(int score)
{
    if (spinner_)
        spinner_->hide();
    // shown_ marks a finished score, which keeps working() from replacing the words; clearing
    // heading_ below ends counting().
    shown_ = showing_ = score;
    heading_.reset();
    ring_->setScore(score);
    setWord(TidyScore::words(score));
}

QWidget* MapOverlay::chip(const QString& text, const QColor& color)
{
    (void)color; // every found chip wears the accent
    auto* chip = new VKCard(13);
    chip->setProperty("chipText", text);
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(10, 5, 12, 5);
    row->setSpacing(7);
    auto* dot = new QWidget;
    dot->setFixedSize(7, 7);
    dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(QColor(VK::accent()).name()));
    auto* label = plainLabel(text, VKType::label(), VK::text());
    label->setWordWrap(true);
    // A short find stays on one line; a long one wraps at the chip's widest.
    label->setMinimumWidth(std::min(186, QFontMetrics(label->font()).horizontalAdvance(text) + 2));
    label->setMaximumWidth(186);
    row->addWidget(dot, 0, Qt::AlignVCenter);
    row->addWidget(label, 1);
    chip->setMinimumHeight(26);
    // The widest label fills the chip exactly: 10 + 7 + 7 + 186 + 12 = 222.
    chip->setMaximumWidth(222);
    return chip;
}

QPointF MapOverlay::nextFoundCentre(double chipWidth)
{
    if (layout())
        layout()->activate();
    const double x = chipWidth / 2 + 14;
    if (foundLayout_->count() == 0 || foundList_->isHidden())
        return {x, height() + 49.0};
    // bottom() is the last row inside the list, hence the 1; then come the list's spacing of 6 and
    // half of a chip's minimum height of 26.
    return {x, foundList_->geometry().bottom() + 1 + 6.0 + 13};
}

void MapOverlay::addFound(const QString& text, const QColor& color)
{
    while (foundLayout_->count() >= maxFound) {
        QLayoutItem* item = foundLayout_->takeAt(0);
        delete item->widget();
        delete item;
    }
    QWidget* made = chip(text, color);
    foundLayout_->addWidget(made, 0, Qt::AlignLeading);
    refreshSections();
    if (!VKMotion::isStill())
        VKMotion::fade(made, 1.0);
}

void MapOverlay::showSaved(std::optional<double> seconds)
{
    const int run = ++savedRun_;
    if (!seconds || *seconds <= 0) {
        saved_->clear();
        refreshSections();
        return;
    }
    // Set before refreshSections(), which shows the section only for a text that is not empty.
    saved_->setText(Savings::time(0));
    refreshSections();
    if (VKMotion::isStill()) {
        saved_->setText(Savings::time(*seconds));
        return;
    }
    const qint64 startMs = Clock::shared().elapsedMs();
    Clock::shared().after(33, this, [this, run, s = *seconds, startMs] { savedTick(run, s, startMs); });
}

void MapOverlay::savedTick(int run, double seconds, qint64 startMs)
{
    if (run != savedRun_)
        return;
    const double t = std::min((Clock::shared().elapsedMs() - startMs) / 2200.0, 1.0);
    if (t >= 1) {
        saved_->setText(Savings::time(seconds));
        return;
    }
    const double eased = 1 - std::pow(1 - t, 3);
    // Ticks before the last show whole minutes: for 600 s, half way through, 1 - 0.5 cubed = 0.875
    // gives 525 s, which rounds to 540.
    saved_->setText(Savings::time(std::round(seconds * eased / 60) * 60));
    Clock::shared().after(33, this, [this, run, seconds, startMs] { savedTick(run, seconds, startMs); });
}
