// A line of play: the current position, and for each move made since its start what is needed to
// take the move back and to notice repetitions.
#pragma once

#include <algorithm>
#include <string_view>

#include "board/position.h"

namespace ostrelin {

constexpr int MAX_DEPTH = 64;             // no search makes a move from this ply
constexpr int MAX_PLIES = MAX_DEPTH + 2;  // the moves that a variation can hold
constexpr int GAME_HISTORY_LENGTH = 100;  // the positions remembered from before its start

struct PlyInfo {
    // Quiet moves that were best at this ply lately (1 and 2) and two plies earlier (3 and 4). In place
    // of a value each carries the piece that made it.
    Move killerMove1 = NO_MOVE, killerMove2 = NO_MOVE, killerMove3 = NO_MOVE, killerMove4 = NO_MOVE;

    Move currentMove = NULL_MOVE;
    bool currentMoveIsCheck = false;  // set by the search
    Piece captured = NO_PIECE;        // what stood on the target square; a null move leaves it as it was

    // The position before the move, as far as copying back is cheaper than working it out.
    CastlingRights castlingRights = 0;
    Square enPassantSquare = NO_SQUARE;
    int halfMoveClock = 0;
    PackedValue balance = 0;
    std::uint64_t hashValue = 0;
    std::uint64_t pawnHashValue = 0;
};

struct Variation {
    int ply = 0;
    Position singlePosition;
    Position startPosition;
    std::array<PlyInfo, MAX_PLIES> plyInfo;

    // The key of the position at ply p is entry GAME_HISTORY_LENGTH + p; the game's earlier positions
    // lie below, at negative plies.
    std::array<std::uint64_t, GAME_HISTORY_LENGTH + MAX_PLIES> hashHistory{};
};

// Makes the position the start of the line.
void initializeVariation(Variation& variation, const Position& position);

// Recomputes the position's derived fields and forgets all killers and earlier positions.
void prepareVariation(Variation& variation);

// False, with the variation unchanged, when the text is no playable position.
[[nodiscard]] bool setupVariationFromFen(Variation& variation, std::string_view fen);

// Whether the current position has occurred before, in the line or in the game.
inline bool isRepetition(const Variation& variation) {
    const Position& position = variation.singlePosition;
    const int now = GAME_HISTORY_LENGTH + variation.ply;
    const int oldest = std::max(now - position.halfMoveClock, 0);
    for (int earlier = now - 4; earlier >= oldest; earlier -= 2)
        if (variation.hashHistory[earlier] == position.hashValue) return true;
    return false;
}

}  // namespace ostrelin
