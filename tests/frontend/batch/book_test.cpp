#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "board/fen.h"
#include "frontend/batch/book.h"
#include "frontend/pgn/reader.h"
#include "helpers.h"
#include "support/io.h"

namespace ostrelin {
namespace {

// A book built from the text in a directory of its own, and the two files it left there.
struct BuiltBook {
    TemporaryDirectory directory;
    Book book;
    bool built = false;
    std::string index, moves;

    explicit BuiltBook(std::string_view pgn, std::int32_t recordLimit = MAX_BOOK_RECORDS) {
        writeFile(directory.path / "games.pgn", pgn);
        book.directory = directory.path;
        book.recordLimit = recordLimit;
        built = initializeBook(book) && importBookFile(book, directory.path / "games.pgn");
        built = built ? closeBook(book) : (discardBook(book), false);
        if (!built) return;
        index = readFile(directory.path / BOOK_INDEX_NAME);
        moves = readFile(directory.path / BOOK_MOVE_NAME);
    }
};

template <typename T>
T readLittleEndian(const std::string& bytes, std::size_t offset) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        value |= std::uint64_t{static_cast<unsigned char>(bytes[offset + i])} << (8 * i);
    return static_cast<T>(value);
}

// The moves stored for a position, read from the files as another program would, as "e2-e4 1 1".
std::vector<std::string> readMoves(const BuiltBook& built, std::string_view fen) {
    const std::uint64_t key = positionFrom(fen).hashValue;
    std::int32_t record = static_cast<std::int32_t>(key % BOOK_INDEX_BUCKETS) * BOOK_RECORD_SIZE;
    while (record != NO_BOOK_RECORD && readLittleEndian<std::uint64_t>(built.index, record) != key)
        record = readLittleEndian<std::int32_t>(built.index, record + 8);
    std::vector<std::string> moves;
    if (record == NO_BOOK_RECORD) return moves;
    for (std::int32_t move = readLittleEndian<std::int32_t>(built.index, record + 12); move != NO_BOOK_RECORD;
         move = readLittleEndian<std::int32_t>(built.moves, move + 12)) {
        const Move stored = readLittleEndian<std::uint16_t>(built.moves, move);
        moves.push_back(formatSquare(getFromSquare(stored)) + formatSquare(getToSquare(stored)) + ' ' +
                        std::to_string(readLittleEndian<std::uint16_t>(built.moves, move + 2)) + ' ' +
                        std::to_string(readLittleEndian<std::int16_t>(built.moves, move + 4)));
        EXPECT_EQ(built.moves.substr(move + 6, 6), std::string(6, '\0'));
    }
    return moves;
}

// Runs `step` as the batch modes do, with the log in a directory of its own, and gives what it printed.
template <typename Step>
std::string printedBy(Step&& step) {
    const TemporaryDirectory logDirectory;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(logDirectory.path);
    initializeModuleIo(false);
    testing::internal::CaptureStdout();
    step();
    std::string printed = testing::internal::GetCapturedStdout();
    initializeModuleIo(true);
    std::filesystem::current_path(previous);
    return printed;
}

const std::string afterE4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";
const std::string afterE4E5 = "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2";

std::string gameText(std::string_view result, std::string_view moves, std::string_view extraTags = "") {
    return "[Result \"" + std::string(result) + "\"]\n" + std::string(extraTags) + "\n" + std::string(moves) +
           "\n\n";
}

TEST(Book, EntersTheMovesOfDecidedGames) {
    struct Case {
        std::string name, pgn;
        std::vector<std::string> start, second, third;
        std::size_t indexSize, moveSize;
    };
    const std::size_t buckets = BOOK_INDEX_BUCKETS * BOOK_RECORD_SIZE;
    const std::vector<Case> cases = {
        {"white wins", gameText("1-0", "1. e4 e5"), {"e2e4 1 1"}, {"e7e5 1 -1"}, {}, buckets, 32},
        {"black wins twice",
         gameText("0-1", "1. e4 e5") + gameText("0-1", "1. e4 e5"),
         {"e2e4 2 -2"},
         {"e7e5 2 2"},
         {},
         buckets,
         32},
        {"a draw",
         gameText("1/2-1/2", "1. e4 e5 2. Nf3"),
         {"e2e4 1 0"},
         {"e7e5 1 0"},
         {"g1f3 1 0"},
         buckets,
         48},
        {"moves in order of arrival",
         gameText("1-0", "1. e4 e5") + gameText("0-1", "1. d4") + gameText("1-0", "1. e4 c5"),
         {"e2e4 2 2", "d2d4 1 -1"},
         {"e7e5 1 -1", "c7c5 1 -1"},
         {},
         buckets,
         64},
        {"undecided and set up games are left out",
         gameText("*", "1. e4") + gameText("1-0", "1... e5", "[SetUp \"1\"]\n[FEN \"" + afterE4 + "\"]\n") +
             gameText("", "1. d4") + gameText("1-0", "1. c4"),
         {"c2c4 1 1"},
         {},
         {},
         buckets,
         16},
        {"games of another kind, and main lines with a pass, are left out",
         gameText("1-0", "1. e4 e5 2. --") + gameText("1-0", "1. d4", "[Variant \"Atomic\"]\n") +
             gameText("1-0", "1. e4 e5 (1... -- 2. d4) 2. Nf3", "[Variant \"Standard\"]\n"),
         {"e2e4 1 1"},
         {"e7e5 1 -1"},
         {"g1f3 1 1"},
         buckets,
         48},
    };
    for (const auto& [name, pgn, start, second, third, indexSize, moveSize] : cases) {
        const BuiltBook built(pgn);
        ASSERT_TRUE(built.built) << name;
        EXPECT_EQ(built.index.size(), indexSize) << name;
        EXPECT_EQ(built.moves.size(), moveSize) << name;
        EXPECT_EQ(readMoves(built, START_FEN), start) << name;
        EXPECT_EQ(readMoves(built, afterE4), second) << name;
        EXPECT_EQ(readMoves(built, afterE4E5), third) << name;
        EXPECT_EQ(readDirectory(built.directory.path).size(), 3u) << name;  // the book and its source
    }
}

// Whatever the SetUp tag says, a game from another position is left out, and one whose FEN tag gives the
// standard position is entered like any other.
TEST(Book, EntersOnlyGamesFromTheStandardPosition) {
    struct Case {
        std::string tags, moves;
        std::vector<std::string> start, second;
    };
    const std::vector<Case> cases = {
        {"[SetUp \"0\"]\n[FEN \"" + afterE4 + "\"]\n", "1... e5", {}, {}},
        {"[FEN \"" + afterE4E5 + "\"]\n", "2. Nf3", {}, {}},
        {"[SetUp \"1\"]\n[FEN \"" + std::string(START_FEN) + "\"]\n", "1. d4", {"d2d4 1 1"}, {}},
        {"[FEN \"" + std::string(START_FEN) + "\"]\n", "1. e4 c5", {"e2e4 1 1"}, {"c7c5 1 -1"}},
        {"[SetUp \"0\"]\n", "1. e4 c5", {"e2e4 1 1"}, {"c7c5 1 -1"}},
        {"[SetUp \"1\"]\n", "1. e4 c5", {}, {}},
    };
    for (const auto& [tags, moves, start, second] : cases) {
        // A game of its own keeps the book from being empty.
        const BuiltBook built(gameText("1-0", "1. c4") + gameText("1-0", moves, tags));
        ASSERT_TRUE(built.built) << tags;
        std::vector<std::string> expected = {"c2c4 1 1"};
        expected.insert(expected.end(), start.begin(), start.end());
        EXPECT_EQ(readMoves(built, START_FEN), expected) << tags;
        EXPECT_EQ(readMoves(built, afterE4), second) << tags;
        EXPECT_EQ(readMoves(built, afterE4E5), std::vector<std::string>{}) << tags;
    }
}

TEST(Book, EntersOnlyTheFirstPliesOfTheMainLine) {
    std::string moves = "1. e4 (1. d4 d5) e5";
    for (int i = 0; i < 20; ++i) moves += " Nf3 Nf6 Ng1 Ng8";
    const BuiltBook built(gameText("1-0", moves));
    ASSERT_TRUE(built.built);
    // The position after 2... Ng8 differs from the one after 1... e5 by its en-passant square.
    EXPECT_EQ(built.moves.size(), 7u * BOOK_RECORD_SIZE);
    EXPECT_EQ(readMoves(built, afterE4E5), (std::vector<std::string>{"g1f3 1 1"}));
    const std::string knightsBack = "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 4 4";
    EXPECT_EQ(readMoves(built, knightsBack), (std::vector<std::string>{"g1f3 11 11"}));
}

TEST(Book, ChainsPositionsThatShareABucket) {
    TemporaryDirectory directory;
    Book book;
    book.directory = directory.path;
    ASSERT_TRUE(initializeBook(book));
    Position first = positionFrom(START_FEN);
    Position second = first;
    first.hashValue = 5;
    second.hashValue = 5 + BOOK_INDEX_BUCKETS;
    ASSERT_TRUE(addBookMove(book, first, moveFrom("e2e4"), GameResult::WHITE_WINS));
    ASSERT_TRUE(addBookMove(book, second, moveFrom("d2d4"), GameResult::WHITE_WINS));
    ASSERT_EQ(book.index.size(), BOOK_INDEX_BUCKETS + 1u);
    EXPECT_EQ(book.index[5].nextRecord, BOOK_INDEX_BUCKETS * BOOK_RECORD_SIZE);
    EXPECT_EQ(book.index[BOOK_INDEX_BUCKETS].hashKey, second.hashValue);
    EXPECT_EQ(findBookMove(book, second.hashValue, getStoredMove(moveFrom("d2d4"))), BOOK_RECORD_SIZE);
    EXPECT_EQ(findBookMove(book, first.hashValue, getStoredMove(moveFrom("d2d4"))), std::nullopt);
    discardBook(book);
}

TEST(Book, CountsStopAtTheirLimits) {
    struct Case {
        std::uint16_t count;
        std::int16_t score;
        Color mover;
        GameResult result;
        std::uint16_t newCount;
        std::int16_t newScore;
    };
    const std::vector<Case> cases = {
        {UINT16_MAX, INT16_MAX, WHITE, GameResult::WHITE_WINS, UINT16_MAX, INT16_MAX},
        {UINT16_MAX, INT16_MIN, WHITE, GameResult::BLACK_WINS, UINT16_MAX, INT16_MIN},
        {7, INT16_MAX, BLACK, GameResult::WHITE_WINS, 8, INT16_MAX - 1},
        {7, 3, BLACK, GameResult::BLACK_WINS, 8, 4},
        {7, 3, BLACK, GameResult::DRAW, 8, 3},
    };
    for (const auto& [count, score, mover, result, newCount, newScore] : cases) {
        BookMoveRecord record{.count = count, .score = score};
        updateBookMoveStatistics(record, mover, result);
        EXPECT_EQ(record.count, newCount) << count << ' ' << score;
        EXPECT_EQ(record.score, newScore) << count << ' ' << score;
    }
}

TEST(Book, AFailedBuildLeavesTheOldBook) {
    TemporaryDirectory directory;
    writeFile(directory.path / BOOK_INDEX_NAME, "old index");
    writeFile(directory.path / BOOK_MOVE_NAME, "old moves");
    // The old book and, if it is there, the source; no file of the build's own.
    const auto bookIsOld = [&] {
        auto entries = readDirectory(directory.path);
        entries.erase("games.pgn");
        return entries == std::map<std::string, std::string>{{BOOK_INDEX_NAME, "old index"},
                                                             {BOOK_MOVE_NAME, "old moves"}};
    };

    // A collection that cannot be read.
    Book book;
    book.directory = directory.path;
    ASSERT_TRUE(initializeBook(book));
    EXPECT_FALSE(importBookFile(book, directory.path / "missing.pgn"));
    discardBook(book);
    EXPECT_TRUE(bookIsOld());

    // Collections that give no move would make an empty book.
    for (const std::string& pgn : {std::string(), gameText("*", "1. e4") + gameText("1-0", "")}) {
        writeFile(directory.path / "games.pgn", pgn);
        ASSERT_TRUE(initializeBook(book));
        EXPECT_FALSE(importBookFile(book, directory.path / "games.pgn")) << pgn;
        discardBook(book);
        EXPECT_TRUE(bookIsOld()) << pgn;
    }

    // More moves than the offsets can address.
    writeFile(directory.path / "games.pgn", gameText("1-0", "1. e4 e5 2. Nf3 Nc6"));
    book.recordLimit = 4;
    ASSERT_TRUE(initializeBook(book));
    EXPECT_TRUE(importBookFile(book, directory.path / "games.pgn"));
    discardBook(book);
    book.recordLimit = 3;
    ASSERT_TRUE(initializeBook(book));
    EXPECT_FALSE(importBookFile(book, directory.path / "games.pgn"));
    discardBook(book);
    EXPECT_TRUE(bookIsOld());

    // An index that cannot be replaced: the move file, replaced already, comes back.
    TemporaryDirectory blocked;
    writeFile(blocked.path / BOOK_MOVE_NAME, "old moves");
    std::filesystem::create_directories(blocked.path / BOOK_INDEX_NAME / "in the way");
    Book stuck;
    stuck.directory = blocked.path;
    ASSERT_TRUE(initializeBook(stuck));
    EXPECT_TRUE(importBookFile(stuck, directory.path / "games.pgn"));
    EXPECT_FALSE(closeBook(stuck));
    EXPECT_EQ(readFile(blocked.path / BOOK_MOVE_NAME), "old moves");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(blocked.path), {}), 2);

    // A directory where the new files cannot be made.
    Book nowhere;
    nowhere.directory = directory.path / "missing";
    EXPECT_FALSE(initializeBook(nowhere));
}

// A second build in the same directory stops before it makes a file, until the first has closed or
// given up its book.
TEST(Book, OneBuildAtATimeInADirectory) {
    TemporaryDirectory directory;
    writeFile(directory.path / "games.pgn", gameText("1-0", "1. e4 e5"));
    Book first, second;
    first.directory = second.directory = directory.path;
    ASSERT_TRUE(initializeBook(first));
    const auto madeByTheFirst = readDirectory(directory.path);
    bool started = true;
    const std::string printed = printedBy([&] { started = initializeBook(second); });
    EXPECT_FALSE(started);
    EXPECT_EQ(printed, "### Another build is writing book file '" +
                           (directory.path / BOOK_INDEX_NAME).string() + "'.\n");
    EXPECT_EQ(readDirectory(directory.path), madeByTheFirst);

    ASSERT_TRUE(importBookFile(first, directory.path / "games.pgn"));
    ASSERT_TRUE(closeBook(first));
    ASSERT_TRUE(initializeBook(second));
    EXPECT_FALSE(initializeBook(first));
    discardBook(second);
    ASSERT_TRUE(initializeBook(first));
    discardBook(first);
    EXPECT_EQ(readDirectory(directory.path).size(), 3u);  // the book and its source
}

// Numbers for the names of the builder's files that a test can foresee: 1, 2, 3 and so on.
std::function<std::uint32_t()> countFromOne() {
    return [number = std::uint32_t{0}]() mutable { return ++number; };
}

// A name that is taken is tried again with the next number, for the new files and for the old move file
// alike; when every trial finds its name taken, nothing is made.
TEST(Book, TakesTheNextNameWhenOneIsTaken) {
    TemporaryDirectory directory;
    writeFile(directory.path / "games.pgn", gameText("1-0", "1. e4 e5"));
    writeFile(directory.path / BOOK_INDEX_NAME, "old index");
    writeFile(directory.path / BOOK_MOVE_NAME, "old moves");
    // Each file finds the first name it tries taken: the index takes the second number, the new moves the
    // fourth and the old moves the sixth.
    for (const char* taken : {"book.bki.00000001.new", "book.bkm.00000003.new", "book.bkm.00000005.old"})
        writeFile(directory.path / taken, "the user's");
    auto expected = readDirectory(directory.path);
    const BuiltBook reference(gameText("1-0", "1. e4 e5"));
    expected[BOOK_INDEX_NAME] = reference.index;
    expected[BOOK_MOVE_NAME] = reference.moves;

    Book book;
    book.directory = directory.path;
    book.scratchNumber = countFromOne();
    ASSERT_TRUE(initializeBook(book));
    EXPECT_EQ(book.indexScratch, directory.path / "book.bki.00000002.new");
    EXPECT_EQ(book.moveScratch, directory.path / "book.bkm.00000004.new");
    ASSERT_TRUE(importBookFile(book, directory.path / "games.pgn"));
    ASSERT_TRUE(closeBook(book));
    EXPECT_EQ(readDirectory(directory.path), expected);

    const auto before = readDirectory(directory.path);
    book.scratchNumber = [] { return 1u; };
    bool started = true;
    EXPECT_EQ(
        printedBy([&] { started = initializeBook(book); }),
        "### Could not open book file '" + (directory.path / "book.bki.00000001.new").string() + "'.\n");
    EXPECT_FALSE(started);
    EXPECT_EQ(readDirectory(directory.path), before);
}

// The old move file is kept under a second name until the new index is in place, or as a copy where it
// can be given none. A rename that fails puts the old book back; where even that fails, the build says
// that the pair is mixed and where the old moves are.
TEST(Book, PutsTheOldBookBackOrSaysThatItIsMixed) {
    const std::string games = gameText("1-0", "1. e4 e5");
    const BuiltBook reference(games);
    struct Case {
        std::string name;
        bool oldBook, linkFails;
        std::vector<int> failingRenames;  // counted from 1
        bool built;
        std::vector<std::string> messages;  // with the directory in place of "~"
        std::map<std::string, std::string> left;
    };
    const std::map<std::string, std::string> oldBook = {
        {BOOK_INDEX_NAME, "old index"}, {BOOK_MOVE_NAME, "old moves"}, {"games.pgn", games}};
    const std::map<std::string, std::string> newBook = {
        {BOOK_INDEX_NAME, reference.index}, {BOOK_MOVE_NAME, reference.moves}, {"games.pgn", games}};
    // The link that fails still costs its number: a copy takes the next.
    const auto mixedWith = [&](const std::string& oldMoves) {
        return std::map<std::string, std::string>{{BOOK_INDEX_NAME, "old index"},
                                                  {BOOK_MOVE_NAME, reference.moves},
                                                  {oldMoves, "old moves"},
                                                  {"games.pgn", games}};
    };
    const auto mixedPair = [](const std::string& oldMoves) {
        return "### The book is mixed: '~/book.bkm' holds the new moves, which '~/book.bki' does not index; "
               "the old moves are in '~/" +
               oldMoves + "'.\n";
    };
    const std::string indexUnwritten = "### Could not write book file '~/book.bki'.\n";
    const std::string linked = "book.bkm.00000003.old", copied = "book.bkm.00000004.old";
    const std::vector<Case> cases = {
        {"replaced", true, false, {}, true, {}, newBook},
        {"replaced, the old moves copied", true, true, {}, true, {}, newBook},
        {"the moves not renamed",
         true,
         false,
         {1},
         false,
         {"### Could not write book file '~/book.bkm'.\n"},
         oldBook},
        {"the index not renamed", true, false, {2}, false, {indexUnwritten}, oldBook},
        {"the index not renamed, the old moves copied", true, true, {2}, false, {indexUnwritten}, oldBook},
        {"the old moves not put back",
         true,
         false,
         {2, 3},
         false,
         {indexUnwritten, mixedPair(linked)},
         mixedWith(linked)},
        {"the old moves copied and not put back",
         true,
         true,
         {2, 3},
         false,
         {indexUnwritten, mixedPair(copied)},
         mixedWith(copied)},
        {"the index not renamed where there was no book",
         false,
         false,
         {2},
         false,
         {indexUnwritten},
         {{"games.pgn", games}}},
    };
    for (const auto& [name, withOldBook, linkFails, failingRenames, built, messages, left] : cases) {
        TemporaryDirectory directory, elsewhere;
        writeFile(directory.path / "games.pgn", games);
        if (withOldBook) {
            writeFile(directory.path / BOOK_INDEX_NAME, "old index");
            writeFile(directory.path / BOOK_MOVE_NAME, "old moves");
            // Another name of the old move file, to tell it from a copy.
            std::filesystem::create_hard_link(directory.path / BOOK_MOVE_NAME, elsewhere.path / "old moves");
        }
        Book book;
        book.directory = directory.path;
        book.scratchNumber = countFromOne();
        int renames = 0;
        book.renameFile = [&](const std::filesystem::path& from, const std::filesystem::path& to) {
            if (std::ranges::count(failingRenames, ++renames))
                return std::make_error_code(std::errc::io_error);
            return renameBookFile(from, to);
        };
        if (linkFails) {
            book.linkFile = [](const std::filesystem::path&, const std::filesystem::path&) {
                return std::make_error_code(std::errc::operation_not_permitted);
            };
        }
        ASSERT_TRUE(initializeBook(book)) << name;
        ASSERT_TRUE(importBookFile(book, directory.path / "games.pgn")) << name;
        bool closed = !built;
        const std::string printed = printedBy([&] { closed = closeBook(book); });
        EXPECT_EQ(closed, built) << name;
        std::string expected;
        for (const std::string& message : messages) expected += message;
        for (std::size_t at; (at = expected.find('~')) != std::string::npos;)
            expected.replace(at, 1, directory.path.string());
        EXPECT_EQ(printed, expected) << name;
        EXPECT_EQ(readDirectory(directory.path), left) << name;
        // The old moves, wherever they are, are the old file itself unless they had to be copied.
        for (const auto& [file, content] : left) {
            if (content != "old moves") continue;
            EXPECT_EQ(std::filesystem::equivalent(directory.path / file, elsewhere.path / "old moves"),
                      !linkFails)
                << name;
        }
    }
}

// The sanitizers' allocators take a request that they cannot meet for a fault, and never ask the handler.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool heapIsOurs = false;
#else
constexpr bool heapIsOurs = true;
#endif

// Memory that runs out ends the program at once; a build in its way removes its new files first.
TEST(Book, RunningOutOfMemoryRemovesTheNewFiles) {
    if (!heapIsOurs) GTEST_SKIP() << "the sanitizers' allocators do not call the handler";
    TemporaryDirectory directory;
    writeFile(directory.path / "games.pgn", gameText("1-0", "1. e4 e5"));
    writeFile(directory.path / BOOK_INDEX_NAME, "old index");
    writeFile(directory.path / BOOK_MOVE_NAME, "old moves");
    const auto before = readDirectory(directory.path);
    std::fflush(stdout);
    std::fflush(stderr);
    int channel[2];
    ASSERT_EQ(pipe(channel), 0);
    const pid_t child = fork();
    if (child == 0) {
        dup2(channel[1], STDERR_FILENO);
        Book book;
        book.directory = directory.path;
        if (initializeBook(book) && importBookFile(book, directory.path / "games.pgn")) {
            // A request that no heap can meet, with the new files made and the book not yet closed.
            [[maybe_unused]] static void* volatile taken;
            taken = ::operator new (std::size_t{1} << 62);
        }
        std::_Exit(0);
    }
    close(channel[1]);
    std::string printed;
    char buffer[256];
    for (ssize_t got; (got = read(channel[0], buffer, sizeof buffer)) > 0;) printed.append(buffer, got);
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_EQ(printed, "### Out of memory. ###\n");
    EXPECT_EQ(readDirectory(directory.path), before);
}

}  // namespace
}  // namespace ostrelin
