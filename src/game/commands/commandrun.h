// The running command: its start and end, the request it waits on and the answers to it.
//
// The command controller answers it; CommandRun() is the current
// controller's (game/commands/commandcontroller.h).
#pragma once

#include "game/commands/commandwindow.h"
#include "win32/windef.h"

class CMainScene;

// The time-out of the awaited request: counter 0 stopped, else the
// milliseconds counted from 1.
class CCommandTimer {
public:
    void Start(DWORD limit)
    {
        m_dwCounter = 1;
        m_dwLimit = limit;
    }
    void Stop() { m_dwCounter = 0; }
    BOOL IsRunning() const { return m_dwCounter != 0; }
    // Adds ms while running; TRUE when the limit is now below the counter.
    BOOL Advance(DWORD ms)
    {
        if (!m_dwCounter) return FALSE;
        m_dwCounter += ms;
        return m_dwLimit < m_dwCounter;
    }
    DWORD GetCounter() const { return m_dwCounter; }
    DWORD GetLimit() const { return m_dwLimit; }

private:
    DWORD m_dwCounter = 0;
    DWORD m_dwLimit = 10000;
};

class ICommandRun {
public:
    virtual CMainScene* GetScene() const = 0;
    virtual BOOL IsAttached() const = 0;
    virtual BOOL IsWaiting() const = 0;
    virtual BOOL GetWaitingFlag() const = 0;
    virtual int GetRequestSerial() const = 0;
    virtual const CCommandTimer& GetTimer() const = 0;
    virtual void OnReply(int serial, BOOL refresh) = 0;
    virtual void ClearPending() = 0;
    virtual int ClearRequest(BOOL clearTargets) = 0;
    virtual int BeginCommand(const SCommandTarget& target, int commandCode, int titleImage, int titleText) = 0;
    virtual int BeginOwnCommand(int titleImage, int titleText) = 0;
    virtual int EndCommand() = 0;
    virtual int CancelCommand() = 0;
    virtual int CloseCommand() = 0;
    virtual int Reset() = 0;
    virtual BOOL IsCommandActive() const = 0;
    virtual int GetCommandCode() const = 0;
    // Shows a format message as a system line of a display kind.
    virtual void PostSystemMessage(int messageId, int displayKind) = 0;

protected:
    ~ICommandRun() = default;
};

// The current command controller's.
ICommandRun& CommandRun();
// The same, null while no controller lives.
ICommandRun* FindCommandRun();
