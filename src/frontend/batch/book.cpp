#include "frontend/batch/book.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <random>
#include <system_error>
#include <tuple>

#include "frontend/pgn/reader.h"
#include "support/io.h"
#include "support/text.h"

namespace ostrelin {

namespace {

constexpr int SCRATCH_NAME_TRIALS = 100;

// Takes the lock of the book's directory without waiting: a build started while another runs stops at
// once, rather than queue behind it and then replace the book that the other has just made.
bool lockBookDirectory(Book& book) {
    const std::filesystem::path directory = book.directory.empty() ? "." : book.directory;
    const int descriptor = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DirectoryLock lock(descriptor);
    if (lock && ::flock(descriptor, LOCK_EX | LOCK_NB) == 0) {
        book.lock = std::move(lock);
        return true;
    }
    const bool taken = lock && errno == EWOULDBLOCK;
    const auto index = book.directory / BOOK_INDEX_NAME;
    if (taken)
        logReport("### Another build is writing book file '%s'.\n", index.c_str());
    else
        logReport("### Could not lock the directory of book file '%s'.\n", index.c_str());
    return false;
}

// Makes an entry of the builder's own beside the book, such as "book.bki.3f09a2c1.new", under a name
// that nothing has yet: `make` creates it at the path it is given, and fails with `file_exists` when the
// name is taken, which is then tried again with another number. The path, or the last trial's error.
template <typename Make>
std::pair<std::filesystem::path, std::error_code> makeUnderNewName(const Book& book, const char* name,
                                                                   const char* ending, Make make) {
    std::filesystem::path path;
    std::error_code error;
    for (int trial = 0; trial < SCRATCH_NAME_TRIALS; ++trial) {
        path = book.directory /
               formatText("%s.%08x.%s", name, static_cast<unsigned>(book.scratchNumber()), ending);
        error = make(path);
        if (error != std::errc::file_exists) break;
    }
    return {std::move(path), error};
}

// A new file of the builder's own, made so that no file of the user's is written over and never through a
// symbolic link, and registered. Nothing, after a "###" line, when it cannot be made.
std::optional<std::filesystem::path> createScratchFile(const Book& book, const char* name, const char* ending,
                                                       File& file, ScratchFileEntry& entry) {
    auto [path, error] = makeUnderNewName(book, name, ending, [&](const std::filesystem::path& trial) {
        errno = 0;
        file = openFile(trial, "wbx");
        return file ? std::error_code() : std::error_code(errno, std::generic_category());
    });
    if (!error) {
        entry = ScratchFileEntry(path);
        if (entry) return std::move(path);
        file.reset();
        std::filesystem::remove(path, error);
    }
    logReport("### Could not open book file '%s'.\n", path.c_str());
    return std::nullopt;
}

// The old move file, copied to a file of the builder's own.
std::optional<std::filesystem::path> copyToScratchFile(const Book& book,
                                                       const std::filesystem::path& source) {
    const File old = openFile(source, "rb");
    if (!old) return std::nullopt;
    File copy;
    ScratchFileEntry entry;  // until the copy is whole
    auto path = createScratchFile(book, BOOK_MOVE_NAME, "old", copy, entry);
    if (!path) return std::nullopt;
    std::array<char, 1 << 16> buffer;
    bool copied = true;
    while (const std::size_t read = std::fread(buffer.data(), 1, buffer.size(), old.get()))
        copied = copied && std::fwrite(buffer.data(), 1, read, copy.get()) == read;
    copied = !std::ferror(old.get()) && closeFile(copy) && copied;
    if (copied) return path;
    std::error_code ignored;
    std::filesystem::remove(*path, ignored);
    return std::nullopt;
}

// The old move file under a second name, which costs no room, or as a copy where no second name can be
// given to it. A symbolic link in the book's place is kept as the link it is.
std::optional<std::filesystem::path> keepOldMoveFile(const Book& book, const std::filesystem::path& moves) {
    auto [path, error] =
        makeUnderNewName(book, BOOK_MOVE_NAME, "old",
                         [&](const std::filesystem::path& trial) { return book.linkFile(moves, trial); });
    if (!error) return std::move(path);
    if (error == std::errc::file_exists) return std::nullopt;
    return copyToScratchFile(book, moves);
}

std::int32_t getOffset(std::size_t recordNumber) {
    return static_cast<std::int32_t>(recordNumber * BOOK_RECORD_SIZE);
}

std::size_t getRecordNumber(std::int32_t offset) {
    return static_cast<std::size_t>(offset / BOOK_RECORD_SIZE);
}

std::size_t getBucket(std::uint64_t hashKey) {
    return static_cast<std::size_t>(hashKey % BOOK_INDEX_BUCKETS);
}

bool reportOverflow() {
    logReport("### The book has outgrown the offsets of its records.\n");
    return false;
}

template <typename T>
void appendLittleEndian(std::string& bytes, T value) {
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bytes += static_cast<char>(static_cast<std::uint64_t>(value) >> (8 * i) & 0xFF);
}

std::string serializeIndex(const std::vector<BookIndexRecord>& records) {
    std::string bytes;
    bytes.reserve(records.size() * BOOK_RECORD_SIZE);
    for (const BookIndexRecord& record : records) {
        appendLittleEndian(bytes, record.hashKey);
        appendLittleEndian(bytes, record.nextRecord);
        appendLittleEndian(bytes, record.firstMove);
    }
    return bytes;
}

std::string serializeMoves(const std::vector<BookMoveRecord>& records) {
    std::string bytes;
    bytes.reserve(records.size() * BOOK_RECORD_SIZE);
    for (const BookMoveRecord& record : records) {
        appendLittleEndian(bytes, record.move);
        appendLittleEndian(bytes, record.count);
        appendLittleEndian(bytes, record.score);
        bytes.append(6, '\0');
        appendLittleEndian(bytes, record.nextMove);
    }
    return bytes;
}

bool writeAndClose(File& file, const std::string& bytes, const std::filesystem::path& path) {
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
    if (closeFile(file) && written) return true;
    logReport("### Could not write book file '%s'.\n", path.c_str());
    return false;
}

std::optional<GameResult> readResult(const std::string& result) {
    if (result == "1-0") return GameResult::WHITE_WINS;
    if (result == "1/2-1/2") return GameResult::DRAW;
    if (result == "0-1") return GameResult::BLACK_WINS;
    return std::nullopt;
}

// Links the position's first move; its record goes to its bucket or, when that is taken, to the end
// of the bucket's chain.
bool insertBookIndexRecord(Book& book, const BookIndexRecord& record) {
    const std::size_t bucket = getBucket(record.hashKey);
    if (book.index[bucket].firstMove == NO_BOOK_RECORD) {
        book.index[bucket] = record;
        book.positionOffset[record.hashKey] = getOffset(bucket);
        return true;
    }
    if (book.index.size() >= static_cast<std::size_t>(book.recordLimit)) return reportOverflow();
    const std::int32_t offset = getOffset(book.index.size());
    book.index[getRecordNumber(book.chainEnd[bucket])].nextRecord = offset;
    book.chainEnd[bucket] = offset;
    book.positionOffset[record.hashKey] = offset;
    book.index.push_back(record);
    return true;
}

bool appendBookMoveRecord(Book& book, std::uint64_t hashKey, const BookMoveRecord& record) {
    if (book.moves.size() >= static_cast<std::size_t>(book.recordLimit)) return reportOverflow();
    const std::int32_t offset = getOffset(book.moves.size());
    book.moves.push_back(record);

    const auto position = findBookPosition(book, hashKey);
    if (!position) return insertBookIndexRecord(book, {hashKey, NO_BOOK_RECORD, offset});
    BookMoveRecord* last = &book.moves[getRecordNumber(book.index[getRecordNumber(*position)].firstMove)];
    while (last->nextMove != NO_BOOK_RECORD) last = &book.moves[getRecordNumber(last->nextMove)];
    last->nextMove = offset;
    return true;
}

bool reportUnwritten(const std::filesystem::path& path) {
    logReport("### Could not write book file '%s'.\n", path.c_str());
    return false;
}

// The two files cannot change places at one stroke: the new move file goes first, then the new index.
// The old move file is kept under another name until the index has followed, and is put back when the
// index cannot follow, so that a failed build leaves the old book whole. Only a build that ends between
// the two renames, killed or unable to put the old move file back, leaves the new moves beside the old
// index; a "###" line then says so, and the next build that succeeds mends the pair.
bool replaceBook(Book& book) {
    const auto index = book.directory / BOOK_INDEX_NAME;
    const auto moves = book.directory / BOOK_MOVE_NAME;
    std::error_code error;
    const auto oldStatus = std::filesystem::symlink_status(moves, error);
    if (oldStatus.type() == std::filesystem::file_type::none) return reportUnwritten(moves);
    // The old move file is not registered for removal: between the renames it may be all that is left of
    // the old moves. Nothing is allocated from the first rename until the index has followed.
    std::optional<std::filesystem::path> oldMoves;
    if (std::filesystem::exists(oldStatus)) {
        oldMoves = keepOldMoveFile(book, moves);
        if (!oldMoves) return reportUnwritten(moves);
    }
    // The calls give an error code, which is empty when they succeed.
    if (book.renameFile(book.moveScratch, moves)) {
        if (oldMoves) std::filesystem::remove(*oldMoves, error);
        return reportUnwritten(moves);
    }
    book.moveEntry = {};
    book.moveScratch.clear();
    if (!book.renameFile(book.indexScratch, index)) {
        book.indexEntry = {};
        book.indexScratch.clear();
        if (oldMoves) std::filesystem::remove(*oldMoves, error);
        return true;
    }
    // Where the old book had no move file, it has none again.
    bool putBack = false;
    if (oldMoves)
        putBack = !book.renameFile(*oldMoves, moves);
    else
        putBack = std::filesystem::remove(moves, error) && !error;
    reportUnwritten(index);
    if (putBack) return false;
    if (oldMoves)
        logReport(
            "### The book is mixed: '%s' holds the new moves, which '%s' does not index; the old moves "
            "are in '%s'.\n",
            moves.c_str(), index.c_str(), oldMoves->c_str());
    else
        logReport("### The book is mixed: '%s' holds the new moves, which '%s' does not index.\n",
                  moves.c_str(), index.c_str());
    return false;
}

// The book file that the finished book would put in the place of the file at `path`, if there is one.
std::optional<std::filesystem::path> findBookFileAt(const Book& book, const std::string& path) {
    for (const char* name : {BOOK_INDEX_NAME, BOOK_MOVE_NAME}) {
        const std::filesystem::path bookFile = book.directory / name;
        std::error_code error;
        // A link in the book's place is replaced itself; the file it names stays.
        if (std::filesystem::is_symlink(std::filesystem::symlink_status(bookFile, error))) continue;
        if (std::filesystem::equivalent(path, bookFile, error)) return bookFile;
    }
    return std::nullopt;
}

}  // namespace

std::uint32_t drawScratchNumber() {
    // The names need only differ from run to run: one that is taken costs a trial.
    static std::minstd_rand random(
        static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count()));
    return static_cast<std::uint32_t>(random());
}

std::error_code renameBookFile(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::error_code error;
    std::filesystem::rename(from, to, error);
    return error;
}

std::error_code linkBookFile(const std::filesystem::path& existing, const std::filesystem::path& newName) {
    std::error_code error;
    std::filesystem::create_hard_link(existing, newName, error);
    return error;
}

DirectoryLock::~DirectoryLock() {
    if (descriptor >= 0) ::close(descriptor);
}

bool initializeBook(Book& book) {
    if (!lockBookDirectory(book)) return false;
    book.index.assign(BOOK_INDEX_BUCKETS, BookIndexRecord{});
    book.moves.clear();
    book.positionOffset.clear();
    book.chainEnd.resize(BOOK_INDEX_BUCKETS);
    for (std::size_t bucket = 0; bucket < book.chainEnd.size(); ++bucket)
        book.chainEnd[bucket] = getOffset(bucket);
    for (auto [file, path, entry, name] :
         {std::tuple{&book.indexFile, &book.indexScratch, &book.indexEntry, BOOK_INDEX_NAME},
          {&book.moveFile, &book.moveScratch, &book.moveEntry, BOOK_MOVE_NAME}}) {
        auto created = createScratchFile(book, name, "new", *file, *entry);
        if (!created) {
            discardBook(book);
            return false;
        }
        *path = std::move(*created);
    }
    return true;
}

bool importBookFile(Book& book, const std::string& path) {
    PgnFile pgnFile;
    if (!openPgnFile(pgnFile, path)) {
        logReport("### Could not open PGN file '%s'.\n", path.c_str());
        return false;
    }
    logReport("\nProcessing book file '%s' [%d game(s)]\n", path.c_str(), pgnFile.numberOfGames);
    const std::size_t movesBefore = book.moves.size();
    for (int number = 1; number <= pgnFile.numberOfGames; ++number) {
        const auto text = readGameText(pgnFile, number);
        // A source that changed under the build would give a book of what happened to be left.
        if (pgnFile.gameLost) return false;
        if (!text) continue;
        PgnGame game;
        if (const auto error = parseGame(*text, game)) {
            discardBook(book);
            haltOnInputError(*error);
        }
        logReport("Processing book game #%d.\n", number);
        if (!importBookGame(book, game)) return false;
    }
    // An empty book would only take the place of a good one.
    if (book.moves.size() == movesBefore) {
        logReport("### No move for the book in PGN file '%s'.\n", path.c_str());
        return false;
    }
    return true;
}

bool importBookGame(Book& book, const PgnGame& game) {
    const auto result = readResult(game.tags.result);
    // A game of another kind, or one that lets a side pass, is no game of chess to learn from.
    if (!result || !startsFromStandardPosition(game) || game.mainLineHasNullMove) {
        logDebug("Skipping book game %s-%s.\n", makePrintable(game.tags.white).c_str(),
                 makePrintable(game.tags.black).c_str());
        return true;
    }
    const MoveNode* node = game.firstMove.get();
    for (int ply = 0; node && ply < BOOK_MAX_PLIES; ++ply, node = node->nextNode.get())
        if (!addBookMove(book, node->position, getNodeMove(*node), *result)) return false;
    return true;
}

bool addBookMove(Book& book, const Position& position, Move move, GameResult result) {
    const std::uint16_t stored = getStoredMove(move);
    if (const auto offset = findBookMove(book, position.hashValue, stored)) {
        updateBookMoveStatistics(book.moves[getRecordNumber(*offset)], position.activeColor, result);
        return true;
    }
    BookMoveRecord record{.move = stored};
    updateBookMoveStatistics(record, position.activeColor, result);
    return appendBookMoveRecord(book, position.hashValue, record);
}

void updateBookMoveStatistics(BookMoveRecord& record, Color mover, GameResult result) {
    if (record.count < UINT16_MAX) ++record.count;
    if (result == GameResult::DRAW) return;
    const bool won = (result == GameResult::WHITE_WINS) == (mover == WHITE);
    if (won && record.score < INT16_MAX) ++record.score;
    if (!won && record.score > INT16_MIN) --record.score;
}

std::optional<std::int32_t> findBookPosition(const Book& book, std::uint64_t hashKey) {
    const auto found = book.positionOffset.find(hashKey);
    if (found == book.positionOffset.end()) return std::nullopt;
    return found->second;
}

std::optional<std::int32_t> findBookMove(const Book& book, std::uint64_t hashKey, std::uint16_t move) {
    const auto position = findBookPosition(book, hashKey);
    if (!position) return std::nullopt;
    for (std::int32_t offset = book.index[getRecordNumber(*position)].firstMove; offset != NO_BOOK_RECORD;) {
        const BookMoveRecord& record = book.moves[getRecordNumber(offset)];
        if (record.move == move) return offset;
        offset = record.nextMove;
    }
    return std::nullopt;
}

bool closeBook(Book& book) {
    bool written = writeAndClose(book.indexFile, serializeIndex(book.index), book.indexScratch);
    written = writeAndClose(book.moveFile, serializeMoves(book.moves), book.moveScratch) && written;
    if (written) written = replaceBook(book);
    discardBook(book);
    return written;
}

void discardBook(Book& book) {
    book.indexFile.reset();
    book.moveFile.reset();
    for (std::filesystem::path* path : {&book.indexScratch, &book.moveScratch}) {
        std::error_code ignored;
        if (!path->empty()) std::filesystem::remove(*path, ignored);
        path->clear();
    }
    book.indexEntry = {};
    book.moveEntry = {};
    book.lock = {};
}

int buildBook(const std::string& pgnPath) {
    Book book;
    // The games would be lost under the book made from them.
    if (const auto bookFile = findBookFileAt(book, pgnPath)) {
        logReport("### PGN file '%s' is the book file '%s' itself.\n", pgnPath.c_str(), bookFile->c_str());
        return 255;
    }
    if (!initializeBook(book)) return 255;
    if (!importBookFile(book, pgnPath)) {
        discardBook(book);
        return 255;
    }
    return closeBook(book) ? 0 : 255;
}

}  // namespace ostrelin
