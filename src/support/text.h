// Small text tools: trimming, wrapping, reading numbers and printf-style formatting.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>

namespace ostrelin {

constexpr std::string_view WHITE_SPACE = " \t\n\v\f\r";
constexpr std::string_view DIGITS = "0123456789";

constexpr bool charInSet(std::string_view set, char character) {
    return set.find(character) != std::string_view::npos;
}

constexpr bool isWhiteSpace(char character) {
    return charInSet(WHITE_SPACE, character);
}

// What is left of the text after its leading characters that belong to `set`.
std::string_view skipCharacters(std::string_view text, std::string_view set);

// The text without white space at either end.
std::string_view trimString(std::string_view text);

// The text up to its first character that belongs to `stopSet`.
std::string copyUntil(std::string_view text, std::string_view stopSet);

// Text read from a file, fit for the terminal and the log: each control character but the tab, byte 127
// among them, is shown as '?'.
std::string makePrintable(std::string_view text);

// Turns white space into line feeds so that only single words make lines longer than `width`.
void wrapText(std::string& text, std::size_t width);

// The decimal number at the start of the text: 0 when there is none, the nearest int when it is huge.
int parseInteger(std::string_view text);

// 1234567 gives "1,234,567".
std::string formatWithSeparators(std::uint64_t value);

[[gnu::format(printf, 1, 0)]] std::string formatArguments(const char* format, std::va_list arguments);
[[gnu::format(printf, 1, 2)]] std::string formatText(const char* format, ...);
[[gnu::format(printf, 2, 3)]] void appendFormatted(std::string& text, const char* format, ...);

}  // namespace ostrelin
