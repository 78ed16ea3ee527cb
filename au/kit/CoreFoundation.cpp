// The platform's Core Foundation objects: one reference-counted base, and a
// kind for each of string, number, data, array and dictionary.

#include <CoreFoundation/CoreFoundation.h>

#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace {

// These values are what CFGetTypeID returns. None is 0, which stands for a null reference.
enum Kind : CFTypeID { kString = 7, kNumber = 22, kData = 20, kArray = 19, kDictionary = 18 };

// Common head of each object behind a CF reference. The kind tells as which derived type it may be
// cast to, and the virtual destructor lets releaseObject delete through this base.
struct Object {
    explicit Object(CFTypeID k) : kind(k) {}
    virtual ~Object() = default;
    const CFTypeID kind;
    // Starts at 1: the creator owns that reference and gives it up with CFRelease.
    std::atomic<long> references{1};
    // Set for constant strings; retain and release then leave the count alone and the object is
    // not deleted.
    bool immortal = false;
};

struct String : Object {
    explicit String(std::string t) : Object(kString), text(std::move(t)) {}
    std::string text;
};

// The isFloat flag says which of the two values counts; the other stays at zero.
struct Number : Object {
    Number() : Object(kNumber) {}
    bool isFloat = false;
    SInt64 integer = 0;
    double real = 0.0;
};

struct Data : Object {
    Data() : Object(kData) {}
    std::vector<UInt8> bytes;
};

// Declared ahead because Held calls them in its inline members.
void retainObject(const void* value);
void releaseObject(const void* value);

// Holds one reference to what it points at.
struct Held {
    Held() = default;
    explicit Held(const void* v) : value(v) { retainObject(value); }
    Held(const Held& other) : Held(other.value) {}
    // The new value is retained by the copy before the old one is released, when copy goes out of
    // scope. This keeps self-assignment correct, even if this is the last reference to the object.
    Held& operator=(const Held& other)
    {
        Held copy(other);
        std::swap(value, copy.value);
        return *this;
    }
    ~Held() { releaseObject(value); }
    const void* value = nullptr;
};

struct Array : Object {
    Array() : Object(kArray) {}
    std::vector<Held> values;
};

struct Dictionary : Object {
    Dictionary() : Object(kDictionary) {}
    std::vector<std::pair<Held, Held>> entries;  // few entries: a list keeps the order they came in

    // Linear search by CFEqual, so two separate strings with the same text are the same key. The
    // pointer it returns goes stale once an entry is added or removed.
    std::pair<Held, Held>* find(const void* key)
    {
        for (auto& entry : entries)
            if (CFEqual(entry.first.value, key))
                return &entry;
        return nullptr;
    }
};

Object* object(const void* value) { return const_cast<Object*>(static_cast<const Object*>(value)); }

// Checked cast: null and an object of another kind both give null, which lets the public calls
// handle either with one test. The value must still point at an Object, since the kind is read
// from it.
template <typename T>
T* as(const void* value, CFTypeID kind)
{
    Object* o = object(value);
    return o != nullptr && o->kind == kind ? static_cast<T*>(o) : nullptr;
}

void retainObject(const void* value)
{
    // Relaxed order is enough because the caller already holds a reference, so the object cannot
    // vanish meanwhile.
    if (Object* o = object(value); o != nullptr && !o->immortal)
        o->references.fetch_add(1, std::memory_order_relaxed);
}

void releaseObject(const void* value)
{
    Object* o = object(value);
    if (o == nullptr || o->immortal)
        return;
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference.
    // The acquire and release order makes other threads' earlier writes visible before the delete.
    // Deleting an array or dictionary releases what it holds in turn.
    if (o->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete o;
}

// A failed allocation of the object gives null instead of throwing, and the create functions pass
// that on as a null reference.
template <typename T, typename... Args>
T* make(Args&&... args)
{
    return new (std::nothrow) T(std::forward<Args>(args)...);
}

bool validEncoding(CFStringEncoding encoding)
{
    return encoding == kCFStringEncodingUTF8 || encoding == kCFStringEncodingASCII;
}

bool isAscii(const std::string& text)
{
    // The unsigned type matters: with a signed char, bytes from 0x80 up would be negative and pass
    // the test. Empty text counts as ASCII.
    for (unsigned char c : text)
        if (c >= 0x80)
            return false;
    return true;
}

}  // namespace

// The create functions below ignore the callbacks they are given; containers here retain their
// contents through Held and compare with CFEqual.
const CFArrayCallBacks kCFTypeArrayCallBacks = {0};
const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks = {0};
const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks = {0};

CFTypeRef CFRetain(CFTypeRef value)
{
    retainObject(value);
    return value;
}

void CFRelease(CFTypeRef value) { releaseObject(value); }

// A snapshot that other threads may change at once. Immortal objects report the largest CFIndex,
// null reports 0.
CFIndex CFGetRetainCount(CFTypeRef value)
{
    const Object* o = object(value);
    if (o == nullptr)
        return 0;
    return o->immortal ? std::numeric_limits<CFIndex>::max() : o->references.load();
}

CFTypeID CFGetTypeID(CFTypeRef value)
{
    const Object* o = object(value);
    return o != nullptr ? o->kind : 0;
}

// Compares by content and recurses into containers. Two nulls are equal; objects of different
// kinds are not.
Boolean CFEqual(CFTypeRef a, CFTypeRef b)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr || CFGetTypeID(a) != CFGetTypeID(b))
        return false;
    switch (CFGetTypeID(a)) {
    case kString:
        return as<String>(a, kString)->text == as<String>(b, kString)->text;
    case kData:
        return as<Data>(a, kData)->bytes == as<Data>(b, kData)->bytes;
    case kNumber: {
        const Number* x = as<Number>(a, kNumber);
        const Number* y = as<Number>(b, kNumber);
        // With a float on either side both are compared as double, so integer 2 equals 2.0. A NaN
        // equals itself only as the same object, through the pointer test at the top.
        if (x->isFloat || y->isFloat) {
            const double dx = x->isFloat ? x->real : static_cast<double>(x->integer);
            const double dy = y->isFloat ? y->real : static_cast<double>(y->integer);
            return dx == dy;
        }
        return x->integer == y->integer;
    }
    case kArray: {
        const auto& x = as<Array>(a, kArray)->values;
        const auto& y = as<Array>(b, kArray)->values;
        if (x.size() != y.size())
            return false;
        for (std::size_t i = 0; i < x.size(); ++i)
            if (!CFEqual(x[i].value, y[i].value))
                return false;
        return true;
    }
    case kDictionary: {
        Dictionary* x = as<Dictionary>(a, kDictionary);
        Dictionary* y = as<Dictionary>(b, kDictionary);
        if (x->entries.size() != y->entries.size())
            return false;
        // Order does not matter. Equal counts plus a match for each entry of x are enough, because
        // CFDictionarySetValue never stores a key twice.
        for (const auto& entry : x->entries) {
            const auto* other = y->find(entry.first.value);
            if (other == nullptr || !CFEqual(entry.second.value, other->second.value))
                return false;
        }
        return true;
    }
    default:
        return false;
    }
}

// ---------------------------------------------------------------- strings

CFTypeID CFStringGetTypeID(void) { return kString; }

// Equal text gives the same object each time, so the result can be kept without retaining it and
// releasing it does nothing.
CFStringRef __CFStringMakeConstantString(const char* text)
{
    static std::mutex mutex;
    static auto* constants = new std::map<std::string, String*>();  // never freed: the strings outlive every user
    const std::lock_guard<std::mutex> lock(mutex);
    // A reference into the map: new text inserts a null pointer here, and the assignment below
    // fills that slot.
    String*& s = (*constants)[text];
    if (s == nullptr) {
        s = new String(text);
        s->immortal = true;
    }
    return reinterpret_cast<CFStringRef>(static_cast<Object*>(s));
}

// The text is copied, so the caller's buffer may go afterwards. Null comes back for null text, an
// unsupported encoding, or non-ASCII bytes under the ASCII encoding.
CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* text, CFStringEncoding encoding)
{
    if (text == nullptr || !validEncoding(encoding))
        return nullptr;
    std::string t(text);
    if (encoding == kCFStringEncodingASCII && !isAscii(t))
        return nullptr;
    return reinterpret_cast<CFStringRef>(static_cast<Object*>(make<String>(std::move(t))));
}

CFStringRef CFStringCreateWithFormat(CFAllocatorRef, CFDictionaryRef, CFStringRef format, ...)
{
    const String* f = as<String>(format, kString);
    if (f == nullptr)
        return nullptr;
    std::va_list args;
    va_start(args, format);
    std::va_list again;
    // The measuring pass uses up args, so the writing pass needs its own copy.
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, f->text.c_str(), args);
    va_end(args);
    std::string text;
    if (length > 0) {
        // One extra byte for the terminator vsnprintf writes, cut off again below. For "%d dB" and
        // 12 the length is 5, the buffer 6 and the final text 5.
        text.resize(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), f->text.c_str(), again);
        text.resize(static_cast<std::size_t>(length));
    }
    va_end(again);
    return reinterpret_cast<CFStringRef>(static_cast<Object*>(make<String>(std::move(text))));
}

CFIndex CFStringGetLength(CFStringRef string)
{
    const String* s = as<String>(string, kString);
    return s != nullptr ? static_cast<CFIndex>(s->text.size()) : 0;
}

Boolean CFStringGetCString(CFStringRef string, char* buffer, CFIndex bufferSize, CFStringEncoding encoding)
{
    const String* s = as<String>(string, kString);
    if (s == nullptr || buffer == nullptr || bufferSize <= 0 || !validEncoding(encoding))
        return false;
    if (encoding == kCFStringEncodingASCII && !isAscii(s->text))
        return false;
    // Equal sizes fail too, because the terminator needs a byte: text of 5 bytes needs a buffer of
    // 6. The buffer is left untouched on failure.
    if (static_cast<std::size_t>(bufferSize) <= s->text.size())
        return false;
    std::memcpy(buffer, s->text.data(), s->text.size());
    buffer[s->text.size()] = '\0';
    return true;
}

// ---------------------------------------------------------------- numbers

CFTypeID CFNumberGetTypeID(void) { return kNumber; }

// The type decides how many bytes are read from value, so it must match what value points at.
// Integers are widened to SInt64 and floats to double, and the original width is not kept.
CFNumberRef CFNumberCreate(CFAllocatorRef, CFNumberType type, const void* value)
{
    if (value == nullptr)
        return nullptr;
    Number* n = make<Number>();
    if (n == nullptr)
        return nullptr;
    switch (type) {
    case kCFNumberSInt8Type: n->integer = *static_cast<const SInt8*>(value); break;
    case kCFNumberSInt16Type: n->integer = *static_cast<const SInt16*>(value); break;
    case kCFNumberSInt32Type: n->integer = *static_cast<const SInt32*>(value); break;
    case kCFNumberIntType: n->integer = *static_cast<const int*>(value); break;
    case kCFNumberSInt64Type: n->integer = *static_cast<const SInt64*>(value); break;
    case kCFNumberFloat32Type: n->isFloat = true; n->real = *static_cast<const Float32*>(value); break;
    case kCFNumberFloat64Type:
    case kCFNumberDoubleType: n->isFloat = true; n->real = *static_cast<const Float64*>(value); break;
    default:
        // An unsupported type must free the object made above, as nobody else refers to it yet.
        delete n;
        return nullptr;
    }
    return reinterpret_cast<CFNumberRef>(static_cast<Object*>(n));
}

namespace {

// Writes the number as a T and returns whether it came through unchanged. A value is written even
// when the answer is false.
template <typename T>
Boolean storeInteger(const Number& n, void* out)
{
    if (n.isFloat) {
        const double r = n.real;
        const bool fits = std::isfinite(r) && r >= static_cast<double>(std::numeric_limits<T>::min()) &&
            r <= static_cast<double>(std::numeric_limits<T>::max());
        // For SInt8, 300.0 does not fit and stores 0, while 2.5 fits and stores 2; both return
        // false, the second because 2 differs from 2.5.
        const T v = fits ? static_cast<T>(r) : T{0};
        std::memcpy(out, &v, sizeof v);
        return fits && static_cast<double>(v) == r;
    }
    // An integer that is too wide keeps its low bits: 300 as SInt8 becomes 44, and the comparison
    // below reports the loss.
    const T v = static_cast<T>(n.integer);
    std::memcpy(out, &v, sizeof v);
    return static_cast<SInt64>(v) == n.integer;
}

template <typename T>
Boolean storeReal(const Number& n, void* out)
{
    const T v = n.isFloat ? static_cast<T>(n.real) : static_cast<T>(n.integer);
    std::memcpy(out, &v, sizeof v);
    // NaN is unequal even to itself, so it is accepted separately. A double 0.1 read as Float32 is
    // rounded and returns false, while 0.5 is exact and returns true.
    return n.isFloat ? static_cast<double>(v) == n.real || std::isnan(n.real)
                     : static_cast<SInt64>(v) == n.integer;
}

}  // namespace

// False has two meanings for the output: with a wrong object or unsupported type value is
// untouched, but after a lossy conversion it holds the converted result.
Boolean CFNumberGetValue(CFNumberRef number, CFNumberType type, void* value)
{
    const Number* n = as<Number>(number, kNumber);
    if (n == nullptr || value == nullptr)
        return false;
    switch (type) {
    case kCFNumberSInt8Type: return storeInteger<SInt8>(*n, value);
    case kCFNumberSInt16Type: return storeInteger<SInt16>(*n, value);
    case kCFNumberSInt32Type: return storeInteger<SInt32>(*n, value);
    case kCFNumberIntType: return storeInteger<int>(*n, value);
    case kCFNumberSInt64Type: return storeInteger<SInt64>(*n, value);
    case kCFNumberFloat32Type: return storeReal<Float32>(*n, value);
    case kCFNumberFloat64Type:
    case kCFNumberDoubleType: return storeReal<Float64>(*n, value);
    default: return false;
    }
}

// ---------------------------------------------------------------- data

CFTypeID CFDataGetTypeID(void) { return kData; }

// Copies the bytes. Null is accepted when length is 0 and gives an empty object.
CFDataRef CFDataCreate(CFAllocatorRef, const UInt8* bytes, CFIndex length)
{
    if (length < 0 || (bytes == nullptr && length > 0))
        return nullptr;
    Data* d = make<Data>();
    if (d != nullptr)
        d->bytes.assign(bytes, bytes + length);
    return reinterpret_cast<CFDataRef>(static_cast<Object*>(d));
}

// The capacity argument is ignored; the data starts empty and grows as needed.
CFMutableDataRef CFDataCreateMutable(CFAllocatorRef, CFIndex)
{
    return reinterpret_cast<CFMutableDataRef>(static_cast<Object*>(make<Data>()));
}

CFMutableDataRef CFDataCreateMutableCopy(CFAllocatorRef, CFIndex, CFDataRef data)
{
    const Data* source = as<Data>(data, kData);
    if (source == nullptr)
        return nullptr;
    Data* d = make<Data>();
    if (d != nullptr)
        d->bytes = source->bytes;
    return reinterpret_cast<CFMutableDataRef>(static_cast<Object*>(d));
}

// The source must not lie inside this same data, because vector insert requires a range from
// elsewhere. Null bytes and lengths of zero or less change nothing.
void CFDataAppendBytes(CFMutableDataRef data, const UInt8* bytes, CFIndex length)
{
    if (Data* d = as<Data>(data, kData); d != nullptr && bytes != nullptr && length > 0)
        d->bytes.insert(d->bytes.end(), bytes, bytes + length);
}

// Shortening drops bytes from the end; lengthening adds zero bytes.
void CFDataSetLength(CFMutableDataRef data, CFIndex length)
{
    if (Data* d = as<Data>(data, kData); d != nullptr && length >= 0)
        d->bytes.resize(static_cast<std::size_t>(length), 0);
}

CFIndex CFDataGetLength(CFDataRef data)
{
    const Data* d = as<Data>(data, kData);
    return d != nullptr ? static_cast<CFIndex>(d->bytes.size()) : 0;
}

// The pointer belongs to the data object and stays good until the object is freed or an append or
// length change moves the bytes.
const UInt8* CFDataGetBytePtr(CFDataRef data)
{
    const Data* d = as<Data>(data, kData);
    return d != nullptr ? d->bytes.data() : nullptr;
}

UInt8* CFDataGetMutableBytePtr(CFMutableDataRef data)
{
    Data* d = as<Data>(data, kData);
    return d != nullptr ? d->bytes.data() : nullptr;
}

// ---------------------------------------------------------------- arrays

CFTypeID CFArrayGetTypeID(void) { return kArray; }

// Each element is retained as it is added, so the caller keeps its own references and must still
// release them.
CFArrayRef CFArrayCreate(CFAllocatorRef, const void** values, CFIndex count, const CFArrayCallBacks*)
{
    if (count < 0 || (values == nullptr && count > 0))
        return nullptr;
    Array* a = make<Array>();
    if (a != nullptr)
        for (CFIndex i = 0; i < count; ++i)
            a->values.emplace_back(values[i]);
    return reinterpret_cast<CFArrayRef>(static_cast<Object*>(a));
}

CFIndex CFArrayGetCount(CFArrayRef array)
{
    const Array* a = as<Array>(array, kArray);
    return a != nullptr ? static_cast<CFIndex>(a->values.size()) : 0;
}

// The element is borrowed: a caller that needs it beyond the array's life must retain it. An index
// out of range gives null.
const void* CFArrayGetValueAtIndex(CFArrayRef array, CFIndex index)
{
    const Array* a = as<Array>(array, kArray);
    if (a == nullptr || index < 0 || static_cast<std::size_t>(index) >= a->values.size())
        return nullptr;
    return a->values[static_cast<std::size_t>(index)].value;
}

// ---------------------------------------------------------------- dictionaries

CFTypeID CFDictionaryGetTypeID(void) { return kDictionary; }

CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef, CFIndex, const CFDictionaryKeyCallBacks*,
                                                 const CFDictionaryValueCallBacks*)
{
    return reinterpret_cast<CFMutableDictionaryRef>(static_cast<Object*>(make<Dictionary>()));
}

// A shallow copy: the new dictionary has its own entry list but shares the key and value objects,
// each retained once more.
CFMutableDictionaryRef CFDictionaryCreateMutableCopy(CFAllocatorRef, CFIndex, CFDictionaryRef dictionary)
{
    const Dictionary* source = as<Dictionary>(dictionary, kDictionary);
    if (source == nullptr)
        return nullptr;
    Dictionary* d = make<Dictionary>();
    if (d != nullptr)
        d->entries = source->entries;
    return reinterpret_cast<CFMutableDictionaryRef>(static_cast<Object*>(d));
}

CFIndex CFDictionaryGetCount(CFDictionaryRef dictionary)
{
    const Dictionary* d = as<Dictionary>(dictionary, kDictionary);
    return d != nullptr ? static_cast<CFIndex>(d->entries.size()) : 0;
}

// Tells a missing key from one stored with a null value, which CFDictionaryGetValue reports alike.
Boolean CFDictionaryContainsKey(CFDictionaryRef dictionary, const void* key)
{
    Dictionary* d = as<Dictionary>(dictionary, kDictionary);
    return d != nullptr && d->find(key) != nullptr;
}

const void* CFDictionaryGetValue(CFDictionaryRef dictionary, const void* key)
{
    Dictionary* d = as<Dictionary>(dictionary, kDictionary);
    if (d == nullptr)
        return nullptr;
    const auto* entry = d->find(key);
    return entry != nullptr ? entry->second.value : nullptr;
}

void CFDictionarySetValue(CFMutableDictionaryRef dictionary, const void* key, const void* value)
{
    Dictionary* d = as<Dictionary>(dictionary, kDictionary);
    if (d == nullptr || key == nullptr)
        return;
    // An existing entry keeps its place and its original key object; just the value is swapped,
    // the old one being released. A new key goes to the end.
    if (auto* entry = d->find(key))
        entry->second = Held(value);
    else
        d->entries.emplace_back(Held(key), Held(value));
}

void CFDictionaryRemoveValue(CFMutableDictionaryRef dictionary, const void* key)
{
    Dictionary* d = as<Dictionary>(dictionary, kDictionary);
    if (d == nullptr)
        return;
    if (auto* entry = d->find(key))
        d->entries.erase(d->entries.begin() + (entry - d->entries.data()));
}

// Each non-null array needs room for CFDictionaryGetCount entries. The same index in both belongs
// to one pair, in insertion order, and the references are borrowed.
void CFDictionaryGetKeysAndValues(CFDictionaryRef dictionary, const void** keys, const void** values)
{
    const Dictionary* d = as<Dictionary>(dictionary, kDictionary);
    if (d == nullptr)
        return;
    for (std::size_t i = 0; i < d->entries.size(); ++i) {
        if (keys != nullptr)
            keys[i] = d->entries[i].first.value;
        if (values != nullptr)
            values[i] = d->entries[i].second.value;
    }
}
