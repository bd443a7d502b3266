// The typed notices of affair 240: a notice type 1 to 52 chosen by the server
// and its fixed reaction for the player's own character.
#pragma once

#include "win32/windef.h"

class CCoreCharacter;

inline constexpr int TYPED_NOTICE_COUNT = 52;

// Performs the row of the type (the character takes the state effects); a
// type outside 1 to 52 does nothing.
void ShowTypedNotice(CCoreCharacter& character, int type);
