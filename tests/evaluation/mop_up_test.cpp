#include <gtest/gtest.h>

#include "evaluation/mop_up.h"
#include "helpers.h"

namespace ostrelin {
namespace {

TEST(MopUp, PushesTheLoneKingToTheRightCorner) {
    const struct {
        const char* fen;
        Color weak;
        bool needed;
        int penalty;  // when needed
    } cases[] = {
        {"8/8/4K3/8/4k3/8/8/R7 w - - 0 1", BLACK, true, 15 * 0 - 5 * 2 + 35},
        {"8/8/4K3/8/4k3/8/8/R7 w - - 0 1", WHITE, false, 0},
        {"8/8/3B4/8/8/8/2K5/k2N4 w - - 0 1", BLACK, true, 15 * 24 - 5 * 2 + 35},  // dark bishop, a1
        {"8/8/3B4/8/8/8/5K2/3N3k w - - 0 1", BLACK, true, 15 * 3 - 5 * 2 + 35},   // h1 is the wrong corner
        {"4B3/8/8/8/8/8/5K2/3N3k w - - 0 1", BLACK, true, 15 * 24 - 5 * 2 + 35},  // light bishop, h1
        {"4B3/8/3B4/8/8/8/5K2/7k w - - 0 1", BLACK, true, 15 * 9 - 5 * 2 + 35},   // both colours: any corner
        {"R7/8/3B4/8/8/8/5K2/7k w - - 0 1", BLACK, true, 15 * 9 - 5 * 2 + 35},    // with a rook: any corner
        {"8/8/8/8/8/8/2K5/kbR5 w - - 0 1", BLACK, true, 15 * 9 - 5 * 2 + 35},     // a minor against a rook
        {"8/8/8/8/8/8/2K5/kbn2Q2 w - - 0 1", BLACK, false, 0},                    // two pieces defend
        {"8/8/4K3/8/4k3/8/8/R3r3 w - - 0 1", BLACK, false, 0},                    // no less material
        {"8/p7/4K3/8/4k3/8/8/R7 w - - 0 1", BLACK, false, 0},                     // a pawn on the board
    };
    for (const auto& [fen, weak, needed, penalty] : cases) {
        const Position position = positionFrom(fen);
        const Position mirror = mirrorPosition(position);
        EXPECT_EQ(needsMopUp(position, weak), needed) << fen << ' ' << weak;
        EXPECT_EQ(needsMopUp(mirror, opponent(weak)), needed) << "mirror of " << fen;
        if (!needed) continue;
        EXPECT_EQ(getMopUpValue(position, weak), penalty) << fen << ' ' << weak;
        EXPECT_EQ(getMopUpValue(mirror, opponent(weak)), penalty) << "mirror of " << fen;
    }
}

}  // namespace
}  // namespace ostrelin
