#include "frontend/pgn/reader.h"

#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "board/attackers.h"
#include "board/fen.h"
#include "board/geometry.h"
#include "board/legality.h"
#include "board/make_move.h"
#include "board/notation.h"
#include "frontend/pgn/scan.h"
#include "support/io.h"
#include "support/memory.h"
#include "support/text.h"

namespace ostrelin {

namespace {

constexpr std::size_t MAX_SAN_LENGTH = 15;

// An illegal move is shown by its word; a longer word is cut, so that a text without blanks stays short.
constexpr std::size_t MAX_WORD_SHOWN = 32;

// Moves past a variation that is not read, up to the ')' that closes it or the end of the text;
// brackets in comments do not count.
void skipVariation(std::string_view text, std::size_t& index) {
    for (int open = 1; index < text.size() && open > 0; ++index) {
        if (const auto end = findCommentEnd(text, index))
            index = *end;
        else if (text[index] == '(')
            ++open;
        else if (text[index] == ')')
            --open;
    }
    index = std::min(index, text.size());
}

bool isLetter(char character) {
    return (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z');
}

// The square that the two characters at `index` name, if there are two.
Square readSquare(std::string_view text, std::size_t index) {
    return index + 1 < text.size() ? parseSquare(text[index], text[index + 1]) : NO_SQUARE;
}

Square stepBack(Square square, Color mover) {
    const int from = mover == WHITE ? square - 8 : square + 8;
    return from >= A1 && from <= H8 ? static_cast<Square>(from) : NO_SQUARE;
}

// The piece named after a closing '='; NO_PIECE without one, nothing when a pawn cannot become it.
std::optional<Piece> readPromotion(std::string_view text) {
    if (text.size() < 4 || text[text.size() - 2] != '=') return NO_PIECE;
    switch (text.back()) {
        case 'Q': return QUEEN;
        case 'R': return ROOK;
        case 'B': return BISHOP;
        case 'N': return KNIGHT;
        default: return std::nullopt;
    }
}

}  // namespace

bool openPgnFile(PgnFile& pgnFile, const std::string& path) {
    closePgnFile(pgnFile);
    pgnFile.file = openFile(path, "rb");
    pgnFile.path = path;
    if (!pgnFile.file) return false;
    auto scanned = scanGames(pgnFile.file.get(), path);
    if (!scanned) {
        closePgnFile(pgnFile);
        return false;
    }
    pgnFile.gameStart = std::move(scanned->gameStart);
    pgnFile.numberOfGames = static_cast<int>(pgnFile.gameStart.size()) - 1;
    pgnFile.holdsText = scanned->holdsText;
    if (scanned->spool) pgnFile.file = std::move(scanned->spool);
    return true;
}

void closePgnFile(PgnFile& pgnFile) {
    pgnFile.gameStart.clear();
    pgnFile.numberOfGames = 0;
    pgnFile.gameLost = pgnFile.holdsText = false;
    pgnFile.file.reset();
}

std::optional<std::string> readGameText(PgnFile& pgnFile, int index) {
    if (index < 1 || index > pgnFile.numberOfGames) return std::nullopt;
    const std::uint64_t start = pgnFile.gameStart[index - 1];
    const std::uint64_t length = pgnFile.gameStart[index] - start;
    // A game larger than the address space can't be held, as memory of any other kind that runs out.
    if (length > std::string().max_size()) reportExhaustedMemory();
    // The '[' that opens the next game is read too: that and the game's own '[' show that the game is
    // still where the scan found it.
    const bool last = index == pgnFile.numberOfGames;
    std::string text(static_cast<std::size_t>(length) + (last ? 0 : 1), '\0');
    std::FILE* stream = pgnFile.file.get();
    if (fseeko(stream, static_cast<off_t>(start), SEEK_SET) != 0 ||
        std::fread(text.data(), 1, text.size(), stream) != text.size()) {
        if (std::ferror(stream))
            logReport("### Game %d of PGN file '%s' could not be read: %s.\n", index, pgnFile.path.c_str(),
                      std::strerror(errno));
        else
            logReport("### Game %d of PGN file '%s' is no longer where it was found: the file shrank.\n",
                      index, pgnFile.path.c_str());
        pgnFile.gameLost = true;
        return std::nullopt;
    }
    if (text.front() != '[' || (!last && text.back() != '[')) {
        logReport("### Game %d of PGN file '%s' is no longer where it was found: the file changed.\n", index,
                  pgnFile.path.c_str());
        pgnFile.gameLost = true;
        return std::nullopt;
    }
    if (!last) text.pop_back();
    // Few texts hold a byte that is read as absent; the others are not copied.
    if (text.find_first_of(std::string_view("\0\xEF", 2)) != std::string::npos)
        text = removeUnreadBytes(text);
    const std::string_view trimmed = trimString(text);
    text.erase(static_cast<std::size_t>(trimmed.data() - text.data()) + trimmed.size());
    text.erase(0, static_cast<std::size_t>(trimmed.data() - text.data()));
    return text;
}

std::optional<PgnInputError> parseGame(std::string_view text, PgnGame& game) {
    const std::size_t moveTextStart = findMoveText(text);
    const std::string_view tags = text.substr(0, moveTextStart);
    for (const auto& [name, field] : tagFields) game.tags.*field = getTagValue(tags, name);
    game.moveText.clear();
    game.firstMove.reset();
    game.lastMove = nullptr;

    if (moveTextStart == std::string_view::npos) return std::nullopt;
    game.moveText = trimString(text.substr(moveTextStart));

    const auto start = getCurrentPosition(game);
    if (!start) return std::nullopt;
    std::size_t index = 0;
    MoveTextSkips skips;
    auto error = parseMoveText(game.moveText, index, *start, game.firstMove, skips);
    if (skips.deepVariations > 0)
        logDebug("### %d variation(s) nested more than %d deep left out.\n", skips.deepVariations,
                 MAX_VARIATION_DEPTH);
    if (skips.bracketsWithoutMove > 0)
        logDebug("### %d '(' without a move before it skipped.\n", skips.bracketsWithoutMove);
    if (skips.unmatchedBrackets > 0)
        logDebug("### %d ')' without its '(' skipped.\n", skips.unmatchedBrackets);
    return error;
}

void haltOnInputError(const PgnInputError& error) {
    logDebug("%s", error.message.c_str());
    printPositionAndHalt(error.position);
    exitProgram(255);
}

std::optional<PgnGame> loadGame(PgnFile& pgnFile, int index) {
    const auto text = readGameText(pgnFile, index);
    if (!text) return std::nullopt;
    PgnGame game;
    if (const auto error = parseGame(*text, game)) haltOnInputError(*error);
    return game;
}

std::string getTagValue(std::string_view text, std::string_view name) {
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (const auto end = findCommentEnd(text, at)) {
            at = *end;
        } else if (text[at] == '[') {
            const TagPair tag = readTagPair(text, at);
            if (tag.name == name) return std::string(tag.value.substr(0, MAX_TAG_LENGTH));
            at = tag.end - 1;
        }
    }
    return {};
}

std::optional<PgnInputError> parseMoveText(std::string_view text, std::size_t& index,
                                           const Position& position, MoveTree& firstNode,
                                           MoveTextSkips& skips, int depth) {
    Position board = position;
    MoveNode* current = nullptr;
    int bracketsOpenedWithoutMove = 0;
    while (index < text.size()) {
        const char character = text[index++];
        if (charInSet(" \r\n0123456789.", character)) continue;

        if (const auto end = findCommentEnd(text, index - 1)) {
            // A braced comment belongs to the move before it. One to the end of its line, or a line kept
            // for other programs, is not kept.
            if (character == '{' && current) current->comment = std::string(text.substr(index, *end - index));
            index = *end;
        } else if (character == '(') {
            // Without a move to vary, the bracket is read as if it were not there, and so is its ')'.
            if (!current) {
                ++bracketsOpenedWithoutMove;
                ++skips.bracketsWithoutMove;
                continue;
            }
            if (depth >= MAX_VARIATION_DEPTH) {
                skipVariation(text, index);
                ++skips.deepVariations;
                continue;
            }
            MoveTree variation;
            if (auto error = parseMoveText(text, index, current->position, variation, skips, depth + 1))
                return error;
            if (variation) appendAlternative(*current, std::move(variation));
        } else if (character == ')') {
            if (bracketsOpenedWithoutMove > 0) {
                --bracketsOpenedWithoutMove;
                continue;
            }
            if (depth > 0) return std::nullopt;
            // The main line reads on: a stray bracket is no reason to lose the rest of the game.
            ++skips.unmatchedBrackets;
        } else if (character == '$') {
            const std::string glyph = copyUntil(text.substr(index - 1), " )\r\n");
            if (current) current->nag += (current->nag.empty() ? "" : " ") + glyph;
        } else if (isLetter(character)) {
            // A word that begins with a letter is a move; one that is none, such as "nf3", is refused
            // rather than read from its second letter on. A word ends where a comment or a variation
            // begins, even without a blank before it.
            const std::size_t wordEnd = std::min(text.find_first_of(" \t\n\v\f\r);{(", index), text.size());
            const std::string_view word = text.substr(index - 1, wordEnd - index + 1);
            const Move move = parseSanMove(word, board);
            if (!moveIsLegal(board, move)) {
                const std::string_view shown = word.substr(0, MAX_WORD_SHOWN);
                return PgnInputError{formatText("### Illegal move: %d%s %.*s\n", board.moveNumber,
                                                board.activeColor == WHITE ? "." : "...",
                                                static_cast<int>(shown.size()), shown.data()),
                                     board};
            }
            MoveTree& link = current ? current->nextNode : firstNode;
            link = newMoveNode(board, move, current);
            current = link.get();
            playMove(board, move);
            index = wordEnd;
        }
        // Anything else, results and move marks among them, means nothing here.
    }
    return std::nullopt;
}

Move parseSanMove(std::string_view token, const Position& position) {
    const std::string_view text =
        token.substr(0, std::min(token.find_first_of("+#!?) \t\n\v\f\r"), MAX_SAN_LENGTH));
    if (text.empty()) return NO_MOVE;
    switch (text[0]) {
        case 'B': return parsePieceMove(position, text, BISHOP);
        case 'K': return parsePieceMove(position, text, KING);
        case 'N': return parsePieceMove(position, text, KNIGHT);
        case 'Q': return parsePieceMove(position, text, QUEEN);
        case 'R': return parsePieceMove(position, text, ROOK);
        case 'O': return parseCastlingMove(position, text);
        default: return text[0] >= 'a' && text[0] <= 'h' ? parsePawnMove(position, text) : NO_MOVE;
    }
}

Move parsePieceMove(const Position& position, std::string_view text, Piece kind) {
    if (text.size() < 3) return NO_MOVE;
    const Square to = readSquare(text, text.size() - 2);
    if (to == NO_SQUARE) return NO_MOVE;

    int fileHint = -1;
    int rankHint = -1;
    for (char hint : text.substr(1, text.size() - 3)) {
        if (hint >= 'a' && hint <= 'h') fileHint = hint - 'a';
        if (hint >= '1' && hint <= '8') rankHint = hint - '1';
    }
    const Color mover = position.activeColor;
    if (fileHint >= 0 && rankHint >= 0) {
        const Square from = getSquare(fileHint, rankHint);
        return position.piece[from] == getPiece(kind, mover) ? getPackedMoveFromTo(from, to) : NO_MOVE;
    }

    Bitboard candidates =
        getDirectAttackers(position, to, mover, position.allPieces) & getPieces(position, kind, mover);
    if (fileHint >= 0)
        candidates &= getFileMask(fileHint);
    else if (rankHint >= 0)
        candidates &= getRankMask(rankHint);
    if (candidates == 0) return NO_MOVE;

    // The word must tell the mover from every twin that may move there too; a pinned twin may not. When
    // no candidate may move, the lowest stands for the word, and the caller refuses it.
    Move named = getPackedMoveFromTo(getLowestSquare(candidates), to);
    int legalMoves = 0;
    for (Square from : highestFirst(candidates)) {
        const Move move = getPackedMoveFromTo(from, to);
        if (!moveIsLegal(position, move)) continue;
        named = move;
        ++legalMoves;
    }
    return legalMoves > 1 ? NO_MOVE : named;
}

Move parsePawnMove(const Position& position, std::string_view text) {
    if (text.size() < 2) return NO_MOVE;
    const Color mover = position.activeColor;
    Square from = NO_SQUARE;
    Square to = NO_SQUARE;
    if (text.size() >= 4 && text[1] == 'x') {
        to = readSquare(text, 2);
        // A pawn takes on a neighbouring file, from the rank behind its target.
        const Square besideTarget = parseSquare(text[0], text[3]);
        if (to != NO_SQUARE && besideTarget != NO_SQUARE && distance(besideTarget, to) == 1)
            from = stepBack(besideTarget, mover);
    } else {
        to = readSquare(text, 0);
        if (to != NO_SQUARE) from = stepBack(to, mover);
        // A pawn that does not stand right behind its target may have come two squares.
        if (from != NO_SQUARE && position.piece[from] == NO_PIECE) from = stepBack(from, mover);
    }
    if (from == NO_SQUARE || to == NO_SQUARE || position.piece[from] != getPiece(PAWN, mover)) return NO_MOVE;
    const auto promotion = readPromotion(text);
    return promotion ? getPackedMove(from, to, *promotion) : NO_MOVE;
}

Move parseCastlingMove(const Position& position, std::string_view text) {
    const Square king = getFlippedSquare(E1, position.activeColor);
    if (text == "O-O") return getPackedMoveFromTo(king, getSquare(FILE_G, getRank(king)));
    if (text == "O-O-O") return getPackedMoveFromTo(king, getSquare(FILE_C, getRank(king)));
    return NO_MOVE;
}

}  // namespace ostrelin
