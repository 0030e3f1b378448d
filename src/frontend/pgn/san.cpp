#include "frontend/pgn/san.h"

#include "board/attackers.h"
#include "board/geometry.h"
#include "board/legality.h"
#include "board/make_move.h"
#include "board/notation.h"
#include "board/picker.h"

namespace ostrelin {

namespace {

std::string getCheckSign(const Position& position, Move move) {
    Position after = position;
    playMove(after, move);
    if (activeKingIsSafe(after)) return "";
    Movelist replies;
    generateLegalMoves(replies, after);
    return replies.numberOfMoves > 0 ? "+" : "#";
}

// The part of the from-square that tells the mover apart from its twins.
std::string getDisambiguation(const Position& position, Move move) {
    const int ambiguity = getSanAmbiguity(position, move);
    const std::string from = formatSquare(getFromSquare(move));
    if (!(ambiguity & AMBIGUOUS)) return "";
    if (ambiguity == (AMBIGUOUS | SAME_FILE | SAME_RANK)) return from;
    if (ambiguity == (AMBIGUOUS | SAME_FILE)) return from.substr(1);
    return from.substr(0, 1);
}

}  // namespace

int getSanAmbiguity(const Position& position, Move move) {
    const Square from = getFromSquare(move);
    const Square to = getToSquare(move);
    const Piece piece = position.piece[from];
    const Bitboard twins = getDirectAttackers(position, to, getColor(piece), position.allPieces) &
                           position.piecesOfType[piece] & ~squareBit(from);
    int ambiguity = 0;
    for (Square twin : highestFirst(twins)) {
        if (!moveIsLegal(position, getPackedMove(twin, to, getPromotionPiece(move)))) continue;
        ambiguity |= AMBIGUOUS;
        if (getFile(twin) == getFile(from)) ambiguity |= SAME_FILE;
        if (getRank(twin) == getRank(from)) ambiguity |= SAME_RANK;
    }
    return ambiguity;
}

std::string formatSanMove(const Position& position, Move move) {
    const Square from = getFromSquare(move);
    const Square to = getToSquare(move);
    if (!moveIsLegal(position, move))
        return "(illegal move: " + formatSquare(from) + '-' + formatSquare(to) + ')';

    const Piece kind = getKind(position.piece[from]);
    std::string text;
    if (kind == PAWN) {
        if (getFile(from) != getFile(to)) text = {static_cast<char>('a' + getFile(from)), 'x'};
        text += formatSquare(to);
        if (getPromotionPiece(move) != NO_PIECE) text += {'=', pieceLetter(getPromotionPiece(move))};
    } else if (kind == KING && distance(from, to) > 1) {
        text = getFile(to) == FILE_G ? "O-O" : "O-O-O";
    } else {
        text = pieceLetter(kind) + getDisambiguation(position, move);
        if (position.piece[to] != NO_PIECE) text += 'x';
        text += formatSquare(to);
    }
    return text + getCheckSign(position, move);
}

}  // namespace ostrelin
