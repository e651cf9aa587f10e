/*
 * Checks the small widgets and text helpers of the design layer, mostly by setting a size and a
 * state and then reading back geometry, names or pixels. Tests that depend on the look hold a
 * LookScope, which fixes light or dark, and those about animation hold a MotionScope, whose clock
 * or settings they change themselves. The later tests draw text in both layout directions and
 * search the picture for dark pixels, because alignment and clipping show only there. The one that
 * switches the interface language puts it back before it ends.
 */
#include "DesignTestSupport.h"
#include "design/AppAppearance.h"
#include "design/WrappingField.h"
#include "design/VKLabel.h"
#include "design/VKRow.h"
#include "core/L.h"
#include "design/Pill.h"
#include "design/TabSwitch.h"
#include "design/FlatArea.h"
#include "design/TickView.h"
#include "design/ProgressLine.h"
#include "design/Glass.h"
#include "design/VKBlend.h"
#include "design/VKLayer.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QTextLayout>
#include <gtest/gtest.h>

using namespace DesignTest;

TEST(Glass, SolidBlendsFromTheBaseToTheColour)
{
    // Each channel moves on its own from base to colour. Halfway, red is 10 + 200 / 2 = 110, green
    // 20 + 100 / 2 = 70 and blue 30 + 200 / 2 = 130; a step of 1 is allowed for rounding.
    const QColor base(10, 20, 30), colour(210, 120, 230);
    EXPECT_EQ(Glass::solid(colour, 0, base), base);
    EXPECT_EQ(Glass::solid(colour, 1, base), colour);
    EXPECT_TRUE(near(Glass::solid(colour, 0.5, base), QColor(110, 70, 130), 1));
    // The default base depends on the look, so the look is fixed before the call without a base.
    LookScope dark(VK::Look::dark);
    EXPECT_EQ(Glass::solid(colour, 0), VK::raised().resolved(true)) << "the base defaults to panel2";
}

TEST(Glass, ViewReportsThePointerAndButtonTooltipFollowsItsLabel)
{
    GlassView plain;
    hover(&plain); // no callback: nothing happens
    GlassView view;
    std::vector<bool> inside;
    view.onInside = [&](bool in) { inside.push_back(in); };
    hover(&view);
    leave(&view);
    EXPECT_EQ(inside, (std::vector<bool> {true, false}));

    GlassButton main(QStringLiteral("Zuro them"), true);
    EXPECT_EQ(main.kind(), VKButton::Kind::primary);
    EXPECT_EQ(main.buttonSize(), VKButton::Size::large);
    EXPECT_EQ(main.toolTip(), QStringLiteral("Zuro them"));
    GlassButton side(QString(), false);
    EXPECT_EQ(side.kind(), VKButton::Kind::secondary);
    EXPECT_TRUE(side.toolTip().isEmpty());
    side.setLabel(QStringLiteral("Scan"));
    EXPECT_EQ(side.toolTip(), QStringLiteral("Scan"));
    EXPECT_EQ(side.text(), QStringLiteral("Scan"));
    // Until here the tooltip was the label's copy and changed with it. Once the owner sets a
    // different text, a new label must leave it alone.
    side.setToolTip(QStringLiteral("Look for copies"));
    side.setLabel(QStringLiteral("Scan again"));
    EXPECT_EQ(side.toolTip(), QStringLiteral("Look for copies")) << "the owner's own tooltip stays";
}

TEST(Glass, PopoverPopsInOnlyWhenItWasHidden)
{
    MotionScope motion;
    GlassPopover popover;
    popover.present(QRect(100, 100, 320, 200));
    EXPECT_TRUE(popover.isVisible());
    // The same layer is read again after the second present, so it has to exist before anything is
    // said about its animations.
    VKLayer* layer = VKLayer::existing(popover.glass());
    ASSERT_TRUE(layer);
    EXPECT_TRUE(layer->has(QStringLiteral("vk.popIn")));
    // Two seconds outlast the pop. Without this step the first animation would still be on the
    // layer, and the check below could not tell it from a new one.
    motion.clock.advance(2000);
    popover.present(QRect(140, 100, 320, 200));
    EXPECT_FALSE(layer->has(QStringLiteral("vk.popIn"))) << "an open panel only moves";
    EXPECT_EQ(popover.geometry().topLeft(), QPoint(140, 100));

    // A panel made to let the pointer through needs both settings: the attribute covers the widget
    // inside the application, the window flag covers the window as the system sees it.
    GlassPopover through(14, true);
    EXPECT_TRUE(through.testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(through.windowFlags() & Qt::WindowTransparentForInput);
}

TEST(Pill, IconOnlyPillsAreNamedByTheirTooltip)
{
    // With no title there is nothing to read aloud, so the tooltip has to serve as the accessible
    // name. The titled pill below keeps its title as the name even after its tooltip changes.
    Pill icon(QString(), QStringLiteral("magnifyingglass"));
    EXPECT_EQ(icon.width(), 30);
    EXPECT_EQ(icon.kind(), VKButton::Kind::quiet);
    ASSERT_TRUE(icon.symbol());
    EXPECT_EQ(icon.symbol()->size, 16);
    icon.setToolTip(QStringLiteral("Search"));
    EXPECT_EQ(icon.accessibleName(), QStringLiteral("Search"));

    Pill titled(QStringLiteral("Map"), QStringLiteral("map"), true);
    EXPECT_EQ(titled.kind(), VKButton::Kind::secondary);
    EXPECT_EQ(titled.symbol()->size, 14);
    EXPECT_EQ(titled.toolTip(), QStringLiteral("Map"));
    titled.setToolTip(QStringLiteral("Show the map"));
    EXPECT_EQ(titled.accessibleName(), QStringLiteral("Map"));
}

TEST(TabSwitch, TipsDisabledSegmentsLabelsAndPicks)
{
    MotionScope motion;
    // The middle segment has an icon and no title, so its tooltip and accessible name can come
    // only from setToolTip.
    TabSwitch tabs({QStringLiteral("Map"), QString(), QStringLiteral("List")},
        QStringList {QString(), QStringLiteral("square.grid.2x2"), QString()});
    tabs.resize(300, 30);
    tabs.setToolTip(QStringLiteral("Tiles"), 1);
    auto buttons = tabs.segmentButtons();
    ASSERT_EQ(buttons.size(), 3);
    EXPECT_EQ(buttons[0]->toolTip(), QStringLiteral("Map"));
    EXPECT_EQ(buttons[1]->toolTip(), QStringLiteral("Tiles"));
    EXPECT_EQ(buttons[1]->accessibleName(), QStringLiteral("Tiles"));

    // The two outer segments are switched off and on in opposite orders, which shows that each one
    // keeps its own state and the middle one is never touched.
    tabs.setEnabled(false, 0);
    tabs.setEnabled(false, 2);
    EXPECT_FALSE(buttons[0]->isEnabled());
    EXPECT_TRUE(buttons[1]->isEnabled());
    EXPECT_FALSE(buttons[2]->isEnabled());
    tabs.setEnabled(true, 2);
    tabs.setEnabled(true, 0);
    for (auto* button : buttons)
        EXPECT_TRUE(button->isEnabled());

    // A QPointer turns null when its object is destroyed, so it tells a kept control from a
    // rebuilt one even if a new control got the same address.
    QPointer<VKSegmented> before = tabs.control();
    // Valid indexes are 0 to 2, so -1 and 3 are ignored. The third call gives segment 0 the title
    // it already has, which is no change either.
    tabs.setLabel(QStringLiteral("X"), -1);
    tabs.setLabel(QStringLiteral("X"), 3);
    tabs.setLabel(QStringLiteral("Map"), 0);
    EXPECT_EQ(tabs.control(), before.data()) << "nothing to change: the control is kept";

    int triggered = 0;
    QObject::connect(&tabs, &TabSwitch::triggered, [&] { ++triggered; });
    click(buttons[2]);
    EXPECT_EQ(tabs.selectedSegment(), 2);
    EXPECT_EQ(triggered, 1);
    // Moves the selection to 1 before the rebuild below, so that a control falling back to its
    // first segment would be noticed.
    tabs.setSelectedSegment(1);
    EXPECT_EQ(tabs.control()->selected(), 1);
    EXPECT_EQ(triggered, 1) << "setting by code sends nothing";

    tabs.setLabel(QStringLiteral("Places"), 0);
    EXPECT_TRUE(before.isNull()) << "a new title rebuilds the control";
    EXPECT_EQ(tabs.control()->selected(), 1) << "the rebuilt control keeps the selection";
    // The buttons are asked for again because the list taken earlier belongs to the control that
    // is now gone. The tooltip set by the owner has to be carried over to the new one.
    EXPECT_EQ(tabs.segmentButtons()[1]->toolTip(), QStringLiteral("Tiles"));
}

TEST(FlatArea, PaintsItsFillAndHairlines)
{
    LookScope light(VK::Look::light);
    FlatArea area(VK::sunken(), {FlatArea::Edge::top, FlatArea::Edge::trailing});
    area.resize(100, 40);
    // Hairlines are 1 point thick and lie inside the area: the trailing one starts at 100 - 1 = 99
    // in this left-to-right layout.
    EXPECT_EQ(area.hairlines(), (QList<QRectF> {QRectF(0, 0, 100, 1), QRectF(99, 0, 1, 40)}));
    const QImage image = area.grab().toImage();
    EXPECT_TRUE(near(image.pixelColor(50, 20), VK::sunken().resolved(false)));
    // The line colour is compared as laid over the fill, because the hairline is painted on top of
    // the fill and may let it show through.
    EXPECT_TRUE(near(image.pixelColor(50, 0), over(VK::line().resolved(false), VK::sunken().resolved(false))));
    EXPECT_TRUE(near(image.pixelColor(99, 20), over(VK::line().resolved(false), VK::sunken().resolved(false))));
    EXPECT_TRUE(near(image.pixelColor(0, 20), VK::sunken().resolved(false))) << "no leading edge";
}

TEST(TickView, BoxSizesStatesAndClicksThrough)
{
    LookScope light(VK::Look::light);
    TickView tick;
    tick.resize(30, 30);
    // The box is 18 points wide and centred: (30 - 18) / 2 = 6 on both axes.
    EXPECT_EQ(tick.box(), QRectF(6, 6, 18, 18));
    tick.resize(12, 20);
    // When the view is narrower than 18 the box shrinks to the smaller side and stays square, here
    // 12 by 12.
    EXPECT_EQ(tick.box().size(), QSizeF(12, 12));
    EXPECT_TRUE(tick.testAttribute(Qt::WA_TransparentForMouseEvents));

    tick.resize(30, 30);
    tick.setColor(VK::ok());
    // Pixel (9, 9) lies 3 points inside the box's corner at (6, 6), where the fill shows rather
    // than the outline.
    EXPECT_TRUE(near(tick.grab().toImage().pixelColor(9, 9), VK::ok().resolved(false)));
    tick.setOn(false);
    const QImage off = tick.grab().toImage();
    // The middle of the box must match a pixel outside it at (1, 1), so nothing is filled in
    // between.
    EXPECT_EQ(off.pixelColor(15, 15), off.pixelColor(1, 1)) << "off shows only the outline";
}

TEST(ProgressLine, FillClampsAndNeverShrinksBelowADot)
{
    ProgressLine bar;
    bar.resize(200, 6);
    // The width is the value times 200, held between the line's height and its length. At 6 the
    // fill is as wide as it is high, and that is also the answer for zero, negative values and
    // not-a-number.
    const std::pair<double, double> widths[] = {{0, 6}, {-1, 6}, {std::nan(""), 6}, {0.5, 100}, {1, 200}, {3, 200}};
    for (const auto& [value, width] : widths) {
        bar.setValue(value);
        EXPECT_EQ(bar.fillRect(), QRectF(0, 0, width, 6)) << value;
    }
    // Only the drawing is held to the range. The value itself comes back unchanged, so a caller
    // can still tell -1 from 0.
    bar.setValue(-1);
    EXPECT_EQ(bar.value(), -1) << "kept as given";
    ProgressLine short_;
    short_.resize(10, 6);
    // Half of 10 would be 5, which is under the height of 6, so the lower limit wins.
    short_.setValue(0.5);
    EXPECT_EQ(short_.fillRect().width(), 6);
}

// In a right-to-left layout the bar fills from the right.
TEST(ProgressLine, FillsFromTheReadingSide)
{
    ProgressLine bar;
    bar.setLayoutDirection(Qt::RightToLeft);
    bar.resize(200, 6);
    bar.setValue(0.25);
    // A quarter of 200 is 50, so the fill starts at 200 - 50 = 150.
    EXPECT_EQ(bar.fillRect(), QRectF(150, 0, 50, 6));
}

TEST(WrappingField, RemeasuresOnlyWhenTheWidthReallyMoves)
{
    WrappingField field;
    field.show();
    field.setText(QStringLiteral("A rather long file name that needs to wrap over several lines to be read"));
    field.resize(200, 20);
    EXPECT_EQ(field.sizedFor(), 200);
    EXPECT_EQ(field.sizeHint().height(), field.heightForWidth(200));
    // Only the height changes here, which cannot move a line break, so the measured width stays.
    // One point of width, as in the next resize, is enough to measure again.
    field.resize(QSize(200, 30));
    EXPECT_EQ(field.sizedFor(), 200);
    field.resize(201, 30);
    EXPECT_EQ(field.sizedFor(), 201);
}

TEST(Blend, HeadlinesFiguresAndSerif)
{
    // A full stop is added only where the text has no closing mark of its own; the ellipsis and
    // the Arabic question mark count as one. Empty text stays empty and does not become a lone
    // stop.
    EXPECT_EQ(VKBlend::headline(QString()), QString());
    EXPECT_EQ(VKBlend::headline(QStringLiteral("Tidy")), QStringLiteral("Tidy."));
    EXPECT_EQ(VKBlend::headline(QStringLiteral("Done!")), QStringLiteral("Done!"));
    EXPECT_EQ(VKBlend::headline(QStringLiteral("Wait…")), QStringLiteral("Wait…"));
    EXPECT_EQ(VKBlend::headline(QStringLiteral("لماذا؟")), QStringLiteral("لماذا؟"));
    // The size depends on the text as well as on the 20 asked for: a figure with a currency sign
    // comes out at 16.4, plain digits at 18.
    EXPECT_NEAR(VKType::sizeOf(VKBlend::figure(20, QStringLiteral("£40"))), 16.4, 0.01);
    EXPECT_NEAR(VKType::sizeOf(VKBlend::figure(20, QStringLiteral("120"))), 18, 0.01);
    // Arabic text is set smaller and heavier than the size asked for: 20 becomes 16, in demi-bold.
    const QFont arabic = VKBlend::serif(20, QStringLiteral("مرحبا"));
    EXPECT_NEAR(VKType::sizeOf(arabic), 16, 0.01);
    EXPECT_EQ(arabic.weight(), QFont::DemiBold);
    EXPECT_EQ(VKBlend::glass().rgba(), QColor(255, 255, 255, 13).rgba());
}

TEST(Blend, BackdropDriftsOnlyWhenShownAndMotionIsAllowed)
{
    // Starts with motion reduced, so the first backdrop must stand still even though its window is
    // shown. The setting is switched off further down for the second one.
    MotionScope motion(true);
    QWidget window;
    window.resize(300, 200);
    VKBlendBackdrop* still = VKBlendBackdrop::fill(&window);
    window.show();
    EXPECT_FALSE(still->isDrifting());
    EXPECT_EQ(still->geometry(), window.rect());
    EXPECT_TRUE(still->testAttribute(Qt::WA_TransparentForMouseEvents));

    motion.defaults.set(QStringLiteral("reduceMotion"), false);
    QWidget hidden;
    hidden.resize(300, 200);
    VKBlendBackdrop* later = VKBlendBackdrop::fill(&hidden);
    EXPECT_FALSE(later->isDrifting()) << "not before its window shows";
    hidden.show();
    // Resized after showing so that the last check proves the backdrop follows its parent and does
    // not keep the 300 by 200 it was made with.
    hidden.resize(320, 200);
    QCoreApplication::processEvents();
    EXPECT_TRUE(later->isDrifting());
    EXPECT_EQ(later->geometry(), hidden.rect());
}

TEST(Brand, WrapsAllAndDisplayLabels)
{
    QLabel label(QStringLiteral("averyveryverylongfilenamewithoutanyspaces.pdf"));
    Brand::wrapsAll(&label, true);
    EXPECT_TRUE(label.wordWrap());
    label.resize(80, 400);
    // The name has no space to break at, so more than two line heights at 80 points can come only
    // from breaks inside the word.
    EXPECT_GT(label.heightForWidth(80), QFontMetrics(label.font()).height() * 2) << "breaks inside the word";
    QLabel* title = Brand::displayLabel(QStringLiteral("Tidy"), 40);
    EXPECT_NEAR(VKType::sizeOf(title->font()), 22, 0.01);
    EXPECT_FALSE(title->wordWrap());
    // The label was made without a parent, so no widget would delete it.
    delete title;
}

namespace {

// The columns of a label's picture that hold ink (text darker than the background).
std::pair<int, int> inkColumns(QWidget* label)
{
    const QImage image = label->grab().toImage();
    // Both ends start outside the picture, so an empty picture gives {width, -1}. Callers check
    // that last is not negative before they trust the columns.
    int first = image.width(), last = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (QColor(image.pixel(x, y)).lightnessF() < 0.5) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    return {first, last};
}

} // namespace

// A label lines its text up on the side its layout reads from, whatever
// script the text is in: an English name in an Arabic window sits on the
// right, beside the icon before it, wrapped or not.
TEST(TextDirection, LabelsLineUpByTheLayoutNotTheText)
{
    // The light look is needed because inkColumns takes dark pixels for ink; on a dark ground it
    // would find the background instead.
    DesignTest::LookScope look(VK::Look::light);
    for (const bool wraps : {false, true}) {
        for (const QString& text : {QStringLiteral("Downloads"), QStringLiteral(".hidden-notes"), QStringLiteral("التنزيلات")}) {
            for (const Qt::LayoutDirection direction : {Qt::RightToLeft, Qt::LeftToRight}) {
                VKText label(text, VKType::body(), VK::text());
                label.setWordWrap(wraps);
                label.setLayoutDirection(direction);
                label.resize(300, 30);
                const auto [first, last] = inkColumns(&label);
                ASSERT_GE(last, 0) << text.toStdString();
                // The label is 300 wide and the texts are short, so all the ink must fall into one
                // half: right of 150 for right-to-left, left of it otherwise.
                if (direction == Qt::RightToLeft)
                    EXPECT_GT(first, 150) << text.toStdString() << " wraps " << wraps;
                else
                    EXPECT_LT(last, 150) << text.toStdString() << " wraps " << wraps;
            }
        }
    }
}

// A status line that runs out of room stays one line and ends in "…" on its
// reading side: an Arabic sentence is cut at its left end, never wrapped.
TEST(TextDirection, AnElidedLabelKeepsOneLineAndItsReadingSide)
{
    DesignTest::LookScope look(VK::Look::light);
    const QString arabic = QStringLiteral("٢٥ ملفًا — تُرك ٧ ملفات دون لمس (مجلدات وتطبيقات وبرمجة وملفات سحابية)");
    for (const Qt::LayoutDirection direction : {Qt::RightToLeft, Qt::LeftToRight}) {
        VKText label(arabic, VKType::label(), VK::text2());
        label.setElideMode(Qt::ElideRight);
        label.setLayoutDirection(direction);
        label.resize(200, 30);
        EXPECT_FALSE(label.wordWrap());
        EXPECT_TRUE(label.shownText().endsWith(QStringLiteral("…")));
        EXPECT_LT(label.shownText().size(), arabic.size());
        // Eliding changes only what is shown. The full sentence stays in text(), which is what
        // lets the wider label below show it again.
        EXPECT_EQ(label.text(), arabic);
        const auto [first, last] = inkColumns(&label);
        ASSERT_GE(last, 0);
        // Cut at its left end, the sentence still has to begin within 10 points of the right edge
        // of the 200 point label.
        if (direction == Qt::RightToLeft) {
            EXPECT_GT(last, 190);
        }
        label.resize(900, 30);
        EXPECT_EQ(label.shownText(), arabic);
    }
}

// Arabic letters stand taller than the Latin face a label measures itself
// by: at the height it asks for, no Arabic line is cut flat at its top or
// foot, one line or wrapped, in the small heading face or the body's.
TEST(TextDirection, ArabicLettersKeepTheirTopsAtTheHeightALabelAsksFor)
{
    DesignTest::LookScope look(VK::Look::light);
    const QString heading = QStringLiteral("نسخ متطابقة — ٣ ملفات في الملف");
    for (const QFont& font : {VKType::overline(), VKType::small(), VKType::body()}) {
        // -1 is a marker of this test for a bare VKText; 1 and 0 are handed to VKLabel as its
        // number of lines. Both ways give an owned pointer, which the unique_ptr frees.
        for (const int lines : {-1, 1, 0}) {
            std::unique_ptr<VKText> label(lines < 0 ? new VKText(heading, font, VK::text()) : VKLabel(heading, font, VK::text(), lines));
            label->setLayoutDirection(Qt::RightToLeft);
            const int width = 400;
            // The label gets exactly the height it asks for, by width where it wraps and by its
            // size hint where it does not. Any spare room would hide a cut letter.
            label->resize(width, label->hasHeightForWidth() ? label->heightForWidth(width) : label->sizeHint().height());
            const QImage image = label->grab().toImage();
            int top = image.height(), bottom = -1;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (QColor(image.pixel(x, y)).lightnessF() < 0.6) {
                        top = std::min(top, y);
                        bottom = std::max(bottom, y);
                    }
            ASSERT_GE(bottom, 0);
            // Ink in the very first or last row would mean the letters may go on beyond the
            // picture, so one clear row is wanted at each end.
            EXPECT_GT(top, 0) << "cut at the top, lines " << lines << ", size " << VKType::sizeOf(font);
            EXPECT_LT(bottom, image.height() - 1) << "cut at the foot, lines " << lines << ", size " << VKType::sizeOf(font);
        }
    }
}

// A file name that starts with a dot keeps the dot in front in an Arabic
// row: the name is its own left-to-right run, placed on the right. The row's
// leftmost ink is the dot (a speck), not the tall "h" of a name whose dot
// jumped to its end.
TEST(TextDirection, ADottedNameKeepsItsDotInFrontInAnArabicRow)
{
    DesignTest::LookScope look(VK::Look::light);
    // The name is tried both bare and as L::name returns it, since a row may be given either form.
    for (const QString& title : {QStringLiteral(".hidden-notes"), L::name(QStringLiteral(".hidden-notes"))}) {
        VKRow row(QStringLiteral("lock"), title, std::nullopt, QStringLiteral("Kept"), std::nullopt);
        row.setLayoutDirection(Qt::RightToLeft);
        row.resize(240, 32);
        QWidget* name = nullptr;
        // The row also holds a label for its "Kept" text, so the right one is found by comparing
        // with the title exactly as it was passed in.
        for (QLabel* label : row.findChildren<QLabel*>())
            if (label->text() == title)
                name = label;
        ASSERT_TRUE(name);
        const QImage image = name->grab().toImage();
        int first = image.width();
        // Columns are searched from the left, and the outer loop ends as soon as one holds ink, so
        // first is the leftmost inked column.
        for (int x = 0; x < image.width() && first == image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                if (QColor(image.pixel(x, y)).lightnessF() < 0.6)
                    first = x;
        ASSERT_LT(first, image.width());
        int top = image.height(), bottom = -1;
        // Two columns are enough to judge the shape. A dot spans a few rows at most, while the
        // stem of an "h" would run far past the limit of 3.
        for (int x = first; x < first + 2; ++x)
            for (int y = 0; y < image.height(); ++y)
                if (QColor(image.pixel(x, y)).lightnessF() < 0.6) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        EXPECT_LE(bottom - top, 3) << "the leftmost letter is tall: the dot is not in front";
        int last = -1;
        // The same search from the right: the name must end within the last 4 columns of its
        // label.
        for (int x = image.width() - 1; x >= 0 && last < 0; --x)
            for (int y = 0; y < image.height(); ++y)
                if (QColor(image.pixel(x, y)).lightnessF() < 0.6)
                    last = x;
        EXPECT_GE(last, image.width() - 4) << "the name stands on the right";
    }
}

// Which way a line is read: an Arabic name or sentence from the right in an
// Arabic interface (its Latin extension or leading name at its left end), a
// name without an Arabic letter from its first letter.
TEST(TextDirection, ALineIsReadFromItsFirstLetterUnlessItHoldsArabic)
{
    // The same text can be read differently by interface. "Varnok Dossa 2.2 جاهز" holds Arabic, so
    // an Arabic interface reads it from the right, but its first letter is Latin, so an English
    // one reads it from the left. In ".hidden-notes" the dot is no letter, and the "h" decides.
    const struct {
        const char* text;
        Qt::LayoutDirection interface;
        Qt::LayoutDirection read;
    } cases[] = {
        {"رحلة الشاطئ.jpg", Qt::RightToLeft, Qt::RightToLeft},
        {"رحلة الشاطئ.jpg", Qt::LeftToRight, Qt::RightToLeft},
        {"Varnok Dossa 2.2 جاهز", Qt::RightToLeft, Qt::RightToLeft},
        {"Varnok Dossa 2.2 جاهز", Qt::LeftToRight, Qt::LeftToRight},
        {".hidden-notes", Qt::RightToLeft, Qt::LeftToRight},
        {"Downloads", Qt::RightToLeft, Qt::LeftToRight},
    };
    for (const auto& each : cases)
        EXPECT_EQ(VKType::paragraphDirection(QString::fromUtf8(each.text), each.interface), each.read) << each.text;
}

namespace {

// Where each piece of `text` starts on one line laid out as a label lays it
// out in an Arabic window.
std::vector<qreal> startsOnTheLine(const QString& text, const QStringList& pieces)
{
    QTextLayout layout(text, VKType::body());
    QTextOption option;
    // The direction has to be in the option before the layout begins, because it decides how the
    // runs are ordered on the line.
    option.setTextDirection(VKType::paragraphDirection(text, Qt::RightToLeft));
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // Wide enough that the text never breaks, so the x positions of all pieces are on one line and
    // can be compared.
    line.setLineWidth(10000);
    layout.endLayout();
    std::vector<qreal> starts;
    // A piece is looked up by its first occurrence, so pieces must be spelled in a way that finds
    // the right place in the text.
    for (const QString& piece : pieces)
        starts.push_back(line.cursorToX(int(text.indexOf(piece))));
    return starts;
}

} // namespace

// Latin names listed in an Arabic sentence are read from the right in the
// order given: an Arabic comma between two bare Latin names would take their
// direction and show the second name first. A quoted pattern keeps its star
// in front of its extension.
TEST(TextDirection, LatinNamesInAnArabicSentenceKeepTheirOrder)
{
    // The list, the quotes and the name marks are built in the language set here, so it must come
    // before the calls to L.
    L::fixLanguageForRun(true);
    const QStringList names = {QStringLiteral("Halden invoices"), QStringLiteral("Halden designs"), QStringLiteral("Halden photos")};
    const QString listed = L::list(names) + QStringLiteral(" كلها من ") + L::name(QStringLiteral("Halden"));
    const std::vector<qreal> starts = startsOnTheLine(listed, names);
    EXPECT_GT(starts[0], starts[1]) << "the first name stands right of the second";
    EXPECT_GT(starts[1], starts[2]) << "the second name stands right of the third";

    const QString pattern = QStringLiteral("استخدم * بديلًا لأي شيء، كما في ") + L::quoted(QStringLiteral("*.dmg")) + QStringLiteral(".");
    // The sentence has a lone star earlier on. Searching for the whole "*.dmg" skips it and finds
    // the quoted star, and "dmg" then finds the extension behind it.
    const std::vector<qreal> marks = startsOnTheLine(pattern, {QStringLiteral("*.dmg"), QStringLiteral("dmg")});
    EXPECT_LT(marks[0], marks[1]) << "the star stands left of the extension";
    L::fixLanguageForRun(std::nullopt);
}
