#include "search/node.h"

#include "board/picker.h"
#include "evaluation/kpk_bitbase.h"
#include "search/quiescence.h"
#include "search/threats.h"
#include "tablebase/probe.h"

namespace ostrelin {

int threatLimit = DEFAULT_THREAT_LIMIT;

namespace {

constexpr int fiftyMoves = 100;
constexpr int minTablebaseDepth = 6 * ONE_PLY;  // away from the principal variation
constexpr int maxTablebaseMen = 5;              // the kings and pawns included
constexpr int minBitbasePlies = 4;

constexpr std::array razorMargins = {0, 180, 225, 270};  // by plies
constexpr int fastEvaluationError = 100;

constexpr int minNullMoveDepth = 2 * ONE_PLY;
constexpr int nullMoveReduction = 4 * ONE_PLY;
constexpr int verificationReduction = 5 * ONE_PLY;  // and null moves deeper than this are verified
constexpr int minThreatDepth = 3 * ONE_PLY;

constexpr int minInternalIterationDepth = 3 * ONE_PLY;
constexpr int internalIterationReduction = 2 * ONE_PLY;

constexpr int maxHistoryPruningDepth = 6 * ONE_PLY;
constexpr int historyPruningPercentage = 60;

constexpr int minCaptureExtensionDepth = 6 * ONE_PLY;
constexpr int minReductionDepth = 3 * ONE_PLY;
constexpr int unreducedMoves = 3;

struct Node {
    Node(int alphaOnEntry, int betaOnEntry, int depthLeft, bool reduced, bool check,
         PrincipalVariation& lineToFill)
        : alphaOrig(alphaOnEntry),
          alpha(alphaOnEntry),
          beta(betaOnEntry),
          depth(depthLeft),
          reducedMove(reduced),
          inCheck(check),
          line(lineToFill) {
        childLine.moves[0] = NO_MOVE;
    }

    int plies() const { return depth / ONE_PLY; }

    const int alphaOrig;
    int alpha;
    int beta;
    const int depth;
    const bool reducedMove;  // the move that led here was searched less deeply than its due
    const bool inCheck;
    PrincipalVariation& line;

    Move hashMove = NO_MOVE;
    Move threatMove = NO_MOVE;  // what the opponent would play if we passed
    bool threatFlag = false;    // passing loses much, because of what the opponent's last move began

    int best = VALUE_MATED;
    Move bestMove = NO_MOVE;
    int movesSearched = 0;
    int quietCount = 0;

    PrincipalVariation childLine;
    std::array<std::uint16_t, MAX_MOVES> quietMoves;  // the history indices of those searched
};

// What a move is, told before it is made.
struct MoveKind {
    bool quiet;
    bool nonPawnVictim;
    bool recapture;        // on the square where the opponent has just captured
    bool strongRecapture;  // of an officer that has just taken an officer
};

MoveKind classifyMove(const Variation& variation, Move move) {
    const Position& position = variation.singlePosition;
    const PlyInfo& previous = getPreviousPly(variation);
    const Square target = getToSquare(move);
    const Piece victim = getVictim(position, move);

    // An en-passant capture shows as a pawn that stands on the square that was the en-passant square.
    const bool previousCaptured =
        previous.captured != NO_PIECE || (getKind(victim) == PAWN && target == previous.enPassantSquare);
    const bool nonPawnVictim = victim != NO_PIECE && getKind(victim) != PAWN;
    const bool recapture = target == getToSquare(previous.currentMove) && previousCaptured;
    return {.quiet = moveIsQuiet(move, position),
            .nonPawnVictim = nonPawnVictim,
            .recapture = recapture,
            .strongRecapture = recapture && nonPawnVictim && previous.captured != NO_PIECE &&
                               getKind(previous.captured) != PAWN};
}

// Like makeMoveIfLegal(), and starts fetching what the child reads first: its bucket of the table and
// its entries in the evaluation's caches. The trips to memory then overlap the work in between.
bool makeMoveAndPrefetch(SearchVariation& variation, Move move) {
    if (!makeMoveIfLegal(variation, move)) return false;
    prefetchBucket(*variation.hashtable, variation.singlePosition.hashValue);
    prefetchEvaluationEntries(variation);
    return true;
}

// ---- What is known without searching ----

bool isDrawByRule(const Variation& variation) {
    return variation.singlePosition.halfMoveClock >= fiftyMoves || isRepetition(variation);
}

// An endgame table knows the exact value; it is worth asking deep in the tree or on the principal variation.
template <NodeType type>
std::optional<int> probeTablebases(SearchVariation& variation, const Node& node) {
    const Position& position = variation.singlePosition;
    if ((type != PV_NODE && node.depth < minTablebaseDepth) ||
        position.numPieces[WHITE] + position.numPieces[BLACK] > maxTablebaseMen || !areTablebasesAvailable())
        return std::nullopt;

    const int value = probeTablebase(position);
    if (value == TABLEBASE_NO_VALUE) return std::nullopt;
    ++variation.tbHits;
    if (value == 0) return getDrawValue(variation);
    return value > 0 ? value - variation.ply : value + variation.ply;
}

// A king-and-pawn ending that the bitbase calls drawn is not searched.
std::optional<int> probeBitbase(SearchVariation& variation, const Node& node) {
    if (node.plies() < minBitbasePlies || !isKpkpCandidate(variation.singlePosition)) return std::nullopt;
    return evaluate(variation) == 0 ? std::optional(0) : std::nullopt;
}

template <NodeType type>
std::optional<int> probeEndgames(SearchVariation& variation, const Node& node) {
    if (variation.ply < 2) return std::nullopt;
    if (auto value = probeTablebases<type>(variation, node)) return value;
    return probeBitbase(variation, node);
}

template <NodeType type>
std::optional<int> probeHashtable(SearchVariation& variation, Node& node) {
    const auto entry = getHashentry(*variation.hashtable, variation.singlePosition.hashValue);
    if (!entry) return std::nullopt;

    node.hashMove = getUsableMove(variation.singlePosition, entry->bestMove);
    if (!movesAreEqual(node.hashMove, NO_MOVE) && isReporting(variation))
        setSingleMove(node.line, node.hashMove);

    const int value = calculateEffectiveValue(entry->value, variation.ply);
    if (type == PV_NODE || entry->draft * ONE_PLY < node.depth ||
        !settlesWindow(entry->flag, value, node.alpha, node.beta))
        return std::nullopt;

    // A mate that is only a bound is not passed up the tree.
    if (entry->flag == HASHVALUE_UPPER_LIMIT && value <= -VALUE_MATE_LIMIT) return node.alpha;
    if (entry->flag == HASHVALUE_LOWER_LIMIT && value >= VALUE_MATE_LIMIT) return node.beta;
    return value;
}

// ---- Passing the history, the killers and the table what the node found ----

void noteQuietMove(const Position& position, Node& node, Move move) {
    node.quietMoves[node.quietCount++] = static_cast<std::uint16_t>(getHistoryIndex(move, position));
}

// A stopped node leaves nothing behind: its value means nothing.
int concludeNode(SearchVariation& variation, const Node& node) {
    if (isStopped(variation)) return 0;
    storeResult(variation, node.best, node.plies(), node.bestMove,
                getHashFlag(node.best, node.alphaOrig, node.beta));
    return node.best;
}

int rewardBestMove(SearchVariation& variation, const Node& node) {
    if (isStopped(variation)) return 0;

    const Position& position = variation.singlePosition;
    if (!movesAreEqual(node.bestMove, NO_MOVE) && moveIsQuiet(node.bestMove, position)) {
        History& history = variation.tables->history;
        rewardQuietMove(history, variation, node.bestMove, node.plies());
        if (node.best >= node.beta)
            countCutoff(history, std::span(node.quietMoves).first(node.quietCount),
                        getHistoryIndex(node.bestMove, position));
    }
    return concludeNode(variation, node);
}

// ---- Pruning the whole node ----

// Close to the leaves, a position far below alpha gets only a quiescence search to prove itself.
template <NodeType type>
std::optional<int> tryRazoring(SearchVariation& variation, Node& node) {
    const Position& position = variation.singlePosition;
    const Color us = position.activeColor;
    if (type == PV_NODE || node.plies() >= std::ssize(razorMargins) ||
        isNullMove(getPreviousPly(variation).currentMove) || node.inCheck ||
        !movesAreEqual(node.hashMove, NO_MOVE) || node.alpha <= -VALUE_MATE_LIMIT ||
        node.beta >= VALUE_MATE_LIMIT || (getPieces(position, PAWN, us) & seventhRank[us]))
        return std::nullopt;

    const int bound = node.alpha - razorMargins[node.plies()];
    if (getFastEvaluation(position) >= bound + fastEvaluationError || evaluate(variation) >= bound)
        return std::nullopt;

    const int value = searchQuiescence<NON_PV_NODE>(variation, bound - 1, bound, 0, node.line);
    return value < bound ? std::optional(value) : std::nullopt;
}

// Every move, with nothing pruned at this ply and nothing stored. It exposes the zugzwangs that fool the
// null move.
int searchFullWidth(SearchVariation& variation, int alpha, int beta, int depth, Move hashMove,
                    PrincipalVariation& line) {
    const Position& position = variation.singlePosition;
    line.length = 0;
    if (!enterNode(variation)) return 0;
    if (variation.ply >= MAX_DEPTH) return evaluate(variation);
    if (isRepetition(variation)) return getDrawValue(variation);

    // The killers of this ply are those of the node before, as this node does not refresh them.
    Movelist picker;
    PrincipalVariation childLine;
    initializeMovePicker(picker, position, variation.plyInfo[variation.ply],
                         variation.tables->history.historyValue, hashMove, false);
    initializePlyInfo(variation);
    int best = VALUE_MATED;
    for (Move move; (move = getNextMove(picker)) != NO_MOVE;) {
        if (!makeMoveAndPrefetch(variation, move)) continue;
        const int childDepth = isInCheck(variation) ? depth : depth - ONE_PLY;
        const int value = -searchNode<NON_PV_NODE>(variation, -beta, -alpha, childDepth, false, childLine);
        unmakeMove(variation);
        if (isStopped(variation)) return 0;

        if (value <= best) continue;
        best = value;
        updateLine(variation, line, move, childLine);
        if (value > alpha) {
            if (value >= beta) return value;
            alpha = value;
        }
    }
    return best == VALUE_MATED ? getDrawValue(variation) : best;
}

int searchAfterPassing(SearchVariation& variation, Node& node) {
    variation.plyInfo[variation.ply].currentMoveIsCheck = false;
    makeMoveFast(variation, NULL_MOVE);
    prefetchBucket(*variation.hashtable, variation.singlePosition.hashValue);
    const int value = -searchNode<NON_PV_NODE>(variation, -node.beta, -node.beta + 1,
                                               node.depth - nullMoveReduction, false, node.childLine);
    unmakeMove(variation);
    node.threatMove = node.childLine.moves[0];
    return value;
}

// Passing is a bad idea in zugzwang, which a side with several mobile pieces is seldom in.
template <NodeType type>
bool mayPass(const SearchVariation& variation, const Node& node) {
    const Position& position = variation.singlePosition;
    const Color us = position.activeColor;
    return type == NON_PV_NODE && node.depth >= minNullMoveDepth && !node.inCheck &&
           countNonPawns(position, us) >= 2 && countMobility(position, us) >= AMPLE_MOBILITY;
}

// When the opponent's last move began something that passing would let it carry out, the node is
// not searched less deeply.
void detectThreat(SearchVariation& variation, Node& node, int passingValue) {
    if (node.reducedMove && node.depth >= minThreatDepth && !movesAreEqual(node.threatMove, NO_MOVE) &&
        threatConnects(getPreviousPly(variation).currentMove, node.threatMove, variation.singlePosition))
        node.threatFlag = evaluate(variation) - passingValue >= threatLimit;
}

// A position that holds beta even if we pass needs no search. When it does not, we learn of a threat.
template <NodeType type>
std::optional<int> tryNullMove(SearchVariation& variation, Node& node) {
    if (!mayPass<type>(variation, node)) return std::nullopt;

    int value = searchAfterPassing(variation, node);
    if (isStopped(variation)) return 0;
    if (value >= node.beta && node.depth <= verificationReduction) {
        node.best = std::min(value, VALUE_MATE_LIMIT);
        return concludeNode(variation, node);
    }
    if (value >= node.beta) {
        value = searchFullWidth(variation, node.alpha, node.beta, node.depth - verificationReduction,
                                node.hashMove, node.childLine);
        if (isStopped(variation)) return 0;
        if (value >= node.beta) {
            node.best = value;
            node.bestMove = node.childLine.moves[0];
            node.line = node.childLine;
            if (!movesAreEqual(node.bestMove, NO_MOVE) &&
                moveIsQuiet(node.bestMove, variation.singlePosition))
                noteQuietMove(variation.singlePosition, node, node.bestMove);
            return rewardBestMove(variation, node);
        }
    }
    detectThreat(variation, node, value);
    return std::nullopt;
}

// Internal iterative deepening: where the table has no move to try first, a shallower search finds one.
template <NodeType type>
void findHashMove(SearchVariation& variation, Node& node) {
    if (type != PV_NODE || node.depth < minInternalIterationDepth || !movesAreEqual(node.hashMove, NO_MOVE))
        return;
    const int depth = node.depth - internalIterationReduction;
    if (searchNode<PV_NODE>(variation, node.alpha, node.beta, depth, false, node.childLine) <= node.alpha)
        searchNode<PV_NODE>(variation, VALUE_MATED, node.beta, depth, false, node.childLine);
    if (node.childLine.length > 0 && moveIsPseudoLegal(variation.singlePosition, node.childLine.moves[0]))
        node.hashMove = node.childLine.moves[0];
}

// ---- How much depth a move deserves ----

// History pruning drops late quiet moves that have seldom caused a cut-off. Asked before the move.
template <NodeType type>
bool isPrunedByHistory(const SearchVariation& variation, const Node& node, const MoveKind& kind, Move move) {
    const Position& position = variation.singlePosition;
    const int fullMoves = (node.plies() + 1) / 2;
    return type == NON_PV_NODE && node.depth <= maxHistoryPruningDepth && !node.inCheck &&
           node.quietCount >= 2 * fullMoves && kind.quiet &&
           !isPassedPawnMove(getFromSquare(move), getToSquare(move), position) &&
           !isCastling(position, move) && node.best > -VALUE_MATE_LIMIT &&
           getSuccessPercentage(variation.tables->history, getHistoryIndex(move, position)) <
               historyPruningPercentage / fullMoves &&
           !givesCheck(move, position) &&
           (movesAreEqual(node.threatMove, NO_MOVE) || !moveMeetsThreat(move, node.threatMove, position));
}

// After the move, asked of the man that stands on its target square.
bool isAdvancedOrPassedPawn(const Position& position, Square square) {
    const Piece piece = position.piece[square];
    const Color mover = getColor(piece);
    return getKind(piece) == PAWN &&
           (getRelativeRank(square, mover) >= RANK_6 || isPassedPawnSquare(position, square, mover));
}

// One officer each, or none.
bool isSimpleEnding(const Position& position) {
    return countNonPawns(position, WHITE) <= 2 &&
           countNonPawns(position, BLACK) == countNonPawns(position, WHITE);
}

// In half plies, for the move just made.
template <NodeType type>
int getExtension(const SearchVariation& variation, const Node& node, const Movelist& picker,
                 const MoveKind& kind, Move move) {
    const Position& position = variation.singlePosition;
    int extension = 0;
    if (type == PV_NODE && node.inCheck && picker.numberOfMoves <= 2)
        extension = picker.numberOfMoves <= 1 ? ONE_PLY : ONE_PLY / 2;  // a forced reply
    else if (kind.strongRecapture)
        extension = ONE_PLY / 2;
    if (isInCheck(variation)) return ONE_PLY;
    if (type == PV_NODE &&
        (isAdvancedOrPassedPawn(position, getToSquare(move)) || kind.recapture ||
         (kind.nonPawnVictim && (node.depth >= minCaptureExtensionDepth || isSimpleEnding(position)))))
        return ONE_PLY;
    return extension;
}

// Late moves are unlikely to be best and lose a ply, unless something about them is forcing.
template <NodeType type>
bool isReducible(const Position& position, const Node& node, const Movelist& picker, Move move) {
    return type == NON_PV_NODE && !node.inCheck && node.movesSearched >= unreducedMoves &&
           node.depth >= minReductionDepth && *picker.currentStage != STAGE_CAPTURES &&
           !isPassedPawnMove(getToSquare(move), getToSquare(move), position) && !node.threatFlag;
}

// ---- The moves ----

// The value of the move just made. A cheap search that beats alpha is repeated in earnest.
template <NodeType type>
int searchMove(SearchVariation& variation, Node& node, const Movelist& picker, const MoveKind& kind,
               Move move) {
    const int extension = getExtension<type>(variation, node, picker, kind, move);
    const int depth = node.depth - ONE_PLY + extension;
    const int alpha = node.alpha;
    const int beta = node.beta;

    if (type == NON_PV_NODE) {
        if (extension == 0 && isReducible<type>(variation.singlePosition, node, picker, move)) {
            const int value =
                -searchNode<NON_PV_NODE>(variation, -beta, -alpha, depth - ONE_PLY, true, node.childLine);
            if (value <= alpha) return value;
            return -searchNode<NON_PV_NODE>(variation, -beta, -alpha, node.depth - ONE_PLY, false,
                                            node.childLine);
        }
        return -searchNode<NON_PV_NODE>(variation, -beta, -alpha, depth, false, node.childLine);
    }
    if (node.best != VALUE_MATED) {
        const int value =
            -searchNode<NON_PV_NODE>(variation, -alpha - 1, -alpha, depth, false, node.childLine);
        if (value <= alpha) return value;
    }
    return -searchNode<PV_NODE>(variation, -beta, -alpha, depth, false, node.childLine);
}

template <NodeType type>
void searchMoves(SearchVariation& variation, Node& node) {
    const Position& position = variation.singlePosition;
    Movelist picker;
    inheritKillerMoves(variation);
    initializeMovePicker(picker, position, variation.plyInfo[variation.ply],
                         variation.tables->history.historyValue, node.hashMove, node.inCheck);

    for (Move move; (move = getNextMove(picker)) != NO_MOVE;) {
        const MoveKind kind = classifyMove(variation, move);
        if (isPrunedByHistory<type>(variation, node, kind, move)) continue;
        if (!makeMoveAndPrefetch(variation, move)) continue;
        const int value = searchMove<type>(variation, node, picker, kind, move);
        unmakeMove(variation);
        ++node.movesSearched;
        if (kind.quiet) noteQuietMove(position, node, move);
        if (isStopped(variation)) return;

        if (value <= node.best) continue;
        node.best = value;
        updateLine(variation, node.line, move, node.childLine);
        if (value <= node.alpha) continue;
        node.alpha = value;
        node.bestMove = move;
        if (value >= node.beta) return;
    }
    if (node.best == VALUE_MATED) node.best = getValueWithoutMoves(variation, node.inCheck);
}

}  // namespace

template <NodeType type>
int searchNode(SearchVariation& variation, int alpha, int beta, int depth, bool reducedMove,
               PrincipalVariation& line) {
    variation.selDepth = std::max(variation.selDepth, variation.ply + 1);
    line.length = 0;
    if (depth < ONE_PLY) return searchQuiescence<type>(variation, alpha, beta, 0, line);
    if (!enterNode(variation)) return 0;
    if (isDrawByRule(variation)) return getDrawValue(variation);

    Node node(alpha, beta, depth, reducedMove, isInCheck(variation), line);
    if (auto value = probeEndgames<type>(variation, node)) return *value;
    if (auto value = probeHashtable<type>(variation, node)) return *value;
    if (variation.ply >= MAX_DEPTH) return evaluate(variation);
    if (auto value = boundByMateDistance(variation, node.inCheck, node.alpha, node.beta)) return *value;

    initializePlyInfo(variation);
    if (auto value = tryRazoring<type>(variation, node)) return *value;
    if (auto value = tryNullMove<type>(variation, node)) return *value;
    findHashMove<type>(variation, node);
    searchMoves<type>(variation, node);
    return rewardBestMove(variation, node);
}

template int searchNode<NON_PV_NODE>(SearchVariation&, int, int, int, bool, PrincipalVariation&);
template int searchNode<PV_NODE>(SearchVariation&, int, int, int, bool, PrincipalVariation&);

}  // namespace ostrelin
