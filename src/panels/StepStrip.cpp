/*
 * Builds three pills in a row once, then restyles them in place as the run moves on. set() keeps
 * the states and the count, calls paintSteps() when the look may have changed, rewrites the middle
 * pill's text and tooltips, and pops in the current step if the states changed on screen. The
 * lists filled by the constructor run in parallel, so index i is the same step in each. A click on
 * the middle pill goes through eventFilter() and decidePressed() to onDecide.
 */
#include "panels/StepStrip.h"

#include "core/L.h"
#include "design/VKLabel.h"
#include "design/VKMotion.h"
#include "design/VKType.h"
#include "panels/RoundedPanel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>

namespace {

// Gives a null pixmap when the symbol can't be had, which leaves the label blank.
QPixmap symbolPixmap(const QString& name, qreal size, QFont::Weight weight, const QColor& color, qreal ratio)
{
    const auto symbol = VKSymbol::image(name, size, weight);
    return symbol ? symbol->pixmap(color, ratio) : QPixmap();
}

} // namespace

QStringList StepStrip::names()
{
    return {L::t(QStringLiteral("Check"), QStringLiteral("افحص")),
        L::t(QStringLiteral("Decide"), QStringLiteral("قرّر")), L::t(QStringLiteral("Zuro"), QStringLiteral("ترتيب"))};
}

StepStrip::StepStrip(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("stepStrip"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            auto* chevron = new QLabel(this);
            // paintSteps() finds the chevrons by this object name, since no list holds them.
            chevron->setObjectName(QStringLiteral("chevron"));
            chevron->setAlignment(Qt::AlignCenter);
            row->addWidget(chevron, 0, Qt::AlignVCenter);
        }
        auto* pill = new RoundedPanel(13, this);
        pill->setFixedHeight(26);
        auto* inside = new QHBoxLayout(pill);
        inside->setContentsMargins(5, 0, 10, 0);
        inside->setSpacing(6);
        auto* dot = new RoundedPanel(8, pill);
        dot->setFixedSize(16, 16);
        auto* number = new QLabel(L::digits(QString::number(i + 1)), dot);
        number->setFont(VKType::number(11, QFont::DemiBold));
        number->setAlignment(Qt::AlignCenter);
        number->setGeometry(0, 0, 16, 16);
        auto* tick = new QLabel(dot);
        tick->setAlignment(Qt::AlignCenter);
        tick->setGeometry(0, 0, 16, 16);
        auto* name = new VKText(names()[i], VKType::label(), VK::text3(), pill);
        name->setTextFormat(Qt::PlainText);
        inside->addWidget(dot, 0, Qt::AlignVCenter);
        inside->addWidget(name, 0, Qt::AlignVCenter);
        row->addWidget(pill, 0, Qt::AlignVCenter);
        if (i == 1) {
            pill->installEventFilter(this);
            pill->setCursor(Qt::PointingHandCursor);
            pill->setAccessibleName(names()[1]);
        }
        dots_ << dot;
        badges_ << number;
        checks_ << tick;
        labels_ << name;
        pills_ << pill;
    }
    // The symbols are pixmaps drawn in fixed colours, so a change announced by the hub means
    // drawing them anew.
    connect(&VK::Hub::shared(), &VK::Hub::changed, this, [this] { paintSteps(); });
    set({State::now, State::next, State::next}, 0);
}

void StepStrip::set(const std::vector<State>& states, int deciding)
{
    // Compared before states_ is overwritten; the answer also decides about the pop-in below.
    const bool same = states == states_;
    // The chrome sets the steps on every refresh; unchanged pills keep their
    // look, unless the window moved to a screen of another density.
    const bool unchanged = same && deciding == deciding_ && paintedRatio_ == devicePixelRatioF();
    states_ = states;
    deciding_ = deciding;
    if (!unchanged)
        paintSteps();

    const bool waiting = deciding_ >= 1;
    // The number shows only while the middle step is current. With 4 files and {done, now, next}
    // the name is followed by L::dot() and 4; with {now, next, next} it stays plain, but the
    // tooltip is set and a click still works.
    const bool deciding2 = waiting && states_.size() > 1 && states_[1] == State::now;
    labels_[1]->setText(deciding2 ? names()[1] + L::dot() + L::n(deciding_) : names()[1]);
    labels_[1]->setToolTip(waiting ? L::t(QStringLiteral("Check the files that need your say"),
                                         QStringLiteral("افحص الملفات التي تحتاج رأيك"))
                                   : QString());
    pills_[1]->setToolTip(labels_[1]->toolTip());

    // A new count alone changes the text without animation, and a hidden strip takes its states
    // silently.
    if (same || !window() || !isVisible())
        return;
    // Stops at the first current step, so one call pops in at most one pill.
    for (size_t i = 0; i < states_.size() && i < size_t(pills_.size()); ++i)
        if (states_[i] == State::now) {
            ++popIns_;
            // From the pill's leading edge, whichever side the reading starts on.
            VKMotion::popIn(pills_[int(i)], QPointF(layoutDirection() == Qt::RightToLeft ? 1 : 0, 0.5));
            break;
        }
}

void StepStrip::paintSteps()
{
    VK::Drawing drawing(this);
    const qreal ratio = devicePixelRatioF();
    paintedRatio_ = ratio;
    // The chevrons lead from one step to the next in the reading direction.
    const QString chevronSymbol = layoutDirection() == Qt::RightToLeft ? QStringLiteral("chevron.left") : QStringLiteral("chevron.right");
    for (QLabel* chevron : findChildren<QLabel*>(QStringLiteral("chevron")))
        chevron->setPixmap(symbolPixmap(chevronSymbol, 11, QFont::DemiBold, VK::text3(), ratio));
    for (int i = 0; i < pills_.size(); ++i) {
        // A pill without a state of its own is drawn as still to come.
        const State state = i < int(states_.size()) ? states_[size_t(i)] : State::next;
        QPalette numberInk = badges_[i]->palette();
        // Number and tick cover the same 16 by 16 square, so each case sets the visibility of
        // both. Each also sets the pill's fill, as a step can arrive here from any other state.
        switch (state) {
        case State::done:
            badges_[i]->hide();
            checks_[i]->show();
            checks_[i]->setPixmap(symbolPixmap(QStringLiteral("checkmark"), 9, QFont::Bold, VK::ok(), ratio));
            dots_[i]->setFill(VK::ok().withAlpha(0.16));
            labels_[i]->setColor(VK::text2());
            pills_[i]->setFill(std::nullopt);
            break;
        case State::now:
            badges_[i]->show();
            checks_[i]->hide();
            numberInk.setColor(QPalette::WindowText, VK::onAccent());
            dots_[i]->setFill(VK::accent());
            labels_[i]->setColor(VK::accentText());
            pills_[i]->setFill(VK::accentSoft());
            break;
        case State::next:
            badges_[i]->show();
            checks_[i]->hide();
            numberInk.setColor(QPalette::WindowText, VK::text2());
            dots_[i]->setFill(VK::hover());
            labels_[i]->setColor(VK::text3());
            pills_[i]->setFill(std::nullopt);
            break;
        }
        badges_[i]->setPalette(numberInk);
    }
}

bool StepStrip::eventFilter(QObject* watched, QEvent* event)
{
    // value(1) gives null while the list is too short. That matters during construction: the
    // filter is installed before the pill is appended, and setting its cursor already sends it an
    // event.
    if (watched == pills_.value(1) && event->type() == QEvent::MouseButtonRelease) {
        auto* release = static_cast<QMouseEvent*>(event);
        // Letting go outside the pill, or with another button, does nothing, yet the release is
        // still consumed.
        if (release->button() == Qt::LeftButton && pills_[1]->rect().contains(release->position().toPoint()))
            decidePressed();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void StepStrip::decidePressed()
{
    // Calling an empty std::function would throw, so an owner that sets no handler is allowed for
    // here.
    if (deciding_ >= 1 && onDecide)
        onDecide();
}
