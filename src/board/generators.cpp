/*
 * Generates moves in stages for a list that is filled step by step. The capture stage also records
 * the targets of the officers and the king, and the quiet or the checking stage adds pawn pushes
 * to these sets and reads its moves from them. The hash move is masked out when a set is recorded,
 * and killers already offered when it is read. The recording capture stage must therefore run
 * first, and since both later stages add pushes, running both on one list would record pushes
 * twice.
 */
#include "board/generators.h"

#include <algorithm>
#include <span>

#include "board/attackers.h"

namespace ostrelin {
namespace {

// The targets less the one that `move` reaches from the same square.
Bitboard without(Move move, Square from, Bitboard targets) {
    return getFromSquare(move) == from ? targets & ~squareBit(getToSquare(move)) : targets;
}

Bitboard withoutOfferedKillers(const Movelist& list, Square from, Bitboard targets) {
    return without(list.offeredKillers[0], from, without(list.offeredKillers[1], from, targets));
}

void recordMoveSet(Movelist& list, Square from, Bitboard targets) {
    list.pieceMoveSets[list.numberOfPieceMoveSets++] = {from, targets};
}

std::span<const PieceMoveSet> getMoveSets(const Movelist& list) {
    return std::span(list.pieceMoveSets).first(list.numberOfPieceMoveSets);
}

// ---- Captures and promotions ----

// The hash move has been offered already: out of the list that a promotion of its kind went to.
void removeHashPromotion(Movelist& list) {
    // Four promotions share one target square, so the hash move cannot be masked out as a target
    // like other moves. Its single entry is taken out after all four have been inserted.
    if (getPromotionPiece(list.hashMove) == QUEEN) {
        removeMoveFromList(list, list.hashMove);
        return;
    }
    const auto first = list.badCaptures.begin(), last = first + list.numberOfBadCaptures;
    const auto found =
        std::find_if(first, last, [&](Move move) { return movesAreEqual(move, list.hashMove); });
    if (found == last) return;
    // Closes the gap and keeps the order of the remaining moves.
    std::copy(found + 1, last, found);
    --list.numberOfBadCaptures;
}

template <Color us>
void insertPawnCaptures(Movelist& list, const Position& position) {
    const Bitboard pawns = getPieces(position, PAWN, us);
    const Bitboard capturable = position.piecesOfColor[opponent(us)] | getEnPassantSet(position);

    for (Square from : highestFirst(pawns & seventhRank[us])) {
        const Bitboard targets =
            (getPawnCaptures(us, from) & capturable) | getPawnAdvances(us, from, position.allPieces);
        if (targets == 0) continue;
        insertPromotions(list, from, targets);
        if (getFromSquare(list.hashMove) == from) removeHashPromotion(list);
    }

    // Capturing backwards from the capturable squares, as an enemy pawn would, gives the squares
    // from which our pawns can take something. Pawns with nothing to take are not visited.
    for (Square from : highestFirst(pawns & ~seventhRank[us] & getPawnAttacks<opponent(us)>(capturable)))
        insertCaptures(list, position, from,
                       without(list.hashMove, from, getPawnCaptures(us, from) & capturable));
}

template <Color us, bool recording>
void generateCaptures(Movelist& list) {
    const Position& position = *list.position;
    const auto visit = [&](Square from, Bitboard moves) {
        const Bitboard targets = without(list.hashMove, from, moves);
        // The whole set is kept, empty squares and own men included; the later stages mask out
        // what they cannot use. Only the line below narrows it to captures.
        if (recording) recordMoveSet(list, from, targets);
        insertCaptures(list, position, from, targets & position.piecesOfColor[opponent(us)]);
    };

    clearMoves(list);
    // This must precede the pawns, whose underpromotions are deferred at once.
    list.numberOfBadCaptures = 0;
    insertPawnCaptures<us>(list, position);
    for (Square from : highestFirst(getOfficers(position, us)))
        visit(from, getAttacks(from, position.piece[from], position.allPieces));

    const Square king = position.kingSquare[us];
    // Castling targets are empty squares, so they never pass as captures here and turn up again
    // among the quiet moves.
    visit(king, getKingMoves(king) | getCastlingMoves(us, position.castlingRights, position.allPieces));
}

// ---- Quiet moves ----

void insertQuietMove(Movelist& list, Square from, Square to) {
    const Move move = getPackedMoveFromTo(from, to);
    insertMoveByValue(list, packMoveValue(move, getQuietMoveValue(*list.position, list, move)));
}

// The pushes of those of `pawns` that stand below the seventh rank; promotions belong to the capture stage.
void recordPawnAdvances(Movelist& list, Bitboard pawns) {
    const Position& position = *list.position;
    const Color us = position.activeColor;
    for (Square from : highestFirst(pawns & ~seventhRank[us]))
        recordMoveSet(list, from,
                      without(list.hashMove, from, getPawnAdvances(us, from, position.allPieces)));
}

// Visits a set two ranks at a time from white's side up, and within each pair from the highest square
// down. With the pairs swapped end for end, that is one scan from the top.
void forEachInListOrder(Bitboard set, auto visit) {
    constexpr Bitboard evenPairs = 0x0000FFFF0000FFFF;
    // The pair of ranks p moves to 3 - p, which is the square number with 48 flipped. So h2 goes
    // from 15 to 63 and is visited first, a1 goes to 48 and ends that pair, and h4 at 47 comes
    // next. Flipping 48 again restores the square.
    const Bitboard swapped = std::rotl((set & evenPairs) << 16 | (set >> 16 & evenPairs), 32);
    for (Square square : highestFirst(swapped)) visit(static_cast<Square>(square ^ 48));
}

// ---- Checks ----

// One and two squares behind those from which a pawn attacks the king: a push from anywhere else checks
// only by uncovering a line.
template <Color us>
Bitboard getCheckingPushers(Bitboard pawnChecks) {
    const Bitboard oneBehind = shiftBackward<us>(pawnChecks);
    // For a black king on g5 the checks come from f4 and h4, so this gives f3, h3, f2 and h2. It
    // is only a first sieve: generateChecks() still compares each push with the checking squares.
    return oneBehind | shiftBackward<us>(oneBehind);
}

// By kind, the squares from which a man of the side to move attacks the enemy king.
ByPiece<Bitboard> getCheckingSquares(const Position& position) {
    const Color them = opponent(position.activeColor);
    const Square king = position.kingSquare[them];
    ByPiece<Bitboard> squares;
    // The squares that an enemy pawn on the king's square would attack are those from which our
    // pawn attacks the king.
    squares[PAWN] = getPawnCaptures(them, king);
    squares[KNIGHT] = getKnightMoves(king);
    squares[BISHOP] = getBishopMoves(king, position.allPieces);
    squares[ROOK] = getRookMoves(king, position.allPieces);
    squares[QUEEN] = squares[BISHOP] | squares[ROOK];
    // A king attacks no king; it checks only by uncovering a line or by castling, and
    // generateChecks() handles both.
    squares[KING] = 0;
    return squares;
}

Bitboard getCheckingCastlings(const Position& position, Square king, Bitboard targets) {
    const Square enemyKing = position.kingSquare[opponent(position.activeColor)];
    Bitboard checks = 0;
    // What is not an ordinary king step must be castling. The rook lands on the square the king
    // crosses, f1 for e1 to g1, and the king is taken off the board because the rook may look
    // through the square it left.
    for (Square to : lowestFirst(targets & ~getKingMoves(king)))
        if (testSquare(getRookMoves(getMidpoint(king, to), position.allPieces ^ squareBit(king)), enemyKing))
            checks |= squareBit(to);
    return checks;
}

}  // namespace

void insertCaptures(Movelist& list, const Position& position, Square from, Bitboard targets) {
    for (Square to : highestFirst(targets)) {
        const Move move = getPackedMoveFromTo(from, to);
        insertMoveByValue(list, packMoveValue(move, getCaptureValue(position, move)));
    }
}

void insertPromotions(Movelist& list, Square from, Bitboard targets) {
    for (Square to : highestFirst(targets)) {
        for (Piece kind : {QUEEN, ROOK, BISHOP, KNIGHT}) {
            const Move move =
                getPackedMoveWithValue(from, to, kind, getCaptureOrderValue(*list.position, to, kind));
            // Only the queen is ranked among the captures; the lesser promotions wait with the bad
            // captures.
            kind == QUEEN ? insertMoveByValue(list, move) : deferMove(list, move);
        }
    }
}

int getSquareList(Bitboard set, std::array<Square, 64>& squares) {
    int count = 0;
    // The array has room for a full board; entries from the returned count on are left untouched.
    forEachInListOrder(set, [&](Square square) { squares[count++] = square; });
    return count;
}

void generateCaptures(Movelist& list) {
    list.position->activeColor == WHITE ? generateCaptures<WHITE, true>(list)
                                        : generateCaptures<BLACK, true>(list);
}

void generateCapturesOnly(Movelist& list) {
    // Records no sets, so the stages that read them cannot build on this one.
    list.position->activeColor == WHITE ? generateCaptures<WHITE, false>(list)
                                        : generateCaptures<BLACK, false>(list);
}

void generateQuietMoves(Movelist& list) {
    recordPawnAdvances(list, getPieces(*list.position, PAWN, list.position->activeColor));
    // Drops the captures of the stage before, but the recorded sets must survive, as the loop
    // reads them.
    clearMoves(list);
    for (const PieceMoveSet& set : getMoveSets(list)) {
        const Bitboard targets =
            withoutOfferedKillers(list, set.square, set.targets & ~list.position->allPieces);
        forEachInListOrder(targets, [&](Square to) { insertQuietMove(list, set.square, to); });
    }
}

void generateChecks(Movelist& list, bool withCaptures) {
    const Position& position = *list.position;
    const Color us = position.activeColor;
    const Square enemyKing = position.kingSquare[opponent(us)];
    const ByPiece<Bitboard> checkingSquares = getCheckingSquares(position);
    const Bitboard discoverers = getLoneBlockers(position, us);
    // With captures, squares of enemy men stay open to officers and the king. Pawn captures are
    // still left out, because the sets hold only their pushes.
    const Bitboard blocked = withCaptures ? position.piecesOfColor[us] : position.allPieces;

    const Bitboard pushers = us == WHITE ? getCheckingPushers<WHITE>(checkingSquares[PAWN])
                                         : getCheckingPushers<BLACK>(checkingSquares[PAWN]);
    recordPawnAdvances(list, getPieces(position, PAWN, us) & (pushers | discoverers));
    clearMoves(list);
    for (const auto& [from, targets] : getMoveSets(list)) {
        const Piece kind = getKind(position.piece[from]);
        Bitboard checks = checkingSquares[kind];
        // A man that leaves the line checks wherever it lands, so this replaces the squares of its
        // kind. With a rook on e1 and the king on e8, a knight on e4 checks with any move, but a
        // pawn pushed from e4 to e5 stays on the line and uncovers nothing.
        if (testSquare(discoverers, from))
            checks = ~(getSquaresBetween(from, enemyKing) | getSquaresBehind(from, enemyKing));
        if (kind == KING) checks |= getCheckingCastlings(position, from, targets);

        for (Square to : highestFirst(withoutOfferedKillers(list, from, checks & targets & ~blocked)))
            insertQuietMove(list, from, to);
    }
}

void generateSeventhRankPushes(Movelist& list) {
    const Position& position = *list.position;
    const Color us = position.activeColor;
    clearMoves(list);
    // Works from the board and not from recorded sets, so it can also follow
    // generateCapturesOnly(). The double step needs a first step to the third rank, so each pawn
    // adds at most one move.
    for (Square from : highestFirst(getPieces(position, PAWN, us) & getRelativeRankMask(RANK_6, us)))
        for (Square to :
             highestFirst(without(list.hashMove, from, getPawnAdvances(us, from, position.allPieces))))
            insertQuietMove(list, from, to);
}

}  // namespace ostrelin
