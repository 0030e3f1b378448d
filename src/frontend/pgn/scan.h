// The game scan: where each game of a PGN source begins, found in one pass over its bytes as they come.
// It holds the rules of lines, comments and tags that the reader of one game follows as well, so that
// both cut a text the same way.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/file.h"

namespace ostrelin {

// Blanks within a line; a line of nothing else is empty.
constexpr bool isBlank(char character) {
    return character == ' ' || character == '\t' || character == '\f';
}

constexpr bool isLineEnd(char character) {
    return character == '\n' || character == '\r';
}

// Some editors open a file with the mark of its encoding, and `cat` of two such files leaves one in front
// of the second file's first game. It is read as if it were not there, and so are NUL bytes. The filter
// holds back the bytes of a mark until it is complete, so that a mark is found across the chunks in which
// a file is read.
class ByteFilter {
public:
    // The bytes to read in place of this one: none, or those held back and then it.
    std::string_view take(char character);
    // The bytes held back at the end of the text.
    std::string_view finish();

private:
    std::array<char, 3> bytes{};
    std::size_t held = 0;
};

std::string removeUnreadBytes(std::string_view text);

// Where a text stands in its lines, by the one rule for line ends: in a run of line feeds and carriage
// returns, each line feed ends a line, and a run without one ends a line with each carriage return. So
// LF, CR LF, CR, CR CR LF and LF CR each end one line, and a file reads the same in any of them. A run is
// counted when it is over, which holds across the chunks of a file as well.
struct LinePlace {
    int lineFeeds = 0;
    int carriageReturns = 0;
    int linesEnded = 0;       // since the last character that is neither a blank nor a line end
    bool atLineStart = true;  // nothing but blanks since the last line end, or the start of the text

    // Adds a line end to the run; false for any other character.
    bool addLineEnd(char character);
    // Takes a character that is no line end: true when an empty line lies before it.
    bool takeCharacter(char character);
};

// What a character is to the rules of lines and comments.
enum class Reading { LINE_END, BLANK, OPENS_COMMENT, IN_COMMENT, TEXT };

// Where a text stands in its lines and comments, character by character: the rules that the game scan
// and the reader of one game share. Comments do not nest: a '{' opens one that ends at the first '}',
// and a ';' anywhere, or a '%' that begins its line, opens one that runs to the end of the line.
class TextPlace {
public:
    // Quoted text, such as a tag value, opens no comment.
    Reading take(char character, bool quoted = false);
    bool inComment() const { return comment != Comment::NONE; }
    // Of the last character taken that is no line end: whether only blanks stand before it on its line,
    // and whether an empty line lies before it.
    bool beganLine() const { return lineStart; }
    bool followedEmptyLine() const { return afterEmptyLine; }

private:
    enum class Comment { NONE, BRACED, TO_LINE_END };

    LinePlace lines;
    Comment comment = Comment::NONE;
    bool lineStart = false;
    bool afterEmptyLine = false;
};

// What the scan finds at a character.
enum class ScanMark { NONE, GAME_BEGINS, MOVES_BEGIN };

// The scan of a text, character by character, after the byte filter:
// - a game begins at a tag line, a line whose first character other than blanks is a '[' outside
//   comments, unless that line follows the tag lines of the game that began last;
// - the moves of a game begin at the first line after its tag lines that is not a tag line and holds
//   more than comments, or at the first character after an empty line that follows them;
// - inside a quoted tag value '{', '}' and ';' are text and \" is a quote; the value ends at a quote
//   that is followed, after blanks, by the ']' of its tag, or at the line end.
class GameScan {
public:
    ScanMark take(char character);
    // Whether any character other than a blank or a line end went by.
    bool sawText() const { return text; }
    // Of the last character taken.
    bool inComment() const { return place.inComment(); }
    bool inTagValue() const { return quoted; }

private:
    enum class Section { NONE, TAGS, MOVES };

    TextPlace place;
    Section section = Section::NONE;
    bool onTagLine = false;
    bool quoted = false;        // in a tag value
    bool escaped = false;       // after a '\' in a tag value
    bool closingQuote = false;  // a quote in a tag value, then blanks
    bool text = false;
};

// Where the moves of one game's text begin, by the rules of the scan; npos when it has none.
std::size_t findMoveText(std::string_view gameText);

// A source with its games found.
struct ScannedSource {
    // Entry i - 1 is the offset of the '[' that opens game i; a last entry holds the end of the source.
    std::vector<std::uint64_t> gameStart;
    File spool;  // what a source that can't be seeked brought, to be read in its place
    bool holdsText = false;
};

// Scans the stream from its start. A stream that can't be seeked, such as a pipe, is copied as it is read
// into a spool file without a name, in the folder that TMPDIR names or in /tmp. Nothing when the stream
// can't be read or the spool can't be made or written, after a "###" line for the spool.
std::optional<ScannedSource> scanGames(std::FILE* stream, const std::string& path);

}  // namespace ostrelin
