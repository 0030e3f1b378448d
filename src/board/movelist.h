// The record in which moves are collected. It serves as a plain list and as the staged move picker of
// a search node. Lists run from the highest value down; equal values keep the order of their arrival.
#pragma once

#include "board/variation.h"

namespace ostrelin {

// Nine queens and the other six officers and the king, each with the board to itself.
constexpr int MAX_MOVES = 9 * 27 + 2 * (14 + 13 + 8) + 8;

// ---- History: how quiet moves have fared ----

using HistoryTable = std::array<std::uint16_t, 12 * 4096>;

// Each piece has a block of 4096 entries: white king, queen, rook, bishop, knight and pawn in blocks 0 to 5,
// black in blocks 6 to 11.
// clang-format off
constexpr ByPiece<int> historyPieceOffsets = {
    0, 0, 0, 0,
    //   K      k      R      r      N      n      B      b      P      p      Q      q
         0, 24576,  8192, 32768, 16384, 40960, 12288, 36864, 20480, 45056,  4096, 28672,
};
// clang-format on

constexpr int historyPieceOffset(Piece piece) {
    return historyPieceOffsets[piece];
}

// A move's record depends on the piece, its target, and how many officers each side has left.
inline int getHistoryIndex(Move move, const Position& position) {
    return getToSquare(move) + historyPieceOffset(getMovingPiece(position, move)) +
           64 * std::min(countNonPawns(position, WHITE) - 1, 7) +
           512 * std::min(countNonPawns(position, BLACK) - 1, 7);
}

// ---- The list ----

enum Stage : std::uint8_t {
    STAGE_LISTED,  // what was put in the list beforehand: the hash move
    STAGE_END,
    STAGE_CAPTURES,       // and queen promotions; losing ones are deferred
    STAGE_CAPTURES_ONLY,  // the same, when no later stage needs the pieces' move sets
    STAGE_KILLERS,
    STAGE_QUIET_MOVES,
    STAGE_BAD_CAPTURES,  // what was deferred, and the under-promotions
    STAGE_EVASIONS,
    STAGE_CHECKS,
    STAGE_QUIET_CHECKS,  // those that lose no material
    STAGE_PAWN_PUSHES,   // to the seventh rank
};

struct PieceMoveSet {
    Square square;
    Bitboard targets;
};

// Every search node has one, so the arrays are left uninitialised.
struct Movelist {
    const Position* position = nullptr;
    const PlyInfo* plyInfo = nullptr;
    const HistoryTable* historyValue = nullptr;
    const Stage* currentStage = nullptr;
    Move hashMove = NO_MOVE;
    std::array<Move, 2> offeredKillers = {NO_MOVE, NO_MOVE};

    int nextMove = 0;
    int numberOfMoves = 0;
    int numberOfBadCaptures = 0;
    int numberOfPieceMoveSets = 0;

    // Recorded by the capture stage, so that later stages need not look the attacks up again.
    std::array<PieceMoveSet, 16> pieceMoveSets;
    std::array<Move, MAX_MOVES> moves;
    std::array<Move, MAX_MOVES> badCaptures;

    Move* begin() { return moves.data(); }
    Move* end() { return begin() + numberOfMoves; }
    const Move* begin() const { return moves.data(); }
    const Move* end() const { return begin() + numberOfMoves; }
};

inline void clearMoves(Movelist& list) {
    list.nextMove = list.numberOfMoves = 0;
}

// Makes it an empty plain list.
inline void initializeMovelist(Movelist& list, const Position& position) {
    list.position = &position;
    list.hashMove = NO_MOVE;
    list.offeredKillers = {NO_MOVE, NO_MOVE};
    list.numberOfBadCaptures = list.numberOfPieceMoveSets = 0;
    clearMoves(list);
}

inline void addMove(Movelist& list, Move move) {
    list.moves[list.numberOfMoves++] = move;
}

inline void deferMove(Movelist& list, Move move) {
    list.badCaptures[list.numberOfBadCaptures++] = move;
}

// Negative when `first` comes before `second`.
constexpr int compareMoves(Move first, Move second) {
    return getMoveValue(second) - getMoveValue(first);
}

// The lists are short, and for those stepping back from the end beats a binary search.
inline void insertMoveByValue(Movelist& list, Move move) {
    int place = list.numberOfMoves++;
    for (; place > 0 && compareMoves(move, list.moves[place - 1]) < 0; --place)
        list.moves[place] = list.moves[place - 1];
    list.moves[place] = move;
}

void sortMoves(Movelist& list);

// These two ignore the moves' values.
bool listContainsMove(const Movelist& list, Move move);
void removeMoveFromList(Movelist& list, Move move);

// ---- Ordering values ----

// clang-format off
//                                                   K  k  R  r  N  n  B  b  P  p  Q  q
constexpr ByPiece<int> captureOrder = {0, 0, 0, 0,   6, 6, 4, 4, 2, 2, 3, 3, 1, 1, 5, 5};
// clang-format on

constexpr int promotionOrder(Piece kind) {
    return kind == QUEEN ? 4000 : kind == NO_PIECE ? 0 : captureOrder[kind] - 28000;
}

inline int getCaptureOrderValue(const Position& position, Square target, Piece promotion) {
    return promotionOrder(promotion) + 6 * captureOrder[position.piece[target]];
}

// The most valuable victim first, then the least valuable attacker.
inline int getCaptureValue(const Position& position, Move move) {
    return getCaptureOrderValue(position, getToSquare(move), NO_PIECE) -
           captureOrder[getMovingPiece(position, move)];
}

// Below every capture, since history values stay under the offset.
inline int getQuietMoveValue(const Position& position, const Movelist& list, Move move) {
    return (*list.historyValue)[getHistoryIndex(move, position)] - 24000;
}

}  // namespace ostrelin
