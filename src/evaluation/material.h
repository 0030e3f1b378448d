// What the material on the board says about the endgame: a scale factor from 0 to 16 for the endgame half
// of the value, looked up per pair of material configurations and refined by a few square-level rules.
// Also the game phase and the blend of opening and endgame.
#pragma once

#include "board/position.h"

namespace ostrelin {

// A side's material in nine bits of saturated counts; see the field helpers in the source.
using MaterialKey = int;

struct MaterialInfo {
    ByColor<std::uint8_t> scaleFactor;     // when that colour is the stronger side
    ByColor<std::int32_t> specialEndgame;  // a rule that looks at the squares, or none
};

enum SpecialEndgame : int {
    NO_SPECIAL_ENDGAME,
    KING_AND_PAWNS,
    TWO_KNIGHTS_VS_PAWNS,
    BISHOP_AND_PAWNS,
    ROOK_PAWN_VS_BISHOP,
    ROOK_PAWN_VS_ROOK,
    ROOK_TWO_PAWNS_VS_ROOK,
    QUEEN_PAWN_VS_QUEEN,
    QUEEN_TWO_PAWNS_VS_QUEEN,
};

constexpr int MATERIAL_TABLE_SIZE = 512 * 512;

extern std::array<int, 9 * 4096> materialKeyTable;
extern std::array<MaterialInfo, MATERIAL_TABLE_SIZE> materialTable;

void initializeMaterialClasses();
void buildMaterialTable();

// Whether the own side can win against the other, and its special endgame. With `cancelFirst` the
// material that both have is taken off first, and no special endgame is reported.
bool classifyMaterial(MaterialKey own, MaterialKey other, SpecialEndgame& special, bool cancelFirst);
void cancelEqualMaterial(MaterialKey& own, MaterialKey& other);
int getScaleWithPawns(MaterialKey own, MaterialKey other);
int getPawnlessScale(MaterialKey own, MaterialKey other);

int getMaterialSignature(const Position& position);

// The scale of the side that the sign of `value` names as the stronger one: black when negative.
int getScaleFactor(const Position& position, int value);
int getSpecialScaleFactor(const Position& position, SpecialEndgame special, Color color);

// Each rule is told the colour that holds the special material.
int scaleRookPawns(const Position& position, Color color);
int scaleTwoKnightsVsPawns(const Position& position, Color color);
int scaleBishopAndPawns(const Position& position, Color color);
int scaleRookPawnVsRook(const Position& position, Color color);
int scaleRookTwoPawnsVsRook(const Position& position, Color color);
int scaleQueenPawnVsQueen(const Position& position, Color color);
int scaleQueenTwoPawnsVsQueen(const Position& position, Color color);

// The pawns that still count for winning: a rook pawn whose queening corner the bishop does not control
// and the defending king holds is left out.
Bitboard getEffectivePawns(const Position& position, Color color);
bool hasOppositeColoredBishops(const Position& position);
bool kingStopsPawn(Square king, Square pawn, Color pawnColor);

// Knights and bishops 1, rooks 2, queens 4.
int getPieceWeight(const Position& position, Color color);
int getPhase(const Position& position);
bool hasBishopPair(const Position& position, Color color);

// One centipawn value from white's point of view: the endgame half scaled by the material, the two
// halves weighed by the phase.
int interpolateValue(PackedValue value, const Position& position);

}  // namespace ostrelin
