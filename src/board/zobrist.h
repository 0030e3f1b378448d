// The random numbers whose XOR makes a position's key.
#pragma once

#include "ostrelin.h"

namespace ostrelin {

// By piece and square. The rows that belong to no piece have other uses: row 0 holds the keys of the
// castling rights and of the en-passant squares, and rows 0 to 2 make the king-safety keys.
// Opening books store position keys, so these numbers must never change.
inline constexpr ByPiece<BySquare<std::uint64_t>> zobristKeys = [] {
    ByPiece<BySquare<std::uint64_t>> keys{};
    std::uint64_t state = 0;
    for (auto& row : keys) {
        for (std::uint64_t& key : row) {  // SplitMix64
            key = state += 0x9E3779B97F4A7C15;
            key = (key ^ key >> 30) * 0xBF58476D1CE4E5B9;
            key = (key ^ key >> 27) * 0x94D049BB133111EB;
            key ^= key >> 31;
        }
    }
    return keys;
}();

constexpr std::uint64_t getCastlingKey(CastlingRights rights) {
    return zobristKeys[0][rights];
}

constexpr std::uint64_t getEnPassantKey(Square square) {
    return square == NO_SQUARE ? 0 : zobristKeys[0][square];
}

}  // namespace ostrelin
