// The options that a front end may set: one table row announces and applies each.
#pragma once

#include <string>
#include <string_view>

namespace ostrelin {

// The "option" lines of the reply to "uci".
void announceOptions();

// Runs under the output mutex. An option that acts first brings a running search to its end. A spin
// option's value that is not wholly a number, and a check option's other than "true" or "false", are
// logged and change nothing.
void handleSetOption(std::string_view line);

struct OptionSetting {
    std::string name;
    std::string value;  // its first token only
};

// Both are empty unless the line has "name" and, after it, "value". The name is what stands between
// the two words less one character on either side, untrimmed.
OptionSetting splitSetOption(std::string_view line);

// value x (100 + percent) / 100, truncated towards zero.
constexpr int addPercent(int value, int percent) {
    return value * (100 + percent) / 100;
}

// The number at the start of the text, brought into [min, max]. Where 0 is out of range, 0 and anything
// that is no number give `fallback`.
int parseBoundedInt(std::string_view text, int min, int fallback, int max);

// A piece value: within 10 per cent of its default, and the default for 0 or no number.
int parseParameter(std::string_view text, int fallback);

}  // namespace ostrelin
