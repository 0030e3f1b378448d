#include "board/exchange.h"

#include "board/attackers.h"
#include "board/piece_values.h"

namespace ostrelin {
namespace {

// The fight for one square. The position itself is never touched.
struct Exchange {
    Square target;
    Piece victim;        // the man that stands there now
    Bitboard occupied;   // without the men that have captured
    Bitboard attackers;  // of both colours; only those in `occupied` are left
};

// Lets the sliders join in that stood behind the man on `vacated`.
void vacate(const Position& position, Exchange& exchange, Square vacated) {
    exchange.occupied ^= squareBit(vacated);
    if (testSquare(pieceMoves[BISHOP][exchange.target], vacated))
        exchange.attackers |= getBishopMoves(exchange.target, exchange.occupied) &
                              (getDiagonalSliders(position, WHITE) | getDiagonalSliders(position, BLACK));
    else
        exchange.attackers |= getRookMoves(exchange.target, exchange.occupied) &
                              (getOrthogonalSliders(position, WHITE) | getOrthogonalSliders(position, BLACK));
}

// Moves the man on `from` to the target and returns what that gains at once.
int capture(const Position& position, Exchange& exchange, Square from, Piece promotion) {
    int gain = basicValue[exchange.victim];
    exchange.victim = position.piece[from];
    if (promotion != NO_PIECE) {
        gain += basicValue[promotion] - basicValue[PAWN];
        exchange.victim = promotion;
    }
    vacate(position, exchange, from);
    return gain;
}

Square getLeastValuableAttacker(const Position& position, Bitboard attackers, Color color) {
    for (Piece kind : {PAWN, KNIGHT, BISHOP, ROOK, QUEEN})
        if (const Bitboard men = attackers & getPieces(position, kind, color)) return getHighestSquare(men);
    return position.kingSquare[color];
}

// What `color` gains by recapturing, or 0 when it cannot or had better not.
int getRecaptureGain(const Position& position, Exchange& exchange, Color color) {
    const Bitboard attackers = exchange.attackers & exchange.occupied & position.piecesOfColor[color];
    if (attackers == 0) return 0;
    if (getKind(exchange.victim) == KING) return basicValue[KING];

    const Square from = getLeastValuableAttacker(position, attackers, color);
    const bool promotes = getKind(position.piece[from]) == PAWN && testSquare(seventhRank[color], from);
    const int gain = capture(position, exchange, from, promotes ? QUEEN : NO_PIECE);
    return std::max(gain - getRecaptureGain(position, exchange, opponent(color)), 0);
}

}  // namespace

int getStaticExchangeGain(const Position& position, Move move, ByColor<Bitboard>& attackers, int floor) {
    const Square target = getToSquare(move);
    if (getKind(position.piece[target]) == KING) return basicValue[KING];

    const Square from = getFromSquare(move);
    Exchange exchange = {target, position.piece[target], position.allPieces,
                         attackers[WHITE] | attackers[BLACK]};
    if (isEnPassant(position, move)) {
        exchange.victim = PAWN;
        vacate(position, exchange, getEnPassantVictimSquare(move));
    }
    const int gain = capture(position, exchange, from, getPromotionPiece(move));
    const int loss = getRecaptureGain(position, exchange, opponent(getColor(position.piece[from])));
    for (Color color : {WHITE, BLACK})
        attackers[color] = exchange.attackers & exchange.occupied & position.piecesOfColor[color];
    return std::max(gain - loss, floor);
}

int seeMove(const Position& position, Move move) {
    const Square target = getToSquare(move);
    ByColor<Bitboard> attackers = {getDirectAttackers(position, target, WHITE, position.allPieces),
                                   getDirectAttackers(position, target, BLACK, position.allPieces)};
    return getStaticExchangeGain(position, move, attackers, VALUE_MATED);
}

}  // namespace ostrelin
