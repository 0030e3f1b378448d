/*
 * Claims, frees and sweeps the places of a fixed array of file names under one mutex, an entry
 * remembering only the index of its place so that its destructor can give it up.
 */
#include "support/scratch_files.h"

#include <unistd.h>

#include <array>
#include <climits>
#include <mutex>

namespace ostrelin {
namespace {

struct Place {
    bool used = false;
    std::array<char, PATH_MAX> name{};
};

std::mutex registryMutex;
std::array<Place, MAX_SCRATCH_FILES> places;

}  // namespace

ScratchFileEntry::ScratchFileEntry(const std::filesystem::path& path) {
    const std::string& name = path.native();
    // A name of exactly PATH_MAX characters is refused too, as the closing zero needs the last
    // one.
    if (name.size() >= PATH_MAX) return;
    const std::lock_guard lock(registryMutex);
    for (int i = 0; i < MAX_SCRATCH_FILES; ++i) {
        if (places[i].used) continue;
        name.copy(places[i].name.data(), name.size());
        places[i].name[name.size()] = '\0';
        places[i].used = true;
        place = i;
        return;
    }
}

ScratchFileEntry::~ScratchFileEntry() {
    if (place < 0) return;
    const std::lock_guard lock(registryMutex);
    places[place].used = false;
}

void removeScratchFiles() {
    const std::lock_guard lock(registryMutex);
    for (Place& registered : places) {
        if (registered.used) ::unlink(registered.name.data());
        registered.used = false;
    }
}

}  // namespace ostrelin
