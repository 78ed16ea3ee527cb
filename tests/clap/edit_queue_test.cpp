// The editor's edits on their way to the processing side: in order, across
// the ring's wrap, and when the ring is full no value is lost and no
// gesture is left open.
#include <gtest/gtest.h>

#include <vector>

#include "edit_queue.h"

namespace velmora {
namespace clap_adapter {
namespace {

using Kind = EditMessage::Kind;

std::vector<EditMessage> drain(EditQueue& queue)
{
    std::vector<EditMessage> out;
    EditMessage m;
    while (queue.pop(m))
        out.push_back(m);
    return out;
}

TEST(EditQueue, KeepsTheOrderAcrossTheWrap)
{
    EditQueue queue;
    float next = 0.0f;
    for (int round = 0; round < 5; ++round) {
        const std::uint32_t count = EditQueue::kCapacity / 2 + 7;
        queue.push({Kind::begin, 1, 0.0f});
        for (std::uint32_t i = 0; i < count; ++i)
            queue.push({Kind::value, 1, next + static_cast<float>(i)});
        queue.push({Kind::end, 1, 0.0f});
        const std::vector<EditMessage> out = drain(queue);
        ASSERT_EQ(out.size(), count + 2);
        EXPECT_EQ(out.front().kind, Kind::begin);
        EXPECT_EQ(out.back().kind, Kind::end);
        for (std::uint32_t i = 0; i < count; ++i) {
            EXPECT_EQ(out[i + 1].kind, Kind::value);
            EXPECT_EQ(out[i + 1].value, next + static_cast<float>(i));
        }
        next += 1000.0f;
    }
}

// Nobody drains: the ring fills. Every gesture that got in ends, one that
// did not fit is left out whole, and each control's latest value arrives.
TEST(EditQueue, FullRingLosesNoValueAndLeavesNoGestureOpen)
{
    EditQueue queue;
    std::uint32_t pushed = 0;
    for (int gesture = 0; pushed < 3 * EditQueue::kCapacity; ++gesture) {
        const std::uint8_t control = static_cast<std::uint8_t>(gesture % 2 == 0 ? 0 : 3);
        queue.push({Kind::begin, control, 0.0f});
        for (int i = 0; i < 10; ++i)
            queue.push({Kind::value, control, static_cast<float>(gesture * 10 + i)});
        queue.push({Kind::end, control, 0.0f});
        pushed += 12;
    }
    const std::vector<EditMessage> out = drain(queue);
    int open[4] = {0, 0, 0, 0};
    float last[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
    for (const EditMessage& m : out) {
        if (m.kind == Kind::begin)
            ++open[m.control];
        else if (m.kind == Kind::end)
            --open[m.control];
        else
            last[m.control] = m.value;
        EXPECT_GE(open[m.control], 0);
    }
    EXPECT_EQ(open[0], 0);
    EXPECT_EQ(open[3], 0);
    // The last gestures were on 3 (odd) and 0 (even) with these values.
    const int lastGesture = static_cast<int>(pushed / 12) - 1;
    const int lastOnZero = lastGesture % 2 == 0 ? lastGesture : lastGesture - 1;
    const int lastOnThree = lastGesture % 2 == 1 ? lastGesture : lastGesture - 1;
    EXPECT_EQ(last[0], static_cast<float>(lastOnZero * 10 + 9));
    EXPECT_EQ(last[3], static_cast<float>(lastOnThree * 10 + 9));
    EXPECT_LE(out.size(), EditQueue::kCapacity + 4);
    EXPECT_TRUE(drain(queue).empty());
}

}  // namespace
}  // namespace clap_adapter
}  // namespace velmora
