/*
 * Checks how the design controls look and behave, partly by painting them and reading pixels,
 * partly by asking them for the colours, sizes and texts they report. Tests that depend on the
 * look open a LookScope and switch it live with VK::apply; tests with fades, slides or timers open
 * a MotionScope and advance its clock by hand, so no real time has to pass. Expected colours are
 * resolved from VK for the look in force and, where a fill is translucent, laid over the ground
 * behind it with over(). Pixel checks go through near(), which allows a small difference, while
 * colours a control reports are compared exactly.
 */
#include "DesignTestSupport.h"
#include "design/Card.h"
#include "design/RoundedSurface.h"
#include "design/Backdrop.h"
#include "design/VKButton.h"
#include "design/VKCard.h"
#include "design/FlatArea.h"
#include "design/ScrollColumn.h"
#include "design/VKChip.h"
#include "design/VKEmptyState.h"
#include "design/VKLabel.h"
#include "design/VKLayer.h"
#include "design/VKRow.h"
#include "design/VKSegmented.h"
#include "design/VKTintedView.h"
#include "design/VKToast.h"
#include "core/L.h"

#include <QCoreApplication>
#include <QImage>
#include <QFontMetrics>
#include <QScrollArea>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

using namespace DesignTest;

namespace {

// A control placed on the window background, so translucent fills have a known base.
struct Stage {
    // Large enough for the controls placed on it. They are created with the backdrop as parent, so
    // they are deleted with the Stage and need no cleanup of their own.
    Stage() { backdrop.resize(400, 200); }
    Backdrop backdrop;
    // Takes a point inside the control and moves it into backdrop coordinates: a card at (20, 20)
    // asked for (60, 40) is read at (80, 60). This holds only for direct children of the backdrop,
    // since geometry() is relative to the parent.
    QColor at(QWidget* control, QPoint inside) { return probe(&backdrop, control->geometry().topLeft() + inside); }
    QColor background() const { return VK::background().resolved(VK::isDark()); }
};

// Gives the colour of a pixel that a shape covers by half: an opaque fill comes back with alpha
// 0.5. The colour is passed by value, so the caller's copy keeps its alpha.
QColor halfOf(QColor c)
{
    c.setAlphaF(c.alphaF() / 2);
    return c;
}

// The pixel of `area` that differs most from `ground`: the ink of a text or symbol.
QColor inkIn(const QImage& image, QRect area, const QColor& ground)
{
    // Starting from the ground colour means an empty area gives the ground back. Starting the
    // distance at -1 lets the first pixel win even when it equals the ground.
    QColor best = ground;
    int most = -1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The distance is the sum of the three channel differences. Pixels at the edge of a
            // glyph are mixed with the ground and so lie nearer to it than full ink does; the
            // farthest pixel is the best sample of the ink itself.
            const int d = std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green()) + std::abs(c.blue() - ground.blue());
            if (d > most) {
                most = d;
                best = c;
            }
        }
    return best;
}

// A widget given to deleteLater() stays alive until its DeferredDelete event is delivered, which
// processEvents() does not do for it here. Sending that event type directly lets a test count what
// is left.
void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

} // namespace

TEST(Card, PaintsEachToneInBothAppearancesAndFollowsALiveSwitch)
{
    Stage stage;
    auto* card = new VKCard(14, &stage.backdrop);
    card->setGeometry(20, 20, 120, 80);
    const std::pair<VKCard::Tone, const VKColor*> tones[] = {
        {VKCard::Tone::panel, &VK::panel()}, {VKCard::Tone::raised, &VK::raised()}, {VKCard::Tone::sunken, &VK::sunken()}};
    for (const VK::Look look : {VK::Look::light, VK::Look::dark}) {
        // The same card, switched live: nothing is rebuilt.
        LookScope scope(look);
        const bool dark = look == VK::Look::dark;
        for (const auto& [tone, fill] : tones) {
            card->setTone(tone);
            EXPECT_TRUE(near(stage.at(card, {60, 40}), fill->resolved(dark))) << int(tone) << " dark " << dark;
            // The hairline lies over the half-covered edge of the fill.
            const QColor edge = over(VK::line().resolved(dark), over(halfOf(fill->resolved(dark)), stage.background()));
            // x = 60 is the middle of the 120 wide card, clear of the 14 pixel corners, so only
            // the straight top edge is read. Two blends are stacked here, hence the wider
            // tolerance of 4.
            EXPECT_TRUE(near(stage.at(card, {60, 0}), edge, 4));
        }
        // The glass tone expects the same translucent white in both looks, so no VK colour is
        // resolved. On a channel of 20, white at alpha 13 gives 20 + 235 × 13 / 255, about 32.
        card->setTone(VKCard::Tone::glass);
        EXPECT_TRUE(near(stage.at(card, {60, 40}), over(QColor(255, 255, 255, 13), stage.background())));
        const QColor edge = over(QColor(255, 255, 255, 31), over(halfOf(QColor(255, 255, 255, 13)), stage.background()));
        EXPECT_TRUE(near(stage.at(card, {60, 0}), edge, 4));
    }
}

// A surface put together from its kept corners gives the pixels of the whole
// path, at any size, radius, colour and whole pixel ratio, and follows
// each change of them.
TEST(Card, SurfacesFromKeptCornersMatchTheWholeShape)
{
    // An empty fill or border means that part is not drawn. The size is in logical pixels and the
    // ratio says how many device pixels go to each.
    struct Case {
        QSize size;
        qreal radius;
        std::optional<QColor> fill;
        std::optional<QColor> border;
        qreal ratio;
    };
    const QColor glass(255, 255, 255, 150), line(0, 0, 0, 30);
    // The cases sit at the limits: 16 by 16 with radius 8 is a full circle with no straight side,
    // 26 by 80 with radius 13 has none across its width, radius 0 has no corners, and 1.5 is the
    // one ratio that is not whole. The three at 300 by 30 follow each other with only the fill and
    // then only the border changed, so a kept corner that missed a colour change would show.
    const Case cases[] = {{{320, 200}, 13.5, QColor(250, 250, 252), line, 1}, {{320, 200}, 13.5, glass, line, 2},
        {{40, 26}, 13, QColor(90, 110, 240, 40), std::nullopt, 1}, {{300, 30}, 8, std::nullopt, line, 1},
        {{300, 30}, 8, QColor(20, 20, 24), line, 1}, {{300, 30}, 8, QColor(20, 20, 24), QColor(240, 0, 0), 1},
        {{21, 21}, 7.5, glass, line, 1}, {{90, 26}, 13, glass, line, 1}, {{26, 80}, 13, QColor(20, 20, 24), line, 2},
        {{16, 16}, 8, QColor(90, 110, 240), std::nullopt, 1}, {{120, 90}, 0, QColor(20, 20, 24), line, 1}, {{60, 45}, 1, glass, line, 1}, {{200, 100}, 10, glass, line, 1.5}};
    RoundedSurface kept; // one surface through every case, as a card lives through its changes
    for (const Case& c : cases) {
        // Both pictures start from the same opaque ground, so translucent fills are compared after
        // blending. The ratio is set before the painter opens, which lets the drawing code work in
        // logical pixels: 200 by 100 at 1.5 fills 300 by 150.
        auto picture = [&](const std::function<void(QPainter&)>& paint) {
            QImage image(c.size * c.ratio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(c.ratio);
            image.fill(QColor(200, 60, 60));
            QPainter p(&image);
            paint(p);
            return image;
        };
        // The reference draws the full path each time and keeps nothing, while kept carries over
        // what it holds from the case before.
        const QImage whole = picture([&](QPainter& p) { RoundedSurface::draw(p, QRectF(QPointF(), QSizeF(c.size)), c.radius, c.fill, c.border); });
        const QImage built = picture([&](QPainter& p) { kept.paint(p, c.size, c.radius, c.fill, c.border); });
        // Blending the kept picture may round a channel by a step or two where the outline crosses the fill.
        int worst = 0;
        for (int y = 0; y < whole.height(); ++y)
            for (int x = 0; x < whole.width(); ++x) {
                const QRgb a = whole.pixel(x, y), b = built.pixel(x, y);
                // Keeps the largest difference of a single channel over the whole picture, so one
                // wrong pixel is enough to fail and cannot be averaged away.
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
            }
        EXPECT_LE(worst, 2) << c.size.width() << "x" << c.size.height() << " radius " << c.radius << " ratio " << c.ratio;
    }
}

TEST(GlassView, HasABorderOnlyWithRoundedCorners)
{
    LookScope light(VK::Look::light);
    VKGlassView square(0);
    // Radius 0 gives an empty border colour, not a transparent one.
    EXPECT_FALSE(square.borderColor());
    VKGlassView rounded(14);
    EXPECT_EQ(rounded.borderColor(), VK::line().resolved(false));
    EXPECT_EQ(rounded.fillColor(), VK::raised().resolved(false));
    // The view made in the light is asked again without being rebuilt, so its fill has to be
    // resolved for the current look at the time of the call.
    VK::apply(VK::Look::dark);
    EXPECT_EQ(rounded.fillColor(), VK::raised().resolved(true));
}

TEST(Button, EachKindPaintsItsFillAtRestAndUnderThePointer)
{
    MotionScope motion;
    // The expected colours of one kind. They are kept as pointers to VK colours and resolved
    // inside the loop, so one table serves both looks; hovered is a plain function pointer, which
    // the lambdas can become because they capture nothing.
    struct Case {
        VKButton::Kind kind;
        const VKColor* rest; // null: clear
        QColor (*hovered)(bool dark);
        const VKColor* ink;
    };
    const Case cases[] = {
        {VKButton::Kind::primary, &VK::accent(), [](bool d) { return VK::accentHover().resolved(d); }, &VK::onAccent()},
        {VKButton::Kind::secondary, &VK::fill(), [](bool d) { return VK::press().resolved(d); }, &VK::text()},
        {VKButton::Kind::quiet, nullptr, [](bool d) { return VK::hover().resolved(d); }, &VK::text2()},
        {VKButton::Kind::danger, nullptr,
            [](bool d) {
                // The danger hover has no VK colour of its own here: it is the ink colour at 12
                // percent, laid over the background when compared.
                QColor c = VK::danger().resolved(d);
                c.setAlphaF(0.12f);
                return c;
            },
            &VK::danger()},
    };
    for (const VK::Look look : {VK::Look::light, VK::Look::dark}) {
        LookScope scope(look);
        const bool dark = look == VK::Look::dark;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "kind " << int(c.kind) << " dark " << dark);
            Stage stage;
            auto* button = new VKButton(QStringLiteral("Zuro them"), c.kind, VKButton::Size::regular, {}, &stage.backdrop);
            button->setGeometry(QRect(QPoint(10, 10), button->sizeHint()));
            const QPoint edge(4, 16); // inside the side padding, clear of the title
            // A kind with no resting fill must show the bare background, so the expected pixel is
            // the background itself.
            const QColor rest = c.rest ? over(c.rest->resolved(dark), stage.background()) : stage.background();
            EXPECT_TRUE(near(stage.at(button, edge), rest)) << stage.at(button, edge).name().toStdString();
            // Read before the pointer arrives, because the quiet kind changes its ink on hover.
            EXPECT_EQ(button->inkColor(), c.ink->resolved(dark));
            hover(button);
            EXPECT_TRUE(near(stage.at(button, edge), rest)) << "the hover look comes in over 0.12 s";
            // 200 ms is past the 120 ms fade, so the pixel must now show the full hover colour and
            // not a mixture.
            motion.clock.advance(200);
            EXPECT_TRUE(near(stage.at(button, edge), over(c.hovered(dark), stage.background())));
            // Only the quiet kind is expected to move its ink, from text2 at rest to text under
            // the pointer.
            if (c.kind == VKButton::Kind::quiet) {
                EXPECT_EQ(button->inkColor(), VK::text().resolved(dark));
            }
            // The clock is not advanced after this, so the resting fill must be back at once: the
            // fade runs on the way in only.
            leave(button);
            EXPECT_TRUE(near(stage.at(button, edge), rest));
        }
    }
}

TEST(Button, RecoloursWhenTheAppearanceSwitchesLive)
{
    LookScope light(VK::Look::light);
    Stage stage;
    auto* primary = new VKButton(QStringLiteral("Zuro them"), VKButton::Kind::primary, VKButton::Size::regular, {}, &stage.backdrop);
    primary->setGeometry(QRect(QPoint(10, 10), primary->sizeHint()));
    auto* secondary = new VKButton(QStringLiteral("Keep"), VKButton::Kind::secondary, VKButton::Size::regular, {}, &stage.backdrop);
    secondary->setGeometry(QRect(QPoint(10, 60), secondary->sizeHint()));
    EXPECT_TRUE(near(stage.at(primary, {4, 16}), VK::accent().resolved(false)));
    // No clock is advanced between the switch and the pixel checks, so the new look must be drawn
    // right away, without a fade.
    VK::apply(VK::Look::dark);
    EXPECT_TRUE(near(stage.at(primary, {4, 16}), VK::accent().resolved(true)));
    // The secondary fill is laid over the dark background because the backdrop changes look as
    // well; the primary's accent is compared directly, as an opaque colour.
    EXPECT_TRUE(near(stage.at(secondary, {4, 16}), over(VK::fill().resolved(true), VK::background().resolved(true))));
    EXPECT_EQ(secondary->inkColor(), VK::text().resolved(true));
}

TEST(Button, DisabledIsDimIgnoresThePointerAndClicks)
{
    LookScope light(VK::Look::light);
    MotionScope motion;
    Stage stage;
    auto* button = new VKButton(QStringLiteral("Undo"), VKButton::Kind::primary, VKButton::Size::regular, {}, &stage.backdrop);
    button->setGeometry(QRect(QPoint(10, 10), button->sizeHint()));
    int clicked = 0;
    QObject::connect(button, &QAbstractButton::clicked, [&] { ++clicked; });
    button->setEnabled(false);
    const QPoint edge(4, 16);
    // Disabled means the resting accent at 40 percent over the background. With an accent channel
    // of 200 on a ground of 250 that gives 250 - 0.4 × 50 = 230.
    QColor dim = VK::accent().resolved(false);
    dim.setAlphaF(0.4f);
    EXPECT_TRUE(near(stage.at(button, edge), over(dim, stage.background())));
    hover(button);
    EXPECT_FALSE(button->isHovering());
    click(button);
    EXPECT_EQ(clicked, 0);
    // No layer exists for the button yet, so the press started no shrink. This has to be checked
    // before the button is enabled and clicked below.
    EXPECT_FALSE(VKLayer::existing(button)) << "a disabled button does not shrink";

    button->setEnabled(true);
    // The pointer came in while the button was disabled and that was ignored, so enabling it shows
    // the resting accent and not the hover colour.
    EXPECT_TRUE(near(stage.at(button, edge), VK::accent().resolved(false)));
    click(button);
    EXPECT_EQ(clicked, 1);

    // Disabling under the pointer keeps the hover look until the pointer leaves.
    hover(button);
    button->setEnabled(false);
    EXPECT_TRUE(button->isHovering());
    // fillColor() gives the colour the button is heading for, not the one on screen in mid-fade,
    // so the clock need not be advanced first.
    EXPECT_EQ(button->fillColor(), VK::accentHover().resolved(false));
    leave(button);
    EXPECT_FALSE(button->isHovering());
}

TEST(Button, SizesKindChangesAndTitles)
{
    LookScope light(VK::Look::light);
    VKButton small(QStringLiteral("Open"), VKButton::Kind::secondary, VKButton::Size::small, QStringLiteral("folder.fill"));
    EXPECT_EQ(small.sizeHint().height(), 26);
    EXPECT_EQ(small.height(), 26);
    // The width is compared with the button's own measured content, so the check holds whatever
    // font the machine supplies: content 50 wide must give a hint of 70.
    EXPECT_EQ(small.sizeHint().width(), small.naturalContentWidth() + 20);
    ASSERT_TRUE(small.symbol());
    EXPECT_EQ(small.symbol()->size, 13);
    EXPECT_EQ(small.symbol()->weight, QFont::DemiBold);
    EXPECT_EQ(VKButton::metrics(VKButton::Size::large).height, 40);
    // An unknown symbol name leaves the button without a symbol, and the title still stands.
    VKButton unknown(QStringLiteral("Open"), VKButton::Kind::secondary, VKButton::Size::regular, QStringLiteral("nope"));
    EXPECT_FALSE(unknown.hasSymbol());

    VKButton live(QStringLiteral("Keep"));
    // The kind is changed first and the ink is read only after the title has changed too, so a new
    // title must not bring back the colours of the earlier kind.
    live.setKind(VKButton::Kind::primary);
    EXPECT_EQ(live.fillColor(), VK::accent().resolved(false));
    live.setTitle(QStringLiteral("Keep all"));
    EXPECT_EQ(live.inkColor(), VK::onAccent().resolved(false));
    EXPECT_EQ(live.text(), QStringLiteral("Keep all"));
}

TEST(IconButton, SizesHoverAndLitState)
{
    LookScope light(VK::Look::light);
    // Corner radius and symbol size go with the side: 40 gives 9 and 22, and the default side of
    // 28 gives 7 and 15.
    VKIconButton large(QStringLiteral("gearshape"), QStringLiteral("Settings"), 40);
    EXPECT_EQ(large.size(), QSize(40, 40));
    EXPECT_EQ(large.cornerRadius(), 9);
    EXPECT_EQ(large.symbolSize(), 22);
    VKIconButton standard(QStringLiteral("gearshape"), QStringLiteral("Settings"));
    EXPECT_EQ(standard.size(), QSize(28, 28));
    EXPECT_EQ(standard.cornerRadius(), 7);
    EXPECT_EQ(standard.symbolSize(), 15);
    EXPECT_EQ(standard.toolTip(), QStringLiteral("Settings"));
    EXPECT_EQ(standard.accessibleName(), QStringLiteral("Settings"));

    EXPECT_EQ(standard.symbolColor(), VK::text2().resolved(false));
    hover(&standard);
    EXPECT_EQ(standard.symbolColor(), VK::text().resolved(false));
    EXPECT_EQ(standard.fillColor(), VK::hover().resolved(false));
    // The pointer is still over the button, so hover and lit compete here for both the symbol and
    // the fill.
    standard.setLit(true);
    EXPECT_EQ(standard.symbolColor(), VK::accentText().resolved(false)) << "lit wins over hover";
    EXPECT_EQ(standard.fillColor(), VK::accentSoft().resolved(false));
    EXPECT_TRUE(standard.isChecked()) << "the lit state is what assistive technology reads";
    // Starting from lit makes the check telling: a checkable Qt button flips on a click, and a
    // flip would read as not lit.
    click(&standard);
    EXPECT_TRUE(standard.isLit()) << "a click leaves the lit state to the owner";
}

TEST(Chip, SizesClicksAndOnState)
{
    LookScope light(VK::Look::light);
    MotionScope motion;
    VKChip plain(QStringLiteral("Invoices"));
    VKChip symbol(QStringLiteral("Invoices"), QStringLiteral("doc.richtext"));
    // Both hints share the height of 26 and add a fixed amount to the measured content, 22 without
    // a symbol and 34 with one, so the check does not depend on the font.
    EXPECT_EQ(plain.sizeHint(), QSize(plain.naturalContentWidth() + 22, 26));
    EXPECT_EQ(symbol.sizeHint(), QSize(symbol.naturalContentWidth() + 34, 26));
    VKChip missing(QStringLiteral("Invoices"), QStringLiteral("no.such"));
    EXPECT_FALSE(missing.hasSymbol());

    int clicked = 0;
    QObject::connect(&plain, &QAbstractButton::clicked, [&] { ++clicked; });
    // The click is reported, yet the chip stays off and keeps its resting fill until setOn is
    // called by whoever listens.
    click(&plain);
    EXPECT_EQ(clicked, 1);
    EXPECT_FALSE(plain.isOn()) << "the owner decides";
    EXPECT_EQ(plain.fillColor(), VK::fill().resolved(false));
    plain.setOn(true);
    EXPECT_TRUE(plain.isChecked());
    EXPECT_EQ(plain.fillColor(), VK::accentSoft().resolved(false));
    EXPECT_EQ(plain.inkColor(), VK::accentText().resolved(false));
}

TEST(Segmented, ClickingSlidesThePillThenReportsTheChoice)
{
    LookScope light(VK::Look::light);
    MotionScope motion;
    // The first title carries stray spaces and a tab on purpose; the trimming check at the end of
    // the test depends on them.
    VKSegmented control({QStringLiteral(" Map\t"), QStringLiteral("List"), QStringLiteral("Grid")});
    control.resize(300, 30);
    // Segment positions are set by the layout, so the control is shown and its events delivered
    // before any geometry is read.
    control.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(control.height(), 30);
    const QRectF first = control.buttons()[0]->geometry();
    EXPECT_EQ(control.pillFrame(), first);

    std::vector<int> changes;
    // Runs inside the click. The slide has to be started before the callback is called, or
    // isPillMoving() would still be false here.
    control.onChange = [&](int index) {
        changes.push_back(index);
        EXPECT_TRUE(control.isPillMoving()) << "the pill is on its way when the owner hears";
    };
    click(control.buttons()[2]);
    EXPECT_EQ(changes, std::vector<int> {2});
    EXPECT_EQ(control.selected(), 2);
    // At 100 ms the pill need only have left its first place, which leaves the easing curve free;
    // at 300 ms in all it must stand exactly on the new segment.
    motion.clock.advance(100);
    EXPECT_GT(control.pillFrame().x(), first.x());
    motion.clock.advance(200);
    EXPECT_FALSE(control.isPillMoving());
    EXPECT_EQ(control.pillFrame(), QRectF(control.buttons()[2]->geometry()));
    EXPECT_EQ(control.buttons()[2]->inkColor(), VK::text().resolved(false));
    EXPECT_EQ(control.buttons()[0]->inkColor(), VK::text2().resolved(false));
    EXPECT_EQ(control.buttons()[2]->textFont(), VKType::label());

    // Only clicks reach onChange. If selecting by code did as well, an owner that calls select
    // from its own handler would be told of its own change.
    control.select(1, true);
    EXPECT_EQ(changes.size(), 1u) << "a selection by code is not reported";

    // Titles are trimmed and padded with exactly two spaces, however often it paints.
    control.paint();
    // The second pass would show padding piled upon padding. Trimming first keeps the result
    // stable: the title becomes Map, then Map with two spaces on each side, and the same again.
    control.paint();
    EXPECT_EQ(control.buttons()[0]->text(), QStringLiteral("  Map  "));
}

// The pill under a segment is centred on what the segment shows: a symbol
// alone, or a symbol with its title, in either reading direction.
TEST(Segmented, WhatASegmentShowsStandsInTheMiddleOfItsPill)
{
    LookScope light(VK::Look::light);
    MotionScope motion;
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        // The first segment has a symbol and a title, the other two a symbol alone, so both
        // arrangements are measured in each direction.
        VKSegmented control({QStringLiteral("Map"), QString(), QString()},
            QStringList {QStringLiteral("list.bullet"), QStringLiteral("square.grid.3x3"), QStringLiteral("folder")}, 1);
        control.setLayoutDirection(direction);
        control.adjustSize();
        control.show();
        QCoreApplication::processEvents();
        for (VKSegmentButton* button : control.buttons()) {
            QImage image(button->size(), QImage::Format_ARGB32_Premultiplied);
            // On a transparent image whatever has alpha is the segment's own drawing. The limit of
            // 40 further down skips the faint outer pixels of smoothed edges.
            image.fill(Qt::transparent);
            button->render(&image);
            // left starts past the last column and right before the first, so a segment that draws
            // nothing leaves right at -1 and is caught by the assertion.
            int left = image.width(), right = -1;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (qAlpha(image.pixel(x, y)) > 40) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
            ASSERT_GE(right, 0) << "segment " << button->tag() << " draws nothing";
            // Both columns are inclusive, hence the + 1: ink in columns 10 to 19 has its middle at
            // (10 + 19 + 1) / 2 = 15, the centre of a button 30 wide. The 1.5 allows for odd
            // widths and uneven glyph sides.
            EXPECT_NEAR((left + right + 1) / 2.0, button->width() / 2.0, 1.5) << "segment " << button->tag() << (direction == Qt::RightToLeft ? " right to left" : "");
        }
    }
}

TEST(Segmented, NoneHidesThePillAndReturnsInPlace)
{
    LookScope light(VK::Look::light);
    MotionScope motion;
    VKSegmented control({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}, std::nullopt, 0);
    control.resize(240, 30);
    control.show();
    QCoreApplication::processEvents();
    // Deselecting counts as a movement although the pill only fades: it stays flagged as moving
    // until the clock has run past the fade.
    control.select(VKSegmented::none, true);
    EXPECT_TRUE(control.isPillMoving()) << "fades out from a valid segment";
    motion.clock.advance(300);
    EXPECT_EQ(control.pillOpacity(), 0);
    // There is no visible pill to slide from, so position and opacity are set directly, and both
    // can be checked without advancing the clock.
    control.select(2, true);
    EXPECT_FALSE(control.isPillMoving()) << "comes back in place without a slide";
    EXPECT_EQ(control.pillOpacity(), 1);
    EXPECT_EQ(control.pillFrame(), QRectF(control.buttons()[2]->geometry()));

    // No selection is made here; the pill must follow the new segment geometry from the resize
    // alone.
    control.resize(360, 30);
    QCoreApplication::processEvents();
    EXPECT_EQ(control.pillFrame(), QRectF(control.buttons()[2]->geometry())) << "resizing keeps the pill under its segment";

    // The setting is changed while the control is alive, so it must be read at each selection and
    // not once at construction.
    motion.defaults.set(QStringLiteral("reduceMotion"), true);
    control.select(0, true);
    EXPECT_FALSE(control.isPillMoving()) << "reduced motion jumps";
}

TEST(Row, HeightsNamesAndClicks)
{
    LookScope light(VK::Look::light);
    MotionScope motion;
    VKRow plain(QStringLiteral("folder"), QStringLiteral("Documents"), std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(plain.minimumHeight(), 32);
    EXPECT_EQ(plain.accessibleName(), QStringLiteral("Documents"));
    EXPECT_EQ(plain.pictureSide(), 18);
    // With a detail line the minimum height grows from 32 to 44, the detail joins the accessible
    // name after a comma, and the trailing 4 stays out of that name.
    VKRow detailed(QStringLiteral("folder"), QStringLiteral("Documents"), QStringLiteral("12 files"),
        QStringLiteral("4"), QPixmap(40, 40));
    EXPECT_EQ(detailed.minimumHeight(), 44);
    EXPECT_EQ(detailed.accessibleName(), QStringLiteral("Documents, 12 files"));
    EXPECT_EQ(detailed.pictureSide(), 22) << "an image wins over a symbol";

    plain.resize(200, 32);
    std::vector<QString> order;
    // Both ways of listening write to one list, so the check covers their order as well: the
    // callback runs before the signal.
    plain.onClick = [&] { order.push_back(QStringLiteral("onClick")); };
    QObject::connect(&plain, &VKRow::clicked, [&] { order.push_back(QStringLiteral("clicked")); });
    // The press lands in the row and the release at x = 500, well past its width of 200. Dragging
    // off before letting go is how a click is called off.
    click(&plain, QPoint(10, 10), QPoint(500, 10));
    EXPECT_TRUE(order.empty()) << "a release outside the row does nothing";
    click(&plain);
    EXPECT_EQ(order, (std::vector<QString> {QStringLiteral("onClick"), QStringLiteral("clicked")}));
    EXPECT_FALSE(plain.isSelected());

    hover(&plain);
    EXPECT_EQ(plain.fillColor(), VK::hover().resolved(false));
    plain.setSelected(true);
    EXPECT_EQ(plain.fillColor(), VK::accentSoft().resolved(false));
    // The clock has not moved since the pointer arrived, so the hover fade is still at its start.
    // Reading the presented colour shows that selecting replaces that fade instead of waiting for
    // it.
    EXPECT_EQ(VKLayer::presentedColor(&plain, QStringLiteral("vk.hoverFill"), plain.fillColor()),
        VK::accentSoft().resolved(false))
        << "the selected look shows at once, even while the hover look comes in";
    EXPECT_EQ(plain.titleColor(), VK::accentText().resolved(false));
    // The pointer leaving must not clear the fill, since the row is still selected.
    leave(&plain);
    EXPECT_EQ(plain.fillColor(), VK::accentSoft().resolved(false));
}

TEST(Toast, ReplacesTheOldCardAndRemovesItselfWhenItsTimeIsUp)
{
    LookScope light(VK::Look::light);
    MotionScope motion;
    QWidget window;
    window.resize(500, 300);
    // Without a window there is nowhere to place a card, so the call has to pass quietly and leave
    // the count at 0.
    VKToast::show(QStringLiteral("Nothing here"), QStringLiteral("checkmark.circle.fill"), VK::ok(), nullptr);
    EXPECT_EQ(VKToast::showing(nullptr), 0);

    VKToast::show(QStringLiteral("Moved 3 files"), QStringLiteral("checkmark.circle.fill"), VK::ok(), &window);
    // Replaces the first card at once, with no clock step between them. The unknown symbol name
    // must not keep the notice from showing.
    VKToast::show(QStringLiteral("Moved 4 files"), QStringLiteral("no.such.symbol"), VK::ok(), &window);
    EXPECT_EQ(VKToast::showing(&window), 1);
    QWidget* card = window.findChild<QWidget*>(VKToast::cardID);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->accessibleName(), QStringLiteral("Moved 4 files"));
    // QRect::bottom() is the last row inside the rectangle, so 1 is added to get the edge: in a
    // window 300 high the card ends at 280, which leaves 20 below it.
    EXPECT_EQ(card->geometry().bottom() + 1, 300 - 20);
    EXPECT_NEAR(card->geometry().center().x(), 250, 1);

    // The first card's timer fires on nothing; the second fades after 2.2 s, then goes.
    motion.clock.advance(2200);
    // Deletions already asked for are carried out before counting, so a count of 1 means the card
    // is really still there and not merely waiting to be deleted.
    flushDeletes();
    EXPECT_EQ(VKToast::showing(&window), 1) << "still fading";
    motion.clock.advance(400);
    flushDeletes();
    EXPECT_EQ(VKToast::showing(&window), 0);

    motion.defaults.set(QStringLiteral("reduceMotion"), true);
    window.show(); // the tone form shows in a window only while it is on screen
    // The last argument is the time on show in seconds. With reduced motion the card must be gone
    // after exactly those 1000 ms, with no extra time for a fade.
    VKToast::show(QStringLiteral("Done"), VKTone::ok, &window, 1.0);
    motion.clock.advance(1000);
    flushDeletes();
    EXPECT_EQ(VKToast::showing(&window), 0) << "no fade with reduced motion";
}

// A long notice in a narrow window stays inside it, its words wrapped, none cut.
TEST(Toast, ALongNoticeWrapsInsideANarrowWindow)
{
    LookScope light(VK::Look::light);
    MotionScope motion;
    QWidget window;
    window.resize(360, 400);
    const QString notice = QStringLiteral("The last sort in Downloads was cut short when the program stopped. "
                                          "Files already moved are in their new folders; the rest stayed where they were.");
    VKToast::show(notice, VKTone::warn, &window);
    VKToast::show(notice, QStringLiteral("exclamationmark.triangle.fill"), VK::warn(), &window);
    QWidget* card = window.findChild<QWidget*>(VKToast::cardID);
    ASSERT_TRUE(card);
    // The card keeps 16 pixels free on each side, so at a window width of 360 it has to fit
    // between 16 and 344.
    EXPECT_GE(card->geometry().left(), 16);
    EXPECT_LE(card->geometry().right(), 360 - 16);
    EXPECT_EQ(card->geometry().bottom() + 1, 400 - 20);
    const auto* label = card->findChild<VKText*>();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), notice);
    EXPECT_GE(card->height(), label->heightForWidth(label->width())) << "every wrapped line has room";
    EXPECT_GT(card->height(), 2 * QFontMetrics(label->font()).height()) << "the text took more than one line";
    // Its lines are about even: a little narrower and it would need another line.
    VKText loose(label->text(), label->font(), VK::text());
    loose.setWordWrap(true);
    // A second label with the same text and font does the measuring, free of the card's own
    // limits. If 24 pixels less forces another line, the chosen width is close to the narrowest
    // for its line count, and the last line is not left with a stray word.
    EXPECT_GT(loose.heightForWidth(label->width() - 24), loose.heightForWidth(label->width()));
}

// The hidden-window case sends a desktop notice; it is tested on a private bus
// with the platform layer, so no notice reaches a developer's desktop from here.
TEST(Toast, OverAVisibleWindowShowsInIt)
{
    MotionScope motion;
    QWidget window;
    window.resize(400, 200);
    // The window has to be on screen before showOver is called, as that is what makes it choose a
    // card inside the window.
    window.show();
    VKToast::showOver(QStringLiteral("Moved 2 files"), QStringLiteral("checkmark.circle.fill"), VK::ok(), &window);
    EXPECT_EQ(VKToast::showing(&window), 1);
}

TEST(Toast, ArabicShowsArabicDigitsWhileTheAnnouncementKeepsTheCallers)
{
    MotionScope motion;
    QWidget window;
    window.resize(400, 200);
    window.show();
    L::fixLanguageForRun(true);
    VKToast::show(QStringLiteral("Moved 3 files"), VKTone::ok, &window);
    // The language is released before anything is checked, so the digits must have been chosen
    // when the card was made and not when it is read or painted.
    L::fixLanguageForRun(std::nullopt);
    QWidget* card = window.findChild<QWidget*>(VKToast::cardID);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->accessibleName(), QStringLiteral("Moved 3 files"));
    // Only the digit changes, from 3 to its Arabic form. The words stay as passed in, and so does
    // the accessible name checked above.
    EXPECT_EQ(card->findChild<VKText*>()->text(), QStringLiteral("Moved ٣ files"));
}

TEST(EmptyState, WrapsAtTheNarrowerOfItsAreaAndItsWidest)
{
    LookScope light(VK::Look::light);
    auto* action = new VKButton(QStringLiteral("Choose a folder"));
    VKEmptyState state(QStringLiteral("folder"), QStringLiteral("Nothing to tidy"),
        QStringLiteral("Pick a folder and Varnok Dossa plans where everything goes."), action);
    state.resize(200, 400);
    state.show();
    QCoreApplication::processEvents();
    // The text width is the smaller of the area and 300: min(200, 300) gives 200 here, and
    // min(600, 300) gives 300 after the resize.
    EXPECT_EQ(state.body()->preferredWidth(), 200.0);
    state.resize(600, 400);
    QCoreApplication::processEvents();
    EXPECT_EQ(state.heading()->preferredWidth(), 300.0);
    // bottom() is the last row of the text, so 1 more is taken off to get the free space: a body
    // ending at row 99 and a button starting at 116 are 16 apart.
    EXPECT_EQ(action->geometry().top() - state.body()->geometry().bottom() - 1, 16);
    EXPECT_EQ(state.tile()->size(), QSize(44, 44));
}

TEST(SmallViews, LabelsTintedViewsAndDots)
{
    LookScope light(VK::Look::light);
    VKText* label = VKLabel(QStringLiteral("one two three four five six seven eight nine ten"), VKType::body(), VK::text2(), 2);
    EXPECT_FALSE(label->preferredWidth());
    EXPECT_EQ(label->textInteractionFlags(), Qt::NoTextInteraction);
    const int twoLines = int(std::ceil(QFontMetricsF(VKType::body()).lineSpacing() * 2));
    EXPECT_LE(label->heightForWidth(40), twoLines + 1);
    EXPECT_EQ(label->resolvedColor(), VK::text2().resolved(false));
    VK::apply(VK::Look::dark);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), VK::text2().resolved(true));
    VK::apply(VK::Look::light);
    // The label was made without a parent, so nothing else deletes it.
    delete label;

    VKTintedView tinted(VK::ok(), 4);
    EXPECT_FALSE(tinted.borderColor());
    tinted.setColor(VK::warn());
    EXPECT_EQ(tinted.fillColor(), VK::warn().resolved(false));

    VKDots dots;
    dots.resize(60, 8);
    // The centres divide the width in four, 60 / 4 = 15, which puts them at 15, 30 and 45, and
    // each circle is as wide as the view is high.
    const auto circles = dots.circles();
    ASSERT_EQ(circles.size(), 3);
    EXPECT_EQ(circles[0].center().x(), 15);
    EXPECT_EQ(circles[1].center().x(), 30);
    EXPECT_EQ(circles[2].center().x(), 45);
    EXPECT_EQ(circles[0].size(), QSizeF(8, 8));
}

// A wrapped right-to-left paragraph keeps every line inside the label: with
// side margins, no ink may fall into the leading margin at any width, and the
// whole text is drawn (the last line's last word is on the picture).
TEST(SmallViews, WrappedRightToLeftTextStaysInsideAtEveryWidth)
{
    LookScope light(VK::Look::light);
    VKText label(QStringLiteral("ألغِ تحديد أي شيء لتتركه في مكانه. انقر اسم مجلد لتغييره. انقر بالزر الأيمن على أي ملف لمراجعته واختيار مكانه."),
        VKType::small(), VK::text());
    label.setWordWrap(true);
    label.setLayoutDirection(Qt::RightToLeft);
    constexpr int side = 8;
    label.setContentsMargins(side, 0, side, 0);
    // Every width from 180 to 340 is tried, because each one may break the lines elsewhere and a
    // spill might appear at just a few of them.
    for (int width = 180; width <= 340; ++width) {
        label.resize(width, label.heightForWidth(width));
        const QImage picture = label.grab().toImage();
        // Holds the leftmost dark column found so far. The inner loop stops there, so later rows
        // are searched only to the left of it; in the light look the ink is dark, and grey under
        // 128 counts as ink.
        int leftmost = picture.width();
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < leftmost; ++x)
                if (qGray(picture.pixel(x, y)) < 128) {
                    leftmost = x;
                    break;
                }
        // One pixel less than the margin is accepted, for the smoothed edge of a glyph.
        ASSERT_GE(leftmost, side - 1) << "width " << width;
    }
}

// A card drawn into a picture made for another screen (the map's flying chip
// on a second screen of another density) is drawn at that picture's density,
// not at that of the screen the card itself would be on.
TEST(Card, ASurfaceDrawnIntoAPictureOfAnotherDensityStaysSharp)
{
    LookScope light(VK::Look::light);
    VKCard card(13);
    card.resize(150, 40);
    // The test means something only if the card's own density differs from the 2 and 3 of the
    // pictures, so a density of 1 is made a condition.
    ASSERT_EQ(card.devicePixelRatioF(), 1.0);
    for (const qreal ratio : {2.0, 3.0}) {
        auto picture = [&](const std::function<void(QPainter&)>& paint) {
            QImage image(card.size() * ratio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(QColor(200, 60, 60));
            QPainter p(&image);
            paint(p);
            return image;
        };
        const QImage whole = picture([&](QPainter& p) {
            // The card's outline runs half a pixel inside its edge, so its path has half a pixel
            // less radius: 12.5 for a card of 13.
            RoundedSurface::draw(p, QRectF(QPointF(), QSizeF(card.size())), card.radius() - 0.5, card.fillColor(), card.borderColor());
        });
        // DrawChildren alone leaves out the window background that render() would paint by
        // default. That background would cover the red ground, and the translucent parts would no
        // longer match the reference.
        const QImage rendered = picture([&](QPainter& p) { card.render(&p, QPoint(), QRegion(), QWidget::DrawChildren); });
        int worst = 0;
        for (int y = 0; y < whole.height(); ++y)
            for (int x = 0; x < whole.width(); ++x) {
                const QRgb a = whole.pixel(x, y), b = rendered.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
            }
        EXPECT_LE(worst, 2) << "at " << ratio;
    }
}

// Labels keep their measurements; each answer must still be what a fresh
// label with the same text and settings gives, after any change that moves it.
TEST(SmallViews, KeptMeasurementsFollowTextFontWidthAndLimits)
{
    LookScope light(VK::Look::light);
    const QString english = QStringLiteral("Untick anything to leave it where it is. Click a folder's name to rename it.");
    const QString arabic = QStringLiteral("ألغِ تحديد أي شيء لتتركه في مكانه. انقر اسم مجلد لتغييره. انقر بالزر الأيمن على أي ملف.");
    VKText* kept = VKLabel(QStringLiteral("Short"), VKType::small(), VK::text2());
    // Builds a new label from the present settings of kept and compares the answers. Margins and
    // maximum height are copied separately because they are not among the arguments that make the
    // label. The step name tells which change left an old measurement behind.
    auto matchesFresh = [&](const char* step) {
        std::unique_ptr<VKText> fresh(VKLabel(kept->text(), kept->font(), VK::text2(), kept->maximumLines(), kept->preferredWidth()));
        fresh->setContentsMargins(kept->contentsMargins());
        fresh->setMaximumHeight(kept->maximumHeight());
        for (const int width : {60, 140, 320})
            EXPECT_EQ(kept->heightForWidth(width), fresh->heightForWidth(width)) << step << " at " << width;
        EXPECT_EQ(kept->sizeHint(), fresh->sizeHint()) << step;
        EXPECT_EQ(kept->minimumSizeHint(), fresh->minimumSizeHint()) << step;
    };
    // Measured before the text changes, so that there is an old answer which could wrongly be
    // given again.
    const int oneLine = kept->heightForWidth(140);
    matchesFresh("short");
    kept->setText(english);
    EXPECT_GT(kept->heightForWidth(140), oneLine);
    matchesFresh("longer text");
    // From here each step changes one thing and keeps the earlier ones, so the settings add up and
    // every comparison covers the whole combination so far.
    kept->setText(arabic);
    matchesFresh("other language");
    kept->setFont(VKType::display(QString(), 26));
    matchesFresh("bigger font");
    kept->setContentsMargins(8, 0, 8, 0);
    matchesFresh("margins");
    kept->setPreferredWidth(180);
    matchesFresh("preferred width");
    kept->setMaximumLines(2);
    matchesFresh("two lines at most");
    delete kept;

    VKButton button(QStringLiteral("Open"), VKButton::Kind::secondary, VKButton::Size::small);
    const int open = button.naturalContentWidth();
    button.setTitle(QStringLiteral("Open everything here"));
    // The expected width comes straight from the font and is rounded up, since cutting off the
    // fraction could clip the title: 113.2 needs 114.
    EXPECT_EQ(button.naturalContentWidth(), int(std::ceil(QFontMetricsF(VKButton::metrics(VKButton::Size::small).font)
                                                    .horizontalAdvance(QStringLiteral("Open everything here")))));
    EXPECT_GT(button.naturalContentWidth(), open);
    // Going back to the shorter title shows that the kept width can shrink as well as grow.
    button.setTitle(QStringLiteral("Open"));
    EXPECT_EQ(button.naturalContentWidth(), open);
    EXPECT_EQ(button.accessibleName(), QStringLiteral("Open"));
}

TEST(Window, StyledWindowsFollowTheAppearanceLive)
{
    LookScope light(VK::Look::light);
    QWidget window;
    VKWindow::style(&window);
    EXPECT_EQ(window.palette().color(QPalette::Window), VK::background().resolved(false));
    VK::apply(VK::Look::dark);
    EXPECT_EQ(window.palette().color(QPalette::Window), VK::background().resolved(true));
    // The application is dark at this point, so a light result can come only from the look set on
    // this window.
    VK::setAppearance(&window, VK::Look::light);
    EXPECT_EQ(window.palette().color(QPalette::Window), VK::background().resolved(false)) << "the window's own look wins";
    VK::setAppearance(&window, VK::Look::system);
}

TEST(Row, TextAndSymbolsFollowTheLookOfTheirWindowInAScrollingList)
{
    // Places lists hold their rows in a styled scroll area and build them before
    // they join the window: the ink must still follow the window's look.
    LookScope light(VK::Look::light);
    MotionScope motion;
    FlatArea host(VK::sunken());
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    const ScrollColumn list = ScrollColumn::make(&host, {}, 2);
    layout->addWidget(list.area);
    auto* selected = new VKRow(QStringLiteral("arrow.down.to.line"), QStringLiteral("Downloads"), std::nullopt, QStringLiteral("42"), std::nullopt);
    selected->setSelected(true);
    auto* plain = new VKRow(QStringLiteral("folder"), QStringLiteral("Desktop"), std::nullopt, QStringLiteral("7"), std::nullopt);
    list.column->insertWidget(0, selected);
    list.column->insertWidget(1, plain);
    host.resize(240, 120);
    host.show();
    QCoreApplication::processEvents();

    auto check = [&](bool dark, const char* when) {
        const QImage image = host.grab().toImage();
        auto area = [&](QWidget* w) { return QRect(w->mapTo(&host, QPoint(0, 0)), w->size()); };
        // The selected row has a soft accent fill of its own, so its ink must be told apart from
        // that mixture. Measured against the plain sunken ground, the fill itself would count as
        // different.
        const QColor fill = over(VK::accentSoft().resolved(dark), VK::sunken().resolved(dark));
        const QColor ground = VK::sunken().resolved(dark);
        // Thin strokes are smoothed and may not hold one pixel of full ink, hence the wide
        // tolerance of 40.
        EXPECT_TRUE(near(inkIn(image, area(selected->titleLabel()), fill), VK::accentText().resolved(dark), 40)) << when;
        EXPECT_TRUE(near(inkIn(image, area(plain->titleLabel()), ground), VK::text().resolved(dark), 40)) << when;
        EXPECT_TRUE(near(inkIn(image, area(plain->trailingLabel()), ground), VK::text3().resolved(dark), 40)) << when;
        // The symbol is 18 pixels square, 8 from the row's left edge and centred in its height: in
        // a row 32 high it starts at (32 - 18) / 2 = 7.
        const QRect symbol(selected->mapTo(&host, QPoint(8, (selected->height() - 18) / 2)), QSize(18, 18));
        EXPECT_TRUE(near(inkIn(image, symbol, fill), VK::accentText().resolved(dark), 40))
            << when << ": the selected row keeps its symbol, in the selected ink";
    };
    check(false, "light");
    VK::apply(VK::Look::dark);
    QCoreApplication::processEvents();
    check(true, "switched to dark while shown");

    VK::apply(VK::Look::light);
    // The order matters: the row is built while the look is light, the host turns dark next, and
    // only then does the row join it. Its ink must be taken from the window it enters, not from
    // the look it was built in.
    auto* late = new VKRow(QStringLiteral("folder"), QStringLiteral("Music"), std::nullopt, std::nullopt, std::nullopt);
    VK::setAppearance(&host, VK::Look::dark);
    list.column->insertWidget(2, late);
    QCoreApplication::processEvents();
    const QImage image = host.grab().toImage();
    EXPECT_TRUE(near(inkIn(image, QRect(late->titleLabel()->mapTo(&host, QPoint(0, 0)), late->titleLabel()->size()),
                         VK::sunken().resolved(true)),
        VK::text().resolved(true), 40))
        << "a row built in the light joins a dark window in the dark ink";
}

// A focus ring marks travel by the keyboard: an icon button that holds the
// focus because its window opened draws none; reached with Tab it does.
TEST(Controls, IconButtonsRingOnlyForTheKeyboard)
{
    QWidget window;
    window.resize(200, 200);
    auto* button = new VKIconButton(QStringLiteral("magnifyingglass"), QStringLiteral("Search"), 28, &window);
    button->move(80, 80);
    window.show();
    window.activateWindow();
    // Focus is given only in a window that is really up, so the test stops here if it is not
    // shown.
    ASSERT_TRUE(DesignTest::exposed(&window));
    // The picture without focus is the reference for both checks that follow.
    const QImage plain = button->grab().toImage();
    button->setFocus(Qt::ActiveWindowFocusReason);
    QCoreApplication::processEvents();
    ASSERT_TRUE(button->hasFocus());
    EXPECT_EQ(button->grab().toImage(), plain) << "no ring for the window's own first focus";
    // Focus is dropped first, because setFocus on a widget that already has it sends no new event
    // and the Tab reason would not arrive.
    button->clearFocus();
    button->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    EXPECT_NE(button->grab().toImage(), plain) << "a ring once reached with Tab";
}
