/*
 * Checks the recording bar: how loudness becomes bar heights, where the bars, dot and buttons lie
 * in both reading directions, and how its time runs between start and stop. Loudness enters
 * through push, which drops the oldest level and adds the newest, and the frames of the bars are
 * then read back. Where time or motion matters a MotionScope is made first, so the bar runs on a
 * clock the test moves by hand.
 */
#include "DesignTestSupport.h"
#include "design/VKButton.h"
#include "design/VKLayer.h"
#include "design/VKVoiceBar.h"
#include "core/L.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace DesignTest;

TEST(VoiceBar, TurnsDecibelsIntoLevelsAndKeepsTheNewestOnTheRight)
{
    // The scale is straight between -50 dB and 0 dB and held at its ends beyond them: -25 gives
    // (-25 + 50) / 50 = 0.5, while -60 stays at 0 and 6 at 1.
    for (const auto& [decibels, level] : {std::pair {-60.0f, 0.0}, {-50.0f, 0.0}, {-25.0f, 0.5}, {0.0f, 1.0}, {6.0f, 1.0}})
        EXPECT_DOUBLE_EQ(VKVoiceBar::level(decibels), level) << decibels << " dB";

    VKVoiceBar bar(4);
    EXPECT_EQ(bar.levels(), (std::vector<double> {0.04, 0.04, 0.04, 0.04}));
    // Pushed values are held between 0.04 and 1, so 2 is kept as 1.0 and 0 as 0.04. Three pushes
    // into four places leave one starting value on the left.
    bar.push(0.5);
    bar.push(2);
    bar.push(0);
    EXPECT_EQ(bar.levels(), (std::vector<double> {0.04, 0.5, 1.0, 0.04})) << "the oldest leaves on the left";
}

TEST(VoiceBar, LaysBarsOutFromFaintToFullAndNothingWhenTooNarrow)
{
    MotionScope motion;
    VKVoiceBar bar;
    bar.resize(420, 40);
    bar.show();
    QCoreApplication::processEvents();
    const auto& bars = bar.bars();
    ASSERT_EQ(bars.size(), 36u);
    EXPECT_DOUBLE_EQ(bars.front().opacity, 0.35);
    EXPECT_DOUBLE_EQ(bars.back().opacity, 1.0);
    EXPECT_EQ(bars.front().frame.height(), 3) << "a quiet bar is never lower than 3";
    EXPECT_EQ(bars.front().frame.x(), 26);
    EXPECT_EQ(bar.dot()->geometry(), QRect(12, 16, 8, 8));
    EXPECT_LE(bars.back().frame.right(), bar.stopButton()->x() - 12 - 10 + 1) << "the bars end before the time";
    bar.push(1);
    EXPECT_EQ(bar.bars().back().frame.height(), 40 - 14);

    bar.resize(84, 40);
    QCoreApplication::processEvents();
    EXPECT_TRUE(bar.bars().empty()) << "no room: no bars";
    EXPECT_TRUE(bar.dot()->isHidden()) << "and no dot";

    VKVoiceBar mirrored;
    mirrored.setLayoutDirection(Qt::RightToLeft);
    mirrored.resize(420, 40);
    mirrored.show();
    QCoreApplication::processEvents();
    // The dot keeps its 12 points from the reading edge: 420 - 12 - 8 = 400.
    EXPECT_EQ(mirrored.dot()->geometry(), QRect(420 - 20, 16, 8, 8));
    EXPECT_GT(mirrored.bars().front().frame.x(), mirrored.bars().back().frame.x()) << "right to left, the newest bar is leftmost";
    EXPECT_LT(mirrored.stopButton()->x(), mirrored.bars().back().frame.x());
}

TEST(VoiceBar, CountsTimeWhileRecordingAndStopsOnEitherButton)
{
    MotionScope motion;
    VKVoiceBar plain;
    EXPECT_FALSE(plain.doneButton()) << "no title, no done button";
    EXPECT_EQ(plain.timeText(), QStringLiteral("0:00"));
    EXPECT_EQ(plain.stopButton()->toolTip(), QStringLiteral("Stop recording"));
    EXPECT_EQ(plain.accessibleName(), QStringLiteral("Recording"));

    VKVoiceBar bar(36, QStringLiteral("Done"));
    bar.resize(420, 40);
    ASSERT_TRUE(bar.doneButton());
    EXPECT_EQ(bar.doneButton()->kind(), VKButton::Kind::primary);
    EXPECT_EQ(bar.doneButton()->buttonSize(), VKButton::Size::small);
    std::vector<QString> heard;
    bar.onStop = [&] { heard.push_back(QStringLiteral("stop")); };
    bar.onDone = [&] { heard.push_back(QStringLiteral("done")); };

    // Pushed before the start so that there is a level for start to clear.
    bar.push(0.7);
    bar.start();
    EXPECT_EQ(bar.levels(), std::vector<double>(36, 0.04)) << "a start begins from silence";
    EXPECT_TRUE(VKLayer::existing(bar.dot())->has(QStringLiteral("vk.pulse")));
    motion.clock.advance(65'000);
    EXPECT_EQ(bar.timeText(), QStringLiteral("1:05"));
    // 65 s and 535 s make 600 s, so the minutes reach two digits; below ten they carry no leading
    // zero.
    motion.clock.advance(535'000);
    EXPECT_EQ(bar.timeText(), QStringLiteral("10:00"));

    click(bar.stopButton());
    EXPECT_EQ(heard, std::vector<QString> {QStringLiteral("stop")});
    EXPECT_FALSE(bar.isRecording());
    EXPECT_FALSE(VKLayer::existing(bar.dot())->has(QStringLiteral("vk.pulse")));
    motion.clock.advance(5000);
    EXPECT_EQ(bar.timeText(), QStringLiteral("10:00")) << "the time stands still";

    bar.start();
    EXPECT_EQ(bar.timeText(), QStringLiteral("0:00")) << "a new start counts from zero";
    motion.clock.advance(3000);
    click(bar.doneButton());
    EXPECT_EQ(heard.back(), QStringLiteral("done"));
    EXPECT_EQ(bar.timeText(), QStringLiteral("0:03"));

    // Chosen before the bar is made, and set back at the end because later tests in the same
    // process share the choice.
    L::fixLanguageForRun(true);
    VKVoiceBar arabic;
    arabic.start();
    motion.clock.advance(65'000);
    EXPECT_EQ(arabic.timeText(), QStringLiteral("١:٠٥"));
    L::fixLanguageForRun(false);
}
