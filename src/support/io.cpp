/*
 * Formats messages and writes them to standard output, the log file or both, as one shared flag
 * decides. initializeModuleIo() sets that flag and empties the log, so it belongs before the first
 * message; until then diagnostics are treated as in the batch modes.
 */
#include "support/io.h"

#include <cstdlib>

#include "support/file.h"
#include "support/text.h"

namespace ostrelin {
namespace {

constexpr const char* logFileName = "ostrelin.log";

bool protocolMode = false;

void writeToConsole(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    // Output to a pipe is buffered, and without the flush a front end could wait for a line that
    // is still held here.
    std::fflush(stdout);
}

void reportLogFailure(const char* action) {
    // Goes straight to the console, since logging the failure would lead back into writeToLog().
    writeToConsole(formatText("Could not %s file '%s'.%s", action, logFileName, protocolMode ? "\n" : ""));
}

// The file is opened for each message, so that the log is complete however the process ends.
void writeToLog(std::string_view text) {
    File log = openFile(logFileName, "a");
    if (!log) return reportLogFailure("open");
    std::fwrite(text.data(), 1, text.size(), log.get());
    if (!closeFile(log)) reportLogFailure("close");
}

}  // namespace

void initializeModuleIo(bool engineMode) {
    protocolMode = engineMode;
    // Mode "w" cuts the file to nothing, and the unused result closes it at once.
    openFile(logFileName, "w");
}

void logReport(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    // Formatted once into a string, because reading the argument list uses it up and two
    // destinations may need the text.
    const std::string message = formatArguments(format, arguments);
    va_end(arguments);

    if (!protocolMode) writeToConsole(message);
    writeToLog(message);
}

void logDebug(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    const std::string message = formatArguments(format, arguments);
    va_end(arguments);

    if (protocolMode)
        writeToLog(message);
    else
        writeToConsole(message);
}

void sendToGui(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    writeToConsole(formatArguments(format, arguments) + '\n');
    va_end(arguments);
}

void haltProgram() {
    logDebug("\nProgram halted. Hit RETURN to continue.");
    std::getchar();
}

void exitProgram(int status) {
    // std::_Exit() need not flush open streams, so pending console output is written here first.
    std::fflush(stdout);
    std::_Exit(status);
}

}  // namespace ostrelin
