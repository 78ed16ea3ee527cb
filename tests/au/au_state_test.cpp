// Class-info save and restore of the parameter values, through the entries:
// the kit's dictionary, whose "data" holds each scope's parameters.

#include <cmath>
#include <cstring>
#include <limits>

#include "au_units.h"

namespace au_test {
namespace {

// A Core Foundation object the test owns.
struct Owned {
    // Takes over the caller's reference without retaining it, so pass only an object the caller
    // owns, such as the result of a Create function or of save(). Null is allowed and means
    // nothing to release.
    explicit Owned(CFTypeRef o = nullptr) : object(o) {}
    // A copy would release the same single reference a second time, so copying is ruled out.
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    ~Owned()
    {
        // CFRelease must not be given null, which is a legal value here.
        if (object != nullptr)
            CFRelease(object);
    }
    CFTypeRef object;
};

std::vector<UInt8> bigEndian(std::initializer_list<UInt32> words)
{
    // Shifting out the high byte first makes the result independent of the host's byte order:
    // 0x40000000 becomes 40 00 00 00.
    std::vector<UInt8> bytes;
    for (UInt32 w : words)
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<UInt8>(w >> shift));
    return bytes;
}

// Yields the bit pattern, not a converted number: 0.25f gives 0x3E800000, where a cast would give
// 0. The patterns of NaN and infinity can be passed on the same way.
UInt32 bitsOf(Float32 value)
{
    UInt32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

SInt32 numberIn(CFDictionaryRef dict, const char* key)
{
    const CFTypeRef n = CFDictionaryGetValue(dict, CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8));
    // Stays -1 when the key is missing, so the result cannot pass for version 0.
    SInt32 value = -1;
    EXPECT_TRUE(n != nullptr && CFGetTypeID(n) == CFNumberGetTypeID()) << key;
    // The expectation above records a failure but does not stop, so null has to be ruled out again
    // before the read.
    if (n != nullptr)
        CFNumberGetValue(static_cast<CFNumberRef>(n), kCFNumberSInt32Type, &value);
    return value;
}

class StateTest : public ::testing::TestWithParam<UnitKind> {
protected:
    const UnitKind& kind() const { return GetParam(); }

    // The unit's class info, owned by the caller.
    CFPropertyListRef save(HostedUnit& unit)
    {
        UInt32 size = 0;
        Boolean writable = 0;
        EXPECT_EQ(unit.getPropertyInfo(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &size, &writable),
                  noErr);
        // The property's value is a reference to the dictionary, so its size is a pointer's,
        // however much state is saved.
        EXPECT_EQ(size, sizeof(CFPropertyListRef));
        EXPECT_EQ(writable, 1);
        CFPropertyListRef state = nullptr;
        EXPECT_EQ(unit.get(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, state), noErr);
        return state;
    }
    // Hands back the status unchecked, because the tests expect refusals as well as successes.
    OSStatus restore(HostedUnit& unit, CFPropertyListRef state)
    {
        return unit.set(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, state);
    }
    // Ids run from 0 without gaps, so an index into the result is the parameter's id.
    std::vector<Float32> values(HostedUnit& unit)
    {
        std::vector<Float32> v;
        for (UInt32 id = 0; id < kind().parameterCount; ++id)
            v.push_back(unit.parameter(id));
        return v;
    }
    // The global parameters' part of the data: id and value of each.
    std::vector<UInt8> globalPart(const std::vector<Float32>& v)
    {
        // Three header words come first, then two words per parameter: two values give 12 + 16 =
        // 28 bytes.
        std::vector<UInt8> bytes = bigEndian({kAudioUnitScope_Global, 0, static_cast<UInt32>(v.size())});
        for (UInt32 id = 0; id < v.size(); ++id) {
            const std::vector<UInt8> entry = bigEndian({id, bitsOf(v[id])});
            bytes.insert(bytes.end(), entry.begin(), entry.end());
        }
        return bytes;
    }
    // A copy of state with its data replaced.
    CFPropertyListRef withData(CFPropertyListRef state, const std::vector<UInt8>& bytes)
    {
        // The given state stays untouched, so one good state can serve many variants; capacity 0
        // sets no limit. The caller owns the copy.
        CFMutableDictionaryRef copy = CFDictionaryCreateMutableCopy(nullptr, 0, static_cast<CFDictionaryRef>(state));
        // The local reference is dropped on return, so the copy has to hold its own from the
        // moment the value is set.
        const Owned data(CFDataCreate(nullptr, bytes.data(), static_cast<CFIndex>(bytes.size())));
        CFDictionarySetValue(copy, CFSTR("data"), data.object);
        return copy;
    }
    // Replaces one number and leaves the data intact, so a refusal can only come from that key.
    CFPropertyListRef withNumber(CFPropertyListRef state, const char* key, SInt32 value)
    {
        CFMutableDictionaryRef copy = CFDictionaryCreateMutableCopy(nullptr, 0, static_cast<CFDictionaryRef>(state));
        const Owned number(CFNumberCreate(nullptr, kCFNumberSInt32Type, &value));
        CFDictionarySetValue(copy, CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8), number.object);
        return copy;
    }
};

// The kit's layout: version 0, the unit's registration codes, the preset
// name, and the data: per scope with parameters, its number, the element,
// the count and (id, value) pairs, all big-endian.
TEST_P(StateTest, SavesEveryParameterInTheKitsLayout)
{
    HostedUnit unit(componentOf(kind()));
    // The values differ from each other, so swapped ids would show. A unit with fewer parameters
    // uses the leading ones; one with more than four would read past the end.
    const std::vector<Float32> set = {0.125f, 0.75f, -2.5f, 0.0625f};
    for (UInt32 id = 0; id < kind().parameterCount; ++id)
        ASSERT_EQ(unit.setParameter(id, set[id]), noErr);
    const Owned state(save(unit));
    ASSERT_EQ(CFGetTypeID(state.object), CFDictionaryGetTypeID());
    const auto dict = static_cast<CFDictionaryRef>(state.object);
    const AudioComponentDescription d = au_host::descriptionOf(kind().stereo);
    EXPECT_EQ(numberIn(dict, "version"), 0);
    // The registration codes are unsigned but are read back as signed 32-bit numbers, hence the
    // casts.
    EXPECT_EQ(numberIn(dict, "type"), static_cast<SInt32>(d.componentType));
    EXPECT_EQ(numberIn(dict, "subtype"), static_cast<SInt32>(d.componentSubType));
    EXPECT_EQ(numberIn(dict, "manufacturer"), static_cast<SInt32>(d.componentManufacturer));
    char name[32] = {};
    EXPECT_TRUE(CFStringGetCString(static_cast<CFStringRef>(CFDictionaryGetValue(dict, CFSTR("name"))), name,
                                   sizeof name, kCFStringEncodingUTF8));
    EXPECT_STREQ(name, "Untitled");
    const auto data = static_cast<CFDataRef>(CFDictionaryGetValue(dict, CFSTR("data")));
    ASSERT_EQ(CFGetTypeID(data), CFDataGetTypeID());
    const std::vector<UInt8> bytes(CFDataGetBytePtr(data), CFDataGetBytePtr(data) + CFDataGetLength(data));
    // Comparing the whole vector also proves that no other scope or element adds bytes.
    EXPECT_EQ(bytes, globalPart(std::vector<Float32>(set.begin(), set.begin() + kind().parameterCount)));
}

TEST_P(StateTest, RestoresIntoAnotherInstanceInitializedOrNot)
{
    HostedUnit source(componentOf(kind()));
    // Most of these values have no exact binary form, so exact equality after the restore shows
    // that the bits were carried over unrounded.
    for (UInt32 id = 0; id < kind().parameterCount; ++id)
        ASSERT_EQ(source.setParameter(id, 0.1f * static_cast<float>(id + 1)), noErr);
    const Owned state(save(source));
    for (bool initialized : {false, true}) {
        HostedUnit target(componentOf(kind()));
        if (initialized) {
            ASSERT_EQ(target.initialize(), noErr);
        }
        ASSERT_EQ(restore(target, state.object), noErr);
        EXPECT_EQ(values(target), values(source));
        const Owned again(save(target));
        // CFEqual compares the contents, as the two data objects belong to separate saves.
        EXPECT_TRUE(CFEqual(CFDictionaryGetValue(static_cast<CFDictionaryRef>(again.object), CFSTR("data")),
                            CFDictionaryGetValue(static_cast<CFDictionaryRef>(state.object), CFSTR("data"))));
    }
}

// A damaged or foreign state is refused whole: nothing changes. Each
// damaged data starts with a whole part that would change every value, so
// a partial restore would show.
TEST_P(StateTest, RefusesDamagedOrForeignState)
{
    HostedUnit unit(componentOf(kind()));
    // Moves parameter 0 away from the 0.5 that the leading part below carries, so applying that
    // part cannot go unnoticed.
    ASSERT_EQ(unit.setParameter(0, 0.375f), noErr);
    const Owned good(save(unit));
    const std::vector<Float32> before = values(unit);
    const std::vector<UInt8> changing = globalPart(std::vector<Float32>(kind().parameterCount, 0.5f));
    // Puts the damage behind a complete part: a reader that applies entries as it goes would have
    // set parameter 0 to 0.5 before meeting it.
    const auto after = [&](std::vector<UInt8> tail) {
        std::vector<UInt8> bytes = changing;
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        return bytes;
    };
    const UInt32 nan = bitsOf(std::numeric_limits<Float32>::quiet_NaN());
    const UInt32 inf = bitsOf(std::numeric_limits<Float32>::infinity());

    // Each state carries one reference, which the loop releases; that is why the foreign state,
    // also held by its Owned, is retained once more.
    struct Damage {
        const char* name;
        CFPropertyListRef state;
    };
    HostedUnit other(componentOf(kind().stereo ? kMono : kStereo));
    const Owned foreign(save(other));
    // The tails are scope, element, count, then pairs. The first announces two pairs but holds
    // one, and the second lacks its count. The third's 0x40000000 pairs of 8 bytes come to
    // 0x200000000, which wraps to 0 in 32 bits, so a length check done in that width would let it
    // through.
    const Damage cases[] = {
        {"a part cut short", withData(good.object, after(bigEndian({0, 0, 2, 1, bitsOf(0.25f)})))},
        {"a header cut short", withData(good.object, after(bigEndian({0, 0})))},
        {"a count beyond the data", withData(good.object, after(bigEndian({0, 0, 0x40000000, 0, 0})))},
        {"an unknown scope", withData(good.object, after(bigEndian({9, 0, 1, 0, bitsOf(0.25f)})))},
        {"a NaN value", withData(good.object, after(bigEndian({0, 0, 1, 1, nan})))},
        {"an infinite value", withData(good.object, after(bigEndian({0, 0, 1, 0, inf})))},
        {"another version", withNumber(good.object, "version", 1)},
        {"another manufacturer", withNumber(good.object, "manufacturer", 0x41424344)},
        {"the other unit's state", CFRetain(foreign.object)},
        {"not a dictionary", CFDataCreate(nullptr, changing.data(), static_cast<CFIndex>(changing.size()))},
    };
    for (const Damage& c : cases) {
        EXPECT_EQ(restore(unit, c.state), kAudioUnitErr_InvalidPropertyValue) << c.name;
        // One unit serves all cases, so the values are checked after each to tie a change to the
        // case that caused it.
        EXPECT_EQ(values(unit), before) << c.name;
        CFRelease(c.state);
    }
    // A null reference of the right size is an invalid value, unlike the null data pointer further
    // down, which is answered with paramErr.
    const CFPropertyListRef none = nullptr;
    EXPECT_EQ(restore(unit, none), kAudioUnitErr_InvalidPropertyValue);
    EXPECT_EQ(unit.setProperty(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &good.object, 4),
              kAudioUnitErr_InvalidPropertyValue)
        << "a size other than a reference's";
    EXPECT_EQ(unit.setProperty(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, nullptr, 8), paramErr);
    // The state itself is good, so only the scope can cause this refusal.
    EXPECT_EQ(unit.set(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Input, good.object), kAudioUnitErr_InvalidScope);
    EXPECT_EQ(values(unit), before);
}

// Whole data naming a parameter or an element the unit does not have: the
// kit skips those entries and restores the rest.
TEST_P(StateTest, SkipsUnknownParametersAndElements)
{
    HostedUnit unit(componentOf(kind()));
    const Owned good(save(unit));
    // Two pairs for element 0: id 1 gets 0.25, and id 40 does not exist. The next part addresses
    // element 3, which does not exist either, with 0.75 for id 0.
    std::vector<UInt8> bytes = bigEndian({kAudioUnitScope_Global, 0, 2, 1, bitsOf(0.25f), 40, bitsOf(0.5f)});
    const std::vector<UInt8> elsewhere = bigEndian({kAudioUnitScope_Global, 3, 1, 0, bitsOf(0.75f)});
    bytes.insert(bytes.end(), elsewhere.begin(), elsewhere.end());
    const Owned state(withData(good.object, bytes));
    std::vector<Float32> expected = values(unit);
    // Only id 1 may change. Parameter 0 keeping its value shows that the entry for element 3 was
    // not applied to element 0.
    expected[1] = 0.25f;
    EXPECT_EQ(restore(unit, state.object), noErr);
    EXPECT_EQ(values(unit), expected);
}

// Runs every test of the fixture once per unit; the names become part of the test names, so they
// must be distinct and free of spaces.
INSTANTIATE_TEST_SUITE_P(BothUnits, StateTest, ::testing::Values(kStereo, kMono),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace au_test
