#include "frontend/pgn/writer.h"

#include <algorithm>
#include <vector>

#include "board/fen.h"
#include "frontend/pgn/san.h"
#include "support/text.h"

namespace ostrelin {

std::string formatTagLine(std::string_view name, std::string_view value) {
    if (value.empty()) return {};
    return "[" + std::string(name) + " \"" + std::string(value) + "\"]\n";
}

std::string generateTagSection(const PgnGame& game) {
    std::string text;
    for (const auto& [name, field] : tagFields) text += formatTagLine(name, game.tags.*field);
    return text;
}

namespace {

// A line of play whose text is being written: the node that comes next, where the line's text
// begins, and whether the next move needs its number.
struct OpenLine {
    const MoveNode* node;
    std::size_t start;
    bool numbered = true;
};

// Where the text of one line of play lies, trimmed, in the text of the whole game.
struct LineSpan {
    std::size_t start, end;
};

// A word of the line, after a blank unless it opens the line: the text of a line is trimmed.
void appendWord(std::string& text, const OpenLine& line, std::string_view word) {
    if (text.size() > line.start) text += ' ';
    text += word;
}

// A move gets its number when it opens the line, follows a variation or is white's.
void appendMove(std::string& text, OpenLine& line, const MoveNode& node) {
    const Position& position = node.position;
    const std::string san = formatSanMove(position, getNodeMove(node));
    if (position.activeColor == WHITE)
        appendWord(text, line, formatText("%d. %s", position.moveNumber, san.c_str()));
    else if (line.numbered)
        appendWord(text, line, formatText("%d... %s", position.moveNumber, san.c_str()));
    else
        appendWord(text, line, san);
    line.numbered = false;
}

// Each line of play is wrapped on its own, and the line around it is wrapped again with the inner
// text in it. A break depends only on where the white space lies, not on the breaks made before, so
// all of them can be found in the one text of the game. Walks from the same line start go alike, and
// the lines are taken in the order in which they end: a walk that comes to a line start that an
// earlier walk went on from takes over where that one stopped. So no line start is walked from twice,
// however deep the variations are nested.
void wrapLines(std::string& text, const std::vector<LineSpan>& lines, std::size_t width) {
    constexpr std::size_t UNKNOWN = std::string::npos;
    // The first white space from each place on: a line may end in a long run of closing brackets.
    std::vector<std::size_t> nextWhiteSpace(text.size() + 1, UNKNOWN);
    for (std::size_t at = text.size(); at-- > 0;)
        nextWhiteSpace[at] = isWhiteSpace(text[at]) ? at : nextWhiteSpace[at + 1];
    std::vector<std::size_t> walkedOnTo(text.size() + 1, UNKNOWN);
    std::vector<std::size_t> passed;
    for (const auto& [start, end] : lines) {
        std::size_t lineStart = start;
        passed.clear();
        while (true) {
            while (walkedOnTo[lineStart] != UNKNOWN) {
                passed.push_back(lineStart);
                lineStart = walkedOnTo[lineStart];
            }
            if (end - lineStart <= width) break;
            // The last white space that keeps the line within the width, or else the first one.
            const std::size_t blank =
                std::string_view(text).substr(lineStart, width + 1).find_last_of(WHITE_SPACE);
            const std::size_t breakAt =
                blank == std::string_view::npos ? nextWhiteSpace[lineStart + width + 1] : lineStart + blank;
            if (breakAt >= end) break;
            text[breakAt] = '\n';
            passed.push_back(lineStart);
            lineStart = breakAt + 1;
        }
        for (std::size_t from : passed) walkedOnTo[from] = lineStart;
    }
}

}  // namespace

// Written without recursion: a game may hold a great many variations, and the second variation of a
// move is written inside the first, so the text may be nested as deep as a move has alternatives.
std::string generateMoveText(const MoveNode* node, std::string_view result) {
    std::string text;
    std::vector<LineSpan> lines;
    std::vector<OpenLine> open = {{node, 0}};
    while (!open.empty()) {
        OpenLine& line = open.back();
        if (const MoveNode* current = line.node) {
            appendMove(text, line, *current);
            if (!current->nag.empty()) text += " " + current->nag;
            if (current->comment) text += " {" + *current->comment + "}";
            line.node = current->nextNode.get();
            if (current->alternativeNode) {
                text += " (";
                line.numbered = true;
                open.push_back({current->alternativeNode.get(), text.size()});
            }
            continue;
        }
        if (open.size() == 1 && !result.empty()) appendWord(text, line, result);
        while (text.size() > line.start && isWhiteSpace(text.back())) text.pop_back();
        // Only a result without moves can begin with white space; a move never does.
        const std::string_view written = std::string_view(text).substr(line.start);
        text.erase(line.start, written.size() - skipCharacters(written, WHITE_SPACE).size());
        lines.push_back({line.start, text.size()});
        open.pop_back();
        if (!open.empty()) text += ")";
    }
    wrapLines(text, lines, PGN_LINE_WIDTH);
    return text;
}

std::string generateGameText(const PgnGame& game) {
    return generateTagSection(game) + "\n" + generateMoveText(game.firstMove.get(), game.tags.result);
}

void setupGameFromVariation(const SearchVariation& variation, PgnGame& game) {
    clearGame(game);
    game.tags.fen = writeFen(variation.startPosition);
    game.tags.setUp = "1";
    const int length = std::min(variation.pv.length, REPORTED_LINE_LENGTH);
    for (int ply = 0; ply < length; ++ply)
        if (!appendMove(game, variation.pv.moves[ply])) break;
}

}  // namespace ostrelin
