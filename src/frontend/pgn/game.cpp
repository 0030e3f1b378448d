/*
 * Builds, extends and frees the move tree of a game and works out the positions in it. Nodes own
 * what follows them and their alternatives, while the links back and lastMove are plain pointers
 * into that tree. The current position is the one stored in the last node with its move played;
 * appending a move and setting up a search variation both start from it.
 */
#include "frontend/pgn/game.h"

#include <utility>

#include "board/fen.h"
#include "board/legality.h"
#include "board/make_move.h"

namespace ostrelin {

// Recursion would exhaust the stack on a long game. Rotating each alternative in front of its node
// turns the tree into one chain as it goes.
void MoveNodeDeleter::operator()(MoveNode* node) const {
    while (node) {
        // With A as the alternative of N, A's continuation moves into N's alternative link and N
        // becomes A's next node. Nothing is lost, and the emptied link makes the reset free
        // nothing.
        if (MoveNode* alternative = node->alternativeNode.release()) {
            node->alternativeNode = std::move(alternative->nextNode);
            alternative->nextNode.reset(std::exchange(node, alternative));
        } else {
            // Both links are empty when the node is deleted, so its destructor never comes back
            // here.
            const std::unique_ptr<MoveNode> finished(node);
            node = finished->nextNode.release();
        }
    }
}

void clearGame(PgnGame& game) {
    game.tags.setUp.clear();
    game.tags.fen.clear();
    game.moveText.clear();
    game.firstMove.reset();
    // It points into the tree just freed.
    game.lastMove = nullptr;
    game.mainLineHasNullMove = false;
}

MoveTree newMoveNode(const Position& position, Move move, const MoveNode* previousNode) {
    MoveTree node(std::make_unique<MoveNode>().release());
    node->move = getStoredMove(move);
    node->position = position;
    node->previousNode = previousNode;
    return node;
}

void appendAlternative(MoveNode& node, MoveTree variation) {
    MoveNode* end = nullptr;
    for (MoveNode* added = variation.get(); added; added = added->alternativeNode.get()) {
        // A variation read on its own starts without a previous node; each first move in it gets
        // the one of the move it varies.
        added->previousNode = node.previousNode;
        end = added;
    }
    if (!end) return;

    // The loop still walks on from the remembered end, in case the chain has grown through another
    // of its nodes.
    MoveNode* last = node.lastAlternative ? node.lastAlternative : &node;
    while (last->alternativeNode) last = last->alternativeNode.get();
    last->alternativeNode = std::move(variation);
    node.lastAlternative = end;
}

bool isGameOfChess(const PgnTags& tags) {
    return tags.variant.empty() || tags.variant == "Standard" || tags.variant == "Chess" ||
           tags.variant == "From Position";
}

std::optional<Position> getStartPosition(const PgnGame& game) {
    // The moves of another game would be read as moves of chess, or refused.
    if (!isGameOfChess(game.tags)) return std::nullopt;
    // A FEN tag counts whatever SetUp says, even "0".
    if (!game.tags.fen.empty()) return getPlayablePosition(game.tags.fen);
    // A game said to be set up, from a position that it does not give, cannot be read.
    if (!game.tags.setUp.empty() && game.tags.setUp != "0") return std::nullopt;
    return getPlayablePosition(START_FEN);
}

bool startsFromStandardPosition(const PgnGame& game) {
    // Computed on the first call and then kept.
    static const std::uint64_t standardKey = getPlayablePosition(START_FEN)->hashValue;
    const auto start = getStartPosition(game);
    return start && start->hashValue == standardKey;
}

std::optional<Position> getCurrentPosition(const PgnGame& game) {
    if (!game.lastMove) return getStartPosition(game);
    Position position = game.lastMove->position;
    playMove(position, getNodeMove(*game.lastMove));
    return position;
}

bool appendMove(PgnGame& game, Move move) {
    const auto position = getCurrentPosition(game);
    if (!position || !moveIsLegal(*position, move)) return false;

    // The owning link to fill: behind the last move, or the root, where a tree already held is
    // freed.
    MoveTree& link = game.lastMove ? game.lastMove->nextNode : game.firstMove;
    link = newMoveNode(*position, move, game.lastMove);
    game.lastMove = link.get();
    return true;
}

bool setupVariationFromGame(Variation& variation, const PgnGame& game) {
    const auto position = getCurrentPosition(game);
    if (!position) return false;
    initializeVariation(variation, *position);
    prepareVariation(variation);

    // Filled from the end backwards: after three moves the last three entries hold the positions
    // before moves one, two and three. The current position is not among them, and in a longer
    // game the oldest drop out.
    int entry = GAME_HISTORY_LENGTH;
    for (const MoveNode* node = game.lastMove; node && entry > 0; node = node->previousNode)
        variation.hashHistory[--entry] = node->position.hashValue;
    return true;
}

}  // namespace ostrelin
