// A value that threads share without a lock.
#pragma once

#include <atomic>

namespace ostrelin {

// Reads and writes are whole, but promise nothing about the order of anything else.
template <typename T>
class Relaxed {
public:
    constexpr Relaxed(T initial = {}) : value(initial) {}
    Relaxed(const Relaxed& other) : value(T(other)) {}

    void operator=(const Relaxed& other) { *this = T(other); }
    void operator=(T next) { value.store(next, std::memory_order_relaxed); }
    void operator+=(T amount) { value.fetch_add(amount, std::memory_order_relaxed); }
    operator T() const { return value.load(std::memory_order_relaxed); }

private:
    std::atomic<T> value;
};

}  // namespace ostrelin
