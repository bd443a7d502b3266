// A window opened for the active command, as the command controller keeps
// it: its id, class name, whether it is on screen, how to destroy it, and
// the state of the request it waits for. The facility windows derive from
// it through CCommandBaseWindow.
#pragma once

#include "win32/windef.h"

class ICommandWindow {
public:
    virtual ~ICommandWindow() = default;

    virtual int GetWindowId() const = 0;
    virtual const char* GetWindowClassName() const = 0;
    // It has a handle or is shown.
    virtual BOOL IsOnScreen() const = 0;
    virtual void DestroyWindow() = 0;
    // A notice posted to the window (CDxWindow::PostCommand).
    virtual void PostCommand(int /*control*/, int /*code*/, int /*value*/) {}
    // The GM report window hears whether the system report finished (1)
    // or failed (0); other windows ignore it.
    virtual void OnSystemReportResult(int /*result*/) {}
    // The server's answer (result, serial) to a request the window sent; 1
    // when the window took it.
    virtual int OnRequestAnswer(int /*result*/, int /*serial*/) { return 0; }

    // The request sent for the window: its serial (-1 none), the time it
    // has waited and whether it is done.
    void BeginRequest(int serial)
    {
        m_nRequestSerial = serial;
        m_dwWaited = 0;
        m_bDone = FALSE;
    }
    int GetRequestSerial() const { return m_nRequestSerial; }
    BOOL IsRequestPending() const { return m_nRequestSerial != -1; }
    void EndRequest(BOOL done)
    {
        m_bDone = done;
        m_nRequestSerial = -1;
        m_dwWaited = 0;
    }
    BOOL IsRequestDone() const { return m_bDone; }
    DWORD GetRequestWaited() const { return m_dwWaited; }
    void AddRequestWaited(DWORD ms) { m_dwWaited += ms; }

private:
    int m_nRequestSerial = -1;
    DWORD m_dwWaited = 0;
    BOOL m_bDone = FALSE;
};
