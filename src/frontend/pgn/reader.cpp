#include "frontend/pgn/reader.h"

#include <algorithm>
#include <array>
#include <utility>

#include "board/fen.h"
#include "board/make_move.h"
#include "board/notation.h"
#include "frontend/pgn/san.h"
#include "support/io.h"
#include "support/text.h"

namespace ostrelin {

namespace {

constexpr std::size_t CHUNK_SIZE = 8192;

// An illegal move is shown by its word; a longer word is cut, so that a text without blanks stays short.
constexpr std::size_t MAX_WORD_SHOWN = 32;

// Some editors open a file with the mark of its encoding, and `cat` of two such files leaves one in front
// of the second file's first game. It is read as if it were not there, and so are NUL bytes.
constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

// Holds back the bytes of a byte-order mark until it is complete, so that a mark is found across the
// chunks in which a file is read.
class ByteFilter {
public:
    // The bytes to read in place of this one: none, or those held back and then it.
    std::string_view take(char character) {
        if (character == '\0') return {};
        if (character == BYTE_ORDER_MARK[held]) {
            if (++held == BYTE_ORDER_MARK.size()) held = 0;
            return {};
        }
        // A mark cut short is text after all, and the byte may begin another.
        std::size_t count = finish().size();
        if (character == BYTE_ORDER_MARK[0])
            held = 1;
        else
            bytes[count++] = character;
        return {bytes.data(), count};
    }

    // The bytes held back at the end of the text.
    std::string_view finish() {
        std::copy_n(BYTE_ORDER_MARK.begin(), held, bytes.begin());
        return {bytes.data(), std::exchange(held, 0)};
    }

private:
    std::array<char, BYTE_ORDER_MARK.size()> bytes{};
    std::size_t held = 0;
};

std::string removeUnreadBytes(std::string_view text) {
    std::string kept;
    kept.reserve(text.size());
    ByteFilter filter;
    for (char character : text) kept += filter.take(character);
    return kept += filter.finish();
}

bool isLineEnd(char character) {
    return character == '\n' || character == '\r';
}

// Where a text stands in its lines, by the one rule for line ends: in a run of line feeds and carriage
// returns, each line feed ends a line, and a run without one ends a line with each carriage return. So
// LF, CR LF, CR, CR CR LF and LF CR each end one line, and a file reads the same in any of them. A run is
// counted when it is over, which holds across the chunks of a file as well. A line of spaces is empty.
struct LinePlace {
    int lineFeeds = 0;
    int carriageReturns = 0;
    int linesEnded = 0;       // since the last character that is neither a space nor a line end
    bool atLineStart = true;  // nothing but spaces since the last line end, or the start of the text

    // Adds a line end to the run; false for any other character.
    bool addLineEnd(char character) {
        if (!isLineEnd(character)) return false;
        ++(character == '\n' ? lineFeeds : carriageReturns);
        atLineStart = true;
        return true;
    }

    // Takes a character that is no line end: true when an empty line lies before it.
    bool takeCharacter(char character) {
        linesEnded += lineFeeds > 0 ? lineFeeds : carriageReturns;
        lineFeeds = carriageReturns = 0;
        const bool afterEmptyLine = linesEnded >= 2;
        if (character != ' ') {
            linesEnded = 0;
            atLineStart = false;
        }
        return afterEmptyLine;
    }
};

// What a pipe brings between the words of a game: blanks, line ends and comments to the end of a line,
// which may run on without end after a game's last word. They are kept as they are up to a bound;
// beyond it only the line ends that the reading can tell apart stay: one, or an empty line.
constexpr std::size_t MAX_FILLER_KEPT = 4096;

class Filler {
public:
    void take(char character) {
        if (!lines.addLineEnd(character)) containsEmptyLine |= lines.takeCharacter(character);
        endsLine |= isLineEnd(character);
        if (bytes.size() < MAX_FILLER_KEPT)
            bytes += character;
        else
            overflowed = true;
    }

    // Moves the filler to the end of the text, before what follows it.
    void moveTo(std::string& text, char next) {
        if (!overflowed)
            text += bytes;
        else
            text += containsEmptyLine || lines.takeCharacter(next) ? "\n\n" : endsLine ? "\n" : " ";
        *this = {};
    }

private:
    std::string bytes;
    LinePlace lines;
    bool containsEmptyLine = false;
    bool endsLine = false;
    bool overflowed = false;
};

// Where the scan of a file stands; it carries across the chunks in which the file is read.
struct GameScan {
    ByteFilter bytes;
    LinePlace lines;
    int commentDepth = 0;        // braces opened
    bool inLineComment = false;  // after a ';', or on a line that begins with '%'
    bool onTagLine = false;
    bool afterTagLine = false;  // nothing but the tag lines of the last game since it began
    bool keepsTexts = false;    // the source can't be read twice
    Filler filler;              // of the text kept last
};

// Whether the character is the '[' that opens a game. A game opens at a tag line, a '[' that begins a
// line outside comments, unless it follows the tag lines of the game that opened last with no empty line
// and nothing but comments between.
bool opensGame(GameScan& scan, char character) {
    LinePlace& lines = scan.lines;
    if (lines.addLineEnd(character)) {
        scan.onTagLine = scan.inLineComment = false;
        return false;
    }
    const bool beginsLine = lines.atLineStart;
    if (lines.takeCharacter(character) && scan.commentDepth == 0) scan.afterTagLine = false;
    if (character == ' ' || scan.inLineComment) return false;
    if (scan.commentDepth > 0) {
        // After a '{' in a comment, any character but a blank or a brace is taken to mean that the
        // comment has ended.
        if (character == '{')
            ++scan.commentDepth;
        else if (character == '}')
            --scan.commentDepth;
        else if (scan.commentDepth > 1)
            scan.commentDepth = 0;
        return false;
    }
    switch (character) {
        case '{': scan.commentDepth = 1; return false;
        case ';': scan.inLineComment = true; return false;
        case '%':
            if (!beginsLine) break;
            scan.inLineComment = true;
            return false;
        case '[':
            if (!beginsLine) break;
            scan.onTagLine = true;
            return !std::exchange(scan.afterTagLine, true);
        default: break;
    }
    if (!scan.onTagLine) scan.afterTagLine = false;
    return false;
}

// A kept text ends with its last character that is not white space, as a text read from a file does.
void finishLastText(PgnFile& pgnFile, GameScan& scan) {
    if (pgnFile.gameText.empty()) return;
    std::string& text = pgnFile.gameText.back();
    scan.filler.moveTo(text, '\n');
    text.erase(text.find_last_not_of(WHITE_SPACE) + 1);
}

void keepCharacter(PgnFile& pgnFile, GameScan& scan, char character) {
    // Bytes before the first game belong to none.
    if (pgnFile.gameText.empty()) return;
    if (character == ' ' || isLineEnd(character) || scan.inLineComment) return scan.filler.take(character);
    std::string& text = pgnFile.gameText.back();
    scan.filler.moveTo(text, character);
    text += character;
}

void scanCharacter(PgnFile& pgnFile, GameScan& scan, char character, std::uint64_t offset) {
    if (opensGame(scan, character)) {
        pgnFile.gameStart.push_back(offset);
        ++pgnFile.numberOfGames;
        if (scan.keepsTexts) {
            finishLastText(pgnFile, scan);
            pgnFile.gameText.emplace_back();
        }
    }
    if (scan.keepsTexts) keepCharacter(pgnFile, scan, character);
}

void scanGameStarts(PgnFile& pgnFile, std::string_view chunk, std::uint64_t offset, GameScan& scan) {
    for (std::size_t i = 0; i < chunk.size(); ++i)
        for (char character : scan.bytes.take(chunk[i])) scanCharacter(pgnFile, scan, character, offset + i);
}

bool indexGames(PgnFile& pgnFile) {
    std::FILE* stream = pgnFile.file.get();
    GameScan scan;
    // A pipe can't go back to a game, so the games are kept as they go by.
    scan.keepsTexts = std::fseek(stream, 0, SEEK_SET) != 0;
    std::clearerr(stream);
    std::array<char, CHUNK_SIZE> chunk;
    std::uint64_t offset = 0;
    for (std::size_t length = CHUNK_SIZE; length == CHUNK_SIZE; offset += length) {
        length = std::fread(chunk.data(), 1, chunk.size(), stream);
        scanGameStarts(pgnFile, std::string_view(chunk.data(), length), offset, scan);
    }
    if (std::ferror(stream)) return false;
    for (char character : scan.bytes.finish()) scanCharacter(pgnFile, scan, character, offset);
    finishLastText(pgnFile, scan);
    pgnFile.gameStart.push_back(offset);
    return true;
}

// Where the text after the first empty line begins.
std::size_t findEmptyLine(std::string_view text) {
    LinePlace lines;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!lines.addLineEnd(text[i]) && lines.takeCharacter(text[i])) return i;
    return std::string_view::npos;
}

// Whether only spaces stand between the character and the line end before it, or the start.
bool beginsLine(std::string_view text, std::size_t index) {
    const std::size_t before = index == 0 ? std::string_view::npos : text.find_last_not_of(' ', index - 1);
    return before == std::string_view::npos || isLineEnd(text[before]);
}

// A ';', or a '%' that begins its line, opens a comment that runs to the end of the line.
bool opensLineComment(std::string_view text, std::size_t index) {
    return text[index] == ';' || (text[index] == '%' && beginsLine(text, index));
}

std::size_t findLineEnd(std::string_view text, std::size_t index) {
    return std::min(text.find_first_of("\r\n", index), text.size());
}

// Moves past a variation that is not read, up to the ')' that closes it or the end of the text;
// brackets in comments do not count.
void skipVariation(std::string_view text, std::size_t& index) {
    for (int open = 1; index < text.size() && open > 0;) {
        const char character = text[index++];
        if (character == '{')
            index = std::min(text.find('}', index), text.size());
        else if (opensLineComment(text, index - 1))
            index = findLineEnd(text, index);
        else if (character == '(')
            ++open;
        else if (character == ')')
            --open;
    }
}

bool isLetter(char character) {
    return (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z');
}

bool isTagNameCharacter(char character) {
    return isLetter(character) || (character >= '0' && character <= '9') || character == '_';
}

}  // namespace

bool openPgnFile(PgnFile& pgnFile, const std::string& path) {
    closePgnFile(pgnFile);
    pgnFile.file = openFile(path, "rb");
    if (!pgnFile.file) return false;
    if (indexGames(pgnFile)) return true;
    closePgnFile(pgnFile);
    return false;
}

void closePgnFile(PgnFile& pgnFile) {
    pgnFile.gameStart.clear();
    pgnFile.gameText.clear();
    pgnFile.numberOfGames = 0;
    pgnFile.file.reset();
}

std::optional<std::string> readGameText(PgnFile& pgnFile, int index) {
    if (index < 1 || index > pgnFile.numberOfGames) return std::nullopt;
    if (!pgnFile.gameText.empty()) return pgnFile.gameText[index - 1];
    const std::uint64_t start = pgnFile.gameStart[index - 1];
    std::string text(pgnFile.gameStart[index] - start, '\0');
    if (std::fseek(pgnFile.file.get(), static_cast<long>(start), SEEK_SET) != 0) return std::nullopt;
    text.resize(std::fread(text.data(), 1, text.size(), pgnFile.file.get()));
    // Few texts hold a byte that is read as absent; the others are not copied.
    if (text.find_first_of(std::string_view("\0\xEF", 2)) != std::string::npos)
        text = removeUnreadBytes(text);
    const std::string_view trimmed = trimString(text);
    text.erase(static_cast<std::size_t>(trimmed.data() - text.data()) + trimmed.size());
    text.erase(0, static_cast<std::size_t>(trimmed.data() - text.data()));
    return text;
}

std::optional<PgnInputError> parseGame(std::string_view text, PgnGame& game) {
    for (const auto& [name, field] : tagFields) game.tags.*field = getTagValue(text, name);
    game.moveText.clear();
    game.firstMove.reset();
    game.lastMove = nullptr;
    game.mainLineHasNullMove = false;

    const std::size_t moveTextStart = findEmptyLine(text);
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
    for (std::size_t at = text.find('['); at != std::string_view::npos; at = text.find('[', at + 1)) {
        const std::string_view rest = text.substr(at + 1);
        if (!rest.starts_with(name) || (rest.size() > name.size() && isTagNameCharacter(rest[name.size()])))
            continue;
        const std::size_t open = rest.find('"', name.size());
        if (open == std::string_view::npos) return {};
        const std::size_t close = rest.find("\"]", open + 1);
        if (close == std::string_view::npos) return {};
        return std::string(rest.substr(open + 1, std::min(close - open - 1, MAX_TAG_LENGTH)));
    }
    return {};
}

std::optional<PgnInputError> parseMoveText(std::string_view text, std::size_t& index,
                                           const Position& position, MoveTree& firstNode,
                                           MoveTextSkips& skips, int depth) {
    Position board = position;
    MoveNode* current = nullptr;
    while (index < text.size()) {
        if (const std::size_t blank = getBlankLength(text, index)) {
            index += blank;
            continue;
        }
        const char character = text[index++];
        if (character == '{') {
            const std::size_t end = std::min(text.find('}', index), text.size());
            if (current) current->comment = std::string(text.substr(index, end - index));
            index = end;
        } else if (opensLineComment(text, index - 1)) {
            // A comment to the end of its line, or a line kept for other programs: neither is kept.
            index = findLineEnd(text, index);
        } else if (character == '(') {
            // Without a move to vary, the bracket is read as if it were not there.
            if (!current) continue;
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
