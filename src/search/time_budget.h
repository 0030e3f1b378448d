// How long to think: two budgets from the clock when the search starts, and a fresh look at the target
// after every iteration.
#pragma once

#include "search/search_variation.h"

namespace ostrelin {

// In place of the time left: every move gets the time that `increment` holds. Any negative time left
// means the same; a clock that has run out shows 0.
constexpr Milliseconds FIXED_TIME_PER_MOVE = -1;

constexpr bool isFixedTimePerMove(Milliseconds timeLeft) {
    return timeLeft < 0;
}

struct PlayerClock {
    std::int64_t movesToGo =
        0;  // the number of moves played at which the next time control falls; 0 for none
    Milliseconds increment = 0;
    std::int64_t movesPlayed = 0;
    Milliseconds timeLeft = 0;
};

// What a move should normally take, and what it must not exceed.
Milliseconds getTargetTime(const PlayerClock& clock);
Milliseconds getMaximumTime(const PlayerClock& clock);

// Puts both into the settings, less a margin for the front end's delays. Without a clock there is no limit.
void calculateTimeTarget(SearchSettings& settings, const std::optional<PlayerClock>& clock);

// The values that the iterations have given, the earliest ones aside.
struct ValueRange {
    int minValue = VALUE_MATE;
    int maxValue = VALUE_MATED;
};

// A value that falls by more than this spells trouble.
constexpr int ALARMING_DROP = 50;

// Takes note of a finished iteration and returns the time after which no further one should start:
// longer than the target in trouble, shorter when the search is calm.
Milliseconds adjustTargetTime(SearchVariation& variation, ValueRange& range, Milliseconds elapsed);

}  // namespace ostrelin
