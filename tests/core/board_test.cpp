// The squares' group rule and the change notifications the window repaints from.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/board.h"

namespace kerbona::core {
namespace {

// Logs the squares the board reports as changed, in order, so a test can set up a position, clear
// the list and compare exactly what the next call reports. The callback captures this object's
// address, so a copy's callback would still write to the original's list.
struct Recorded {
    Board board;
    std::vector<std::pair<int, int>> changes;
    Recorded() {
        board.onChanged = [this](int r, int c) { changes.emplace_back(r, c); };
    }
};

int downCount(const Board& b) {
    int n = 0;
    for (int r = 1; r <= Board::kSize; ++r) {
        for (int c = 1; c <= Board::kSize; ++c)
            n += b.at(r, c).down;
    }
    return n;
}

TEST(SquareGroup, PressingASquareReleasesThePressedOneAndReportsBoth) {
    Recorded t;
    t.board.setDown(3, 4, true);
    t.changes.clear();
    t.board.setDown(10, 1, true);
    EXPECT_FALSE(t.board.at(3, 4).down);
    EXPECT_TRUE(t.board.at(10, 1).down);
    EXPECT_EQ(downCount(t.board), 1);
    // The vector comparison is order-sensitive: the release of (3, 4) must be reported before the
    // press of (10, 1).
    EXPECT_EQ(t.changes, (std::vector<std::pair<int, int>>{{3, 4}, {10, 1}}));
}

TEST(SquareGroup, ReleasingTheDownSquareLeavesNoneDownAndTouchesNoOther) {
    Recorded t;
    t.board.setDown(5, 5, true);
    t.changes.clear();
    t.board.setDown(5, 5, false);
    EXPECT_EQ(downCount(t.board), 0);
    EXPECT_EQ(t.changes, (std::vector<std::pair<int, int>>{{5, 5}}));
}

TEST(SquareChanges, OnlyARealChangeIsReported) {
    Recorded t;
    t.board.setDown(2, 2, true);
    t.board.setCaption(2, 2, "7");
    t.board.setColour(2, 2, CaptionColour::White);
    t.board.setVisible(2, 2, false);
    // Each setter above must have reported once, or the silence checked below would prove nothing.
    ASSERT_EQ(t.changes.size(), 4u);
    t.changes.clear();

    t.board.setDown(2, 2, true);
    // (9, 9) was never pressed, so releasing it is no change either.
    t.board.setDown(9, 9, false);
    t.board.setCaption(2, 2, "7");
    t.board.setColour(2, 2, CaptionColour::White);
    t.board.setVisible(2, 2, false);
    EXPECT_TRUE(t.changes.empty());
}

}  // namespace
}  // namespace kerbona::core
