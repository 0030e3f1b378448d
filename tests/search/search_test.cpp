#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "board/legality.h"
#include "board/make_move.h"
#include "board/picker.h"
#include "helpers.h"
#include "search/mate_search.h"
#include "search/node.h"
#include "search/threads.h"
#include "search/time_budget.h"

namespace ostrelin {
namespace {

std::string formatMove(Move move) {
    std::string text = formatSquare(getFromSquare(move)) + formatSquare(getToSquare(move));
    switch (getPromotionPiece(move)) {
        case QUEEN: return text + 'q';
        case ROOK: return text + 'r';
        case BISHOP: return text + 'b';
        case KNIGHT: return text + 'n';
        default: return text;
    }
}

std::string formatScore(int value) {
    if (std::abs(value) <= 29500) return "cp " + std::to_string(value);
    return value > 0 ? "mate " + std::to_string((30001 - value) / 2)
                     : "mate -" + std::to_string((value + 30000) / 2);
}

// A FEN text, optionally followed by "moves" and the moves played from there, as a front end sends it.
Variation setUpGame(std::string_view text) {
    const std::vector<std::string> words = split(text, ' ');
    const auto movesAt = std::find(words.begin(), words.end(), "moves");
    std::string fen;
    for (auto word = words.begin(); word != movesAt; ++word) fen += (fen.empty() ? "" : " ") + *word;

    Position position = positionFrom(fen);
    std::vector<std::uint64_t> keys;
    for (auto word = movesAt == words.end() ? movesAt : movesAt + 1; word != words.end(); ++word) {
        keys.push_back(position.hashValue);
        EXPECT_FALSE(playMove(position, moveFrom(*word))) << *word;
    }
    Variation variation;
    initializeVariation(variation, position);
    prepareVariation(variation);
    for (std::size_t back = 0; back < std::min<std::size_t>(keys.size(), GAME_HISTORY_LENGTH); ++back)
        variation.hashHistory[GAME_HISTORY_LENGTH - 1 - back] = keys[keys.size() - 1 - back];
    return variation;
}

// What the reports of a search say, as the front end would print them without time and tbhits.
struct Recorder {
    static inline int depth = 0;
    static inline bool stopAtFirstMove = false;
    static inline std::vector<std::string> reports;
    static inline std::vector<int> reportingThreads;

    static void handle(SearchEvent event, const SearchVariation& variation) {
        reportingThreads.push_back(variation.threadIndex);
        const bool beyond = variation.iteration > depth;
        if (event == SEARCH_EVENT_ROOT_MOVE && (beyond || stopAtFirstMove)) setStopRequests();
        if (event != SEARCH_EVENT_NEW_BEST_MOVE || beyond) return;

        std::string line;
        for (int index = 0; index < std::min(variation.pv.length, 8); ++index)
            line += (index > 0 ? " " : "") + formatMove(variation.pv.moves[index]);
        reports.push_back("depth " + std::to_string(variation.iteration) + " seldepth " +
                          std::to_string(variation.selDepth) + " nodes " +
                          std::to_string(variation.nodeCount) + " score " + formatScore(variation.bestValue) +
                          " pv " + line);
    }
};

// As after "ucinewgame" with a table of 2^18 entries.
std::string searchToDepth(std::string_view game, int depth, bool stopAtFirstMove = false, int threads = 1) {
    static SearchTask task;
    task = {};
    task.variation = setUpGame(game);
    task.settings.handleSearchEvent = Recorder::handle;
    Recorder::depth = depth;
    Recorder::stopAtFirstMove = stopAtFirstMove;
    Recorder::reports.clear();
    Recorder::reportingThreads.clear();
    EXPECT_TRUE(resizeHashtable(mainHashtable, 18));
    newGameFlag = true;
    setNumberOfThreads(threads);
    startSearchThreads(task);
    waitForSearchThreads();
    setNumberOfThreads(1);
    EXPECT_TRUE(moveIsLegal(task.variation.singlePosition, task.bestMove)) << game;
    EXPECT_GE(task.nodes, getFirstSignals().nodeCount) << game;

    std::string reports;
    for (const std::string& report : Recorder::reports) reports += (reports.empty() ? "" : "; ") + report;
    return reports;
}

const SearchTask& runMateSearch(std::string_view fen, int length) {
    static SearchTask task;
    task = {};
    task.variation = setUpGame(fen);
    task.type = TASK_MATE_SEARCH;
    task.numberOfMoves = length;
    startSearchThreads(task);
    waitForSearchThreads();
    return task;
}

// The length of the shortest mate found, and its first moves in alphabetical order, as often as they
// were listed.
std::pair<int, std::string> searchMates(std::string_view fen, int length) {
    const SearchTask& task = runMateSearch(fen, length);
    int best = VALUE_MATED;
    for (Move move : task.foundMoves) best = std::max(best, getMoveValue(move));
    std::vector<std::string> keys;
    for (Move move : task.foundMoves)
        if (getMoveValue(move) == best) keys.push_back(formatMove(move));
    std::sort(keys.begin(), keys.end());
    std::string text;
    for (const std::string& key : keys) text += (text.empty() ? "" : " ") + key;
    return {keys.empty() ? 0 : (VALUE_MATE + 1 - best) / 2, text};
}

TEST(Search, ReportsAsTheReferenceDoes) {
    for (const auto& row : readRows("search-signature.tsv"))
        EXPECT_EQ(searchToDepth(row[1], std::stoi(row[0])), row[2]) << row[1];
}

// A stop that comes while the first root move is searched waits for its value, and then ends the
// first iteration as it would a later one: the first root move, of two that the iteration finds best,
// is the answer.
TEST(Search, FirstIterationStopsOnceItHasAMove) {
    const auto row = readRows("search-signature.tsv").front();
    const std::string firstMove = row[2].substr(0, row[2].find("; "));
    EXPECT_NE(firstMove, row[2].substr(0, row[2].find("; depth 2")));
    EXPECT_EQ(searchToDepth(row[1], 64, true), firstMove);
}

TEST(Search, FourThreadsAnswerThroughTheFirst) {
    const auto row = readRows("search-signature.tsv").back();
    EXPECT_FALSE(searchToDepth(row[1], 6, false, 4).empty());
    EXPECT_TRUE(std::all_of(Recorder::reportingThreads.begin(), Recorder::reportingThreads.end(),
                            [](int thread) { return thread == 0; }));
}

// A root without a legal move is not searched: whatever the kind of search, its value is that of the
// rules, which the last report carries.
TEST(Search, ValuesARootWithoutAMoveByTheRules) {
    static int lastValue = 0;
    for (const auto& [fen, value] : {std::pair("R5k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1", VALUE_MATED),
                                     std::pair("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 0)})
        for (const SearchTaskType type : {TASK_BEST_MOVE, TASK_MATE_SEARCH}) {
            static SearchTask task;
            task = {};
            task.variation = setUpGame(fen);
            task.type = type;
            task.numberOfMoves = 2;
            task.settings.handleSearchEvent = [](SearchEvent event, const SearchVariation& variation) {
                if (event == SEARCH_EVENT_FINISHED) lastValue = variation.bestValue;
            };
            lastValue = 1;
            startSearchThreads(task);
            waitForSearchThreads();
            EXPECT_EQ(lastValue, value) << fen << " type " << type;
            EXPECT_FALSE(moveIsLegal(task.variation.singlePosition, task.bestMove))
                << fen << " type " << type;
        }
}

// A node of a second iteration whose clock runs out at the first node below it, which is the null move's.
TEST(Search, NodeStoppedDuringTheNullMoveLeavesNothingInTheTable) {
    for (const bool timeRunsOut : {true, false}) {
        auto tables = allocateLargeArray<ThreadTables>(1);
        initializeHistoryCounts(tables[0].history);
        auto variation = std::make_unique<SearchVariation>();
        static_cast<Variation&>(*variation) =
            setUpGame("r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 3 3");
        makeMove(*variation, moveFrom("b1c3"));
        variation->hashtable = &mainHashtable;
        variation->tables = tables.get();
        variation->iteration = 2;
        variation->bestMove = moveFrom("b1c3");  // as the first iteration left it
        variation->nodeCount = 65534;
        variation->startTime = getTimestamp() - 1000;
        variation->settings.timeLimit = timeRunsOut ? 1 : 0;
        resetHashtable(mainHashtable);

        PrincipalVariation line;
        searchNode<NON_PV_NODE>(*variation, -1, 0, 4 * ONE_PLY, false, line);
        EXPECT_EQ(variation->terminate, timeRunsOut);
        EXPECT_EQ(getHashentry(mainHashtable, variation->singlePosition.hashValue).has_value(), !timeRunsOut)
            << timeRunsOut;
    }
}

// A short time limit is watched between the time checks proper, which alone publish the counts and
// stamp the time.
TEST(Search, WatchesTheTimeLimitBetweenTimeChecks) {
    struct Case {
        std::uint64_t nodes;
        Milliseconds limit;
        bool pondering;
        bool stops, checksFully;
    };
    const Case cases[] = {
        {4096, 1, false, true, false},      {4096, 0, false, false, false}, {4096, 1, true, false, false},
        {8192, 60000, false, false, false}, {65536, 1, false, true, true},  {65536, 0, false, false, true},
    };
    for (const auto& [nodes, limit, pondering, stops, checksFully] : cases) {
        auto variation = std::make_unique<SearchVariation>();
        variation->hashtable = &mainHashtable;
        variation->nodeCount = nodes;
        variation->startTime = getTimestamp() - 1000;
        variation->settings.timeLimit = limit;
        variation->signals.ponderMode = pondering;
        watchClock(*variation);
        EXPECT_EQ(variation->terminate, stops) << nodes << ' ' << limit << ' ' << pondering;
        EXPECT_EQ(variation->signals.nodeCount == nodes, checksFully) << nodes << ' ' << limit;
    }
}

TEST(MateSearch, FindsEveryShortestMate) {
    for (const auto& row : readRows("mates.tsv")) {
        const auto [length, keys] = searchMates(row[0], std::stoi(row[1]));
        EXPECT_EQ(length, std::stoi(row[1])) << row[0];
        EXPECT_EQ(keys, row[2]) << row[0];
    }
}

TEST(MateSearch, TriesUnderPromotionsOnTheLastMove) {
    EXPECT_EQ(searchMates("7k/P5pp/8/8/8/8/8/K7 w - - 0 1", 1), std::pair(1, std::string("a7a8q a7a8r")));
}

// Every iteration lists the moves that mate within its length, each once: first the mates in 1, then
// those again among the mates in 2, and so on. A capture that mates is offered twice at the last
// attacking move, as a capture and as a check.
TEST(MateSearch, ListsAShorterMateAgainAtEachLongerIteration) {
    const auto quietMates = readRows("mates.tsv")[1];
    ASSERT_EQ(quietMates[1], "1");
    for (const auto& [fen, listed] :
         {std::pair(quietMates[0], quietMates[2]),
          std::pair(std::string("4Q1q1/8/8/8/p7/8/k7/2K5 w - - 0 1"), std::string("e8a4"))})
        for (const int length : {1, 2, 4}) {
            const std::vector<std::string> mates = split(listed, ' ');
            const SearchTask& task = runMateSearch(fen, length);
            std::vector<std::string> first;
            for (int index = 0; index < std::min<int>(task.foundMoves.numberOfMoves, mates.size()); ++index)
                first.push_back(formatMove(task.foundMoves.moves[index]));
            std::sort(first.begin(), first.end());
            EXPECT_EQ(first, mates) << fen << ' ' << length;
            for (const std::string& mate : mates)
                EXPECT_EQ(std::count_if(task.foundMoves.begin(), task.foundMoves.end(),
                                        [&](Move found) {
                                            return formatMove(found) == mate &&
                                                   getMoveValue(found) == VALUE_MATE - 1;
                                        }),
                          length)
                    << fen << ' ' << mate << ' ' << length;
        }
}

// So many mates that the longest search would list more of them than a list holds.
TEST(MateSearch, StopsListingWhenTheListIsFull) {
    const SearchTask& task = runMateSearch("8/8/8/4k3/8/8/8/RNQBKBQR w - - 0 1", MAX_MATE_LENGTH);
    EXPECT_EQ(task.foundMoves.numberOfMoves, MAX_MOVES);
    EXPECT_GT(getMoveValue(task.bestMove), VALUE_MATE - 2 * MAX_MATE_LENGTH);
}

TEST(MateSearch, LooksNoFurtherBackThanTheGameRecordWithALongHalfMoveClock) {
    EXPECT_EQ(searchMates("4Q3/6R1/5k2/3p4/3P4/4KP2/n7/8 w - - 130 59", 1),
              std::pair(1, std::string("e8e5 e8f7 e8g6")));
}

TEST(MateSearch, CheckAnsweredByTakingEnPassantIsNoMate) {
    // After d2-d4 the king on e5 has no square, but the pawn on e4 takes on d3.
    EXPECT_EQ(searchMates("8/8/7R/4k3/4p3/2P1N1P1/3P4/K7 w - - 0 1", 1), std::pair(0, std::string()));
}

TEST(TimeBudget, FollowsTheClock) {
    struct Case {
        PlayerClock clock;
        Milliseconds target, limit;
    };
    const Case cases[] = {
        {{.timeLeft = 60000}, 1900, 14250},
        {{.increment = 1000, .timeLeft = 60000}, 3800, 15200},
        {{.increment = 5000, .timeLeft = FIXED_TIME_PER_MOVE}, 9500, 4750},
        {{.increment = 300, .timeLeft = -5}, 570, 285},  // any negative time left means the same
        {{.movesToGo = 31, .movesPlayed = 30, .timeLeft = 60000},
         28500,
         28500},                                              // the last move before the control
        {{.increment = 5000, .timeLeft = 5500}, 5011, 5225},  // never beyond the time left
        {{.timeLeft = 10}, 1, 1},
    };
    for (const auto& [clock, target, limit] : cases) {
        SearchSettings settings;
        calculateTimeTarget(settings, clock);
        EXPECT_EQ(settings.targetTime, target) << clock.timeLeft << ' ' << clock.increment;
        EXPECT_EQ(settings.timeLimit, limit) << clock.timeLeft << ' ' << clock.increment;
    }
    SearchSettings unlimited;
    calculateTimeTarget(unlimited, std::nullopt);
    EXPECT_EQ(unlimited.targetTime, 0);
    EXPECT_EQ(unlimited.timeLimit, 0);
}

}  // namespace
}  // namespace ostrelin
