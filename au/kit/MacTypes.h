#pragma once

// Basic types and status codes of the platform, as the Audio Unit kit and the
// effects use them.

#include <cstdint>

typedef std::uint8_t UInt8;
typedef std::int16_t SInt16;
typedef std::uint16_t UInt16;
typedef std::int32_t SInt32;
typedef std::uint32_t UInt32;
typedef std::int64_t SInt64;
typedef std::uint64_t UInt64;
typedef float Float32;
typedef double Float64;
typedef unsigned char Boolean;

typedef SInt32 OSStatus;  // 32-bit status code
typedef SInt16 OSErr;     // 16-bit error code of older services
typedef char** Handle;

enum : OSStatus {
    noErr = 0,
    paramErr = -50,    // a null pointer or a too small size in a request
    memFullErr = -108  // an allocation failed
};

// Component Manager codes.
const OSStatus badComponentInstance = static_cast<OSStatus>(0x80008001u);
const OSStatus badComponentSelector = static_cast<OSStatus>(0x80008002u);
