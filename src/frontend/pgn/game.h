// A game: its tags and a tree of moves. Each node keeps the position before its move, so any point of
// the game can be taken up without replaying it.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "board/variation.h"

namespace ostrelin {

struct MoveNode;

struct MoveNodeDeleter {
    void operator()(MoveNode* node) const;
};

// Owns a node with everything that follows it and all its alternatives.
using MoveTree = std::unique_ptr<MoveNode, MoveNodeDeleter>;

struct MoveNode {
    Move move = NO_MOVE;
    Position position;
    const MoveNode* previousNode = nullptr;
    MoveTree nextNode;
    MoveTree alternativeNode;  // another move from the same position
    // The last node of the chain of alternatives, where appendAlternative() goes on from.
    MoveNode* lastAlternative = nullptr;
    std::optional<std::string> comment;
    std::string nag;  // annotation glyphs, such as "$1 $14"
};

constexpr std::size_t MAX_TAG_LENGTH = 255;

// An empty tag is absent.
struct PgnTags {
    std::string event, site, date, round, white, black, result;
    std::string setUp, fen;  // the game starts from `fen` when it has one
    std::string whiteTitle, blackTitle, whiteElo, blackElo, eco, nic, timeControl, termination;
    std::string variant;  // the game played, when it is not chess
};

// The tags in the order in which they are written.
constexpr std::array<std::pair<std::string_view, std::string PgnTags::*>, 18> tagFields = {{
    {"Event", &PgnTags::event},
    {"Site", &PgnTags::site},
    {"Date", &PgnTags::date},
    {"Round", &PgnTags::round},
    {"White", &PgnTags::white},
    {"Black", &PgnTags::black},
    {"Result", &PgnTags::result},
    {"SetUp", &PgnTags::setUp},
    {"FEN", &PgnTags::fen},
    {"WhiteTitle", &PgnTags::whiteTitle},
    {"BlackTitle", &PgnTags::blackTitle},
    {"WhiteElo", &PgnTags::whiteElo},
    {"BlackElo", &PgnTags::blackElo},
    {"ECO", &PgnTags::eco},
    {"NIC", &PgnTags::nic},
    {"TimeControl", &PgnTags::timeControl},
    {"Termination", &PgnTags::termination},
    {"Variant", &PgnTags::variant},
}};

struct PgnGame {
    PgnTags tags;
    std::string moveText;
    MoveTree firstMove;
    MoveNode* lastMove = nullptr;      // the last one given to appendMove(); a game read from text has none
    bool mainLineHasNullMove = false;  // its moves were read up to a side that passes
};

// Back to the standard start position without moves. The other tags stay.
void clearGame(PgnGame& game);

MoveTree newMoveNode(const Position& position, Move move, const MoveNode* previousNode);

inline Move getNodeMove(const MoveNode& node) {
    return node.move;
}

// Links a variation behind the node's last alternative. Alternatives are only ever added this way:
// the node keeps where its chain ends, so a move with many alternatives is read in linear time.
void appendAlternative(MoveNode& node, MoveTree variation);

// Whether the Variant tag, if there is one, says that the game is chess: "Standard", "Chess" or
// "From Position".
bool isGameOfChess(const PgnTags& tags);

// The position that the FEN tag gives, or else the standard one. Nothing when the game is not chess,
// when the FEN tag is refused, or when a SetUp tag other than "0" stands without one.
std::optional<Position> getStartPosition(const PgnGame& game);

// Whether the game starts where every game does: without a FEN tag, or with one of that very position
// (its move number may differ).
bool startsFromStandardPosition(const PgnGame& game);

// The position after `lastMove`, or else the game's start.
std::optional<Position> getCurrentPosition(const PgnGame& game);

// False, with the game unchanged, unless the move is legal in the current position.
[[nodiscard]] bool appendMove(PgnGame& game, Move move);

// Starts the variation at the current position, with the game's earlier positions as its history.
[[nodiscard]] bool setupVariationFromGame(Variation& variation, const PgnGame& game);

}  // namespace ostrelin
