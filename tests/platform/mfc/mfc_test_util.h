// Helpers for tests of the class library stand-ins.
#pragma once

#include <utility>

#include "mfc/exceptions.h"

namespace mfctest {

// Runs f; answers true when it raised an exception of type E (which is freed).
template <class E, class F>
bool Raises(F&& f)
{
    try {
        std::forward<F>(f)();
    } catch (E* e) {
        e->Delete();
        return true;
    } catch (CException* e) {
        e->Delete();
        return false;
    }
    return false;
}

// The m_cause of the CFileException or CArchiveException f raised; -1 if none.
template <class E, class F>
int CauseOf(F&& f)
{
    try {
        std::forward<F>(f)();
    } catch (E* e) {
        int cause = e->m_cause;
        e->Delete();
        return cause;
    } catch (CException* e) {
        e->Delete();
        return -2;
    }
    return -1;
}

}  // namespace mfctest
