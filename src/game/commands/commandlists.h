// The command lists the server sent for the target, and the button rows rebuilt from them.
//
// The command controller answers it; CommandLists() is the current
// controller's (game/commands/commandcontroller.h).
#pragma once

#include <vector>

#include "game/commands/commandbuttons.h"
#include "game/commands/commandwindow.h"
#include "win32/windef.h"

// A command list the server sent for a target: mode 0 main list, 1 sub list.
struct CCommandRequest {
    enum { MODE_MAIN = 0, MODE_SUB = 1 };
    std::vector<CCommandButtonInfo> buttons;
    int nMode = MODE_MAIN;
    SCommandTarget target;

    bool IsEmpty() const { return buttons.empty(); }
    void Clear()
    {
        buttons.clear();
        nMode = MODE_MAIN;
        target = SCommandTarget();
    }
};

// The list notification of the category-109 handlers: a target, and
// entries of a command id and a hidden flag.
struct SCommandListNotice {
    struct Entry {
        int nCommandId = 0;
        int nHidden = 0;
    };
    SCommandTarget target;
    std::vector<Entry> entries;
};

class ICommandLists {
public:
    virtual void SetRequestList(const SCommandListNotice* notice) = 0;
    virtual void SetSubRequestList(const SCommandListNotice* notice) = 0;
    virtual void SetExtraRequestList(const SCommandListNotice* notice) = 0;
    virtual const CCommandRequest& GetRequestList() const = 0;
    virtual const CCommandRequest& GetExtraRequestList() const = 0;
    // Rebuilds the button rows from the lists and state; 1 when attached.
    virtual int Refresh() = 0;
    virtual DWORD GetStateFlags() = 0;
    virtual DWORD GetStoredStateFlags() const = 0;
    // How many times the button rows were rebuilt (the rows themselves come
    // with the command buttons).
    virtual int GetRefreshCount() const = 0;

protected:
    ~ICommandLists() = default;
};

// The current command controller's.
ICommandLists& CommandLists();
