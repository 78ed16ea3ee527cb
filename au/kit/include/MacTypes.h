#pragma once

// Basic types and status codes of the platform.

#include <stdint.h>

typedef uint8_t UInt8;
typedef int8_t SInt8;
typedef uint16_t UInt16;
typedef int16_t SInt16;
typedef uint32_t UInt32;
typedef int32_t SInt32;
typedef uint64_t UInt64;
typedef int64_t SInt64;
typedef float Float32;
typedef double Float64;
typedef unsigned char Boolean;
typedef UInt32 FourCharCode;
typedef FourCharCode OSType;

typedef SInt32 OSStatus;  // 32-bit status code
typedef SInt16 OSErr;     // 16-bit error code of older services
typedef char* Ptr;
typedef Ptr* Handle;

enum {
    noErr = 0,
    paramErr = -50,    // a null pointer or a too small size in a request
    memFullErr = -108  // an allocation failed
};
