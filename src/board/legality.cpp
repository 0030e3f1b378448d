/*
 * Answers questions about a move from the position before it. Legality is settled by playing the
 * move on a copy, while givesCheck() only works out the occupancy that the move would leave and
 * looks for attacks on the enemy king.
 */
#include "board/legality.h"

#include "board/attackers.h"
#include "board/make_move.h"

namespace ostrelin {
namespace {

bool promotionFits(const Position& position, Move move) {
    const Piece promotion = getPromotionPiece(move);
    // A pawn leaving its seventh rank must name one of the four pieces, and every other move must
    // name none.
    const bool mustPromote = getKind(getMovingPiece(position, move)) == PAWN &&
                             testSquare(seventhRank[position.activeColor], getFromSquare(move));
    if (!mustPromote) return promotion == NO_PIECE;
    return promotion == QUEEN || promotion == ROOK || promotion == BISHOP || promotion == KNIGHT;
}

// Whether a piece on `square` attacks `king`. Kings never give check themselves.
bool attacksKing(Piece piece, Square square, Square king, Bitboard occupied) {
    // The table knows no blockers, so the squares between are tested separately.
    return testSquare(pieceMoves[piece][square], king) && getKind(piece) != KING &&
           !(getSquaresBetween(square, king) & occupied);
}

}  // namespace

bool moveIsPseudoLegal(const Position& position, Move move) {
    const Color us = position.activeColor;
    const Square from = getFromSquare(move);
    if (!testSquare(position.piecesOfColor[us], from) || !promotionFits(position, move)) return false;

    const Piece piece = position.piece[from];
    // The en passant square is empty, so it is added for pawns alone; for other pieces it would
    // block lines.
    const Bitboard occupied = position.allPieces | (getKind(piece) == PAWN ? getEnPassantSet(position) : 0);
    Bitboard targets = getMoves(from, piece, occupied) & ~position.piecesOfColor[us];
    if (getKind(piece) == KING) targets |= getCastlingMoves(us, position.castlingRights, occupied);
    return testSquare(targets, getToSquare(move));
}

bool moveIsLegal(const Position& position, Move move) {
    if (!moveIsPseudoLegal(position, move)) return false;
    Position after = position;
    // The order matters: playMove() changes the copy that the king test then looks at.
    return !playMove(after, move) && passiveKingIsSafe(after);
}

bool givesCheck(Move move, const Position& position) {
    const Color us = position.activeColor;
    const Square king = position.kingSquare[opponent(us)];
    const Square from = getFromSquare(move);
    const Square to = getToSquare(move);

    Bitboard vacated = squareBit(from);
    if (isEnPassant(position, move)) vacated |= squareBit(getEnPassantVictimSquare(move));
    // The union covers both cases: a captured man's square stays occupied, and an empty target
    // becomes so.
    const Bitboard occupied = (position.allPieces ^ vacated) | squareBit(to);

    // Only the rook can give check here, from the square the king passes over.
    if (isCastling(position, move)) return attacksKing(ROOK, getMidpoint(from, to), king, occupied);
    const Piece promotion = getPromotionPiece(move);
    if (attacksKing(promotion != NO_PIECE ? promotion : position.piece[from], to, king, occupied))
        return true;

    // A line to the king can open only through a vacated square that shares a line with him.
    const bool mayDiscover = getAttacksInSet(QUEEN, king, vacated) != 0;
    // The piece sets still show the mover on `from`, so it must not count as an attacker there.
    return mayDiscover && (getSlidingAttackers(position, king, us, occupied) & ~vacated);
}

}  // namespace ostrelin
