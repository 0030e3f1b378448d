// The endgame classes that the tables cover: three to six men, each class stored as one table per side
// to move. Here are the constant facts of every class (its number, name, storage flags and entry counts)
// and the tree that turns the material of a position into the number of its class.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ostrelin.h"

namespace ostrelin {

// Class 0 stands for no class; the others are numbered 1 to 440.
constexpr int TABLEBASE_CLASS_COUNT = 441;

using TablebaseFlags = std::uint8_t;
constexpr TablebaseFlags TABLEBASE_SYMMETRIC = 1;  // one table, white to move, serves both sides to move
constexpr TablebaseFlags TABLEBASE_16BIT = 2;      // entries of two bytes, low byte first
constexpr TablebaseFlags TABLEBASE_SPLIT = 4;      // each side stored in parts of 2^31 (2^30) entries

constexpr int MAX_TABLE_PARTS = 18;

struct TablebaseDescriptor {
    int id = 0;
    TablebaseFlags flags = 0;
    std::string_view name;             // "k", the white men, "k", the black men, each side strongest first
    ByColor<std::uint64_t> entries{};  // by side to move
};

// Complete from the first call on; safe to call from any thread.
const TablebaseDescriptor& getTablebaseDescriptor(int id);

// The name alone, which needs nothing to be built.
std::string_view getTablebaseClassName(int id);

constexpr bool hasFlag(const TablebaseDescriptor& descriptor, TablebaseFlags flag) {
    return (descriptor.flags & flag) != 0;
}

// The side whose table is read when `side` is to move.
constexpr Color getStoredSide(const TablebaseDescriptor& descriptor, Color side) {
    return hasFlag(descriptor, TABLEBASE_SYMMETRIC) ? WHITE : side;
}

// The number of files that hold the table of one side to move.
int getNumberOfParts(const TablebaseDescriptor& descriptor, Color side);

// ---- From material to class ----

// Men besides the kings, in this order: white pawns, knights, bishops, rooks, queens, then black ones.
using MaterialCounts = std::array<int, 10>;

constexpr int MAX_TABLE_MEN = 4;  // besides the kings

// Builds the empty tree once; later calls do nothing.
void initTableIdTree();

// The class of the material: +id when its white men are the class's white men, -id when the colours are
// exchanged, 0 when no class of that material has been entered.
int lookupTableId(const MaterialCounts& counts);

// False when the material has more men than any class.
bool storeTableId(int signedId, const MaterialCounts& counts);

// Enters the class under its material and, unless one table serves both, under the material with the
// colours exchanged. False when the tree has no place for it.
bool enterTableIdInTree(const TablebaseDescriptor& descriptor);

// The white counts, then the black ones, of a class name. A letter other than q, r, b or n counts as a
// pawn.
MaterialCounts parseTableName(std::string_view name);

}  // namespace ostrelin
