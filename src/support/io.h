// The console and the log file. In protocol mode standard output belongs to the front end, so
// diagnostics go to the log file; in the batch modes they go to the console.
#pragma once

namespace ostrelin {

// Empties the log file and says where diagnostics go from now on.
void initializeModuleIo(bool engineMode);

// Writes to the log file, and in the batch modes to the console as well.
[[gnu::format(printf, 1, 2)]] void logReport(const char* format, ...);

// Writes to the log file in protocol mode and to the console otherwise.
[[gnu::format(printf, 1, 2)]] void logDebug(const char* format, ...);

// Sends one line to the front end at once; the line feed is added.
[[gnu::format(printf, 1, 2)]] void sendToGui(const char* format, ...);

// Asks for a key and waits for it, so that a fatal message can be read before the window closes.
void haltProgram();

// Flushes the console and ends the process. No destructor runs, so other threads may be busy.
[[noreturn]] void exitProgram(int status);

}  // namespace ostrelin
