// Value axes in round steps: every grid line stands at a value its label shows exactly.
#include "reports/AxisScale.h"

#include <gtest/gtest.h>

using lumvard::reports::NiceScale;

namespace {

TEST(AxisScale, RoundStepsWithRoomAboveTheHighestValue) {
    struct Case {
        double highest;
        bool whole;
        double top, step;
        int ticks, decimals;
    };
    const Case cases[] = {
        {7, true, 8, 2, 5, 0},                   // the room counts: 0 2 4 6 8, the bar of 7 reads 7
        {8, true, 10, 2, 6, 0},                  // on a grid line: one step more for its label
        {3, true, 4, 1, 5, 0},                   //
        {0, true, 1, 1, 2, 0},                   // no rooms
        {12, true, 15, 5, 4, 0},                 // 2.5 is no count, 5 is
        {101333.10, false, 125000, 25000, 6, 0}, // income: 0, 25000, 50000, ...
        {59.97, false, 60, 20, 4, 0},            //
        {0.3, false, 0.4, 0.1, 5, 1},            // cents
        {0, false, 0.2, 0.2, 2, 1},              // no income
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.highest << (c.whole ? " whole" : ""));
        const auto s = NiceScale(c.highest, c.whole);
        EXPECT_DOUBLE_EQ(s.top, c.top);
        EXPECT_DOUBLE_EQ(s.step, c.step);
        EXPECT_EQ(s.tickCount, c.ticks);
        EXPECT_EQ(s.decimals, c.decimals);
        EXPECT_GT(s.top, c.highest);
        EXPECT_LE(s.tickCount - 1, 6);
    }
}

} // namespace
