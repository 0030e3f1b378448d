/*
 * Checks the engine's modules against fixed answers, in the order of the table in runModuleTests.
 * A check returns an empty string or a short phrase for the first thing that differed; the run
 * stops at that phrase and logs it. Checks of the board, FEN and notation build positions of their
 * own, while those of the search, the transposition table and the protocol work on the engine's
 * global state and so must not run beside a live search. The last entry hands over to the test
 * suite, which reads the same PGN file as the round trip in checkPgnRoundTrip.
 */
#include "frontend/batch/selftest.h"

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>
#include <vector>

#include "board/attacks.h"
#include "board/fen.h"
#include "board/legality.h"
#include "board/make_move.h"
#include "board/notation.h"
#include "board/picker.h"
#include "evaluation/evaluation.h"
#include "evaluation/pawns.h"
#include "frontend/batch/testsuite.h"
#include "frontend/pgn/reader.h"
#include "frontend/pgn/san.h"
#include "frontend/pgn/writer.h"
#include "frontend/uci/engine_state.h"
#include "frontend/uci/search_commands.h"
#include "search/hashtable.h"
#include "search/threads.h"
#include "support/io.h"
#include "support/text.h"
#include "tablebase/probe.h"

namespace ostrelin {

namespace {

// A module's check: empty when it passed, else what went wrong.
using ModuleCheck = std::function<std::string()>;

// The phrase ends up after "failed on" in the log, so it names a thing rather than forming a
// sentence.
std::string expect(bool holds, std::string_view what) {
    return holds ? std::string() : std::string(what);
}

template <typename T>
std::string expectEqual(const T& given, const T& known, std::string_view what) {
    return expect(given == known, what);
}

// ---- Io and Tools ----

std::string checkIo() {
    // The lengths cover no separator, a short leading group and two separators.
    if (formatWithSeparators(123) != "123" || formatWithSeparators(1234) != "1,234" ||
        formatWithSeparators(1234567) != "1,234,567")
        return "numbers with separators";
    return {};
}

// Takes the text by value because wrapText changes its argument in place; the checks can then pass
// literals.
std::string wrapped(std::string text, std::size_t width) {
    wrapText(text, width);
    return text;
}

std::string checkTools() {
    std::string buffer = "test";
    appendFormatted(buffer, " %d", 123);
    if (buffer != "test 123") return "formatted text";
    const std::string_view pascal = "Pascal";
    if (pascal.substr(0, pascal.find('c') + 1) != "Pasc") return "text range";
    // Both words have four letters, so at width 3 each is already too long and must still stay
    // whole. At 5 the blank would fit but the second word would not, so all three widths give the
    // same break.
    for (std::size_t width : {3, 4, 5})
        if (wrapped("abcd efgh", width) != "abcd\nefgh") return "wrapped text";
    if (wrapped("abcdefgh", 3) != "abcdefgh") return "wrapped word";
    if (trimString("   abcd efgh\n  ") != "abcd efgh" || !trimString(" ").empty()) return "trimmed text";
    // A stop text that does not occur yields the whole input.
    if (copyUntil("123456", "6") != "12345" || copyUntil("123456", " ") != "123456") return "copied text";
    return {};
}

// ---- Board ----

std::uint64_t countLeaves(const Position& position, int depth) {
    if (depth == 0) return 1;
    Movelist moves;
    generateLegalMoves(moves, position);
    // The legal moves are the leaves here, so the last ply is counted without being played. At
    // depth 3 from the start that means 400 positions whose moves are counted, not 8902 moves
    // played.
    if (depth == 1) return static_cast<std::uint64_t>(moves.numberOfMoves);
    std::uint64_t leaves = 0;
    for (Move move : moves) {
        // Each move is played on a copy, so this count does not depend on unmakeMove, which
        // playSequence checks.
        Position next = position;
        playMove(next, move);
        leaves += countLeaves(next, depth - 1);
    }
    return leaves;
}

std::string checkBitboard() {
    // A blocker's own square counts as attacked: from d4 a bishop reaches 13 squares on an empty
    // board, and a piece on f6 hides g7 and h8, leaving 11. The knight in the corner shows that
    // attacks do not wrap round the edge.
    return expect(getNumberOfSetSquares(getRookMoves(D4, 0)) == 14 &&
                      getNumberOfSetSquares(getBishopMoves(D4, squareBit(F6))) == 11 &&
                      getKnightMoves(A1) == squareSet(B3, C2),
                  "attacks on a board");
}

std::string checkMoveGeneration() {
    const auto start = getPlayablePosition(START_FEN);
    return expect(countLeaves(*start, 3) == 8902, "moves from the start position");
}

// A sequence of moves in from-to form; "undo" takes back the last one made.
struct MoveSequence {
    // Four characters, or five with a promotion letter; playSequence reads the first four without
    // checking the length.
    std::vector<std::string_view> steps;
    // Compared as a prefix, so the move counters are left out. The closing blank makes the en
    // passant field match as a whole.
    std::string_view finalBoard;  // the first four fields of the position at the end
};

// The sequences play some moves out of turn, and one with a promotion piece that is no pawn's. Those
// are not made, and the undo that follows such a move has nothing to take back.
std::string playSequence(const MoveSequence& sequence) {
    Variation variation;
    if (!setupVariationFromFen(variation, START_FEN)) return "start position";
    // Holds one entry for each move step not yet undone, made or not, so that every "undo" pairs
    // with its own step.
    std::vector<std::optional<Position>> before;  // none where the move was not made
    for (std::string_view step : sequence.steps) {
        if (step == "undo") {
            if (before.empty()) return "undo without a move";
            // An empty entry is popped without calling unmakeMove, which would otherwise take back
            // an earlier move that did get made.
            if (before.back()) {
                unmakeMove(variation);
                if (variation.singlePosition != *before.back()) return "position after undo";
            }
            before.pop_back();
            continue;
        }
        const Square from = parseSquare(step[0], step[1]);
        const Square to = parseSquare(step[2], step[3]);
        // getKind drops the colour, so the lower-case letters of the sequences serve both sides.
        const Move move =
            getPackedMove(from, to, step.size() > 4 ? getKind(pieceFromChar(step[4])) : NO_PIECE);
        if (!moveIsLegal(variation.singlePosition, move)) {
            before.emplace_back();
            continue;
        }
        before.emplace_back(variation.singlePosition);
        makeMove(variation, move);
        // Compares the position that makeMove updated step by step with one built afresh from its
        // FEN, so state that drifts is caught at the move that caused it.
        if (variation.singlePosition != *getPlayablePosition(writeFen(variation.singlePosition)))
            return "position after " + std::string(step);
    }
    const std::string fen = writeFen(variation.singlePosition);
    return expect(std::string_view(fen).starts_with(sequence.finalBoard), "final position of a sequence");
}

std::string checkPosition() {
    // The first sequence has two en passant captures and two promotions by capture; g2h1q takes
    // the rook, which leaves White just the Q right, and d1d8q is refused because a queen cannot
    // promote. The next two castle on either wing. In the fourth, h2g3 is out of turn after the
    // first undo, so the second undo changes nothing and h7g6 is still Black's move.
    const std::array<MoveSequence, 4> sequences = {{
        {{"e2e4", "d7d5", "e4d5", "d8d5", "d2d4", "d5d8", "d4d5", "c7c5", "d5c6", "e7e5", "c6b7", "e5e4",
          "f2f4", "e4f3", "b7c8r", "f3g2", "c8b8", "g2h1q", "d1d8q"},
         "rR1qkbnr/p4ppp/8/8/8/8/PPP4P/RNBQKBNq w Qkq - "},
        {{"e2e4", "e7e5", "g1f3", "g8f6", "f1c4", "f8c5", "e1g1", "e8g8"},
         "rnbq1rk1/pppp1ppp/5n2/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 w - - "},
        {{"d2d4", "d7d5", "b1c3", "b8c6", "c1f4", "c8f5", "d1d2", "d8d7", "e1c1", "e8c8"},
         "2kr1bnr/pppqpppp/2n5/3p1b2/3P1B2/2N5/PPPQPPPP/2KR1BNR w - - "},
        {{"e2e4", "e7e5", "g1f3", "g8f6", "f3e5", "f6e4", "e5g6", "e4g3", "f1c4", "f8c5", "undo", "h2g3",
          "undo", "h7g6"},
         "rnbqkb1r/pppp1pp1/6p1/8/2B5/6n1/PPPP1PPP/RNBQK2R w KQkq - "},
    }};
    for (const MoveSequence& sequence : sequences)
        if (std::string fault = playSequence(sequence); !fault.empty()) return fault;

    // Undoes several moves in a row. The first three undos remove d1e2, f8c5 and f1c4; d2d3 is
    // made and undone; d8e7 is out of turn, so its undo is empty and the next one takes back e4f6.
    // Black is then to move and d7d6 is legal.
    const MoveSequence again = {
        {"e2e4", "e7e5", "g1f3", "g8f6", "f3e5", "f6e4", "e5f3", "e4f6", "f1c4", "f8c5",
         "d1e2", "undo", "undo", "undo", "d2d3", "undo", "d8e7", "undo", "undo", "d7d6"},
        "rnbqkb1r/ppp2ppp/3p4/8/4n3/5N2/PPPP1PPP/RNBQKB1R w KQkq - "};
    return playSequence(again);
}

std::string checkFen() {
    for (std::string_view fen :
         {START_FEN, std::string_view("rn3rk1/pbppq1pp/1p2pb2/4N2Q/3PN3/3B4/PPP2PPP/R3K2R w KQ - 4 11"),
          std::string_view("8/8/1R5p/q5pk/PR3pP1/7P/8/7K b - g3 0 1")}) {
        // The text must come back unchanged, counters included. The samples cover castling rights
        // of one side alone and an en passant square.
        const auto position = getPlayablePosition(fen);
        if (!position || writeFen(*position) != fen) return "FEN " + std::string(fen);
    }
    return {};
}

// ---- Games ----

struct SanCase {
    std::string_view move, san;
};

std::string checkSanMoves(std::string_view fen, std::span<const SanCase> cases) {
    const auto position = getPlayablePosition(fen);
    if (!position) return "position " + std::string(fen);
    for (const auto& [move, san] : cases) {
        // A fifth character stands for a bishop whatever the letter, so a case with another
        // promotion piece needs a change here.
        const Piece promotion = move.size() > 4 ? BISHOP : NO_PIECE;
        const Move packed =
            getPackedMove(parseSquare(move[0], move[1]), parseSquare(move[2], move[3]), promotion);
        if (formatSanMove(*position, packed) != san) return "notation of " + std::string(move);
    }
    return {};
}

std::string checkPgnRoundTrip() {
    PgnFile pgnFile;
    // Passing here does not hide the fault: checkTestSuite opens the same file later and fails on
    // it.
    if (!openPgnFile(pgnFile, MODULE_TEST_FILE)) return {};  // the test suite reports the missing file
    const auto game = loadGame(pgnFile, 1);
    if (!game) return {};
    // The writer's own text is the reference, not the file's, so the file may be laid out
    // differently from what the writer produces.
    const std::string text = generateGameText(*game);
    PgnGame again;
    if (parseGame(text, again) || generateGameText(again) != text) return "game written and read again";
    return {};
}

std::string checkPgn() {
    if (std::string fault = checkPgnRoundTrip(); !fault.empty()) return fault;
    // Both knights reach g5, so the file letter tells them apart. Leaving e4 opens the queen's
    // line to the king, hence the check on Neg5+ but none on Nfg5.
    constexpr std::array<SanCase, 8> white = {{{"d4d5", "d5"},
                                               {"e1g1", "O-O"},
                                               {"e1c1", "O-O-O"},
                                               {"e4d6", "Nxd6+"},
                                               {"e4f6", "Nf6#"},
                                               {"f3g5", "Nfg5"},
                                               {"e4g5", "Neg5+"},
                                               {"b2a3", "bxa3"}}};
    // The knight on e7 is pinned by the rook on e2, so e7f5 is illegal and d6f5 needs no file
    // letter. Three queens reach c3: the one on b4 shares its file with b2 and its rank with d4
    // and needs its full square, while rank 2 or file d is enough for the others.
    constexpr std::array<SanCase, 7> black = {{{"e7f5", "(illegal move: e7-f5)"},
                                               {"d2d1b", "d1=B"},
                                               {"b4c3", "Qb4xc3"},
                                               {"b2c3", "Q2xc3"},
                                               {"d4c3", "Qdxc3"},
                                               {"d6f5", "Nf5"},
                                               {"d6c8", "Ndc8"}}};
    if (std::string fault =
            checkSanMoves("r2qkb1r/ppp2ppp/3p4/5b2/3PN3/n4N2/PPP1QPPP/R3K2R w KQkq - 0 1", white);
        !fault.empty())
        return fault;
    return checkSanMoves("r3k2r/n3nppp/3n2P1/8/1q1q4/2B5/1q1pRPPP/5RK1 b kq - 0 1", black);
}

// ---- Search ----

constexpr std::string_view backRankMate = "6k1/5ppp/8/8/8/8/5PPP/3RR1K1 w - - 0 1";  // Rd8# and Re8#
constexpr std::string_view cornerMate = "k7/8/2K5/8/8/8/8/1R6 w - - 0 1";            // Kc7 mates next

// The search ends by itself on these positions; the limit only guards against a fault.
constexpr Milliseconds CHECK_SEARCH_TIME = 20000;

// Runs one search to its end and returns the task with its results, or null when the FEN is
// refused, which callers must test. The threads work on the task, so it has to live until
// waitForSearchThreads returns.
std::unique_ptr<SearchTask> runSearch(std::string_view fen, SearchTaskType type, int numberOfMoves) {
    auto task = std::make_unique<SearchTask>();
    if (!setupVariationFromFen(task->variation, fen)) return nullptr;
    task->type = type;
    task->numberOfMoves = numberOfMoves;
    task->settings.targetTime = task->settings.timeLimit = CHECK_SEARCH_TIME;
    // Must be set before the threads start, as solveProblem also does.
    newGameFlag = true;
    startSearchThreads(*task);
    waitForSearchThreads();
    return task;
}

std::string checkCoordination() {
    const auto mate = runSearch(backRankMate, TASK_BEST_MOVE, 0);
    // Asks for no particular move, just that the threads searched some nodes and agreed on a legal
    // answer; checkSearch judges the move itself.
    return expect(mate && mate->nodes > 0 && moveIsLegal(mate->variation.singlePosition, mate->bestMove),
                  "answer of the search threads");
}

std::string checkHash() {
    constexpr std::uint64_t key = 0x0123456789ABCDEF;
    // Starting from an emptied table, a hit can come from nothing but the entry stored next, and
    // the neighbouring key must miss.
    resetHashtable(mainHashtable);
    storeHashentry(mainHashtable, key, 123, 7, getPackedMoveFromTo(E2, E4), HASHVALUE_EXACT);
    const auto found = getHashentry(mainHashtable, key);
    const bool hit = found && found->value == 123 && found->draft == 7 &&
                     found->bestMove == getPackedMoveFromTo(E2, E4) && found->flag == HASHVALUE_EXACT;
    const bool miss = !getHashentry(mainHashtable, key ^ 1);
    // Removes the invented entry, so that the searches of later modules cannot meet it.
    resetHashtable(mainHashtable);
    return expect(hit && miss, "entry of the transposition table");
}

std::string checkMateSearch() {
    const auto task = runSearch(backRankMate, TASK_MATE_SEARCH, 1);
    // The count of two matters as much as the moves: a further move that does not mate would fail
    // the check.
    return expect(task && task->foundMoves.numberOfMoves == 2 &&
                      listContainsMove(task->foundMoves, getPackedMoveFromTo(D1, D8)) &&
                      listContainsMove(task->foundMoves, getPackedMoveFromTo(E1, E8)),
                  "mates in one");
}

std::string checkSearch() {
    const auto task = runSearch(cornerMate, TASK_BEST_MOVE, 0);
    // The best move carries its value, so movesAreEqual compares it with a bare move. The value
    // must also lie in the mate range, which shows that the search saw the mate and did not merely
    // happen on the king move.
    return expect(task && movesAreEqual(task->bestMove, getPackedMoveFromTo(C6, C7)) &&
                      getMoveValue(task->bestMove) >= VALUE_MATE_LIMIT,
                  "move that mates in two");
}

// ---- Evaluation ----

struct PawnCase {
    std::string_view fen;
    // White's set comes first: {0, squareSet(D3)} is a single passed pawn, of Black.
    ByColor<Bitboard> passedPawns;
};

std::string checkEvaluation() {
    // Passed pawns: no enemy pawn stands ahead of them on their own file or the next ones.
    const std::array<PawnCase, 6> pawnCases = {{
        {"8/7p/5k2/5p2/p1p2P2/Pr1pPK2/1P1R3P/8 b - - 0 1", {0, squareSet(D3)}},
        {"4k3/2p5/p2p4/P2P4/1PP3p1/7p/7P/4K3 w - - 0 1", {0, 0}},
        {"4k3/1p6/1P6/1P6/p1P1P1P1/P7/7P/4K3 w - - 0 1", {squareSet(E4, G4, H2), 0}},
        {"4k3/1p6/1P6/1PP5/p3P1P1/P7/7P/4K3 w - - 0 1", {squareSet(E4, G4, H2), 0}},
        {"4k3/1p6/1P1p4/1P6/p1P1P1P1/P7/7P/4K3 w - - 0 1", {squareSet(G4, H2), 0}},
        {"4k3/1p6/1P1p4/1P4p1/p1P1P1P1/P7/7P/4K3 w - - 0 1", {0, 0}},
    }};
    // The last cases differ by single pawns. Black's pawn on d6 guards the path of the one on e4,
    // leaving g4 and h2; adding one on g5 stops these two as well.
    for (const auto& [fen, passedPawns] : pawnCases) {
        const auto position = getPlayablePosition(fen);
        if (!position) return "position " + std::string(fen);
        EvalInfo info{};
        analyzePawns(*position, info);
        if (info.passedPawns != passedPawns) return "passed pawns of " + std::string(fen);
    }

    auto tables = std::make_unique<ThreadTables>();
    const auto ending = getPlayablePosition("8/3k2B1/1P6/2K5/7p/p7/8/1r6 w - - 0 59");
    EvalInfo info{};
    // The match is exact, so a change of evaluation weights that touches this ending needs a new
    // number here.
    return expect(
        ending && evaluate(*ending, info, tables->pawnHashtable, tables->kingSafetyHashtable) == -408,
        "value of an ending");
}

// ---- Protocol ----

std::string checkXboard() {
    constexpr std::array<std::pair<std::string_view, std::string_view>, 2> cases = {{
        {"position startpos moves e2e4 e7e5 g1f3 b8c6",
         "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3"},
        {"position fen 8/4P1k1/8/8/8/8/8/4K3 w - - 0 1 moves e7e8q", "4Q3/6k1/8/8/8/8/8/4K3 b - - 0 1"},
    }};
    // The lock is held while handlePosition changes the shared game and until that game has been
    // read and cleared.
    const std::lock_guard lock(engineState.outputMutex);
    for (const auto& [command, fen] : cases) {
        handlePosition(command);
        const auto position = getCurrentPosition(engineState.game);
        if (!position || writeFen(*position) != fen) return "\"" + std::string(command) + "\"";
    }
    clearGame(engineState.game);
    return {};
}

// ---- Endgame tables and the test suite ----

struct ProbeCase {
    std::string_view fen;
    // From the side to move, and nearer zero by one for each ply to the mate: -30000 is a king
    // already mated, 29999 a mate on the next move.
    int value;
};

// A position whose table is not there is passed over.
std::string checkTablebase() {
    constexpr std::array<ProbeCase, 4> cases = {{
        {"B6k/8/8/8/8/8/8/K6N w - - 0 1", 29941},
        {"B6k/8/8/8/8/8/8/K6N b - - 0 1", -29940},
        {"R6k/8/6K1/8/8/8/8/8 b - - 0 1", -30000},
        {"7k/8/6K1/8/8/8/8/R7 w - - 0 1", 29999},
    }};
    for (const auto& [fen, value] : cases) {
        const auto position = getPlayablePosition(fen);
        if (!position) return "position " + std::string(fen);
        const int probed = probeTablebase(*position);
        if (probed != TABLEBASE_NO_VALUE && probed != value) return "table value of " + std::string(fen);
    }
    return {};
}

std::string checkTestSuite(bool evaluationOnly) {
    // processTestsuite returns 0 even when problems stay unsolved; they appear in its summary and
    // do not fail the module. A file that is missing, or has text but no game, does.
    return expect(processTestsuite(MODULE_TEST_FILE, evaluationOnly) == 0,
                  std::string("'") + MODULE_TEST_FILE + "', which cannot be read");
}

struct ModuleTest {
    const char* name;
    ModuleCheck check;
};

}  // namespace

int runModuleTests(bool withTablebases, bool evaluationOnly) {
    // The size must equal the number of entries: a spare element would have a null name, which the
    // log line below would print. "Test" comes last, after the quick checks, since each of its
    // problems may be searched for up to TEST_SEARCH_TIME.
    const std::array<ModuleTest, 15> modules = {{
        {"Io", checkIo},
        {"Tools", checkTools},
        {"Coordination", checkCoordination},
        {"Bitboard", checkBitboard},
        {"Position", checkPosition},
        {"Fen", checkFen},
        {"Movegeneration", checkMoveGeneration},
        {"Hash", checkHash},
        {"Matesearch", checkMateSearch},
        {"Search", checkSearch},
        {"Pgn", checkPgn},
        {"Evaluation", checkEvaluation},
        {"Xboard", checkXboard},
        {"Tablebase", withTablebases ? ModuleCheck(checkTablebase) : nullptr},
        {"Test", [evaluationOnly] { return checkTestSuite(evaluationOnly); }},
    }};
    for (const auto& [name, check] : modules) {
        // Without tablebases that entry holds an empty function, and calling one would throw. The
        // module is passed over and its line still logged.
        if (check) {
            if (std::string fault = check(); !fault.empty()) {
                logDebug("### Module %s failed on %s.\n", name, fault.c_str());
                return -1;
            }
        }
        logDebug("Module %s tested successfully.\n", name);
    }
    logDebug("\nModuletest finished successfully.\n");
    return 0;
}

}  // namespace ostrelin
