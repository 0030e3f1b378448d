/*
 * Recognises endings with at most a king and a pawn on each side and reads their result from the
 * constant table kpkBitbase. The position is first turned and mirrored into the one form that the
 * table stores, so isKpkpCandidate must hold before a probe.
 */
#include "evaluation/kpk_bitbase.h"

namespace ostrelin {

bool isKpkpCandidate(const Position& position) {
    const auto hasKingAndPawnAtMost = [&](Color color) {
        // The king itself is the one non-pawn.
        return countNonPawns(position, color) == 1 && position.numPawns[color] <= 1;
    };
    return hasKingAndPawnAtMost(WHITE) && hasKingAndPawnAtMost(BLACK) &&
           position.enPassantSquare == NO_SQUARE;
}

int probeKpkBitbase(const Position& position) {
    constexpr int decidedValue = 800;
    const std::uint32_t bit = getKpkBitbaseIndex(position);
    // Entry 100 starts at bit 200, which is bit 8 of word 3. Entries start on even bits, so none
    // straddles two words.
    const auto entry = static_cast<int>(kpkBitbase[bit / 64] >> bit % 64 & 3);
    return entry == KPK_WIN ? decidedValue : entry == KPK_LOSS ? -decidedValue : 0;
}

std::uint32_t getKpkBitbaseIndex(const Position& position) {
    const Color us = position.activeColor;
    const Color them = opponent(us);
    // The side to move plays up the board.
    const auto getPawn = [&](Color color) {
        const Bitboard pawns = getPieces(position, PAWN, color);
        return pawns == 0 ? KPK_NO_PAWN : getFlippedSquare(getHighestSquare(pawns), us);
    };
    Square ourKing = getFlippedSquare(position.kingSquare[us], us);
    Square theirKing = getFlippedSquare(position.kingSquare[them], us);
    Square ourPawn = getPawn(us);
    Square theirPawn = getPawn(them);
    // The board's left and right halves are alike: our king goes to files a to d.
    if (getFile(ourKing) >= FILE_E) {
        const auto mirror = [](Square square) { return static_cast<Square>(square ^ 7); };
        ourKing = mirror(ourKing);
        theirKing = mirror(theirKing);
        // A missing pawn must keep its marker: A8 gives pawn number 48, the last that the index
        // has room for, while its mirror image H8 would give 55 and run into other entries.
        if (ourPawn != KPK_NO_PAWN) ourPawn = mirror(ourPawn);
        if (theirPawn != KPK_NO_PAWN) theirPawn = mirror(theirPawn);
    }
    return getKpkBitbaseBitIndex(ourKing, theirKing, ourPawn, theirPawn);
}

}  // namespace ostrelin
