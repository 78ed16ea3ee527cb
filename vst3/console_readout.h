#pragma once

// Interfaces of our own that tell a test host what the console shows
// (others never ask), as meter_readout.h does for the meters.
//
// On the controller, IConsoleRows: the rows this instance's editor would
// read (plugin/console_registry.h) with a reader of its own, so each row's
// peaks are those since the last call; the number of live instances; and
// this instance's row id (0 once terminated).
// On the editor view, IConsoleReadout: the view's text
// (editor::Editor::consoleReadout); kResultFalse while the view is not open.

#include "plugin/console_row.h"
#include "pluginterfaces/base/funknown.h"

namespace velmora {
namespace vst3 {

class IConsoleRows : public Steinberg::FUnknown {
public:
    virtual Steinberg::int32 PLUGIN_API readConsoleRows(ConsoleRow* rows, Steinberg::int32 capacity) = 0;
    virtual Steinberg::uint64 PLUGIN_API consoleSeatId() = 0;
};

// {2E8B4F17-6C3A-4D59-B0E2-91F7A4C83D26}
inline const Steinberg::TUID& consoleRowsIid()
{
    static const Steinberg::TUID iid = INLINE_UID(0x2E8B4F17, 0x6C3A4D59, 0xB0E291F7, 0xA4C83D26);
    return iid;
}

class IConsoleReadout : public Steinberg::FUnknown {
public:
    virtual Steinberg::tresult PLUGIN_API readConsoleView(char* text, Steinberg::int32 capacity) = 0;
};

// {7D15C9A4-3B8E-4F02-9C6D-E4A1B2570F38}
inline const Steinberg::TUID& consoleReadoutIid()
{
    static const Steinberg::TUID iid = INLINE_UID(0x7D15C9A4, 0x3B8E4F02, 0x9C6DE4A1, 0xB2570F38);
    return iid;
}

}  // namespace vst3
}  // namespace velmora
