/*
 * Runs the question dialog. The widgets are built once and refilled for each step: next() advances
 * run_, then show() turns the step into a card, fills the labels and pills from it and plays its
 * scene. An answer goes through QuestionAnswers, the plan it returns is stored in run_, and next()
 * runs again until no step is left and finish() hands the plan over. The finished_ and changing_
 * flags guard the answer handlers, and fadeGeneration_ retires fades that have been overtaken.
 */
#include "sheets/QuestionsSheet.h"

#include "planning/Remembered.h"

#include "core/Clock.h"
#include "core/L.h"
#include "design/VKSheet.h"
#include "design/Glass.h"
#include "design/VK.h"
#include "design/ReturnKey.h"
#include "design/VKButton.h"
#include "design/VKLabel.h"
#include "design/VKMotion.h"
#include "design/VKType.h"
#include "sheets/ChoicePill.h"
#include "sheets/QuestionAnswers.h"
#include "sheets/QuestionStage.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>
#include <cmath>

namespace {

// The room inside the sheet: its width of 640 less the side margins of 30 each leaves 580. A
// change to one of these needs the others changed too.
constexpr int stackWidth = 580;
// The widest a row of pills may grow before placePill() starts another.
constexpr int pillRowWidth = 540;
// Bounds answerAll(), because a Yes that asks for a name or stays put does not advance the run.
constexpr int mostRounds = 60;

// Empty until setAsks() is called, and asks() reads empty as true. Being local to the function,
// the value is created on first use, whatever the order of static initialisation.
std::optional<bool>& asksOverride()
{
    static std::optional<bool> value;
    return value;
}

// One progress mark, 6 high with corners of radius 3, so a width of 6 gives a circle and the
// current question's width of 20 gives a capsule.
class Dot : public QWidget {
public:
    Dot(int width, const VKColor& color, QWidget* parent)
        : QWidget(parent)
        , color_(color)
    {
        setFixedSize(width, 6);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        VK::Drawing drawing(this);
        painter.setPen(Qt::NoPen);
        // Resolved at each paint; the dot keeps the VKColor itself rather than a colour fixed at
        // construction.
        painter.setBrush(color_.resolved());
        painter.drawRoundedRect(rect(), 3, 3);
    }

private:
    VKColor color_;
};

} // namespace

// build() has to come before next(), since next() leads to show(), which writes to the widgets
// build() creates. The first question is therefore in place before the sheet is opened.
QuestionsSheet::QuestionsSheet(VizeVuzi plan, std::vector<DariVado> items, QStringList folders, bool foldersCanMerge,
                               Remembered& remembered, Done onDone, QWidget* parent)
    : QDialog(parent)
    , run_(std::move(plan), std::move(items), std::move(folders), foldersCanMerge, remembered)
    , onDone_(std::move(onDone))
{
    VKSheet::dress(this, L::t(QStringLiteral("Questions"), QStringLiteral("أسئلة")));
    build();
    next();
}

QuestionsSheet* QuestionsSheet::open(QWidget* parent, VizeVuzi plan, std::vector<DariVado> items, QStringList folders,
                                     bool foldersCanMerge, Remembered& remembered, Done onDone)
{
    auto* sheet = new QuestionsSheet(std::move(plan), std::move(items), std::move(folders), foldersCanMerge, remembered,
                                     std::move(onDone), parent ? parent->window() : nullptr);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // Qualified because the static open() of this class hides the one in QDialog.
    sheet->QDialog::open();
    return sheet;
}

void QuestionsSheet::setThumbnails(Thumbnails* thumbnails) { stage_->setThumbnails(thumbnails); }

bool QuestionsSheet::asks()
{
    return asksOverride().value_or(true);
}

void QuestionsSheet::setAsks(bool asks) { asksOverride() = asks; }

bool QuestionsSheet::hasQuestions(const VizeVuzi& plan, const std::vector<DariVado>& items, const QStringList& folders,
                                  bool foldersCanMerge, const Remembered& remembered)
{
    return QuestionRun::hasQuestions(plan, items, folders, foldersCanMerge, remembered);
}

// Creates the widgets and layouts the other methods use without null checks, so it runs once,
// before them. Texts that depend on the question start empty and are filled by show().
void QuestionsSheet::build()
{

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(30, 26, 30, 24);
    // The spacers written as a difference from 8 count on this spacing. Qt puts the 8 into a gap
    // once, even across a spacer, so `22 - 8` adds 14 and the gap comes to 22.
    stack->setSpacing(8);

    dots_ = new QHBoxLayout;
    dots_->setSpacing(6);
    dots_->setAlignment(Qt::AlignHCenter);
    stack->addLayout(dots_);
    stack->addSpacing(4 - 8);

    stage_ = new QuestionStage(this);
    // One fixed size for all scenes, so the words below do not jump when the next question plays a
    // different one.
    stage_->setFixedSize(stackWidth, 112);
    stack->addWidget(stage_, 0, Qt::AlignHCenter);
    stack->addSpacing(6 - 8);

    // Dots, stage and buttons stay outside this widget, so they keep full opacity while the words
    // fade.
    words_ = new QWidget(this);
    auto* wordsLayout = new QVBoxLayout(words_);
    wordsLayout->setContentsMargins(0, 0, 0, 0);
    wordsLayout->setSpacing(8);
    heading_ = VKLabel(QString(), VKType::display(QString(), 30), VK::text(), 0, stackWidth);
    heading_->setAlignment(Qt::AlignHCenter);
    // Plain text shows characters such as < and & as they are, instead of letting Qt read them as
    // markup.
    heading_->setTextFormat(Qt::PlainText);
    detail_ = VKLabel(QString(), VKType::body(), VK::text2(), 0, stackWidth - 40);
    detail_->setAlignment(Qt::AlignHCenter);
    detail_->setTextFormat(Qt::PlainText);
    detail_->setFixedWidth(stackWidth - 40);
    wordsLayout->addWidget(heading_);
    wordsLayout->addWidget(detail_, 0, Qt::AlignHCenter);
    wordsLayout->addSpacing(16 - 8);

    content_ = new QWidget(words_);
    auto* contentLayout = new QVBoxLayout(content_);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(12);
    pillBox_ = new QWidget(content_);
    pillRows_ = new QVBoxLayout(pillBox_);
    pillRows_->setContentsMargins(0, 0, 0, 0);
    pillRows_->setSpacing(8);
    contentLayout->addWidget(pillBox_, 0, Qt::AlignHCenter);
    otherName_ = new QLineEdit(content_);
    otherName_->setPlaceholderText(L::t(QStringLiteral("Type a name"), QStringLiteral("اكتب اسمًا")));
    otherName_->setFont(VKType::body());
    otherName_->setAlignment(Qt::AlignHCenter);
    otherName_->setFixedWidth(240);
    otherName_->setAccessibleName(otherName_->placeholderText());
    // Takes no room until a Yes or a pressed pill calls for a typed name.
    otherName_->hide();
    connect(otherName_, &QLineEdit::returnPressed, this, &QuestionsSheet::yesPressed);
    contentLayout->addWidget(otherName_, 0, Qt::AlignHCenter);
    note_ = VKLabel(QString(), VKType::small(), VK::text3(), 0, stackWidth - 40);
    note_->setAlignment(Qt::AlignHCenter);
    note_->setTextFormat(Qt::PlainText);
    note_->setMaximumWidth(stackWidth - 40);
    contentLayout->addWidget(note_, 0, Qt::AlignHCenter);
    wordsLayout->addWidget(content_);
    stack->addWidget(words_);
    stack->addSpacing(22 - 8);

    // Kept in a field because gapAboveButtons() measures up from its top edge.
    auto* buttons = buttonRow_ = new QHBoxLayout;
    buttons->setSpacing(10);
    skipAll_ = new VKButton(L::t(QStringLiteral("Skip all"), QStringLiteral("تخطَّ الكل")), VKButton::Kind::quiet,
                            VKButton::Size::regular, {}, this);
    skipAll_->setToolTip(L::t(QStringLiteral("Skip every question and keep the suggested folders"),
                              QStringLiteral("تخطَّ كل الأسئلة وأبقِ المجلدات المقترحة")));
    skipAll_->setAccessibleName(skipAll_->text());
    no_ = new GlassButton(QString(), false, this);
    no_->setMinimumWidth(130);
    yes_ = new GlassButton(QString(), true, this);
    yes_->setMinimumWidth(150);
    ReturnKey::mark(yes_);
    connect(skipAll_, &VKButton::clicked, this, &QuestionsSheet::skipAll);
    connect(no_, &VKButton::clicked, this, &QuestionsSheet::noPressed);
    connect(yes_, &VKButton::clicked, this, &QuestionsSheet::yesPressed);
    buttons->addWidget(skipAll_);
    buttons->addStretch(1);
    buttons->addWidget(no_);
    buttons->addWidget(yes_);
    stack->addLayout(buttons);
    // Spare height collects below the buttons instead of spreading between the parts above.
    stack->addStretch(1);
    // `width` here is the class constant 640, which hides QWidget::width().
    setFixedWidth(width);
}

QString QuestionsSheet::heading() const { return heading_->text(); }
QString QuestionsSheet::detail() const { return detail_->text(); }
QString QuestionsSheet::note() const { return note_->text(); }
int QuestionsSheet::dotCount() const { return dots_->count(); }

// Tries the candidates from the lowest on the sheet upwards and measures from the first one that
// is shown and has height. With none of them left the result is 0.
int QuestionsSheet::gapAboveButtons() const
{
    // Positions may be stale after a show or hide, so the layout is brought up to date before
    // anything is measured.
    layout()->activate();
    for (const QWidget* view : {static_cast<QWidget*>(content_), static_cast<QWidget*>(detail_), static_cast<QWidget*>(heading_),
                                static_cast<QWidget*>(stage_)}) {
        if (view->isHidden() || view->height() == 0)
            continue;
        // content_ sits inside words_, so its bottom edge must be mapped into the sheet's
        // coordinates to compare with the button row.
        const int bottom = view->mapTo(this, QPoint(0, view->height())).y();
        return buttonRow_->geometry().top() - bottom;
    }
    return 0;
}

// Moves the run on and ends the sheet when there is no further step. answered() already counts the
// question about to be shown, so it is 1 for the first, which appears without a fade. The fade is
// also left out during answerAll() and when motion is still.
void QuestionsSheet::next()
{
    if (!run_.next()) {
        finish();
        return;
    }
    if (!instant_ && !VKMotion::isStill() && run_.answered() > 1)
        transition();
    else
        show(*run_.step());
}

// Drives the opacity of `view` from `from` to `to` with timer ticks about 16 ms apart, then calls
// `done`. One counter serves the whole sheet, so starting a fade retires the one before it, and a
// retired fade never calls its `done`.
void QuestionsSheet::fade(QWidget* view, qreal from, qreal to, qint64 ms, const QEasingCurve& pace, std::function<void()> done)
{
    // The effect is installed only while the fade runs.
    auto* effect = new QGraphicsOpacityEffect(view);
    effect->setOpacity(from);
    view->setGraphicsEffect(effect);
    const qint64 start = Clock::shared().elapsedMs();
    const int generation = ++fadeGeneration_;
    QPointer<QuestionsSheet> sheet(this);
    QPointer<QWidget> target(view);
    // The step schedules itself again and outlives this call. It captures by value, which copies
    // `pace` and `done`, because the caller's curve may be a temporary that is gone by the first
    // tick.
    auto step = std::make_shared<std::function<void()>>();
    *step = [=, this] {
        // The sheet is tested first, since reading fadeGeneration_ is valid only while it exists.
        if (!sheet || !target || generation != fadeGeneration_)
            return;
        // Progress follows elapsed time, not the number of ticks, so a late tick catches up. In a
        // 180 ms fade, 90 ms gives 0.5, and the clamp makes the last tick land exactly on `to`.
        const qreal t = std::clamp(qreal(Clock::shared().elapsedMs() - start) / qreal(ms), 0.0, 1.0);
        if (auto* opacity = qobject_cast<QGraphicsOpacityEffect*>(target->graphicsEffect()))
            opacity->setOpacity(from + (to - from) * pace.valueForProgress(t));
        if (t < 1) {
            Clock::shared().after(16, this, *step);
            return;
        }
        // The effect goes before `done` runs, because `done` may start another fade on the same
        // view, and clearing afterwards would remove that fade's new effect.
        target->setGraphicsEffect(nullptr);
        if (done)
            done();
    };
    Clock::shared().after(16, this, *step);
}

// Fades the old words out over 180 ms, swaps in the new step while they are invisible, then fades
// in over 320 ms. Answers are taken again as soon as the fade-in starts; one given then begins a
// new transition, which retires the fade still running.
void QuestionsSheet::transition()
{
    // From here until the next question is on screen no answer is taken: a
    // press during the fade would apply this question's pills to the next one.
    changing_ = true;
    // Rises steeply at first and then settles, so the new words are readable early in the 320 ms.
    static const QEasingCurve fadeIn = [] {
        QEasingCurve curve(QEasingCurve::BezierSpline);
        curve.addCubicBezierSegment(QPointF(0.2, 0.9), QPointF(0.3, 1.0), QPointF(1, 1));
        return curve;
    }();
    fade(words_, 1, 0, 180, QEasingCurve(QEasingCurve::InOutQuad), [this] {
        show(*run_.step());
        changing_ = false;
        fade(words_, 0, 1, 320, fadeIn, {});
    });
}

// Rebuilds the row for each question, so the number of dots follows run_.expected(). On the second
// question answered() is 2 and `current` is 1: dot 0 gets the soft accent, dot 1 is wide and
// accented, and later dots are plain.
void QuestionsSheet::fillDots()
{
    // takeAt() hands over the layout item but does not delete its widget, so both are deleted
    // here.
    while (QLayoutItem* item = dots_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const int current = run_.answered() - 1;
    for (int i = 0; i < run_.expected(); ++i) {
        const VKColor& color = i == current ? VK::accent() : i < current ? VK::accentSoft() : VK::line2();
        dots_->addWidget(new Dot(i == current ? 20 : 6, color, this));
    }
}

// Fills rows from the top, looking only at the last one. A row 400 wide takes a pill of 132, since
// 400 + 8 + 132 is 540, while a pill of 133 starts a new row. A pill wider than the limit still
// gets a row of its own.
void QuestionsSheet::placePill(ChoicePill* pill)
{
    const int width = pill->sizeHint().width();
    auto* last = pillRows_->count() > 0 ? qobject_cast<QWidget*>(pillRows_->itemAt(pillRows_->count() - 1)->widget())
                                        : nullptr;
    if (last) {
        // The cast holds because the rows in pillRows_ are made below, each with a QHBoxLayout.
        auto* row = static_cast<QHBoxLayout*>(last->layout());
        if (last->sizeHint().width() + row->spacing() + width <= pillRowWidth) {
            row->addWidget(pill);
            return;
        }
    }
    auto* rowWidget = new QWidget(pillBox_);
    auto* row = new QHBoxLayout(rowWidget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(pill);
    pillRows_->addWidget(rowWidget, 0, Qt::AlignHCenter);
}

// Resets whatever the previous question left behind and fills the sheet from the new step. It can
// safely run again for the same step, as answerAll() does; the pills then return to the card's own
// selection.
void QuestionsSheet::show(const SmartQuestions::Step& step)
{
    fillDots();
    // Cleared before the rows are deleted: each row widget owns its pills, so these pointers would
    // dangle afterwards.
    pills_.clear();
    while (QLayoutItem* item = pillRows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    otherName_->hide();
    otherName_->clear();
    // A pill pressed in the previous question may have left Yes disabled.
    yes_->setEnabled(true);

    QHash<QUuid, DariVado> files;
    for (const DariVado& item : run_.items())
        files.insert(item.id, item);
    const QuestionCard card = QuestionCard::make(step, run_.plan(), files, run_.foldersCanMerge());
    heading_->setFont(VKType::display(card.heading, 30));
    heading_->setText(card.heading);
    detail_->setText(card.detail);
    note_->setText(card.note);
    no_->setLabel(card.no);
    no_->setAccessibleName(card.no);
    yes_->setLabel(card.yes);
    yes_->setAccessibleName(card.yes);
    // Entry i describes pills_[i]. The loop below keeps the two lists in the same order, and
    // pillPressed() relies on it.
    pillModel_ = card.pills;
    for (const QuestionPill& model : card.pills) {
        auto* pill = new ChoicePill(model.title, model.note, model.toggles, pillBox_);
        pill->setToolTip(model.tooltip);
        pill->setOn(model.selected);
        pill->setObjectName(model.identifier);
        connect(pill, &ChoicePill::clicked, this, [this, pill] { pillPressed(pill); });
        pills_.push_back(pill);
        placePill(pill);
    }
    switch (card.scene.kind) {
    case QuestionScene::Kind::merge: stage_->playMerge(card.scene.names, card.scene.folder); break;
    case QuestionScene::Kind::join: stage_->playJoin(card.scene.items, card.scene.folder); break;
    case QuestionScene::Kind::split: stage_->playSplit(card.scene.folder, card.scene.names); break;
    case QuestionScene::Kind::names: stage_->playNames(card.scene.from, card.scene.to); break;
    }
    pillBox_->setVisible(!pills_.empty());
    note_->setVisible(!card.note.isEmpty());
    // Comes last because hidden parts take no room in the layout, so the visibility must be
    // settled before measuring.
    fitHeight();
}

// Fixes the sheet's height to what the layout needs at width 640, up to the cap for the screen.
// Whatever shows or hides part of the content must call this afterwards.
void QuestionsSheet::fitHeight()
{
    layout()->activate();
    // totalHeightForWidth() is not positive when nothing in the layout depends on width; the plain
    // size hint serves then.
    const int wanted = layout()->totalHeightForWidth(width) > 0 ? layout()->totalHeightForWidth(width)
                                                               : layout()->totalSizeHint().height();
    // The parent window's screen is preferred, as the sheet opens over that window; the sheet's
    // own and then the primary screen are fallbacks.
    const QWidget* parent = parentWidget() ? parentWidget()->window() : nullptr;
    const QScreen* screen = parent && parent->screen() ? parent->screen() : this->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const int cap = VKSheet::heightCap(screen);
    setFixedHeight(std::min(wanted, cap));
}

// Applies a Yes using the selected pills and the typed name. The result moves on, reveals the name
// field and keeps the same question, or changes nothing.
void QuestionsSheet::yesPressed()
{
    // The button, the Return key and the name field all lead here, so a press during a fade or
    // after the end is dropped at this point.
    if (finished_ || changing_ || !run_.step())
        return;
    const QuestionAnswers::Outcome outcome = QuestionAnswers::yes(
        *run_.step(), pillModel_, otherName_->text(), run_.plan(), {run_.folders(), run_.foldersCanMerge(), run_.remembered().projects});
    switch (outcome.next) {
    case QuestionAnswers::Outcome::Next::moveOn:
        // Stored before next(), because both the next card and the final hand-over read the plan
        // from run_.
        run_.setPlan(outcome.plan);
        next();
        break;
    case QuestionAnswers::Outcome::Next::typeName:
        otherName_->show();
        otherName_->setFocus();
        fitHeight();
        break;
    case QuestionAnswers::Outcome::Next::stay: break;
    }
}

// Unlike Yes, a No takes no account of pills or typed text and always moves on.
void QuestionsSheet::noPressed()
{
    if (finished_ || changing_ || !run_.step())
        return;
    run_.setPlan(QuestionAnswers::no(*run_.step(), run_.plan()));
    next();
}

// Answers already given stay in the plan that is handed over. reject() is routed here too, so
// Escape gives the same result.
void QuestionsSheet::skipAll() { finish(); }

void QuestionsSheet::keyPressEvent(QKeyEvent* event)
{
    // Return answers Yes, as the main button does; the name field sends its own.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !otherName_->hasFocus()) {
        yesPressed();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Lets QuestionAnswers work out the effect of the press on pillModel_, then brings pills, stage,
// name field and Yes button into line with it.
void QuestionsSheet::pillPressed(ChoicePill* pill)
{
    if (finished_ || changing_ || !run_.step())
        return;
    // The position links the widget to its model entry; a pill that is not part of the current
    // question is ignored.
    const auto at = std::find(pills_.begin(), pills_.end(), pill);
    if (at == pills_.end())
        return;
    const QuestionAnswers::Press press = QuestionAnswers::press(*run_.step(), pillModel_, size_t(at - pills_.begin()));
    // Every pill is refreshed, not just the pressed one, since a press may change the selection of
    // others.
    for (size_t i = 0; i < pills_.size(); ++i)
        pills_[i]->setSelected(pillModel_[i].selected);
    if (press.dim)
        stage_->dimPart(press.dim->first, press.dim->second);
    if (press.rename)
        stage_->rename(*press.rename);
    // Pills that toggle leave the name field as it is; only the others show or hide it, and only
    // then can the height change.
    if (!pill->toggles()) {
        otherName_->setVisible(press.showName);
        if (press.showName)
            otherName_->setFocus();
        fitHeight();
    }
    yes_->setEnabled(press.yesEnabled);
}

// Presses Yes round by round without fades. A Yes that does not move on uses up a round, and if
// questions remain after 60 rounds the sheet finishes with the plan as it stands.
void QuestionsSheet::answerAll()
{
    if (finished_)
        return;
    instant_ = true;
    for (int round = 0; round < mostRounds && !finished_; ++round) {
        // Shown again so that pillModel_ belongs to the current step even when the call arrives in
        // the middle of a fade; that is why changing_ may be cleared next.
        if (run_.step())
            show(*run_.step());
        changing_ = false;
        yesPressed();
    }
    instant_ = false;
    if (!finished_)
        finish();
}

// The one way out, reached from the last answer, Skip all and reject(). The flag is set before
// onDone_ is called, so a callback that leads back here returns at once and the plan is delivered
// a single time.
void QuestionsSheet::finish()
{
    if (finished_)
        return;
    finished_ = true;
    // Retires a fade still under way, whose `done` would otherwise show a question on a finished
    // sheet.
    ++fadeGeneration_;
    if (onDone_)
        onDone_(run_.plan());
    // accept() closes the dialog here because reject() is overridden and would only lead back to
    // this method.
    QDialog::accept();
}
