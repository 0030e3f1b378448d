/*
 * Starts a line of play from a position or a FEN text, with the start and current positions equal.
 */
#include "board/variation.h"

#include "board/fen.h"

namespace ostrelin {

void initializeVariation(Variation& variation, const Position& position) {
    variation.ply = 0;
    variation.singlePosition = position;
    variation.startPosition = position;
}

void prepareVariation(Variation& variation) {
    // Both copies are completed alike, so prepareVariation belongs directly after
    // initializeVariation, before any move is made.
    initializePosition(variation.singlePosition);
    initializePosition(variation.startPosition);
    variation.plyInfo.fill({});
    variation.hashHistory.fill(0);
}

bool setupVariationFromFen(Variation& variation, std::string_view fen) {
    const auto position = getPlayablePosition(fen);
    if (!position) return false;
    initializeVariation(variation, *position);
    prepareVariation(variation);
    return true;
}

}  // namespace ostrelin
