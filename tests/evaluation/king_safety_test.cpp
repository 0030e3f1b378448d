#include <gtest/gtest.h>

#include <memory>

#include "evaluation/evaluation.h"
#include "evaluation/king_safety.h"
#include "evaluation/pawns.h"
#include "evaluation/pieces.h"
#include "helpers.h"

namespace ostrelin {
namespace {

class KingSafety : public testing::Test {
protected:
    // The record as king safety finds it in the driver: pawns analysed, pieces evaluated.
    EvalInfo prepare(const Position& position) {
        EvalInfo info{};
        analyzePawns(position, info);
        prepareEvalInfo(position, info);
        info.kingSafetyHashtable = table.get();
        evaluatePieces(position, info);
        return info;
    }

    // Both kings' penalties, 0 for a king whose safety is not evaluated.
    std::pair<int, int> evaluateBothKings(const Position& position) {
        EvalInfo info = prepare(position);
        const int white = info.kingSafetyNeeded[WHITE] ? evaluateKingSafety(position, info, WHITE) : 0;
        const int black = info.kingSafetyNeeded[BLACK] ? evaluateKingSafety(position, info, BLACK) : 0;
        return {white, black};
    }

    KingSafetyHashInfo& entryOf(const Position& position, Color color) {
        return table->entries[getKingSafetyHashKey(position, color) & (KingSafetyHashtable::size - 1)];
    }

    std::unique_ptr<KingSafetyHashtable> table = std::make_unique<KingSafetyHashtable>();
};

// Cold, then with the shelters cached, then mirrored: the kings swap their penalties.
TEST_F(KingSafety, MatchesReferenceRowsWithColdAndWarmCache) {
    for (const auto& row : readRows("piece-terms.tsv")) {
        const Position position = positionFrom(row[0]);
        const std::pair<int, int> expected = {std::stoi(row[3]), std::stoi(row[4])};
        clearKingSafetyHashtable(*table);
        EXPECT_EQ(evaluateBothKings(position), expected) << row[0] << " cold";
        EXPECT_EQ(evaluateBothKings(position), expected) << row[0] << " warm";
        EXPECT_EQ(evaluateBothKings(mirrorPosition(position)),
                  std::make_pair(expected.second, expected.first))
            << "mirror of " << row[0];
    }
}

TEST_F(KingSafety, ShelterOfOneSquare) {
    const struct {
        const char* fen;
        Square king;
        int shelter;
    } cases[] = {
        {"6k1/5ppp/8/8/8/8/5PPP/6K1 w - - 0 1", G1, 10},      // every term 0
        {"6k1/5p1p/8/8/8/6p1/5PPP/6K1 b - - 0 1", G1, 25},    // the storm on g3 is halved: g2 stops it
        {"6k1/5p1p/8/8/8/6p1/5P1P/6K1 b - - 0 1", G1, 105},   // no g-pawn: 55 and a full 50
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", E1, 144},           // bare: 65 + 4 + 40 + 35
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", A1, 65 + 10 + 40},  // the a-file has one neighbour
        {"4k3/8/8/8/8/2P5/PP6/K7 w - - 0 1", A1, 20},  // b2 covers the diagonal; no enemy pawns: 10 + 10
    };
    for (const auto& [fen, king, shelter] : cases) {
        const Position position = positionFrom(fen);
        EXPECT_EQ(evaluateKingShelter(position, king, WHITE), shelter) << fen;
        EXPECT_EQ(evaluateKingShelter(mirrorPosition(position), getFlippedSquare(king, BLACK), BLACK),
                  shelter)
            << "mirror of " << fen;
    }
}

// The cached shelter is the average of the king's own and the best that castling still reaches.
TEST_F(KingSafety, CastlingRightsAverageTheShelter) {
    const struct {
        const char* fen;
        int shelter;
    } cases[] = {
        {"3qk3/ppp2ppp/8/8/8/8/PPP2PPP/R3K2R w KQ - 0 1", (109 + 10) / 2},
        {"3qk3/ppp2ppp/8/8/8/8/PPP2PPP/R3K2R w K - 0 1", (109 + 10) / 2},
        {"3qk3/ppp2ppp/8/8/8/8/PPP2PPP/R3K2R w Q - 0 1", (109 + 10) / 2},
        {"3qk3/ppp2ppp/8/8/8/8/PPP2PPP/R3K2R w - - 0 1", 109},
    };
    for (const auto& [fen, shelter] : cases) {
        for (const Position& position : {positionFrom(fen), mirrorPosition(positionFrom(fen))}) {
            const Color color = position.activeColor;
            clearKingSafetyHashtable(*table);
            EvalInfo info = prepare(position);
            evaluateKingSafety(position, info, color);
            const KingSafetyHashInfo& entry = entryOf(position, color);
            EXPECT_EQ(entry.key, getKingSafetyHashKey(position, color)) << fen << ' ' << color;
            EXPECT_EQ(entry.shelter, shelter) << fen << ' ' << color;
        }
    }
}

TEST_F(KingSafety, CacheIsReadByFullKeyAndClearedForANewGame) {
    const Position position =
        positionFrom("r3kbnr/pp1b1p2/2nP3p/q1p3p1/4P3/2N2N1P/PPPBQPP1/R3KB1R b KQkq - 1 10");
    EvalInfo info = prepare(position);
    const int computed = evaluateKingSafety(position, info, WHITE);
    KingSafetyHashInfo& entry = entryOf(position, WHITE);

    entry.shelter += 1000;  // a stored shelter is taken as it stands
    EXPECT_EQ(evaluateKingSafety(position, info, WHITE), computed + 1000);
    entry.key ^= KingSafetyHashtable::size;  // the same slot, another key
    EXPECT_EQ(evaluateKingSafety(position, info, WHITE), computed);
    entry.shelter += 1000;
    clearKingSafetyHashtable(*table);
    EXPECT_EQ(evaluateKingSafety(position, info, WHITE), computed);

    // The key covers the own castling rights only.
    const Position withoutBlackRights =
        positionFrom("r3kbnr/pp1b1p2/2nP3p/q1p3p1/4P3/2N2N1P/PPPBQPP1/R3KB1R b KQ - 1 10");
    const Position withoutWhiteRights =
        positionFrom("r3kbnr/pp1b1p2/2nP3p/q1p3p1/4P3/2N2N1P/PPPBQPP1/R3KB1R b kq - 1 10");
    EXPECT_EQ(getKingSafetyHashKey(withoutBlackRights, WHITE), getKingSafetyHashKey(position, WHITE));
    EXPECT_NE(getKingSafetyHashKey(withoutWhiteRights, WHITE), getKingSafetyHashKey(position, WHITE));
}

TEST_F(KingSafety, RelevantOnlyAgainstAQueenWithCompany) {
    const struct {
        const char* fen;
        bool white, black;
    } cases[] = {
        {"3qk3/8/8/8/8/8/8/3QK3 w - - 0 1", false, false},  // queens alone
        {"3qkn2/8/8/8/8/8/8/3QK3 w - - 0 1", true, false},  // black's queen has a knight beside it
        {"3qkn2/pppppppp/8/8/8/8/8/R3K3 w - - 0 1", true, false},
        {"4kr2/8/8/8/8/8/8/2RQK3 w - - 0 1", false, true},
    };
    for (const auto& [fen, white, black] : cases) {
        const Position position = positionFrom(fen);
        EXPECT_EQ(kingSafetyIsRelevant(position, WHITE), white) << fen;
        EXPECT_EQ(kingSafetyIsRelevant(position, BLACK), black) << fen;
    }
}

TEST_F(KingSafety, BackRankTrap) {
    const struct {
        const char* fen;
        bool white, black;
    } cases[] = {
        {"6k1/5ppp/8/8/8/8/5PPP/6K1 w - - 0 1", false, false},  // the pawns can still step forward
        {"6k1/5ppp/8/8/8/5PPP/5PPP/6K1 w - - 0 1", true, false},
        {"6k1/5ppp/8/8/8/5ppp/5PPP/6K1 b - - 0 1", true, false},  // blocked by black pawns
        {"5rk1/6pp/8/8/8/6PP/6PP/6K1 w - - 0 1", true, false},    // f2 is free but covered by the rook
        {"6k1/5ppp/8/8/8/5PPK/5PPP/8 w - - 0 1", false, false},   // the king has left the first rank
    };
    for (const auto& [fen, white, black] : cases) {
        for (const bool mirrored : {false, true}) {
            const Position position = mirrored ? mirrorPosition(positionFrom(fen)) : positionFrom(fen);
            EvalInfo info = prepare(position);
            for (Color color : {WHITE, BLACK}) info.attacks[color] |= info.queenAttacks[color];
            EXPECT_EQ(whiteKingIsTrappedOnBackRank(position, info), mirrored ? black : white)
                << fen << mirrored;
            EXPECT_EQ(blackKingIsTrappedOnBackRank(position, info), mirrored ? white : black)
                << fen << mirrored;
        }
    }
}

}  // namespace
}  // namespace ostrelin
