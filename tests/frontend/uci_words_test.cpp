/*
 * Checks how words, numbers and coordinate moves are picked out of UCI command lines, and how
 * moves are written back. Each test runs a table of inputs through one or two functions and names
 * the failing input.
 */
#include <gtest/gtest.h>

#include "frontend/uci/words.h"

namespace ostrelin {
namespace {

TEST(UciWords, FindsWholeWordsOnly) {
    // Positions are offsets into the text. In "ponderhit ponder" the search must go on past the
    // longer word to find the match at 10.
    const struct {
        std::string_view text, word;
        std::optional<std::size_t> position;
    } cases[] = {
        {"go ponder", "ponder", 3},
        {"ponderhit", "ponder", std::nullopt},
        {"ponderhit ponder", "ponder", 10},
        {"go mate 3", "mate", 3},
        {"go checkmate", "mate", std::nullopt},
        {"mate", "mate", 0},
        {"go\tmate", "mate", 3},
        {"go mat", "mate", std::nullopt},
        {"go matex", "mate", std::nullopt},
        {"", "go", std::nullopt},
    };
    for (const auto& [text, word, position] : cases) EXPECT_EQ(findWord(text, word), position) << text;
}

// The fallback 777 is returned only where the word is absent. A word without a number after it
// gives 0, and "12ab" gives its leading 12.
TEST(UciWords, ReadsTheNumberAfterAWord) {
    const struct {
        std::string_view line, word;
        int number;
    } cases[] = {
        {"go wtime 60000 btime 50000", "btime", 50000},
        {"go wtime -50", "wtime", -50},
        {"go wtime", "wtime", 0},
        {"go wtime x", "wtime", 0},
        {"go winc 12ab", "winc", 12},
        {"go movetime    300", "movetime", 300},
        {"go btime 1000", "wtime", 777},
    };
    for (const auto& [line, word, number] : cases) EXPECT_EQ(getIntAfter(line, word, 777), number) << line;
}

TEST(UciWords, ReadsAndWritesCoordinateMoves) {
    const struct {
        std::string_view text;
        Move move;
        // An upper-case promotion letter is read but written in lower case; a king is no
        // promotion, so "e7e8k" becomes plain e7e8.
        std::string_view written;  // empty: the same text
    } cases[] = {
        {"e2e4", getPackedMoveFromTo(E2, E4), ""},        {"e7e8q", getPackedMove(E7, E8, QUEEN), ""},
        {"e7e8Q", getPackedMove(E7, E8, QUEEN), "e7e8q"}, {"a2a1n", getPackedMove(A2, A1, KNIGHT), ""},
        {"b7b8R", getPackedMove(B7, B8, ROOK), "b7b8r"},  {"h7h8b", getPackedMove(H7, H8, BISHOP), ""},
        {"e7e8k", getPackedMoveFromTo(E7, E8), "e7e8"},   {"e2e4extra", getPackedMoveFromTo(E2, E4), "e2e4"},
    };
    for (const auto& [text, move, written] : cases) {
        EXPECT_EQ(parseCoordinateMove(text), move) << text;
        EXPECT_EQ(formatUciMove(move), written.empty() ? text : written) << text;
    }
    // Too short, off the board, in capitals or split by a space: each gives NO_MOVE. The last has
    // bytes above 0x7f, which are negative where char is signed.
    for (std::string_view offBoard : {"", "e2e", "i2e4", "e0e4", "e2e9", "E2E4", "e2 e4", "\xff\xfe\xfd\xfc"})
        EXPECT_EQ(parseCoordinateMove(offBoard), NO_MOVE) << offBoard;
}

}  // namespace
}  // namespace ostrelin
