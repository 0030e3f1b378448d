// Works out the king-and-pawn bitbase by retrograde analysis and writes it as a C++ source file that
// the programs compile in.
//
// Usage: generate-kpk-bitbase <output file>
//
// The positions are solved by the full rules: a pawn may take en passant and promote to any piece, and
// play goes on after a promotion. So every ending of a king and at most one man against a king and at
// most one man is solved, those without pawns first, since a pawn's promotion leads into them.
//
// Only won, drawn or lost is kept. A position is won when one of its moves leads to a position lost
// for the opponent; it is lost when all of its moves lead to positions won for the opponent. Each
// undecided position counts how many of its moves still lead to undecided positions. Decided
// positions are then taken back move by move: one that is lost makes all its predecessors won, one
// that is won counts down each predecessor, which is lost when its count runs out. What stays
// undecided is a draw. The order in which this happens does not matter, so all cores take part.

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "evaluation/kpk_bitbase.h"

namespace ostrelin {
namespace {

// ---- Positions ----

// The men besides the two kings: NO_PIECE, PAWN, KNIGHT, BISHOP, ROOK or QUEEN for each side.
struct Material {
    Piece ours;
    Piece theirs;

    bool operator==(const Material&) const = default;
};

// A position seen from the side to move, whose pawn goes up the board. A man that is missing keeps
// square A1 and is never looked at.
struct Placement {
    Square ourKing;
    Square theirKing;
    Square ourMan;
    Square theirMan;
};

constexpr Square flipRank(Square square) {
    return static_cast<Square>(square ^ 56);
}

constexpr Square flipFile(Square square) {
    return static_cast<Square>(square ^ 7);
}

// The same position seen by the other side.
constexpr Placement turned(const Placement& p) {
    return {flipRank(p.theirKing), flipRank(p.ourKing), flipRank(p.theirMan), flipRank(p.ourMan)};
}

constexpr Material turned(Material material) {
    return {material.theirs, material.ours};
}

// ---- Where the men go ----

constexpr BySquare<Bitboard> kingSteps = [] {
    BySquare<Bitboard> steps{};
    for (int square = 0; square < 64; ++square)
        steps[square] = getNeighbourSquares(squareBit(static_cast<Square>(square)));
    return steps;
}();

struct Step {
    int file;
    int rank;
};

constexpr Bitboard getSquaresReached(Square from, Step step, bool slides) {
    Bitboard reached = 0;
    for (int file = getFile(from) + step.file, rank = getRank(from) + step.rank;
         file >= 0 && file < 8 && rank >= 0 && rank < 8; file += step.file, rank += step.rank) {
        reached |= squareBit(getSquare(file, rank));
        if (!slides) break;
    }
    return reached;
}

constexpr BySquare<Bitboard> knightJumps = [] {
    constexpr std::array<Step, 8> jumps = {
        {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}}};
    BySquare<Bitboard> reached{};
    for (int square = 0; square < 64; ++square)
        for (Step jump : jumps)
            reached[square] |= getSquaresReached(static_cast<Square>(square), jump, false);
    return reached;
}();

// The rays of the rook (0 to 3) and of the bishop (4 to 7); the even ones lead to higher squares.
constexpr std::array<Step, 8> rayDirections = {
    {{0, 1}, {0, -1}, {1, 0}, {-1, 0}, {1, 1}, {-1, -1}, {-1, 1}, {1, -1}}};

constexpr std::array<BySquare<Bitboard>, 8> rays = [] {
    std::array<BySquare<Bitboard>, 8> all{};
    for (int direction = 0; direction < 8; ++direction)
        for (int square = 0; square < 64; ++square)
            all[direction][square] =
                getSquaresReached(static_cast<Square>(square), rayDirections[direction], true);
    return all;
}();

// A slider's ray ends on the first man in its way.
Bitboard getRay(int direction, Square from, Bitboard occupied) {
    Bitboard ray = rays[direction][from];
    const Bitboard blockers = ray & occupied;
    if (blockers != 0) {
        const Square first = direction % 2 == 0 ? getLowestSquare(blockers) : getHighestSquare(blockers);
        ray ^= rays[direction][first];
    }
    return ray;
}

Bitboard getSlides(Square from, Bitboard occupied, int firstDirection, int lastDirection) {
    Bitboard reached = 0;
    for (int direction = firstDirection; direction <= lastDirection; ++direction)
        reached |= getRay(direction, from, occupied);
    return reached;
}

// The squares that a man of this kind attacks; a pawn that goes up the board when `upward` holds.
Bitboard getAttacks(Piece kind, Square from, Bitboard occupied, bool upward) {
    switch (kind) {
        case PAWN:
            return upward ? getPawnAttacks<WHITE>(squareBit(from)) : getPawnAttacks<BLACK>(squareBit(from));
        case KNIGHT: return knightJumps[from];
        case BISHOP: return getSlides(from, occupied, 4, 7);
        case ROOK: return getSlides(from, occupied, 0, 3);
        case QUEEN: return getSlides(from, occupied, 0, 7);
        default: return 0;
    }
}

Bitboard getOccupied(Material material, const Placement& p) {
    Bitboard occupied = squareSet(p.ourKing, p.theirKing);
    if (material.ours != NO_PIECE) occupied |= squareBit(p.ourMan);
    if (material.theirs != NO_PIECE) occupied |= squareBit(p.theirMan);
    return occupied;
}

// Whether their man gives check; the kings never stand side by side.
bool weAreInCheck(Material material, const Placement& p) {
    const Bitboard attacks = getAttacks(material.theirs, p.theirMan, getOccupied(material, p), false);
    return testSquare(attacks, p.ourKing);
}

bool theyAreInCheck(Material material, const Placement& p) {
    const Bitboard attacks = getAttacks(material.ours, p.ourMan, getOccupied(material, p), true);
    return testSquare(attacks, p.theirKing);
}

bool isOnPawnRank(Square square) {
    return getRank(square) >= RANK_2 && getRank(square) <= RANK_7;
}

// The men stand on squares of their own, the kings apart, pawns off the first and last ranks, and the
// side that has just moved is not in check.
bool isLegal(Material material, const Placement& p) {
    if (testSquare(kingSteps[p.ourKing] | squareBit(p.ourKing), p.theirKing)) return false;
    const Bitboard kings = squareSet(p.ourKing, p.theirKing);
    const bool ourManFits = material.ours == NO_PIECE || (!testSquare(kings, p.ourMan) &&
                                                          (material.ours != PAWN || isOnPawnRank(p.ourMan)));
    const bool theirManFits =
        material.theirs == NO_PIECE ||
        (!testSquare(kings, p.theirMan) && (material.theirs != PAWN || isOnPawnRank(p.theirMan)) &&
         (material.ours == NO_PIECE || p.ourMan != p.theirMan));
    return ourManFits && theirManFits && !theyAreInCheck(material, p);
}

// ---- Moves and moves taken back ----

// Where one of our moves leads, seen by the opponent, who is then to move.
struct Successor {
    Material material;
    Placement placement;
    bool doubleStep;
};

constexpr std::array<Piece, 4> promotions = {QUEEN, ROOK, BISHOP, KNIGHT};

// Calls visit(const Successor&) for every legal move until it returns false.
template <typename Visit>
void forEachMove(Material material, const Placement& p, Visit&& visit) {
    const Bitboard occupied = getOccupied(material, p);
    const Bitboard theirMan = material.theirs == NO_PIECE ? 0 : squareBit(p.theirMan);
    // Our king must not stand in check afterwards; it never steps next to theirs.
    const auto tryMove = [&](const Placement& after, Square to, Piece ourMan, bool doubleStep) {
        const Material left = {ourMan, testSquare(theirMan, to) ? NO_PIECE : material.theirs};
        return weAreInCheck(left, after) || visit(Successor{turned(left), turned(after), doubleStep});
    };
    for (Square to : lowestFirst(kingSteps[p.ourKing] & ~kingSteps[p.theirKing] & ~(occupied ^ theirMan))) {
        Placement after = p;
        after.ourKing = to;
        if (!tryMove(after, to, material.ours, false)) return;
    }
    if (material.ours == NO_PIECE) return;
    Bitboard targets = getAttacks(material.ours, p.ourMan, occupied, true) & ~(occupied ^ theirMan);
    const Square ahead = static_cast<Square>(p.ourMan + 8);
    const bool canAdvance = material.ours == PAWN && !testSquare(occupied, ahead);
    if (material.ours == PAWN) targets = (targets & theirMan) | (canAdvance ? squareBit(ahead) : 0);
    for (Square to : lowestFirst(targets)) {
        Placement after = p;
        after.ourMan = to;
        if (material.ours == PAWN && getRank(to) == RANK_8) {
            for (Piece promotion : promotions)
                if (!tryMove(after, to, promotion, false)) return;
        } else if (!tryMove(after, to, material.ours, false)) {
            return;
        }
    }
    const Square twoAhead = static_cast<Square>(p.ourMan + 16);
    if (canAdvance && getRank(p.ourMan) == RANK_2 && !testSquare(occupied, twoAhead)) {
        Placement after = p;
        after.ourMan = twoAhead;
        tryMove(after, twoAhead, PAWN, true);
    }
}

bool hasLegalMove(Material material, const Placement& p) {
    bool found = false;
    forEachMove(material, p, [&](const Successor&) {
        found = true;
        return false;
    });
    return found;
}

// A position from which the opponent's last move, neither a capture nor a promotion, led here; seen by
// the opponent, who was then to move.
struct Predecessor {
    Placement placement;
    bool doubleStep;
};

// Calls visit(const Predecessor&) for every legal predecessor.
template <typename Visit>
void forEachUnmove(Material material, const Placement& p, Visit&& visit) {
    const Bitboard occupied = getOccupied(material, p);
    // Before their move, we must not have stood in check.
    const auto tryUnmove = [&](Placement before, bool doubleStep) {
        if (!weAreInCheck(material, before)) visit(Predecessor{turned(before), doubleStep});
    };
    for (Square from : lowestFirst(kingSteps[p.theirKing] & ~kingSteps[p.ourKing] & ~occupied)) {
        Placement before = p;
        before.theirKing = from;
        tryUnmove(before, false);
    }
    if (material.theirs == NO_PIECE) return;
    Placement before = p;
    if (material.theirs == PAWN) {
        // Their pawn comes down the board, from their second rank at the farthest.
        const Square behind = static_cast<Square>(p.theirMan + 8);
        if (getRank(behind) == RANK_8 || testSquare(occupied, behind)) return;
        before.theirMan = behind;
        tryUnmove(before, false);
        const Square start = static_cast<Square>(p.theirMan + 16);
        if (getRank(p.theirMan) == RANK_5 && !testSquare(occupied, start)) {
            before.theirMan = start;
            tryUnmove(before, true);
        }
        return;
    }
    for (Square from : lowestFirst(getAttacks(material.theirs, p.theirMan, occupied, false) & ~occupied)) {
        before.theirMan = from;
        tryUnmove(before, false);
    }
}

// ---- Tables ----

enum Outcome : std::uint8_t { UNDECIDED, WON, LOST, ILLEGAL };

constexpr Outcome reversed(Outcome outcome) {
    return outcome == WON ? LOST : outcome == LOST ? WON : outcome;
}

// A cell holds the outcome for the side to move in its top two bits and, while that is undecided, in
// the others the number of its moves whose outcome is still open.
using Cell = std::atomic<std::uint8_t>;
constexpr int OUTCOME_SHIFT = 6;
constexpr std::uint8_t COUNT_MASK = (1 << OUTCOME_SHIFT) - 1;

constexpr Outcome getOutcome(std::uint8_t cell) {
    return static_cast<Outcome>(cell >> OUTCOME_SHIFT);
}

constexpr std::uint8_t makeCell(Outcome outcome, int count) {
    return static_cast<std::uint8_t>(outcome << OUTCOME_SHIFT | count);
}

// Settles an undecided position; true for the caller that settled it.
bool decide(Cell& cell, Outcome outcome) {
    std::uint8_t old = cell.load(std::memory_order_relaxed);
    while (getOutcome(old) == UNDECIDED)
        if (cell.compare_exchange_weak(old, makeCell(outcome, old & COUNT_MASK), std::memory_order_relaxed))
            return true;
    return false;
}

// One more of the moves of an undecided position leads to a position won for the opponent; true for
// the caller that found the position lost.
bool countDown(Cell& cell) {
    std::uint8_t old = cell.load(std::memory_order_relaxed);
    while (getOutcome(old) == UNDECIDED) {
        const int left = (old & COUNT_MASK) - 1;
        if (cell.compare_exchange_weak(old, left == 0 ? makeCell(LOST, 0) : makeCell(UNDECIDED, left),
                                       std::memory_order_relaxed))
            return left == 0;
    }
    return false;
}

int countManSquares(Piece kind) {
    return kind == NO_PIECE ? 1 : kind == PAWN ? 48 : 64;
}

int getManIndex(Piece kind, Square square) {
    return kind == NO_PIECE ? 0 : kind == PAWN ? square - A2 : square;
}

Square getManSquare(Piece kind, int index) {
    return static_cast<Square>(kind == NO_PIECE ? 0 : kind == PAWN ? index + A2 : index);
}

// The positions of one material, each once up to the board's symmetries: our king stands on files a
// to d, and without pawns also on ranks 1 to 4. No position is its own mirror image under these
// symmetries, so every move of a position is taken back, and counted down, exactly once.
struct Table {
    Material material;
    bool pawnless;
    std::uint32_t ourManSquares;
    std::uint32_t theirManSquares;
    std::vector<Cell> cells;

    explicit Table(Material m)
        : material(m),
          pawnless(m.ours != PAWN && m.theirs != PAWN),
          ourManSquares(countManSquares(m.ours)),
          theirManSquares(countManSquares(m.theirs)),
          cells(std::size_t{pawnless ? 16U : 32U} * 64 * ourManSquares * theirManSquares) {}

    Placement normalized(Placement p) const {
        if (getFile(p.ourKing) >= FILE_E)
            p = {flipFile(p.ourKing), flipFile(p.theirKing), flipFile(p.ourMan), flipFile(p.theirMan)};
        if (pawnless && getRank(p.ourKing) >= RANK_5)
            p = {flipRank(p.ourKing), flipRank(p.theirKing), flipRank(p.ourMan), flipRank(p.theirMan)};
        return p;
    }

    // Of a normalised placement.
    std::uint32_t getIndex(const Placement& p) const {
        const std::uint32_t kings = getBitbaseSquareIndex(p.ourKing) * 64 + p.theirKing;
        return (kings * ourManSquares + getManIndex(material.ours, p.ourMan)) * theirManSquares +
               getManIndex(material.theirs, p.theirMan);
    }

    Placement getPlacement(std::uint32_t index) const {
        const auto theirMan = static_cast<int>(index % theirManSquares);
        index /= theirManSquares;
        const auto ourMan = static_cast<int>(index % ourManSquares);
        index /= ourManSquares;
        const auto ourKing = static_cast<int>(index / 64);
        return {getSquare(ourKing % 4, ourKing / 4), static_cast<Square>(index % 64),
                getManSquare(material.ours, ourMan), getManSquare(material.theirs, theirMan)};
    }

    Cell& at(const Placement& p) { return cells[getIndex(normalized(p))]; }
};

// ---- The solver ----

constexpr std::array<Piece, 6> manKinds = {NO_PIECE, PAWN, KNIGHT, BISHOP, ROOK, QUEEN};

int getKindNumber(Piece kind) {
    return static_cast<int>(std::find(manKinds.begin(), manKinds.end(), kind) - manKinds.begin());
}

std::array<std::array<std::unique_ptr<Table>, 6>, 6> tables;

Table& getTable(Material material) {
    return *tables[getKindNumber(material.ours)][getKindNumber(material.theirs)];
}

// For a material that is solved already; what stays undecided there is a draw.
Outcome lookUp(Material material, const Placement& p) {
    return getOutcome(getTable(material).at(p).load(std::memory_order_relaxed));
}

// Taking en passant is open only just after the double step. The position with that right is not
// kept; its outcome follows from the one without it and from what the capture gives.
enum class DoubleStepKind {
    ORDINARY,          // no capture, or one that loses: like any other move
    SETTLED,           // the capture wins, or is the only move: decided when the table starts
    DRAWN_UNLESS_WON,  // the capture draws: the position with the right is won when the one without is
};

struct DoubleStepRule {
    DoubleStepKind kind;
    Outcome outcome;  // for the side to move, when settled
};

// For the position just after their double step.
DoubleStepRule getDoubleStepRule(Material material, const Placement& p) {
    const bool besideIt =
        getRank(p.ourMan) == getRank(p.theirMan) &&
        (getFile(p.ourMan) - getFile(p.theirMan) == 1 || getFile(p.theirMan) - getFile(p.ourMan) == 1);
    if (material.ours != PAWN || !besideIt) return {DoubleStepKind::ORDINARY, UNDECIDED};
    Placement after = p;
    after.ourMan = static_cast<Square>(p.theirMan + 8);
    const Material left = {PAWN, NO_PIECE};
    if (weAreInCheck(left, after)) return {DoubleStepKind::ORDINARY, UNDECIDED};
    const Outcome capture = reversed(lookUp(turned(left), turned(after)));
    if (capture == WON || !hasLegalMove(material, p)) return {DoubleStepKind::SETTLED, capture};
    if (capture == LOST) return {DoubleStepKind::ORDINARY, UNDECIDED};
    return {DoubleStepKind::DRAWN_UNLESS_WON, UNDECIDED};
}

unsigned workerCount = 1;

// Runs body(worker, begin, end) over 0 to `count` in pieces, on all workers.
template <typename Body>
void runInParallel(std::size_t count, Body&& body) {
    constexpr std::size_t piece = 4096;
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    for (unsigned worker = 0; worker < workerCount; ++worker)
        workers.emplace_back([&, worker] {
            for (std::size_t begin; (begin = next.fetch_add(piece)) < count;)
                body(worker, begin, std::min(begin + piece, count));
        });
    for (std::thread& worker : workers) worker.join();
}

// The materials that reach each other by moves that neither capture nor promote: ours and theirs
// swapped. A position is named by its table's number in the top bit and its index.
struct Group {
    std::vector<Table*> members;

    std::uint32_t getName(const Table& table, std::uint32_t index) const {
        return (&table == members[0] ? 0 : 1U << 31) | index;
    }
};

using Found = std::vector<std::vector<std::uint32_t>>;

// For the opponent, where one of our moves leads when that is known before any analysis: a capture
// or a promotion leads to a material that is solved, and so may a double step. Nothing for a move that
// stays within the materials being solved.
std::optional<Outcome> getKnownOutcome(Material material, const Successor& next) {
    if (next.doubleStep) {
        const DoubleStepRule rule = getDoubleStepRule(next.material, next.placement);
        if (rule.kind == DoubleStepKind::SETTLED) return rule.outcome;
        return std::nullopt;
    }
    if (next.material == turned(material)) return std::nullopt;
    return lookUp(next.material, next.placement);
}

// What a position is before any analysis: won when a capture or a promotion wins, lost when it is
// mate or when every move loses at once, a draw when it is stalemate; otherwise the moves still open.
std::uint8_t getFirstCell(const Table& table, std::uint32_t index) {
    const Material material = table.material;
    const Placement p = table.getPlacement(index);
    if (!isLegal(material, p)) return makeCell(ILLEGAL, 0);
    bool anyMove = false;
    bool won = false;
    int open = 0;
    forEachMove(material, p, [&](const Successor& next) {
        anyMove = true;
        const std::optional<Outcome> known = getKnownOutcome(material, next);
        won = known == LOST;
        // A move into a draw keeps its count for good, so that the position is never lost.
        if (!known || *known == UNDECIDED) ++open;
        return !won;
    });
    if (won) return makeCell(WON, 0);
    if (!anyMove) return makeCell(weAreInCheck(material, p) ? LOST : UNDECIDED, 0);
    return open == 0 ? makeCell(LOST, 0) : makeCell(UNDECIDED, open);
}

// Passes what a decided position says on to its predecessors; those it decides go to `found`.
void takeBack(const Group& group, const Table& table, std::uint32_t index,
              std::vector<std::uint32_t>& found) {
    const Material material = table.material;
    const Placement p = table.getPlacement(index);
    const Outcome outcome = getOutcome(table.cells[index].load(std::memory_order_relaxed));
    Table& before = getTable(turned(material));
    forEachUnmove(material, p, [&](const Predecessor& predecessor) {
        if (predecessor.doubleStep) {
            const DoubleStepKind kind = getDoubleStepRule(material, p).kind;
            if (kind == DoubleStepKind::SETTLED ||
                (kind == DoubleStepKind::DRAWN_UNLESS_WON && outcome == LOST))
                return;
        }
        const Placement q = before.normalized(predecessor.placement);
        const std::uint32_t at = before.getIndex(q);
        if (outcome == LOST ? decide(before.cells[at], WON) : countDown(before.cells[at]))
            found.push_back(group.getName(before, at));
    });
}

void solve(const Group& group) {
    Found found(workerCount);
    for (Table* table : group.members)
        runInParallel(table->cells.size(), [&](unsigned worker, std::size_t begin, std::size_t end) {
            for (auto index = static_cast<std::uint32_t>(begin); index < end; ++index) {
                const std::uint8_t cell = getFirstCell(*table, index);
                table->cells[index].store(cell, std::memory_order_relaxed);
                const Outcome outcome = getOutcome(cell);
                if (outcome == WON || outcome == LOST) found[worker].push_back(group.getName(*table, index));
            }
        });
    for (;;) {
        std::vector<std::uint32_t> wave;
        for (std::vector<std::uint32_t>& part : found) {
            wave.insert(wave.end(), part.begin(), part.end());
            part.clear();
        }
        if (wave.empty()) return;
        runInParallel(wave.size(), [&](unsigned worker, std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) {
                const Table& table = *group.members[wave[i] >> 31];
                takeBack(group, table, wave[i] & 0x7FFFFFFF, found[worker]);
            }
        });
    }
}

// Pawnless materials first, then those with one pawn, then a pawn each: a capture or a promotion only
// leads to a material that comes earlier. The bare kings' table is left undecided: a draw.
void solveAll() {
    for (Piece ours : manKinds)
        for (Piece theirs : manKinds)
            tables[getKindNumber(ours)][getKindNumber(theirs)] =
                std::make_unique<Table>(Material{ours, theirs});
    std::vector<Group> order;
    const auto add = [&](Piece a, Piece b) {
        Group group{{&getTable({a, b})}};
        if (a != b) group.members.push_back(&getTable({b, a}));
        order.push_back(group);
    };
    constexpr std::array<Piece, 4> pieces = {KNIGHT, BISHOP, ROOK, QUEEN};
    for (Piece a : pieces) add(a, NO_PIECE);
    for (std::size_t a = 0; a < pieces.size(); ++a)
        for (std::size_t b = a; b < pieces.size(); ++b) add(pieces[a], pieces[b]);
    add(PAWN, NO_PIECE);
    for (Piece a : pieces) add(PAWN, a);
    add(PAWN, PAWN);
    for (const Group& group : order) solve(group);
}

// ---- The bitbase ----

std::vector<std::uint64_t> makeBitbase() {
    std::vector<std::uint64_t> words(KPK_BITBASE_WORDS);
    for (int ourKing = 0; ourKing < 64; ++ourKing) {
        if (getFile(static_cast<Square>(ourKing)) >= FILE_E) continue;
        for (int theirKing = 0; theirKing < 64; ++theirKing)
            for (int ourPawn = A2; ourPawn <= KPK_NO_PAWN; ++ourPawn)
                for (int theirPawn = A2; theirPawn <= KPK_NO_PAWN; ++theirPawn) {
                    const Material material = {ourPawn == KPK_NO_PAWN ? NO_PIECE : PAWN,
                                               theirPawn == KPK_NO_PAWN ? NO_PIECE : PAWN};
                    if (material == Material{NO_PIECE, NO_PIECE}) continue;
                    const Placement p = {static_cast<Square>(ourKing), static_cast<Square>(theirKing),
                                         material.ours == PAWN ? static_cast<Square>(ourPawn) : A1,
                                         material.theirs == PAWN ? static_cast<Square>(theirPawn) : A1};
                    const Outcome outcome = lookUp(material, p);
                    const std::uint64_t entry = outcome == WON    ? KPK_WIN
                                                : outcome == LOST ? KPK_LOSS
                                                                  : KPK_DRAW;
                    const std::uint32_t bit = getKpkBitbaseBitIndex(
                        p.ourKing, p.theirKing, static_cast<Square>(ourPawn), static_cast<Square>(theirPawn));
                    words[bit / 64] |= entry << bit % 64;
                }
    }
    return words;
}

bool writeSource(const std::vector<std::uint64_t>& words, const std::string& path) {
    const std::string temporary = path + ".part";
    {
        std::ofstream out(temporary);
        out << "// The king-and-pawn bitbase, worked out during the build. Do not edit.\n"
               "#include \"evaluation/kpk_bitbase.h\"\n\n"
               "namespace ostrelin {\n\n"
               "const std::array<std::uint64_t, KPK_BITBASE_WORDS> kpkBitbase = {\n";
        for (std::size_t i = 0; i < words.size(); ++i) {
            char text[24];
            std::snprintf(text, sizeof text, "0x%llx,", static_cast<unsigned long long>(words[i]));
            out << text << (i % 8 == 7 ? '\n' : ' ');
        }
        out << "};\n\n}  // namespace ostrelin\n";
        if (!out.flush()) return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

}  // namespace
}  // namespace ostrelin

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: generate-kpk-bitbase <output file>\n";
        return 2;
    }
    ostrelin::workerCount = std::max(1U, std::thread::hardware_concurrency());
    ostrelin::solveAll();
    if (!ostrelin::writeSource(ostrelin::makeBitbase(), argv[1])) {
        std::cerr << "generate-kpk-bitbase: cannot write " << argv[1] << '\n';
        return 1;
    }
    return 0;
}
