/*
 * Turns FEN text into a position and back. readFen() takes the board first and then runs the field
 * readers in the order of the text, each of which shortens the same view and stops the whole read
 * when it fails. A failed read leaves the position partly filled. getPlayablePosition() wraps this
 * with retries for missing counters and with tests of the armies, pawns and kings.
 */
#include "board/fen.h"

#include "board/attackers.h"
#include "board/notation.h"
#include "support/text.h"

namespace ostrelin {
namespace {

// In the order of their bits.
constexpr std::string_view castlingLetters = "KQkq";

// Leaves room to go on counting for as long as any game can last.
constexpr int counterLimit = 1'000'000'000;

// Each field reader takes its field off the front of the text.

bool readActiveColor(std::string_view& text, Position& position) {
    if (text.empty() || !charInSet("bw", text[0])) return false;
    position.activeColor = text[0] == 'w' ? WHITE : BLACK;
    text.remove_prefix(1);
    return true;
}

bool readCastlingRights(std::string_view& text, Position& position) {
    position.castlingRights = 0;
    for (; !text.empty() && text[0] != ' '; text.remove_prefix(1)) {
        if (text[0] == '-')
            position.castlingRights = 0;
        else if (charInSet(castlingLetters, text[0]))
            position.castlingRights |= 1 << castlingLetters.find(text[0]);
        else
            return false;
    }
    // A space must end the field, so text that stops here is refused.
    return !text.empty();
}

bool readEnPassantSquare(std::string_view& text, Position& position) {
    if (text.starts_with('-')) {
        position.enPassantSquare = NO_SQUARE;
        text.remove_prefix(1);
        return true;
    }
    if (text.size() < 2 || !charInSet("36", text[1])) return false;
    position.enPassantSquare = parseSquare(text[0], text[1]);
    text.remove_prefix(2);
    // A dash has returned above, so NO_SQUARE here means that the file letter was bad.
    return position.enPassantSquare != NO_SQUARE;
}

bool readCounters(std::string_view& text, Position& position) {
    const std::string_view afterClock = skipCharacters(text, DIGITS);
    // The clock must be plain digits followed by a space. Text without a move number fails here,
    // which is what getPlayablePosition() counts on for its retries.
    if (!afterClock.starts_with(' ')) return false;
    position.halfMoveClock = std::min(parseInteger(text), counterLimit);
    position.moveNumber = std::clamp(parseInteger(afterClock), -counterLimit, counterLimit);
    return true;
}

// The tables and move lists are sized for armies that a real game can produce.
bool armyIsPossible(const Position& position, Color color) {
    const auto count = [&](Piece kind) {
        return static_cast<int>(std::ranges::count(position.piece, getPiece(kind, color)));
    };
    // Each man beyond the starting set must have been a pawn: two queens and three knights make
    // two promotions and leave room for six pawns.
    int promoted = std::max(count(QUEEN) - 1, 0);
    for (Piece kind : {ROOK, BISHOP, KNIGHT}) promoted += std::max(count(kind) - 2, 0);
    return count(KING) == 1 && count(PAWN) + promoted <= 8;
}

bool hasPawnOnBackRank(const Position& position) {
    const Bitboard pawns = position.piecesOfType[WHITE_PAWN] | position.piecesOfType[BLACK_PAWN];
    return pawns & (getRankMask(RANK_1) | getRankMask(RANK_8));
}

std::string writeRank(const Position& position, int rank) {
    std::string text;
    for (Square square : lowestFirst(getRankMask(rank))) {
        if (position.piece[square] != NO_PIECE)
            text += pieceSymbol[position.piece[square]];
        else if (!text.empty() && charInSet(DIGITS, text.back()))
            ++text.back();
        else
            text += '1';
    }
    return text;
}

// The inverse of readCastlingRights(): 9 is written as Kq, and 0 as a dash.
std::string writeCastlingRights(CastlingRights rights) {
    std::string text;
    for (std::size_t bit = 0; bit < castlingLetters.size(); ++bit)
        if (rights >> bit & 1) text += castlingLetters[bit];
    return text.empty() ? "-" : text;
}

}  // namespace

std::optional<Position> getPlayablePosition(std::string_view fen) {
    const std::string text(trimString(fen));
    Position position;
    // The order matters. With a clock of 12 and no move number, the second try reads 12 and 1,
    // whereas the third would read 12 and 0. With both counters missing, the second try takes its
    // 1 for the clock and fails, and the third succeeds.
    if (!readFen(text, position) && !readFen(text + " 1", position) && !readFen(text + " 0 1", position))
        return std::nullopt;
    if (!armyIsPossible(position, WHITE) || !armyIsPossible(position, BLACK)) return std::nullopt;

    // The tests below read piece sets and the king's square, which readFen() does not fill in. The
    // armies are counted on the board itself and can be checked before.
    initializePosition(position);
    if (hasPawnOnBackRank(position) || !passiveKingIsSafe(position)) return std::nullopt;
    return position;
}

bool readFen(std::string_view text, Position& position) {
    const auto boardLength = readFenBoard(text, position);
    if (!boardLength) return false;
    text.remove_prefix(*boardLength);

    for (auto readField : {readActiveColor, readCastlingRights, readEnPassantSquare, readCounters}) {
        text = skipCharacters(text, " ");
        if (!readField(text, position)) return false;
    }
    return true;
}

std::optional<std::size_t> readFenBoard(std::string_view text, Position& position) {
    // Without a space find() returns npos, and the whole text is the field.
    const std::string_view field = text.substr(0, text.find(' '));
    position.piece.fill(NO_PIECE);
    int file = FILE_A;
    int rank = RANK_8;
    for (char symbol : field) {
        if (symbol == '/' && rank > RANK_1) {
            file = FILE_A;
            // A file of 8 means a full rank: after p7 it is 1 + 7 = 8, and another man or digit is
            // refused until a slash resets it.
            --rank;
        } else if (symbol >= '1' && symbol <= '8' && file + (symbol - '0') <= 8) {
            file += symbol - '0';
        } else if (pieceFromChar(symbol) != NO_PIECE && file <= FILE_H) {
            position.piece[getSquare(file++, rank)] = pieceFromChar(symbol);
        } else {
            return std::nullopt;
        }
    }
    if (rank != RANK_1) return std::nullopt;
    return field.size();
}

std::string writeFen(const Position& position) {
    std::string text = writeRank(position, RANK_8);
    for (int rank = RANK_7; rank >= RANK_1; --rank) (text += '/') += writeRank(position, rank);

    const Square passed = position.enPassantSquare;
    // The temporary strings live until the end of the full expression, so their c_str() pointers
    // stay valid during the call.
    appendFormatted(text, " %c %s %s %i %i", position.activeColor == WHITE ? 'w' : 'b',
                    writeCastlingRights(position.castlingRights).c_str(),
                    passed == NO_SQUARE ? "-" : formatSquare(passed).c_str(), position.halfMoveClock,
                    position.moveNumber);
    return text;
}

}  // namespace ostrelin
