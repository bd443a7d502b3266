// The notification object a handler is given, as the class it expects:
// null when there is none or it is of another class.
#pragma once

#include "mfc/object.h"

template <class T>
T* As(void* object)
{
    return object ? dynamic_cast<T*>(static_cast<CObject*>(object)) : nullptr;
}
