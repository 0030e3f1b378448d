/*
 * Cuts views without copying, edits strings in place and formats by measuring first, relying on
 * how string positions behave at npos and at the end of a text.
 */
#include "support/text.h"

#include <algorithm>
#include <climits>
#include <cstdio>

namespace ostrelin {

std::string_view skipCharacters(std::string_view text, std::string_view set) {
    // When the whole text belongs to `set` the search gives npos; the minimum turns that into an
    // empty rest, where substr would throw.
    return text.substr(std::min(text.find_first_not_of(set), text.size()));
}

std::string_view trimString(std::string_view text) {
    text = skipCharacters(text, WHITE_SPACE);
    // For an empty text npos + 1 wraps to 0, so the result is empty as well.
    return text.substr(0, text.find_last_not_of(WHITE_SPACE) + 1);
}

std::string copyUntil(std::string_view text, std::string_view stopSet) {
    return std::string(text.substr(0, text.find_first_of(stopSet)));
}

std::string makePrintable(std::string_view text) {
    std::string shown(text);
    for (char& character : shown)
        if ((static_cast<unsigned char>(character) < ' ' && character != '\t') || character == '\x7F')
            character = '?';
    return shown;
}

void wrapText(std::string& text, std::size_t width) {
    for (std::size_t lineStart = 0; text.size() - lineStart > width;) {
        const std::string_view rest = std::string_view(text).substr(lineStart);
        // The search includes index `width` itself: at width 5, "hello world" breaks at index 5
        // and keeps a full line of five.
        std::size_t length = rest.find_last_of(WHITE_SPACE, width);
        if (length == std::string_view::npos) length = rest.find_first_of(WHITE_SPACE);
        if (length == std::string_view::npos) return;
        text[lineStart + length] = '\n';
        lineStart += length + 1;
    }
}

int parseInteger(std::string_view text) {
    text = skipCharacters(text, WHITE_SPACE);
    const bool negative = text.starts_with('-');
    if (negative || text.starts_with('+')) text.remove_prefix(1);

    std::int64_t magnitude = 0;
    // Clamping after each digit keeps the next product far inside 64 bits, however many digits
    // follow.
    for (char digit : text.substr(0, text.find_first_not_of(DIGITS)))
        magnitude = std::min<std::int64_t>(10 * magnitude + (digit - '0'), INT_MAX);
    return static_cast<int>(negative ? -magnitude : magnitude);
}

std::string formatWithSeparators(std::uint64_t value) {
    std::string text = std::to_string(value);
    // For 1234567 the first comma goes in at 4 and the second at 1; working from the right keeps
    // the remaining positions valid.
    for (std::size_t end = text.size(); end > 3; end -= 3) text.insert(end - 3, 1, ',');
    return text;
}

std::string formatArguments(const char* format, std::va_list arguments) {
    std::va_list copy;
    // Measuring uses up an argument list, so it works on a copy and leaves the original for the
    // writing pass.
    va_copy(copy, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);

    std::string text(std::max(length, 0), '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, arguments);
    return text;
}

std::string formatText(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::string text = formatArguments(format, arguments);
    va_end(arguments);
    return text;
}

void appendFormatted(std::string& text, const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    text += formatArguments(format, arguments);
    va_end(arguments);
}

}  // namespace ostrelin
