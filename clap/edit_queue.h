#pragma once

// The editor's edits on their way from the main (UI) thread to the thread
// that processes or flushes: gesture begins, values and gesture ends in the
// order the user made them, in a fixed ring with one writer and one reader
// (CLAP never processes and flushes at once). Nothing allocates or locks.
// When the ring is full (the host neither processes nor flushes), a value
// still gets through as the control's latest value, and a gesture that
// does not fit is dropped whole, begin and end.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "product/product.h"

namespace velmora {
namespace clap_adapter {

struct EditMessage {
    enum class Kind : std::uint8_t { begin, value, end };
    Kind kind;
    std::uint8_t control;
    float value;
};

class EditQueue {
public:
    static constexpr std::uint32_t kCapacity = 1024;  // a power of two

    EditQueue()
    {
        for (auto& latest : latest_)
            latest.store(kNone, std::memory_order_relaxed);
    }

    // Writer side (main thread). A begin is let in only with room for a
    // value and its end; a value keeps one place free for an end; so every
    // gesture that got in ends in the ring.
    void push(const EditMessage& message)
    {
        const std::uint32_t head = head_.load(std::memory_order_relaxed);
        const std::uint32_t used = head - tail_.load(std::memory_order_acquire);
        const std::uint8_t c = message.control;
        bool store = false;
        switch (message.kind) {
        case EditMessage::Kind::begin:
            store = used + 3 <= kCapacity;
            droppedGesture_[c] = !store;
            break;
        case EditMessage::Kind::value: store = used + 1 < kCapacity; break;
        case EditMessage::Kind::end:
            store = !droppedGesture_[c] && used < kCapacity;
            droppedGesture_[c] = false;
            break;
        }
        if (store) {
            ring_[head & (kCapacity - 1)] = message;
            head_.store(head + 1, std::memory_order_release);
        } else if (message.kind == EditMessage::Kind::value) {
            latest_[c].store(bitsOf(message.value), std::memory_order_release);
        }
    }

    // Reader side (audio thread, or main thread while not processing):
    // the next message in order, then any latest values that did not fit.
    bool pop(EditMessage& message)
    {
        const std::uint32_t tail = tail_.load(std::memory_order_relaxed);
        if (tail != head_.load(std::memory_order_acquire)) {
            message = ring_[tail & (kCapacity - 1)];
            tail_.store(tail + 1, std::memory_order_release);
            return true;
        }
        for (std::uint8_t c = 0; c < product::kControlCount; ++c) {
            const std::uint32_t bits = latest_[c].exchange(kNone, std::memory_order_acquire);
            if (bits != kNone) {
                message = EditMessage{EditMessage::Kind::value, c, valueOf(bits)};
                return true;
            }
        }
        return false;
    }

private:
    // No float value has these bits as a control value (a NaN pattern).
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    static std::uint32_t bitsOf(float v)
    {
        std::uint32_t b;
        static_assert(sizeof b == sizeof v, "32-bit floats");
        std::memcpy(&b, &v, sizeof b);
        return b;
    }
    static float valueOf(std::uint32_t b)
    {
        float v;
        std::memcpy(&v, &b, sizeof v);
        return v;
    }

    EditMessage ring_[kCapacity];
    std::atomic<std::uint32_t> head_{0};
    std::atomic<std::uint32_t> tail_{0};
    std::atomic<std::uint32_t> latest_[product::kControlCount];
    bool droppedGesture_[product::kControlCount] = {};  // writer only
};

}  // namespace clap_adapter
}  // namespace velmora
