// The opening book: for each position of the first moves of many decided games, the moves played
// there, how often, and how they scored. Two files of 16-byte little-endian records: an index of
// positions, whose first records are hash buckets with overflow chains, and a file of move records
// linked per position. Records refer to each other by byte offset.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include "frontend/pgn/game.h"
#include "support/file.h"
#include "support/scratch_files.h"

namespace ostrelin {

constexpr int BOOK_INDEX_BUCKETS = 10007;
constexpr int BOOK_MAX_PLIES = 50;  // of each game's main line
constexpr std::int32_t BOOK_RECORD_SIZE = 16;
constexpr std::int32_t NO_BOOK_RECORD = -1;

// With more records than this the last one's byte offset no longer fits its field.
constexpr std::int32_t MAX_BOOK_RECORDS = INT32_MAX / BOOK_RECORD_SIZE + 1;

constexpr const char* BOOK_INDEX_NAME = "book.bki";
constexpr const char* BOOK_MOVE_NAME = "book.bkm";

struct BookIndexRecord {
    std::uint64_t hashKey = 0;
    std::int32_t nextRecord = NO_BOOK_RECORD;  // in the same bucket
    std::int32_t firstMove = NO_BOOK_RECORD;   // in the move file
};

struct BookMoveRecord {
    std::uint16_t move = 0;
    std::uint16_t count = 0;  // times played here
    std::int16_t score = 0;   // games won by the side that played it, less those lost
    std::int32_t nextMove = NO_BOOK_RECORD;
};

// What a build asks of the system where a test must be able to choose the answer: the number in the name
// of a new file of the builder's own, and the calls that give the old move file a second name and put the
// new files in the book's place.
std::uint32_t drawScratchNumber();  // differs from run to run
std::error_code renameBookFile(const std::filesystem::path& from, const std::filesystem::path& to);
std::error_code linkBookFile(const std::filesystem::path& existing, const std::filesystem::path& newName);

using BookFileCall =
    std::function<std::error_code(const std::filesystem::path&, const std::filesystem::path&)>;

// An open descriptor of the book's directory, whose exclusive lock keeps every other build out of that
// directory for as long as it is held. The lock is on the directory itself, so it makes no file, and
// the system lets it go however the process ends.
class DirectoryLock {
public:
    DirectoryLock() = default;
    explicit DirectoryLock(int open) : descriptor(open) {}
    DirectoryLock(DirectoryLock&& other) noexcept : descriptor(std::exchange(other.descriptor, -1)) {}
    DirectoryLock& operator=(DirectoryLock&& other) noexcept {
        std::swap(descriptor, other.descriptor);
        return *this;
    }
    ~DirectoryLock();

    explicit operator bool() const { return descriptor >= 0; }

private:
    int descriptor = -1;
};

// The outcome of a game as the book counts it.
enum class GameResult { WHITE_WINS, DRAW, BLACK_WINS };

// A book being built. The records are kept in memory and written when the book is closed, to files
// beside the book that then take its place, the move file first. A build that fails leaves an earlier
// book whole, with one exception: a build that ends between the two renames, killed or unable to put the
// old move file back, leaves the new move file beside the old index. The next build mends the pair.
struct Book {
    std::filesystem::path directory;  // where the book lies; empty for the working directory
    std::vector<BookIndexRecord> index;
    std::vector<BookMoveRecord> moves;
    // Shortcuts past the chains: where each position's record lies, and each bucket's last record.
    std::unordered_map<std::uint64_t, std::int32_t> positionOffset;
    std::vector<std::int32_t> chainEnd;
    std::int32_t recordLimit = MAX_BOOK_RECORDS;  // of each file
    std::function<std::uint32_t()> scratchNumber = drawScratchNumber;
    BookFileCall renameFile = renameBookFile;
    BookFileCall linkFile = linkBookFile;
    DirectoryLock lock;  // from before the new files are made until they have taken the book's place
    File indexFile, moveFile;
    std::filesystem::path indexScratch, moveScratch;  // the new files until they take the book's place
    ScratchFileEntry indexEntry, moveEntry;           // so that running out of memory removes them too
};

// Starts a new book with empty buckets and its two new files, made under names of their own. One build
// at a time works in a directory: it holds the directory's lock until the book is closed or discarded.
// False, after a "###" line, when another build holds it or the files cannot be made.
[[nodiscard]] bool initializeBook(Book& book);

// Enters the games of a PGN file. False, after a "###" line, when the file cannot be read, gives no
// move, or the book outgrows its offsets.
[[nodiscard]] bool importBookFile(Book& book, const std::string& path);

// Enters the first plies of a decided game from the standard start; skips, with a line, any other.
// False when the book outgrows its offsets.
[[nodiscard]] bool importBookGame(Book& book, const PgnGame& game);

[[nodiscard]] bool addBookMove(Book& book, const Position& position, Move move, GameResult result);

// The counts stop at their limits rather than wrap.
void updateBookMoveStatistics(BookMoveRecord& record, Color mover, GameResult result);

// Byte offsets; nothing when the position has no moves yet or the move is not among them.
std::optional<std::int32_t> findBookPosition(const Book& book, std::uint64_t hashKey);
std::optional<std::int32_t> findBookMove(const Book& book, std::uint64_t hashKey, std::uint16_t move);

// Writes both files and puts them in place of the old book, then lets other builds in. False, after a
// "###" line, when that fails; the old book then stays, unless its move file cannot be put back after the
// new one has taken its place: a further "###" line then says that the pair is mixed and which file
// holds the old moves.
[[nodiscard]] bool closeBook(Book& book);

// Gives up the new files, leaves the old book as it was and lets other builds in.
void discardBook(Book& book);

// The whole build from a PGN file: 0, or 255 after a failure. A source that is a file of the book
// itself is refused before anything is written.
int buildBook(const std::string& pgnPath);

}  // namespace ostrelin
