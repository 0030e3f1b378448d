/*
 * Finds words in command lines and converts moves from and to coordinate text. Lookups by keyword
 * rest on findWord, which yields an offset; getTextAfter cuts the line behind it, and getIntAfter
 * reads the first token there. takeToken instead shortens the view it is given, so repeated calls
 * walk a list until an empty token marks its end.
 */
#include "frontend/uci/words.h"

#include "board/notation.h"
#include "support/text.h"

namespace ostrelin {

std::optional<std::size_t> findWord(std::string_view text, std::string_view word) {
    for (std::size_t start = 0, found; (found = text.find(word, start)) != std::string_view::npos;) {
        const std::size_t end = found + word.size();
        const bool startsWord = found == start || isWhiteSpace(text[found - 1]);
        if (startsWord && (end == text.size() || isWhiteSpace(text[end]))) return found;
        // May lie one past the end of the text; find then returns npos and the loop ends.
        start = end + 1;
    }
    return std::nullopt;
}

std::optional<std::string_view> getTextAfter(std::string_view line, std::string_view word) {
    const auto found = findWord(line, word);
    return found ? std::optional(line.substr(*found + word.size())) : std::nullopt;
}

std::string_view takeToken(std::string_view& text) {
    text = skipCharacters(text, WHITE_SPACE);
    const std::string_view token = text.substr(0, text.find_first_of(WHITE_SPACE));
    text.remove_prefix(token.size());
    // The whole token has already left the text, so a cut tail is not read as the next token.
    return token.substr(0, MAX_TOKEN_LENGTH);
}

std::string copyToken(std::string_view text) {
    return std::string(takeToken(text));
}

// The fallback stands in only for a missing word, not for a word without a number.
int getIntAfter(std::string_view line, std::string_view word, int fallback) {
    const auto rest = getTextAfter(line, word);
    return rest ? parseInteger(copyToken(*rest)) : fallback;
}

Move parseCoordinateMove(std::string_view token) {
    if (token.size() < 4) return NO_MOVE;
    const Square from = parseSquare(token[0], token[1]);
    const Square to = parseSquare(token[2], token[3]);
    if (from == NO_SQUARE || to == NO_SQUARE) return NO_MOVE;

    // Any other fifth character is no promotion, and the move is then refused if a pawn reaches the
    // last rank with it.
    const bool promotes = token.size() > 4 && charInSet("qrbnQRBN", token[4]);
    return getPackedMove(from, to, promotes ? getKind(pieceFromChar(token[4])) : NO_PIECE);
}

std::string formatUciMove(Move move) {
    std::string text = formatSquare(getFromSquare(move)) + formatSquare(getToSquare(move));
    // UCI writes promotions in lower case, as in "e7e8q", hence black's symbol for either side.
    if (const Piece promotion = getPromotionPiece(move); promotion != NO_PIECE)
        text += pieceSymbol[getPiece(promotion, BLACK)];
    return text;
}

}  // namespace ostrelin
