// The command target: the character or field object the player deals with, the secondary and the saved target.
//
// The command controller answers it; CommandTargets() is the current
// controller's (game/commands/commandcontroller.h).
#pragma once

#include "game/commands/commandwindow.h"
#include "win32/windef.h"

class ICommandTargets {
public:
    virtual void SelectCharacter(DWORD id) = 0;
    virtual void SelectObject(DWORD id) = 0;
    virtual int ClearTarget(BOOL withSound) = 0;
    virtual void SetSecondaryTarget(DWORD id) = 0;
    virtual const SCommandTarget& GetTarget() const = 0;
    virtual void SetTarget(const SCommandTarget& target) = 0;
    virtual const SCommandTarget& GetSecondaryTarget() const = 0;
    virtual const SCommandTarget& GetSavedTarget() const = 0;
    virtual void SaveTarget() = 0;
    virtual void RestoreTarget() = 0;
    virtual BOOL IsObjectTarget(DWORD id) const = 0;
    // The target is the character (kind 0) or the field object (kind 1) of
    // that id; an id of 0 is no one's.
    virtual BOOL IsTargetCharacter(DWORD id) const = 0;
    virtual BOOL IsTargetObject(DWORD id) const = 0;
    virtual BOOL HasCharacterRequestList(DWORD id) const = 0;
    virtual BOOL IsTargetValid(const SCommandTarget& target, BOOL strict) = 0;
    // The player character's id (0 without one).
    virtual DWORD GetOwnId() const = 0;

protected:
    ~ICommandTargets() = default;
};

// The current command controller's.
ICommandTargets& CommandTargets();
// The same, null while no controller lives.
ICommandTargets* FindCommandTargets();
