#include "ActivityFixture.h"

#include "core/Defaults.h"
#include "panels/RoundedPanel.h"
#include "panels/StepStrip.h"
#include "design/VKLabel.h"

#include "common/ChildMode.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>

using State = StepStrip::State;

namespace {

// Child process on two screens, the second twice as dense: the strip's window
// moves there, and the chrome hands over the same steps as on every refresh.
// Exits 0 when the pills' symbols are then drawn for the second screen.
int stripMovedToADenserScreen()
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.size() != 2 || screens[1]->devicePixelRatio() != 2)
        return 3;
    QWidget window;
    auto* strip = new StepStrip(&window);
    window.resize(strip->sizeHint());
    window.show();
    const QList<QLabel*> chevrons = strip->findChildren<QLabel*>(QStringLiteral("chevron"));
    if (chevrons.isEmpty() || chevrons[0]->pixmap().devicePixelRatio() != 1)
        return 4;
    window.windowHandle()->setScreen(screens[1]);
    QCoreApplication::processEvents();
    if (strip->devicePixelRatioF() != 2)
        return 5;
    strip->set(strip->states(), 0);
    for (const QLabel* chevron : chevrons)
        if (chevron->pixmap().devicePixelRatio() != 2)
            return 1;
    return 0;
}

const bool registeredDenserScreen = TestSupport::registerChildMode("strip-denser-screen", stripMovedToADenserScreen);

} // namespace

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

// A window moved to a screen of another density: the next refresh draws the
// pills' symbols for it, even when the steps did not change.
TEST(StepStrip, UnchangedStepsAreDrawnAgainForANewScreenDensity)
{
    ASSERT_TRUE(registeredDenserScreen);
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString screens = temp.path() + QStringLiteral("/screens.json");
    ASSERT_TRUE(TestSupport::writeFile(screens,
        R"({"screens": [{"name": "one", "x": 0, "y": 0, "width": 1000, "height": 800, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
                        {"name": "two", "x": 1000, "y": 0, "width": 1000, "height": 800, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 2}]})"));
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VARNOK_CHILD_MODE"), QStringLiteral("strip-denser-screen"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + screens);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {});
    ASSERT_TRUE(child.waitForFinished(60000));
    ASSERT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
}

// At the room it asks for, in either language and with the longest Decide
// name, the strip shows every step whole: each pill gets the width it asks
// for, and each name is drawn inside its pill.
TEST(StepStrip, EveryStepIsWholeAtTheRoomTheStripAsksFor)
{
    for (const bool arabic : {false, true}) {
        L::fixLanguageForRun(arabic);
        QApplication::setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
        QWidget window;
        auto* strip = new StepStrip(&window);
        strip->set({State::done, State::now, State::next}, 48);
        window.resize(strip->sizeHint());
        strip->resize(strip->sizeHint());
        window.show();
        QApplication::processEvents();
        const auto pills = strip->findChildren<RoundedPanel*>(Qt::FindDirectChildrenOnly);
        ASSERT_EQ(pills.size(), 3);
        for (RoundedPanel* pill : pills) {
            EXPECT_GE(pill->width(), pill->sizeHint().width());
            EXPECT_TRUE(strip->rect().contains(pill->geometry()));
            for (VKText* name : pill->findChildren<VKText*>()) {
                EXPECT_GE(name->width(), name->sizeHint().width()) << name->text().toStdString();
                EXPECT_TRUE(pill->rect().contains(name->geometry())) << name->text().toStdString();
            }
        }
    }
    QApplication::setLayoutDirection(Qt::LeftToRight);
    L::fixLanguageForRun(std::nullopt);
}
