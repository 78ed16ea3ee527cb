#pragma once

// The live instances of this plug-in binary in the host process, for the
// editor's console view. Instances join and leave on hosts' main threads
// (a short lock); the only thing any thread may change without the lock is
// an instance's own Cha/Bus value, a relaxed atomic. Levels come from each
// processor's own lock-free record, read by the viewer.

#include <cstdint>
#include <memory>
#include <string_view>

#include "plugin/console_row.h"
#include "plugin/signal_levels.h"

namespace velmora {

// One instance's place in the console, from construction to destruction.
class ConsoleSeat {
public:
    explicit ConsoleSeat(bool mono);
    ~ConsoleSeat();
    ConsoleSeat(const ConsoleSeat&) = delete;
    ConsoleSeat& operator=(const ConsoleSeat&) = delete;

    std::uint64_t id() const { return id_; }

    // The host's name of the track (UTF-8); empty returns to "Velmora4 N".
    // Bytes that are not UTF-8 are replaced, so every reader gets text.
    void setTrackName(std::string_view name);
    void setTrackColour(bool hasColour, std::uint32_t rgb);
    // For formats whose instance learns its arrangement after it was made
    // (a VST 3 processor tells its controller).
    void setMono(bool mono);
    // The processor's level record; null when none is known (yet).
    void setLevels(std::shared_ptr<const SignalLevels> levels);
    // Any thread, the audio thread included: no lock, no allocation.
    void setMode(float mode);

    struct Member;

private:
    std::uint64_t id_;
    std::shared_ptr<Member> member_;
};

// The instances in the order they were made, up to capacity rows; the
// number of live instances (which may be more). The cursors move on, so
// each row's peaks are the largest since this reader's last read.
std::size_t readConsole(ConsoleRow* rows, std::size_t capacity, ConsoleCursors& cursors);

}  // namespace velmora
