// A C stream that closes itself.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace ostrelin {

struct FileCloser {
    void operator()(std::FILE* stream) const { std::fclose(stream); }
};

using File = std::unique_ptr<std::FILE, FileCloser>;

// Empty when the file cannot be opened.
inline File openFile(const char* path, const char* mode) {
    return File(std::fopen(path, mode));
}

inline File openFile(const std::string& path, const char* mode) {
    return openFile(path.c_str(), mode);
}

// For writers, who must know whether the last of their data reached the file.
[[nodiscard]] inline bool closeFile(File& file) {
    return std::fclose(file.release()) == 0;
}

}  // namespace ostrelin
