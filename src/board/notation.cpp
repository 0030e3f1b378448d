/*
 * Turns moves, boards, values and times into text, which the two print functions send to the log.
 */
#include "board/notation.h"

#include <cinttypes>
#include <cstdlib>

#include "support/io.h"
#include "support/text.h"

namespace ostrelin {

std::string moveToText(Move move) {
    std::string text = formatSquare(getFromSquare(move)) + '-' + formatSquare(getToSquare(move));
    if (getPromotionPiece(move) != NO_PIECE)
        appendFormatted(text, "=%c", pieceLetter(getPromotionPiece(move)));
    return text;
}

std::string positionToDiagram(const Position& position) {
    std::string text;
    for (int rank = RANK_8; rank >= RANK_1; --rank) {
        for (Square square : lowestFirst(getRankMask(rank))) text += pieceSymbol[position.piece[square]];
        text += '\n';
    }
    return text + (position.activeColor == WHITE ? "White to move" : "Black to move");
}

std::string formatValue(int value) {
    // Plain values are in hundredths, so -120 becomes "-1.20"; 29500 itself still counts as plain
    // and gives "295.00".
    if (std::abs(value) <= VALUE_SHOWN_AS_MATE) return formatText("%.2f", value / 100.0);
    // getMovesToMate returns its count without a sign for either side, so the minus is written
    // separately: VALUE_MATED + 2 gives 1 and is shown as "-#1".
    return formatText("%s#%d", value < 0 ? "-" : "", getMovesToMate(value));
}

std::string formatTime(std::int64_t seconds) {
    return formatText("%02" PRId64 ":%02" PRId64 ":%02" PRId64, seconds / 3600 % 60, seconds / 60 % 60,
                      seconds % 60);
}

void printPosition(const Position& position) {
    logReport("%s\n", positionToDiagram(position).c_str());
}

void printPositionAndHalt(const Position& position) {
    printPosition(position);
    haltProgram();
}

}  // namespace ostrelin
