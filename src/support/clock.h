// The two clocks, in milliseconds from an arbitrary origin.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>

namespace ostrelin {

using Milliseconds = std::int64_t;

// Real time. It never jumps, even when the system's date is set during a game.
inline Milliseconds getTimestamp() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
}

// Processor time of all threads. std::clock() would wrap after 36 minutes in the 32-bit program.
inline Milliseconds getProcessTimestamp() {
    timespec used{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    return Milliseconds{used.tv_sec} * 1000 + used.tv_nsec / 1'000'000;
}

}  // namespace ostrelin
