#include "frontend/pgn/reader.h"

#include <sys/types.h>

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

// A tag pair as the game scan reads it: the name after its '[', and the value as written between its
// quotes, empty when it does not end on its line.
struct TagPair {
    std::string_view name;
    std::string_view value;
};

bool isTagNameCharacter(char character) {
    return (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z') ||
           (character >= '0' && character <= '9') || character == '_';
}

std::string_view getTagName(std::string_view text, std::size_t start) {
    std::size_t end = start;
    while (end < text.size() && isTagNameCharacter(text[end])) ++end;
    return text.substr(start, end - start);
}

// The tag pairs of a tag section in their order, cut where the game scan cuts them.
std::vector<TagPair> readTagPairs(std::string_view text) {
    std::vector<TagPair> pairs;
    GameScan scan;
    // After the first '[' since the last pair on the line, which names the next pair.
    std::size_t nameStart = std::string_view::npos;
    std::size_t valueStart = 0;
    std::size_t lastQuote = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char character = text[i];
        const bool wasQuoted = scan.inTagValue();
        scan.take(character);
        if (!wasQuoted) {
            if (scan.inTagValue())
                valueStart = i + 1;
            else if (isLineEnd(character))
                nameStart = std::string_view::npos;
            else if (character == '[' && !scan.inComment() && nameStart == std::string_view::npos)
                nameStart = i + 1;
        } else if (scan.inTagValue()) {
            // Only blanks stand between the closing quote and the ']', so that quote is the last one.
            if (character == '"') lastQuote = i;
        } else {
            // The value ended at its ']', or at the line end when it was never closed.
            if (nameStart != std::string_view::npos) {
                const std::string_view value =
                    character == ']' ? text.substr(valueStart, lastQuote - valueStart) : std::string_view();
                pairs.push_back({getTagName(text, nameStart), value});
            }
            nameStart = std::string_view::npos;
        }
    }
    return pairs;
}

std::string findTagValue(const std::vector<TagPair>& pairs, std::string_view name) {
    for (const TagPair& pair : pairs)
        if (pair.name == name) return std::string(pair.value.substr(0, MAX_TAG_LENGTH));
    return {};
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
    const std::vector<TagPair> tagPairs = readTagPairs(text.substr(0, moveTextStart));
    for (const auto& [name, field] : tagFields) game.tags.*field = findTagValue(tagPairs, name);
    game.moveText.clear();
    game.firstMove.reset();
    game.lastMove = nullptr;
    game.mainLineHasNullMove = false;

    if (moveTextStart == std::string_view::npos) return std::nullopt;
    game.moveText = trimString(text.substr(moveTextStart));

    const auto start = getCurrentPosition(game);
    if (!start) return std::nullopt;
    MoveTextSkips skips;
    auto error = parseMoveText(game.moveText, *start, game.firstMove, skips);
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
    return findTagValue(readTagPairs(text), name);
}

namespace {

// A move text as it is read: where the reading stands, in its lines and comments.
struct MoveTextReader {
    std::string_view text;
    std::size_t index = 0;
    TextPlace place{};

    bool atEnd() const { return index >= text.size(); }
    Reading take() { return place.take(text[index++]); }
    void takeUpTo(std::size_t end) {
        while (index < end) take();
    }
    // Takes the rest of the comment that the last character opened; where its text ends, before the
    // '}' or the line end that closes it, or at the end of the text.
    std::size_t passComment() {
        while (!atEnd() && place.inComment()) take();
        return place.inComment() ? index : index - 1;
    }
};

// Moves past a variation that is not read, up to the ')' that closes it or the end of the text;
// brackets in comments do not count.
void skipVariation(MoveTextReader& reader) {
    for (int open = 1; !reader.atEnd() && open > 0;) {
        const char character = reader.text[reader.index];
        if (reader.take() == Reading::OPENS_COMMENT)
            reader.passComment();
        else if (character == '(')
            ++open;
        else if (character == ')')
            --open;
    }
}

std::optional<PgnInputError> readLine(MoveTextReader& reader, const Position& position, MoveTree& firstNode,
                                      MoveTextSkips& skips, int depth);

// A side that passes leaves the board where no game goes on, so the line ends at a null move: the rest
// of a variation is passed over, and in the main line the rest of the game.
void endLineAtNullMove(MoveTextReader& reader, MoveTextSkips& skips, int depth) {
    if (depth > 0) {
        skipVariation(reader);
        return;
    }
    skips.mainLineNullMove = true;
    reader.index = reader.text.size();
}

PgnInputError getIllegalMoveError(const Position& board, std::string_view word) {
    const std::string shown = makePrintable(word.substr(0, MAX_WORD_SHOWN));
    return {formatText("### Illegal move: %d%s %s\n", board.moveNumber,
                       board.activeColor == WHITE ? "." : "...", shown.c_str()),
            board};
}

void appendGlyph(MoveNode* current, std::string_view glyph) {
    if (!current) return;
    if (!current->nag.empty()) current->nag += ' ';
    current->nag += glyph;
}

// Reads the variation of `current` that opens where the reader stands, or passes over one nested too
// deeply.
std::optional<PgnInputError> readVariation(MoveTextReader& reader, MoveNode& current, MoveTextSkips& skips,
                                           int depth) {
    if (depth >= MAX_VARIATION_DEPTH) {
        skipVariation(reader);
        ++skips.deepVariations;
        return std::nullopt;
    }
    MoveTree variation;
    if (auto error = readLine(reader, current.position, variation, skips, depth + 1)) return error;
    if (variation) appendAlternative(current, std::move(variation));
    return std::nullopt;
}

// Reads a line of moves up to the ')' that closes it or the end of the text.
std::optional<PgnInputError> readLine(MoveTextReader& reader, const Position& position, MoveTree& firstNode,
                                      MoveTextSkips& skips, int depth) {
    const std::string_view text = reader.text;
    Position board = position;
    MoveNode* current = nullptr;
    int bracketsOpenedWithoutMove = 0;
    while (!reader.atEnd()) {
        if (const std::size_t blank = getBlankLength(text, reader.index)) {
            reader.takeUpTo(reader.index + blank);
            continue;
        }
        const std::size_t start = reader.index;
        const char character = text[start];
        if (reader.take() == Reading::OPENS_COMMENT) {
            // A braced comment belongs to the move before it. One to the end of its line, or a line kept
            // for other programs, is not kept.
            const std::size_t commentEnd = reader.passComment();
            if (character == '{' && current)
                current->comment = std::string(text.substr(start + 1, commentEnd - start - 1));
        } else if (character == '(') {
            // Without a move to vary, the bracket is read as if it were not there, and so is its ')'.
            if (!current) {
                ++bracketsOpenedWithoutMove;
                ++skips.bracketsWithoutMove;
            } else if (auto error = readVariation(reader, *current, skips, depth)) {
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
            const std::size_t end = findWordEnd(text, reader.index);
            appendGlyph(current, text.substr(start, end - start));
            reader.takeUpTo(end);
        } else if (character != '}' && character != '%') {
            // A brace that closes nothing, and a '%' that does not begin its line, mean nothing here.
            const std::size_t wordEnd = findWordEnd(text, reader.index);
            const std::string_view word = getMoveWord(text.substr(start, wordEnd - start));
            reader.takeUpTo(wordEnd);
            if (word.empty()) continue;
            if (isNullMoveWord(word)) {
                endLineAtNullMove(reader, skips, depth);
                return std::nullopt;
            }
            const Move move = parseSanMove(word, board);
            if (move == NO_MOVE) return getIllegalMoveError(board, word);
            MoveTree& link = current ? current->nextNode : firstNode;
            link = newMoveNode(board, move, current);
            current = link.get();
            playMove(board, move);
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<PgnInputError> parseMoveText(std::string_view text, const Position& position,
                                           MoveTree& firstNode, MoveTextSkips& skips) {
    MoveTextReader reader{.text = text};
    return readLine(reader, position, firstNode, skips, 0);
}

}  // namespace ostrelin
