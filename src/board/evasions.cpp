/*
 * Lists the replies to a check and tells whether a legal one exists. King steps are tested square
 * by square, while captures and blocks count only against a single checker. The generator lists
 * first, then values, then sorts, and leaves pinned men in; the yes-or-no query works on the same
 * sets, builds no list and takes the pinned men out.
 */
#include "board/evasions.h"

#include "board/attackers.h"
#include "board/exchange.h"
#include "board/piece_values.h"

namespace ostrelin {
namespace {

constexpr int hashMoveValue = 32000;
constexpr int losingMovePenalty = 28000;
constexpr int losingQueenPenalty = 32000;

Bitboard getSafeKingSteps(const Position& position) {
    const Color us = position.activeColor;
    const Square king = position.kingSquare[us];
    const Bitboard withoutKing = position.allPieces ^ squareBit(king);  // it cannot hide behind itself
    Bitboard steps = 0;
    // With a rook on e8 and the king on e4, e3 looks shielded only while the king is still
    // counted. A step that captures goes through the same test, so a guarded man is not taken.
    for (Square to : lowestFirst(getKingMoves(king) & ~position.piecesOfColor[us]))
        if (!getDirectAttackers(position, to, opponent(us), withoutKing)) steps |= squareBit(to);
    return steps;
}

// The next three leave the king out.

Bitboard getCapturers(const Position& position, Square checker) {
    // The king's captures are among its steps already and would be listed twice.
    const Color us = position.activeColor;
    return getDirectAttackers(position, checker, us, position.allPieces) & ~getPieces(position, KING, us);
}

Bitboard getEnPassantCapturers(const Position& position, Square checker) {
    // A pawn gives check only by having just moved, so if an en passant square is set too, the
    // checker is the very pawn that can be taken.
    if (position.enPassantSquare == NO_SQUARE || getKind(position.piece[checker]) != PAWN) return 0;
    const Color us = position.activeColor;
    return getPawnCaptures(opponent(us), position.enPassantSquare) & getPieces(position, PAWN, us);
}

Bitboard getBlockers(const Position& position, Square square) {
    const Color us = position.activeColor;
    return getInterposingPieces(position, square, us) & ~getPieces(position, KING, us);
}

Bitboard getLineOfCheck(const Position& position, Square checker) {
    return getSquaresBetween(checker, position.kingSquare[position.activeColor]);
}

int getEvasionValue(const Movelist& list, Move move) {
    const Position& position = *list.position;
    const Piece piece = getMovingPiece(position, move);
    const Piece victim = getVictim(position, move);
    const Piece promotion = getPromotionPiece(move);
    const auto isLosing = [&] {
        // The cheap comparison runs first, so the exchange is played out only when the mover is
        // worth more than its victim. King steps need no test, since they were found safe when
        // listed.
        return getKind(piece) != KING && basicValue[victim] < basicValue[piece] &&
               losesMaterial(position, move);
    };

    if (promotion != NO_PIECE) {
        const int value = getCaptureOrderValue(position, getToSquare(move), promotion);
        return promotion == QUEEN && isLosing() ? value - losingQueenPenalty : value;
    }
    if (victim != NO_PIECE) return getCaptureValue(position, move) - (isLosing() ? losingMovePenalty : 0);
    // The target of an en passant capture is empty, so it gets past the victim test and must be
    // caught before the quiet moves.
    if (isEnPassant(position, move)) return basicValue[PAWN];
    return isLosing() ? -losingMovePenalty - captureOrder[piece] : getQuietMoveValue(position, list, move);
}

void addEvasions(Movelist& list, Bitboard men, Square to) {
    const Position& position = *list.position;
    const Color us = position.activeColor;
    for (Square from : highestFirst(men)) {
        if (testSquare(getPieces(position, PAWN, us) & seventhRank[us], from))
            for (Piece kind : {QUEEN, ROOK, BISHOP, KNIGHT}) addMove(list, getPackedMove(from, to, kind));
        else
            addMove(list, getPackedMoveFromTo(from, to));
    }
}

}  // namespace

void generateEvasions(Movelist& list) {
    const Position& position = *list.position;
    const Color us = position.activeColor;
    clearMoves(list);
    list.numberOfBadCaptures = 0;

    for (Square to : highestFirst(getSafeKingSteps(position)))
        addMove(list, getPackedMoveFromTo(position.kingSquare[us], to));

    // This relies on the side to move being in check: an empty set would pass the test and reach
    // getLowestSquare(), which needs a square. Against two checkers only the king's steps help.
    if (const Bitboard checkers = getCheckers(position, us); !hasSeveralSquares(checkers)) {
        const Square checker = getLowestSquare(checkers);
        addEvasions(list, getCapturers(position, checker), checker);
        // Without an en passant square the set of men is empty, so NO_SQUARE is never used as a
        // target.
        addEvasions(list, getEnPassantCapturers(position, checker), position.enPassantSquare);
        for (Square square : highestFirst(getLineOfCheck(position, checker)))
            addEvasions(list, getBlockers(position, square), square);
    }

    for (Move& move : list) {
        // This needs the complete list: a sole reply keeps its ordinary value even when it is the
        // hash move.
        const bool goesFirst = list.numberOfMoves > 1 && movesAreEqual(move, list.hashMove);
        setMoveValue(move, goesFirst ? hashMoveValue : getEvasionValue(list, move));
    }
    sortMoves(list);
}

bool hasCheckEscape(const Position& position) {
    if (getSafeKingSteps(position)) return true;
    const Bitboard checkers = getCheckers(position, position.activeColor);
    if (hasSeveralSquares(checkers)) return false;

    const Square checker = getLowestSquare(checkers);
    Bitboard rescuers = getCapturers(position, checker) | getEnPassantCapturers(position, checker);
    for (Square square : lowestFirst(getLineOfCheck(position, checker)))
        rescuers |= getBlockers(position, square);
    // A pinned man can move only along its pin, and neither the single checker nor its line lies
    // there, so it cannot help.
    return rescuers & ~getPinnedPieces(position, opponent(position.activeColor));
}

Bitboard getInterposingPieces(const Position& position, Square square, Color color) {
    const Bitboard pawns = getPieces(position, PAWN, color);
    // Pawns attack diagonally but reach an empty square only by a push, so they are taken out of
    // the attackers and looked up by origin: for e4 with e3 empty, a white pawn on e2.
    return (getDirectAttackers(position, square, color, position.allPieces) & ~pawns) |
           (getPawnOrigin(color, square, position.allPieces) & pawns);
}

}  // namespace ostrelin
