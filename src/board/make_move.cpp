/*
 * Plays moves on a position and takes them back. Going forward, applyMove() removes a victim,
 * moves the man, and then handles what is special to pawns and kings, while keys, balance and
 * counts follow by differences. Going backward, revertMove() copies the cheap fields from the ply
 * record and undoes the board changes with the same helpers. Both directions are templates on the
 * colour, and `allPieces` is rebuilt last.
 */
#include "board/make_move.h"

#include "board/attackers.h"
#include "board/piece_values.h"
#include "board/zobrist.h"

namespace ostrelin {
namespace {

// The rights that survive a move from or to each square.
constexpr BySquare<CastlingRights> castlingRightsUpdate = [] {
    BySquare<CastlingRights> kept{};
    kept.fill(castlingsOfColor[WHITE] | castlingsOfColor[BLACK]);
    // Each exclusive or clears rights that the full mask holds. A rook move from H1 to H8
    // therefore ends both WHITE_00 and BLACK_00.
    kept[A1] ^= WHITE_000, kept[E1] ^= castlingsOfColor[WHITE], kept[H1] ^= WHITE_00;
    kept[A8] ^= BLACK_000, kept[E8] ^= castlingsOfColor[BLACK], kept[H8] ^= BLACK_00;
    return kept;
}();

// Going backward, the keys and the balance need no updates: they are copied from the ply record.
enum Direction { FORWARD, BACKWARD };

// Puts a man of `color` on an empty square (change +1) or takes it off the board (change -1).
template <Direction direction, Color color, int change>
void changeMaterial(Position& position, Piece piece, Square square) {
    position.piece[square] = change > 0 ? piece : NO_PIECE;
    // These toggle bits, so adding needs an empty square and removing needs the man to be there;
    // otherwise the sets go wrong silently.
    position.piecesOfType[piece] ^= squareBit(square);
    position.piecesOfColor[color] ^= squareBit(square);
    position.numPieces[color] += change;
    if (piece == getPiece(PAWN, color)) {
        position.numPawns[color] += change;
        if (direction == FORWARD) position.pawnHashValue ^= zobristKeys[piece][square];
    } else {
        // Pawns count in neither the signature nor the phase, so only officers reach this branch.
        position.pieceSignature += change * pieceSignatureIncrement(piece);
        position.phaseWeight += change * piecePhaseWeight[piece];
        position.phase = phaseByWeight(position.phaseWeight);
    }
    if (direction == FORWARD) {
        position.hashValue ^= zobristKeys[piece][square];
        addBalance(change * pieceSquareTable[piece][square], position, color);
    }
}

template <Direction direction, Color color>
void addPiece(Position& position, Piece piece, Square square) {
    changeMaterial<direction, color, +1>(position, piece, square);
}

template <Direction direction, Color color>
void removePiece(Position& position, Square square) {
    // The piece is passed by value, since the square is cleared before the piece is used.
    changeMaterial<direction, color, -1>(position, position.piece[square], square);
}

template <Direction direction, Color color>
void movePiece(Position& position, Square from, Square to) {
    // `to` must be empty: a man still there would vanish from the board array but stay in its
    // sets. The pawn key is left to completePawnMove().
    const Piece piece = position.piece[from];
    position.piece[from] = NO_PIECE;
    position.piece[to] = piece;
    position.piecesOfType[piece] ^= squareSet(from, to);
    position.piecesOfColor[color] ^= squareSet(from, to);
    if (direction == FORWARD) {
        position.hashValue ^= zobristKeys[piece][from] ^ zobristKeys[piece][to];
        addBalance(pieceSquareTable[piece][to] - pieceSquareTable[piece][from], position, color);
    }
}

void updateAllPieces(Position& position) {
    position.allPieces = position.piecesOfColor[WHITE] | position.piecesOfColor[BLACK];
}

void updateCastlingRights(Position& position, Square from, Square to) {
    const CastlingRights before = position.castlingRights;
    // Both squares count, because a rook captured at home loses its right just as one that moves
    // away.
    position.castlingRights &= castlingRightsUpdate[from] & castlingRightsUpdate[to];
    // If the rights are unchanged, the two keys cancel.
    position.hashValue ^= getCastlingKey(before) ^ getCastlingKey(position.castlingRights);
}

template <Color us>
void completePawnMove(Position& position, Move move, Square enPassantSquare) {
    constexpr Piece pawn = getPiece(PAWN, us);
    const Square from = getFromSquare(move);
    const Square to = getToSquare(move);
    position.halfMoveClock = 0;
    // For a promotion this brings in the pawn's key on `to`, and the removePiece() below takes it
    // out again.
    position.pawnHashValue ^= zobristKeys[pawn][from] ^ zobristKeys[pawn][to];

    // The square is set after every double step, whether or not an enemy pawn can capture there.
    if (to == getSquareAhead(getSquareAhead(from, us), us)) {
        position.enPassantSquare = getMidpoint(from, to);
        position.hashValue ^= getEnPassantKey(position.enPassantSquare);
    } else if (to == enPassantSquare) {
        // Comparing squares is enough: a pawn cannot be pushed onto the en passant square, since
        // the enemy pawn that jumped over it stands in the way.
        removePiece<FORWARD, opponent(us)>(position, getEnPassantVictimSquare(move));
    } else if (getPromotionPiece(move) != NO_PIECE) {
        // The pawn has already arrived as a pawn. It must go before the new piece takes its
        // square.
        removePiece<FORWARD, us>(position, to);
        addPiece<FORWARD, us>(position, getPiece(getPromotionPiece(move), us), to);
    }
}

// Runs while `allPieces` still shows the board before the move.
template <Color us>
bool completeCastling(Position& position, Square from, Square to) {
    const Square passed = getMidpoint(from, to);
    // With the king going from E1 to G1, `passed` is F1 and receives the rook.
    movePiece<FORWARD, us>(position, castlingRookSquare(to), passed);
    position.halfMoveClock = 0;
    // The first test finds castling out of check, the second castling through it. The king's
    // arrival square is not tested here.
    return getDirectAttackers(position, from, opponent(us), position.allPieces) ||
           getDirectAttackers(position, passed, opponent(us), position.allPieces);
}

template <Color us>
bool applyMove(Position& position, Move move) {
    // Kept because the field is cleared before completePawnMove() needs the old value.
    const Square enPassantSquare = position.enPassantSquare;
    // Inverting every bit marks the change of side, so two changes cancel out. The old en passant
    // key goes out at the same time.
    position.hashValue = ~position.hashValue ^ getEnPassantKey(enPassantSquare);
    position.enPassantSquare = NO_SQUARE;
    position.activeColor = opponent(us);
    // A null move changes only the side, the en passant square and the key; the clock stays as it
    // was.
    if (isNullMove(move)) return false;

    const Square from = getFromSquare(move);
    const Square to = getToSquare(move);
    const Piece piece = position.piece[from];
    ++position.halfMoveClock;
    // An en passant capture finds this square empty and is dealt with in completePawnMove().
    if (position.piece[to] != NO_PIECE) {
        removePiece<FORWARD, opponent(us)>(position, to);
        position.halfMoveClock = 0;
    }
    movePiece<FORWARD, us>(position, from, to);
    if (position.castlingRights != 0) updateCastlingRights(position, from, to);

    bool castlesThroughCheck = false;
    if (piece == getPiece(PAWN, us)) {
        completePawnMove<us>(position, move, enPassantSquare);
    } else if (piece == getPiece(KING, us)) {
        position.kingSquare[us] = to;
        castlesThroughCheck = isCastlingStep(move) && completeCastling<us>(position, from, to);
    }
    // Not earlier, because completeCastling() reads the old occupancy.
    updateAllPieces(position);
    return castlesThroughCheck;
}

bool applyMove(Position& position, Move move) {
    return position.activeColor == WHITE ? applyMove<WHITE>(position, move)
                                         : applyMove<BLACK>(position, move);
}

template <Color us>
void revertMove(Position& position, const PlyInfo& plyInfo) {
    constexpr Color them = opponent(us);
    const Move move = plyInfo.currentMove;
    position.activeColor = us;
    position.castlingRights = plyInfo.castlingRights;
    position.enPassantSquare = plyInfo.enPassantSquare;
    position.halfMoveClock = plyInfo.halfMoveClock;
    position.balance = plyInfo.balance;
    position.hashValue = plyInfo.hashValue;
    position.pawnHashValue = plyInfo.pawnHashValue;
    // The board itself was not touched, and `captured` was not recorded for a null move.
    if (isNullMove(move)) return;

    const Square from = getFromSquare(move);
    const Square to = getToSquare(move);
    // The pawn is put back while still on `to`, so that movePiece() carries a pawn home.
    if (getPromotionPiece(move) != NO_PIECE) {
        removePiece<BACKWARD, us>(position, to);
        addPiece<BACKWARD, us>(position, getPiece(PAWN, us), to);
    }
    movePiece<BACKWARD, us>(position, to, from);
    // Read from the piece set, so king moves need no case of their own.
    position.kingSquare[us] = getLowestSquare(getPieces(position, KING, us));

    // The mover is back on `from` and the en passant square is restored, so the tests below see
    // the move as it was before being made. The victim can return only now that `to` is empty.
    if (plyInfo.captured != NO_PIECE)
        addPiece<BACKWARD, them>(position, plyInfo.captured, to);
    else if (isEnPassant(position, move))
        addPiece<BACKWARD, them>(position, getPiece(PAWN, them), getEnPassantVictimSquare(move));
    else if (isCastling(position, move))
        movePiece<BACKWARD, us>(position, getMidpoint(from, to), castlingRookSquare(to));
    updateAllPieces(position);
}

}  // namespace

template <Color us>
bool makeMoveFast(Variation& variation, Move move) {
    // The record belongs to the ply before the move. The ply advances even when the result is
    // true, so such a move has to be unmade too.
    PlyInfo& plyInfo = variation.plyInfo[variation.ply++];
    plyInfo.currentMove = move;
    // Has to be read before applyMove() takes the victim off the board.
    if (!isNullMove(move)) plyInfo.captured = getVictim(variation.singlePosition, move);
    return applyMove<us>(variation.singlePosition, move);
}

// The template's body is visible only here, so both colours are instantiated for callers
// elsewhere.
template bool makeMoveFast<WHITE>(Variation& variation, Move move);
template bool makeMoveFast<BLACK>(Variation& variation, Move move);

bool makeMoveFast(Variation& variation, Move move) {
    return variation.singlePosition.activeColor == WHITE ? makeMoveFast<WHITE>(variation, move)
                                                         : makeMoveFast<BLACK>(variation, move);
}

bool makeMove(Variation& variation, Move move) {
    initializePlyInfo(variation);
    return makeMoveFast(variation, move);
}

void unmakeMove(Variation& variation) {
    Position& position = variation.singlePosition;
    const PlyInfo& plyInfo = variation.plyInfo[--variation.ply];
    // The side to move now is the opponent of the one whose move is taken back.
    position.activeColor == BLACK ? revertMove<WHITE>(position, plyInfo)
                                  : revertMove<BLACK>(position, plyInfo);
}

bool playMove(Position& position, Move move) {
    // Has to precede applyMove(), which switches the side.
    if (position.activeColor == BLACK) ++position.moveNumber;
    return applyMove(position, move);
}

}  // namespace ostrelin
