/*
 * Shared tools for the tests: building positions and moves from text, reading and writing files,
 * and a scratch directory that lives as long as its object. Failures to set up a position or a
 * file are thrown as exceptions, so a test stops there instead of going on with bad data.
 */
#include "helpers.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "board/fen.h"
#include "board/notation.h"

namespace ostrelin {

Position positionFrom(std::string_view fen) {
    const auto position = getPlayablePosition(fen);
    if (!position) throw std::invalid_argument("refused: " + std::string(fen));
    return *position;
}

// Gives the same position with the colours exchanged and the board turned over, so White's chances
// become Black's.
Position mirrorPosition(const Position& position) {
    Position mirror;
    clearPosition(mirror);
    for (Square square : lowestFirst(position.allPieces))
        mirror.piece[getFlippedSquare(square, BLACK)] =
            getPiece(getKind(position.piece[square]), opponent(getColor(position.piece[square])));
    mirror.activeColor = opponent(position.activeColor);
    const CastlingRights rights = position.castlingRights;
    // Swaps the two low bits with the two high ones, one pair for each colour: 0110 becomes 1001.
    mirror.castlingRights = static_cast<CastlingRights>((rights & 3) << 2 | (rights >> 2 & 3));
    if (position.enPassantSquare != NO_SQUARE)
        mirror.enPassantSquare = getFlippedSquare(position.enPassantSquare, BLACK);
    mirror.halfMoveClock = position.halfMoveClock;
    mirror.moveNumber = position.moveNumber;
    // Comes last, since it works on the fields set above.
    initializePosition(mirror);
    return mirror;
}

// The text must have at least four characters. getKind drops the colour of the promotion letter,
// so "e7d8q" serves White too.
Move moveFrom(std::string_view text) {
    const Piece promotion = text.size() > 4 ? getKind(pieceFromChar(text[4])) : NO_PIECE;
    return getPackedMove(parseSquare(text[0], text[1]), parseSquare(text[2], text[3]), promotion);
}

// Empty parts between separators are kept, but a separator at the end adds none: "a,,b," gives
// "a", "" and "b". Empty text gives no parts.
std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    std::istringstream stream{std::string(text)};
    for (std::string part; std::getline(stream, part, separator);) parts.push_back(part);
    return parts;
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

std::map<std::string, std::string> readDirectory(const std::filesystem::path& directory) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        // Links are asked about first, because is_regular_file follows them and would report the
        // target.
        if (entry.is_symlink())
            entries[name] = "-> " + std::filesystem::read_symlink(entry.path()).string();
        else if (entry.is_regular_file())
            entries[name] = readFile(entry.path());
        else
            entries[name] = "(directory)";
    }
    return entries;
}

void writeFile(const std::filesystem::path& path, std::string_view content) {
    if (!(std::ofstream(path, std::ios::binary) << content))
        throw std::runtime_error("cannot write " + path.string());
}

std::filesystem::path getDataPath(std::string_view name) {
    return std::filesystem::path(OSTRELIN_ROOT) / "tests" / "data" / name;
}

std::vector<std::vector<std::string>> readRows(std::string_view name) {
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : split(readFile(getDataPath(name)), '\n'))
        if (!line.starts_with('#')) rows.push_back(split(line, '\t'));
    // A test over an empty table would pass without checking anything.
    if (rows.empty()) throw std::runtime_error("no rows in " + std::string(name));
    return rows;
}

TemporaryDirectory::TemporaryDirectory() {
    std::string name = std::filesystem::temp_directory_path() / "ostrelin-XXXXXX";
    // mkdtemp replaces the six X in place, so name holds the real path afterwards.
    if (!mkdtemp(name.data())) throw std::runtime_error("cannot create " + name);
    path = name;
}

TemporaryDirectory::~TemporaryDirectory() {
    std::filesystem::remove_all(path);
}

}  // namespace ostrelin
