#include "support/memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdio>
#include <new>

#include "support/io.h"
#include "support/scratch_files.h"

namespace ostrelin {

void exitWhenMemoryRunsOut() {
    std::set_new_handler(reportExhaustedMemory);
}

void reportExhaustedMemory() {
    std::fputs("### Out of memory. ###\n", stderr);
    removeScratchFiles();
    exitProgram(1);
}

void PageReleaser::operator()(void* pages) const {
    munmap(pages, size);
}

namespace {

// The size of a huge page. The system backs a range with them only where it covers whole, aligned ones.
constexpr std::size_t HUGE_PAGE_SIZE = std::size_t{2} << 20;

// The smallest page size; a larger one is touched more than once.
constexpr std::size_t SMALL_PAGE_SIZE = 4096;

}  // namespace

void touchPages(void* memory, std::size_t size) {
    // A write, not a read: a read of an untouched page would map the one shared page of zeros.
    auto* bytes = static_cast<volatile std::byte*>(memory);
    for (std::size_t offset = 0; offset < size; offset += SMALL_PAGE_SIZE) bytes[offset] = bytes[offset];
}

std::unique_ptr<void, PageReleaser> allocatePages(std::uint64_t size) {
    if (size == 0 || size > PTRDIFF_MAX - 2 * HUGE_PAGE_SIZE) return nullptr;
    // Whole huge pages only, on a huge-page boundary: the spare head and tail of a larger mapping go back.
    const std::size_t length = (static_cast<std::size_t>(size) + HUGE_PAGE_SIZE - 1) & ~(HUGE_PAGE_SIZE - 1);
    const std::size_t mapped = length + HUGE_PAGE_SIZE;
    void* range = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (range == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(range);
    const std::uintptr_t aligned = (start + HUGE_PAGE_SIZE - 1) & ~(HUGE_PAGE_SIZE - 1);
    if (aligned > start) munmap(range, aligned - start);
    if (const std::uintptr_t end = aligned + length; end < start + mapped)
        munmap(reinterpret_cast<void*>(end), start + mapped - end);

    void* pages = reinterpret_cast<void*>(aligned);
    madvise(pages, length, MADV_HUGEPAGE);
    return {pages, PageReleaser{length}};
}

}  // namespace ostrelin
