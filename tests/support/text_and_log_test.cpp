/*
 * Checks the string helpers and the routing of diagnostics between console and log file. The
 * string tests call pure functions or edit a string in place. The log tests work on a real file in
 * a scratch directory, choose the mode with initializeModuleIo, and compare the captured console
 * output with what reached the file.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "helpers.h"
#include "support/io.h"
#include "support/text.h"

namespace ostrelin {
namespace {

TEST(Text, TrimsCopiesAndFormats) {
    EXPECT_EQ(trimString("  \t abc \r\n"), "abc");
    EXPECT_EQ(trimString("   "), "");
    // Copying ends before the stop character, or takes the whole text when there is none.
    EXPECT_EQ(copyUntil("123456", "6"), "12345");
    EXPECT_EQ(copyUntil("123456", " "), "123456");
    for (const auto& [value, text] : {std::pair<std::uint64_t, const char*>{0, "0"},
                                      {999, "999"},
                                      {1000, "1,000"},
                                      {1234567, "1,234,567"},
                                      {UINT64_MAX, "18,446,744,073,709,551,615"}})
        EXPECT_EQ(formatWithSeparators(value), text) << value;
    // Parsing skips leading blanks, stops at the first character that is no digit, and gives 0
    // without digits. Overflow is held at the same distance from zero both ways, so the lower end
    // is -INT_MAX and not INT_MIN.
    for (const auto& [text, value] : {std::pair{"42abc", 42},
                                      {" -17", -17},
                                      {"x", 0},
                                      {"", 0},
                                      {"99999999999999", INT_MAX},
                                      {"-99999999999999", -INT_MAX}})
        EXPECT_EQ(parseInteger(text), value) << text;
}

// The blank itself becomes the line break, so the length of the text stays the same. A word longer
// than the width is left whole: at width 3 the break still comes after "abcd".
TEST(Text, WrapsOnlyAtWhiteSpace) {
    for (std::size_t width : {3, 4, 5}) {
        std::string text = "abcd efgh";
        wrapText(text, width);
        EXPECT_EQ(text, "abcd\nefgh") << width;
    }
    std::string word = "abcdefgh";
    wrapText(word, 3);
    EXPECT_EQ(word, "abcdefgh");
}

TEST(Text, FormatsMessagesOfAnyLength) {
    const std::string longWord(100'000, 'x');
    std::string text = "test";
    appendFormatted(text, " %d %s", 123, longWord.c_str());
    EXPECT_EQ(text, "test 123 " + longWord);
}

// The log lives in the working directory, so each case runs in a directory of its own. The tests
// after it find the diagnostics in protocol mode again, as the test program starts them.
struct LogTest : testing::Test {
    // The old directory has to be remembered before the change, as TearDown returns to it.
    void SetUp() override {
        previous = std::filesystem::current_path();
        std::filesystem::current_path(directory.path);
    }
    // The mode is reset while the scratch directory is still current, so a log touched by that
    // stays inside it. Leaving the directory must come before the fixture's members are destroyed,
    // because that removes it.
    void TearDown() override {
        initializeModuleIo(true);
        std::filesystem::current_path(previous);
    }

    TemporaryDirectory directory;
    std::filesystem::path previous;
};

// A report goes to the log in both modes and to the console only outside protocol mode; a debug
// line goes to one of the two, never both. The second pass expects none of the first pass's text,
// so choosing a mode also starts the log afresh.
TEST_F(LogTest, ProtocolModeKeepsDiagnosticsOffTheConsole) {
    const std::string longText(50'000, 'y');
    for (bool engineMode : {true, false}) {
        initializeModuleIo(engineMode);
        testing::internal::CaptureStdout();
        logReport("report %s\n", longText.c_str());
        logDebug("debug\n");
        const std::string console = testing::internal::GetCapturedStdout();
        // Logging is still on at this point, so the messages must already have been written out to
        // the file.
        const std::string log = readFile("ostrelin.log");

        EXPECT_EQ(log, engineMode ? "report " + longText + "\ndebug\n" : "report " + longText + "\n");
        EXPECT_EQ(console, engineMode ? "" : "report " + longText + "\ndebug\n");
    }
}

TEST_F(LogTest, AFailedLogEndsItsLineInProtocolMode) {
    initializeModuleIo(true);
    std::filesystem::remove("ostrelin.log");
    // A directory of the same name makes opening the log fail whatever rights the user has.
    std::filesystem::create_directory("ostrelin.log");
    testing::internal::CaptureStdout();
    logReport("lost\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Could not open file 'ostrelin.log'.\n");
}

}  // namespace
}  // namespace ostrelin
