// Random damage to text, for tests that feed the programs input they must survive.
#pragma once

#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace ostrelin {

// Picks and edits with one seeded generator, so that a failure repeats.
class Mutator {
public:
    explicit Mutator(unsigned seed) : random(seed) {}

    std::size_t below(std::size_t count) { return count == 0 ? 0 : random() % count; }

    template <typename List>
    auto pick(const List& list) {
        return list[below(std::size(list))];
    }

    // One to five edits: bytes changed, inserted or cut, a piece of the text repeated, or a piece
    // from `vocabulary` put in.
    std::string mutate(std::string text, const std::vector<std::string_view>& vocabulary) {
        for (std::size_t edits = 1 + below(5); edits > 0; --edits) {
            const std::size_t at = below(text.size() + 1);
            switch (below(7)) {
                case 0: text.erase(at, 1 + below(12)); break;
                case 1: text.insert(at, " " + std::string(pick(vocabulary)) + " "); break;
                case 2: text.insert(at, pick(vocabulary)); break;
                case 3:
                    if (at < text.size()) text[at] = static_cast<char>(random());
                    break;
                case 4: text.insert(at, text.substr(below(text.size() + 1), below(40))); break;
                case 5: text.insert(at, std::string(1 + below(300), pick(std::string_view("({)}9 ")))); break;
                default: text.resize(at); break;
            }
        }
        return text;
    }

private:
    std::mt19937 random;
};

// Pieces of game text, broken or whole, for damaging PGN files.
inline const std::vector<std::string_view> pgnDamage = {
    "{",
    "}",
    "(",
    ")",
    "()",
    "(( ))",
    ";",
    "$",
    "$1",
    "$99999999999",
    "!?",
    "!",
    "?",
    "1.",
    "1...",
    "1-0",
    "*",
    "O-O",
    "O-O-O",
    "O-",
    "e8=Q",
    "a1=R",
    "bxa8=B",
    "exd6",
    "i9",
    "z0",
    "Nj9",
    "Ki0",
    "Bxi1",
    "N1d7",
    "Ng1f3",
    "Qxf7#",
    "[",
    "]",
    "\"",
    "[FEN \"",
    "[#99",
    "\n\n",
    "\r\n\r\n",
    "\xff",
    "%s%n",
    "9999999999999999999999",
    "[SetUp \"1\"]",
    "[FEN \"8/8/8/8/8/8/8/8 w - - 0 1\"]",
    std::string_view("\0", 1),
};

}  // namespace ostrelin
