// What the men are worth, and the two tables built from that.
#pragma once

#include "ostrelin.h"

namespace ostrelin {

// In centipawns. The front end may change them between searches and then rebuilds the tables.
struct PieceValues {
    int valuePawnOpening = 75, valuePawnEndgame = 90;
    int valueKnightOpening = 350, valueKnightEndgame = 330;
    int valueBishopOpening = 350, valueBishopEndgame = 330;
    int valueRookOpening = 500, valueRookEndgame = 520;
    int valueQueenOpening = 975, valueQueenEndgame = 975;
    int valueBishopPairOpening = 50, valueBishopPairEndgame = 70;
};

extern PieceValues pieceValues;

// One value per piece for exchanges and pruning. The king outweighs everything.
extern ByPiece<int> basicValue;

// Material plus the bonus for standing on the square, from the owner's point of view.
extern ByPiece<BySquare<PackedValue>> pieceSquareTable;

void initializeBasicValues();
void initializePieceSquareTables();

}  // namespace ostrelin
