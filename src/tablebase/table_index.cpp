#include "tablebase/table_index.h"

#include <algorithm>
#include <span>
#include <vector>

#include "board/bitboard.h"
#include "tablebase/classes.h"
#include "tablebase/enumeration.h"

namespace ostrelin {

namespace {

// An index is a number in mixed radix: a leading number, which places the kings and the men of the side
// to move together, then one digit for every further run of like men. The plan of a side says which men
// lead and in which order the others are placed and weighed; it is made once, from the class name.

constexpr int MAX_UNITS = 3;
constexpr int SQUARES_FOR_PAWNS = 48;  // a2-h7
constexpr int EN_PASSANT_CODES = 14;   // seven files to capture from, in each of two directions

struct ManRef {
    Color color = WHITE;
    int slot = 0;
};

struct Man {
    Piece kind = NO_PIECE;
    ManRef ref;
};

// Like men counted together as one digit.
struct Unit {
    int count = 0;
    bool pawns = false;
    std::array<ManRef, MAX_ENUMERATED_MEN> men{};
    std::uint64_t radix = 1;
};

// The leading men, numbered beside the king pair; with none the king pair is the leading number.
struct Leader {
    int count = 0;
    std::array<ManRef, MAX_ENUMERATED_MEN> men{};
    Enumeration enumeration;
    KingPairTable kingPairs = KingPairTable::PAWNLESS;
};

struct EnPassantPlan {
    Leader pieces;  // the side to move's men other than pawns
    int ownPawnCount = 0, otherPawnCount = 0;
    std::array<ManRef, MAX_ENUMERATED_MEN> ownPawns{}, otherPawns{};
    std::uint64_t ownBystanderRadix = 1, otherBystanderRadix = 1;  // the pawns that take no part
    int unitCount = 0;
    std::array<Unit, MAX_UNITS> otherPieces{};  // in name order
    std::uint64_t range = 0;
};

struct SidePlan {
    bool exchangesColours = false;  // answered by the other side's plan with the colours exchanged
    bool pawnClass = false;
    Color side = WHITE;
    Leader leader;
    int unitCount = 0;
    std::array<Unit, MAX_UNITS> units{};        // in the order in which they are placed
    std::array<int, MAX_UNITS> significance{};  // the units, most significant first
    std::uint64_t range = 0;
    bool hasEnPassant = false;
    EnPassantPlan enPassant;
};

struct ClassPlans {
    std::array<ByColor<SidePlan>, TABLEBASE_CLASS_COUNT> byClass{};

    ClassPlans();
};

// ---- Digits ----

// The radix of k like men that may take any of `squares` less those already placed.
std::uint64_t getUnitRadix(int squares, int placed, int count) {
    return getBinomial(squares - placed, count);
}

// Like men numbered as a combination of their ordinals, each ordinal being the man's square less the
// placed squares below it. Pawns count from a2 and are passed the placed pawns alone.
std::optional<std::uint64_t> getUnitDigit(std::span<const Square> squares, Bitboard placed, bool pawns) {
    std::array<int, MAX_ENUMERATED_MEN> ordinals{};
    for (std::size_t i = 0; i < squares.size(); i++) {
        const Square square = squares[i];
        if (pawns && (square < A2 || square > H7)) return std::nullopt;
        ordinals[i] = square - (pawns ? A2 : A1) - getNumberOfSetSquares(placed & (squareBit(square) - 1));
    }
    const std::span used = std::span(ordinals).first(squares.size());
    std::sort(used.begin(), used.end());
    std::uint64_t digit = 0;
    for (std::size_t i = 0; i < used.size(); i++) digit += getBinomial(used[i], static_cast<int>(i + 1));
    return digit;
}

// ---- The normal frame ----

// Pawn classes are mirrored so that the king to move stands on files a-d and white pawns move up; the
// others are also brought into the triangle a1-d1-d4 by the board's diagonal symmetry.
struct Frame {
    int mask = 0;
    bool reflect = false;

    [[nodiscard]] Square operator()(Square square) const {
        const auto moved = static_cast<Square>(square ^ mask);
        return reflect ? getDiagonalReflection(moved) : moved;
    }
};

Frame getNormalFrame(bool pawnClass, Square ownKing, Square otherKing, bool invert) {
    if (pawnClass) return {.mask = getPawnMirrorMask(ownKing) ^ getInvertMask(invert)};
    const int mask = getQuadrantMask(ownKing);
    const auto own = static_cast<Square>(ownKing ^ mask);
    const auto other = static_cast<Square>(otherKing ^ mask);
    const bool inTriangle = isTriangleSquare(own) && (!isOnLongDiagonal(own) || isFileNotBelowRank(other));
    return {.mask = mask, .reflect = !inTriangle};
}

// The men of a position in the normal frame, read through the references of a plan.
struct Placement {
    ByColor<const PieceSquareList*> lists{};
    Frame frame;

    [[nodiscard]] Square operator[](ManRef ref) const { return frame((*lists[ref.color])[ref.slot]); }
    [[nodiscard]] Square getKing(Color color) const { return (*this)[{color, KING_SLOT}]; }

    template <std::size_t size>
    std::span<Square> getSquares(const std::array<ManRef, size>& refs, int count,
                                 std::array<Square, MAX_ENUMERATED_MEN>& squares) const {
        for (int i = 0; i < count; i++) squares[i] = (*this)[refs[i]];
        return std::span(squares).first(count);
    }

    template <std::size_t size>
    Bitboard getSet(const std::array<ManRef, size>& refs, int count) const {
        Bitboard set = 0;
        for (int i = 0; i < count; i++) set |= squareBit((*this)[refs[i]]);
        return set;
    }
};

std::optional<std::uint64_t> getLeadingNumber(const Leader& leader, const Placement& placement, Color side) {
    const Square ownKing = placement.getKing(side);
    const Square otherKing = placement.getKing(opponent(side));
    if (leader.count == 0) {
        const int pair = getKingPairNumber(leader.kingPairs, ownKing, otherKing);
        if (pair == KING_PAIR_NONE) return std::nullopt;
        return pair;
    }
    std::array<Square, MAX_ENUMERATED_MEN> squares{};
    return enumerate(leader.enumeration, ownKing, placement.getSquares(leader.men, leader.count, squares),
                     otherKing);
}

std::optional<std::uint64_t> getUnitDigit(const Unit& unit, const Placement& placement, Bitboard placed) {
    std::array<Square, MAX_ENUMERATED_MEN> squares{};
    return getUnitDigit(placement.getSquares(unit.men, unit.count, squares), placed, unit.pawns);
}

std::optional<std::uint64_t> calculateNormalIndex(const SidePlan& plan, const Placement& placement) {
    const std::optional<std::uint64_t> leading = getLeadingNumber(plan.leader, placement, plan.side);
    if (!leading) return std::nullopt;
    Bitboard placed = squareBit(placement.getKing(WHITE)) | squareBit(placement.getKing(BLACK));
    Bitboard placedPawns = 0;
    for (int i = 0; i < plan.leader.count; i++) {
        const Square square = placement[plan.leader.men[i]];
        placed |= squareBit(square);
        if (plan.leader.enumeration.kinds[i] <= MAN_PAWN) placedPawns |= squareBit(square);
    }

    std::array<std::uint64_t, MAX_UNITS> digits{};
    for (int i = 0; i < plan.unitCount; i++) {
        const Unit& unit = plan.units[i];
        const std::optional<std::uint64_t> digit =
            getUnitDigit(unit, placement, unit.pawns ? placedPawns : placed);
        if (!digit) return std::nullopt;
        digits[i] = *digit;
        const Bitboard squares = placement.getSet(unit.men, unit.count);
        placed |= squares;
        if (unit.pawns) placedPawns |= squares;
    }
    std::uint64_t index = *leading;
    for (int i = 0; i < plan.unitCount; i++) {
        const int unit = plan.significance[i];
        index = index * plan.units[unit].radix + digits[unit];
    }
    return index;
}

// ---- En passant ----

// A pawn that has just advanced two squares can be taken as if it had moved one. Such positions are
// numbered in a second range behind the normal one: the leading number of the side to move's pieces,
// the other side's pieces, the pawns that take no part, and last which pawn captures in which direction.
struct Capture {
    Square capturer = NO_SQUARE;
    int code = 0;
};

// The lower of the pawns that attack the square, as seen by the side that moves up or down the board.
std::optional<Capture> findCapture(std::span<const Square> pawns, Square target, Color side) {
    const int forward = side == WHITE ? 8 : -8;
    std::optional<Capture> capture;
    for (const Square pawn : pawns) {
        const int fileStep = getFile(target) - getFile(pawn);
        if (target - pawn - forward != fileStep || (fileStep != 1 && fileStep != -1)) continue;
        if (capture && capture->capturer < pawn) continue;
        const int code = fileStep < 0 ? getFile(pawn) - 1 : getFile(pawn) + 7;
        capture = Capture{.capturer = pawn, .code = code};
    }
    return capture;
}

std::optional<std::uint64_t> calculateEnPassantNumber(const SidePlan& plan, const Placement& placement,
                                                      Square epSquare) {
    const EnPassantPlan& ep = plan.enPassant;
    const Color side = plan.side;
    const Square target = placement.frame(epSquare);
    if (getRelativeRank(target, side) != RANK_6) return std::nullopt;
    std::array<Square, MAX_ENUMERATED_MEN> ownSquares{}, otherSquares{};
    const std::span own = placement.getSquares(ep.ownPawns, ep.ownPawnCount, ownSquares);
    const std::span other = placement.getSquares(ep.otherPawns, ep.otherPawnCount, otherSquares);
    const std::optional<Capture> capture = findCapture(own, target, side);
    const Square captured = getSquareAhead(target, opponent(side));
    const Square origin = getSquareAhead(target, side);
    if (!capture || std::find(other.begin(), other.end(), captured) == other.end()) return std::nullopt;

    // The other side's pieces are placed after the kings, the pieces of the side to move, every pawn and
    // the two squares that the pawn passed over, which the numbering takes as empty.
    const Bitboard passedOver = squareSet(target, origin);
    Bitboard placed = squareBit(placement.getKing(WHITE)) | squareBit(placement.getKing(BLACK)) |
                      placement.getSet(ep.pieces.men, ep.pieces.count) |
                      placement.getSet(ep.ownPawns, ep.ownPawnCount) |
                      placement.getSet(ep.otherPawns, ep.otherPawnCount);
    Bitboard otherPieces = 0;
    for (int i = 0; i < ep.unitCount; i++)
        otherPieces |= placement.getSet(ep.otherPieces[i].men, ep.otherPieces[i].count);
    if (((placed | otherPieces) & passedOver) != 0) return std::nullopt;
    placed |= passedOver;

    const std::optional<std::uint64_t> leading = getLeadingNumber(ep.pieces, placement, side);
    if (!leading) return std::nullopt;

    // The pawns that take no part count among the squares that the capture leaves free.
    const std::span ownBystanders =
        own.first(std::remove(own.begin(), own.end(), capture->capturer) - own.begin());
    const std::span otherBystanders =
        other.first(std::remove(other.begin(), other.end(), captured) - other.begin());
    const Bitboard capturePlaces = squareSet(capture->capturer, captured, target, origin);
    Bitboard ownBystanderSet = 0;
    for (const Square square : ownBystanders) ownBystanderSet |= squareBit(square);
    const std::optional<std::uint64_t> ownDigit = getUnitDigit(ownBystanders, capturePlaces, true);
    const std::optional<std::uint64_t> otherDigit =
        getUnitDigit(otherBystanders, capturePlaces | ownBystanderSet, true);
    if (!ownDigit || !otherDigit) return std::nullopt;

    std::uint64_t number = *leading;
    for (int i = 0; i < ep.unitCount; i++) {
        const Unit& unit = ep.otherPieces[i];
        const std::optional<std::uint64_t> digit = getUnitDigit(unit, placement, placed);
        if (!digit) return std::nullopt;
        number = number * unit.radix + *digit;
        placed |= placement.getSet(unit.men, unit.count);
    }
    number = number * ep.otherBystanderRadix + *otherDigit;
    number = number * ep.ownBystanderRadix + *ownDigit;
    return number * EN_PASSANT_CODES + capture->code;
}

// ---- Plans ----

constexpr ManKind getManKind(Piece kind) {
    switch (kind) {
        case KNIGHT: return MAN_KNIGHT;
        case BISHOP: return MAN_BISHOP;
        case ROOK: return MAN_ROOK;
        case QUEEN: return MAN_QUEEN;
        default: return MAN_PAWN;
    }
}

// The men of each colour in name order, strongest first, with their slots.
ByColor<std::vector<Man>> readMen(std::string_view name) {
    const MaterialCounts counts = parseTableName(name);
    constexpr std::array<Piece, 5> nameOrder = {QUEEN, ROOK, BISHOP, KNIGHT, PAWN};
    constexpr std::array<int, 5> countIndex = {4, 3, 2, 1, 0};
    ByColor<std::vector<Man>> men;
    for (const Color color : {WHITE, BLACK}) {
        for (std::size_t k = 0; k < nameOrder.size(); k++) {
            for (int i = 0; i < counts[5 * color + countIndex[k]]; i++)
                men[color].push_back({nameOrder[k], {color, getFirstSlot(nameOrder[k]) + i}});
        }
    }
    return men;
}

bool hasPawn(const std::vector<Man>& men) {
    return std::any_of(men.begin(), men.end(), [](const Man& man) { return man.kind == PAWN; });
}

Leader makeLeader(const std::vector<Man>& men, KingPairTable kingPairs, bool flipped, bool otherPawns) {
    Leader leader;
    leader.count = static_cast<int>(men.size());
    leader.kingPairs = kingPairs;
    if (men.empty()) return leader;
    std::array<ManKind, MAX_ENUMERATED_MEN> kinds{};
    for (std::size_t i = 0; i < men.size(); i++) {
        leader.men[i] = men[i].ref;
        kinds[i] = otherPawns ? MAN_OTHER_PAWN : getManKind(men[i].kind);
    }
    // Every combination that a class leads with is built with the enumeration tables.
    leader.enumeration = *getEnumeration(kingPairs, flipped, std::span(kinds).first(men.size()));
    return leader;
}

std::uint64_t getLeaderTotal(const Leader& leader) {
    return leader.count > 0 ? leader.enumeration.total : kingPairCount[static_cast<int>(leader.kingPairs)];
}

// Runs of like men, in name order.
std::vector<Unit> makeUnits(const std::vector<Man>& men) {
    std::vector<Unit> units;
    for (std::size_t i = 0; i < men.size(); i++) {
        if (i == 0 || men[i].kind != men[i - 1].kind) units.push_back({.pawns = men[i].kind == PAWN});
        Unit& unit = units.back();
        unit.men[unit.count++] = men[i].ref;
    }
    return units;
}

// Orders the units for placing, and the order in which they weigh, by the shape of the class.
void orderUnits(SidePlan& plan, std::vector<Unit> units, bool twoAgainstTwoWithPawns) {
    std::vector<int> significance(units.size());
    for (std::size_t i = 0; i < units.size(); i++) significance[i] = static_cast<int>(i);
    std::vector<int> placement = significance;
    if (twoAgainstTwoWithPawns) {
        std::reverse(placement.begin(), placement.end());
        std::reverse(significance.begin(), significance.end());
    } else if (plan.pawnClass) {
        std::stable_partition(placement.begin(), placement.end(),
                              [&](int unit) { return units[unit].pawns; });
    } else {
        std::stable_partition(placement.begin(), placement.end(),
                              [&](int unit) { return units[unit].count == 1; });
    }
    plan.unitCount = static_cast<int>(units.size());
    for (std::size_t i = 0; i < units.size(); i++) {
        plan.units[i] = units[placement[i]];
        const auto placed = std::find(placement.begin(), placement.end(), significance[i]);
        plan.significance[i] = static_cast<int>(placed - placement.begin());
    }
}

// Gives every unit its radix, from the men placed before it, and returns the range of the side.
std::uint64_t weighUnits(SidePlan& plan) {
    int placedMen = 2 + plan.leader.count;
    int placedPawns = 0;
    for (int i = 0; i < plan.leader.count; i++)
        placedPawns += plan.leader.enumeration.kinds[i] <= MAN_PAWN ? 1 : 0;
    std::uint64_t range = getLeaderTotal(plan.leader);
    for (int i = 0; i < plan.unitCount; i++) {
        Unit& unit = plan.units[i];
        unit.radix = unit.pawns ? getUnitRadix(SQUARES_FOR_PAWNS, placedPawns, unit.count)
                                : getUnitRadix(64, placedMen, unit.count);
        placedMen += unit.count;
        placedPawns += unit.pawns ? unit.count : 0;
        range *= unit.radix;
    }
    return range;
}

EnPassantPlan makeEnPassantPlan(const ByColor<std::vector<Man>>& men, Color side) {
    EnPassantPlan ep;
    std::vector<Man> pieces, otherPieces;
    for (const Man& man : men[side]) {
        if (man.kind == PAWN)
            ep.ownPawns[ep.ownPawnCount++] = man.ref;
        else
            pieces.push_back(man);
    }
    for (const Man& man : men[opponent(side)]) {
        if (man.kind == PAWN)
            ep.otherPawns[ep.otherPawnCount++] = man.ref;
        else
            otherPieces.push_back(man);
    }
    ep.pieces = makeLeader(pieces, KingPairTable::PAWNS, false, false);
    const std::vector<Unit> units = makeUnits(otherPieces);
    ep.unitCount = static_cast<int>(units.size());
    std::copy(units.begin(), units.end(), ep.otherPieces.begin());

    // The pawns that take no part avoid the capturer, the captured pawn and the two squares passed over;
    // the other side's pieces come after the kings, the pieces of the side to move, every pawn and those
    // two squares.
    const int ownBystanders = ep.ownPawnCount - 1;
    const int otherBystanders = ep.otherPawnCount - 1;
    constexpr int capturePlaces = 4;
    ep.ownBystanderRadix = getUnitRadix(SQUARES_FOR_PAWNS - capturePlaces, 0, ownBystanders);
    ep.otherBystanderRadix = getUnitRadix(SQUARES_FOR_PAWNS - capturePlaces, ownBystanders, otherBystanders);
    std::uint64_t range = getLeaderTotal(ep.pieces) * ep.ownBystanderRadix * ep.otherBystanderRadix;
    int placed = 2 + ep.pieces.count + ep.ownPawnCount + ep.otherPawnCount + 2;
    for (int i = 0; i < ep.unitCount; i++) {
        Unit& unit = ep.otherPieces[i];
        unit.radix = getUnitRadix(64, placed, unit.count);
        placed += unit.count;
        range *= unit.radix;
    }
    ep.range = range * EN_PASSANT_CODES;
    return ep;
}

SidePlan makeSidePlan(std::string_view name, Color side) {
    const ByColor<std::vector<Man>> men = readMen(name);
    const Color other = opponent(side);
    SidePlan plan;
    plan.pawnClass = hasPawn(men[WHITE]) || hasPawn(men[BLACK]);
    plan.side = side;
    const bool twoAgainstTwoWithPawns = plan.pawnClass && men[WHITE].size() == 2 && men[BLACK].size() == 2;
    const KingPairTable kingPairs = plan.pawnClass ? KingPairTable::PAWNS : KingPairTable::PAWNLESS;

    std::vector<Man> rest = men[other];
    if (!men[side].empty()) {
        plan.leader = makeLeader(men[side], kingPairs, side == BLACK && hasPawn(men[side]), false);
    } else if (hasPawn(men[other])) {
        std::vector<Man> pawns;
        std::copy_if(rest.begin(), rest.end(), std::back_inserter(pawns),
                     [](const Man& man) { return man.kind == PAWN; });
        std::erase_if(rest, [](const Man& man) { return man.kind == PAWN; });
        plan.leader = makeLeader(pawns, kingPairs, true, true);
    } else {
        plan.leader = makeLeader({}, kingPairs, false, false);
    }
    orderUnits(plan, makeUnits(rest), twoAgainstTwoWithPawns);
    plan.range = weighUnits(plan);
    plan.hasEnPassant = hasPawn(men[side]) && hasPawn(men[other]);
    if (plan.hasEnPassant) {
        plan.enPassant = makeEnPassantPlan(men, side);
        plan.range += plan.enPassant.range;
    }
    // With equal halves the black side to move is the white one seen with the colours exchanged.
    plan.exchangesColours = side == BLACK && twoAgainstTwoWithPawns &&
                            men[WHITE].size() == men[BLACK].size() &&
                            std::equal(men[WHITE].begin(), men[WHITE].end(), men[BLACK].begin(),
                                       [](const Man& a, const Man& b) { return a.kind == b.kind; });
    return plan;
}

ClassPlans::ClassPlans() {
    for (int id = 1; id < TABLEBASE_CLASS_COUNT; id++) {
        ByColor<SidePlan>& plans = byClass[id];
        for (const Color side : {WHITE, BLACK}) plans[side] = makeSidePlan(getTablebaseClassName(id), side);
        if (plans[BLACK].exchangesColours) plans[BLACK].range = plans[WHITE].range;
    }
}

// Built in place on first use, by whichever thread comes first.
const std::array<ByColor<SidePlan>, TABLEBASE_CLASS_COUNT>& getPlans() {
    static const ClassPlans plans;
    return plans.byClass;
}

}  // namespace

std::optional<std::uint64_t> calculateTablebaseIndex(int id, Color side, const PieceSquareList& white,
                                                     const PieceSquareList& black, Square epSquare,
                                                     bool invert) {
    if (id <= 0 || id >= TABLEBASE_CLASS_COUNT) return std::nullopt;
    const ByColor<SidePlan>& plans = getPlans()[id];
    ByColor<const PieceSquareList*> lists = {&white, &black};
    if (plans[side].exchangesColours) {
        std::swap(lists[WHITE], lists[BLACK]);
        invert = !invert;
        side = WHITE;
    }
    const SidePlan& plan = plans[side];
    const Placement placement{.lists = lists,
                              .frame = getNormalFrame(plan.pawnClass, (*lists[side])[KING_SLOT],
                                                      (*lists[opponent(side)])[KING_SLOT], invert)};
    if (epSquare == NO_EN_PASSANT) return calculateNormalIndex(plan, placement);
    if (!plan.hasEnPassant) return std::nullopt;
    const std::optional<std::uint64_t> number = calculateEnPassantNumber(plan, placement, epSquare);
    if (!number) return std::nullopt;
    return plan.range - plan.enPassant.range + *number;
}

std::uint64_t getIndexRange(int id, Color side) {
    return getPlans()[id][side].range;
}

}  // namespace ostrelin
