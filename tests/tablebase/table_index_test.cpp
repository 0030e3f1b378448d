#include <gtest/gtest.h>

#include "board/attacks.h"
#include "helpers.h"
#include "tablebase/classes.h"
#include "tablebase/table_index.h"

namespace ostrelin {
namespace {

constexpr std::string_view pieceLetters = "PNBRQK";
constexpr std::array<Piece, 6> pieceKinds = {PAWN, KNIGHT, BISHOP, ROOK, QUEEN, KING};

// "Kc3 Qd4 Pa2": men of one colour, like men in the order given.
PieceSquareList listFrom(std::string_view men) {
    PieceSquareList list{};
    list.fill(NO_SQUARE);
    for (const std::string& man : split(men, ' ')) {
        const Piece kind = pieceKinds[pieceLetters.find(man[0])];
        int slot = getFirstSlot(kind);
        while (list[slot] != NO_SQUARE) slot++;
        list[slot] = parseSquare(man[1], man[2]);
    }
    return list;
}

int findClass(std::string_view name) {
    for (int id = 1; id < TABLEBASE_CLASS_COUNT; id++)
        if (getTablebaseClassName(id) == name) return id;
    return 0;
}

std::optional<std::uint64_t> indexOf(std::string_view name, Color side, std::string_view white,
                                     std::string_view black, Square ep = NO_EN_PASSANT, bool invert = false) {
    return calculateTablebaseIndex(findClass(name), side, listFrom(white), listFrom(black), ep, invert);
}

// What the probe hands over for a position of the class: the lists of the class's colours, highest
// square first, exchanged when the tree says so, and the square on which the side to move can take en
// passant.
struct ProbeArguments {
    Color side;
    ByColor<PieceSquareList> lists;
    Square ep;
    bool invert;
};

ProbeArguments argumentsFrom(const Position& position, std::string_view name) {
    ByColor<PieceSquareList> lists{};
    MaterialCounts counts{};
    for (const Color color : {WHITE, BLACK}) {
        for (int k = 0; k < 5; k++) {
            Bitboard men = getPieces(position, pieceKinds[k], color);
            int slot = getFirstSlot(pieceKinds[k]);
            for (Square square; (square = getLastSquare(men)) != NO_SQUARE; counts[5 * color + k]++)
                lists[color][slot++] = square;
        }
        lists[color][KING_SLOT] = position.kingSquare[color];
    }
    const Color us = position.activeColor;
    const Bitboard pawns = getPieces(position, PAWN, us);
    const Bitboard takers = us == WHITE ? getPawnAttacks<WHITE>(pawns) : getPawnAttacks<BLACK>(pawns);
    const Square ep = (getEnPassantSet(position) & takers) != 0 ? position.enPassantSquare : NO_EN_PASSANT;
    initTableIdTree();
    EXPECT_TRUE(enterTableIdInTree(getTablebaseDescriptor(findClass(name))));
    if (lookupTableId(counts) > 0) return {us, lists, ep, false};
    return {opponent(us), {lists[BLACK], lists[WHITE]}, ep, true};
}

TEST(TableIndex, ReferencePositionsHaveTheirIndex) {
    for (const auto& row : readRows("table-index.tsv")) {
        const ProbeArguments arguments = argumentsFrom(positionFrom(row[1]), row[0]);
        const auto index = calculateTablebaseIndex(findClass(row[0]), arguments.side, arguments.lists[WHITE],
                                                   arguments.lists[BLACK], arguments.ep, arguments.invert);
        EXPECT_EQ(arguments.side == WHITE ? "w" : "b", row[2]) << row[1];
        EXPECT_EQ(index, std::stoull(row[3])) << row[0] << ' ' << row[1];
    }
}

TEST(TableIndex, WorkedExamplesGiveTheirNumbers) {
    struct Case {
        std::string_view name;
        Color side;
        std::string_view white, black;
        Square ep;
        bool invert;
        std::uint64_t index;
    };
    const Case cases[] = {
        {"kqkr", BLACK, "Kc3 Qd4", "Ke6 Rh1", NO_EN_PASSANT, false, 1477028},
        {"kbbnk", BLACK, "Kb2 Bc4 Bf4 Ng5", "Kh8", NO_EN_PASSANT, false, 3442698},
        {"kppkp", WHITE, "Ke1 Pa2 Pb3", "Ke8 Ph7", NO_EN_PASSANT, false, 10807922},
        {"kppkp", WHITE, "Ke8 Pa7 Pb6", "Ke1 Ph2", NO_EN_PASSANT, true, 10807922},
        {"kbnkbp", WHITE, "Kg1 Bc1 Nd2", "Kg8 Bc8 Pd7", NO_EN_PASSANT, false, 1045846092},
        {"kpk", BLACK, "Ke1 Pe2", "Ke8", NO_EN_PASSANT, false, 10854},
        {"kpkp", WHITE, "Ke1 Pd5", "Ke8 Pe5", E6, false, 3841417},
        {"kpkp", BLACK, "Ke1 Pe4", "Ke8 Pd4", E3, false, 3862725},
        // Both white pawns can take; the lower one in the normal frame does, whichever slot it has.
        {"kppkp", WHITE, "Ke1 Pd5 Pf5", "Ke8 Pe5", E6, false, 83248303},
        {"kppkp", WHITE, "Ke1 Pf5 Pd5", "Ke8 Pe5", E6, false, 83248303},
        {"knpkpp", BLACK, "Ke1 Nb1 Pe4", "Ke8 Pd4 Ph7", E3, false, 4964789793},
    };
    for (const Case& c : cases)
        EXPECT_EQ(indexOf(c.name, c.side, c.white, c.black, c.ep, c.invert), c.index)
            << c.name << ' ' << c.white;
}

TEST(TableIndex, SymmetricPlacementsShareTheirIndex) {
    struct Placement {
        Color side;
        std::string_view white, black;
        bool invert;
    };
    const struct {
        std::string_view name;
        Placement placement, image;
    } cases[] = {
        // Like men in either slot order.
        {"krrkn", {WHITE, "Kb1 Rc5 Rh7", "Kf8 Nd2", false}, {WHITE, "Kb1 Rh7 Rc5", "Kf8 Nd2", false}},
        {"kppkpp",
         {BLACK, "Kb1 Pc3 Pg5", "Kf8 Pa6 Pd4", false},
         {BLACK, "Kb1 Pg5 Pc3", "Kf8 Pd4 Pa6", false}},
        // Pawnless classes take no notice of the exchange of colours.
        {"kqrkb", {BLACK, "Kg6 Qa2 Rc7", "Kd3 Bh1", false}, {BLACK, "Kg6 Qa2 Rc7", "Kd3 Bh1", true}},
        // A pawn class mirrored top to bottom, with the exchange of colours toggled.
        {"krpkp", {WHITE, "Kg2 Rb7 Pe4", "Kc6 Pf6", false}, {WHITE, "Kg7 Rb2 Pe5", "Kc3 Pf3", true}},
        // One table serves both sides to move of a class with equal halves.
        {"krkr", {BLACK, "Ka1 Rd5", "Kg4 Rb8", false}, {WHITE, "Kg4 Rb8", "Ka1 Rd5", true}},
        {"kbnkbn", {BLACK, "Kc2 Bf1 Nh3", "Ke6 Bb7 Na5", false}, {WHITE, "Ke6 Bb7 Na5", "Kc2 Bf1 Nh3", true}},
    };
    for (const auto& [name, placement, image] : cases) {
        const auto index =
            indexOf(name, placement.side, placement.white, placement.black, NO_EN_PASSANT, placement.invert);
        ASSERT_TRUE(index) << name << ' ' << placement.white;
        EXPECT_EQ(indexOf(name, image.side, image.white, image.black, NO_EN_PASSANT, image.invert), index)
            << name << ' ' << placement.white;
    }
}

// Black to move after d2-d4, which the pawn on e4 can take.
TEST(TableIndex, EqualHalvesWithPawnsAreReadFromTheWhiteSide) {
    const struct {
        std::string_view name, white, black;
    } cases[] = {
        {"kppkpp", "Kb1 Pd4 Pa5", "Kh7 Pe4 Pg6"}, {"knpknp", "Kb1 Nf1 Pd4", "Kh7 Nb8 Pe4"},
        {"kbpkbp", "Kb1 Bf1 Pd4", "Kh7 Bb8 Pe4"}, {"krpkrp", "Kb1 Rf1 Pd4", "Kh7 Rc8 Pe4"},
        {"kqpkqp", "Kb1 Qf1 Pd4", "Kh7 Qc8 Pe4"},
    };
    for (const auto& c : cases) {
        for (const Square ep : {NO_EN_PASSANT, D3}) {
            const auto asWhite = indexOf(c.name, WHITE, c.black, c.white, ep, true);
            ASSERT_TRUE(asWhite) << c.name << ' ' << ep;
            EXPECT_EQ(indexOf(c.name, BLACK, c.white, c.black, ep, false), asWhite) << c.name << ' ' << ep;
        }
    }
}

TEST(TableIndex, PositionsOutsideTheNumberingHaveNoIndex) {
    struct Case {
        std::string_view name;
        Color side;
        std::string_view white, black;
        Square ep;
    };
    const Case cases[] = {
        {"krk", WHITE, "Kd4 Rg7", "Ke5", NO_EN_PASSANT},       // kings side by side
        {"krk", WHITE, "Kd4 Rg7", "Kg8", NO_EN_PASSANT},       // the rook touches the king it attacks
        {"kpk", WHITE, "Ka1 Pe6", "Kd7", NO_EN_PASSANT},       // the pawn attacks the king
        {"knkp", BLACK, "Ka1 Nb5", "Kh8 Ph1", NO_EN_PASSANT},  // a pawn on the last rank
        {"kpkp", WHITE, "Ke1 Pd5", "Ke8 Pe5", F6},             // nothing takes on f6
        {"kpkp", WHITE, "Ke1 Pd5", "Ke8 Pe5", E3},             // not a square a pawn passes over
        {"kpkp", WHITE, "Ke1 Pd5", "Ke8 Pa5", E6},             // no pawn to be taken
        {"knpkp", WHITE, "Ke1 Ne7 Pd5", "Ka8 Pe5", E6},        // the double step passed through a knight
    };
    for (const Case& c : cases)
        EXPECT_EQ(indexOf(c.name, c.side, c.white, c.black, c.ep), std::nullopt) << c.white;
}

// The entry count of a side is one above the largest index of a position in which the side to move
// cannot take the other king.
TEST(TableIndex, EntryCountsOfThreeMenEndAtTheLastLegalPosition) {
    for (const std::string_view name : {"kpk", "knk", "kbk", "krk", "kqk"}) {
        const int id = findClass(name);
        const Piece kind = pieceKinds[pieceLetters.find(std::toupper(name[1]))];
        for (const Color side : {WHITE, BLACK}) {
            std::uint64_t largest = 0;
            for (int man = A1; man <= H8; man++) {
                for (int whiteKing = A1; whiteKing <= H8; whiteKing++) {
                    for (int blackKing = A1; blackKing <= H8; blackKing++) {
                        const Bitboard occupied =
                            squareSet(Square(man), Square(whiteKing), Square(blackKing));
                        if (getNumberOfSetSquares(occupied) < 3) continue;
                        if (kind == PAWN && (man < A2 || man > H7)) continue;
                        if (testSquare(getAttacks(Square(whiteKing), KING, 0), Square(blackKing))) continue;
                        const bool blackAttacked =
                            testSquare(getAttacks(Square(man), kind, occupied), Square(blackKing));
                        if (side == WHITE && blackAttacked) continue;
                        PieceSquareList white{}, black{};
                        white[getFirstSlot(kind)] = Square(man);
                        white[KING_SLOT] = Square(whiteKing);
                        black[KING_SLOT] = Square(blackKing);
                        const auto index =
                            calculateTablebaseIndex(id, side, white, black, NO_EN_PASSANT, false);
                        ASSERT_TRUE(index) << name << ' ' << man << ' ' << whiteKing << ' ' << blackKing;
                        largest = std::max(largest, *index);
                    }
                }
            }
            EXPECT_LT(largest, getIndexRange(id, side)) << name << ' ' << side;
            EXPECT_EQ(largest + 1, getTablebaseDescriptor(id).entries[side]) << name << ' ' << side;
        }
    }
}

TEST(TableIndex, EnPassantRangesFollowTheNormalOnes) {
    const struct {
        std::string_view name;
        Color side;
        std::uint64_t range;
    } cases[] = {
        {"kpkp", WHITE, 3838208 + 25284},
        {"kpkp", BLACK, 3838208 + 25284},
        {"kppkp", WHITE, 83106866 + 1112496},
    };
    for (const auto& c : cases) EXPECT_EQ(getIndexRange(findClass(c.name), c.side), c.range) << c.name;
}

}  // namespace
}  // namespace ostrelin
