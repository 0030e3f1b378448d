#include "frontend/pgn/san.h"

#include <algorithm>
#include <array>
#include <optional>

#include "board/attackers.h"
#include "board/geometry.h"
#include "board/legality.h"
#include "board/make_move.h"
#include "board/notation.h"
#include "board/picker.h"
#include "support/text.h"

namespace ostrelin {

namespace {

constexpr std::string_view NO_BREAK_SPACE = "\xC2\xA0";
constexpr std::array<std::string_view, 4> RESULTS = {"1-0", "0-1", "1/2-1/2", "*"};
constexpr std::string_view WORD_ENDS = "{}();$";
constexpr std::string_view PIECE_LETTERS = "KQRBN";
constexpr std::string_view PROMOTION_LETTERS = "QRBN";
// Longest first, so that "!!" is not taken for two marks.
constexpr std::array<std::string_view, 6> GLYPHS = {"!!", "??", "!?", "?!", "!", "?"};

// What a word says of its move; the parts that it leaves open are absent.
struct MoveParts {
    Piece kind = PAWN;
    int fromFile = -1;
    int fromRank = -1;
    bool capture = false;  // written with an 'x'
    Square to = NO_SQUARE;
    Piece promotion = NO_PIECE;
    bool castles = false;    // the king's two-square move has a word of its own
    bool enPassant = false;  // marked "e.p." or "ep"
};

bool agrees(const Position& position, Move move, const MoveParts& parts) {
    const Square from = getFromSquare(move);
    const Piece kind = getKind(position.piece[from]);
    const bool enPassant = isEnPassant(position, move);
    return getToSquare(move) == parts.to && kind == parts.kind &&
           getPromotionPiece(move) == parts.promotion &&
           (parts.fromFile < 0 || getFile(from) == parts.fromFile) &&
           (parts.fromRank < 0 || getRank(from) == parts.fromRank) &&
           (!parts.capture || enPassant || position.piece[parts.to] != NO_PIECE) &&
           (!parts.enPassant || enPassant) && parts.castles == (kind == KING && distance(from, parts.to) > 1);
}

// The rule that reading and writing share: a word names the legal moves that agree with every part
// it gives. They are added to `named` unless it holds them already.
void addNamedMoves(const Position& position, const MoveParts& parts, Movelist& named) {
    for (Square from : highestFirst(getPieces(position, parts.kind, position.activeColor))) {
        const Move move = getPackedMove(from, parts.to, parts.promotion);
        if (agrees(position, move, parts) && moveIsLegal(position, move) && !listContainsMove(named, move))
            addMove(named, move);
    }
}

bool isFileLetter(char character) {
    return character >= 'a' && character <= 'h';
}

bool isRankDigit(char character) {
    return character >= '1' && character <= '8';
}

bool isLetter(char character) {
    return (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z');
}

// A chess figure, U+2654 to U+265F, that some programs write in place of a piece letter.
bool beginsChessFigure(std::string_view text, std::size_t index) {
    return text.substr(index).starts_with("\xE2\x99") && index + 2 < text.size() &&
           static_cast<unsigned char>(text[index + 2]) >= 0x94 &&
           static_cast<unsigned char>(text[index + 2]) <= 0x9F;
}

Piece getPieceKind(char letter) {
    return getKind(pieceFromChar(letter));
}

// Checks, glyphs and the en-passant note after a move, each at most once, in any order; false when
// anything else is left.
bool readMarks(std::string_view text, MoveParts& parts) {
    bool check = false;
    bool glyph = false;
    while (!text.empty()) {
        if (!parts.enPassant && (text.starts_with("e.p.") || text.starts_with("ep"))) {
            parts.enPassant = true;
            text.remove_prefix(text[1] == '.' ? 4 : 2);
        } else if (!check && (text[0] == '+' || text[0] == '#')) {
            check = true;
            text.remove_prefix(1);
        } else {
            const auto* found = std::find_if(GLYPHS.begin(), GLYPHS.end(),
                                             [&](std::string_view mark) { return text.starts_with(mark); });
            if (glyph || found == GLYPHS.end()) return false;
            glyph = true;
            text.remove_prefix(found->size());
        }
    }
    return true;
}

// The parts of a word after its piece letter, with the first `fromLength` characters taken as the
// from-file and from-rank, and a separator after them or none; nothing when the word does not fit.
std::optional<MoveParts> readParts(std::string_view text, MoveParts parts, std::size_t fromLength,
                                   bool separated) {
    if (text.size() < fromLength + (separated ? 1 : 0) + 2) return std::nullopt;
    // A from-file, a from-rank, or both in this order.
    for (char part : text.substr(0, fromLength)) {
        if (isFileLetter(part) && parts.fromFile < 0 && parts.fromRank < 0)
            parts.fromFile = part - 'a';
        else if (isRankDigit(part) && parts.fromRank < 0)
            parts.fromRank = part - '1';
        else
            return std::nullopt;
    }
    text.remove_prefix(fromLength);
    if (separated) {
        if (text[0] != '-' && text[0] != 'x') return std::nullopt;
        parts.capture = text[0] == 'x';
        text.remove_prefix(1);
    }
    parts.to = parseSquare(text[0], text[1]);
    if (parts.to == NO_SQUARE) return std::nullopt;
    text.remove_prefix(2);
    const std::size_t marked = text.starts_with('=') ? 1 : 0;
    if (text.size() > marked && charInSet(PROMOTION_LETTERS, text[marked])) {
        parts.promotion = getPieceKind(text[marked]);
        text.remove_prefix(marked + 1);
    } else if (marked > 0) {
        return std::nullopt;
    }
    if (!readMarks(text, parts)) return std::nullopt;
    return parts;
}

// The rest of a castling word after "O-O" or "O-O-O", written with the letter or the digit.
std::optional<std::string_view> readCastling(std::string_view word, bool& queenside) {
    for (const std::string_view longCastling : {"O-O-O", "0-0-0"}) {
        queenside = word.starts_with(longCastling);
        if (queenside || word.starts_with(longCastling.substr(0, 3))) return word.substr(queenside ? 5 : 3);
    }
    return std::nullopt;
}

std::string getCheckSign(const Position& position, Move move) {
    Position after = position;
    playMove(after, move);
    if (activeKingIsSafe(after)) return "";
    Movelist replies;
    generateLegalMoves(replies, after);
    return replies.numberOfMoves > 0 ? "+" : "#";
}

// The part of the from-square that tells the mover apart from its twins.
std::string getDisambiguation(const Position& position, Move move) {
    const int ambiguity = getSanAmbiguity(position, move);
    const std::string from = formatSquare(getFromSquare(move));
    if (!(ambiguity & AMBIGUOUS)) return "";
    if (ambiguity == (AMBIGUOUS | SAME_FILE | SAME_RANK)) return from;
    if (ambiguity == (AMBIGUOUS | SAME_FILE)) return from.substr(1);
    return from.substr(0, 1);
}

}  // namespace

int getSanAmbiguity(const Position& position, Move move) {
    const Square from = getFromSquare(move);
    const Square to = getToSquare(move);
    const Piece kind = getKind(position.piece[from]);
    const MoveParts parts{.kind = kind,
                          .to = to,
                          .promotion = getPromotionPiece(move),
                          .castles = kind == KING && distance(from, to) > 1};
    Movelist twins;
    initializeMovelist(twins, position);
    addNamedMoves(position, parts, twins);
    int ambiguity = 0;
    for (Move twin : twins) {
        const Square square = getFromSquare(twin);
        if (square == from) continue;
        ambiguity |= AMBIGUOUS;
        if (getFile(square) == getFile(from)) ambiguity |= SAME_FILE;
        if (getRank(square) == getRank(from)) ambiguity |= SAME_RANK;
    }
    return ambiguity;
}

std::string formatSanMove(const Position& position, Move move) {
    const Square from = getFromSquare(move);
    const Square to = getToSquare(move);
    if (!moveIsLegal(position, move))
        return "(illegal move: " + formatSquare(from) + '-' + formatSquare(to) + ')';

    const Piece kind = getKind(position.piece[from]);
    std::string text;
    if (kind == PAWN) {
        if (getFile(from) != getFile(to)) text = {static_cast<char>('a' + getFile(from)), 'x'};
        text += formatSquare(to);
        if (getPromotionPiece(move) != NO_PIECE) text += {'=', pieceLetter(getPromotionPiece(move))};
    } else if (kind == KING && distance(from, to) > 1) {
        text = getFile(to) == FILE_G ? "O-O" : "O-O-O";
    } else {
        text = pieceLetter(kind) + getDisambiguation(position, move);
        if (position.piece[to] != NO_PIECE) text += 'x';
        text += formatSquare(to);
    }
    return text + getCheckSign(position, move);
}

std::size_t getBlankLength(std::string_view text, std::size_t index) {
    if (index >= text.size()) return 0;
    if (isWhiteSpace(text[index])) return 1;
    return text.substr(index).starts_with(NO_BREAK_SPACE) ? NO_BREAK_SPACE.size() : 0;
}

std::size_t findWordEnd(std::string_view text, std::size_t index) {
    while (index < text.size() && !charInSet(WORD_ENDS, text[index]) && getBlankLength(text, index) == 0)
        ++index;
    return std::min(index, text.size());
}

std::string_view getMoveWord(std::string_view word) {
    const std::size_t digits = word.find_first_not_of(DIGITS);
    if (digits == std::string_view::npos) return {};
    if (digits > 0 && word[digits] == '.') word = skipCharacters(word.substr(digits), ".");
    if (isNullMoveWord(word)) return word;
    if (std::find(RESULTS.begin(), RESULTS.end(), word) != RESULTS.end()) return {};
    for (std::size_t i = 0; i < word.size(); ++i)
        if (isLetter(word[i]) || charInSet(DIGITS, word[i]) || beginsChessFigure(word, i)) return word;
    return {};
}

bool isNullMoveWord(std::string_view word) {
    return word == "--" || word == "Z0";
}

Move parseSanMove(std::string_view word, const Position& position) {
    Movelist named;
    initializeMovelist(named, position);
    bool queenside = false;
    if (const auto marks = readCastling(word, queenside)) {
        const Square king = getFlippedSquare(E1, position.activeColor);
        MoveParts parts{
            .kind = KING, .to = getSquare(queenside ? FILE_C : FILE_G, getRank(king)), .castles = true};
        if (readMarks(*marks, parts)) addNamedMoves(position, parts, named);
    } else {
        MoveParts parts;
        if (!word.empty() && charInSet(PIECE_LETTERS, word[0])) {
            parts.kind = getPieceKind(word[0]);
            word.remove_prefix(1);
        }
        // Where the from-square parts end and the target begins is told by what fits.
        for (std::size_t fromLength = 0; fromLength <= 2; ++fromLength)
            for (const bool separated : {false, true})
                if (const auto read = readParts(word, parts, fromLength, separated))
                    addNamedMoves(position, *read, named);
    }
    return named.numberOfMoves == 1 ? named.moves[0] : NO_MOVE;
}

}  // namespace ostrelin
