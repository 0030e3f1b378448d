/*
 * Checks what a position holds and what is worked out from it: FEN in and out, counts and hash
 * keys, pins, square values, exchanges on one square, and the texts of moves, values and times.
 * Positions for the later tests are themselves read from FEN, so a fault in the reader can fail
 * those tests too, and the Fen tests are the ones to look at first.
 */
#include <gtest/gtest.h>

#include "board/attackers.h"
#include "board/exchange.h"
#include "board/fen.h"
#include "board/make_move.h"
#include "board/notation.h"
#include "board/piece_values.h"
#include "board/zobrist.h"
#include "helpers.h"

namespace ostrelin {
namespace {

// Castling rights without their rook are dropped, and a dash cancels the rights before it, so KQ-k
// leaves k. A first rank of 7 squares is filled up to 8, but a rank of 9 squares or a ninth rank
// is refused.
TEST(Fen, ReadsAndCompletesWhatItCan) {
    // Pawns and men beyond the starting set may not exceed eight together: seven pawns and a
    // second queen make 8 and pass, seven pawns and three queens make 9. Likewise six pawns allow
    // four knights, not five.
    const struct {
        const char* fen;
        const char* written;  // nullptr: the text is refused
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
         "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KKkq - 0 1", "r3k2r/8/8/8/8/8/8/R3K2R w Kkq - 0 1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQ-k - 0 1", "r3k2r/8/8/8/8/8/8/R3K2R w k - 0 1"},
        {"r3k2r/8/8/8/8/8/8/R3K3 w KQkq - 0 1", "r3k2r/8/8/8/8/8/8/R3K3 w Qkq - 0 1"},
        {"4k3/8/8/8/8/8/4P3/4K3 w - e3 0 1", "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1"},
        {"4k3/8/8/8/4P3/8/8/4K3 b - e3 0 1", "4k3/8/8/8/4P3/8/8/4K3 b - e3 0 1"},
        {"4k3/8/8/8/4P3/4n3/8/4K3 b - e3 0 1", "4k3/8/8/8/4P3/4n3/8/4K3 b - - 0 1"},  // target taken
        {"4k3/8/8/8/4P3/8/4N3/4K3 b - e3 0 1", "4k3/8/8/8/4P3/8/4N3/4K3 b - - 0 1"},  // origin taken
        {"4k3/8/8/8/4P3/8/8/4K3 b - e5 0 1", nullptr},
        // A check through the passed square stood before the double step.
        {"8/1Q3r2/3K1n1p/8/b2BPp2/8/8/6k1 b - e3 14 35", "8/1Q3r2/3K1n1p/8/b2BPp2/8/8/6k1 b - - 14 35"},
        {"8/6b1/q3K3/2PpP3/3k4/8/8/8 w - d6 0 1", "8/6b1/q3K3/2PpP3/3k4/8/8/8 w - - 0 1"},
        {"8/8/8/2k5/3Pp3/8/8/6KR b - d3 0 1", "8/8/8/2k5/3Pp3/8/8/6KR b - d3 0 1"},  // the pawn itself checks
        {"8/8/8/8/k2Pp2Q/8/8/6K1 b - d3 0 1", "8/8/8/8/k2Pp2Q/8/8/6K1 b - d3 0 1"},  // no check yet
        {"7/8/8/4k3/8/8/8/4K3 w - - 0 1", "8/8/8/4k3/8/8/8/4K3 w - - 0 1"},
        {"8/8/8/4k3/8/8/8/4K3/8 w - - 0 1", nullptr},
        {"pppppppp1/8/8/4k3/8/8/8/4K3 w - - 0 1", nullptr},
        {"8/8/8/4k3/8/8/8/4K3 w - - x 1", nullptr},
        {"8/8/8/4k3/8/8/8/4K3 w KQ", nullptr},
        // Front ends leave out the counters, or only the move number.
        {"8/8/8/4k3/8/8/8/4K3 b - -", "8/8/8/4k3/8/8/8/4K3 b - - 0 1"},
        {"8/8/8/4k3/8/8/8/4K3 b - - 7", "8/8/8/4k3/8/8/8/4K3 b - - 7 1"},
        {"8/8/8/4k3/8/8/8/4K3 b - - 99999999999 99999999999",
         "8/8/8/4k3/8/8/8/4K3 b - - 1000000000 1000000000"},
        // Positions that no game reaches, and that would overflow the engine's tables.
        {"8/8/8/8/8/8/8/4K3 w - - 0 1", nullptr},
        {"4k3/8/8/8/8/8/8/3KK3 w - - 0 1", nullptr},
        {"P3k3/8/8/8/8/8/8/4K3 w - - 0 1", nullptr},
        {"4k3/8/8/8/8/8/8/p3K3 w - - 0 1", nullptr},
        {"4k3/8/8/8/8/8/4r3/4K3 b - - 0 1", nullptr},
        {"4k3/8/8/8/8/8/4r3/4K3 w - - 0 1", "4k3/8/8/8/8/8/4r3/4K3 w - - 0 1"},
        {"4k3/8/8/8/8/P7/PPPPPPPP/4K3 w - - 0 1", nullptr},
        {"4k3/8/8/8/8/8/QPPPPPPP/QQ2K3 w - - 0 1", nullptr},
        {"4k3/8/8/8/8/8/1PPPPPPP/QQ2K3 w - - 0 1", "4k3/8/8/8/8/8/1PPPPPPP/QQ2K3 w - - 0 1"},
        {"4k3/8/8/8/8/8/2PPPPPP/NNNNK3 w - - 0 1", "4k3/8/8/8/8/8/2PPPPPP/NNNNK3 w - - 0 1"},
        {"4k3/8/8/8/8/8/2PPPPPP/NNNNKN2 w - - 0 1", nullptr},
    };
    for (const auto& [fen, written] : cases) {
        const auto position = getPlayablePosition(fen);
        // A refusal becomes the same word on both sides, so one comparison covers refusal and
        // text, and a null pointer never reaches the string.
        EXPECT_EQ(position ? writeFen(*position) : "refused", written ? written : "refused") << fen;
    }
}

TEST(Fen, ReaderItselfNeedsEveryField) {
    Position position;
    // getPlayablePosition fills in missing counters; readFen refuses the same text. With a space
    // after the clock, an empty move number passes and is read as 0.
    EXPECT_FALSE(readFen("8/8/8/4k3/8/8/8/4K3 b - -", position));
    EXPECT_TRUE(readFen("8/8/8/4k3/8/8/8/4K3 b - - 5 ", position));
    EXPECT_EQ(position.moveNumber, 0);
}

TEST(Position, KeepsCountsAndKeys) {
    const Position start = positionFrom(START_FEN);
    EXPECT_EQ(start.phaseWeight, 24);
    EXPECT_EQ(start.phase, 0);
    EXPECT_EQ(start.castlingRights, 15);
    EXPECT_EQ(start.numPieces, (ByColor<int>{16, 16}));
    EXPECT_EQ(start.numPawns, (ByColor<int>{8, 8}));
    EXPECT_EQ(start.pieceSignature, 0x22212221U);
    // Changed keys, or another way of combining them, show up here; the first key is checked apart
    // to tell the two cases.
    EXPECT_EQ(start.hashValue, 0xCB2FD3148E4C5038U);
    EXPECT_EQ(zobristKeys[0][0], 0xE220A8397B1DCDAFU);

    const Position white = positionFrom("4k3/8/8/3pP3/8/8/8/4K2R w K - 0 1");
    const Position black = positionFrom("4k3/8/8/3pP3/8/8/8/4K2R b K - 0 1");
    // The side to move enters the key by inverting all its bits.
    EXPECT_EQ(black.hashValue, ~white.hashValue);
}

TEST(Position, FindsPinsAndDistances) {
    // The colour passed is that of the pinning side: the rook on e1 pins the knight on e5. A
    // second man on the line, of either colour, ends the pin.
    const auto pinned = [](const char* fen) { return getPinnedPieces(positionFrom(fen), WHITE); };
    EXPECT_EQ(pinned("4k3/8/8/4n3/8/8/8/K3R3 w - - 0 1"), squareBit(E5));
    EXPECT_EQ(pinned("4k3/8/4n3/4n3/8/8/8/K3R3 w - - 0 1"), 0U);
    EXPECT_EQ(pinned("4k3/8/8/4n3/8/4P3/8/K3R3 w - - 0 1"), 0U);
    // The only black knight stands on e5 itself, yet the distance is 1, not 0.
    EXPECT_EQ(getMinimumDistance(positionFrom("4k3/8/8/4n3/8/8/8/K3R3 w - - 0 1"), E5, BLACK_KNIGHT), 1);
}

TEST(PieceValues, BuildTheSquareTables) {
    const struct {
        Piece piece;
        Square square;
        int opening, endgame;
    } cases[] = {
        {WHITE_PAWN, E4, 100, 90},    {WHITE_PAWN, A2, 60, 90},     {WHITE_KNIGHT, G1, 310, 300},
        {WHITE_KNIGHT, A8, 215, 290}, {WHITE_BISHOP, C1, 334, 321}, {WHITE_BISHOP, A1, 332, 312},
        {WHITE_ROOK, D1, 503, 520},   {WHITE_QUEEN, D1, 969, 967},  {WHITE_KING, G1, 50, -48},
        {WHITE_KING, E4, -30, 24},    {BLACK_KING, G8, 50, -48},    {BLACK_PAWN, E5, 100, 90},
    };
    for (const auto& [piece, square, opening, endgame] : cases) {
        EXPECT_EQ(getOpeningValue(pieceSquareTable[piece][square]), opening) << piece << ' ' << square;
        EXPECT_EQ(getEndgameValue(pieceSquareTable[piece][square]), endgame) << piece << ' ' << square;
    }
    for (Piece piece : {Piece{0}, Piece{1}, Piece{2}, Piece{3}})
        EXPECT_TRUE(std::ranges::all_of(pieceSquareTable[piece], [](PackedValue v) { return v == 0; }));

    // Two values share one number. Adding 7 changes the opening half, -5 + 7 = 2, and the change
    // of sign must not carry into the endgame half.
    const PackedValue value = pack(-5, 10) + 7;
    EXPECT_EQ(getOpeningValue(value), 2);
    EXPECT_EQ(getEndgameValue(value), 10);
}

TEST(Exchange, WeighsCapturesAndThreats) {
    const int P = basicValue[PAWN], N = basicValue[KNIGHT], R = basicValue[ROOK], Q = basicValue[QUEEN];
    ASSERT_EQ(P, 90);
    // The move itself is always played, so a gain can be negative: a rook that takes a guarded
    // pawn gives P - R. A king capturing on a guarded square loses VALUE_MATE. A promotion adds Q
    // - P, and Q is lost again if the new queen is taken. Quiet moves count too, as the knight's
    // step to b3.
    const struct {
        const char* fen;
        const char* move;
        int gain;
    } cases[] = {
        {"4k3/8/8/3n4/8/8/8/K2R4 w - - 0 1", "d1d5", N},
        {"4k3/8/4p3/3p4/4P3/8/8/K7 w - - 0 1", "e4d5", 0},
        {"4k3/8/4p3/3p4/8/8/8/K2R4 w - - 0 1", "d1d5", P - R},
        {"4r1k1/8/4p3/8/8/8/4R3/K3R3 w - - 0 1", "e2e6", P},
        {"4k3/8/8/8/8/2p5/3p4/4K3 w - - 0 1", "e1d2", P - VALUE_MATE},
        {"4k3/8/8/8/8/8/3p4/4K3 w - - 0 1", "e1d2", P},
        {"4k3/8/8/8/2p5/8/3N4/K7 w - - 0 1", "d2b3", -N},
        {"3r3k/4P3/8/8/8/8/8/K7 w - - 0 1", "e7d8q", R + Q - P},
        {"3rr2k/4P3/8/8/8/8/8/K7 w - - 0 1", "e7d8q", R + Q - P - Q},
        {"4k3/8/8/3pP3/8/8/8/K7 w - d6 0 1", "e5d6", P},
        {"3rk3/8/8/3pP3/8/8/8/K7 w - d6 0 1", "e5d6", 0},
    };
    for (const auto& [fen, move, gain] : cases) {
        const Position position = positionFrom(fen);
        EXPECT_EQ(seeMove(position, moveFrom(move)), gain) << fen << ' ' << move;
        EXPECT_TRUE(position == positionFrom(fen)) << fen;
    }
}

TEST(Exchange, GoesOnFromTheAttackersItIsGiven) {
    const int P = basicValue[PAWN], R = basicValue[ROOK];
    const Position position = positionFrom("4k3/8/4p3/3p4/8/8/8/K2R4 w - - 0 1");
    const Move capture = moveFrom("d1d5");
    // White's attackers come first, and the moving rook is among them. The pawn on e6 takes it
    // back, which gives P - R; a floor of 0 raises that loss to 0.
    const ByColor<Bitboard> attackers = {squareBit(D1), squareBit(E6)};
    const struct {
        ByColor<Bitboard> given;
        int floor, gain;
    } cases[] = {
        {attackers, VALUE_MATED, P - R},
        {attackers, 0, 0},
        {{squareBit(D1), 0}, VALUE_MATED, P},  // the defender left out
    };
    // Copies the row, so that whatever a call does to its attackers stays out of the table.
    for (auto [given, floor, gain] : cases)
        EXPECT_EQ(getStaticExchangeGain(position, capture, given, floor), gain)
            << given[BLACK] << ' ' << floor;
}

TEST(Notation, WritesMovesValuesAndTimes) {
    EXPECT_EQ(moveToText(NO_MOVE), "a1-b4");
    EXPECT_EQ(moveToText(NULL_MOVE), "a1-a1");
    EXPECT_EQ(moveToText(getPackedMove(E7, E8, QUEEN)), "e7-e8=Q");
    // Counted from a1 as 0, e7 is 52 and e8 is 60: 52 + 64 * 60 = 3892, and the remaining 57344
    // lies above the twelve bits of the squares.
    EXPECT_EQ(getPackedMove(E7, E8, QUEEN), 61236U);
    // Beyond 29500 the text gives moves to mate. 29501 is 499 plies short of 30000: 250 moves for
    // the side that mates, rounded up, and 249 for the side mated, rounded down.
    for (const auto& [value, text] : {std::pair{29500, "295.00"},
                                      {29501, "#250"},
                                      {-29500, "-295.00"},
                                      {-29501, "-#249"},
                                      {0, "0.00"},
                                      {-5, "-0.05"},
                                      {29999, "#1"}})
        EXPECT_EQ(formatValue(value), text) << value;
    for (const auto& [seconds, text] : {std::pair{0, "00:00:00"}, {59, "00:00:59"}, {3600, "01:00:00"}})
        EXPECT_EQ(formatTime(seconds), text) << seconds;
    const std::string diagram = positionToDiagram(positionFrom(START_FEN));
    EXPECT_TRUE(diagram.starts_with("rnbqkbnr")) << diagram;
    EXPECT_NE(diagram.find("RNBQKBNR\n"), std::string::npos) << diagram;
    EXPECT_NE(diagram.find("White to move"), std::string::npos) << diagram;
}

}  // namespace
}  // namespace ostrelin
