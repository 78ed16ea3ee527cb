#pragma once

// What the console view says of the instances it lists: each one's role in
// the words of its Cha/Bus value, and one line on what looks wrong with
// the console as a whole (nothing when all looks right).

#include <cstddef>

#include "plugin/console_row.h"

namespace velmora {
namespace editor {

// Where an instance sits: exactly at an end of Cha/Bus ("Channel",
// "Bus"), or anywhere between them ("Channel 40 %", "Dry", "Bus 60 %").
enum class ConsoleRole { channelEnd, between, busEnd };
ConsoleRole consoleRole(float mode);

// The role's words: "Channel", "Dry", "Bus 60 %".
void roleText(float mode, char* text, std::size_t capacity);

enum class ConsoleFinding {
    none,
    alone,         // only this instance in the process: nothing to compare
    noBusEnd,      // instances at the channel end, none at the bus end
    between,       // instances between the ends
    severalBusEnds // more than one at the bus end
};

// The first of the findings in the order above that holds for these rows
// (none for no rows: the host shows the editor nothing to list).
ConsoleFinding findConsoleProblem(const ConsoleRow* rows, std::size_t count);

// The line below the rows for a finding; "" for none.
void findingText(ConsoleFinding finding, const ConsoleRow* rows, std::size_t count, char* text,
                 std::size_t capacity);

}  // namespace editor
}  // namespace velmora
