// What the tests share: positions and moves from text, data files, and scratch directories.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "board/position.h"

namespace ostrelin {

// Throws, and so fails the test, when the text is refused.
Position positionFrom(std::string_view fen);

// The same position with the colours exchanged: every man moves to the mirrored rank and changes colour,
// and the side to move, the castling rights and the en-passant square follow.
Position mirrorPosition(const Position& position);

// "e2e4", "e7e8q".
Move moveFrom(std::string_view text);

std::vector<std::string> split(std::string_view text, char separator);

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, std::string_view content);

// Every entry of a directory by name, with what it holds; a symbolic link with "-> " and where it
// points, whether or not that exists.
std::map<std::string, std::string> readDirectory(const std::filesystem::path& directory);

// A file or folder in tests/data.
std::filesystem::path getDataPath(std::string_view name);

// The rows of a tab-separated file in tests/data, without its '#' lines.
std::vector<std::vector<std::string>> readRows(std::string_view name);

// A fresh directory that is removed with its contents.
struct TemporaryDirectory {
    TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    ~TemporaryDirectory();

    std::filesystem::path path;
};

}  // namespace ostrelin
