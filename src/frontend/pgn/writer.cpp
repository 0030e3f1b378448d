#include "frontend/pgn/writer.h"

#include <algorithm>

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

std::string generateMoveText(const MoveNode* node, std::string_view result) {
    std::string text;
    // A move gets its number when it opens the line, follows a variation or is white's.
    bool numbered = true;
    for (; node; node = node->nextNode.get()) {
        const Position& position = node->position;
        const std::string san = formatSanMove(position, getNodeMove(*node));
        if (position.activeColor == WHITE)
            appendFormatted(text, " %d. %s", position.moveNumber, san.c_str());
        else if (numbered)
            appendFormatted(text, " %d... %s", position.moveNumber, san.c_str());
        else
            text += " " + san;
        numbered = false;

        if (!node->nag.empty()) text += " " + node->nag;
        if (node->comment) text += " {" + *node->comment + "}";
        if (node->alternativeNode) {
            text += " (" + generateMoveText(node->alternativeNode.get(), "") + ")";
            numbered = true;
        }
    }
    if (!result.empty()) text += " " + std::string(result);

    std::string trimmed(trimString(text));
    wrapText(trimmed, PGN_LINE_WIDTH);
    return trimmed;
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
