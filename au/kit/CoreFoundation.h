#pragma once

// The Core Foundation strings the effects use: constant strings made with
// CFSTR, never released, and CFStringGetCString to copy them out.

#include <cstddef>

#include "MacTypes.h"

typedef long CFIndex;
typedef UInt32 CFStringEncoding;

enum : CFStringEncoding { kCFStringEncodingUTF8 = 0x08000100u };

// An immutable string: UTF-8 bytes and their count, without the terminator.
struct CFConstantString {
    const char* bytes;
    CFIndex length;
};

typedef const CFConstantString* CFStringRef;
typedef const struct CFArrayOpaque* CFArrayRef;

// A constant string with static storage for a string literal. Every
// evaluation of one CFSTR expression yields the same string.
#define CFSTR(literal)                                                                      \
    ([]() -> CFStringRef {                                                                  \
        static const CFConstantString constantString = {"" literal, sizeof(literal) - 1};   \
        return &constantString;                                                             \
    }())

// Copies the string zero-terminated into buffer. False, with nothing written,
// when an argument is null, the encoding is not UTF-8 or the text and its
// terminator do not fit in bufferSize bytes.
Boolean CFStringGetCString(CFStringRef theString, char* buffer, CFIndex bufferSize, CFStringEncoding encoding);
