/*
 * These tests check how a widget with a VKLayer reaches the window: painted straight into the
 * backing store, or through an offscreen picture of itself. Scene builds a card between a
 * repainting map below and a cover above, and the Probe inside the card counts which route each
 * paint took. Each case sets a look on the layer, shows the window, repaints parts of the map,
 * then compares a screen capture with an offscreen render. The counters are reset after the window
 * has settled and read before the offscreen render, because that render paints the probes too.
 */
#include "DesignTestSupport.h"
#include "design/VKLayer.h"

#include <QBackingStore>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPaintEngine>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

using namespace DesignTest;

namespace {

// Paints a stripe pattern and remembers whether each paint went straight into
// its window or into an offscreen picture of itself.
class Probe : public QWidget {
public:
    using QWidget::QWidget;
    int intoWindow = 0;
    int offscreen = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QBackingStore* store = window()->backingStore();
        // When a graphics effect or grab() redirects the widget, the painter's engine belongs to a
        // pixmap instead of the window's store, so the two pointers differ. A window without a
        // backing store counts as offscreen.
        if (store && p.paintEngine() == store->paintDevice()->paintEngine())
            ++intoWindow;
        else
            ++offscreen;
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(30, 120, 200));
        p.setPen(Qt::NoPen);
        // The ellipse leaves the corners unpainted, so whatever lies beneath the probe stays
        // visible there and takes part in the image comparison.
        p.drawEllipse(QRectF(rect()).adjusted(4, 4, -4, -4));
    }
};

// A card over a busy sibling, as the tour card sits over the folder map.
struct Scene {
    // The window must stay the first member: the other widgets are built as its descendants and
    // are deleted with it. Creation order also gives the stacking: map, card, then cover.
    QWidget window;
    Probe* map = new Probe(&window);
    QWidget* card = new QWidget(&window);
    Probe* child = new Probe(card);
    QWidget* above = new QWidget(&window); // lies over the card's corner

    Scene()
    {
        window.resize(260, 180);
        window.setAutoFillBackground(true);
        window.setPalette(QPalette(QColor(240, 240, 240)));
        map->setGeometry(window.rect());
        card->setGeometry(60, 40, 140, 90);
        auto* layout = new QVBoxLayout(card);
        layout->setContentsMargins(12, 10, 12, 10);
        auto* label = new QLabel(QStringLiteral("Tidy card \u0628\u0637\u0627\u0642\u0629"), card);
        label->setTextFormat(Qt::PlainText);
        layout->addWidget(label);
        layout->addWidget(child);
        // The cover spans x 180 to 219 and y 110 to 149, the card ends at x 199 and y 129, so they
        // overlap in a 20 by 20 square.
        above->setGeometry(180, 110, 40, 40);
        above->setAutoFillBackground(true);
        above->setPalette(QPalette(QColor(200, 40, 40)));
    }

    // Reads back what the screen really shows, while rendered() paints the widget tree afresh.
    // Both convert to RGB32 so that pixels compare without alpha.
    QImage onScreen()
    {
        return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    }
    // The same scene drawn offscreen, where the effect takes its picture of the card.
    QImage rendered() { return window.grab().toImage().convertToFormat(QImage::Format_RGB32); }
    void repaintMap(const QRect& patch)
    {
        // update() only schedules a paint, so events have to run before a caller reads the
        // counters or the screen.
        map->update(patch);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
};

// Pixels that differ by more than a text's antialiasing can between two ways of painting.
int differing(const QImage& a, const QImage& b)
{
    // Callers assert equal sizes first, since -1 would also satisfy their upper limit on the
    // count.
    if (a.size() != b.size())
        return -1;
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (!near(a.pixelColor(x, y), b.pixelColor(x, y), 24))
                ++count;
    return count;
}

// One case: a name for the failure trace, a function that sets up the layer, and whether the
// card's child is expected to paint straight into the window.
struct Look {
    const char* name;
    std::function<void(VKLayer*)> set;
    bool direct;
};

} // namespace

TEST(LayerEffect, AStillCardPaintsStraightIntoTheWindowAndLooksAsItsPictureDid)
{
    MotionScope motion;
    // Shadow, background and corner radius keep the direct route. A border, partial opacity, a
    // transform or the sweep mask each call for the picture.
    const std::vector<Look> looks {
        {"shadow", [](VKLayer* l) {
             l->shadow = {QColor(0, 0, 0, 90), 1, QPointF(0, 6), 14};
             l->cornerRadius = 10;
         }, true},
        {"background", [](VKLayer* l) { l->backgroundColor = QColor(255, 250, 220); l->cornerRadius = 12; }, true},
        {"shadow and background", [](VKLayer* l) {
             l->shadow = {QColor(0, 0, 0, 120), 1, QPointF(0, 18), 32};
             l->backgroundColor = QColor(250, 250, 255);
             l->cornerRadius = 8;
         }, true},
        {"bordered", [](VKLayer* l) {
             l->shadow = {QColor(0, 0, 0, 90), 1, QPointF(0, 6), 14};
             l->borderColor = QColor(20, 160, 60);
             l->borderWidth = 2;
         }, false},
        {"translucent", [](VKLayer* l) { l->shadow = {QColor(0, 0, 0, 90), 1, QPointF(0, 6), 14}; l->opacity = 0.5; }, false},
        {"moved", [](VKLayer* l) { l->backgroundColor = QColor(255, 250, 220); l->transform = QTransform::fromTranslate(0, 6); }, false},
        {"swept", [](VKLayer* l) { l->sweepMask = true; }, false},
    };
    for (const bool rtl : {false, true}) {
        for (const Look& look : looks) {
            SCOPED_TRACE(std::string(look.name) + (rtl ? ", right to left" : ""));
            Scene scene;
            scene.window.setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
            VKLayer* layer = VKLayer::of(scene.card);
            look.set(layer);
            layer->changed();
            scene.window.show();
            ASSERT_TRUE(exposed(&scene.window));
            scene.above->raise();
            // This first full repaint gets the paints caused by showing and raising out of the way
            // before counting starts.
            scene.repaintMap(scene.window.rect());

            // The map repaints a patch under the card's corner, then all of it, as frames do.
            scene.child->intoWindow = scene.child->offscreen = 0;
            // The patch covers x 40 to 99 and y 90 to 149, so it meets the card's lower left part,
            // from x 60 and up to y 129.
            scene.repaintMap(QRect(40, 90, 60, 60));
            scene.repaintMap(scene.window.rect());
            // Two map repaints must give exactly one paint of the child each, whichever route they
            // take.
            EXPECT_EQ(scene.child->intoWindow + scene.child->offscreen, 2) << "the card repaints with every frame under it";
            if (look.direct)
                EXPECT_EQ(scene.child->offscreen, 0) << "no picture of the still card is made";
            else
                EXPECT_EQ(scene.child->intoWindow, 0) << "a moving card still goes through its picture";

            // A patch beside the card leaves the widget over its corner alone.
            scene.repaintMap(QRect(0, 0, 50, 180));
            const QImage screen = scene.onScreen();
            const QImage picture = scene.rendered();
            ASSERT_FALSE(screen.isNull());
            ASSERT_EQ(screen.size(), picture.size());
            EXPECT_LE(differing(screen, picture), 12) << "the window shows what the offscreen picture shows";
            // Both points lie in the overlap of card and cover, so a card painted above its place
            // in the stack would show here.
            for (const QPoint at : {QPoint(199, 120), QPoint(190, 128)})
                EXPECT_TRUE(near(screen.pixelColor(at), QColor(200, 40, 40))) << "the corner's cover stays on top";
        }
    }
}

namespace {

// Warnings Qt prints while the scene paints, kept instead of printed.
struct HeardWarnings {
    // The list is static because a Qt message handler is a plain function pointer and its lambda
    // can capture nothing. The constructor empties it, so each instance starts with no warnings.
    static inline QStringList heard;
    QtMessageHandler before;
    HeardWarnings()
    {
        heard.clear();
        before = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type != QtDebugMsg && type != QtInfoMsg)
                heard << text;
        });
    }
    ~HeardWarnings() { qInstallMessageHandler(before); }
};

} // namespace

TEST(LayerEffect, AWidgetWithAnEffectOfItsOwnInsideAStillCardIsPaintedAndPrintsNothing)
{
    MotionScope motion;
    // A floated card holding a button that fades its hover colour in, or a row
    // holding an icon that lifts: an effect inside an effect.
    const std::vector<std::pair<const char*, std::function<void(VKLayer*)>>> inner {
        {"hover colour", [](VKLayer* l) { l->backgroundColor = QColor(120, 220, 120); l->cornerRadius = 6; }},
        {"lifted", [](VKLayer* l) { l->transform = QTransform::fromTranslate(0, -2); }},
    };
    for (const auto& [name, set] : inner) {
        SCOPED_TRACE(name);
        Scene scene;
        VKLayer* card = VKLayer::of(scene.card);
        card->shadow = {QColor(0, 0, 0, 90), 1, QPointF(0, 6), 14};
        card->cornerRadius = 10;
        card->changed();
        scene.window.show();
        ASSERT_TRUE(exposed(&scene.window));
        scene.above->raise();
        scene.repaintMap(scene.window.rect());

        // Installed only once the scene has settled, so the list holds just what the inner effect
        // causes. It is destroyed before the scene, which puts the earlier handler back.
        HeardWarnings warnings;
        VKLayer* child = VKLayer::of(scene.child);
        set(child);
        child->changed();
        scene.child->intoWindow = scene.child->offscreen = 0;
        scene.child->repaint(); // a press repaints the button at once
        scene.repaintMap(QRect(40, 90, 60, 60));
        EXPECT_EQ(warnings.heard.join(QLatin1Char('\n')).toStdString(), "");
        // One paint comes from repaint() and one from the map's patch. Either route counts here,
        // as the inner effect may need a picture of its own.
        EXPECT_GE(scene.child->intoWindow + scene.child->offscreen, 2) << "the inner widget is painted every time";
        const QImage screen = scene.onScreen();
        const QImage picture = scene.rendered();
        ASSERT_EQ(screen.size(), picture.size());
        EXPECT_LE(differing(screen, picture), 12) << "the window shows what the offscreen picture shows";
    }
}
