#include "frontend/uci/options.h"

#include <algorithm>
#include <utility>

#include "board/piece_values.h"
#include "board/position.h"
#include "evaluation/evaluation.h"
#include "frontend/uci/engine_state.h"
#include "frontend/uci/words.h"
#include "search/node.h"
#include "support/io.h"
#include "support/text.h"
#include "tablebase/cache.h"
#include "tablebase/probe.h"

namespace ostrelin {
namespace {

constexpr int minHashMegabytes = 8;
constexpr int maxThreatLimit = 1100;     // a little more than is announced
constexpr int pieceValueTolerance = 10;  // per cent either way

using ApplyOption = void (*)(std::string_view value);

struct Option {
    std::string_view name;
    std::string_view type;  // a spin option shows its default and range
    int fallback = 0, min = 0, max = 0;
    ApplyOption apply = nullptr;  // none: the option changes nothing
};

void applyHash(std::string_view value) {
    setHashtableSize(std::max(parseInteger(value), minHashMegabytes));
}

// A new list replaces the tables registered before; whether it found any is told in the log.
void applyTablebasePath(std::string_view value) {
    initializeTablebases(value);
}

// Taken as an unsigned number, so a negative one asks for more than there is.
void applyTablebaseCacheSize(std::string_view value) {
    setTablebaseCacheSize(static_cast<std::uint32_t>(parseInteger(value)));
}

// The tables of new threads are ready before the next search.
void applyNumberOfThreads(std::string_view value) {
    setNumberOfThreads(parseBoundedInt(value, 1, 1, MAX_THREADS));
    prepareSearchThreads();
}

void applyThreatLimit(std::string_view value) {
    threatLimit = parseBoundedInt(value, 1, DEFAULT_THREAT_LIMIT, maxThreatLimit);
}

// The tables built from the values are built again, and what the transposition table and the caches
// hold was judged by the old values.
template <int PieceValues::*setting>
void applyPieceValue(std::string_view text) {
    const int value = parseParameter(text, PieceValues{}.*setting);
    if (std::exchange(pieceValues.*setting, value) == value) return;
    initializeModulePosition();
    initializeModuleEvaluation();
    beginNewGame();
}

// A directory list cut short opens other tables than were asked for, so the log tells of every cut.
std::string cutToTokenLength(std::string_view text, const char* what) {
    if (text.size() > MAX_TOKEN_LENGTH)
        logDebug("### Option %s cut to %zu characters: %zu dropped.\n", what, MAX_TOKEN_LENGTH,
                 text.size() - MAX_TOKEN_LENGTH);
    return std::string(text.substr(0, MAX_TOKEN_LENGTH));
}

constexpr Option spin(std::string_view name, int fallback, int min, int max, ApplyOption apply) {
    return {name, "spin", fallback, min, max, apply};
}

template <int PieceValues::*setting>
constexpr Option pieceValue(std::string_view name) {
    constexpr int fallback = PieceValues{}.*setting;
    return spin(name, fallback, addPercent(fallback, -pieceValueTolerance),
                addPercent(fallback, +pieceValueTolerance), applyPieceValue<setting>);
}

// In the order of the announcement.
constexpr Option options[] = {
    spin("Hash", 16, minHashMegabytes, 4096, applyHash),
    {"NalimovPath", "string default <empty>", 0, 0, 0, applyTablebasePath},
    spin("NalimovCache", 4, 1, 64, applyTablebaseCacheSize),
    {"Ponder", "check default true"},
    spin("Number Of Threads", 1, 1, MAX_THREADS, applyNumberOfThreads),
    pieceValue<&PieceValues::valuePawnOpening>("Value Pawn Opening"),
    pieceValue<&PieceValues::valuePawnEndgame>("Value Pawn Endgame"),
    pieceValue<&PieceValues::valueKnightOpening>("Value Knight Opening"),
    pieceValue<&PieceValues::valueKnightEndgame>("Value Knight Endgame"),
    pieceValue<&PieceValues::valueBishopOpening>("Value Bishop Opening"),
    pieceValue<&PieceValues::valueBishopEndgame>("Value Bishop Endgame"),
    pieceValue<&PieceValues::valueRookOpening>("Value Rook Opening"),
    pieceValue<&PieceValues::valueRookEndgame>("Value Rook Endgame"),
    pieceValue<&PieceValues::valueQueenOpening>("Value Queen Opening"),
    pieceValue<&PieceValues::valueQueenEndgame>("Value Queen Endgame"),
    pieceValue<&PieceValues::valueBishopPairOpening>("Value Bishop pair Opening"),
    pieceValue<&PieceValues::valueBishopPairEndgame>("Value Bishop pair Endgame"),
    // The announced maximum is that of the queen values, though more is taken.
    spin("Threat Limit", DEFAULT_THREAT_LIMIT, 1, 1072, applyThreatLimit),
};

void announceSpinOption(std::string_view name, int fallback, int min, int max) {
    sendToGui("option name %.*s type spin default %d min %d max %d", static_cast<int>(name.size()),
              name.data(), fallback, min, max);
}

bool isOptionName(std::string_view name) {
    return std::ranges::find(options, name, &Option::name) != std::end(options);
}

// The name of a line that has no value, such as a front end sends for a button.
std::string getNameWithoutValue(std::string_view line) {
    const auto name = findWord(line, "name");
    if (!name || findWord(line, "value")) return {};
    const std::size_t first = *name + std::string_view("name").size() + 1;
    return first < line.size() ? cutToTokenLength(line.substr(first), "name") : std::string();
}

// Front ends send the names that other engines use, and the user would never learn why nothing changed.
void logUnreadOption(std::string_view line, const std::string& name) {
    if (!name.empty()) {
        logDebug("### Unknown option \"%s\": ignored ###\n", name.c_str());
    } else if (const std::string sent = getNameWithoutValue(line); sent.empty()) {
        logDebug("### No option name and value read from \"%.*s\": ignored ###\n",
                 static_cast<int>(line.size()), line.data());
    } else if (isOptionName(sent)) {
        logDebug("### Option \"%s\" without a value: ignored ###\n", sent.c_str());
    } else {
        logDebug("### Unknown option \"%s\": ignored ###\n", sent.c_str());
    }
}

bool isWholeNumber(std::string_view text) {
    if (text.starts_with('-') || text.starts_with('+')) text.remove_prefix(1);
    return !text.empty() && text.find_first_not_of(DIGITS) == std::string_view::npos;
}

// A value that the option cannot take changes nothing, not even a search that runs, and the log says
// so. A number out of range is taken, and brought into range by the option.
bool isValueOf(const Option& option, const std::string& value) {
    const bool spin = option.type == "spin";
    if (!spin && !option.type.starts_with("check")) return true;
    const int length = static_cast<int>(option.name.size());
    if (value.empty()) {
        logDebug("### Option \"%.*s\" without a value: ignored ###\n", length, option.name.data());
    } else if (spin && !isWholeNumber(value)) {
        logDebug("### Option \"%.*s\": value \"%s\" is not a number, ignored ###\n", length,
                 option.name.data(), value.c_str());
    } else if (!spin && value != "true" && value != "false") {
        logDebug("### Option \"%.*s\": value \"%s\" is neither true nor false, ignored ###\n", length,
                 option.name.data(), value.c_str());
    } else {
        return true;
    }
    return false;
}

}  // namespace

void announceOptions() {
    for (const Option& option : options) {
        if (option.type == "spin")
            announceSpinOption(option.name, option.fallback, option.min, option.max);
        else
            sendToGui("option name %.*s type %.*s", static_cast<int>(option.name.size()), option.name.data(),
                      static_cast<int>(option.type.size()), option.type.data());
    }
}

void handleSetOption(std::string_view line) {
    const auto [name, value] = splitSetOption(line);
    const auto* option = std::ranges::find(options, name, &Option::name);
    if (option == std::end(options)) return logUnreadOption(line, name);
    if (!isValueOf(*option, value)) return;
    if (!option->apply) return;

    // Tables that a search reads must not change under it.
    stopSearchAndWait();
    option->apply(value);
}

OptionSetting splitSetOption(std::string_view line) {
    const auto name = findWord(line, "name");
    const auto value = findWord(line, "value");
    if (!name || !value || *value < *name) return {};

    // One character after "name" and one before "value" are the blanks that part the words.
    const std::size_t first = *name + std::string_view("name").size() + 1;
    const std::size_t last = *value - 1;
    OptionSetting setting;
    if (first < last) setting.name = cutToTokenLength(line.substr(first, last - first), "name");
    const std::string_view rest =
        skipCharacters(line.substr(*value + std::string_view("value").size()), WHITE_SPACE);
    setting.value = cutToTokenLength(rest.substr(0, rest.find_first_of(WHITE_SPACE)), "value");
    return setting;
}

int parseBoundedInt(std::string_view text, int min, int fallback, int max) {
    const int number = parseInteger(text);
    return number == 0 && min > 0 ? fallback : std::clamp(number, min, max);
}

int parseParameter(std::string_view text, int fallback) {
    return parseBoundedInt(text, addPercent(fallback, -pieceValueTolerance), fallback,
                           addPercent(fallback, +pieceValueTolerance));
}

}  // namespace ostrelin
