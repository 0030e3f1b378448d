/*
 * Turns the material of both sides into a scale from 0 to 16 and uses it to blend the opening and
 * endgame halves of a value. Each side's pieces are packed into a nine-bit key, and
 * buildMaterialTable works out a scale and a possible special endgame for each pair of keys. At
 * evaluation time getMaterialSignature forms the index, getScaleFactor reads the entry, and a
 * special endgame sends it on to a rule that looks at the squares. Both material tables must be
 * filled before the first lookup, and the square rules also need the evaluation masks.
 */
#include "evaluation/material.h"

#include <algorithm>

#include "board/geometry.h"
#include "evaluation/masks.h"

namespace ostrelin {

std::array<int, 9 * 4096> materialKeyTable;
std::array<MaterialInfo, MATERIAL_TABLE_SIZE> materialTable;

namespace {

// Scales of the endgame half: the side named can win outright, can hardly win, or cannot win.
constexpr int FULL_SCALE = 16;

// Bishops count by square colour, because two bishops on one colour mate no better than one.
struct Material {
    int queens, rooks, lightBishops, darkBishops, knights, pawns;

    int units() const { return queens + rooks + lightBishops + darkBishops + knights; }
    int minors() const { return knights + lightBishops + darkBishops; }
    bool hasBishop() const { return lightBishops + darkBishops > 0; }
    bool hasOnlyPawns() const { return units() == 0; }
};

// Bit 0 holds the queen, bits 1-2 the rooks, bit 3 the light and bit 4 the dark bishop, bits 5-6
// the knights, bits 7-8 the pawns. A queen, two rooks and three pawns give 1 + 4 + 384 = 389. A
// count at its limit means that many or more.
Material decode(MaterialKey key) {
    return {key & 1, key >> 1 & 3, key >> 3 & 1, key >> 4 & 1, key >> 5 & 3, key >> 7 & 3};
}

// The inverse of decode only for counts within the limits; larger ones are cut, so eight pawns and
// three pawns give the same key. The cut also keeps a field from spilling into the next.
MaterialKey encode(const Material& m) {
    return std::min(m.queens, 1) | std::min(m.rooks, 3) << 1 | std::min(m.lightBishops, 1) << 3 |
           std::min(m.darkBishops, 1) << 4 | std::min(m.knights, 3) << 5 | std::min(m.pawns, 3) << 7;
}

void cancel(int& own, int& other) {
    const int common = std::min(own, other);
    own -= common;
    other -= common;
}

// The tests run from top to bottom and the first match wins. With a rook and one pawn, a bishop on
// the other side is looked for before a rook, so rook and bishop together count as
// ROOK_PAWN_VS_BISHOP.
SpecialEndgame classifySpecial(const Material& own, const Material& other) {
    if (own.units() == 0 && own.pawns > 0) return KING_AND_PAWNS;
    if (own.knights == 2 && own.units() == 2 && own.pawns == 0 && other.units() == 0 && other.pawns > 0)
        return TWO_KNIGHTS_VS_PAWNS;
    if (own.queens + own.rooks + own.knights == 0 && own.lightBishops + own.darkBishops == 1 && own.pawns > 0)
        return BISHOP_AND_PAWNS;
    if (own.queens + own.knights + own.lightBishops + own.darkBishops == 0 && own.rooks == 1) {
        if (own.pawns == 1 && other.hasBishop()) return ROOK_PAWN_VS_BISHOP;
        if (own.pawns == 1 && other.rooks > 0) return ROOK_PAWN_VS_ROOK;
        if (own.pawns == 2 && other.rooks > 0) return ROOK_TWO_PAWNS_VS_ROOK;
    }
    if (own.rooks + own.knights + own.lightBishops + own.darkBishops == 0 && own.queens == 1 &&
        other.queens == 1) {
        if (own.pawns == 1) return QUEEN_PAWN_VS_QUEEN;
        if (own.pawns == 2) return QUEEN_TWO_PAWNS_VS_QUEEN;
    }
    return NO_SPECIAL_ENDGAME;
}

// Without pawns: a bare king, a lone minor, two knights and bishops of one colour cannot mate.
bool hasMatingMaterial(const Material& own) {
    const bool bishopPair = own.lightBishops > 0 && own.darkBishops > 0;
    return own.pawns + own.queens + own.rooks > 0 || own.knights == 3 || bishopPair ||
           (own.knights > 0 && own.hasBishop());
}

// Meant for keys after cancelling. Two bishops of both colours and nothing else get 1 against a
// lone rook, 12 with a further piece to help, and 8 when the other side has a knight left.
int getBishopPairScale(const Material& own, const Material& other) {
    if (own.lightBishops == 0 || own.darkBishops == 0) return FULL_SCALE;
    if (other.units() == 1 && other.rooks == 1) return own.units() == 2 ? 1 : 12;
    return other.knights > 0 ? 8 : FULL_SCALE;
}

// What giving up a piece for the last pawn of the stronger side leaves it: nothing to win with.
int getSacrificeScale(const Material& own, const Material& other) {
    Material ownMinusPawn = own;
    ownMinusPawn.pawns--;
    const MaterialKey ownKey = encode(ownMinusPawn);
    SpecialEndgame ignored = NO_SPECIAL_ENDGAME;
    const auto drawsAfterGivingUp = [&](Material rest) {
        return !classifyMaterial(ownKey, encode(rest), ignored, true);
    };

    constexpr int rookSacrifice = 1, bishopSacrifice = 2, knightSacrifice = 4;
    // Tried from the smallest scale to the largest, so the first sacrifice that draws also gives
    // the lowest result.
    if (other.rooks > 0) {
        Material rest = other;
        rest.rooks--;
        if (drawsAfterGivingUp(rest)) return rookSacrifice;
    }
    if (other.lightBishops > 0) {
        Material rest = other;
        rest.lightBishops = 0;
        if (drawsAfterGivingUp(rest)) return bishopSacrifice;
    }
    if (other.darkBishops > 0) {
        Material rest = other;
        rest.darkBishops = 0;
        if (drawsAfterGivingUp(rest)) return bishopSacrifice;
    }
    if (other.knights > 0) {
        Material rest = other;
        rest.knights--;
        if (drawsAfterGivingUp(rest)) return knightSacrifice;
    }
    return 0;
}

// The files of the pawns, written as squares of the first rank.
Bitboard getPawnFiles(Bitboard pawns) {
    return getFileSet(pawns);
}

bool isSingleFile(Bitboard files) {
    return files != 0 && !hasSeveralSquares(files);
}

bool stopsAllPawns(Square king, Bitboard pawns, Color pawnColor) {
    for (Square pawn : lowestFirst(pawns))
        if (!kingStopsPawn(king, pawn, pawnColor)) return false;
    return true;
}

}  // namespace

// Like pieces go first, then bishops of different colours, then bishops against knights, so that a
// minor piece is traded for another kind only when no equal one is left. Rook and bishop against
// rook and knight ends with two empty keys. Pawns stay untouched, and a queen is never set off
// against rooks.
void cancelEqualMaterial(MaterialKey& own, MaterialKey& other) {
    Material a = decode(own), b = decode(other);
    cancel(a.queens, b.queens);
    cancel(a.rooks, b.rooks);
    cancel(a.lightBishops, b.lightBishops);
    cancel(a.darkBishops, b.darkBishops);
    cancel(a.lightBishops, b.darkBishops);
    cancel(a.darkBishops, b.lightBishops);
    cancel(a.knights, b.knights);
    cancel(a.lightBishops, b.knights);
    cancel(a.darkBishops, b.knights);
    cancel(a.knights, b.lightBishops);
    cancel(a.knights, b.darkBishops);
    own = encode(a);
    other = encode(b);
}

// The keys come by value, so cancelling does not reach the caller. The inner call passes false,
// which ends the recursion after one step.
bool classifyMaterial(MaterialKey own, MaterialKey other, SpecialEndgame& special, bool cancelFirst) {
    if (cancelFirst) {
        cancelEqualMaterial(own, other);
        SpecialEndgame ignored = NO_SPECIAL_ENDGAME;
        return classifyMaterial(own, other, ignored, false);
    }
    const Material a = decode(own), b = decode(other);
    special = classifySpecial(a, b);
    // The special endgame counts by itself, because two knights against pawns can win although
    // hasMatingMaterial says no for two knights.
    return special != NO_SPECIAL_ENDGAME || hasMatingMaterial(a);
}

// Works on what is left after cancelling, so `units` is the surplus and not the full material.
// Rook and knight against knight is judged as a lone rook and gets 16, while a rook against a
// bishop gets 2.
int getPawnlessScale(MaterialKey own, MaterialKey other) {
    cancelEqualMaterial(own, other);
    const Material a = decode(own), b = decode(other);
    const int units = a.units();
    if (units == 0) return 0;
    if (units == 1) {
        if (a.queens > 0) {
            if (b.rooks > 0 && b.rooks + b.minors() >= 2) return 1;
            return b.knights >= 2 ? 1 : FULL_SCALE;
        }
        if (a.rooks > 0) {
            if (b.queens + b.rooks > 0) return 1;
            if (b.minors() == 1) return 2;
            return b.minors() > 1 ? 1 : FULL_SCALE;
        }
        return 0;
    }
    // Two or three surplus pieces without a queen against a queen get 8 with two rooks and
    // otherwise 1. Knights with at most one bishop get 2 against a rook.
    if (units <= 3) {
        if (a.queens == 0 && b.queens > 0) return a.rooks >= 2 ? 8 : 1;
        if (a.queens + a.rooks == 0 && a.lightBishops + a.darkBishops <= 1 && b.rooks > 0) return 2;
    }
    return getBishopPairScale(a, b);
}

// Needs at least one own pawn, since getSacrificeScale removes one. Nothing is cancelled here: the
// switch counts all of the side's pieces, and a pawn count of 3 stands for three or more.
int getScaleWithPawns(MaterialKey own, MaterialKey other) {
    const Material a = decode(own), b = decode(other);
    const int sacrifice = getSacrificeScale(a, b);
    const int heavyAndBishops = b.queens + b.rooks + b.lightBishops + b.darkBishops;
    // True when the other side has a bishop on a square colour that no own bishop covers.
    const bool opposite = a.hasBishop() && ((b.lightBishops > 0 && a.lightBishops == 0) ||
                                            (b.darkBishops > 0 && a.darkBishops == 0));

    switch (a.units()) {
        case 0:
            if (a.pawns == 1) return heavyAndBishops > 0 ? 0 : b.knights > 0 ? 4 : FULL_SCALE;
            if (a.pawns == 2) return heavyAndBishops >= 2 ? 2 : 8;
            return FULL_SCALE;
        case 1:
            if (opposite) return a.pawns >= 2 ? 8 : 0;
            if (a.pawns >= 2) return FULL_SCALE;
            if (a.queens > 0 && b.rooks >= 2) return 1;
            if (a.queens > 0 && b.rooks + b.minors() >= 2) return 12;
            // The sacrifice matters only with a single pawn; with two or more the code has already
            // returned.
            return sacrifice != 0 ? sacrifice : FULL_SCALE;
        case 2:
            if (a.pawns == 1) {
                if (a.rooks == 2 && b.queens > 0) return 2;
                if (sacrifice != 0) return sacrifice;
            }
            return a.queens == 0 && a.rooks <= 1 && b.rooks == a.rooks && opposite ? 12 : FULL_SCALE;
        default: return FULL_SCALE;
    }
}

// The bishops are entered as zero because their square colour is not part of the index;
// getMaterialSignature adds them. The largest index, 8 * 4096 + 9 + 160 + 2560, stays within the 9
// * 4096 entries.
void initializeMaterialClasses() {
    materialKeyTable.fill(0);
    for (int pawns = 0; pawns <= 8; pawns++)
        for (int queens = 0; queens <= 9; queens++)
            for (int rooks = 0; rooks <= 10; rooks++)
                for (int knights = 0; knights <= 10; knights++)
                    materialKeyTable[pawns * 4096 + queens + 16 * rooks + 256 * knights] =
                        encode({queens, rooks, 0, 0, knights, pawns});
}

namespace {

// How the side with `own` fares against `other`. The colour plays no part, so each pair of keys is
// worked out once and serves both colours.
void classifySide(MaterialKey own, MaterialKey other, std::uint8_t& scaleFactor,
                  std::int32_t& specialEndgame) {
    SpecialEndgame special = NO_SPECIAL_ENDGAME;
    const bool canWin = classifyMaterial(own, other, special, false);
    int scale = canWin ? FULL_SCALE : 0;
    if (canWin && decode(own).pawns > 0) scale = getScaleWithPawns(own, other);
    if (canWin && decode(own).pawns == 0) {
        SpecialEndgame ignored = NO_SPECIAL_ENDGAME;
        // Material that could mate but is matched by the other side gets 1 and not 0: rook against
        // rook cancels to nothing, yet the side with the better position keeps a sixteenth.
        // getPawnlessScale cancels for itself, so it takes the full keys.
        scale = classifyMaterial(own, other, ignored, true) ? getPawnlessScale(own, other) : 1;
    }
    scaleFactor = static_cast<std::uint8_t>(scale);
    specialEndgame = special;
}

}  // namespace

// The second pass may start only when the first is complete, because the mirrored entry can lie
// later in the table than the one being filled.
void buildMaterialTable() {
    for (MaterialKey white = 0; white < 512; white++)
        for (MaterialKey black = 0; black < 512; black++) {
            MaterialInfo& info = materialTable[white + 512 * black];
            classifySide(white, black, info.scaleFactor[WHITE], info.specialEndgame[WHITE]);
        }
    // Black against white is white against black with the keys swapped.
    for (MaterialKey white = 0; white < 512; white++)
        for (MaterialKey black = 0; black < 512; black++) {
            MaterialInfo& info = materialTable[white + 512 * black];
            const MaterialInfo& mirror = materialTable[black + 512 * white];
            info.scaleFactor[BLACK] = mirror.scaleFactor[WHITE];
            info.specialEndgame[BLACK] = mirror.specialEndgame[WHITE];
        }
}

int getMaterialSignature(const Position& position) {
    ByColor<int> keys{};
    for (Color color : {WHITE, BLACK}) {
        const int counts = static_cast<int>(position.pieceSignature >> (16 * color) & 0xFFF);
        const Bitboard bishops = getPieces(position, BISHOP, color);
        keys[color] = materialKeyTable[position.numPawns[color] * 4096 + counts];
        // 8 and 16 are the light and dark bishop bits of the key. They are set once per colour
        // however many bishops there are, so adding cannot carry into the knights.
        if (bishops & lightSquares) keys[color] += 8;
        if (bishops & darkSquares) keys[color] += 16;
    }
    // The same layout as in buildMaterialTable, with white in the low nine bits.
    return keys[WHITE] + 512 * keys[BLACK];
}

int getScaleFactor(const Position& position, int value) {
    const Color strong = value < 0 ? BLACK : WHITE;
    constexpr int maxMenForRules = 4;
    // The count includes the king, so the table is used for up to three pieces besides it. A
    // second queen does not fit into the key's single queen bit, so such positions keep the full
    // scale too.
    if (countNonPawns(position, strong) > maxMenForRules || getPieceCount(position, WHITE_QUEEN) > 1 ||
        getPieceCount(position, BLACK_QUEEN) > 1)
        return FULL_SCALE;

    const MaterialInfo& info = materialTable[getMaterialSignature(position)];
    const int scale = info.scaleFactor[strong];
    const auto special = static_cast<SpecialEndgame>(info.specialEndgame[strong]);
    if (special == NO_SPECIAL_ENDGAME) return scale;
    // A square rule can only lower the scale of the table, never raise it. ROOK_PAWN_VS_BISHOP has
    // no rule and gets the full scale, which leaves the table's value as it is.
    return std::min(scale, getSpecialScaleFactor(position, special, strong));
}

int getSpecialScaleFactor(const Position& position, SpecialEndgame special, Color color) {
    switch (special) {
        case KING_AND_PAWNS: return scaleRookPawns(position, color);
        case TWO_KNIGHTS_VS_PAWNS: return scaleTwoKnightsVsPawns(position, color);
        case BISHOP_AND_PAWNS: return scaleBishopAndPawns(position, color);
        case ROOK_PAWN_VS_ROOK: return scaleRookPawnVsRook(position, color);
        case ROOK_TWO_PAWNS_VS_ROOK: return scaleRookTwoPawnsVsRook(position, color);
        case QUEEN_PAWN_VS_QUEEN: return scaleQueenPawnVsQueen(position, color);
        case QUEEN_TWO_PAWNS_VS_QUEEN: return scaleQueenTwoPawnsVsQueen(position, color);
        default: return FULL_SCALE;
    }
}

// A test of place alone, with no regard to the side to move: against a white pawn on e5 a king on
// d6 or d5 stops it, one on d4 does not.
bool kingStopsPawn(Square king, Square pawn, Color pawnColor) {
    return testSquare(pawnStopZone[pawnColor][pawn], king);
}

// Only rook pawns that the defending king holds are drawn.
int scaleRookPawns(const Position& position, Color color) {
    const Bitboard pawns = getPieces(position, PAWN, color);
    if (pawns & notFileA & notFileH) return FULL_SCALE;
    return stopsAllPawns(position.kingSquare[opponent(color)], pawns, color) ? 0 : FULL_SCALE;
}

// The lone king can be mated only while an enemy pawn, far enough back, keeps it from being stalemated.
int scaleTwoKnightsVsPawns(const Position& position, Color color) {
    return getPieces(position, PAWN, opponent(color)) & endgameFileMasks[color] ? 8 : 0;
}

int scaleBishopAndPawns(const Position& position, Color color) {
    const int effective = getNumberOfSetSquares(getEffectivePawns(position, color));
    if (hasOppositeColoredBishops(position))
        return effective > getPieceCount(position, getPiece(BISHOP, opponent(color))) ? 8 : 0;
    return effective > 0 ? FULL_SCALE : 0;
}

// The colour must have exactly one bishop, since without a light one it is taken to be dark. White
// with a light bishop and pawns on h4 and h5 has no effective pawn against a king on g8, because
// the bishop cannot control h8.
Bitboard getEffectivePawns(const Position& position, Color color) {
    const Bitboard pawns = getPieces(position, PAWN, color);
    const bool lightBishop = (getPieces(position, BISHOP, color) & lightSquares) != 0;
    const Square corner = color == WHITE ? (lightBishop ? H8 : A8) : (lightBishop ? A1 : H1);
    const Square defender = position.kingSquare[opponent(color)];
    // A pawn on the file next to the corner keeps the rook pawns in the count, even if the
    // defender holds the corner.
    if (distance(defender, corner) <= 1 && (pawns & adjacentFiles[corner]) == 0)
        return pawns & ~getFileMask(getFile(corner));
    return pawns;
}

bool hasOppositeColoredBishops(const Position& position) {
    const Bitboard bishops = getPieces(position, BISHOP, WHITE) | getPieces(position, BISHOP, BLACK);
    // With one bishop on each side, their union touches both square colours only if the bishops
    // differ.
    return getPieceCount(position, WHITE_BISHOP) == 1 && getPieceCount(position, BLACK_BISHOP) == 1 &&
           (bishops & lightSquares) != 0 && (bishops & darkSquares) != 0;
}

int scaleRookPawnVsRook(const Position& position, Color color) {
    const Square pawn = getLowestSquare(getPieces(position, PAWN, color));
    if (!kingStopsPawn(position.kingSquare[opponent(color)], pawn, color)) return FULL_SCALE;
    if (testSquare(endgameFileMasks[2], pawn)) return 2;
    constexpr int lastDrawnRank = RANK_5;
    // With the defender in front, the full scale needs both the own king and the pawn beyond the
    // fifth rank, on a file from c to f.
    if (getRelativeRank(position.kingSquare[color], color) <= lastDrawnRank ||
        getRelativeRank(pawn, color) <= lastDrawnRank)
        return 2;
    return FULL_SCALE;
}

int scaleRookTwoPawnsVsRook(const Position& position, Color color) {
    const Square defender = position.kingSquare[opponent(color)];
    if (getRelativeRank(defender, color) == RANK_8) return FULL_SCALE;
    const Bitboard pawns = getPieces(position, PAWN, color);
    for (Square pawn : lowestFirst(pawns)) {
        if (kingStopsPawn(defender, pawn, color)) continue;
        const int files = fileDistance(defender, pawn);
        const int ranksAhead = getRelativeRank(pawn, color) - getRelativeRank(defender, color);
        // A pawn the king does not stop wins at once if it is more than two files away, or two
        // files away and level with the king or past it. Nearer ones leave the decision to the
        // files below.
        if (files > 2 || (files == 2 && ranksAhead >= 0)) return FULL_SCALE;
    }
    const Bitboard files = getPawnFiles(pawns);
    // The a- and c-pawns, the f- and h-pawns, or two pawns on one file.
    return files == endgameFileMasks[3] || files == endgameFileMasks[4] || isSingleFile(files) ? 4
                                                                                               : FULL_SCALE;
}

int scaleQueenPawnVsQueen(const Position& position, Color color) {
    const Square pawn = getLowestSquare(getPieces(position, PAWN, color));
    const Square defender = position.kingSquare[opponent(color)];
    // Halves the scale of a pawn that is not stopped when the defending king is at least as near
    // to it as the own king. An unstopped pawn on b5 then gets 4 / 2 = 2, one on e5 gets 16 / 2 =
    // 8.
    const int divisor = distance(defender, pawn) <= distance(position.kingSquare[color], pawn) ? 2 : 1;
    const bool stopped = kingStopsPawn(defender, pawn, color);
    const int file = getFile(pawn);
    if (getRelativeRank(pawn, color) > RANK_6 || (file >= FILE_C && file <= FILE_F))
        return stopped ? 4 : FULL_SCALE / divisor;
    return stopped ? 1 : 4 / divisor;
}

int scaleQueenTwoPawnsVsQueen(const Position& position, Color color) {
    const Bitboard pawns = getPieces(position, PAWN, color);
    if (!stopsAllPawns(position.kingSquare[opponent(color)], pawns, color)) return FULL_SCALE;
    const Bitboard files = getPawnFiles(pawns);
    return files == endgameFileMasks[5] || files == endgameFileMasks[6] || isSingleFile(files) ? 4
                                                                                               : FULL_SCALE;
}

int getPieceWeight(const Position& position, Color color) {
    // The count includes the king, hence the 1 taken off. Rooks and queens are in it once already,
    // so 1 and 3 more bring them to 2 and 4.
    return countNonPawns(position, color) - 1 + getPieceCount(position, getPiece(ROOK, color)) +
           3 * getPieceCount(position, getPiece(QUEEN, color));
}

int getPhase(const Position& position) {
    return phaseByWeight(getPieceWeight(position, WHITE) + getPieceWeight(position, BLACK));
}

bool hasBishopPair(const Position& position, Color color) {
    const Bitboard bishops = getPieces(position, BISHOP, color);
    return (bishops & lightSquares) != 0 && (bishops & darkSquares) != 0;
}

int interpolateValue(PackedValue value, const Position& position) {
    const int endgame = getEndgameValue(value), opening = getOpeningValue(value);
    // The sign of the endgame half names the stronger side; the opening half decides only when
    // that is zero.
    const int scale = getScaleFactor(position, endgame != 0 ? endgame : opening);
    const int phase = position.phase;
    // 4096 is 256 for the phase times 16 for the scale. The opening half shrinks less: scale 0
    // leaves it 4 of 16 parts. With endgame 40, opening 20, phase 128 and scale 8 the sum is 40960
    // + 20 * 128 * 10 = 66560, which gives 16.
    return (endgame * phase * scale + opening * (256 - phase) * ((3 * scale + 16) / 4)) / 4096;
}

}  // namespace ostrelin
