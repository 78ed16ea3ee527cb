/*
 * Checks how a console of instances is put into words: a single mode from 0 to 1 becomes a role,
 * and a list of rows becomes one finding with its sentence. The rows built here differ in mode
 * alone. The finding is worked out first and then passed on with the same rows, because some
 * sentences carry a count.
 */
#include "editor/console_summary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora {
namespace editor {
namespace {

std::vector<ConsoleRow> rowsAt(std::initializer_list<float> modes)
{
    std::vector<ConsoleRow> rows;
    for (float mode : modes) {
        ConsoleRow row;
        row.mode = mode;
        rows.push_back(row);
    }
    return rows;
}

std::string role(float mode)
{
    char text[32];
    roleText(mode, text, sizeof text);
    return text;
}

TEST(ConsoleSummary, RolesAreTheWordsOfChaBusAndOnlyTheEndsAreEnds)
{
    EXPECT_EQ(role(0.0f), "Channel");
    EXPECT_EQ(role(0.3f), "Channel 40 %");
    EXPECT_EQ(role(0.5f), "Dry");
    EXPECT_EQ(role(0.8f), "Bus 60 %");
    EXPECT_EQ(role(1.0f), "Bus");
    EXPECT_EQ(consoleRole(0.0f), ConsoleRole::channelEnd);
    EXPECT_EQ(consoleRole(1.0f), ConsoleRole::busEnd);
    // The ends are exact: a value a millionth away would round to 100 % and still counts as
    // between.
    for (float mode : {1e-6f, 0.5f, 0.999999f})
        EXPECT_EQ(consoleRole(mode), ConsoleRole::between) << mode;
}

// One line, for the first thing in order that looks wrong, and none when
// the console is whole.
TEST(ConsoleSummary, SaysTheFirstThingThatLooksWrong)
{
    struct Case {
        std::vector<ConsoleRow> rows;
        ConsoleFinding finding;
        const char* text;
    };
    // Several rows fit more than one finding and so fix the order: {0, 0.8} reports the missing
    // bus end before the instance between, and {1, 1, 0.5} reports the one between before the two
    // bus ends. A lone instance is reported as alone, whichever end it is at.
    const Case cases[] = {
        {rowsAt({}), ConsoleFinding::none, ""},
        {rowsAt({0.0f}), ConsoleFinding::alone,
         "Only this instance here: a host that runs each plug-in apart shows one."},
        {rowsAt({1.0f}), ConsoleFinding::alone,
         "Only this instance here: a host that runs each plug-in apart shows one."},
        {rowsAt({0.0f, 0.0f, 1.0f}), ConsoleFinding::none, ""},
        {rowsAt({0.0f, 0.0f}), ConsoleFinding::noBusEnd,
         "Channels but no instance at the bus end: put one on the sum, at Bus."},
        {rowsAt({0.0f, 0.8f}), ConsoleFinding::noBusEnd,
         "Channels but no instance at the bus end: put one on the sum, at Bus."},
        {rowsAt({0.0f, 1.0f, 0.5f}), ConsoleFinding::between,
         "1 instance between the ends: set it to Channel or Bus."},
        {rowsAt({0.2f, 0.8f}), ConsoleFinding::between,
         "2 instances between the ends: set each to Channel or Bus."},
        {rowsAt({0.0f, 1.0f, 1.0f}), ConsoleFinding::severalBusEnds,
         "2 instances at the bus end: right only for sub-groups."},
        {rowsAt({1.0f, 1.0f, 0.5f}), ConsoleFinding::between,
         "1 instance between the ends: set it to Channel or Bus."},
    };
    for (const Case& c : cases) {
        const ConsoleFinding found = findConsoleProblem(c.rows.data(), c.rows.size());
        EXPECT_EQ(found, c.finding) << c.rows.size() << " rows, " << c.text;
        char text[128];
        findingText(found, c.rows.data(), c.rows.size(), text, sizeof text);
        EXPECT_STREQ(text, c.text);
    }
}

}  // namespace
}  // namespace editor
}  // namespace velmora
