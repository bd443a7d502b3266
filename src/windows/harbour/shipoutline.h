// What the ship windows read of a character before they show a ship: the
// ship outline detail (asked of the server once) and the ship look with its
// look value.
#pragma once

#include "data/charalist.h"
#include "data/shipinfo.h"

// TRUE once the character's ship outline is loaded and no answer is
// awaited; asks for it when it is neither loaded nor asked. A request the
// socket refuses leaves the values known to be shown (TRUE) rather than a
// window waiting for ever.
BOOL ShipOutlineReady(CCoreCharacter& chara, IDetailRequester* requester);

// The character's ship look and its value.
CShipInfo ShipLookOf(const CCoreCharacter& chara, BYTE* lookValue);
