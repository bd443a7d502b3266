// The pending invitations and the reply button that answers them.
//
// The command controller answers it; CommandInvitations() is the current
// controller's (game/commands/commandcontroller.h).
#pragma once

#include "game/commands/replyelements.h"
#include "win32/windef.h"

class CReplyNotifyObj;

class ICommandInvitations {
public:
    // A new element from an invitation notice (types above 4 become 5).
    virtual void AddReplyElement(const CReplyNotifyObj& notice) = 0;
    // Removes the elements of the type whose id matches (type 4: the
    // invitation value, else the character target); 1 when any went.
    virtual int RemoveReplyElements(DWORD id, DWORD type) = 0;
    virtual void ClearReplyElements() = 0;
    virtual int ShowReplies() = 0;
    virtual int ShowReplyMenu() = 0;
    virtual void AskReplyAnswer(const CReplyElement& element) = 0;
    virtual const CReplyElementList& GetReplyElements() const = 0;
    virtual BOOL IsReplyAnswerAsked() const = 0;

protected:
    ~ICommandInvitations() = default;
};

// The current command controller's.
ICommandInvitations& CommandInvitations();
