// The editor's edits on their way to the processing side: in order, across
// the ring's wrap, and when the ring is full no value is lost and no
// gesture is left open; an edit shows on the writer's side until the
// reader has applied it, and a state load supersedes what waits.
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


// Drains the queue as the processing side does: each value applied (and
// marked) before the next message is taken.
std::vector<EditMessage> applyAll(EditQueue& queue)
{
    std::vector<EditMessage> out;
    EditMessage m;
    while (queue.pop(m)) {
        queue.markApplied(m);
        out.push_back(m);
    }
    return out;
}

float waiting(const EditQueue& queue, std::uint8_t control)
{
    float v = -1.0f;
    return queue.waitingValue(control, v) ? v : -1.0f;
}

// A control waits with its latest value until the reader has applied that
// one, not an earlier one; through the ring and through the full ring's
// latest values alike.
TEST(EditQueue, LatestEditWaitsUntilItIsApplied)
{
    EditQueue queue;
    EXPECT_EQ(waiting(queue, 1), -1.0f);
    queue.push({Kind::begin, 1, 0.0f});
    queue.push({Kind::value, 1, 0.3f});
    queue.push({Kind::value, 1, 0.4f});
    queue.push({Kind::end, 1, 0.0f});
    queue.push({Kind::value, 2, 0.9f});
    EXPECT_EQ(waiting(queue, 1), 0.4f);
    EXPECT_EQ(waiting(queue, 2), 0.9f);
    EXPECT_EQ(waiting(queue, 3), -1.0f);
    EditMessage m;
    ASSERT_TRUE(queue.pop(m));  // begin
    queue.markApplied(m);
    ASSERT_TRUE(queue.pop(m));
    ASSERT_EQ(m.value, 0.3f);
    EXPECT_EQ(waiting(queue, 1), 0.4f) << "popped, not applied";
    queue.markApplied(m);
    EXPECT_EQ(waiting(queue, 1), 0.4f) << "an earlier edit applied";
    ASSERT_TRUE(queue.pop(m));
    ASSERT_EQ(m.value, 0.4f);
    queue.markApplied(m);
    EXPECT_EQ(waiting(queue, 1), -1.0f);
    EXPECT_EQ(waiting(queue, 2), 0.9f);
    applyAll(queue);
    EXPECT_EQ(waiting(queue, 2), -1.0f);

    // The ring full: the latest values carry their numbers too.
    queue.push({Kind::begin, 3, 0.0f});
    for (std::uint32_t i = 0; i < 2 * EditQueue::kCapacity; ++i)
        queue.push({Kind::value, 3, static_cast<float>(i) / (4.0f * EditQueue::kCapacity)});
    queue.push({Kind::end, 3, 0.0f});
    const float last = static_cast<float>(2 * EditQueue::kCapacity - 1) / (4.0f * EditQueue::kCapacity);
    EXPECT_EQ(waiting(queue, 3), last);
    std::vector<EditMessage> out;
    while (queue.pop(m) && !(m.kind == Kind::value && m.value == last)) {
        queue.markApplied(m);
        EXPECT_EQ(waiting(queue, 3), last) << m.value;
    }
    ASSERT_EQ(m.value, last) << "the latest value arrives last";
    queue.markApplied(m);
    EXPECT_EQ(waiting(queue, 3), -1.0f);
    EXPECT_TRUE(applyAll(queue).empty());
}

// A state load while edits wait (in the ring and beyond it): nothing waits,
// the values sent before it never arrive, their gestures still close, and
// edits after it flow as before.
TEST(EditQueue, StateLoadSupersedesWaitingEdits)
{
    for (std::uint32_t values : {3u, 3 * EditQueue::kCapacity}) {
        EditQueue queue;
        queue.push({Kind::begin, 0, 0.0f});
        for (std::uint32_t i = 0; i < values; ++i)
            queue.push({Kind::value, 0, 0.25f});
        queue.push({Kind::end, 0, 0.0f});
        queue.push({Kind::value, 3, 0.75f});
        queue.supersede();
        EXPECT_EQ(waiting(queue, 0), -1.0f) << values;
        EXPECT_EQ(waiting(queue, 3), -1.0f) << values;
        queue.push({Kind::begin, 1, 0.0f});
        queue.push({Kind::value, 1, 0.125f});
        queue.push({Kind::end, 1, 0.0f});
        EXPECT_EQ(waiting(queue, 1), 0.125f) << values;
        const std::vector<EditMessage> out = applyAll(queue);
        std::vector<EditMessage> valuesSeen;
        int open = 0;
        for (const EditMessage& m : out) {
            if (m.kind == Kind::value)
                valuesSeen.push_back(m);
            else
                open += m.kind == Kind::begin ? 1 : -1;
        }
        EXPECT_EQ(open, 0) << values;
        ASSERT_EQ(valuesSeen.size(), 1u) << values;
        EXPECT_EQ(valuesSeen[0].control, 1) << values;
        EXPECT_EQ(valuesSeen[0].value, 0.125f) << values;
        EXPECT_EQ(waiting(queue, 1), -1.0f) << values;
    }
}

}  // namespace
}  // namespace clap_adapter
}  // namespace velmora
