// The ship in use as the shipyard windows see it: the player character's
// current-ship look (the eight look bytes and the two 32-bit values of its
// ship outline) with the ship-display byte the 3D preview takes, named
// fields of a look, and the wait for the ship outline before a window that
// shows the ship builds its contents.
#pragma once

#include "data/charalist.h"
#include "data/shipinfo.h"

namespace shiplook {

// The own character, null without a game core or character.
CCoreCharacter* Own();

// The look of the ship in use: ship type, material, rig index, sail design,
// variant, style, colour 1 and colour 2, the emblem value and the style
// permission value; an empty look without an own character.
CShipInfo OwnLook();
// The byte the 3D preview shows the ship with (0 without a character).
BYTE OwnDisplayByte();

// The fields of a look.
inline BYTE& RigIndex(CShipInfo& look) { return look.m_byBytes[1]; }
inline BYTE& Design(CShipInfo& look) { return look.m_byBytes[2]; }
inline BYTE& Variant(CShipInfo& look) { return look.m_byBytes[3]; }
inline BYTE& Style(CShipInfo& look) { return look.m_byBytes[4]; }
inline BYTE& Colour1(CShipInfo& look) { return look.m_values[0]; }
inline BYTE& Colour2(CShipInfo& look) { return look.m_values[1]; }
inline BYTE Design(const CShipInfo& look) { return look.m_byBytes[2]; }
inline BYTE Variant(const CShipInfo& look) { return look.m_byBytes[3]; }
inline BYTE Style(const CShipInfo& look) { return look.m_byBytes[4]; }
inline BYTE Colour1(const CShipInfo& look) { return look.m_values[0]; }
inline BYTE Colour2(const CShipInfo& look) { return look.m_values[1]; }
// 0: the sail style cannot be changed.
inline DWORD StylePermission(const CShipInfo& look) { return look.m_dwValues[1]; }

}  // namespace shiplook

// The wait for the own character's ship outline: asked once per window so
// that the look of the ship in use is current (one already on its way is
// waited for); a request the socket refuses lets the window go on with the
// look it knows rather than wait for ever.
class COwnShipOutlineWait {
public:
    enum { SHIP_OUTLINE_DETAIL = 4 };
    // TRUE once the outline is there (or cannot be asked for).
    BOOL Ready();

private:
    enum { NOT_ASKED, ASKED, READY };
    int m_nState = NOT_ASKED;
};
