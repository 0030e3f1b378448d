// Long runs of commands in random order, as front ends send them, with up to four threads: no command
// sequence may hang the engine, lose or repeat an answer, or leave threads behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "board/fen.h"
#include "board/legality.h"
#include "end_to_end/process.h"

namespace ostrelin {
namespace {

// The positions that the episodes start from.
struct Root {
    std::string_view fen;
    bool hasMove = true;
    bool endless = true;  // no search here finishes on its own, so only a command ends one without a clock
};
constexpr Root roots[] = {
    {START_FEN},
    {"r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4"},
    {"r2q1rk1/pp2bppp/2n1pn2/3p4/3P4/2NBPN2/PP3PPP/R2Q1RK1 w - - 0 10"},
    {"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", true, false},   // mate in one
    {"R5k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1", false, false},  // mated
    {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", false, false},        // stalemate
    {"8/8/8/8/8/8/8/8 w - - 0 1", false, false},             // refused: no kings
};
constexpr const Root& mateInOne = roots[3];

// The threads of a search are joined at the latest by the next one; the thread sanitizer keeps one of
// its own.
constexpr std::size_t mostTasks = 1 + 4 + 1;

std::size_t countTasks(pid_t process) {
    const std::filesystem::directory_iterator tasks("/proc/" + std::to_string(process) + "/task");
    return std::distance(begin(tasks), end(tasks));
}

// Sends one episode after another and knows, for each, how many answers and "readyok" lines it must
// bring. Each episode ends with an option, which waits for any search, then "isready" and "uci", so
// that "uciok" comes after everything the episode caused. A "stop" that comes after the search has
// answered by itself is answered with "readyok", so some episodes may bring one more.
class Session {
public:
    Session(Process& program, unsigned seed) : engine(program), random(seed) {}

    void runEpisode() {
        if (chance(4)) setRandomOption();
        if (chance(3)) setPosition(roots[pick(std::size(roots))]);
        if (chance(6)) idleNoise();
        switch (pick(4)) {
            case 0: searchWithClock(); break;
            case 1: searchUntilStopped(); break;
            // A refused position answers "go ponder" at once, so nothing would be left to end.
            case 2: getPlayablePosition(root->fen) ? ponder() : searchWithClock(); break;
            default: findMate(); break;
        }
        send("setoption name Threat Limit value 90");
        send("isready");
        ++readyoks;
        send("uci");
        check();
    }

private:
    bool chance(int in) { return pick(in) == 0; }
    int pick(int among) { return std::uniform_int_distribution(0, among - 1)(random); }
    int between(int low, int high) { return std::uniform_int_distribution(low, high)(random); }

    void send(const std::string& line) {
        engine.send(line);
        sent.push_back(line);
    }

    // The answer to come, checked against the position searched; none, for "0000", where there is no
    // legal move or the text is refused.
    void expectAnswer() { answers.push_back(root->hasMove ? getPlayablePosition(root->fen) : std::nullopt); }

    void setRandomOption() {
        const std::string tables = getDataPath("tables/packed").string();
        const std::string options[] = {
            "Hash value " + std::to_string(8 << pick(2)),
            "Number Of Threads value " + std::to_string(between(1, 4)),
            "Value Knight Opening value " + std::to_string(between(300, 400)),
            "Threat Limit value " + std::to_string(between(1, 1100)),
            "NalimovPath value " + (chance(2) ? tables : std::string("<empty>")),
            "Ponder value true",
        };
        send("setoption name " + options[pick(std::size(options))]);
    }

    void setPosition(const Root& next) {
        root = &next;
        send("position fen " + std::string(root->fen));
    }

    // While no search runs: "stop" says "readyok", and "ponderhit" is ignored.
    void idleNoise() {
        if (chance(2)) {
            send("stop");
            ++readyoks;
        } else {
            send("ponderhit");
        }
    }

    // What a front end may send while a search runs, none of which touches it.
    void busyNoise() {
        for (int count = pick(3); count > 0; --count) {
            switch (pick(3)) {
                case 0:
                    send("isready");
                    ++readyoks;
                    break;
                case 1: send("ucinewgame"); break;
                default: send("position fen " + std::string(root->fen)); break;
            }
        }
    }

    void searchWithClock() {
        if (chance(2))
            send("go movetime " + std::to_string(between(1, 30)));
        else
            send("go wtime " + std::to_string(between(10, 3000)) + " btime 500 winc " +
                 std::to_string(pick(50)));
        expectAnswer();
        // Else the option that ends the episode stops it.
        if (chance(2) && !answers.empty()) receive("bestmove");
    }

    // Where the search ends by itself, the "stop" may come after its answer.
    void searchUntilStopped() {
        send(chance(2) ? "go infinite" : "go depth 30");
        busyNoise();
        send("stop");
        if (!root->endless) ++optionalReadyoks;
        expectAnswer();
    }

    // Ends as a front end would: the expected move came, another one came, or a new search is wanted.
    void ponder() {
        send("go ponder wtime 500 btime 500 winc 10 binc 10");
        busyNoise();
        expectAnswer();
        // A ponder search that ended by itself keeps its answer for "ponderhit" or "stop".
        switch (root->endless ? pick(3) : pick(2)) {
            case 0: send("ponderhit"); break;
            case 1: send("stop"); break;
            default:
                send("go movetime " + std::to_string(between(1, 20)));
                expectAnswer();
                break;
        }
    }

    // The mate search runs in one thread and ignores "stop". The game goes back to where it was.
    void findMate() {
        const Root& previous = *root;
        setPosition(mateInOne);
        send("go mate 1");
        if (chance(2)) {
            send("stop");
            ++optionalReadyoks;
        }
        expectAnswer();
        setPosition(previous);
    }

    void receive(std::string_view prefix) {
        const Lines more = engine.readUntil(prefix);
        lines.insert(lines.end(), more.begin(), more.end());
    }

    void check() {
        receive("uciok");
        const auto readyokCount = std::ranges::count(lines, "readyok");
        std::vector<std::string> moves;
        for (const std::string& line : lines)
            if (line.starts_with("bestmove")) moves.push_back(split(line, ' ').at(1));

        std::string episode;
        for (const std::string& line : sent) episode += "\n  " + line;
        EXPECT_EQ(moves.size(), answers.size()) << episode;
        EXPECT_GE(readyokCount, readyoks) << episode;
        EXPECT_LE(readyokCount, readyoks + optionalReadyoks) << episode;
        for (std::size_t index = 0; index < std::min(moves.size(), answers.size()); ++index) {
            const auto& position = answers[index];
            if (position)
                EXPECT_TRUE(moveIsLegal(*position, moveFrom(moves[index]))) << moves[index] << episode;
            else
                EXPECT_EQ(moves[index], "0000") << episode;
        }
        EXPECT_LE(countTasks(engine.getId()), mostTasks) << episode;
        answers.clear();
        sent.clear();
        lines.clear();
        readyoks = optionalReadyoks = 0;
    }

    Process& engine;
    std::mt19937 random;
    const Root* root = &roots[0];

    std::vector<std::string> sent;                 // in this episode
    Lines lines;                                   // read in this episode
    std::vector<std::optional<Position>> answers;  // by the root each answers for; none for "0000"
    int readyoks = 0;
    int optionalReadyoks = 0;  // for a "stop" that may come after the answer
};

using CommandMixTest = ProgramTest;
RUN_FOR_EACH_PROGRAM(CommandMixTest);

TEST_P(CommandMixTest, AnswersEverySearchOnceWhateverTheOrderOfCommands) {
    Process engine = start();
    Session session(engine, 20261230);
    for (int episode = 0; episode < 120 && !HasFailure(); ++episode) session.runEpisode();
    engine.send("quit");
    EXPECT_EQ(engine.finish().status, 0);
}

}  // namespace
}  // namespace ostrelin
