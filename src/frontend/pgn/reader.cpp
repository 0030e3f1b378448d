#include "frontend/pgn/reader.h"

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "board/attackers.h"
#include "board/fen.h"
#include "board/geometry.h"
#include "board/legality.h"
#include "board/make_move.h"
#include "board/notation.h"
#include "support/io.h"
#include "support/memory.h"
#include "support/text.h"

namespace ostrelin {

namespace {

// Games lie anywhere in a file of any size, in the 32-bit program as well.
static_assert(sizeof(off_t) == 8);

constexpr std::size_t CHUNK_SIZE = 8192;
constexpr std::size_t MAX_SAN_LENGTH = 15;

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

// Where the scan of a file stands; it carries across the chunks in which the file is read.
struct GameScan {
    ByteFilter bytes;
    LinePlace lines;
    int commentDepth = 0;        // braces opened
    bool inLineComment = false;  // after a ';', or on a line that begins with '%'
    bool onTagLine = false;
    bool afterTagLine = false;  // nothing but the tag lines of the last game since it began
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

void scanCharacter(PgnFile& pgnFile, GameScan& scan, char character, std::uint64_t offset) {
    if (!opensGame(scan, character)) return;
    pgnFile.gameStart.push_back(offset);
    ++pgnFile.numberOfGames;
}

void scanGameStarts(PgnFile& pgnFile, std::string_view chunk, std::uint64_t offset, GameScan& scan) {
    for (std::size_t i = 0; i < chunk.size(); ++i)
        for (char character : scan.bytes.take(chunk[i])) scanCharacter(pgnFile, scan, character, offset + i);
}

// The folder of a pipe's spool: the one that TMPDIR names, else /tmp.
std::string getSpoolDirectory() {
    const char* named = std::getenv("TMPDIR");
    return named && *named ? named : "/tmp";
}

// A file without a name in the folder, open for writing and reading, that is gone once it is closed.
File openSpoolFile(const std::string& directory) {
    int descriptor = open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (descriptor < 0 && (errno == EOPNOTSUPP || errno == EISDIR)) {
        // A file system without files that never had a name: one is made and its name removed at once.
        std::string name = directory + "/ostrelin-spool-XXXXXX";
        descriptor = mkostemp(name.data(), O_CLOEXEC);
        if (descriptor >= 0) unlink(name.c_str());
    }
    if (descriptor < 0) return {};
    File file(fdopen(descriptor, "w+b"));
    if (!file) close(descriptor);
    return file;
}

// Finds where the games begin. A source that can't go back, such as a pipe, is copied as it is read
// into a spool file, from which its games are then read as from any file.
bool indexGames(PgnFile& pgnFile, const std::string& path) {
    std::FILE* stream = pgnFile.file.get();
    File spool;
    std::string spoolDirectory;
    if (fseeko(stream, 0, SEEK_SET) != 0) {
        spoolDirectory = getSpoolDirectory();
        spool = openSpoolFile(spoolDirectory);
        if (!spool) {
            logReport("### Could not make a file in '%s' to hold the games of '%s': %s.\n",
                      spoolDirectory.c_str(), path.c_str(), std::strerror(errno));
            return false;
        }
    }
    std::clearerr(stream);
    GameScan scan;
    std::array<char, CHUNK_SIZE> chunk;
    std::uint64_t offset = 0;
    bool spooled = true;
    for (std::size_t length = CHUNK_SIZE; length == CHUNK_SIZE && spooled; offset += length) {
        length = std::fread(chunk.data(), 1, chunk.size(), stream);
        scanGameStarts(pgnFile, std::string_view(chunk.data(), length), offset, scan);
        if (spool) spooled = std::fwrite(chunk.data(), 1, length, spool.get()) == length;
    }
    if (spool && spooled) spooled = std::fflush(spool.get()) == 0;
    if (!spooled) {
        // Games cut short would be read as if they were whole.
        logReport("### Could not write the games of '%s' to a file in '%s': %s.\n", path.c_str(),
                  spoolDirectory.c_str(), std::strerror(errno));
        return false;
    }
    if (std::ferror(stream)) return false;
    for (char character : scan.bytes.finish()) scanCharacter(pgnFile, scan, character, offset);
    pgnFile.gameStart.push_back(offset);
    if (spool) pgnFile.file = std::move(spool);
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
    if (indexGames(pgnFile, path)) return true;
    closePgnFile(pgnFile);
    return false;
}

void closePgnFile(PgnFile& pgnFile) {
    pgnFile.gameStart.clear();
    pgnFile.numberOfGames = 0;
    pgnFile.gameLost = false;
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
    for (const auto& [name, field] : tagFields) game.tags.*field = getTagValue(text, name);
    game.moveText.clear();
    game.firstMove.reset();
    game.lastMove = nullptr;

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
        const char character = text[index++];
        if (charInSet(" \r\n0123456789.", character)) continue;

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
