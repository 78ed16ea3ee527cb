#pragma once

// The editor's edits on their way from the main (UI) thread to the thread
// that processes or flushes: gesture begins, values and gesture ends in the
// order the user made them, in a fixed ring with one writer and one reader
// (CLAP never processes and flushes at once). Nothing allocates or locks.
// When the ring is full (the host neither processes nor flushes), a value
// still gets through as the control's latest value, and a gesture that
// does not fit is dropped whole, begin and end.
//
// Until the processing side has applied an edit, the writer's side shows
// it: every value carries a sequence number, the reader marks each control's
// last applied one, and a control whose latest sent number is not applied
// yet is waiting with that value. A state load supersedes what waits: the
// values sent before it are neither applied nor told to the host (their
// gestures still are, so each one the host saw begin also ends).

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
    std::uint32_t sequence = 0;  // a value's number, given by push (never 0)
};

class EditQueue {
public:
    static constexpr std::uint32_t kCapacity = 1024;  // a power of two

    EditQueue()
    {
        for (auto& latest : latest_)
            latest.store(kNone, std::memory_order_relaxed);
        for (auto& applied : applied_)
            applied.store(0, std::memory_order_relaxed);
    }

    // Writer side (main thread). A begin is let in only with room for a
    // value and its end; a value keeps one place free for an end; so every
    // gesture that got in ends in the ring.
    void push(EditMessage message)
    {
        const std::uint32_t head = head_.load(std::memory_order_relaxed);
        const std::uint32_t used = head - tail_.load(std::memory_order_acquire);
        const std::uint8_t c = message.control;
        if (c >= product::kControlCount)
            return;
        if (message.kind == EditMessage::Kind::value) {
            if (++sent_ == 0)
                ++sent_;
            message.sequence = sent_;
            waiting_[c] = {message.value, sent_};
        }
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
            latest_[c].store(packed(message.value, message.sequence), std::memory_order_release);
        }
    }

    // Writer side: the value of the user's latest edit of a control while
    // the processing side has not applied it yet.
    bool waitingValue(std::uint8_t control, float& value) const
    {
        if (control >= product::kControlCount)
            return false;
        const Waiting& w = waiting_[control];
        if (w.sequence == 0 || applied_[control].load(std::memory_order_acquire) == w.sequence)
            return false;
        value = w.value;
        return true;
    }

    // Writer side, after a state or preset load: what was sent before it
    // is no longer applied, and nothing waits.
    void supersede()
    {
        discardThrough_.store(sent_, std::memory_order_release);
        for (Waiting& w : waiting_)
            w = Waiting{};
    }

    // Reader side, once a popped value is applied (visible in the values
    // the writer's side reads).
    void markApplied(const EditMessage& message)
    {
        if (message.kind == EditMessage::Kind::value && message.control < product::kControlCount)
            applied_[message.control].store(message.sequence, std::memory_order_release);
    }

    // Reader side (audio thread, or main thread while not processing):
    // the next message in order, then any latest values that did not fit.
    // Values superseded by a state load are passed over.
    bool pop(EditMessage& message)
    {
        const std::uint32_t discardThrough = discardThrough_.load(std::memory_order_acquire);
        for (;;) {
            const std::uint32_t tail = tail_.load(std::memory_order_relaxed);
            if (tail == head_.load(std::memory_order_acquire))
                break;
            message = ring_[tail & (kCapacity - 1)];
            tail_.store(tail + 1, std::memory_order_release);
            if (!superseded(message, discardThrough))
                return true;
        }
        for (std::uint8_t c = 0; c < product::kControlCount; ++c) {
            const std::uint64_t latest = latest_[c].exchange(kNone, std::memory_order_acquire);
            if (latest == kNone)
                continue;
            message = EditMessage{EditMessage::Kind::value, c, valueOf(static_cast<std::uint32_t>(latest)),
                                  static_cast<std::uint32_t>(latest >> 32)};
            if (!superseded(message, discardThrough))
                return true;
        }
        return false;
    }

private:
    // A latest value travels with its sequence in one word, so the reader
    // never pairs one value with another's number. 0 is no sequence.
    static constexpr std::uint64_t kNone = 0;
    static std::uint64_t packed(float v, std::uint32_t sequence)
    {
        return static_cast<std::uint64_t>(sequence) << 32 | bitsOf(v);
    }
    static bool superseded(const EditMessage& message, std::uint32_t discardThrough)
    {
        return message.kind == EditMessage::Kind::value &&
               static_cast<std::int32_t>(message.sequence - discardThrough) <= 0;
    }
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
    struct Waiting {
        float value = 0.0f;
        std::uint32_t sequence = 0;  // 0: nothing waits
    };

    EditMessage ring_[kCapacity];
    std::atomic<std::uint32_t> head_{0};
    std::atomic<std::uint32_t> tail_{0};
    std::atomic<std::uint64_t> latest_[product::kControlCount];
    std::atomic<std::uint32_t> applied_[product::kControlCount];
    std::atomic<std::uint32_t> discardThrough_{0};
    static_assert(std::atomic<std::uint64_t>::is_always_lock_free, "the audio side never locks");
    // Writer only.
    bool droppedGesture_[product::kControlCount] = {};
    std::uint32_t sent_ = 0;
    Waiting waiting_[product::kControlCount];
};

}  // namespace clap_adapter
}  // namespace velmora
