/*
 * Finds the offset of each game in a stream read once, in chunks, with the state carried from one
 * chunk to the next. Each byte passes the byte filter and then the game scan, which asks the rules
 * of lines and comments what the character is before it decides on tags and moves. The same scan,
 * run over the text of one game, finds where its moves begin. A stream that can't be seeked is
 * copied to a spool as it is scanned, and offsets count the bytes as read, before the filter.
 */
#include "frontend/pgn/scan.h"

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "support/io.h"

namespace ostrelin {

namespace {

// Games lie anywhere in a source of any size, in the 32-bit program as well.
static_assert(sizeof(off_t) == 8);

constexpr std::size_t CHUNK_SIZE = 8192;

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

// The folder of a pipe's spool: the one that TMPDIR names, else /tmp.
std::string getSpoolDirectory() {
    const char* named = std::getenv("TMPDIR");
    return named && *named ? named : "/tmp";
}

// A file without a name in the folder, open for writing and reading, that is gone once it is closed.
File openSpoolFile(const std::string& directory) {
    int descriptor = open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // EISDIR comes from a kernel that doesn't know O_TMPFILE and sees only a folder opened for
    // writing.
    if (descriptor < 0 && (errno == EOPNOTSUPP || errno == EISDIR)) {
        // A file system without files that never had a name: one is made and its name removed at once.
        std::string name = directory + "/ostrelin-spool-XXXXXX";
        // The call writes the name it chose over the X's, so `name` is then the one to unlink.
        descriptor = mkostemp(name.data(), O_CLOEXEC);
        if (descriptor >= 0) unlink(name.c_str());
    }
    if (descriptor < 0) return {};
    File file(fdopen(descriptor, "w+b"));
    // The stream owns the descriptor only once fdopen has succeeded.
    if (!file) close(descriptor);
    return file;
}

struct Scanner {
    ScannedSource source;
    ByteFilter bytes;
    GameScan scan;

    void take(char character, std::uint64_t offset) {
        if (scan.take(character) == ScanMark::GAME_BEGINS) source.gameStart.push_back(offset);
    }

    // Held bytes come out with the offset of a later byte. That does no harm: only a '[' has its
    // offset kept, and as no byte of a mark it is never held back.
    void takeChunk(std::string_view chunk, std::uint64_t offset) {
        for (std::size_t i = 0; i < chunk.size(); ++i)
            for (char character : bytes.take(chunk[i])) take(character, offset + i);
    }
};

}  // namespace

// The held bytes are not stored, since they equal the first `held` bytes of the mark; between
// calls `held` is 0 to 2. The view returned points into the filter and lasts until the next call.
std::string_view ByteFilter::take(char character) {
    if (character == '\0') return {};
    if (character == BYTE_ORDER_MARK[held]) {
        if (++held == BYTE_ORDER_MARK.size()) held = 0;
        return {};
    }
    // A mark cut short is text after all, and the byte may begin another.
    std::size_t count = finish().size();
    // EF BB EF gives out EF BB and holds the second EF. Starting again at 1 is enough because the
    // first byte occurs nowhere else in the mark.
    if (character == BYTE_ORDER_MARK[0])
        held = 1;
    else
        bytes[count++] = character;
    return {bytes.data(), count};
}

std::string_view ByteFilter::finish() {
    std::copy_n(BYTE_ORDER_MARK.begin(), held, bytes.begin());
    return {bytes.data(), std::exchange(held, 0)};
}

std::string removeUnreadBytes(std::string_view text) {
    std::string kept;
    kept.reserve(text.size());
    ByteFilter filter;
    for (char character : text) kept += filter.take(character);
    return kept += filter.finish();
}

bool LinePlace::addLineEnd(char character) {
    if (!isLineEnd(character)) return false;
    ++(character == '\n' ? lineFeeds : carriageReturns);
    atLineStart = true;
    return true;
}

bool LinePlace::takeCharacter(char character) {
    // CR LF CR LF counts two line feeds, so two lines; CR CR counts two as well, having no line
    // feed.
    linesEnded += lineFeeds > 0 ? lineFeeds : carriageReturns;
    lineFeeds = carriageReturns = 0;
    const bool afterEmptyLine = linesEnded >= 2;
    // A blank closes the run but keeps the count, so LF, space, LF adds up to 2 and the line
    // between is empty.
    if (!isBlank(character)) {
        linesEnded = 0;
        atLineStart = false;
    }
    return afterEmptyLine;
}

Reading TextPlace::take(char character, bool quoted) {
    if (lines.addLineEnd(character)) {
        if (comment == Comment::TO_LINE_END) comment = Comment::NONE;
        return Reading::LINE_END;
    }
    // Read before takeCharacter(), which clears it at the first character that is no blank.
    lineStart = lines.atLineStart;
    afterEmptyLine = lines.takeCharacter(character);
    if (isBlank(character)) return Reading::BLANK;
    if (comment != Comment::NONE) {
        // The '}' itself still counts as comment, so it can't begin the moves.
        if (comment == Comment::BRACED && character == '}') comment = Comment::NONE;
        return Reading::IN_COMMENT;
    }
    if (quoted) return Reading::TEXT;
    if (character == '{')
        comment = Comment::BRACED;
    else if (character == ';' || (character == '%' && lineStart))
        comment = Comment::TO_LINE_END;
    else
        return Reading::TEXT;
    return Reading::OPENS_COMMENT;
}

ScanMark GameScan::take(char character) {
    const Reading reading = place.take(character, quoted);
    if (reading == Reading::LINE_END) {
        // A value left open thus spoils no more than its own line.
        onTagLine = quoted = escaped = closingQuote = false;
        return ScanMark::NONE;
    }
    if (reading == Reading::BLANK) return ScanMark::NONE;
    text |= character != '\v';
    if (reading == Reading::IN_COMMENT) return ScanMark::NONE;
    if (quoted) {
        // Blanks, which may stand between the closing quote and the bracket, never come here.
        const bool quote = !escaped && character == '"';
        // In "a "b" c"] the quotes around b are each followed by other text, which clears
        // `closingQuote`; only the last one meets the ']'.
        if (!escaped && character == ']' && closingQuote) quoted = false;
        // Of two backslashes the second is escaped and escapes nothing, so a quote after them
        // counts.
        escaped = !escaped && character == '\\';
        closingQuote = quote;
        return ScanMark::NONE;
    }

    if (place.beganLine() && character == '[') {
        onTagLine = true;
        // Tag lines after an empty line open a new game even when the last one had no moves.
        if (section == Section::TAGS && !place.followedEmptyLine()) return ScanMark::NONE;
        section = Section::TAGS;
        return ScanMark::GAME_BEGINS;
    }
    ScanMark mark = ScanMark::NONE;
    // `onTagLine` lasts to the line end, so text behind a ']' is not taken for moves. A comment
    // begins them only after an empty line.
    if (section == Section::TAGS &&
        (place.followedEmptyLine() || (!onTagLine && reading != Reading::OPENS_COMMENT))) {
        section = Section::MOVES;
        mark = ScanMark::MOVES_BEGIN;
    }
    if (reading == Reading::TEXT && onTagLine && character == '"') quoted = true;
    return mark;
}

// No byte filter runs here: an encoding mark in front would keep the first '[' from beginning its
// line.
std::size_t findMoveText(std::string_view gameText) {
    GameScan scan;
    for (std::size_t i = 0; i < gameText.size(); ++i)
        if (scan.take(gameText[i]) == ScanMark::MOVES_BEGIN) return i;
    return std::string_view::npos;
}

std::optional<ScannedSource> scanGames(std::FILE* stream, const std::string& path) {
    Scanner scanner;
    File& spool = scanner.source.spool;
    std::string spoolDirectory;
    if (fseeko(stream, 0, SEEK_SET) != 0) {
        spoolDirectory = getSpoolDirectory();
        spool = openSpoolFile(spoolDirectory);
        if (!spool) {
            logReport("### Could not make a file in '%s' to hold the games of '%s': %s.\n",
                      spoolDirectory.c_str(), path.c_str(), std::strerror(errno));
            return std::nullopt;
        }
    }
    // An error flag set earlier would otherwise pass for a failed read below.
    std::clearerr(stream);
    std::array<char, CHUNK_SIZE> chunk;
    std::uint64_t offset = 0;
    bool spooled = true;
    // A short read means the end or an error. Its length is still added, so `offset` ends as the
    // size of the source.
    for (std::size_t length = CHUNK_SIZE; length == CHUNK_SIZE && spooled; offset += length) {
        length = std::fread(chunk.data(), 1, chunk.size(), stream);
        scanner.takeChunk(std::string_view(chunk.data(), length), offset);
        if (spool) spooled = std::fwrite(chunk.data(), 1, length, spool.get()) == length;
    }
    // Buffered bytes may fail to reach the disk only now.
    if (spool && spooled) spooled = std::fflush(spool.get()) == 0;
    if (!spooled) {
        // Games cut short would be read as if they were whole.
        logReport("### Could not write the games of '%s' to a file in '%s': %s.\n", path.c_str(),
                  spoolDirectory.c_str(), std::strerror(errno));
        return std::nullopt;
    }
    if (std::ferror(stream)) return std::nullopt;
    for (char character : scanner.bytes.finish()) scanner.take(character, offset);
    // Closes the last game; a source without games has this entry alone.
    scanner.source.gameStart.push_back(offset);
    scanner.source.holdsText = scanner.scan.sawText();
    return std::move(scanner.source);
}

}  // namespace ostrelin
