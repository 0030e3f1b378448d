/*
 * Completes a position from its board and other FEN fields. initializePosition first drops
 * impossible castling rights and en-passant squares, then resets the derived fields, registers the
 * men one by one and finally computes the phase and the keys. The piece-square tables must be
 * built beforehand, because registerPiece adds their values to the balance. The checks made before
 * registration read the board array alone, as the bitboards and king squares cannot be relied on
 * yet.
 */
#include "board/position.h"

#include <algorithm>

#include "board/attacks.h"
#include "board/piece_values.h"
#include "board/zobrist.h"

namespace ostrelin {
namespace {

CastlingRights getPossibleCastlings(const Position& position, Color color) {
    const auto isAtHome = [&](Piece kind, Square home) {
        return position.piece[getFlippedSquare(home, color)] == getPiece(kind, color);
    };
    if (!isAtHome(KING, E1)) return 0;
    CastlingRights rights = 0;
    // Rights are set for both colours and cut down to one by the mask at the end.
    if (isAtHome(ROOK, H1)) rights |= WHITE_00 | BLACK_00;
    if (isAtHome(ROOK, A1)) rights |= WHITE_000 | BLACK_000;
    return rights & castlingsOfColor[color];
}

// A check along a line through the square that the pawn passed was there before its double step, when
// the other side was to move, so no game leads to it. Taking in passing would block it.
bool isCheckedThrough(const Position& position, Square passed) {
    // For example, after e2-e4 with black's king on h6 and white's bishop on c1, the bishop's line
    // runs through e3, so black would have been in check with white to move.
    const auto king = std::ranges::find(position.piece, getPiece(KING, position.activeColor));
    if (king == position.piece.end()) return false;
    const Square kingSquare = static_cast<Square>(king - position.piece.begin());
    const Bitboard beyond = getSquaresBehind(passed, kingSquare);
    // Nothing lies beyond when the king and the passed square share no line.
    if (beyond == 0) return false;

    Bitboard occupied = 0;
    for (Square square : lowestFirst(allSquares))
        if (position.piece[square] != NO_PIECE) occupied |= squareBit(square);
    // A man between the king and the passed square would have stopped the check.
    if (getSquaresBetween(kingSquare, passed) & occupied) return false;

    // The queen's moves end at the first man met, so at most one square is left: the nearest man
    // behind the passed square.
    const Bitboard checker = getQueenMoves(passed, occupied) & beyond & occupied;
    if (checker == 0) return false;
    const Piece piece = position.piece[getLowestSquare(checker)];
    const Piece slider = fileDistance(kingSquare, passed) == rankDistance(kingSquare, passed) ? BISHOP : ROOK;
    // The queen's code contains the bits of both the rook's and the bishop's, so one test finds
    // either slider or a queen.
    return getColor(piece) != position.activeColor && (piece & slider) == slider;
}

// For a white double step to e4, the passed square is e3: the pawn must stand on e4, and e3 and e2
// must be empty. isCheckedThrough comes last because it takes the passed square to be empty.
bool doubleStepIsPlausible(const Position& position) {
    const Square passed = position.enPassantSquare;
    const Color mover = opponent(position.activeColor);
    return passed != NO_SQUARE && getRelativeRank(passed, mover) == RANK_3 &&
           position.piece[getSquareAhead(passed, mover)] == getPiece(PAWN, mover) &&
           position.piece[passed] == NO_PIECE &&
           position.piece[getSquareAhead(passed, position.activeColor)] == NO_PIECE &&
           !isCheckedThrough(position, passed);
}

// Only adds to the counts and sums, so the derived fields must start at zero and each man must be
// registered once.
void registerPiece(Position& position, Piece piece, Square square) {
    const Color color = getColor(piece);
    position.allPieces |= squareBit(square);
    position.piecesOfColor[color] |= squareBit(square);
    position.piecesOfType[piece] |= squareBit(square);
    if (getKind(piece) == KING) position.kingSquare[color] = square;
    if (getKind(piece) == PAWN) ++position.numPawns[color];
    ++position.numPieces[color];
    position.pieceSignature += pieceSignatureIncrement(piece);
    position.phaseWeight += piecePhaseWeight[piece];
    addBalance(pieceSquareTable[piece][square], position, color);
}

std::uint64_t combineKeys(const Position& position, Bitboard men) {
    std::uint64_t key = 0;
    for (Square square : lowestFirst(men)) key ^= zobristKeys[position.piece[square]][square];
    return key;
}

}  // namespace

void initializeModulePosition() {
    initializeBasicValues();
    initializePieceSquareTables();
}

void clearPosition(Position& position) {
    position = Position{};
}

void initializePosition(Position& position) {
    const CastlingRights possible =
        getPossibleCastlings(position, WHITE) | getPossibleCastlings(position, BLACK);
    // The new record is complete before it is assigned, so the old fields can still be read here.
    // Fields not named return to their defaults, which keeps a repeated call from counting the men
    // twice.
    position = Position{
        .piece = position.piece,
        .activeColor = position.activeColor,
        .castlingRights = static_cast<CastlingRights>(position.castlingRights & possible),
        .enPassantSquare = doubleStepIsPlausible(position) ? position.enPassantSquare : NO_SQUARE,
        .moveNumber = position.moveNumber,
        .halfMoveClock = position.halfMoveClock,
    };
    for (Square square : lowestFirst(allSquares))
        if (position.piece[square] != NO_PIECE) registerPiece(position, position.piece[square], square);

    // Needs the total weight of all men: the initial set weighs 24 and gives phase 0, and without
    // the queens 16 gives 85.
    position.phase = phaseByWeight(position.phaseWeight);
    // The key is taken after the dropped rights are gone, so they cannot make equal positions
    // differ.
    position.hashValue = calculateHashValue(position);
    position.pawnHashValue = calculatePawnHashValue(position);
}

std::uint64_t calculateHashValue(const Position& position) {
    const std::uint64_t key = combineKeys(position, position.allPieces) ^
                              getCastlingKey(position.castlingRights) ^
                              getEnPassantKey(position.enPassantSquare);
    // Inverting the key separates positions that differ only in the side to move.
    return position.activeColor == WHITE ? key : ~key;
}

// Depends on the pawns alone, not on the side to move, castling or en passant.
std::uint64_t calculatePawnHashValue(const Position& position) {
    return combineKeys(position, position.piecesOfType[WHITE_PAWN] | position.piecesOfType[BLACK_PAWN]);
}

}  // namespace ostrelin
