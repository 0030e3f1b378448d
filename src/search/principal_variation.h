// The line of play that the search expects.
#pragma once

#include <algorithm>

#include "board/variation.h"

namespace ostrelin {

// Every node has one, so `moves` is left uninitialised.
struct PrincipalVariation {
    int length = 0;
    std::array<std::uint16_t, MAX_PLIES> moves;
};

// Reports show no more of a line than this.
constexpr int REPORTED_LINE_LENGTH = 8;

inline Move getFirstMove(const PrincipalVariation& line) {
    return line.length > 0 ? line.moves[0] : NO_MOVE;
}

// `line` becomes the move followed by `childLine`.
inline void appendPrincipalVariation(const PrincipalVariation& childLine, PrincipalVariation& line,
                                     Move move) {
    line.moves[0] = getStoredMove(move);
    std::copy_n(childLine.moves.begin(), childLine.length, line.moves.begin() + 1);
    line.length = childLine.length + 1;
}

inline void setSingleMove(PrincipalVariation& line, Move move) {
    line.moves[0] = getStoredMove(move);
    line.length = 1;
}

}  // namespace ostrelin
