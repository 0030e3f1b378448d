// Storage for the large tables, and what happens when memory runs out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>

namespace ostrelin {

constexpr std::size_t CACHE_LINE_SIZE = 64;

// From now on a failed `new` ends the program with a message.
void exitWhenMemoryRunsOut();

// Says that memory has run out, removes the scratch files that are registered and ends the program.
[[noreturn]] void reportExhaustedMemory();

struct PageReleaser {
    std::size_t size = 0;
    void operator()(void* pages) const;
};

// Zeroed memory straight from the system, in huge pages where it has them: tables that are read at
// random spend much of their time on address translation otherwise. Empty when there is no room.
std::unique_ptr<void, PageReleaser> allocatePages(std::uint64_t size);

template <typename T>
using LargeArray = std::unique_ptr<T[], PageReleaser>;

// Has the system give every page of the range now, its contents unchanged, so that the first use of
// each does not wait for it.
void touchPages(void* memory, std::size_t size);

// All bytes zero must be a valid T. Empty when there is no room.
template <typename T>
LargeArray<T> allocateLargeArray(std::uint64_t count) {
    static_assert(std::is_trivially_destructible_v<T>);
    auto pages = allocatePages(count * sizeof(T));
    return LargeArray<T>(static_cast<T*>(pages.release()), pages.get_deleter());
}

// The C heap answers a request that it cannot meet with nothing, where `new` would end the program:
// for memory whose lack the caller reports in its own words. These owners are the one way to take it.
struct FreeMemory {
    void operator()(void* memory) const { std::free(memory); }
};

template <typename T>
using HeapArray = std::unique_ptr<T[], FreeMemory>;

// Zeroed room for `count` elements, for which all bytes zero must be a valid T. Empty when there is none.
template <typename T>
HeapArray<T> tryAllocateArray(std::size_t count) {
    static_assert(std::is_trivially_destructible_v<T> && std::is_trivially_default_constructible_v<T>);
    return HeapArray<T>(static_cast<T*>(std::calloc(count, sizeof(T))));
}

// One object on the C heap, whose destructor runs before its memory goes back.
template <typename T>
struct DestroyAndFree {
    void operator()(T* object) const {
        std::destroy_at(object);
        std::free(object);
    }
};

template <typename T>
using HeapObject = std::unique_ptr<T, DestroyAndFree<T>>;

// A value-initialised T. Empty when there is no room.
template <typename T>
HeapObject<T> tryAllocateObject() {
    void* memory = std::malloc(sizeof(T));
    return HeapObject<T>(memory ? new (memory) T{} : nullptr);
}

}  // namespace ostrelin
