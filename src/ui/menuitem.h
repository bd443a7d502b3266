// An item of a popup menu as far as its flags go: bit 0x0001 disabled,
// 0x0002 check mark shown, 0x8000 to be redrawn (the popup menu redraws
// every item with this bit at its next timer tick and clears it). Each
// setter changes its bit and answers the flags.
#pragma once

#include "win32/windef.h"

class CMenuItem {
public:
    enum : WORD { FLAG_DISABLED = 0x0001, FLAG_CHECKED = 0x0002, FLAG_REDRAW = 0x8000 };

    WORD SetChecked(BOOL on) { return Change(FLAG_CHECKED, on); }
    WORD SetEnabled(BOOL on) { return Change(FLAG_DISABLED, !on); }
    WORD SetRedraw(BOOL on) { return Change(FLAG_REDRAW, on); }
    WORD GetFlags() const { return m_wFlags; }

private:
    WORD Change(WORD bit, BOOL on)
    {
        m_wFlags = static_cast<WORD>(on ? (m_wFlags | bit) : (m_wFlags & ~bit));
        return m_wFlags;
    }

    WORD m_wFlags = 0;
};
