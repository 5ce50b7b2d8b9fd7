// SPDX-License-Identifier: MIT
#include "ui/info/historyanimation.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using kelvaro::ui::HistoryAnimation;

// Ticks until the moving entry changes or the animation ends; returns the ticks taken.
int runEntry(HistoryAnimation &animation)
{
    // Compares each tick's return with the index the entry started with: the tick that hands over
    // to the next entry still returns the one it finished.
    const int index = animation.move_index;
    int ticks = 0;
    while (animation.enabled && animation.move_index == index) {
        EXPECT_EQ(animation.tick(), index);
        ++ticks;
    }
    return ticks;
}

TEST(HistoryAnimation, EntriesComeToRestBelowTheirStops)
{
    struct Row
    {
        int ticks;
        int top;
    };
    // Ticks taken and resting top for each entry with text: 28 + 21 + 16 = 65 ticks in all.
    const std::vector<Row> rows = {{28, 472}, {21, 1060}, {16, 1600}};
    HistoryAnimation animation;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(animation.move_step, 180) << "every entry starts with the full step";
        EXPECT_EQ(runEntry(animation), rows[i].ticks);
        EXPECT_EQ(animation.tops[i], rows[i].top);
    }
    // After the third entry the animation is off, move_index points past it, and entries 3 and 4
    // stay at kStartTop.
    EXPECT_FALSE(animation.enabled);
    EXPECT_EQ(animation.move_index, 3);
    EXPECT_EQ(animation.tops[3], HistoryAnimation::kStartTop);
    EXPECT_EQ(animation.tops[4], HistoryAnimation::kStartTop);
}

TEST(HistoryAnimation, TimerStopsOnTheSixtyFifthTick)
{
    HistoryAnimation animation;
    for (int tick = 1; tick <= 64; ++tick) {
        animation.tick();
        ASSERT_TRUE(animation.enabled) << "tick " << tick;
    }
    // The 65th tick still reports entry 2 and switches the animation off.
    EXPECT_EQ(animation.tick(), 2);
    EXPECT_FALSE(animation.enabled);

    const auto tops = animation.tops;
    // Once off, a tick returns -1.
    EXPECT_EQ(animation.tick(), -1);
    EXPECT_EQ(animation.tops, tops) << "a tick after the end moves nothing";
}

TEST(HistoryAnimation, StepShrinksByFourRoundingHalvesToEven)
{
    HistoryAnimation animation;
    // Starting from 180, each tick lowers the step by 4.
    const std::vector<int> steps = {176, 172, 168, 164};
    for (int expected : steps) {
        animation.tick();
        EXPECT_EQ(animation.move_step, expected);
    }
}

TEST(HistoryAnimation, StoppingTickPreparesTheNextEntryWithoutMovingIt)
{
    HistoryAnimation animation;
    for (int tick = 0; tick < 27; ++tick)
        animation.tick();
    // 27 ticks lower the step from 180 to 180 - 27 × 4 = 72.
    EXPECT_EQ(animation.move_step, 72);
    EXPECT_EQ(animation.move_index, 0);

    // The 28th tick stops entry 0, moves on to entry 1 and resets the step, but leaves entry 1 at
    // kStartTop.
    animation.tick();
    EXPECT_EQ(animation.move_index, 1);
    EXPECT_EQ(animation.move_step, 180) << "lowered to 68, then set back";
    EXPECT_EQ(animation.tops[1], HistoryAnimation::kStartTop);

    animation.tick();
    // The next tick moves entry 1 by the full step.
    EXPECT_EQ(animation.tops[1], HistoryAnimation::kStartTop - 180);
}

TEST(HistoryAnimation, SmallStepsEndAtZeroAndAnUnreachableStopIsNeverReached)
{
    HistoryAnimation animation;
    // A stop 4141 above the start: the moves are 180, 176, ..., 4, which sum to 4 × (1 + ... + 45)
    // = 4140, and then the step stays 0.
    animation.stop_top[0] = HistoryAnimation::kStartTop - 4141;
    std::vector<int> lastSteps;
    for (int tick = 0; tick < 100; ++tick) {
        animation.tick();
        if (tick >= 42 && tick <= 46)
            lastSteps.push_back(animation.move_step);
    }
    // The 43rd to 47th ticks leave steps of 8, 4, then 0 for good.
    EXPECT_EQ(lastSteps, (std::vector<int>{8, 4, 0, 0, 0}));
    // The entry halts one twip short of its stop, so it never hands over and the animation stays
    // on.
    EXPECT_EQ(animation.tops[0], HistoryAnimation::kStartTop - 4140);
    EXPECT_EQ(animation.move_index, 0);
    EXPECT_TRUE(animation.enabled);
}

} // namespace
