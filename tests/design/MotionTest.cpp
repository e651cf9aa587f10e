/*
 * These tests drive VKMotion's animations with a clock that moves only when a test advances it, in
 * milliseconds, so each state between start and end can be checked exactly. Most calls put an
 * animation on the widget's VKLayer under a key, and the tests compare the layer's stored values
 * with its presentation values, which are what shows at the clock's current time. Reduced motion,
 * set through MotionScope or its defaults, makes the same calls finish at once or add nothing.
 * Decorations such as outlines, marks, bands and flying pictures are named child widgets, counted
 * after pending deferred deletions have been delivered.
 */
#include "DesignTestSupport.h"
#include "design/Backdrop.h"
#include "design/ButtonLife.h"
#include "design/VKMotion.h"
#include "design/VKCard.h"
#include "design/VKLayer.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace DesignTest;

namespace {

// Compares the matrices value by value with a small tolerance, since sampled springs rarely give
// exactly equal doubles.
bool sameTransform(const QTransform& a, const QTransform& b, double tolerance = 1e-3)
{
    const auto x = VKLayer::values(a), y = VKLayer::values(b);
    for (size_t i = 0; i < x.size(); ++i)
        if (std::abs(x[i] - y[i]) > tolerance)
            return false;
    return true;
}

// The default size puts the centre at (50, 20), which the scale and lift expectations rely on. The
// parent owns the view.
QWidget* sized(QWidget* parent, int w = 100, int h = 40)
{
    auto* view = new QWidget(parent);
    view->resize(w, h);
    return view;
}

} // namespace

TEST(Spring, SettlesOnItsTargetAndOvershootsWhenUnderdamped)
{
    // For unit mass, critical damping is twice the square root of the stiffness: about 36.9 for
    // 340, so 16 rings, and exactly 40 for 400, the second spring below.
    const double settle = VKSpring::settlingDuration(16, 340);
    EXPECT_GT(settle, 0.3);
    EXPECT_LT(settle, 2.0);
    EXPECT_NEAR(VKSpring::position(16, 340, settle), 1.0, 0.001);
    double peak = 0;
    for (double t = 0; t < settle; t += 0.005)
        peak = std::max(peak, VKSpring::position(16, 340, t));
    EXPECT_GT(peak, 1.0) << "damping 16 against stiffness 340 rings past its target";
    EXPECT_NEAR(VKSpring::position(40, 400, 3.0), 1.0, 0.001) << "a critically damped spring settles too";
}

TEST(Motion, SpringsReachTheirTargetsAndInterruptionsStartFromTheScreen)
{
    MotionScope motion;
    QWidget root;
    QWidget* view = sized(&root);
    VKMotion::scale(view, 0.5);
    // existing() only looks a layer up, so a result here shows that scale() made one.
    VKLayer* layer = VKLayer::existing(view);
    ASSERT_TRUE(layer);
    EXPECT_TRUE(layer->has(QStringLiteral("vk.scale")));
    EXPECT_TRUE(layer->presentationTransform().isIdentity()) << "starts where the view is";
    motion.clock.advance(80);
    const QTransform midway = layer->presentationTransform();
    EXPECT_LT(midway.m11(), 1.0);
    // A new scale replaces the running one and starts from the screen, not the model.
    VKMotion::scale(view, 1.0);
    EXPECT_TRUE(sameTransform(layer->presentationTransform(), midway));
    EXPECT_TRUE(layer->transform.isIdentity()) << "scale 1 is the identity, not a scale about the centre";
    // The settling time is in seconds and the clock in milliseconds; the extra 50 ms carries it
    // safely past the end, where the animation must have removed itself.
    motion.clock.advance(qint64(VKSpring::settlingDuration(16, 340) * 1000) + 50);
    EXPECT_FALSE(layer->has(QStringLiteral("vk.scale")));
    EXPECT_TRUE(layer->presentationTransform().isIdentity());

    VKMotion::lift(view, true);
    motion.clock.advance(3000);
    const QTransform lifted = layer->presentationTransform();
    EXPECT_NEAR(lifted.m11(), 1.03, 1e-6);
    // Scaling about the centre leaves the centre fixed, so its move from y 20 to 18 measures the
    // rise alone, apart from the 1.03 scale.
    EXPECT_NEAR(lifted.map(QPointF(50, 20)).y(), 18, 1e-6) << "the centre rises 2 points on screen";
}

TEST(Motion, ReducedMotionEndsEverythingAtOnceAndStillCompletes)
{
    MotionScope motion(true);
    QWidget root;
    QWidget* view = sized(&root);
    VKMotion::scale(view, 0.9);
    VKLayer* layer = VKLayer::existing(view);
    ASSERT_TRUE(layer);
    // Scaling by 0.9 about (50, 20) moves the origin to (5, 2). The full transform is there
    // without advancing the clock.
    EXPECT_TRUE(sameTransform(layer->presentationTransform(), VKMotion::scaleAbout({50, 20}, 0.9)));
    VKMotion::lift(view, true);
    VKMotion::press(view);
    motion.clock.advance(200);
    EXPECT_TRUE(layer->presentationTransform().isIdentity()) << "press springs back to 1 without moving";

    // Starting from alpha 0 shows that popIn still brings the view to full alpha when it has no
    // animation to do it.
    layer->alpha = 0;
    VKMotion::popIn(view);
    EXPECT_EQ(layer->alpha, 1);
    VKMotion::enter(view);
    VKMotion::stagger({view});
    VKMotion::slideIn(view, VKMotion::Edge::left);
    VKMotion::shake(view);
    VKMotion::pulse(view, true);
    EXPECT_TRUE(layer->keys().isEmpty()) << layer->keys().join(QLatin1Char(',')).toStdString();

    int done = 0;
    VKMotion::slideOut(view, VKMotion::Edge::right, [&] { ++done; });
    VKMotion::fade(view, 0.3, 0.5, [&] { ++done; });
    // The clock has not moved since the two calls, so both completion callbacks must have run
    // before the calls returned.
    EXPECT_EQ(done, 2);
    EXPECT_DOUBLE_EQ(layer->presentationAlpha(), 0.3);
    // With motion allowed, slideOut leaves the view displaced; with reduced motion it must leave
    // no offset behind.
    EXPECT_TRUE(layer->presentationTransform().isIdentity()) << "slid out of nowhere";

    QLabel field(QStringLiteral("12"));
    VKMotion::countUp(&field, 40, [](double v) { return QString::number(qRound(v)); });
    EXPECT_EQ(field.text(), QStringLiteral("40"));

    VKMotion::fadeBackground(view, QColor(Qt::red), 0.18);
    EXPECT_EQ(layer->presentationBackground(), QColor(Qt::red));
    VKMotion::flash(view, Qt::blue);
    EXPECT_FALSE(layer->has(QStringLiteral("vk.flash")));
}

TEST(Motion, StaggerStartsEachViewAStepAfterTheOneBefore)
{
    MotionScope motion;
    QWidget root;
    const QList<QWidget*> views {sized(&root), sized(&root), sized(&root)};
    motion.clock.advance(1000);
    VKMotion::stagger(views, 8, 0.1);
    // The clock stands at 1000 and the delay is 0.1 s, so the first view begins at 1100. Each
    // later one follows 35 ms after the one before.
    const qint64 expected[] = {1100, 1135, 1170};
    for (int i = 0; i < 3; ++i) {
        VKLayer* layer = VKLayer::existing(views[i]);
        ASSERT_TRUE(layer);
        EXPECT_EQ(layer->beginTime(QStringLiteral("vk.stagger")), expected[i]);
        EXPECT_EQ(layer->beginTime(QStringLiteral("vk.staggerFade")), expected[i]);
        // Waiting views show their start: 8 points below, transparent.
        EXPECT_NEAR(layer->presentationTransform().dy(), 8, 1e-9);
        EXPECT_EQ(layer->presentationOpacity(), 0);
    }
    // The clock now reads 1135: the first view has run for 35 ms, the second is just beginning and
    // the third waits until 1170.
    motion.clock.advance(135);
    EXPECT_LT(VKLayer::existing(views[0])->presentationTransform().dy(), 8);
    EXPECT_NEAR(VKLayer::existing(views[2])->presentationTransform().dy(), 8, 1e-9) << "the third has not begun";
    motion.clock.advance(3000);
    for (QWidget* view : views) {
        EXPECT_TRUE(VKLayer::existing(view)->keys().isEmpty());
        EXPECT_EQ(VKLayer::existing(view)->presentationOpacity(), 1);
    }
}

TEST(Motion, SlidesStartAndEndOffTheRightEdge)
{
    MotionScope motion;
    QWidget root;
    QWidget* view = sized(&root, 120, 50);
    VKMotion::slideIn(view, VKMotion::Edge::left);
    VKLayer* layer = VKLayer::existing(view);
    // Without a distance, a slide starts one full view width away, here 120. The next call passes
    // 20 and starts that far below instead.
    EXPECT_NEAR(layer->presentationTransform().dx(), -120, 1e-9);
    VKMotion::slideIn(view, VKMotion::Edge::bottom, 20.0);
    EXPECT_NEAR(layer->presentationTransform().dy(), 20, 1e-9);
    motion.clock.advance(400);

    bool done = false;
    VKMotion::slideOut(view, VKMotion::Edge::top, [&] { done = true; });
    // The slide must complete between 200 and 300 ms. Its end offset is the view's height, 50,
    // upwards, and it stays after completion so the view does not jump back.
    motion.clock.advance(200);
    EXPECT_FALSE(done);
    motion.clock.advance(100);
    EXPECT_TRUE(done);
    EXPECT_NEAR(layer->presentationTransform().dy(), -50, 1e-9) << "stays out of sight";
}

TEST(Motion, FadePulseShakeAndFloat)
{
    MotionScope motion;
    QWidget root;
    QWidget* view = sized(&root);
    bool faded = false;
    VKMotion::fade(view, 0, 0.18, [&] { faded = true; });
    VKLayer* layer = VKLayer::existing(view);
    // The fade lasts 180 ms, so it is still running at 100 and has finished by 200.
    motion.clock.advance(100);
    EXPECT_GT(layer->presentationAlpha(), 0);
    EXPECT_FALSE(faded);
    motion.clock.advance(100);
    EXPECT_TRUE(faded);
    EXPECT_EQ(layer->presentationAlpha(), 0);

    // The fade left the view transparent; alpha goes back to 1 so that the pulse's opacity can be
    // read.
    layer->alpha = 1;
    VKMotion::pulse(view, true);
    // Half a cycle takes 900 ms: the opacity falls to 0.35, then climbs back to 1 in the next 900.
    motion.clock.advance(900);
    EXPECT_NEAR(layer->presentationOpacity(), 0.35, 0.02);
    motion.clock.advance(900);
    EXPECT_NEAR(layer->presentationOpacity(), 1, 0.02);
    VKMotion::pulse(view, false);
    EXPECT_FALSE(layer->has(QStringLiteral("vk.pulse")));

    VKMotion::shake(view);
    motion.clock.advance(64); // the first key frame after 0 is -7 at 0.064 s
    EXPECT_NEAR(layer->presentationTransform().dx(), -7, 0.5);
    // Now 364 ms after its start, the shake is over and must leave exactly no offset.
    motion.clock.advance(300);
    EXPECT_EQ(layer->presentationTransform().dx(), 0);

    VKMotion::floatView(view, 2);
    EXPECT_EQ(layer->shadow.radius, 14);
    EXPECT_EQ(layer->shadow.offset, QPointF(0, 6));
    VKMotion::floatView(view, 3);
    EXPECT_EQ(layer->shadow.radius, 32);
    EXPECT_EQ(layer->shadow.offset, QPointF(0, 18));
    // floatView has just left a visible shadow, so the zero opacity has to come from glow().
    VKMotion::glow(view, Qt::red, 1, 20);
    EXPECT_EQ(layer->shadow.opacity, 0) << "glow never shows a shadow";
}

TEST(Motion, CountUpReadsTheShownNumberAndEndsOnTheTarget)
{
    MotionScope motion;
    // The starting value is read from the label's text: no digits gives 0, a unit or word after
    // the number is ignored, a comma groups thousands, and Arabic-Indic digits count as digits.
    const std::pair<QString, double> starts[] = {
        {QStringLiteral("–"), 0}, {QStringLiteral("3.5 GB"), 3.5}, {QStringLiteral("1,204 files"), 1204},
        {QStringLiteral("\u0661\u0662"), 12}};
    for (const auto& [shown, start] : starts) {
        QLabel field(shown);
        // The counted values are never negative, so -1 marks that the formatter has not been
        // called yet.
        double first = -1;
        VKMotion::countUp(&field, 2000, [&](double v) {
            if (first < 0)
                first = v;
            return QString::number(v, 'f', 1);
        });
        motion.clock.advance(16);
        // Cubic ease-out over 0.7 s: after 16 ms the progress is about 0.067, so a count from 0 to
        // 2000 first shows about 134, and one from 1204 about 1257.3.
        const double eased = 1 - std::pow(1 - 0.016 / 0.7, 3);
        EXPECT_NEAR(first, start + (2000 - start) * eased, 0.01) << shown.toStdString();
        motion.clock.advance(800);
        EXPECT_EQ(field.text(), QStringLiteral("2000.0"));
    }
}

TEST(MotionWrappers, BackgroundFadeFlashAndButtonLife)
{
    MotionScope motion;
    QWidget root;
    QWidget* view = sized(&root);
    VKMotion::fadeBackground(view, std::nullopt);
    motion.clock.advance(300);
    EXPECT_FALSE(VKLayer::existing(view)->presentationBackground()) << "none to none leaves no background";

    QWidget bare;
    VKMotion::flash(&bare, Qt::green);
    EXPECT_FALSE(VKLayer::existing(&bare)) << "a flash makes no layer";
    VKLayer* layer = VKLayer::of(view);
    layer->borderColor = QColor(Qt::black);
    layer->borderWidth = 1;
    VKMotion::flash(view, Qt::green);
    // The flash changes only the presented border colour. The layer's own black is untouched,
    // which is why it shows again afterwards.
    EXPECT_EQ(layer->presentationBorder(), QColor(Qt::green));
    motion.clock.advance(1200);
    EXPECT_EQ(layer->presentationBorder(), QColor(Qt::black));

    // Plain push buttons anywhere in the tree get one tracker; other buttons are left alone.
    auto* nested = new QWidget(&root);
    auto* plain = new QPushButton(QStringLiteral("OK"), nested);
    auto* flat = new QPushButton(QStringLiteral("Flat"), &root);
    flat->setFlat(true);
    VKMotion::enlivenButtons(&root);
    // The second call must find the tracker made by the first; two trackers on one button would
    // both react to its events.
    VKMotion::enlivenButtons(&root);
    EXPECT_EQ(plain->findChildren<ButtonLife*>().size(), 1);
    EXPECT_FALSE(ButtonLife::of(flat));
    // enlivenButtons() passes over flat buttons, but attach() gives one a tracker on request.
    ButtonLife::attach(flat);
    EXPECT_TRUE(ButtonLife::of(flat));

    LookScope light(VK::Look::light);
    hover(plain);
    motion.clock.advance(300);
    EXPECT_EQ(VKLayer::existing(plain)->presentationBackground(), VK::hover().resolved(false));
    // Disabled while its hover colour is showing: leaving must still clear the colour, or it would
    // stay on the disabled button.
    plain->setEnabled(false);
    leave(plain);
    motion.clock.advance(300);
    EXPECT_FALSE(VKLayer::existing(plain)->presentationBackground()) << "leaving clears it, enabled or not";
    hover(plain);
    motion.clock.advance(300);
    EXPECT_FALSE(VKLayer::existing(plain)->presentationBackground()) << "a disabled button gets no hover";
}

TEST(Motion, WorkingOutlinesAndTheSuccessMarkRemoveThemselves)
{
    MotionScope motion;
    QWidget root;
    QWidget* view = sized(&root, 200, 100);
    auto named = [&](const char* name) {
        // Widgets given to deleteLater() remain children until their deferred delete is delivered.
        // No event loop runs here, so it is delivered by hand before counting.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return view->findChildren<QWidget*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly).size();
    };
    VKMotion::working(view);
    VKMotion::working(view);
    EXPECT_EQ(named("vk.working"), 2) << "a new outline replaces the old pair";
    {
        VKMotion::working(view, 2, 8);
        const auto outlines = view->findChildren<QWidget*>(QStringLiteral("vk.working"), Qt::FindDirectChildrenOnly);
        ASSERT_EQ(outlines.size(), 2);
        // Child order follows creation: the track comes first, the runner that moves along it
        // second.
        VKLayer* track = VKLayer::existing(outlines[0]);
        VKLayer* runner = VKLayer::existing(outlines[1]);
        ASSERT_TRUE(track && runner);
        EXPECT_EQ(runner->animation(QStringLiteral("trace"))->duration, 3.6) << "two rounds of 1.8 s";
        motion.clock.advance(3700);
        EXPECT_FALSE(runner->has(QStringLiteral("trace"))) << "the runner stops after two rounds";
        EXPECT_TRUE(track->has(QStringLiteral("breathe"))) << "the track keeps breathing";
    }
    VKMotion::stopWorking(view);
    // The fade-out needs more than 100 ms and at most 300, and the pair is deleted only after it.
    motion.clock.advance(100);
    EXPECT_EQ(named("vk.working"), 2) << "fading";
    motion.clock.advance(200);
    EXPECT_EQ(named("vk.working"), 0);

    VKMotion::success(view);
    QWidget* mark = view->findChild<QWidget*>(QStringLiteral("vk.success"));
    ASSERT_TRUE(mark);
    // A 56 point square centred in 200 by 100: (200 - 56) / 2 = 72 and (100 - 56) / 2 = 22.
    EXPECT_EQ(mark->geometry(), QRect(72, 22, 56, 56));
    EXPECT_TRUE(VKLayer::existing(mark)->has(QStringLiteral("pop")));
    // Getting 0 back, not the 1 passed in, shows that the waiting stroke animation already keeps
    // the tick undrawn.
    EXPECT_EQ(VKLayer::existing(mark)->presentation(QStringLiteral("strokeEnd"), {1}).at(0), 0) << "ticks after 0.12 s";
    motion.clock.advance(1400);
    EXPECT_EQ(named("vk.success"), 1);
    motion.clock.advance(200);
    EXPECT_EQ(named("vk.success"), 0);

    // The setting is changed while the scope is alive, and the calls that follow must heed it.
    motion.defaults.set(QStringLiteral("reduceMotion"), true);
    VKMotion::working(view);
    EXPECT_EQ(named("vk.working"), 2) << "still: the track and the whole lit outline, unmoving";
    VKMotion::stopWorking(view);
    EXPECT_EQ(named("vk.working"), 0) << "removed without a fade";
    VKMotion::success(view);
    // With reduced motion the mark carries no layer, so nothing animates it, yet it must still be
    // removed in time.
    EXPECT_FALSE(VKLayer::existing(view->findChild<QWidget*>(QStringLiteral("vk.success"))));
    motion.clock.advance(1200);
    EXPECT_EQ(named("vk.success"), 0);
}

TEST(Motion, TheLayerDrawsTheViewWithItsTransformAndAlpha)
{
    // Reduced motion makes each change land at once, so the stage can be probed right after every
    // call.
    MotionScope motion(true);
    LookScope light(VK::Look::light);
    Backdrop stage;
    stage.resize(200, 200);
    auto* card = new VKCard(0, &stage);
    card->setTone(VKCard::Tone::sunken);
    card->setGeometry(50, 50, 100, 100);
    const QColor background = VK::background().resolved(false), fill = VK::sunken().resolved(false);
    EXPECT_TRUE(near(probe(&stage, {55, 55}), fill));
    VKMotion::scale(card, 0.5);
    // At half size about (100, 100) the card covers about 75 to 125 on both axes, so (55, 55) now
    // shows the stage.
    EXPECT_TRUE(near(probe(&stage, {55, 55}), background)) << "shrunk about its centre";
    EXPECT_TRUE(near(probe(&stage, {100, 100}), fill));
    VKMotion::fade(card, 0);
    EXPECT_TRUE(near(probe(&stage, {100, 100}), background)) << "faded out";
}

TEST(Layer, HoldsAPaintEffectOnlyWhileSomethingShows)
{
    MotionScope motion;
    QWidget root;
    QWidget* view = sized(&root);
    VKLayer* layer = VKLayer::of(view);
    EXPECT_EQ(view->graphicsEffect(), nullptr) << "a layer alone draws nothing extra";

    VKMotion::pulse(view, true);
    EXPECT_NE(view->graphicsEffect(), nullptr);
    VKMotion::pulse(view, false);
    EXPECT_EQ(view->graphicsEffect(), nullptr) << "gone with the animation";

    VKMotion::press(view);
    EXPECT_NE(view->graphicsEffect(), nullptr);
    // Long enough for the press and its spring to end. The effect must go with them, as an idle
    // layer should not cost the view an extra painting step.
    motion.clock.advance(3000);
    EXPECT_TRUE(layer->isPlain());
    EXPECT_EQ(view->graphicsEffect(), nullptr) << "the spring settled back";

    // A still, lasting look (a shadow) keeps the effect.
    VKMotion::floatView(view);
    EXPECT_NE(view->graphicsEffect(), nullptr);
}

namespace {

// A plain widget painted one solid colour.
class Solid : public QWidget {
public:
    Solid(QColor color, QWidget* parent)
        : QWidget(parent)
        , color_(color)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), color_); }

private:
    QColor color_;
};

bool shownAndExposed(QWidget* window)
{
    window->show();
    return exposed(window);
}

} // namespace

TEST(Motion, ShimmerSweepsABandUntilTurnedOffAndRestsWhileItsWindowIsHidden)
{
    LookScope dark(VK::Look::dark);
    MotionScope motion;
    // Both widgets are black, so any lighter pixel must come from the band.
    Solid window(Qt::black, nullptr);
    window.resize(240, 80);
    auto* view = new Solid(Qt::black, &window);
    view->setGeometry(20, 20, 200, 40);
    ASSERT_TRUE(shownAndExposed(&window));
    auto bands = [&] {
        // Replaced bands wait for their deferred delete and would otherwise still be found.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return view->findChildren<QWidget*>(QStringLiteral("vk.shimmer"), Qt::FindDirectChildrenOnly);
    };

    VKMotion::shimmer(view, false);
    EXPECT_TRUE(bands().isEmpty()) << "turning off nothing changes nothing";
    EXPECT_FALSE(VKLayer::existing(view));

    VKMotion::shimmer(view, true);
    VKMotion::shimmer(view, true);
    ASSERT_EQ(bands().size(), 1) << "a new band replaces the old one";
    VKLayer* layer = VKLayer::existing(bands().front());
    ASSERT_TRUE(layer);
    const auto sweep = layer->animation(QStringLiteral("shimmer"));
    ASSERT_TRUE(sweep);
    EXPECT_EQ(sweep->duration, 1.3);
    EXPECT_TRUE(sweep->repeatsForever);
    EXPECT_EQ(view->graphicsEffect(), nullptr) << "the band draws itself over the view";

    // Half way, the band's bright middle is over the view's middle and its edges are dark.
    motion.clock.advance(650);
    QImage image = view->grab().toImage();
    EXPECT_GT(image.pixelColor(100, 20).lightness(), 3);
    EXPECT_EQ(image.pixelColor(2, 20), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(197, 20), QColor(Qt::black));

    // Nobody sees a hidden window: the sweep stops asking for frames until it is shown again.
    window.hide();
    // The advance lets a frame that was already requested run; after it no new one may be waiting.
    motion.clock.advance(100);
    EXPECT_EQ(motion.clock.pending(), 0);
    ASSERT_TRUE(shownAndExposed(&window));
    QCoreApplication::processEvents();
    EXPECT_GT(motion.clock.pending(), 0);

    VKMotion::shimmer(view, false);
    EXPECT_TRUE(bands().isEmpty());
    motion.defaults.set(QStringLiteral("reduceMotion"), true);
    VKMotion::shimmer(view, true);
    EXPECT_TRUE(bands().isEmpty()) << "still: nothing sweeps";
}

TEST(Motion, ShimmerTextDimsAllButASweepingBandOfTheField)
{
    MotionScope motion;
    Solid window(Qt::white, nullptr);
    window.resize(240, 60);
    auto* field = new Solid(Qt::black, &window);
    field->setGeometry(20, 10, 200, 40);
    ASSERT_TRUE(shownAndExposed(&window));
    // The whole window is grabbed so that the dimmed field blends with the white behind it. y 30
    // is the field's middle row, and x counts from its left edge.
    auto at = [&](int x) { return window.grab().toImage().pixelColor(field->x() + x, 30); };
    // Black at 0.45 opacity over white comes to a grey of about 140.
    const QColor dimmed = over(QColor::fromRgbF(0, 0, 0, 0.45f), Qt::white);

    VKMotion::shimmerText(field, true);
    EXPECT_TRUE(near(at(100), dimmed, 4)) << "the band starts left of the field";
    motion.clock.advance(800);
    EXPECT_TRUE(near(at(100), Qt::black, 4)) << "half way it lights the middle";
    EXPECT_TRUE(near(at(5), dimmed, 4));
    EXPECT_TRUE(near(at(195), dimmed, 4));

    VKMotion::shimmerText(field, false);
    EXPECT_FALSE(VKLayer::existing(field)->has(QStringLiteral("vk.shimmerText")));
    // The zero tolerance means no trace of the mask may remain.
    EXPECT_TRUE(near(at(5), Qt::black, 0)) << "off: the whole text shows again";
    EXPECT_EQ(field->graphicsEffect(), nullptr);

    motion.defaults.set(QStringLiteral("reduceMotion"), true);
    VKMotion::shimmerText(field, true);
    EXPECT_FALSE(VKLayer::existing(field)->has(QStringLiteral("vk.shimmerText")));
}

TEST(Motion, FlySendsAShrinkingFadingPictureAlongAnArcAndLeavesTheViewInPlace)
{
    MotionScope motion;
    Solid window(Qt::white, nullptr);
    window.resize(400, 300);
    auto* view = new Solid(Qt::red, &window);
    view->setGeometry(20, 200, 100, 40);
    ASSERT_TRUE(shownAndExposed(&window));
    // The target is in window coordinates. Its centre is (325, 30), and the view's centre is (70,
    // 220).
    const QRectF target(300, 20, 50, 20);
    auto ghosts = [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return window.findChildren<QWidget*>(QStringLiteral("vk.fly"), Qt::FindDirectChildrenOnly);
    };

    VKMotion::fly(view, target, nullptr);
    EXPECT_TRUE(ghosts().isEmpty()) << "no window, no flight";

    VKMotion::fly(view, target, &window);
    ASSERT_EQ(ghosts().size(), 1);
    const auto flight = VKLayer::existing(ghosts().front())->animation(QStringLiteral("fly"));
    ASSERT_TRUE(flight);
    EXPECT_EQ(flight->duration, 0.55);
    // Half way along the arc the picture is well above the straight line between the two places.
    motion.clock.advance(275);
    QImage image = window.grab().toImage();
    QRect ghost;
    // The scan stops above y 200, where the real view lies, so that only the flying picture is
    // measured. Red over white lowers the green channel, which tells the picture from the window.
    for (int y = 0; y < 190; ++y)
        for (int x = 0; x < 400; ++x)
            if (image.pixelColor(x, y).green() < 200)
                ghost |= QRect(x, y, 1, 1);
    ASSERT_FALSE(ghost.isEmpty());
    const QPointF middle = QRectF(ghost).center();
    // Height of the straight line at the picture's own x. At x 197.5, for example, it is 125, so
    // the picture's centre must be above 85.
    const double onTheLine = 220 + (middle.x() - 70) * (30.0 - 220) / (325 - 70);
    EXPECT_LT(middle.y(), onTheLine - 40) << "the arc rises above the line from (70, 220) to (325, 30)";
    EXPECT_LT(ghost.width(), 100) << "shrinking on the way";

    // The clock is now at 550 ms, the end of the flight, while the picture is still there to be
    // looked at.
    motion.clock.advance(275);
    image = window.grab().toImage();
    const QColor landed = image.pixelColor(325, 30);
    EXPECT_TRUE(near(landed, over(QColor::fromRgbF(1, 0, 0, 0.2f), Qt::white), 6)) << "it lands faded to a fifth";
    // x 299 is one pixel left of the target, so a picture that shrank too little would colour it.
    EXPECT_TRUE(near(image.pixelColor(299, 30), Qt::white, 0)) << "shrunk to the target's width";
    motion.clock.advance(100);
    EXPECT_TRUE(ghosts().isEmpty()) << "removed after 0.6 s";
    EXPECT_EQ(view->geometry(), QRect(20, 200, 100, 40));
    EXPECT_TRUE(view->isVisible());

    // The scale is end over start, 50 / 100 = 0.5, but not less than 0.08, so 2 / 100 gives 0.08.
    // A start of 0 acts as 1 and avoids a division by zero: 30 stays 30.
    for (const auto& [start, end, scale] : {std::tuple {100.0, 50.0, 0.5}, {100.0, 2.0, 0.08}, {0.0, 30.0, 30.0}, {1.0, 0.01, 0.08}})
        EXPECT_DOUBLE_EQ(VKMotion::flyScale(start, end), scale) << start << " → " << end;

    motion.defaults.set(QStringLiteral("reduceMotion"), true);
    VKMotion::fly(view, target, &window);
    EXPECT_TRUE(ghosts().isEmpty()) << "still: nothing flies";
}
