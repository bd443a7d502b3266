// Detail-tip owners: every window that can open a detail tip takes a key
// from one process-wide serial, and the detail-tip manager (in the HUD)
// closes a tip when the window that owns it goes away. The manager attaches
// itself to the window manager as its closer.
#pragma once

#include "win32/windef.h"

// Writes the next value of the owner serial into the slot: 1, 2, ...
// 0x7FFFFFFF, then 1 again; never 0.
void AssignTipOwnerKey(DWORD* slot);
// The serial's value after the last one handed out (0 before the first).
inline DWORD NextTipOwnerSerial(DWORD last) { return last >= 0x7FFFFFFF ? 1 : last + 1; }

class IDetailTipCloser {
public:
    virtual ~IDetailTipCloser() = default;
    // Closes the tip shown unless it belongs to another owner whose key is
    // still non-zero (the detail-tip manager, hud/tips/detailinfo.h).
    virtual void CloseForOwner(const DWORD* ownerKey) = 0;
};
