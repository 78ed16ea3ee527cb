// Class-info save and restore of the parameter values, through the entries.

#include <cstring>

#include "au_units.h"

namespace au_test {
namespace {

class StateTest : public ::testing::TestWithParam<UnitKind> {
protected:
    const UnitKind& kind() const { return GetParam(); }

    std::vector<unsigned char> save(HostedUnit& unit)
    {
        UInt32 size = 0;
        Boolean writable = 0;
        EXPECT_EQ(unit.getPropertyInfo(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &size, &writable),
                  noErr);
        EXPECT_EQ(writable, 1);
        std::vector<unsigned char> bytes(size + 16, 0xEE);
        UInt32 room = static_cast<UInt32>(bytes.size());
        EXPECT_EQ(unit.getProperty(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, bytes.data(), &room),
                  noErr);
        EXPECT_EQ(room, size);
        bytes.resize(room);
        return bytes;
    }
    OSStatus restore(HostedUnit& unit, const std::vector<unsigned char>& bytes)
    {
        return unit.setProperty(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, bytes.data(),
                                static_cast<UInt32>(bytes.size()));
    }
    std::vector<Float32> values(HostedUnit& unit)
    {
        std::vector<Float32> v;
        for (UInt32 id = 0; id < kind().parameterCount; ++id)
            v.push_back(unit.parameter(id));
        return v;
    }
};

// The bytes are the documented format: "AUCI", version 1, the count, then
// (id, value) pairs, all little-endian.
TEST_P(StateTest, SavesEveryParameterInTheDocumentedFormat)
{
    HostedUnit unit(entryOf(kind()));
    const Float32 set[] = {0.125f, 0.75f, -2.5f, 0.0625f};
    for (UInt32 id = 0; id < kind().parameterCount; ++id)
        ASSERT_EQ(unit.setParameter(id, set[id]), noErr);
    const std::vector<unsigned char> bytes = save(unit);
    ASSERT_EQ(bytes.size(), 12 + 8 * kind().parameterCount);
    EXPECT_EQ(std::memcmp(bytes.data(), "AUCI", 4), 0);
    const auto word = [&](std::size_t at) {
        return UInt32(bytes[at]) | UInt32(bytes[at + 1]) << 8 | UInt32(bytes[at + 2]) << 16 | UInt32(bytes[at + 3]) << 24;
    };
    EXPECT_EQ(word(4), 1u);
    EXPECT_EQ(word(8), kind().parameterCount);
    for (UInt32 id = 0; id < kind().parameterCount; ++id) {
        EXPECT_EQ(word(12 + 8 * id), id);
        UInt32 bits;
        std::memcpy(&bits, &set[id], 4);
        EXPECT_EQ(word(16 + 8 * id), bits);
    }
}

TEST_P(StateTest, RestoresIntoAnotherInstanceInitializedOrNot)
{
    HostedUnit source(entryOf(kind()));
    for (UInt32 id = 0; id < kind().parameterCount; ++id)
        ASSERT_EQ(source.setParameter(id, 0.1f * static_cast<float>(id + 1)), noErr);
    const std::vector<unsigned char> bytes = save(source);
    for (bool initialized : {false, true}) {
        HostedUnit target(entryOf(kind()));
        if (initialized)
            ASSERT_EQ(target.initialize(), noErr);
        ASSERT_EQ(restore(target, bytes), noErr);
        EXPECT_EQ(values(target), values(source));
        EXPECT_EQ(save(target), bytes);
    }
}

// A damaged or foreign state is refused whole: nothing changes.
TEST_P(StateTest, RefusesDamagedOrForeignState)
{
    HostedUnit unit(entryOf(kind()));
    ASSERT_EQ(unit.setParameter(0, 0.375f), noErr);
    const std::vector<unsigned char> good = save(unit);
    const std::vector<Float32> before = values(unit);

    struct Damage {
        const char* name;
        std::vector<unsigned char> bytes;
        OSStatus expected;
    };
    std::vector<Damage> cases;
    const auto damaged = [&](const char* name, std::size_t at, unsigned char value) {
        std::vector<unsigned char> b = good;
        b[at] = value;
        cases.push_back({name, b, kAudioUnitErr_InvalidPropertyValue});
    };
    damaged("magic", 0, 'X');
    damaged("version", 4, 2);
    damaged("count", 8, static_cast<unsigned char>(kind().parameterCount - 1));
    damaged("id out of range", 12 + 8, static_cast<unsigned char>(kind().parameterCount));
    damaged("id twice", 12 + 8, 0);
    std::vector<unsigned char> longer = good;
    longer.insert(longer.end(), {1, 2, 3, 4});
    cases.push_back({"trailing bytes", longer, kAudioUnitErr_InvalidPropertyValue});
    cases.push_back({"truncated", std::vector<unsigned char>(good.begin(), good.end() - 1), paramErr});
    cases.push_back({"empty", std::vector<unsigned char>(1, 0), paramErr});
    {
        HostedUnit other(entryOf(kind().stereo ? kMono : kStereo));
        cases.push_back({"the other unit's state", save(other), kind().stereo ? OSStatus{paramErr} : OSStatus{kAudioUnitErr_InvalidPropertyValue}});
    }
    // Every damaged value lands on a real parameter, so a partial restore would show.
    for (auto& c : cases) {
        for (std::size_t at = 16; at + 4 <= c.bytes.size(); at += 8)
            c.bytes[at + 3] = 0x3E;
        EXPECT_EQ(restore(unit, c.bytes), c.expected) << c.name;
        EXPECT_EQ(values(unit), before) << c.name;
    }
    EXPECT_EQ(unit.setProperty(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, nullptr, 44), paramErr);
    EXPECT_EQ(unit.setProperty(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Input, 0, good.data(),
                               static_cast<UInt32>(good.size())),
              kAudioUnitErr_InvalidScope);
    EXPECT_EQ(values(unit), before);
}

INSTANTIATE_TEST_SUITE_P(BothUnits, StateTest, ::testing::Values(kStereo, kMono),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace au_test
