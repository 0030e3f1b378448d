#include "frontend/pgn/reader.h"

#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "board/fen.h"
#include "board/make_move.h"
#include "board/notation.h"
#include "frontend/pgn/san.h"
#include "frontend/pgn/scan.h"
#include "support/io.h"
#include "support/memory.h"
#include "support/text.h"

namespace ostrelin {

namespace {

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
    game.mainLineHasNullMove = false;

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
    game.mainLineHasNullMove = skips.mainLineNullMove;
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

namespace {

// Reads the variation of `current` that opens at `index`, or passes over one nested too deeply.
std::optional<PgnInputError> readVariation(std::string_view text, std::size_t& index, MoveNode& current,
                                           MoveTextSkips& skips, int depth) {
    if (depth >= MAX_VARIATION_DEPTH) {
        skipVariation(text, index);
        ++skips.deepVariations;
        return std::nullopt;
    }
    MoveTree variation;
    if (auto error = parseMoveText(text, index, current.position, variation, skips, depth + 1)) return error;
    if (variation) appendAlternative(current, std::move(variation));
    return std::nullopt;
}

}  // namespace

std::optional<PgnInputError> parseMoveText(std::string_view text, std::size_t& index,
                                           const Position& position, MoveTree& firstNode,
                                           MoveTextSkips& skips, int depth) {
    Position board = position;
    MoveNode* current = nullptr;
    int bracketsOpenedWithoutMove = 0;
    while (index < text.size()) {
        if (const std::size_t blank = getBlankLength(text, index)) {
            index += blank;
            continue;
        }
        const char character = text[index++];
        if (const auto commentEnd = findCommentEnd(text, index - 1)) {
            // A braced comment belongs to the move before it. One to the end of its line, or a line kept
            // for other programs, is not kept.
            if (character == '{' && current)
                current->comment = std::string(text.substr(index, *commentEnd - index));
            index = *commentEnd;
        } else if (character == '(') {
            // Without a move to vary, the bracket is read as if it were not there, and so is its ')'.
            if (!current) {
                ++bracketsOpenedWithoutMove;
                ++skips.bracketsWithoutMove;
            } else if (auto error = readVariation(text, index, *current, skips, depth)) {
                return error;
            }
        } else if (character == ')') {
            if (bracketsOpenedWithoutMove > 0) {
                --bracketsOpenedWithoutMove;
                continue;
            }
            if (depth > 0) return std::nullopt;
            // The main line reads on: a stray bracket is no reason to lose the rest of the game.
            ++skips.unmatchedBrackets;
        } else if (character == '$') {
            const std::size_t end = findWordEnd(text, index);
            const std::string_view glyph = text.substr(index - 1, end - index + 1);
            if (current) {
                if (!current->nag.empty()) current->nag += ' ';
                current->nag += glyph;
            }
            index = end;
        } else if (character != '}' && character != '%') {
            // A brace that closes nothing, and a '%' that does not begin its line, mean nothing here.
            const std::size_t wordEnd = findWordEnd(text, index);
            const std::string_view word = getMoveWord(text.substr(index - 1, wordEnd - index + 1));
            index = wordEnd;
            if (word.empty()) continue;
            if (isNullMoveWord(word)) {
                // A side that passes leaves the board where no game goes on: the line ends here.
                if (depth > 0) {
                    skipVariation(text, index);
                } else {
                    skips.mainLineNullMove = true;
                    index = text.size();
                }
                return std::nullopt;
            }
            const Move move = parseSanMove(word, board);
            if (move == NO_MOVE) {
                const std::string shown = makePrintable(word.substr(0, MAX_WORD_SHOWN));
                return PgnInputError{formatText("### Illegal move: %d%s %s\n", board.moveNumber,
                                                board.activeColor == WHITE ? "." : "...", shown.c_str()),
                                     board};
            }
            MoveTree& link = current ? current->nextNode : firstNode;
            link = newMoveNode(board, move, current);
            current = link.get();
            playMove(board, move);
        }
    }
    return std::nullopt;
}

}  // namespace ostrelin
