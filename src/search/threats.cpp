/*
 * Judges pawns, mobility and threats from bitboards and piece values, without making the moves in
 * question. A threat is an enemy move read on the current position, so its man must still stand on
 * its starting square. Both threatConnects() and moveMeetsThreat() rely on passesOver() to see
 * whether a slider's path crosses a given square.
 */
#include "search/threats.h"

#include "board/attackers.h"
#include "board/exchange.h"
#include "board/piece_values.h"
#include "evaluation/masks.h"

namespace ostrelin {
namespace {

bool passesOver(Move threat, Square square, const Position& position) {
    return isSlider(getMovingPiece(position, threat)) &&
           testSquare(getSquaresBetween(getFromSquare(threat), getToSquare(threat)), square);
}

bool blocksThreat(Move move, Move threat, const Position& position) {
    // A man worth more than the attacker is no shield: a knight may block a rook's threat, a queen
    // may not.
    return basicValue[getMovingPiece(position, threat)] >= basicValue[getMovingPiece(position, move)] &&
           passesOver(threat, getToSquare(move), position);
}

// A defender is no help against an attacker that is worth less than its victim.
bool defendsVictim(Move move, Move threat, const Position& position) {
    const Piece victim = getVictim(position, threat);
    const auto defendsFrom = [&](Square square) {
        return testSquare(getAttacks(square, getMovingPiece(position, move), position.allPieces),
                          getToSquare(threat));
    };
    // Only a new defence counts, not one that the man already gave from its old square. Equal
    // values pass, so defending a knight against a knight helps.
    return victim != NO_PIECE && basicValue[getMovingPiece(position, threat)] >= basicValue[victim] &&
           !defendsFrom(getFromSquare(move)) && defendsFrom(getToSquare(move));
}

}  // namespace

bool isPassedPawnSquare(const Position& position, Square square, Color color) {
    // Own pawns are not looked at, so a pawn behind another of its colour can still count as
    // passed.
    return !((pawnAttackSpan[color][square] | pawnFrontSpan[color][square]) &
             getPieces(position, PAWN, opponent(color)));
}

bool isPassedPawnMove(Square square, Square target, const Position& position) {
    const Piece piece = position.piece[square];
    return getKind(piece) == PAWN && isPassedPawnSquare(position, target, getColor(piece));
}

int countMobility(const Position& position, Color color) {
    int moves = 0;
    for (Square from :
         lowestFirst(getOfficers(position, color) & ~getPinnedPieces(position, opponent(color)))) {
        const Bitboard attacks = getAttacks(from, position.piece[from], position.allPieces);
        moves += getNumberOfSetSquares(attacks & ~position.piecesOfColor[color]);
        // Tested after each officer, so the result can exceed the limit: 5 moves and then 8 more
        // give 13.
        if (moves >= AMPLE_MOBILITY) break;
    }
    return moves;
}

bool threatConnects(Move previous, Move threat, const Position& position) {
    const Square vacated = getFromSquare(previous);
    const Square reached = getToSquare(previous);
    const Square target = getToSquare(threat);
    // Another man makes the threat, so the previous move must have cleared its target or its path.
    // After a bishop goes from d3 to b5, a rook's threat from d1 to d7 is new.
    if (getFromSquare(threat) != reached) return target == vacated || passesOver(threat, vacated, position);

    // The same man moves again: the threat is new unless it could have been carried out from where it stood.
    if (target == vacated) return false;
    // For a king, knight or pawn the distance alone decides, not the way the man moves.
    if (!isSlider(position.piece[reached])) return distance(vacated, target) >= 2;
    // Beyond either end of the move the line was open to the slider before. After a rook goes from
    // a1 to a4, a threat on a8 is old, but one on h4 is new.
    return !testSquare(getSquaresBehind(reached, vacated) | getSquaresBehind(vacated, reached), target);
}

bool moveMeetsThreat(Move move, Move threat, const Position& position) {
    const bool escapes = getFromSquare(move) == getToSquare(threat);
    return (escapes || blocksThreat(move, threat, position) || defendsVictim(move, threat, position)) &&
           !losesMaterial(position, move);
}

}  // namespace ostrelin
