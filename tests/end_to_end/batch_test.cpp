// The batch modes of the real programs: the self-test, the test suite and the book builder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "end_to_end/process.h"
#include "frontend/batch/book.h"

namespace ostrelin {
namespace {

using BatchTest = ProgramTest;

bool contains(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

// The lines that start with `prefix`, in their order.
std::vector<std::string> linesStartingWith(const std::string& text, std::string_view prefix) {
    std::vector<std::string> found;
    for (const std::string& line : split(text, '\n'))
        if (line.starts_with(prefix)) found.push_back(line);
    return found;
}

const std::string problems =
    "[White \"Mate [#1]\"]\n[Black \"Two rooks\"]\n[SetUp \"1\"]\n"
    "[FEN \"6k1/5ppp/8/8/8/8/5PPP/3RR1K1 w - - 0 1\"]\n\n1. Re8# *\n\n"
    "[White \"Best move\"]\n[Black \"Fork\"]\n[SetUp \"1\"]\n[FEN \"r3k3/5ppp/8/3N4/8/8/5PPP/4K3 w - - 0 "
    "1\"]\n\n"
    "1. Nc7+ *\n\n"
    "[White \"Best move\"]\n[Black \"No moves\"]\n[SetUp \"1\"]\n[FEN \"4k3/8/8/8/8/8/8/4K2R w K - 0 "
    "1\"]\n\n*\n\n"
    "[White \"Mate [#2]\"]\n[Black \"Corner\"]\n[SetUp \"1\"]\n[FEN \"k7/8/2K5/8/8/8/8/1R6 w - - 0 "
    "1\"]\n\n1. Kc7 *\n";

TEST_P(BatchTest, SelfTestChecksEveryModule) {
    std::filesystem::copy_file(std::filesystem::path(OSTRELIN_ROOT) / "moduletest.pgn",
                               directory.path / "moduletest.pgn");
    const std::vector<std::string> modules = {
        "Io",  "Tools",          "Coordination", "Bitboard",   "Position",
        "Fen", "Movegeneration", "Hash",         "Matesearch", "Search",
        "Pgn", "Evaluation",     "Xboard",       "Tablebase",  "Test"};
    std::vector<std::string> expected;
    for (const std::string& name : modules) expected.push_back("Module " + name + " tested successfully.");

    // With tables the self-test probes those that are there; with "-d" it searches only the mates.
    const std::vector<std::pair<std::vector<std::string>, std::string>> runs = {
        {{"-m"}, "9/9 solved"},
        {{"-m", "-e", getDataPath("tables/packed").string()}, "9/9 solved"},
        {{"-m", "-d"}, "4/9 solved"},
    };
    for (const auto& [arguments, solved] : runs) {
        const auto [status, output] = start(arguments).finish();
        EXPECT_EQ(status, 0) << output;
        EXPECT_EQ(linesStartingWith(output, "Module "), expected) << output;
        EXPECT_TRUE(contains(output, "Testsuite 'moduletest.pgn': " + solved)) << output;
        EXPECT_TRUE(contains(output, "Not solved: \n")) << output;
        EXPECT_TRUE(contains(output, "\nModuletest finished successfully.\nMain thread terminated.\n"))
            << output;
    }
}

TEST_P(BatchTest, SelfTestFailsWithoutItsProblems) {
    const auto [status, output] = start({"-m"}).finish();
    EXPECT_EQ(status, 255) << output;
    EXPECT_TRUE(contains(output, "Module Tablebase tested successfully.\n")) << output;
    EXPECT_FALSE(contains(output, "Module Test tested")) << output;
    EXPECT_TRUE(contains(output, "##### Moduletest failed! #####")) << output;
}

// The self-test writes its first game back as text. A move with 200,000 alternatives nests them as
// deep in that text, deeper than the reader takes them back, so the round trip fails; it must not
// crash the program on its way.
TEST_P(BatchTest, SelfTestWritesAGameWithVeryManyAlternatives) {
    std::string game = "[Result \"*\"]\n\n1. e4";
    for (int i = 0; i < 200'000; ++i) game += " (1. d4)";
    writeFile(directory.path / "moduletest.pgn", game + " *\n");
    const auto [status, output] = start({"-m"}).finish();
    EXPECT_EQ(status, 255) << output;
    EXPECT_TRUE(contains(output,
                         "Module Search tested successfully.\n"
                         "### 1 variation(s) nested more than 1000 deep left out.\n"
                         "### Module Pgn failed on game written and read again.\n"))
        << output;
    EXPECT_TRUE(contains(output, "##### Moduletest failed! #####")) << output;
}

TEST_P(BatchTest, TestSuiteListsWhatItMissed) {
    // A mark of the encoding before the first game hides none of it.
    writeFile(directory.path / "problems.pgn", "\xEF\xBB\xBF" + problems);
    const auto [status, output] = start({"-t", "problems.pgn"}).finish();
    EXPECT_EQ(status, 0) << output;
    EXPECT_TRUE(contains(output, "Processing file 'problems.pgn' [4 game(s)]")) << output;
    EXPECT_TRUE(contains(output, "### Problem 3 has no solution.")) << output;
    // The first problem has a second mate that it does not list.
    EXPECT_TRUE(contains(output, "Testsuite 'problems.pgn': 2/4 solved")) << output;
    EXPECT_TRUE(contains(output, "Not solved: 1 3 \n")) << output;
    EXPECT_TRUE(contains(output, "Main thread terminated.")) << output;
    EXPECT_TRUE(contains(readLog(), "Testsuite 'problems.pgn': 2/4 solved")) << "the log holds the reports";
}

TEST_P(BatchTest, EvaluationOnlySearchesJustTheMates) {
    // The last problem has no FEN tag: it starts where every game does.
    writeFile(directory.path / "problems.pgn",
              problems + "\n[White \"Best move\"]\n[Black \"Opening\"]\n\n1. e4 *\n");
    const auto [status, output] = start({"-d", "-t", "problems.pgn"}).finish();
    EXPECT_EQ(status, 0) << output;
    EXPECT_TRUE(contains(output, "5 (5): Best move-Opening\nrnbqkbnr\npppppppp\n")) << output;
    EXPECT_FALSE(contains(output, "### Problem 5")) << output;
    EXPECT_TRUE(contains(output, "Testsuite 'problems.pgn': 1/5 solved")) << output;
    EXPECT_TRUE(contains(output, "Not solved: 1 3 \n")) << output;
}

// A mate problem is solved when the moves found are the moves listed, each counted once: the mate
// search lists a mate in 1 again at length 2, and a suite may list a key twice. A mate that the problem
// does not list makes it missed.
TEST_P(BatchTest, MateProblemsCountEachMoveOnce) {
    const std::string smotheredMate =
        "[SetUp \"1\"]\n[FEN \"6rk/6pp/8/6N1/8/8/8/K7 w - - 0 1\"]\n\n1. Nf7# *\n";
    const std::string backRank = "[FEN \"6k1/5ppp/8/8/8/8/5PPP/3RR1K1 w - - 0 1\"]\n\n";
    writeFile(directory.path / "mates.pgn",
              "[White \"Mate [#1]\"]\n" + smotheredMate + "\n[White \"Mate [#2]\"]\n" + smotheredMate +
                  "\n[White \"Mate [#1]\"]\n" + backRank + "1. Re8# (1. Rd8#) (1. Rd8# {again}) *\n\n" +
                  "[White \"Mate [#1]\"]\n" + backRank + "1. Re8# (1. Re8#) *\n\n" +
                  "[White \"Castling [#1]\"]\n[FEN \"4rkr1/4p1p1/8/8/8/8/8/4K2R w K - 0 1\"]\n\n"
                  "1. 0-0# (1. Rf1#) *\n");
    const auto [status, output] = start({"-t", "mates.pgn"}).finish();
    EXPECT_EQ(status, 0) << output;
    EXPECT_FALSE(contains(output, "###")) << output;
    EXPECT_TRUE(contains(output, "Testsuite 'mates.pgn': 4/5 solved")) << output;
    EXPECT_TRUE(contains(output, "Not solved: 4 \n")) << output;
}

// Games of another kind are left out, and no control character of a tag reaches the terminal or the
// log.
TEST_P(BatchTest, TestSuiteShowsOnlyWhatItCanRead) {
    writeFile(
        directory.path / "problems.pgn",
        "[White \"Mate [#1]\"]\n[Variant \"Atomic\"]\n[FEN \"6k1/5ppp/8/8/8/8/5PPP/3RR1K1 w - - 0 1\"]\n\n"
        "1. Rxf7 *\n\n"
        "[White \"\x1B]0;title\x07\x1B[2J [#1]\"]\n[Black \"\x7F\tend\"]\n"
        "[FEN \"6k1/5ppp/8/8/8/8/5PPP/3RR1K1 w - - 0 1\"]\n\n1. Re8# (1. Rd8#) *\n");
    const auto [status, output] = start({"-t", "problems.pgn"}).finish();
    EXPECT_EQ(status, 0) << output;
    EXPECT_TRUE(
        contains(output, "\n1 (2): Mate [#1]-\n### Problem 1: its variant 'Atomic' is left out.\n\n2 (2)"))
        << output;
    const std::string shown = "\n2 (2): ?]0;title??[2J [#1]-?\tend\n******k*\n";
    EXPECT_TRUE(contains(output, shown)) << output;
    EXPECT_TRUE(contains(readLog(), shown)) << readLog();
    EXPECT_TRUE(contains(output, "Testsuite 'problems.pgn': 1/2 solved")) << output;
    EXPECT_TRUE(contains(output, "Not solved: 1 \n")) << output;
}

// A problem's moves are read from the position that is searched: its FEN tag, with or without a SetUp tag.
// From the standard position the second solution would be g1-f3. A SetUp tag without a FEN tag gives no
// position to read the moves from.
TEST_P(BatchTest, ReadsSolutionsFromTheProblemsPosition) {
    writeFile(directory.path / "problems.pgn",
              "[White \"Back rank [#1]\"]\n[FEN \"6k1/5ppp/8/8/8/8/5PPP/3RR1K1 w - - 0 1\"]\n\n"
              "1. Re8# (1. Rd8#) *\n\n"
              "[White \"Best move\"]\n[FEN \"4k3/8/8/8/3N4/5q2/P7/4K3 w - - 0 1\"]\n\n1. Nxf3 *\n\n"
              "[White \"Best move\"]\n[SetUp \"1\"]\n\n1. e4 *\n");
    const auto [status, output] = start({"-t", "problems.pgn"}).finish();
    EXPECT_EQ(status, 0) << output;
    EXPECT_FALSE(contains(output, "### Illegal move")) << output;
    EXPECT_TRUE(contains(output, "### Problem 3 has no solution.")) << output;
    EXPECT_TRUE(contains(output, "Testsuite 'problems.pgn': 2/3 solved")) << output;
    EXPECT_TRUE(contains(output, "Not solved: 3 \n")) << output;
}

// Problems that hold more than the reader takes: a key listed again and again is one solution, and the
// console says which variations were left out.
TEST_P(BatchTest, ProblemsKeepWhatFits) {
    std::string alternatives;
    for (int i = 0; i < 2000; ++i) alternatives += "(1. d4) ";
    std::string deep, closing;
    for (int i = 0; i < 1200; ++i) deep += "(1. d4 ", closing += ")";
    writeFile(directory.path / "full.pgn", "[Event \"alt\"]\n[White \"x\"]\n[Result \"*\"]\n\n1. e4 " +
                                               alternatives + "*\n\n[White \"Deep\"]\n\n1. e4 " + deep +
                                               closing + " 1... e5 *\n");
    const auto [status, output] = start({"-d", "-t", "full.pgn"}).finish();
    EXPECT_EQ(status, 0) << output.substr(0, 2000);
    EXPECT_FALSE(contains(output, "### Problem 1")) << output;
    EXPECT_TRUE(contains(output, "### 1 variation(s) nested more than 1000 deep left out.\n\n2 (2): Deep-"))
        << output;
    EXPECT_TRUE(contains(output, "Testsuite 'full.pgn': 0/2 solved")) << output;
    EXPECT_TRUE(contains(output, "Main thread terminated.")) << output;
}

// The text with each line feed replaced.
std::string withLineEnds(const std::string& text, std::string_view lineEnd) {
    std::string changed;
    for (char character : text)
        changed += character == '\n' ? std::string(lineEnd) : std::string(1, character);
    return changed;
}

const std::vector<std::string_view> lineEndsOfEveryKind = {"\n", "\r\n", "\r", "\r\r\n", "\n\r"};

// Whatever ends its lines, and also when it comes through a pipe, a suite gives the same problems and
// the same result.
TEST_P(BatchTest, TestSuiteReadsLinesEndedAnyWay) {
    const std::string mates =
        "[White \"Back rank [#1]\"]\n[SetUp \"1\"]\n[FEN \"6k1/5ppp/8/8/8/8/5PPP/3RR1K1 w - - 0 1\"]\n\n"
        "1. Re8# {the rook behind\n\nguards e8} (1. Rd8#) *\n\n"
        "[White \"Smothered [#1]\"]\n[SetUp \"1\"]\n[FEN \"6rk/6pp/8/6N1/8/8/8/K7 w - - 0 1\"]\n\n1. Nf7# "
        "*\n";
    const auto check = [&](const std::string& what, const std::string& file, Process&& engine) {
        const auto [status, output] = engine.finish();
        EXPECT_EQ(status, 0) << what << ": " << output;
        EXPECT_TRUE(contains(output, "Processing file '" + file + "' [2 game(s)]")) << what << ": " << output;
        EXPECT_TRUE(contains(output, "1 (2): Back rank [#1]-\n******k*\n")) << what << ": " << output;
        EXPECT_TRUE(contains(output, "2 (2): Smothered [#1]-\n******rk\n")) << what << ": " << output;
        EXPECT_TRUE(contains(output, "Testsuite '" + file + "': 2/2 solved")) << what << ": " << output;
    };
    for (const std::string_view lineEnd : lineEndsOfEveryKind) {
        writeFile(directory.path / "mates.pgn", withLineEnds(mates, lineEnd));
        check("line end of " + std::to_string(lineEnd.size()), "mates.pgn", start({"-t", "mates.pgn"}));
    }
    Process engine = start({"-t", "/dev/stdin"});
    engine.send(mates);
    check("pipe", "/dev/stdin", std::move(engine));
}

// A file of text without a game is refused; one of nothing but blanks, line ends and byte-order marks is
// an empty suite.
TEST_P(BatchTest, TestSuiteWithoutAGameFailsUnlessEmpty) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"", true},
        {" \t\r\n\f\v\n\xEF\xBB\xBF\n", true},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - bm e5;\n", false},
        {"1. e4 e5 2. Nf3 *\n", false},
        {"\x1F\x8B\x08\x00", false},
        {"{ [White \"only a comment\"] }\n", false},
    };
    for (const auto& [text, empty] : cases) {
        writeFile(directory.path / "suite.pgn", text);
        const auto [status, output] = start({"-t", "suite.pgn"}).finish();
        EXPECT_EQ(status, empty ? 0 : 255) << text << output;
        EXPECT_EQ(contains(output, "Testsuite 'suite.pgn': 0/0 solved"), empty) << text << output;
        EXPECT_EQ(contains(output, "### No game in PGN file 'suite.pgn': no line begins with a tag.\n"),
                  !empty)
            << text << output;
    }
}

TEST_P(BatchTest, TestSuiteThatCannotBeReadFails) {
    const auto [status, output] = start({"-t", "missing.pgn"}).finish();
    EXPECT_EQ(status, 255) << output;
    EXPECT_EQ(output, "### Could not open PGN file 'missing.pgn'.\n");
    EXPECT_TRUE(contains(readLog(), "### Could not open PGN file 'missing.pgn'.")) << readLog();
}

// A pipe is kept in a file while it is read. When that file can't be made, or can't take the whole pipe,
// the run ends at once: games cut short would be read as if they were whole.
TEST_P(BatchTest, APipeThatCannotBeKeptFails) {
    std::string games;
    while (games.size() < 200'000) games += "[White \"A\"]\n\n*\n\n";
    writeFile(directory.path / "games.pgn", games);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"TMPDIR=/nonexistent/folder",
         "### Could not make a file in '/nonexistent/folder' to hold the games of "
         "'/dev/stdin': No such file or directory.\n"},
        {"TMPDIR=.; ulimit -f 100",
         "### Could not write the games of '/dev/stdin' to a file in '.': File too large.\n"},
    };
    for (const auto& [setting, message] : cases) {
        // Past the limit the write fails, rather than the signal ending the program.
        const std::string script =
            "trap '' XFSZ; export " + setting + "; cat games.pgn 2>/dev/null | exec \"$0\" -t /dev/stdin";
        const auto [status, output] = Process("/bin/sh", {"-c", script, GetParam()}, directory.path).finish();
        EXPECT_EQ(status, 255) << setting << ": " << output;
        EXPECT_EQ(output, message + "### Could not open PGN file '/dev/stdin'.\n") << setting;
    }
}

// A game that begins past the first 4 GiB of its file is found and read. What lies before it is a hole in
// a sparse file. The 64-bit program is left out: it takes as long, and its offsets were never short.
TEST_P(BatchTest, ReadsAGamePastTheFirstFourGibibytes) {
    if (!is32Bit()) GTEST_SKIP() << "offsets of 64 bits in any case";
    const std::filesystem::path path = directory.path / "big.pgn";
    writeFile(path, "");
    std::filesystem::resize_file(path, std::uintmax_t{4} << 30);
    {
        const File stream = openFile(path, "ab");
        ASSERT_TRUE(stream);
        const std::string game =
            "\n[White \"Far [#1]\"]\n[SetUp \"1\"]\n[FEN \"6k1/5ppp/8/8/8/8/5PPP/4R1K1 w - - 0 1\"]\n\n1. "
            "Re8# *\n";
        ASSERT_EQ(std::fwrite(game.data(), 1, game.size(), stream.get()), game.size());
    }
    struct stat status {};
    if (stat(path.c_str(), &status) != 0 || status.st_blocks > 2048) GTEST_SKIP() << "no sparse files here";

    const auto [exitStatus, output] = start({"-t", "big.pgn"}).finish();
    EXPECT_EQ(exitStatus, 0) << output;
    EXPECT_TRUE(contains(output, "Processing file 'big.pgn' [1 game(s)]\n\n1 (1): Far [#1]-\n")) << output;
    EXPECT_TRUE(contains(output, "Testsuite 'big.pgn': 1/1 solved")) << output;
}

TEST_P(BatchTest, BuildsTheSameBookAsTheLibrary) {
    TemporaryDirectory here;
    Book book;
    book.directory = here.path;
    ASSERT_TRUE(initializeBook(book));
    ASSERT_TRUE(importBookFile(book, getDataPath("games.pgn")));
    ASSERT_TRUE(closeBook(book));

    // The library reads the file without the mark of its encoding, and with line feeds alone.
    for (const std::string_view lineEnd : lineEndsOfEveryKind) {
        writeFile(directory.path / "games.pgn",
                  "\xEF\xBB\xBF" + withLineEnds(readFile(getDataPath("games.pgn")), lineEnd));
        const auto [status, output] = start({"-t", "/dev/null", "-b", "games.pgn"}).finish();
        EXPECT_EQ(status, 0) << output;
        EXPECT_TRUE(contains(output, "Processing book file 'games.pgn' [3 game(s)]")) << output;
        EXPECT_EQ(readFile(directory.path / BOOK_INDEX_NAME), readFile(here.path / BOOK_INDEX_NAME))
            << lineEnd.size();
        EXPECT_EQ(readFile(directory.path / BOOK_MOVE_NAME), readFile(here.path / BOOK_MOVE_NAME))
            << lineEnd.size();
    }
}

// The book from the games as other programs write them, or as they come through a pipe, is the book from
// the plain file.
TEST_P(BatchTest, BuildsTheSameBookFromTheGamesHoweverWritten) {
    const std::string games = readFile(getDataPath("games.pgn"));
    const auto changed = [&](std::string_view from, std::string_view to) {
        std::string text = games;
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
        return text;
    };
    const std::string bom = "\xEF\xBB\xBF";
    const std::vector<std::tuple<std::string, std::string, std::string>> sources = {
        {"no blank line before a game", changed("\n\n[Event", "\n[Event"), ""},
        {"files put together", bom + changed("\n\n[Event", "\n" + bom + "[Event"), ""},
        {"escape lines", "% exported\n" + changed("\n[Event", "\n%[Event \"x\"]\n\n[Event"), ""},
        {"comments to the end of a line", changed(" 8.\n", " ; 8. e4 {\n"), ""},
        {"a bracket that closes nothing", changed(" 9. ", " ) 9. "),
         "### 1 ')' without its '(' skipped.\nProcessing book game #1."},
        {"brackets before the first move", changed("\n\n1. ", "\n\n( (1. ) "),
         "### 2 '(' without a move before it skipped.\nProcessing book game #1."},
        {"a line of blanks after the tags", changed("]\n\n1. ", "]\n \t\f\n1. "), ""},
        {"no line after the tags", changed("]\n\n1. ", "]\n1. "), ""},
    };
    writeFile(directory.path / "games.pgn", games);
    ASSERT_EQ(start({"-t", "/dev/null", "-b", "games.pgn"}).finish().status, 0);
    const std::string index = readFile(directory.path / BOOK_INDEX_NAME);
    const std::string moves = readFile(directory.path / BOOK_MOVE_NAME);

    const auto check = [&](const std::string& name, const std::string& file, const std::string& note,
                           Process&& engine) {
        const auto [status, output] = engine.finish();
        EXPECT_EQ(status, 0) << name << ": " << output;
        EXPECT_TRUE(contains(output, "Processing book file '" + file + "' [3 game(s)]"))
            << name << ": " << output;
        EXPECT_TRUE(contains(output, note)) << name << ": " << output;
        EXPECT_TRUE(readFile(directory.path / BOOK_INDEX_NAME) == index) << name;
        EXPECT_TRUE(readFile(directory.path / BOOK_MOVE_NAME) == moves) << name;
    };
    for (const auto& [name, source, note] : sources) {
        ASSERT_NE(source, games) << name;
        writeFile(directory.path / "source.pgn", source);
        check(name, "source.pgn", note, start({"-t", "/dev/null", "-b", "source.pgn"}));
    }
    Process engine = start({"-t", "/dev/null", "-b", "/dev/stdin"});
    engine.send(games);
    check("pipe", "/dev/stdin", "", std::move(engine));
}

// A wrong command line is told on the error output, with the usage, before anything runs: no protocol,
// no batch mode, and the log of the last run is kept.
TEST_P(BatchTest, RefusesAWrongCommandLine) {
    std::filesystem::copy_file(getDataPath("games.pgn"), directory.path / "games.pgn");
    std::filesystem::copy_file(std::filesystem::path(OSTRELIN_ROOT) / "moduletest.pgn",
                               directory.path / "moduletest.pgn");
    const struct {
        std::vector<std::string> arguments;
        std::string error;
    } cases[] = {
        {{"-b", "games.pgn"}, "### Flag '-b' works only together with '-m' or '-t'.\n"},
        {{"-t", "/dev/null", "-b"}, "### Flag '-b' must be followed by a PGN file.\n"},
        {{"-m", "-t"}, "### Flag '-t' must be followed by a test-suite file.\n"},
        {{"-e"}, "### Flag '-e' must be followed by a list of directories.\n"},
        {{"-m", "--book", "games.pgn"}, "### Unknown flag '--book'.\n"},
        {{"-x"}, "### Unknown flag '-x'.\n"},
        {{"-t", "/dev/null", "games.pgn"}, "### Argument 'games.pgn' belongs to no flag.\n"},
    };
    const std::string usage = "Usage: " + std::filesystem::path(GetParam()).filename().string() + " [-m] ";
    writeFile(directory.path / "ostrelin.log", "last run\n");
    for (const auto& [arguments, error] : cases) {
        std::vector<std::string> command = {"-c", "exec \"$0\" \"$@\" 2>errors.txt", GetParam()};
        command.insert(command.end(), arguments.begin(), arguments.end());
        Process engine("/bin/sh", command, directory.path);
        engine.send("uci");
        const auto [status, output] = engine.finish();
        const std::string errors = readFile(directory.path / "errors.txt");
        EXPECT_EQ(status, 255) << error;
        EXPECT_EQ(output, "") << error;
        EXPECT_TRUE(errors.starts_with(error + usage)) << errors;
        EXPECT_TRUE(contains(errors, "\n  -b file.pgn ")) << errors;
        EXPECT_EQ(readLog(), "last run\n") << error;
        EXPECT_FALSE(std::filesystem::exists(directory.path / BOOK_INDEX_NAME)) << error;
    }
}

// Games of another kind, and games whose main line lets a side pass, are skipped with a line each.
TEST_P(BatchTest, BookSkipsGamesThatAreNotChess) {
    writeFile(directory.path / "games.pgn",
              "[White \"A\x1B[2J\"]\n[Black \"B\"]\n[Result \"1-0\"]\n[Variant \"Crazyhouse\"]\n\n"
              "1. e4 d5 2. exd5 Qxd5 3. N@f3 1-0\n\n"
              "[White \"C\"]\n[Black \"D\"]\n[Result \"0-1\"]\n\n1. Nc3 Nf6 2. -- Nd5 3. Nxd5 0-1\n\n"
              "[White \"E\"]\n[Black \"F\"]\n[Result \"1-0\"]\n\n1. e4 (1. -- e5) e5 2. Nf3 1-0\n");
    const auto [status, output] = start({"-t", "/dev/null", "-b", "games.pgn"}).finish();
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(linesStartingWith(output, "Skipping book game"),
              (std::vector<std::string>{"Skipping book game A?[2J-B.", "Skipping book game C-D."}))
        << output;
    EXPECT_EQ(std::filesystem::file_size(directory.path / BOOK_MOVE_NAME), 3 * BOOK_RECORD_SIZE);
}

// A collection without a single move for the book would only make an empty one in place of the old.
TEST_P(BatchTest, ABookSourceWithoutMovesLeavesTheOldBook) {
    std::mt19937 random(15);
    std::string noise;
    for (int i = 0; i < 10000; ++i) noise += static_cast<char>(random());
    const std::vector<std::pair<std::string, std::string>> sources = {
        {"empty", ""},
        {"encoding mark", "\xEF\xBB\xBF"},
        {"zero bytes", std::string(10000, '\0')},
        {"noise", noise},
        {"tags", "[White \"A\"]\n[Result \"1-0\"]\n"},
        {"undecided", "[White \"A\"]\n[Result \"*\"]\n\n1. e4 e5 *\n"},
    };
    writeFile(directory.path / BOOK_INDEX_NAME, "old index");
    writeFile(directory.path / BOOK_MOVE_NAME, "old moves");
    for (const auto& [name, source] : sources) {
        writeFile(directory.path / "source.pgn", source);
        const auto [status, output] = start({"-t", "/dev/null", "-b", "source.pgn"}).finish();
        EXPECT_EQ(status, 255) << name << ": " << output;
        EXPECT_TRUE(contains(output, "### No move for the book in PGN file 'source.pgn'.\n"))
            << name << ": " << output;
        EXPECT_FALSE(contains(output, "Main thread terminated.")) << name;
        EXPECT_EQ(readFile(directory.path / BOOK_INDEX_NAME), "old index") << name;
        EXPECT_EQ(readFile(directory.path / BOOK_MOVE_NAME), "old moves") << name;
        EXPECT_EQ(readDirectory(directory.path).size(), 4u) << name;  // the book, the source and the log
    }
}

TEST_P(BatchTest, AFailedBookBuildLeavesTheOldBook) {
    writeFile(directory.path / BOOK_INDEX_NAME, "old index");
    writeFile(directory.path / BOOK_MOVE_NAME, "old moves");
    writeFile(directory.path / "illegal.pgn", "[Result \"1-0\"]\n\n1. e4 e5 2. Ke3 1-0\n");
    const auto bookIsOld = [&] {
        return readFile(directory.path / BOOK_INDEX_NAME) == "old index" &&
               readFile(directory.path / BOOK_MOVE_NAME) == "old moves";
    };

    const auto [missingStatus, missingOutput] = start({"-t", "/dev/null", "-b", "missing.pgn"}).finish();
    EXPECT_EQ(missingStatus, 255) << missingOutput;
    EXPECT_TRUE(contains(missingOutput, "### Could not open PGN file 'missing.pgn'.")) << missingOutput;
    EXPECT_FALSE(contains(missingOutput, "Main thread terminated.")) << missingOutput;
    EXPECT_TRUE(bookIsOld());

    // An illegal move shows the board and waits for a key.
    Process engine = start({"-t", "/dev/null", "-b", "illegal.pgn"});
    const Lines lines = engine.readUntil("White to move");
    engine.send("");
    const auto [illegalStatus, illegalOutput] = engine.finish();
    EXPECT_EQ(illegalStatus, 255) << illegalOutput;
    EXPECT_TRUE(contains(illegalOutput, "Program halted.")) << illegalOutput;
    std::string shown;
    for (const std::string& line : lines) shown += line + '\n';
    EXPECT_TRUE(contains(shown, "\n### Illegal move: 2. Ke3\nrnbqkbnr\n")) << shown;
    EXPECT_TRUE(contains(shown, "rnbqkbnr\npppp*ppp\n")) << shown;
    EXPECT_TRUE(bookIsOld());
    EXPECT_EQ(readDirectory(directory.path).size(), 4u);  // the book, the source and the log
}

// The two files of the book that the library builds from the reference games.
std::pair<std::string, std::string> buildReferenceBook() {
    TemporaryDirectory here;
    Book book;
    book.directory = here.path;
    EXPECT_TRUE(initializeBook(book) && importBookFile(book, getDataPath("games.pgn")) && closeBook(book));
    return {readFile(here.path / BOOK_INDEX_NAME), readFile(here.path / BOOK_MOVE_NAME)};
}

// The builder's files of its own are new ones under names that nothing has: files of the user's, links
// and links to nothing that bear the names it once used stay as they are, and so does a source of
// such a name.
TEST_P(BatchTest, ABookBuildWritesOnlyTheBook) {
    const auto [index, moves] = buildReferenceBook();
    const std::vector<std::string> names = {"book.bki.new", "book.bkm.new", "book.bkm.old"};
    const std::string games = readFile(getDataPath("games.pgn"));
    const auto makeEntry = [&](int kind, const std::string& name) {
        const auto path = directory.path / name;
        if (kind == 0) writeFile(path, "the user's " + name);
        if (kind == 1) std::filesystem::create_symlink("kept.txt", path);
        if (kind == 2) std::filesystem::create_symlink("nowhere", path);
    };
    // Each name is in turn a file, a link to a file and a link to nothing; last the source bears one.
    for (int run = 0; run < 4; ++run) {
        for (const auto& entry : std::filesystem::directory_iterator(directory.path))
            std::filesystem::remove(entry.path());
        writeFile(directory.path / "kept.txt", "kept");
        writeFile(directory.path / BOOK_INDEX_NAME, "old index");
        writeFile(directory.path / BOOK_MOVE_NAME, "old moves");
        std::string source = "games.pgn";
        if (run < 3) {
            for (std::size_t i = 0; i < names.size(); ++i)
                makeEntry(static_cast<int>((run + i) % 3), names[i]);
        } else {
            source = "book.bkm.old";
        }
        writeFile(directory.path / source, games);
        auto expected = readDirectory(directory.path);
        expected[BOOK_INDEX_NAME] = index;
        expected[BOOK_MOVE_NAME] = moves;

        const auto [status, output] = start({"-t", "/dev/null", "-b", source}).finish();
        EXPECT_EQ(status, 0) << output;
        auto found = readDirectory(directory.path);
        EXPECT_EQ(found.erase("ostrelin.log"), 1u);
        EXPECT_EQ(found, expected) << "run " << run;
    }
}

// The finished book would take the place of its own source: the games would be lost.
TEST_P(BatchTest, ABookSourceThatIsTheBookIsRefused) {
    const std::string games = readFile(getDataPath("games.pgn"));
    writeFile(directory.path / BOOK_INDEX_NAME, "old index");
    writeFile(directory.path / BOOK_MOVE_NAME, games);
    std::filesystem::create_symlink(BOOK_MOVE_NAME, directory.path / "games.pgn");
    const auto before = readDirectory(directory.path);
    for (const auto& [source, bookFile] : std::vector<std::pair<std::string, std::string>>{
             {"book.bkm", "book.bkm"},
             {"./book.bki", "book.bki"},
             {"games.pgn", "book.bkm"},
             {(directory.path / "book.bkm").string(), "book.bkm"}}) {
        const auto [status, output] = start({"-t", "/dev/null", "-b", source}).finish();
        EXPECT_EQ(status, 255) << output;
        EXPECT_TRUE(
            contains(output, "### PGN file '" + source + "' is the book file '" + bookFile + "' itself.\n"))
            << output;
        auto found = readDirectory(directory.path);
        found.erase("ostrelin.log");
        EXPECT_EQ(found, before) << source;
    }

    // A link in the book's place is what the book replaces; the games it names stay.
    std::filesystem::remove(directory.path / "games.pgn");
    std::filesystem::rename(directory.path / BOOK_MOVE_NAME, directory.path / "games.pgn");
    std::filesystem::create_symlink("games.pgn", directory.path / BOOK_MOVE_NAME);
    const auto [status, output] = start({"-t", "/dev/null", "-b", "book.bkm"}).finish();
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(readFile(directory.path / "games.pgn"), games);
    EXPECT_FALSE(std::filesystem::is_symlink(directory.path / BOOK_MOVE_NAME));
    EXPECT_EQ(readFile(directory.path / BOOK_MOVE_NAME), buildReferenceBook().second);
}

// While another build holds the directory, a build stops at once and leaves everything as it was.
TEST_P(BatchTest, ABookBuildStopsWhileAnotherRuns) {
    std::filesystem::copy_file(getDataPath("games.pgn"), directory.path / "games.pgn");
    writeFile(directory.path / BOOK_INDEX_NAME, "old index");
    writeFile(directory.path / BOOK_MOVE_NAME, "old moves");
    const auto before = readDirectory(directory.path);
    const int other = ::open(directory.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);

    const auto [status, output] = start({"-t", "/dev/null", "-b", "games.pgn"}).finish();
    EXPECT_EQ(status, 255) << output;
    EXPECT_TRUE(contains(output, "### Another build is writing book file 'book.bki'.\n")) << output;
    EXPECT_FALSE(contains(output, "Main thread terminated.")) << output;
    auto found = readDirectory(directory.path);
    found.erase("ostrelin.log");
    EXPECT_EQ(found, before);

    ::close(other);
    EXPECT_EQ(start({"-t", "/dev/null", "-b", "games.pgn"}).finish().status, 0);
    EXPECT_EQ(readFile(directory.path / BOOK_MOVE_NAME), buildReferenceBook().second);
}

// A source cut short while it is read ends the run at the first game that is no longer where the scan
// found it, and the book stays as it was. Output that nobody reads holds the program back, so the file
// is cut while the program is still among its first games, whatever the speed of the machine.
TEST_P(BatchTest, ASourceCutShortWhileReadEndsTheRun) {
    constexpr int GAMES = 12000;
    const std::string game = "[Result \"1-0\"]\n\n1. e4 1-0\n\n";
    std::string games;
    for (int i = 0; i < GAMES; ++i) games += game;
    const std::vector<std::pair<std::vector<std::string>, std::string>> runs = {
        {{"-t", "/dev/null", "-b", "games.pgn"}, "Processing book game #1."},
        {{"-d", "-t", "games.pgn"}, "1 (12000)"},
    };
    for (const auto& [arguments, firstLine] : runs) {
        writeFile(directory.path / "games.pgn", games);
        writeFile(directory.path / BOOK_INDEX_NAME, "old index");
        writeFile(directory.path / BOOK_MOVE_NAME, "old moves");
        Process engine = start(arguments);
        engine.readUntil(firstLine);
        // In the middle of game 6001.
        std::filesystem::resize_file(directory.path / "games.pgn", game.size() * GAMES / 2 + 5);
        const auto [status, output] = engine.finish();
        EXPECT_EQ(status, 255) << arguments[0];
        EXPECT_TRUE(contains(output,
                             "### Game 6001 of PGN file 'games.pgn' is no longer where it was found: "
                             "the file shrank.\n"))
            << output.substr(output.size() - std::min<std::size_t>(output.size(), 500));
        EXPECT_FALSE(contains(output, "Main thread terminated.")) << arguments[0];
        auto found = readDirectory(directory.path);
        found.erase("ostrelin.log");
        found.erase("games.pgn");
        EXPECT_EQ(found, (std::map<std::string, std::string>{{BOOK_INDEX_NAME, "old index"},
                                                             {BOOK_MOVE_NAME, "old moves"}}))
            << arguments[0];
    }
}

// Lowers the limit of the size of a file that this process may write, for as long as it lives, so that a
// program started meanwhile has it from its start.
struct FileSizeLimit {
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit lower = saved;
        lower.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lower);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved); }

    rlimit saved{};
};

// A file-size limit that the index outgrows is a failure to write it: the old book stays, and no file of
// the build's own.
TEST_P(BatchTest, AFileSizeLimitIsAWriteError) {
    std::filesystem::copy_file(getDataPath("games.pgn"), directory.path / "games.pgn");
    writeFile(directory.path / BOOK_INDEX_NAME, "old index");
    writeFile(directory.path / BOOK_MOVE_NAME, "old moves");
    const auto before = readDirectory(directory.path);
    Process engine = [&] {
        const FileSizeLimit limit(BOOK_INDEX_BUCKETS * BOOK_RECORD_SIZE / 2);
        return start({"-t", "/dev/null", "-b", "games.pgn"});
    }();
    const auto [status, output] = engine.finish();
    EXPECT_EQ(status, 255) << output;
    EXPECT_TRUE(contains(output, "### Could not write book file 'book.bki.")) << output;
    auto found = readDirectory(directory.path);
    found.erase("ostrelin.log");
    EXPECT_EQ(found, before);
}

RUN_FOR_EACH_PROGRAM(BatchTest);

}  // namespace
}  // namespace ostrelin
