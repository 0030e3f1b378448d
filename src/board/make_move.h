// Making moves and taking them back. Every derived field of the position is updated by differences.
// A move must be pseudo-legal or the null move; whether it leaves the king in check is the caller's
// business. The makes return true for a castling out of or through check, which is made all the same.
#pragma once

#include "board/variation.h"

namespace ostrelin {

// Saves what all moves from this position have in common; makeMoveFast() relies on it.
inline void initializePlyInfo(Variation& variation) {
    const Position& position = variation.singlePosition;
    PlyInfo& plyInfo = variation.plyInfo[variation.ply];
    plyInfo.castlingRights = position.castlingRights;
    plyInfo.enPassantSquare = position.enPassantSquare;
    plyInfo.halfMoveClock = position.halfMoveClock;
    plyInfo.balance = position.balance;
    plyInfo.hashValue = position.hashValue;
    plyInfo.pawnHashValue = position.pawnHashValue;
    variation.hashHistory[GAME_HISTORY_LENGTH + variation.ply] = position.hashValue;
}

bool makeMoveFast(Variation& variation, Move move);

// The same for a side to move that the caller knows.
template <Color us>
bool makeMoveFast(Variation& variation, Move move);

// Needs no initializePlyInfo() before it.
bool makeMove(Variation& variation, Move move);

void unmakeMove(Variation& variation);

// For positions outside a variation, where nothing is taken back. Unlike the makes above it advances
// the move number.
bool playMove(Position& position, Move move);

}  // namespace ostrelin
