// The difficulty scale of the settings dialog's track bar, from the two settings' ranges.
#include <gtest/gtest.h>

#include <map>

#include "data/difficultyscale.h"

namespace kerbona::data {
namespace {

TEST(DifficultyScale, EveryPairOfNumbersHasExactlyOnePositionAndComesBackFromIt) {
    std::map<int, int> pairsAt;
    for (int fields = 1; fields <= 5; ++fields) {
        for (int seconds = 1; seconds <= 10; ++seconds) {
            // Seconds run backwards within a band of ten positions: one field covers 0 (10
            // seconds) to 9 (1 second), two fields start at 10. The bands do not overlap, so a
            // position can be turned back into its pair.
            const int p = difficulty::position(fields, seconds);
            EXPECT_EQ(p, 10 * fields - seconds);
            EXPECT_EQ(difficulty::fieldsAt(p), fields) << p;
            EXPECT_EQ(difficulty::secondsAt(p), seconds) << p;
            ++pairsAt[p];
        }
    }
    EXPECT_EQ(difficulty::kTop, 49);
    // Fifty different whole numbers with 0 as the lowest and 49 as the highest leave no gap on the
    // scale.
    ASSERT_EQ(pairsAt.size(), 50u);
    EXPECT_EQ(pairsAt.begin()->first, 0);
    EXPECT_EQ(pairsAt.rbegin()->first, difficulty::kTop);
    for (auto [p, n] : pairsAt)
        EXPECT_EQ(n, 1) << p;
}

TEST(DifficultyScale, SelectedPositions) {
    struct Case {
        int p, fields, seconds;
    };
    // Positions 9 and 10 lie on either side of a band's edge, where seconds jump from 1 to 10 as
    // fields go up.
    for (Case c : {Case{0, 1, 10}, Case{9, 1, 1}, Case{10, 2, 10}, Case{23, 3, 7}, Case{40, 5, 10},
                   Case{49, 5, 1}}) {
        EXPECT_EQ(difficulty::fieldsAt(c.p), c.fields) << c.p;
        EXPECT_EQ(difficulty::secondsAt(c.p), c.seconds) << c.p;
        EXPECT_EQ(difficulty::position(c.fields, c.seconds), c.p);
    }
}

}  // namespace
}  // namespace kerbona::data
