// A named mutex held by the application (the single-instance guard) and the
// test whether another instance holds one.
#pragma once

#include "win32/windef.h"

class CMutexObject {
public:
    CMutexObject() = default;
    ~CMutexObject() { Close(); }
    CMutexObject(const CMutexObject&) = delete;
    CMutexObject& operator=(const CMutexObject&) = delete;

    // Creates (not owned) or opens the named mutex; 1 when a handle was
    // returned. A handle held before is closed first.
    int Create(const char* name);
    // Closes a held handle: the close result, 0 when none was held.
    int Close();
    HANDLE GetHandle() const { return m_hMutex; }

    // 1 when the named mutex exists. With a frame class, the window of that
    // class (when one exists) is restored when minimised and its last active
    // popup made the foreground window.
    static int IsMutexPresent(const char* name, const char* frameClass = nullptr);

private:
    HANDLE m_hMutex = nullptr;
};
