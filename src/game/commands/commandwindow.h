// A window opened for the active command, as the command controller keeps
// it: its id, class name, whether it is on screen, how to destroy it, and
// the state of the request it waits for. The facility windows derive from
// it through CCommandBaseWindow.
#pragma once

#include <any>
#include <cstring>
#include <vector>

#include "win32/windef.h"

// A command target: kind 0 a character, 1 a field object, 2 none (id 0).
struct SCommandTarget {
    enum { KIND_CHARACTER = 0, KIND_OBJECT = 1, KIND_NONE = 2 };
    DWORD kind = KIND_NONE;
    DWORD id = 0;

    bool IsSet() const { return kind != KIND_NONE && id != 0; }
    bool operator==(const SCommandTarget& other) const { return kind == other.kind && id == other.id; }
};

// What an opener hands the window it creates: the class and window id, the
// title banner, the command the window was opened for, and the data record
// with the extra values. The record is the answer's; the window copies what
// it keeps (std::any holds a copy). A window hosted inside another command
// window (the company window's shop, the member window's mail windows)
// names that window as its owner.
class ICommandWindow;
struct SCommandWindowInit {
    const char* windowClass = "";
    int windowId = 0;
    int titleImage = -1;
    int titleText = -1;
    int commandCode = 0;
    SCommandTarget target;
    std::any record;
    std::vector<LONG> values;
    ICommandWindow* owner = nullptr;
};

// An answer delivered to an open window: which delivery it is (the
// controller's operation, by name), the serial and result of the server's
// answer where the delivery carries them, values, and the records, valid
// only during the call (records holds pointers to the builder's data).
struct SCommandWindowAnswer {
    const char* operation = "";
    int serial = 0;
    int result = 1;
    std::vector<LONG> values;
    std::vector<std::any> records;
};

class ICommandWindow {
public:
    virtual ~ICommandWindow() = default;

    virtual int GetWindowId() const = 0;
    virtual const char* GetWindowClassName() const = 0;
    // The run-time class test: the window is of the class or derives from
    // it.
    virtual BOOL IsKindOf(const char* windowClass) const = 0;
    // Shown and activated after registration.
    virtual void ShowWindow() = 0;
    // An answer meant for the window; FALSE when it rejects it (the
    // delivery then ends the command where it says so).
    virtual BOOL OnWindowAnswer(const SCommandWindowAnswer& answer) = 0;
    // It has a handle or is shown.
    virtual BOOL IsOnScreen() const = 0;
    virtual void DestroyWindow() = 0;
    // A notice posted to the window (CDxWindow::PostCommand).
    virtual void PostCommand(int control, int code, int value) = 0;
    // The GM report window hears whether the system report finished (1)
    // or failed (0); other windows ignore it.
    virtual void OnSystemReportResult(int result) = 0;
    // The server's answer (result, serial) to a request the window sent; 1
    // when the window took it.
    virtual int OnRequestAnswer(int result, int serial) = 0;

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
