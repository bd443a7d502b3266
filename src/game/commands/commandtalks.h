// The requests that start a wait for the server: talking to a character or a field object.
//
// The command controller answers it; CommandTalks() is the current
// controller's (game/commands/commandcontroller.h).
#pragma once

#include "win32/windef.h"

class ICommandTalks {
public:
    enum : DWORD { TIMEOUT_DEFAULT = 10000, TIMEOUT_OBJECT_TALK = 50000 };
    virtual int TalkTo(DWORD characterId, BOOL withSound) = 0;
    virtual int TalkToObject(DWORD objectId) = 0;
    virtual int ForceTalkToObject(DWORD objectId) = 0;
    virtual void PlayApproachSound(DWORD objectId) = 0;
    // After a successful send of a request through the controller: waiting
    // on with its serial and the time-out started. FALSE (and idle) for a
    // refused send (-1) or a packing failure (0).
    virtual BOOL BeginWaiting(int serial, DWORD timeout = TIMEOUT_DEFAULT) = 0;

protected:
    ~ICommandTalks() = default;
};

// The current command controller's.
ICommandTalks& CommandTalks();
