// The platform services the effects and the kit call.

#include <cstring>

#include "Components.h"
#include "CoreFoundation.h"

Boolean CFStringGetCString(CFStringRef theString, char* buffer, CFIndex bufferSize, CFStringEncoding encoding)
{
    if (theString == nullptr || buffer == nullptr || encoding != kCFStringEncodingUTF8)
        return false;
    // An equal size is refused because the terminator needs one more byte: a text of length 4
    // needs a bufferSize of 5.
    if (bufferSize <= theString->length)
        return false;
    std::memcpy(buffer, theString->bytes, static_cast<std::size_t>(theString->length));
    // The size check above keeps this index inside the buffer.
    buffer[theString->length] = '\0';
    return true;
}

void SetComponentInstanceStorage(ComponentInstance instance, Handle storage)
{
    if (instance != nullptr)
        instance->storage = storage;
}
