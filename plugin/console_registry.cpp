#include "plugin/console_registry.h"

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "plugin/spin_lock.h"
#include "product/product.h"

namespace velmora {

struct ConsoleSeat::Member {
    std::uint64_t id = 0;
    unsigned ordinal = 0;  // N of the default name
    std::atomic<float> mode{0.5f};
    // Under the registry's lock:
    bool mono = false;
    std::string name;  // the host's, cleaned; empty for the default
    bool hasColour = false;
    std::uint32_t colour = 0;
    std::shared_ptr<const SignalLevels> levels;
};

static_assert(std::atomic<float>::is_always_lock_free, "the audio thread stores the mode without a lock");

namespace {

struct Registry {
    SpinLock lock;
    std::uint64_t lastId = 0;
    std::vector<std::shared_ptr<ConsoleSeat::Member>> members;  // in creation order
};

// A plain static, per binary (symbols are hidden): each plug-in binary
// shows its own instances.
Registry& registry()
{
    static Registry r;
    return r;
}

// The smallest N no live instance has, so live names stay as they are.
unsigned freeOrdinal(const Registry& r)
{
    for (unsigned n = 1;; ++n) {
        bool used = false;
        for (const auto& m : r.members)
            used = used || m->ordinal == n;
        if (!used)
            return n;
    }
}

// Length of the UTF-8 sequence at s (of the bytes left), 0 when it is not
// a well-formed one.
std::size_t sequenceLength(const unsigned char* s, std::size_t left)
{
    const unsigned char c = s[0];
    std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || length > left)
        return 0;
    for (std::size_t i = 1; i < length; ++i)
        if ((s[i] & 0xC0) != 0x80)
            return 0;
    // Overlong forms, surrogates and values past U+10FFFF.
    if ((length == 2 && c < 0xC2) || (length == 3 && c == 0xE0 && s[1] < 0xA0) ||
        (length == 3 && c == 0xED && s[1] >= 0xA0) || (length == 4 && c == 0xF0 && s[1] < 0x90) ||
        (length == 4 && (c > 0xF4 || (c == 0xF4 && s[1] >= 0x90))))
        return 0;
    return length;
}

// Well-formed UTF-8 without control characters (a view lays names out on
// one line), cut to fit a row at a character's boundary.
std::string cleanedName(std::string_view raw)
{
    std::string out;
    const auto* s = reinterpret_cast<const unsigned char*>(raw.data());
    std::size_t at = 0;
    while (at < raw.size()) {
        std::size_t length = sequenceLength(s + at, raw.size() - at);
        const char* piece = reinterpret_cast<const char*>(s + at);
        std::size_t pieceLength = length;
        if (length == 0) {
            piece = "?";
            pieceLength = 1;
            length = 1;
        } else if (length == 1 && (s[at] < 0x20 || s[at] == 0x7F)) {
            piece = " ";
        }
        if (out.size() + pieceLength + 1 > kConsoleNameCapacity)
            break;
        out.append(piece, pieceLength);
        at += length;
    }
    // A name of blanks is no name.
    return out.find_first_not_of(' ') == std::string::npos ? std::string() : out;
}

void writeName(const ConsoleSeat::Member& m, char (&name)[kConsoleNameCapacity])
{
    std::string text = m.name.empty() ? std::string(product::kName) + " " + std::to_string(m.ordinal) : m.name;
    std::memcpy(name, text.c_str(), text.size() + 1);
}

}  // namespace

ConsoleSeat::ConsoleSeat(bool mono) : member_(std::make_shared<Member>())
{
    Registry& r = registry();
    member_->mono = mono;
    SpinGuard hold(r.lock);
    id_ = member_->id = ++r.lastId;
    member_->ordinal = freeOrdinal(r);
    r.members.push_back(member_);
}

ConsoleSeat::~ConsoleSeat()
{
    Registry& r = registry();
    SpinGuard hold(r.lock);
    for (auto it = r.members.begin(); it != r.members.end(); ++it) {
        if (*it == member_) {
            r.members.erase(it);
            break;
        }
    }
}

void ConsoleSeat::setTrackName(std::string_view name)
{
    std::string cleaned = cleanedName(name);
    Registry& r = registry();
    SpinGuard hold(r.lock);
    member_->name.swap(cleaned);
}

void ConsoleSeat::setTrackColour(bool hasColour, std::uint32_t rgb)
{
    Registry& r = registry();
    SpinGuard hold(r.lock);
    member_->hasColour = hasColour;
    member_->colour = hasColour ? rgb & 0xFFFFFFu : 0u;
}

void ConsoleSeat::setMono(bool mono)
{
    Registry& r = registry();
    SpinGuard hold(r.lock);
    member_->mono = mono;
}

void ConsoleSeat::setLevels(std::shared_ptr<const SignalLevels> levels)
{
    Registry& r = registry();
    SpinGuard hold(r.lock);
    member_->levels.swap(levels);
}

void ConsoleSeat::setMode(float mode) { member_->mode.store(mode, std::memory_order_relaxed); }

std::size_t readConsole(ConsoleRow* rows, std::size_t capacity, ConsoleCursors& cursors)
{
    if (capacity > kConsoleRowsMax)
        capacity = kConsoleRowsMax;
    ConsoleCursors kept;
    Registry& r = registry();
    SpinGuard hold(r.lock);
    std::size_t filled = 0;
    for (const auto& m : r.members) {
        if (filled == capacity)
            break;
        ConsoleRow& row = rows[filled++];
        row = ConsoleRow();
        row.id = m->id;
        writeName(*m, row.name);
        row.named = !m->name.empty();
        row.hasColour = m->hasColour;
        row.colour = m->colour;
        row.mono = m->mono;
        const float mode = m->mode.load(std::memory_order_relaxed);
        row.mode = mode >= 0.0f ? (mode <= 1.0f ? mode : 1.0f) : 0.0f;  // NaN reads as the channel end
        if (m->levels) {
            row.metered = true;
            // A row new to this reader starts at what is written now.
            std::uint32_t cursor = m->levels->written();
            for (std::size_t i = 0; i < cursors.count; ++i)
                if (cursors.id[i] == m->id)
                    cursor = cursors.cursor[i];
            LevelPeaks peaks;
            if (m->levels->readSince(cursor, peaks)) {
                row.outputPeak[0] = peaks.output[0];
                row.outputPeak[1] = m->mono ? 0.0f : peaks.output[1];
            }
            kept.id[kept.count] = m->id;
            kept.cursor[kept.count] = cursor;
            ++kept.count;
        }
    }
    const std::size_t live = r.members.size();
    cursors = kept;
    return live;
}

}  // namespace velmora
