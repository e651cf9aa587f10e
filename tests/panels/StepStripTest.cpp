#include "ActivityFixture.h"

#include "core/Defaults.h"
#include "panels/RoundedPanel.h"
#include "panels/StepStrip.h"
#include "design/VKLabel.h"

#include <QLabel>

using State = StepStrip::State;

TEST(StepStrip, FreshStripStartsOnCheck)
{
    StepStrip strip;
    EXPECT_EQ(strip.states(), (std::vector<State> {State::now, State::next, State::next}));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(strip.badge(i)->text(), QString::number(i + 1));
        EXPECT_FALSE(strip.check(i)->isVisibleTo(&strip));
    }
    EXPECT_EQ(strip.label(1)->text(), QStringLiteral("Decide"));
}

// What the Decide pill says and whether a click on it asks for the unsure files.
TEST(StepStrip, DecidePillFollowsStatesAndCount)
{
    struct Case {
        std::vector<State> states;
        int deciding;
        QString label;
        bool tooltip;
        bool clickDecides;
    };
    const Case cases[] = {
        {{State::done, State::now, State::next}, 4, QStringLiteral("Decide · 4"), true, true},
        {{State::done, State::done, State::now}, 0, QStringLiteral("Decide"), false, false},
        {{State::done, State::done, State::next}, 3, QStringLiteral("Decide"), true, true},
    };
    for (const Case& c : cases) {
        StepStrip strip;
        int decided = 0;
        strip.onDecide = [&] { ++decided; };
        strip.resize(strip.sizeHint());
        strip.set(c.states, c.deciding);
        EXPECT_EQ(strip.label(1)->text(), c.label);
        EXPECT_EQ(!strip.pill(1)->toolTip().isEmpty(), c.tooltip) << c.label.toStdString();
        EXPECT_EQ(strip.check(0)->isVisibleTo(&strip), c.states[0] == State::done);
        EXPECT_EQ(strip.check(1)->isVisibleTo(&strip), c.states[1] == State::done);
        click(strip.pill(1));
        EXPECT_EQ(decided, c.clickDecides ? 1 : 0) << c.label.toStdString();
    }
}

TEST(StepStrip, CurrentStepPopsInOnlyWhenStatesChangeOnScreen)
{
    Defaults defaults;
    Defaults::replaceStandard(&defaults);
    StepStrip strip;
    strip.set({State::done, State::now, State::next}, 2); // not on screen: no animation
    EXPECT_EQ(strip.popIns(), 0);
    strip.show();
    strip.set({State::done, State::done, State::now}, 0);
    strip.set({State::done, State::done, State::now}, 0);
    EXPECT_EQ(strip.popIns(), 1);
    EXPECT_EQ(strip.pill(2)->fillColor(), VK::accentSoft().resolved(VK::isDark(&strip)));
    Defaults::replaceStandard(nullptr);
}
