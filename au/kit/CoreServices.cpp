// The Component Manager's instance storage.

#include <CoreServices/CoreServices.h>

void SetComponentInstanceStorage(ComponentInstance instance, Handle storage)
{
    if (instance != nullptr)
        instance->storage = storage;
}
