#include "tablebase/enumeration.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace ostrelin {

namespace {

constexpr int NO_KIND = MAN_KIND_COUNT;  // the place of a missing man in a combination's key
constexpr int COMBINATION_KEYS = 2 * 7 * 7 * 7;

// The combinations that some class counts: 34 beside the pawnless king pairs, 58 beside the others.
constexpr int COMBINATIONS_BUILT = 92;

struct Bases {
    const std::uint64_t* byPair = nullptr;  // none for a combination that is not built
    std::uint64_t total = 0;
};

struct EnumerationTables {
    std::array<std::array<std::array<std::int16_t, 64>, 64>, 2> kingPairs{};
    std::array<std::array<std::array<std::uint8_t, 64>, 64>, MAN_KIND_COUNT>
        numbering{};  // [kind][K][square]
    std::array<std::array<std::uint8_t, 64>, MAN_KIND_COUNT> counts{};
    std::array<Bases, COMBINATION_KEYS> bases{};
    std::array<std::array<std::uint64_t, 1806>, COMBINATIONS_BUILT> basesStore{};
    int basesStored = 0;

    EnumerationTables();
};

int getCombinationKey(KingPairTable table, std::span<const ManKind> kinds) {
    int key = static_cast<int>(table);
    for (int i = 0; i < MAX_ENUMERATED_MEN; i++)
        key = key * 7 + (i < static_cast<int>(kinds.size()) ? kinds[i] : NO_KIND);
    return key;
}

bool areNeighbours(Square a, Square b) {
    return std::abs(getFile(a) - getFile(b)) <= 1 && std::abs(getRank(a) - getRank(b)) <= 1;
}

bool isKingPairInTable(KingPairTable table, Square first, Square second) {
    if (areNeighbours(first, second)) return false;
    if (table == KingPairTable::PAWNS) return getFile(first) <= FILE_D;
    // With the first king on the diagonal the position can still be reflected in it, so only one of
    // the two halves is kept for the second king.
    return isTriangleSquare(first) && (!isOnLongDiagonal(first) || isFileNotBelowRank(second));
}

// Whether a man of the kind on `square` leaves the other king on `king` free of a contact attack.
bool mayStandBeside(ManKind kind, Square king, Square square) {
    if (square == king) return false;
    const int fileDelta = getFile(square) - getFile(king);
    const int rankDelta = getRank(square) - getRank(king);
    const int fileDistance = std::abs(fileDelta);
    const int rankDistance = std::abs(rankDelta);
    const bool onPawnRanks = getRank(square) >= RANK_2 && getRank(square) <= RANK_7;
    switch (kind) {
        case MAN_OTHER_PAWN: return onPawnRanks;
        case MAN_PAWN: return onPawnRanks && !(rankDelta == -1 && fileDistance == 1);
        case MAN_KNIGHT: return fileDistance * rankDistance != 2;
        case MAN_BISHOP: return !(fileDistance == 1 && rankDistance == 1);
        case MAN_ROOK: return fileDistance + rankDistance != 1;
        case MAN_QUEEN: return std::max(fileDistance, rankDistance) != 1;
    }
    return false;
}

// The number of men of one kind that are still free to stand beside a pair, and the ordinal of a man
// among those squares: the first king's square is taken out where the kind might otherwise stand.
struct Numbering {
    const EnumerationTables& tables;
    ManKind kind;
    Square first, second;

    [[nodiscard]] bool firstKingTakesSquare() const {
        return tables.numbering[kind][second][first] != NO_ORDINAL;
    }
    [[nodiscard]] int getFreeCount() const {
        return tables.counts[kind][second] - (firstKingTakesSquare() ? 1 : 0);
    }
    [[nodiscard]] int getOrdinal(Square square) const {
        const int ordinal = tables.numbering[kind][second][square];
        if (ordinal == NO_ORDINAL) return NO_ORDINAL;
        return ordinal - (first < square && firstKingTakesSquare() ? 1 : 0);
    }
};

// A run of like men is one digit, the combination of its ordinals; runs of several men are more
// significant than single men, and among equals the higher kind is.
template <typename Visit>
void visitRunsBySignificance(std::span<const ManKind> kinds, Visit visit) {
    for (const bool severalMen : {true, false}) {
        for (std::size_t start = 0; start < kinds.size();) {
            std::size_t end = start + 1;
            while (end < kinds.size() && kinds[end] == kinds[start]) end++;
            if ((end - start > 1) == severalMen) visit(start, end);
            start = end;
        }
    }
}

std::uint64_t countPlacements(const EnumerationTables& tables, std::span<const ManKind> kinds, Square first,
                              Square second) {
    std::uint64_t placements = 1;
    visitRunsBySignificance(kinds, [&](std::size_t start, std::size_t end) {
        const Numbering numbering{tables, kinds[start], first, second};
        placements *= getBinomial(numbering.getFreeCount(), static_cast<int>(end - start));
    });
    return placements;
}

void buildKingPairs(EnumerationTables& tables) {
    for (const KingPairTable table : {KingPairTable::PAWNLESS, KingPairTable::PAWNS}) {
        auto& pairs = tables.kingPairs[static_cast<int>(table)];
        int number = 0;
        for (int first = A1; first <= H8; first++) {
            for (int second = A1; second <= H8; second++) {
                const bool inTable = isKingPairInTable(table, Square(first), Square(second));
                pairs[first][second] = static_cast<std::int16_t>(inTable ? number++ : KING_PAIR_NONE);
            }
        }
    }
}

void buildNumbering(EnumerationTables& tables) {
    for (int kind = MAN_OTHER_PAWN; kind < MAN_KIND_COUNT; kind++) {
        for (int king = A1; king <= H8; king++) {
            int ordinal = 0;
            for (int square = A1; square <= H8; square++) {
                const bool allowed = mayStandBeside(ManKind(kind), Square(king), Square(square));
                tables.numbering[kind][king][square] =
                    static_cast<std::uint8_t>(allowed ? ordinal++ : NO_ORDINAL);
            }
            tables.counts[kind][king] = static_cast<std::uint8_t>(ordinal);
        }
    }
}

void buildBases(EnumerationTables& tables, KingPairTable table, std::span<const ManKind> kinds) {
    const auto& pairs = tables.kingPairs[static_cast<int>(table)];
    std::array<std::uint64_t, 1806>& byPair = tables.basesStore.at(tables.basesStored++);
    Bases& bases = tables.bases[getCombinationKey(table, kinds)];
    bases.byPair = byPair.data();
    std::uint64_t sum = 0;
    for (int first = A1; first <= H8; first++) {
        for (int second = A1; second <= H8; second++) {
            if (pairs[first][second] == KING_PAIR_NONE) continue;
            byPair[pairs[first][second]] = sum;
            sum += countPlacements(tables, kinds, Square(first), Square(second));
        }
    }
    bases.total = sum;
}

// Every combination of one to three men that some class counts beside its kings: any men of the side to
// move, or the pawns of the other side alone.
void buildAllBases(EnumerationTables& tables) {
    const auto buildDescending = [&](KingPairTable table, int lowest, int highest) {
        for (int a = lowest; a <= highest; a++) {
            buildBases(tables, table, std::array{ManKind(a)});
            for (int b = lowest; b <= a; b++) {
                buildBases(tables, table, std::array{ManKind(a), ManKind(b)});
                for (int c = lowest; c <= b; c++)
                    buildBases(tables, table, std::array{ManKind(a), ManKind(b), ManKind(c)});
            }
        }
    };
    buildDescending(KingPairTable::PAWNLESS, MAN_KNIGHT, MAN_QUEEN);
    buildDescending(KingPairTable::PAWNS, MAN_PAWN, MAN_QUEEN);
    for (int count = 1; count <= MAX_ENUMERATED_MEN; count++) {
        const std::array<ManKind, 3> pawns{};
        buildBases(tables, KingPairTable::PAWNS, std::span(pawns).first(count));
    }
}

EnumerationTables::EnumerationTables() {
    buildKingPairs(*this);
    buildNumbering(*this);
    buildAllBases(*this);
}

// Built in place on first use, by whichever thread comes first.
const EnumerationTables& getTables() {
    static const EnumerationTables tables;
    return tables;
}

}  // namespace

void initEnumerationTables() {
    getTables();
}

int getKingPairNumber(KingPairTable table, Square first, Square second) {
    return getTables().kingPairs[static_cast<int>(table)][first][second];
}

int getSquareOrdinal(ManKind kind, Square king, Square square) {
    return getTables().numbering[kind][king][square];
}

int getSquareCount(ManKind kind, Square king) {
    return getTables().counts[kind][king];
}

std::optional<Enumeration> getEnumeration(KingPairTable table, bool flipped, std::span<const ManKind> kinds) {
    if (kinds.empty() || kinds.size() > MAX_ENUMERATED_MEN) return std::nullopt;
    if (!std::is_sorted(kinds.begin(), kinds.end(), std::greater<>())) return std::nullopt;
    const Bases& bases = getTables().bases[getCombinationKey(table, kinds)];
    if (!bases.byPair) return std::nullopt;
    Enumeration enumeration{.table = table,
                            .flipped = flipped,
                            .count = static_cast<int>(kinds.size()),
                            .bases = bases.byPair,
                            .total = bases.total};
    std::copy(kinds.begin(), kinds.end(), enumeration.kinds.begin());
    return enumeration;
}

std::optional<std::uint64_t> enumerate(const Enumeration& enumeration, Square first,
                                       std::span<const Square> men, Square second) {
    const EnumerationTables& tables = getTables();
    const int flip = enumeration.flipped ? 56 : 0;
    first = Square(first ^ flip);
    second = Square(second ^ flip);
    const int pair = tables.kingPairs[static_cast<int>(enumeration.table)][first][second];
    if (pair == KING_PAIR_NONE) return std::nullopt;

    const std::span kinds = std::span(enumeration.kinds).first(enumeration.count);
    std::array<int, MAX_ENUMERATED_MEN> ordinals{};
    for (std::size_t i = 0; i < kinds.size(); i++) {
        ordinals[i] = Numbering{tables, kinds[i], first, second}.getOrdinal(Square(men[i] ^ flip));
        if (ordinals[i] == NO_ORDINAL) return std::nullopt;
    }
    std::uint64_t offset = 0;
    visitRunsBySignificance(kinds, [&](std::size_t start, std::size_t end) {
        const Numbering numbering{tables, kinds[start], first, second};
        std::sort(ordinals.begin() + start, ordinals.begin() + end);
        std::uint64_t digit = 0;
        for (std::size_t i = start; i < end; i++)
            digit += getBinomial(ordinals[i], static_cast<int>(i - start + 1));
        offset = offset * getBinomial(numbering.getFreeCount(), static_cast<int>(end - start)) + digit;
    });
    return enumeration.bases[pair] + offset;
}

}  // namespace ostrelin
