/*
 * Turns lists of class names into descriptors and maps the men on the board to a class id. A
 * name's place in the main list is its id, and the other lists add flags and entry counts to it by
 * name. For lookups, a name is parsed into ten counts, which select a path through a tree of small
 * nodes kept in one array, ending at a slot with the id. The tree has to be built with
 * initTableIdTree before enterTableIdInTree can store classes in it; lookups before that find
 * nothing. The descriptors do not depend on the tree and are made on first use.
 */
#include "tablebase/classes.h"

#include <algorithm>
#include <span>

#include "tablebase/table_index.h"

namespace ostrelin {
namespace {

// A side whose last indices all belong to positions that cannot occur, so that its table ends early.
struct ShortTable {
    // Name and side together are the key: a class may have a row for one side, for both or for
    // neither.
    std::string_view name;
    Color side;
    // Used in place of what getIndexRange gives, and so also the number from which
    // getNumberOfParts works out the parts of this side.
    std::uint64_t entries;
};

// clang-format off
constexpr std::array<std::string_view, TABLEBASE_CLASS_COUNT> classNames = {
    "kk",
    // 1-5: three men
    "kpk", "knk", "kbk", "krk", "kqk",
    // 6-20: four men, one against one
    "kpkp", "knkp", "knkn", "kbkp", "kbkn", "kbkb", "krkp", "krkn", "krkb", "krkr", "kqkp", "kqkn", "kqkb",
    "kqkr", "kqkq",
    // 21-35: four men, two against none
    "kppk", "knpk", "knnk", "kbpk", "kbnk", "kbbk", "krpk", "krnk", "krbk", "krrk", "kqpk", "kqnk", "kqbk",
    "kqrk", "kqqk",
    // 36-110: five men, two against one
    "kppkp", "kppkn", "kppkb", "kppkr", "kppkq", "knpkp", "knpkn", "knpkb", "knpkr", "knpkq", "knnkp",
    "knnkn", "knnkb", "knnkr", "knnkq", "kbpkp", "kbpkn", "kbpkb", "kbpkr", "kbpkq", "kbnkp", "kbnkn",
    "kbnkb", "kbnkr", "kbnkq", "kbbkp", "kbbkn", "kbbkb", "kbbkr", "kbbkq", "krpkp", "krpkn", "krpkb",
    "krpkr", "krpkq", "krnkp", "krnkn", "krnkb", "krnkr", "krnkq", "krbkp", "krbkn", "krbkb", "krbkr",
    "krbkq", "krrkp", "krrkn", "krrkb", "krrkr", "krrkq", "kqpkp", "kqpkn", "kqpkb", "kqpkr", "kqpkq",
    "kqnkp", "kqnkn", "kqnkb", "kqnkr", "kqnkq", "kqbkp", "kqbkn", "kqbkb", "kqbkr", "kqbkq", "kqrkp",
    "kqrkn", "kqrkb", "kqrkr", "kqrkq", "kqqkp", "kqqkn", "kqqkb", "kqqkr", "kqqkq",
    // 111-145: five men, three against none
    "kpppk", "knppk", "knnpk", "knnnk", "kbppk", "kbnpk", "kbnnk", "kbbpk", "kbbnk", "kbbbk", "krppk",
    "krnpk", "krnnk", "krbpk", "krbnk", "krbbk", "krrpk", "krrnk", "krrbk", "krrrk", "kqppk", "kqnpk",
    "kqnnk", "kqbpk", "kqbnk", "kqbbk", "kqrpk", "kqrnk", "kqrbk", "kqrrk", "kqqpk", "kqqnk", "kqqbk",
    "kqqrk", "kqqqk",
    // 146-200: six men, two against two, no pawns
    "knnknn", "kbnknn", "kbbknn", "kbbkbn", "kbbkbb", "krnknn", "krnkbb", "krbknn", "krbkbb", "krrknn",
    "krrkbn", "krrkbb", "krrkrn", "krrkrb", "krrkrr", "kqnknn", "kqnkbb", "kqnkrr", "kqbknn", "kqbkbb",
    "kqbkrr", "kqrknn", "kqrkbb", "kqrkrr", "kqqknn", "kqqkbn", "kqqkbb", "kqqkrn", "kqqkrb", "kqqkrr",
    "kqqkqn", "kqqkqb", "kqqkqr", "kqqkqq", "kbnkbn", "krnkrn", "krbkrb", "kqnkqn", "kqbkqb", "kqrkqr",
    "krnkbn", "krbkbn", "krbkrn", "kqnkbn", "kqnkrn", "kqnkrb", "kqbkbn", "kqbkrn", "kqbkrb", "kqbkqn",
    "kqrkbn", "kqrkrn", "kqrkrb", "kqrkqn", "kqrkqb",
    // 201-265: six men, two against two, with pawns
    "kppkpp", "knpkpp", "knpknp", "knnkpp", "knnknp", "kbpkpp", "kbpknp", "kbpknn", "kbpkbp", "kbnkpp",
    "kbnknp", "kbnkbp", "kbbkpp", "kbbknp", "kbbkbp", "krpkpp", "krpknp", "krpknn", "krpkbp", "krpkbn",
    "krpkbb", "krpkrp", "krnkpp", "krnknp", "krnkbp", "krnkrp", "krbkpp", "krbknp", "krbkbp", "krbkrp",
    "krrkpp", "krrknp", "krrkbp", "krrkrp", "kqpkpp", "kqpknp", "kqpknn", "kqpkbp", "kqpkbn", "kqpkbb",
    "kqpkrp", "kqpkrn", "kqpkrb", "kqpkrr", "kqpkqp", "kqnkpp", "kqnknp", "kqnkbp", "kqnkrp", "kqnkqp",
    "kqbkpp", "kqbknp", "kqbkbp", "kqbkrp", "kqbkqp", "kqrkpp", "kqrknp", "kqrkbp", "kqrkrp", "kqrkqp",
    "kqqkpp", "kqqknp", "kqqkbp", "kqqkrp", "kqqkqp",
    // 266-345: six men, three against one, no pawns
    "knnnkn", "kbnnkn", "kbbnkn", "kbbbkn", "krnnkn", "krbbkn", "krrnkn", "krrbkn", "krrrkn", "kqnnkn",
    "kqbbkn", "kqrrkn", "kqqnkn", "kqqbkn", "kqqrkn", "kqqqkn", "knnnkb", "kbnnkb", "kbbnkb", "kbbbkb",
    "krnnkb", "krbbkb", "krrnkb", "krrbkb", "krrrkb", "kqnnkb", "kqbbkb", "kqrrkb", "kqqnkb", "kqqbkb",
    "kqqrkb", "kqqqkb", "knnnkr", "kbnnkr", "kbbnkr", "kbbbkr", "krnnkr", "krbbkr", "krrnkr", "krrbkr",
    "krrrkr", "kqnnkr", "kqbbkr", "kqrrkr", "kqqnkr", "kqqbkr", "kqqrkr", "kqqqkr", "knnnkq", "kbnnkq",
    "kbbnkq", "kbbbkq", "krnnkq", "krbbkq", "krrnkq", "krrbkq", "krrrkq", "kqnnkq", "kqbbkq", "kqrrkq",
    "kqqnkq", "kqqbkq", "kqqrkq", "kqqqkq", "krbnkn", "kqbnkn", "kqrnkn", "kqrbkn", "krbnkb", "kqbnkb",
    "kqrnkb", "kqrbkb", "krbnkr", "kqbnkr", "kqrnkr", "kqrbkr", "krbnkq", "kqbnkq", "kqrnkq", "kqrbkq",
    // 346-440: six men, three against one, with pawns
    "kpppkp", "knppkp", "knnpkp", "knnnkp", "kbppkp", "kbnpkp", "kbnnkp", "kbbpkp", "kbbnkp", "kbbbkp",
    "krppkp", "krnpkp", "krnnkp", "krbpkp", "krbnkp", "krbbkp", "krrpkp", "krrnkp", "krrbkp", "krrrkp",
    "kqppkp", "kqnpkp", "kqnnkp", "kqbpkp", "kqbnkp", "kqbbkp", "kqrpkp", "kqrnkp", "kqrbkp", "kqrrkp",
    "kqqpkp", "kqqnkp", "kqqbkp", "kqqrkp", "kqqqkp", "kpppkn", "knppkn", "knnpkn", "kbppkn", "kbnpkn",
    "kbbpkn", "krppkn", "krnpkn", "krbpkn", "krrpkn", "kqppkn", "kqnpkn", "kqbpkn", "kqrpkn", "kqqpkn",
    "kpppkb", "knppkb", "knnpkb", "kbppkb", "kbnpkb", "kbbpkb", "krppkb", "krnpkb", "krbpkb", "krrpkb",
    "kqppkb", "kqnpkb", "kqbpkb", "kqrpkb", "kqqpkb", "kpppkr", "knppkr", "knnpkr", "kbppkr", "kbnpkr",
    "kbbpkr", "krppkr", "krnpkr", "krbpkr", "krrpkr", "kqppkr", "kqnpkr", "kqbpkr", "kqrpkr", "kqqpkr",
    "kpppkq", "knppkq", "knnpkq", "kbppkq", "kbnpkq", "kbbpkq", "krppkq", "krnpkq", "krbpkq", "krrpkq",
    "kqppkq", "kqnpkq", "kqbpkq", "kqrpkq", "kqqpkq",
};

// In each of these both sides have the same men, so exchanging the sides leads to the same leaf of
// the tree. The flag makes enterTableIdInTree store such a class once. In this list and the next
// two, the declared size has to follow the number of names: too small does not compile, while too
// large adds empty names that match no class.
constexpr std::array<std::string_view, 19> symmetricClasses = {
    "knkn", "kbkb", "krkr", "kqkq", "knnknn", "kbbkbb", "krrkrr", "kqqkqq", "kbnkbn", "krnkrn", "krbkrb",
    "kqnkqn", "kqbkqb", "kqrkqr", "kppkpp", "knpknp", "kbpkbp", "krpkrp", "kqpkqp",
};

// Entries of these classes take two bytes, so a part of a split table holds half as many of them.
// The list is independent of the split one: "krnknn" is only here, "krnkbn" is in both, and
// "krbkbn" is only in the other.
constexpr std::array<std::string_view, 64> sixteenBitClasses = {
    "krnknn", "krnkbb", "krbknn", "kqnkrr", "krnkbn", "kppkpp", "knpkpp", "knnkpp", "knnknp", "kbpkpp",
    "kbpknp", "kbpknn", "kbnkpp", "kbnknp", "kbbknp", "krpkpp", "krpknp", "krpknn", "krpkbp", "krpkbn",
    "krpkbb", "krnkpp", "krnknp", "krnkbp", "krbkpp", "krbknp", "krrkpp", "krrknp", "kqpkpp", "kqpkrb",
    "kqpkrr", "kqpkqp", "kqnkpp", "kqnkqp", "kqbkqp", "kqrkqp", "kpppkp", "knppkp", "kbppkp", "kbnpkp",
    "kbbpkp", "krppkp", "krnpkp", "krbpkp", "krrpkp", "kqppkp", "kqnpkp", "kqbpkp", "kbppkr", "kbnpkr",
    "kbbpkr", "kpppkq", "knppkq", "kbppkq", "kbnpkq", "kbbpkq", "krppkq", "krnpkq", "krbpkq", "krrpkq",
    "kqppkq", "kqnpkq", "kqbpkq", "kqrpkq",
};

// Tables of these classes are spread over several parts, and the flag changes how a block number
// is read: its upper bits then select the part. A class missing here counts as one part whatever
// its size, so adding or removing a name must go together with the way its files are divided.
constexpr std::array<std::string_view, 153> splitClasses = {
    "krnkbn", "krbkbn", "kqnkrn", "kqnkrb", "kqbkrn", "kqbkrb", "knpkpp", "knpknp", "knnknp", "kbpkpp",
    "kbpknp", "kbpknn", "kbpkbp", "kbnkpp", "kbnknp", "kbnkbp", "kbbknp", "kbbkbp", "krpkpp", "krpknp",
    "krpknn", "krpkbp", "krpkbn", "krpkbb", "krpkrp", "krnkpp", "krnknp", "krnkbp", "krnkrp", "krbkpp",
    "krbknp", "krbkbp", "krbkrp", "krrknp", "krrkbp", "krrkrp", "kqpkpp", "kqpknp", "kqpknn", "kqpkbp",
    "kqpkbn", "kqpkbb", "kqpkrp", "kqpkrn", "kqpkrb", "kqpkrr", "kqpkqp", "kqnkpp", "kqnknp", "kqnkbp",
    "kqnkrp", "kqnkqp", "kqbkpp", "kqbknp", "kqbkbp", "kqbkrp", "kqbkqp", "kqrkpp", "kqrknp", "kqrkbp",
    "kqrkrp", "kqrkqp", "kqqknp", "kqqkbp", "kqqkrp", "kqqkqp", "kqbnkq", "knppkp", "knnpkp", "kbppkp",
    "kbnpkp", "kbnnkp", "kbbpkp", "kbbnkp", "krppkp", "krnpkp", "krnnkp", "krbpkp", "krbnkp", "krbbkp",
    "krrpkp", "krrnkp", "krrbkp", "kqppkp", "kqnpkp", "kqnnkp", "kqbpkp", "kqbnkp", "kqbbkp", "kqrpkp",
    "kqrnkp", "kqrbkp", "kqrrkp", "kqqpkp", "kqqnkp", "kqqbkp", "kqqrkp", "knppkn", "knnpkn", "kbppkn",
    "kbnpkn", "kbbpkn", "krppkn", "krnpkn", "krbpkn", "krrpkn", "kqppkn", "kqnpkn", "kqbpkn", "kqrpkn",
    "kqqpkn", "knppkb", "knnpkb", "kbppkb", "kbnpkb", "kbbpkb", "krppkb", "krnpkb", "krbpkb", "krrpkb",
    "kqppkb", "kqnpkb", "kqbpkb", "kqrpkb", "kqqpkb", "knppkr", "knnpkr", "kbppkr", "kbnpkr", "kbbpkr",
    "krppkr", "krnpkr", "krbpkr", "krrpkr", "kqppkr", "kqnpkr", "kqbpkr", "kqrpkr", "kqqpkr", "knppkq",
    "knnpkq", "kbppkq", "kbnpkq", "kbbpkq", "krppkq", "krnpkq", "krbpkq", "krrpkq", "kqppkq", "kqnpkq",
    "kqbpkq", "kqrpkq", "kqqpkq",
};

// Rows are found by name and side, so their order is free, and the first match counts. "krk" has a
// row for WHITE only, with 27030 entries, so its BLACK side takes the full index range. "kbnkbn"
// has a row for each side, since a symmetric class still gets two separate entry counts. A
// misspelt name is not reported: its row is never matched and the class falls back to the full
// range.
constexpr std::array<ShortTable, 177> shortTables = {{
    {"krk", WHITE, 27030}, {"kqk", WHITE, 25629}, {"krkp", WHITE, 5072736}, {"kqkp", WHITE, 4810080},
    {"kbnk", WHITE, 1550620}, {"krpk", WHITE, 4779530}, {"krrk", WHITE, 777300}, {"kqpk", WHITE, 4533490},
    {"kqrk", WHITE, 1500276}, {"kqqk", WHITE, 698739}, {"kppkp", WHITE, 84219361},
    {"kppkr", BLACK, 119209296}, {"kppkq", BLACK, 113036880}, {"kbnkp", WHITE, 290989584},
    {"kbnkn", WHITE, 93037200}, {"kbnkb", WHITE, 93037200}, {"kbnkr", WHITE, 93037200},
    {"kbnkq", WHITE, 93037200}, {"krpkp", WHITE, 226121876}, {"krrkp", WHITE, 145901232},
    {"kqpkp", WHITE, 214481388}, {"kqrkp", WHITE, 281568240}, {"kqrkn", WHITE, 90038460},
    {"kqrkb", WHITE, 90038460}, {"kqrkr", WHITE, 90038460}, {"kqrkq", WHITE, 90038460},
    {"kqqkp", WHITE, 131170128}, {"kbnpk", WHITE, 274352939}, {"kbnnk", WHITE, 43406294},
    {"kbbnk", WHITE, 44983618}, {"krppk", WHITE, 105758666}, {"krnnk", WHITE, 43056198},
    {"krbnk", WHITE, 90787358}, {"krbbk", WHITE, 46242089}, {"krrpk", WHITE, 137491197},
    {"krrrk", WHITE, 14644690}, {"kqppk", WHITE, 100347220}, {"kqnnk", WHITE, 40873646},
    {"kqbnk", WHITE, 86166717}, {"kqbbk", WHITE, 43879679}, {"kqrpk", WHITE, 265421907},
    {"kqrnk", WHITE, 85470603}, {"kqrbk", WHITE, 88557959}, {"kqrrk", WHITE, 43157690},
    {"kqqpk", WHITE, 123688859}, {"kqqrk", WHITE, 40916820}, {"kqqqk", WHITE, 12479974},
    {"kbnknn", WHITE, 2744597400}, {"kbbkbn", BLACK, 2744597400}, {"krrkbn", BLACK, 2744597400},
    {"kqrknn", WHITE, 2656134570}, {"kqrkbb", WHITE, 2656134570}, {"kqrkrr", WHITE, 2656134570},
    {"kqqkbn", BLACK, 2744597400}, {"kqqkqr", BLACK, 2656134570}, {"kbnkbn", WHITE, 5489194800},
    {"kbnkbn", BLACK, 5489194800}, {"kqrkqr", WHITE, 5312269140}, {"kqrkqr", BLACK, 5312269140},
    {"krnkbn", BLACK, 5489194800}, {"krbkbn", BLACK, 5489194800}, {"kqnkbn", BLACK, 5489194800},
    {"kqbkbn", BLACK, 5489194800}, {"kqrkbn", WHITE, 5312269140}, {"kqrkbn", BLACK, 5489194800},
    {"kqrkrn", WHITE, 5312269140}, {"kqrkrb", WHITE, 5312269140}, {"kqrkqn", WHITE, 5312269140},
    {"kqrkqb", WHITE, 5312269140}, {"kppkpp", WHITE, 1917741812}, {"kppkpp", BLACK, 1917741812},
    {"kbnkpp", WHITE, 6838255224}, {"kbnknp", WHITE, 17168385456}, {"kbnkbp", WHITE, 17168385456},
    {"krpkpp", WHITE, 5231873656}, {"krpkbn", BLACK, 17168385456}, {"krnkrp", BLACK, 16919868906},
    {"krbkrp", BLACK, 16919868906}, {"krrkpp", WHITE, 3428678952}, {"krrkrp", BLACK, 8459934426},
    {"kqpkpp", WHITE, 4962533664}, {"kqpkbn", BLACK, 17168385456}, {"kqnkrp", BLACK, 16919868906},
    {"kqnkqp", BLACK, 16048887306}, {"kqbkrp", BLACK, 16919868906}, {"kqbkqp", BLACK, 16048887306},
    {"kqrkpp", WHITE, 6616853640}, {"kqrknp", WHITE, 16612871664}, {"kqrkbp", WHITE, 16612871664},
    {"kqrkrp", WHITE, 16612871664}, {"kqrkrp", BLACK, 16919868906}, {"kqrkqp", WHITE, 16612871664},
    {"kqrkqp", BLACK, 16048887306}, {"kqqkpp", WHITE, 3082498008}, {"kqqkrp", BLACK, 8459934426},
    {"kqqkqp", BLACK, 8024443626}, {"kbnnkn", WHITE, 2560971346}, {"kbbnkn", WHITE, 2654033462},
    {"krnnkn", WHITE, 2540315682}, {"krbbkn", WHITE, 2728283251}, {"kqnnkn", WHITE, 2411545114},
    {"kqbbkn", WHITE, 2588901061}, {"kqrrkn", WHITE, 2547484064}, {"kqqrkn", WHITE, 2415271436},
    {"kbnnkb", WHITE, 2560971346}, {"kbbnkb", WHITE, 2654033462}, {"krnnkb", WHITE, 2540315682},
    {"krbbkb", WHITE, 2728283251}, {"kqnnkb", WHITE, 2411545114}, {"kqbbkb", WHITE, 2588901061},
    {"kqrrkb", WHITE, 2547484064}, {"kqqrkb", WHITE, 2415271436}, {"kbnnkr", WHITE, 2560971346},
    {"kbbnkr", WHITE, 2654033462}, {"krnnkr", WHITE, 2540315682}, {"krbbkr", WHITE, 2728283251},
    {"kqnnkr", WHITE, 2411545114}, {"kqbbkr", WHITE, 2588901061}, {"kqrrkr", WHITE, 2547484064},
    {"kqqrkr", WHITE, 2415271436}, {"kbnnkq", WHITE, 2560971346}, {"kbbnkq", WHITE, 2654033462},
    {"krnnkq", WHITE, 2540315682}, {"krbbkq", WHITE, 2728283251}, {"kqnnkq", WHITE, 2411545114},
    {"kqbbkq", WHITE, 2588901061}, {"kqrrkq", WHITE, 2547484064}, {"kqqrkq", WHITE, 2415271436},
    {"krbnkn", WHITE, 5356454122}, {"kqbnkn", WHITE, 5083836303}, {"kqrnkn", WHITE, 5042765577},
    {"kqrbkn", WHITE, 5224919581}, {"krbnkb", WHITE, 5356454122}, {"kqbnkb", WHITE, 5083836303},
    {"kqrnkb", WHITE, 5042765577}, {"kqrbkb", WHITE, 5224919581}, {"krbnkr", WHITE, 5356454122},
    {"kqbnkr", WHITE, 5083836303}, {"kqrnkr", WHITE, 5042765577}, {"kqrbkr", WHITE, 5224919581},
    {"krbnkq", WHITE, 5356454122}, {"kqbnkq", WHITE, 5083836303}, {"kqrnkq", WHITE, 5042765577},
    {"kqrbkq", WHITE, 5224919581}, {"kpppkp", WHITE, 1196695343}, {"knppkp", WHITE, 4796630713},
    {"kbppkp", WHITE, 4969303175}, {"kbnpkp", WHITE, 12979462304}, {"kbnnkp", WHITE, 8146120416},
    {"kbbnkp", WHITE, 8441899104}, {"krppkp", WHITE, 4929998839}, {"krnnkp", WHITE, 8079921360},
    {"krbnkp", WHITE, 17036639904}, {"krbbkp", WHITE, 8677177872}, {"krrpkp", WHITE, 6504899238},
    {"krrrkp", WHITE, 2749283520}, {"kqppkp", WHITE, 4677701571}, {"kqnnkp", WHITE, 7670559696},
    {"kqbnkp", WHITE, 16170070752}, {"kqbbkp", WHITE, 8234170512}, {"kqrpkp", WHITE, 12557225406},
    {"kqrnkp", WHITE, 16038464256}, {"kqrbkp", WHITE, 16617170832}, {"kqrrkp", WHITE, 8101097520},
    {"kqqpkp", WHITE, 5851888362}, {"kqqrkp", WHITE, 7680886080}, {"kqqqkp", WHITE, 2343300048},
    {"kbnpkn", WHITE, 16186823401}, {"kqrpkn", WHITE, 15660230819}, {"kbnpkb", WHITE, 16186823401},
    {"kqrpkb", WHITE, 15660230819}, {"kpppkr", BLACK, 1827875872}, {"kbnpkr", WHITE, 16186823401},
    {"kqrpkr", WHITE, 15660230819}, {"kpppkq", BLACK, 1733232160}, {"kbnpkq", WHITE, 16186823401},
    {"kqrpkq", WHITE, 15660230819},
}};
// clang-format on

template <std::size_t size>
bool isListed(const std::array<std::string_view, size>& list, std::string_view name) {
    // A plain search from front to back is enough, as the lists are only walked while the
    // descriptors are built, once in a run.
    return std::find(list.begin(), list.end(), name) != list.end();
}

std::uint64_t getEntryCount(int id, Color side) {
    // `id` must be a valid class number; it is used as an index without a check.
    const std::string_view name = classNames[id];
    for (const ShortTable& table : shortTables)
        if (table.name == name && table.side == side) return table.entries;
    return getIndexRange(id, side);
}

std::array<TablebaseDescriptor, TABLEBASE_CLASS_COUNT> buildDescriptors() {
    std::array<TablebaseDescriptor, TABLEBASE_CLASS_COUNT> descriptors;
    // The class of bare kings is set apart: it gets no entry counts, and getIndexRange is not
    // asked about it. Its id 0 is also what lookupTableId answers when it finds no class.
    descriptors[0] = {.id = 0, .flags = TABLEBASE_SYMMETRIC, .name = classNames[0]};
    // The id is the name's position in classNames. A name put in the middle would renumber all
    // that follow, while the flags and entry counts, being matched by name, would still reach the
    // right classes.
    for (int id = 1; id < TABLEBASE_CLASS_COUNT; id++) {
        const std::string_view name = classNames[id];
        descriptors[id] = {
            .id = id,
            .flags =
                static_cast<TablebaseFlags>((isListed(symmetricClasses, name) ? TABLEBASE_SYMMETRIC : 0) |
                                            (isListed(sixteenBitClasses, name) ? TABLEBASE_16BIT : 0) |
                                            (isListed(splitClasses, name) ? TABLEBASE_SPLIT : 0)),
            .name = name,
            .entries = {getEntryCount(id, WHITE), getEntryCount(id, BLACK)},
        };
    }
    return descriptors;
}

// ---- The tree ----

// Each node is its largest count m followed by m + 1 slots, indexed by the next count; a slot holds the
// offset of the child node, or at the last level a signed class id. There is one root for every number
// of white pawns, so that a count can never lead past the end of a node.
constexpr int TREE_LEVELS_BELOW_ROOTS = 9;

// Counts the cells of a node and of everything below it, and has to follow the same recursion as
// newTableIdTreeNode. With a largest count of 1 and one level below, the node takes 3 cells, its
// child for count 0 takes 3 and its child for count 1 takes 2, so the result is 8. With no level
// below, the slots hold ids and nothing is added for children.
constexpr int getTreeNodeSize(int maxCount, int levels) {
    int size = 1 + maxCount + 1;
    for (int count = 0; levels > 0 && count <= maxCount; count++)
        size += getTreeNodeSize(maxCount - count, levels - 1);
    return size;
}

// Runs at compile time to size the node array exactly. The first of the ten counts selects a root
// and the root itself is indexed by the second, so eight more levels lie below it. The loop has to
// match the one in initTableIdTree, or building the tree would overrun the array or leave cells
// idle.
constexpr int getTreeSize() {
    int size = 0;
    for (int pawns = 0; pawns <= MAX_TABLE_MEN; pawns++)
        size += getTreeNodeSize(MAX_TABLE_MEN - pawns, TREE_LEVELS_BELOW_ROOTS - 1);
    return size;
}

struct TableIdTree {
    // Inner slots and ids share one integer type; only the level tells them apart. The zeros
    // matter, because a leaf that no class has claimed must read as 0, the answer for no class.
    std::array<std::int32_t, getTreeSize()> nodes{};
    // The offset of the next free cell. It only grows, and a value other than 0 also tells that
    // the tree has been built.
    int used = 0;
    // Offsets into `nodes`, indexed by the first count.
    std::array<int, MAX_TABLE_MEN + 1> roots{};
};

TableIdTree tableIdTree;

// Returns an offset and not a pointer, the form in which the parent's slot stores it. Each child
// may hold only what its parent's count leaves over, so the ten counts along a path never add up
// to more than MAX_TABLE_MEN.
int newTableIdTreeNode(int maxCount, int levels) {
    const int node = tableIdTree.used;
    // The node's cells have to be reserved before the recursion, since the children take theirs
    // from the same counter and would otherwise overlap it.
    tableIdTree.used += 1 + maxCount + 1;
    tableIdTree.nodes[node] = maxCount;
    for (int count = 0; levels > 0 && count <= maxCount; count++)
        tableIdTree.nodes[node + 1 + count] = newTableIdTreeNode(maxCount - count, levels - 1);
    return node;
}

// The leaf slot of the material; nothing when some count is out of reach.
std::int32_t* findLeaf(const MaterialCounts& counts) {
    // The first count has no node to limit it, so it is checked here against the size of `roots`.
    // An unbuilt tree is caught as well, as its roots would all point to cell 0.
    if (tableIdTree.used == 0 || counts[0] < 0 || counts[0] > MAX_TABLE_MEN) return nullptr;
    int node = tableIdTree.roots[counts[0]];
    for (std::size_t level = 1; level < counts.size(); level++) {
        const int count = counts[level];
        // The node's first cell says how many men are still allowed, so this one test rejects both
        // a single count that is too large and a total that is. For one white rook, the path takes
        // slot 0 twice, then slot 1, then slot 0 six times, and from the rook on each node allows
        // one man less.
        if (count < 0 || count > tableIdTree.nodes[node]) return nullptr;
        std::int32_t& slot = tableIdTree.nodes[node + 1 + count];
        // At the last count the slot is the leaf itself and must not be followed: its content is
        // an id, possibly negative, and not an offset.
        if (level + 1 == counts.size()) return &slot;
        node = slot;
    }
    return nullptr;
}

// Counts the men of one side up to the next 'k' and returns where that 'k' (or the end) is.
std::size_t countPieceLetters(std::span<int, 5> counts, std::string_view text, std::size_t from) {
    // Earlier contents are cleared, so the caller gets the counts of this side alone.
    std::fill(counts.begin(), counts.end(), 0);
    std::size_t position = from;
    // Each letter without a case of its own counts as a pawn, 'p' among them, so a wrong letter in
    // a name goes unnoticed. The bound is tested first, which also covers a start beyond the end:
    // nothing is read and the counts stay zero.
    for (; position < text.size() && text[position] != 'k'; position++) {
        switch (text[position]) {
            case 'n': counts[1]++; break;
            case 'b': counts[2]++; break;
            case 'r': counts[3]++; break;
            case 'q': counts[4]++; break;
            default: counts[0]++; break;
        }
    }
    return position;
}

}  // namespace

// The static table is built by the first call, and the language makes other threads wait until it
// is complete. The references stay valid for the rest of the run. `id` is not checked and must lie
// between 0 and TABLEBASE_CLASS_COUNT - 1.
const TablebaseDescriptor& getTablebaseDescriptor(int id) {
    static const std::array<TablebaseDescriptor, TABLEBASE_CLASS_COUNT> descriptors = buildDescriptors();
    return descriptors[id];
}

std::string_view getTablebaseClassName(int id) {
    return classNames[id];
}

// A part holds 2^31 bytes, hence 2^30 entries of two bytes or 2^31 of one. The white side of
// "kbnknp" has 17168385456 entries of two bytes: shifted by 30 that gives 15, so there are 16
// parts. "kbnkbp" has as many entries of one byte: shifted by 31 that gives 7, so there are 8. The
// block cache divides block numbers at the same size, and the two must agree.
int getNumberOfParts(const TablebaseDescriptor& descriptor, Color side) {
    if (!hasFlag(descriptor, TABLEBASE_SPLIT)) return 1;
    const int shift = hasFlag(descriptor, TABLEBASE_16BIT) ? 30 : 31;
    return static_cast<int>(descriptor.entries[side] >> shift) + 1;
}

void initTableIdTree() {
    // A second call leaves the tree and the ids stored in it as they are; building again would run
    // past the end of the array.
    if (tableIdTree.used != 0) return;
    for (int pawns = 0; pawns <= MAX_TABLE_MEN; pawns++)
        tableIdTree.roots[pawns] = newTableIdTreeNode(MAX_TABLE_MEN - pawns, TREE_LEVELS_BELOW_ROOTS - 1);
}

// A positive id means that the men stand as in the class name, a negative one that the two sides
// are exchanged. 0 covers an unclaimed leaf, counts out of reach and a tree not yet built, so the
// caller cannot tell these apart.
int lookupTableId(const MaterialCounts& counts) {
    const std::int32_t* leaf = findLeaf(counts);
    return leaf ? *leaf : 0;
}

// Replaces whatever id the leaf held. False means that the counts lead to no leaf or that the tree
// has not been built, and then nothing has changed.
bool storeTableId(int signedId, const MaterialCounts& counts) {
    std::int32_t* leaf = findLeaf(counts);
    if (!leaf) return false;
    *leaf = signedId;
    return true;
}

MaterialCounts parseTableName(std::string_view name) {
    MaterialCounts counts{};
    // A view onto `counts`, so that filling its two halves fills the result. Each half runs pawns,
    // knights, bishops, rooks, queens.
    const std::span<int, 10> all(counts);
    // Counting starts at 1 to skip the first king. In "kqrkbn" it sets counts[4] and counts[3] to
    // 1 and stops at index 3, the second king; the next call starts at 4 and sets counts[7] and
    // counts[6].
    const std::size_t secondKing = countPieceLetters(all.first<5>(), name, 1);
    countPieceLetters(all.last<5>(), name, secondKing + 1);
    return counts;
}

// Makes a class reachable from both colourings of its men. "krk" has id 4: its own counts lead to
// 4, and the same rook on the other side leads to -4.
bool enterTableIdInTree(const TablebaseDescriptor& descriptor) {
    const MaterialCounts counts = parseTableName(descriptor.name);
    if (!storeTableId(descriptor.id, counts)) return false;
    // For a symmetric class the exchanged counts are the same ones, so going on would overwrite
    // the positive id with the negative.
    if (hasFlag(descriptor, TABLEBASE_SYMMETRIC)) return true;
    MaterialCounts exchanged;
    // The second half moves to the front and the first behind it, the order within each half
    // unchanged.
    std::copy(counts.begin() + 5, counts.end(), exchanged.begin());
    std::copy(counts.begin(), counts.begin() + 5, exchanged.begin() + 5);
    return storeTableId(-descriptor.id, exchanged);
}

}  // namespace ostrelin
