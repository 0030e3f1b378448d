/*
 * Turns a player's clock into a target and a hard limit, then rescales the target as iterations
 * finish. calculateTimeTarget() fills the settings; adjustTargetTime() leaves them alone and
 * returns between a sixteenth and four times the target. It carries the last value and the range
 * from call to call, so it must run once per iteration, in order.
 */
#include "search/time_budget.h"

#include <utility>

namespace ostrelin {
namespace {

constexpr Milliseconds reserve = 2250;
constexpr int calmSwing = 50;

std::int64_t getMovesToControl(const PlayerClock& clock) {
    // Divides by `movesToGo`, so callers first check that it is above 0. With a control every 40
    // moves and 45 played, 40 - 5 = 35 remain.
    return clock.movesToGo - clock.movesPlayed % clock.movesToGo;
}

Milliseconds withSafetyMargin(Milliseconds time) {
    // At least 1, because a limit of 0 would mean no limit at all.
    return std::max<Milliseconds>(time * 95 / 100, 1);
}

}  // namespace

Milliseconds getTargetTime(const PlayerClock& clock) {
    // Double the limit, so that a calm search, which gets half the target, still uses its full
    // time. An increment of 1000 gives a target of 1900 and a limit of 950; half the target is 950
    // again.
    if (isFixedTimePerMove(clock.timeLeft)) return 2 * clock.increment;
    if (clock.movesToGo > 0) return clock.timeLeft / std::max<std::int64_t>(getMovesToControl(clock), 2);
    return clock.increment > 0 ? clock.increment + clock.timeLeft / 20 : clock.timeLeft / 30;
}

Milliseconds getMaximumTime(const PlayerClock& clock) {
    const Milliseconds left = clock.timeLeft;
    if (isFixedTimePerMove(left)) return clock.increment;
    // The floor of 10 keeps this to half the clock, even on the last move before the control.
    if (clock.movesToGo > 0) return 5 * left / std::max<std::int64_t>(getMovesToControl(clock), 10);

    // The increment comes only after the move, so it cannot be spent beyond what the clock shows.
    return std::min(
        {std::max(left + clock.increment - reserve, left / 10), clock.increment + left / 4, left});
}

void calculateTimeTarget(SearchSettings& settings, const std::optional<PlayerClock>& clock) {
    settings.targetTime = clock ? withSafetyMargin(getTargetTime(*clock)) : 0;
    settings.timeLimit = clock ? withSafetyMargin(getMaximumTime(*clock)) : 0;
}

Milliseconds adjustTargetTime(SearchVariation& variation, ValueRange& range, Milliseconds elapsed) {
    const Milliseconds target = variation.settings.targetTime;
    const int value = getMoveValue(variation.bestMove);
    const int lastIteration = std::exchange(variation.previousIterationValue, value);
    const int lastMove = variation.settings.previousBestValue;

    const bool isDeepEnough = elapsed >= target / 32;
    if (isDeepEnough) range = {std::min(range.minValue, value), std::max(range.maxValue, value)};
    // Until an iteration is deep enough, the range is still inverted and the swing comes out as 0,
    // which counts as calm.
    const int swing = std::max(lastMove, range.maxValue) - std::min(lastMove, range.minValue);
    const bool holdsUp = value >= std::max(lastMove, lastIteration);

    if (variation.numberOfRootMoves == 1) return target / 16;
    // Tested before the calm cases, so a sharp drop gains time even if the best move stays the
    // same.
    if (value < lastIteration - ALARMING_DROP) {
        if (isDeepEnough) variation.easyMove = false;
        return 4 * target;
    }
    if (variation.bestMoveChange || !(holdsUp || swing < calmSwing)) return target;
    return variation.easyMove && holdsUp ? target / 4 : target / 2;
}

}  // namespace ostrelin
