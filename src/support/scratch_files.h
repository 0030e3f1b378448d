// Files that a run makes for itself and must not leave behind when it fails. Running out of memory ends
// the program at once, so the handler removes the files registered here before it does; as it can
// allocate nothing then, their names are kept in room set aside for them.
#pragma once

#include <filesystem>
#include <utility>

namespace ostrelin {

constexpr int MAX_SCRATCH_FILES = 4;

// Holds the name of a file in the registry for as long as it lives; the file itself is left alone.
class ScratchFileEntry {
public:
    ScratchFileEntry() = default;
    // Empty when every place is taken or the name is longer than any the system opens.
    explicit ScratchFileEntry(const std::filesystem::path& path);
    ScratchFileEntry(ScratchFileEntry&& other) noexcept : place(std::exchange(other.place, -1)) {}
    ScratchFileEntry& operator=(ScratchFileEntry&& other) noexcept {
        std::swap(place, other.place);
        return *this;
    }
    ~ScratchFileEntry();

    explicit operator bool() const { return place >= 0; }

private:
    int place = -1;
};

// Removes every registered file and empties the registry, without allocating.
void removeScratchFiles();

}  // namespace ostrelin
