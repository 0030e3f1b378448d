#include "frontend/batch/book.h"

#include <climits>
#include <system_error>

#include "frontend/pgn/reader.h"
#include "support/io.h"

namespace ostrelin {

namespace {

// The files are written under these names and renamed when they are complete.
std::filesystem::path getPartialPath(const Book& book, const char* name) {
    return book.directory / (std::string(name) + ".new");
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

// The two files cannot change places at one stroke. The old move file is kept aside until the index
// has followed the new one, so that a failure in between leaves the old book.
bool replaceBook(const Book& book, const std::filesystem::path& newIndex,
                 const std::filesystem::path& newMoves) {
    const auto index = book.directory / BOOK_INDEX_NAME;
    const auto moves = book.directory / BOOK_MOVE_NAME;
    const auto oldMoves = book.directory / (std::string(BOOK_MOVE_NAME) + ".old");
    std::error_code error;
    const bool hadMoves = std::filesystem::exists(moves, error);
    if (hadMoves)
        std::filesystem::copy_file(moves, oldMoves, std::filesystem::copy_options::overwrite_existing, error);
    if (!error) std::filesystem::rename(newMoves, moves, error);
    if (error) {
        logReport("### Could not write book file '%s'.\n", moves.c_str());
        std::filesystem::remove(oldMoves, error);
        return false;
    }
    std::filesystem::rename(newIndex, index, error);
    if (error) {
        logReport("### Could not write book file '%s'.\n", index.c_str());
        if (hadMoves)
            std::filesystem::rename(oldMoves, moves, error);
        else
            std::filesystem::remove(moves, error);
        return false;
    }
    std::filesystem::remove(oldMoves, error);
    return true;
}

}  // namespace

bool initializeBook(Book& book) {
    book.index.assign(BOOK_INDEX_BUCKETS, BookIndexRecord{});
    book.moves.clear();
    book.positionOffset.clear();
    book.chainEnd.resize(BOOK_INDEX_BUCKETS);
    for (std::size_t bucket = 0; bucket < book.chainEnd.size(); ++bucket)
        book.chainEnd[bucket] = getOffset(bucket);
    for (auto [file, name] :
         {std::pair{&book.indexFile, BOOK_INDEX_NAME}, {&book.moveFile, BOOK_MOVE_NAME}}) {
        const std::filesystem::path path = getPartialPath(book, name);
        *file = openFile(path, "wb");
        if (*file) continue;
        logReport("### Could not open book file '%s'.\n", path.c_str());
        discardBook(book);
        return false;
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
    if (!result || !startsFromStandardPosition(game)) {
        logDebug("Skipping book game %s-%s.\n", game.tags.white.c_str(), game.tags.black.c_str());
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
    const auto newIndex = getPartialPath(book, BOOK_INDEX_NAME);
    const auto newMoves = getPartialPath(book, BOOK_MOVE_NAME);
    bool written = writeAndClose(book.indexFile, serializeIndex(book.index), newIndex);
    written = writeAndClose(book.moveFile, serializeMoves(book.moves), newMoves) && written;
    if (written) written = replaceBook(book, newIndex, newMoves);
    if (!written) discardBook(book);
    return written;
}

void discardBook(Book& book) {
    book.indexFile.reset();
    book.moveFile.reset();
    std::error_code ignored;
    std::filesystem::remove(getPartialPath(book, BOOK_INDEX_NAME), ignored);
    std::filesystem::remove(getPartialPath(book, BOOK_MOVE_NAME), ignored);
}

int buildBook(const std::string& pgnPath) {
    Book book;
    if (!initializeBook(book)) return 255;
    if (!importBookFile(book, pgnPath)) {
        discardBook(book);
        return 255;
    }
    return closeBook(book) ? 0 : 255;
}

}  // namespace ostrelin
