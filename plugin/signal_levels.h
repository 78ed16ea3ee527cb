#pragma once

// The levels one processor publishes for an editor: once per processed
// block, the peak |x| of the signal entering the shaper and of the output,
// per channel, into a ring with a single writer (the audio thread).
//
// The writer stores an entry's peaks relaxed, then the write count with
// release; a reader keeps its own cursor and takes the largest of every
// entry written since its last read. No block's peak between two reads is
// lost while the reader comes at least once every kEntries blocks; beyond
// that it takes the newest kEntries. An entry being overwritten while it is
// read yields a newer peak, never a torn float. Nothing here allocates,
// locks or calls the system, and the writer never learns whether anyone
// reads.

#include <atomic>
#include <cstdint>

namespace velmora {

// Linear peaks (|x|, 1 is full scale); channel 1 stays 0 in mono.
struct LevelPeaks {
    float input[2] = {0.0f, 0.0f};   // entering the shaper
    float output[2] = {0.0f, 0.0f};  // what the host receives
};

class SignalLevels {
public:
    static constexpr std::uint32_t kEntries = 64;

    // The audio thread, once per block.
    void publish(const LevelPeaks& peaks)
    {
        const std::uint32_t count = written_.load(std::memory_order_relaxed);
        Entry& e = ring_[count % kEntries];
        for (int c = 0; c < 2; ++c) {
            e.input[c].store(peaks.input[c], std::memory_order_relaxed);
            e.output[c].store(peaks.output[c], std::memory_order_relaxed);
        }
        written_.store(count + 1, std::memory_order_release);
    }

    std::uint32_t written() const { return written_.load(std::memory_order_acquire); }

    // A reader's side: from cursor to the write count; the cursor moves on.
    // False, with peaks untouched, when nothing was written since.
    bool readSince(std::uint32_t& cursor, LevelPeaks& peaks) const
    {
        const std::uint32_t count = written();
        if (count == cursor)
            return false;
        // Unsigned differences survive the count's wrap.
        std::uint32_t from = count - cursor > kEntries ? count - kEntries : cursor;
        LevelPeaks most;
        for (; from != count; ++from) {
            const Entry& e = ring_[from % kEntries];
            for (int c = 0; c < 2; ++c) {
                most.input[c] = larger(most.input[c], e.input[c].load(std::memory_order_relaxed));
                most.output[c] = larger(most.output[c], e.output[c].load(std::memory_order_relaxed));
            }
        }
        cursor = count;
        peaks = most;
        return true;
    }

private:
    struct Entry {
        std::atomic<float> input[2] = {};
        std::atomic<float> output[2] = {};
    };
    // NaN never wins; infinity does (an over).
    static float larger(float a, float b) { return b > a ? b : a; }

    Entry ring_[kEntries];
    std::atomic<std::uint32_t> written_{0};
};

// One reader's cursor over a record, starting at what is written now.
class LevelReader {
public:
    explicit LevelReader(const SignalLevels& levels) : levels_(levels), cursor_(levels.written()) {}
    bool read(LevelPeaks& peaks) { return levels_.readSince(cursor_, peaks); }

private:
    const SignalLevels& levels_;
    std::uint32_t cursor_;
};

}  // namespace velmora
