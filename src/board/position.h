// The board record: the six fields of a FEN text, and what is derived from them and kept up to date
// move by move so that nobody has to count or scan.
#pragma once

#include "board/bitboard.h"

namespace ostrelin {

struct Position {
    BySquare<Piece> piece{};
    Color activeColor = WHITE;
    CastlingRights castlingRights = 0;
    Square enPassantSquare = NO_SQUARE;  // set after every double step, whether or not a pawn can take
    int moveNumber = 1;
    int halfMoveClock = 0;  // plies since the last capture, pawn move or castling

    Bitboard allPieces = 0;
    ByColor<Bitboard> piecesOfColor{};
    ByPiece<Bitboard> piecesOfType{};
    ByColor<Square> kingSquare{};
    ByColor<int> numPieces{};  // king and pawns included
    ByColor<int> numPawns{};
    std::uint32_t pieceSignature = 0;  // see pieceSignatureShift
    int phaseWeight = 0;
    int phase = 0;            // 0 with all pieces on the board, 256 with none
    PackedValue balance = 0;  // white's piece-square values minus black's
    std::uint64_t hashValue = 0;
    std::uint64_t pawnHashValue = 0;

    bool operator==(const Position&) const = default;
};

// The signature packs eight counts of four bits. Kings and pawns are not counted.
constexpr int NOT_IN_SIGNATURE = 32;
// clang-format off
//                                                            K   k  R   r  N   n   B   b   P   p  Q   q
constexpr ByPiece<int> pieceSignatureShift = {32, 32, 32, 32, 32, 32, 4, 20, 8, 24, 12, 28, 32, 32, 0, 16};
constexpr ByPiece<int> piecePhaseWeight    = { 0,  0,  0,  0,  0,  0, 2,  2, 1,  1,  1,  1,  0,  0, 4,  4};
// clang-format on

constexpr std::uint32_t pieceSignatureIncrement(Piece piece) {
    return pieceSignatureShift[piece] == NOT_IN_SIGNATURE ? 0 : 1U << pieceSignatureShift[piece];
}

constexpr int phaseByWeight(int weight) {
    constexpr int fullWeight = 24;
    return weight >= fullWeight ? 0 : ((fullWeight - weight) * 256 + fullWeight / 2) / fullWeight;
}

// Builds the tables that depend on the piece values; to be called again when they change.
void initializeModulePosition();

// An empty board with white to move.
void clearPosition(Position& position);

// Completes a position of which only the FEN fields are set. Castling rights and an en-passant square
// that contradict the board are dropped.
void initializePosition(Position& position);

std::uint64_t calculateHashValue(const Position& position);
std::uint64_t calculatePawnHashValue(const Position& position);

inline void addBalance(PackedValue value, Position& position, Color color) {
    position.balance += signedFor(color, value);
}

// ---- Material ----

inline Bitboard getPieces(const Position& position, Piece kind, Color color) {
    return position.piecesOfType[getPiece(kind, color)];
}

// For queens, rooks, bishops and knights.
inline int getPieceCount(const Position& position, Piece piece) {
    return position.pieceSignature >> pieceSignatureShift[piece] & 15;
}

// The king included.
inline int countNonPawns(const Position& position, Color color) {
    return position.numPieces[color] - position.numPawns[color];
}

inline bool hasPiecesBesidesKing(const Position& position, Color color) {
    return position.numPieces[color] > 1;
}

inline bool hasPieceType(const Position& position, Piece piece) {
    return position.piecesOfType[piece] != 0;
}

inline bool hasQueen(const Position& position, Color color) {
    return hasPieceType(position, getPiece(QUEEN, color));
}

inline Bitboard getOrthogonalSliders(const Position& position, Color color) {
    return getPieces(position, ROOK, color) | getPieces(position, QUEEN, color);
}

inline Bitboard getDiagonalSliders(const Position& position, Color color) {
    return getPieces(position, BISHOP, color) | getPieces(position, QUEEN, color);
}

inline bool hasOrthogonalSliders(const Position& position, Color color) {
    return getOrthogonalSliders(position, color) != 0;
}

// The king included.
inline Bitboard getNonPawnPieces(const Position& position, Color color) {
    return position.piecesOfColor[color] ^ getPieces(position, PAWN, color);
}

// Queens, rooks, bishops and knights.
inline Bitboard getOfficers(const Position& position, Color color) {
    return getNonPawnPieces(position, color) ^ getPieces(position, KING, color);
}

// Empty when there is no en-passant square.
inline Bitboard getEnPassantSet(const Position& position) {
    return position.enPassantSquare == NO_SQUARE ? 0 : squareBit(position.enPassantSquare);
}

// ---- Kinds of move, told before the move is made ----

inline Piece getMovingPiece(const Position& position, Move move) {
    return position.piece[getFromSquare(move)];
}

// The man on the target square; none for an en-passant capture.
inline Piece getVictim(const Position& position, Move move) {
    return position.piece[getToSquare(move)];
}

inline bool isEnPassant(const Position& position, Move move) {
    return getToSquare(move) == position.enPassantSquare && getKind(getMovingPiece(position, move)) == PAWN;
}

// Where the pawn stands that an en-passant capture takes.
constexpr Square getEnPassantVictimSquare(Move move) {
    return getSquare(getFile(getToSquare(move)), getRank(getFromSquare(move)));
}

// Whether a king that makes this move castles.
constexpr bool isCastlingStep(Move move) {
    const int step = getToSquare(move) - getFromSquare(move);
    return step == 2 || step == -2;
}

inline bool isCastling(const Position& position, Move move) {
    return getKind(getMovingPiece(position, move)) == KING && isCastlingStep(move);
}

// Where the rook starts when the king castles to `kingTarget`.
constexpr Square castlingRookSquare(Square kingTarget) {
    return getSquare(getFile(kingTarget) == FILE_G ? FILE_H : FILE_A, getRank(kingTarget));
}

inline bool moveIsQuiet(Move move, const Position& position) {
    return getVictim(position, move) == NO_PIECE && getPromotionPiece(move) == NO_PIECE &&
           !isEnPassant(position, move);
}

}  // namespace ostrelin
