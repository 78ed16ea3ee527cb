/*
 * Sorts instances by their mode value and puts the result into words for the console view.
 * consoleRole judges one mode; findConsoleProblem and findingText both count with it, so the
 * number in the line agrees with the finding as long as both get the same rows. Nothing is kept
 * between calls, and text goes into the caller's buffer.
 */
#include "editor/console_summary.h"

#include <cstdio>

#include "product/control_words.h"

namespace velmora {
namespace editor {

ConsoleRole consoleRole(float mode)
{
    // The same test as the words: only the exact ends are "Channel" and "Bus".
    if (mode == 0.0f)
        return ConsoleRole::channelEnd;
    if (mode == 1.0f)
        return ConsoleRole::busEnd;
    // A NaN lands here too, as it equals neither end; so does 0.999.
    return ConsoleRole::between;
}

void roleText(float mode, char* text, std::size_t capacity)
{
    if (!formatControlWords(Control::mode, mode, kWordsDefaultRate, text, capacity) && capacity > 0)
        text[0] = '\0';
}

ConsoleFinding findConsoleProblem(const ConsoleRow* rows, std::size_t count)
{
    if (count == 0)
        return ConsoleFinding::none;
    // Tested before any mode is looked at, so a lone channel is not told that it lacks a bus.
    if (count == 1)
        return ConsoleFinding::alone;
    std::size_t channels = 0, buses = 0, between = 0;
    for (std::size_t i = 0; i < count; ++i) {
        switch (consoleRole(rows[i].mode)) {
        case ConsoleRole::channelEnd: ++channels; break;
        case ConsoleRole::busEnd: ++buses; break;
        case ConsoleRole::between: ++between; break;
        }
    }
    // Comes before the test for between: modes 0, 0 and 0.4 give noBusEnd, while 0.4 and 0.6 alone
    // give between.
    if (channels > 0 && buses == 0)
        return ConsoleFinding::noBusEnd;
    if (between > 0)
        return ConsoleFinding::between;
    if (buses > 1)
        return ConsoleFinding::severalBusEnds;
    return ConsoleFinding::none;
}

void findingText(ConsoleFinding finding, const ConsoleRow* rows, std::size_t count, char* text,
                 std::size_t capacity)
{
    if (capacity == 0)
        return;
    // Counted again because the finding carries no numbers; each comparison adds 0 or 1.
    std::size_t between = 0, buses = 0;
    for (std::size_t i = 0; i < count; ++i) {
        between += consoleRole(rows[i].mode) == ConsoleRole::between;
        buses += consoleRole(rows[i].mode) == ConsoleRole::busEnd;
    }
    switch (finding) {
    case ConsoleFinding::none: text[0] = '\0'; break;
    case ConsoleFinding::alone:
        std::snprintf(text, capacity, "Only this instance here: a host that runs each plug-in apart shows one.");
        break;
    case ConsoleFinding::noBusEnd:
        std::snprintf(text, capacity, "Channels but no instance at the bus end: put one on the sum, at Bus.");
        break;
    case ConsoleFinding::between:
        if (between == 1)
            std::snprintf(text, capacity, "1 instance between the ends: set it to Channel or Bus.");
        else
            std::snprintf(text, capacity, "%u instances between the ends: set each to Channel or Bus.", static_cast<unsigned>(between));
        break;
    case ConsoleFinding::severalBusEnds:
        std::snprintf(text, capacity, "%u instances at the bus end: right only for sub-groups.", static_cast<unsigned>(buses));
        break;
    }
}

}  // namespace editor
}  // namespace velmora
