/*
 * Plays and orders moves, and holds the results against a second way of getting them or against
 * recorded rows. In perft.tsv a row holds a FEN, a depth and a number of leaves; in move-order.tsv
 * a FEN and three lists of moves, one of the full picker and two of the quiescence picker. Pickers
 * are emptied into plain lists by drain, and walk carries checkMove through a tree of legal moves.
 * Both leave the variation as they found it, so makeMove and unmakeMove must stay paired.
 */
#include <gtest/gtest.h>

#include <random>

#include "board/attackers.h"
#include "board/evasions.h"
#include "board/fen.h"
#include "board/generators.h"
#include "board/legality.h"
#include "board/make_move.h"
#include "board/notation.h"
#include "board/picker.h"
#include "helpers.h"

namespace ostrelin {
namespace {

const HistoryTable noHistory{};

// Uses the picker up. getStoredMove leaves out the value packed with a move, so that the result
// compares with moves read from text.
std::vector<Move> drain(Movelist& picker) {
    std::vector<Move> moves;
    for (Move move; (move = getNextMove(picker)) != NO_MOVE;) moves.push_back(getStoredMove(move));
    return moves;
}

std::vector<Move> pickAll(const Position& position, bool inCheck, const PlyInfo& killers = {},
                          Move hashMove = NO_MOVE) {
    Movelist picker;
    initializeMovePicker(picker, position, killers, noHistory, hashMove, inCheck);
    return drain(picker);
}

std::vector<Move> movesFrom(std::string_view text) {
    std::vector<Move> moves;
    for (const std::string& word : split(text, ' '))
        if (word != "-") moves.push_back(moveFrom(word));
    return moves;
}

std::uint64_t countLeaves(Variation& variation, int depth) {
    if (depth == 0) return 1;
    const Position& position = variation.singlePosition;
    std::uint64_t leaves = 0;
    // The list is finished before the first move is made, so the loop may change the position that
    // `position` refers to.
    for (Move move : pickAll(position, !activeKingIsSafe(position))) {
        // After the move the mover is the passive side, so this drops moves that leave its king in
        // check. They are unmade as well, which is why unmakeMove stands outside the branch.
        if (!makeMove(variation, move) && passiveKingIsSafe(position))
            leaves += countLeaves(variation, depth - 1);
        unmakeMove(variation);
    }
    return leaves;
}

TEST(Moves, PerftCountsAreRight) {
    for (const auto& row : readRows("perft.tsv")) {
        Variation variation;
        ASSERT_TRUE(setupVariationFromFen(variation, row[0]));
        EXPECT_EQ(countLeaves(variation, std::stoi(row[1])), std::stoull(row[2])) << row[0];
    }
}

void checkMove(Variation& variation, Move move, const std::vector<Move>& checkCandidates) {
    // A copy, while `after` follows the variation; with two references the prediction of check and
    // the last comparison would look at the wrong position.
    const Position before = variation.singlePosition;
    const Position& after = variation.singlePosition;
    makeMove(variation, move);

    Position recomputed = after;
    initializePosition(recomputed);
    EXPECT_TRUE(after == recomputed);
    const bool isCheck = !activeKingIsSafe(after);
    EXPECT_EQ(givesCheck(move, before), isCheck);
    if (isCheck) {
        Movelist replies;
        // For a checking move, the short test for an escape must agree with the full list of
        // replies, and the check picker must have offered the move.
        generateLegalMoves(replies, after);
        EXPECT_EQ(hasCheckEscape(after), replies.numberOfMoves > 0);
        EXPECT_NE(std::ranges::count(checkCandidates, getStoredMove(move)), 0);
    }

    unmakeMove(variation);
    EXPECT_TRUE(variation.singlePosition == before);
}

// Depth must be at least 1, since the recursion is cut off only at exactly 1.
void walk(Variation& variation, int depth) {
    const Position position = variation.singlePosition;
    Movelist legalMoves, checkPicker;
    generateLegalMoves(legalMoves, position);
    initializeCheckMovePicker(checkPicker, position, noHistory);
    const std::vector<Move> checkCandidates = drain(checkPicker);

    for (Move move : legalMoves) {
        checkMove(variation, move, checkCandidates);
        // The checks in checkMove do not stop the test, so this looks for any failure so far. It
        // returns from one level only; the levels above return at their next move. checkMove has
        // unmade its move by then.
        ASSERT_FALSE(testing::Test::HasFailure()) << writeFen(position) << ' ' << moveToText(move);
        if (depth == 1) continue;
        makeMove(variation, move);
        walk(variation, depth - 1);
        unmakeMove(variation);
    }
}

TEST(Moves, MakingAgreesWithRecomputingAndPredicting) {
    std::vector<std::string> fens = {
        "8/8/8/k2Pp2R/8/8/8/4K3 w - e6 0 1",  // en passant opens the rank, the captor nearer the king
        "8/8/8/k2pP2R/8/8/8/4K3 w - d6 0 1",  // and its victim nearer
        "5k2/8/8/8/8/8/8/R3K2R w KQ - 0 1",   // castling with check
        "6kr/5ppp/8/8/8/8/8/K3R3 w - - 0 1",  // mate, with a rook behind the king
    };
    for (const auto& row : readRows("perft.tsv")) fens.push_back(row[0]);
    for (const std::string& fen : fens) {
        Variation variation;
        ASSERT_TRUE(setupVariationFromFen(variation, fen));
        walk(variation, 3);
    }
}

// Changes a few characters of the text, or joins it to the tail of another.
std::string mutate(std::string text, const std::vector<std::string>& others, std::mt19937& random) {
    constexpr std::string_view symbols = "KQRBNPkqrbnp12345678/ wb-abcdefgh0369\t+x";
    // The bound is included: pick(text.size()) may give the place after the last character, where
    // insert, erase and resize still work. A list takes size() - 1, so `others` must not be empty:
    // the bound would wrap round and the divisor become 0.
    const auto pick = [&](std::size_t count) { return static_cast<std::size_t>(random() % (count + 1)); };
    for (int change = 0, changes = 1 + static_cast<int>(random() % 3); change < changes; ++change) {
        const std::size_t at = pick(text.size());
        switch (random() % 5) {
            case 0: text.insert(at, 1, symbols[pick(symbols.size() - 1)]); break;
            case 1: text.erase(at, 1); break;
            case 2: text.resize(at); break;
            case 3: {
                const std::string& other = others[pick(others.size() - 1)];
                text += other.substr(pick(other.size()));
                break;
            }
            default:
                if (at < text.size()) text[at] = static_cast<char>(random());
        }
    }
    return text;
}

TEST(Moves, MutatedTextsAreRefusedOrSafeToPlayFrom) {
    std::vector<std::string> fens;
    for (const char* file : {"perft.tsv", "move-order.tsv"})
        for (const auto& row : readRows(file)) fens.push_back(row[0]);
    std::mt19937 random(2026);  // fixed, so that a failure comes back
    int accepted = 0;
    for (int round = 0; round < 4000; ++round) {
        const std::string text = mutate(fens[random() % fens.size()], fens, random);
        Position raw;
        (void)readFen(text, raw);  // whatever it holds, the reader stays inside the record

        const auto position = getPlayablePosition(text);
        Variation variation;
        // Both ways of reading must agree on refusal as well as on the position.
        ASSERT_EQ(setupVariationFromFen(variation, text), position.has_value()) << text;
        if (!position) continue;
        ++accepted;
        ASSERT_TRUE(variation.singlePosition == *position) << text;
        for (int ply = 0; ply < 3; ++ply) {
            walk(variation, 1);
            const Position& now = variation.singlePosition;
            for (int qsDepth : {0, -1}) {
                Movelist picker;
                initializeQuiescenceMovePicker(picker, now, noHistory, qsDepth, !activeKingIsSafe(now));
                for (Move move : drain(picker))
                    ASSERT_TRUE(moveIsPseudoLegal(now, move)) << writeFen(now) << ' ' << moveToText(move);
            }
            Movelist legalMoves;
            generateLegalMoves(legalMoves, variation.singlePosition);
            // Without this the random choice below would divide by 0. The moves played here are
            // not unmade, since each round sets up a new variation.
            if (legalMoves.numberOfMoves == 0) break;
            makeMove(variation, legalMoves.moves[random() % legalMoves.numberOfMoves]);
        }
    }
    EXPECT_GT(accepted, 400);  // enough of them stay playable to walk from
}

TEST(Moves, ExactlyTheGeneratedWordsArePseudoLegal) {
    for (const auto& row : readRows("move-order.tsv")) {
        const Position position = positionFrom(row[0]);
        std::vector<Move> accepted;
        // Rising order leaves `accepted` sorted. The loop ends only because Move is wider than 16
        // bits.
        for (Move move = 0; move <= 0xFFFF; ++move)
            if (moveIsPseudoLegal(position, move)) accepted.push_back(move);
        // Passes false whatever the position, to get the ordinary list and not the replies to a
        // check. A move generated twice would fail the comparison too.
        std::vector<Move> generated = pickAll(position, false);
        std::ranges::sort(generated);
        EXPECT_EQ(accepted, generated) << row[0];
    }
}

TEST(Moves, NullMovePassesTheTurnAndNothingElse) {
    Variation variation;
    ASSERT_TRUE(setupVariationFromFen(variation, "4k3/8/8/3pP3/8/8/8/4K2R w K d6 7 9"));
    makeMove(variation, NULL_MOVE);
    // The en-passant square goes with the turn, while the castling right and both counters, 7 and
    // 9, stay.
    EXPECT_TRUE(variation.singlePosition == positionFrom("4k3/8/8/3pP3/8/8/8/4K2R b K - 7 9"));
    unmakeMove(variation);
    EXPECT_TRUE(variation.singlePosition == variation.startPosition);
}

TEST(Moves, CastlingResetsTheHalfMoveClock) {
    Position position = positionFrom("4k3/8/8/8/8/8/8/4K2R w K - 7 9");
    // Castling takes the clock from 7 to 0 and the black king's step makes it 1.
    playMove(position, moveFrom("e1g1"));
    playMove(position, moveFrom("e8d8"));
    EXPECT_EQ(writeFen(position), "3k4/8/8/8/8/8/8/5RK1 w - - 1 10");
}

TEST(Picker, OrdersMovesAsRecorded) {
    for (const auto& row : readRows("move-order.tsv")) {
        const Position position = positionFrom(row[0]);
        const bool inCheck = !activeKingIsSafe(position);
        EXPECT_EQ(pickAll(position, inCheck), movesFrom(row[1])) << row[0];
        for (const auto& [qsDepth, column] : {std::pair{0, 2}, {-2, 3}}) {
            Movelist picker;
            initializeQuiescenceMovePicker(picker, position, noHistory, qsDepth, inCheck);
            EXPECT_EQ(drain(picker), movesFrom(row[column])) << row[0] << " at " << qsDepth;
        }
    }
}

TEST(Picker, OffersAnyHashMoveFirstAndOnce) {
    for (const auto& row : readRows("move-order.tsv")) {
        const Position position = positionFrom(row[0]);
        for (Move hashMove : movesFrom(row[1])) {
            std::vector<Move> expected = movesFrom(row[1]);
            std::erase(expected, hashMove);
            expected.insert(expected.begin(), hashMove);
            EXPECT_EQ(pickAll(position, !activeKingIsSafe(position), {}, hashMove), expected)
                << row[0] << ' ' << moveToText(hashMove);
        }
    }
}

TEST(Picker, FallsBackOnOlderKillersOnlyWhenTheOwnOnesDoNotFit) {
    const Position position = positionFrom(START_FEN);
    const auto killer = [](const char* move, Piece piece) { return packMoveValue(moveFrom(move), piece); };
    // The first two are the ply's own killers, the others older ones. b1a3 is packed with a
    // bishop, but a knight stands on b1, so it does not fit and a2a3 comes first.
    PlyInfo killers = {killer("b1a3", BISHOP), killer("a2a3", PAWN), killer("c2c4", PAWN),
                       killer("b2b3", PAWN)};

    const std::vector<Move> withOwn = pickAll(position, false, killers);
    EXPECT_EQ(withOwn[0], moveFrom("a2a3"));
    EXPECT_NE(withOwn[1], moveFrom("c2c4"));
    EXPECT_EQ(withOwn.size(), 20U);

    // With a2a3 as the hash move neither own killer is left to offer, so the older two follow it.
    std::vector<Move> withOlder = pickAll(position, false, killers, moveFrom("a2a3"));
    EXPECT_EQ(withOlder.size(), 20U);
    withOlder.resize(3);
    EXPECT_EQ(withOlder, movesFrom("a2a3 c2c4 b2b3"));
}

TEST(Picker, TacticalListHoldsCapturesChecksAndPushesToTheSeventh) {
    const Position position = positionFrom("4k3/8/1P5p/6p1/7N/8/8/K5R1 w - - 0 1");
    const PlyInfo noKillers;
    Movelist picker;
    initializeTacticalMovePicker(picker, position, noKillers, noHistory, NO_MOVE, false);
    EXPECT_EQ(drain(picker), movesFrom("g1e1 b6b7 g1g5"));
}

TEST(Movelist, IndexesHistoryByPieceTargetAndMaterial) {
    // The first term is the target square counted from a1: e4 is 3 * 8 + 4 = 28. The moving piece
    // counts in steps of 4096. The factors of 64 and 512 match White's and Black's men besides
    // king and pawns: 7 and 7 at the start, 2 and 0 for two rooks against a bare king.
    const struct {
        std::string_view fen;
        const char* move;
        int index;
    } cases[] = {
        {START_FEN, "e2e4", 28 + 20480 + 64 * 7 + 512 * 7},
        {"rnbqkbnr/pppppppp/8/8/8/8/8/4K3 w kq - 0 1", "e1d2", 11 + 0 + 0 + 512 * 7},
        {"4k3/8/8/8/8/8/8/R3K2R b KQ - 0 1", "e8f7", 53 + 24576 + 64 * 2 + 0},
        {"4k3/8/8/8/8/8/8/3QK3 w - - 0 1", "d1h5", 39 + 4096 + 64 + 0},
    };
    for (const auto& [fen, move, index] : cases)
        EXPECT_EQ(getHistoryIndex(moveFrom(move), positionFrom(fen)), index) << fen << ' ' << move;
}

TEST(Movelist, ListsSquaresTwoRanksAtATimeFromTheBottom) {
    std::array<Square, 64> squares{};
    // Each pair of ranks is listed from its highest square down: h2 before c1, then b3 before a3.
    const struct {
        Bitboard set;
        std::vector<Square> listed;
    } cases[] = {
        {squareSet(A1, B1, H8), {B1, A1, H8}},
        {squareSet(B3, A3, H2, C1, E5), {H2, C1, B3, A3, E5}},
        {0, {}},
    };
    for (const auto& [set, listed] : cases) {
        const int count = getSquareList(set, squares);
        EXPECT_EQ(std::vector(squares.begin(), squares.begin() + count), listed) << set;
    }
    EXPECT_EQ(getSquareList(allSquares, squares), 64);
}

TEST(Movelist, SortsStablyAndRemovesOneEntry) {
    Movelist list;
    for (const auto& [move, value] : {std::pair{"a2a3", 5}, {"b2b3", -1}, {"c2c3", 5}, {"b2b3", 29}})
        addMove(list, packMoveValue(moveFrom(move), value));
    // Falling values give b2b3 (29), a2a3, c2c3, b2b3 (-1), the two fives in their old order. One
    // removal takes the first b2b3 and leaves the other; h2h3 is not there and changes nothing.
    sortMoves(list);
    removeMoveFromList(list, moveFrom("b2b3"));
    removeMoveFromList(list, moveFrom("h2h3"));

    std::string text;
    for (Move move : list) text += moveToText(move) + ' ';
    EXPECT_EQ(text, "a2-a3 c2-c3 b2-b3 ");
}

}  // namespace
}  // namespace ostrelin
