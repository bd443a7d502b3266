// Shared by the item model tests.
#pragma once

#include "mfc/exceptions.h"

// 1 when f raises the class library's invalid-argument error (freed here).
template <class F>
int RaisesInvalidArg(F f)
{
    try {
        f();
    } catch (CInvalidArgException* e) {
        e->Delete();
        return 1;
    }
    return 0;
}
