/*
 * Holds one named mutex for the application, and detects another holder by trying to open the
 * mutex by name.
 */
#include "app/services/mutexobject.h"

#include "user/winuser.h"
#include "win32/winbase.h"

int CMutexObject::Create(const char* name)
{
    Close();
    m_hMutex = CreateMutexA(nullptr, FALSE, name);
    return m_hMutex ? 1 : 0;
}

int CMutexObject::Close()
{
    if (!m_hMutex) return 0;
    const BOOL result = CloseHandle(m_hMutex);
    m_hMutex = nullptr;
    return result;
}

int CMutexObject::IsMutexPresent(const char* name, const char* frameClass)
{
    HANDLE h = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, name);
    if (!h) return 0;
    if (frameClass) {
        if (HWND frame = FindWindowA(frameClass, nullptr)) {
            HWND popup = GetLastActivePopup(frame);
            if (IsIconic(frame)) ShowWindow(frame, SW_RESTORE);
            SetForegroundWindow(popup ? popup : frame);
        }
    }
    // Without this close, the test itself would keep the mutex in existence after its owner has
    // gone.
    CloseHandle(h);
    return 1;
}
