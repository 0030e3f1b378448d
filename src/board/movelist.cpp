/*
 * Sorts, searches and prunes move lists in place, keeping the order of the moves that remain.
 */
#include "board/movelist.h"

#include <utility>

namespace ostrelin {
namespace {

auto isSameMoveAs(Move move) {
    return [move](Move other) { return movesAreEqual(move, other); };
}

}  // namespace

// An insertion sort: it is stable and, unlike std::stable_sort, allocates nothing.
void sortMoves(Movelist& list) {
    // The list regrows over its own array: values 3, 7, 5 become 7, 3 and then 7, 5, 3. Unread
    // moves are never overwritten.
    const int count = std::exchange(list.numberOfMoves, 0);
    for (int index = 0; index < count; ++index) insertMoveByValue(list, list.moves[index]);
}

bool listContainsMove(const Movelist& list, Move move) {
    return std::any_of(list.begin(), list.end(), isSameMoveAs(move));
}

void removeMoveFromList(Movelist& list, Move move) {
    Move* const found = std::find_if(list.begin(), list.end(), isSameMoveAs(move));
    // Only the first match goes; an absent move changes nothing.
    if (found == list.end()) return;
    std::copy(found + 1, list.end(), found);
    --list.numberOfMoves;
}

}  // namespace ostrelin
