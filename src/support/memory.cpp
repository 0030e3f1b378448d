#include "support/memory.h"

#include <sys/mman.h>

#include <cstdio>
#include <new>

#include "support/io.h"

namespace ostrelin {

void exitWhenMemoryRunsOut() {
    std::set_new_handler(reportExhaustedMemory);
}

void reportExhaustedMemory() {
    std::fputs("### Out of memory. ###\n", stderr);
    exitProgram(1);
}

void PageReleaser::operator()(void* pages) const {
    munmap(pages, size);
}

std::unique_ptr<void, PageReleaser> allocatePages(std::uint64_t size) {
    if (size > PTRDIFF_MAX) return nullptr;
    const auto length = static_cast<std::size_t>(size);
    void* pages = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) return nullptr;
    madvise(pages, length, MADV_HUGEPAGE);
    return {pages, PageReleaser{length}};
}

}  // namespace ostrelin
