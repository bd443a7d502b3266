// What the game socket's character messages need of the player's own
// character; CRySocket::ICharaHost names it too.
#pragma once

#include "win32/windef.h"

// What the character messages need of the player's own character. The game
// core implements it and registers it with CRySocket::SetCharaHost; without
// one there is no own character.
class ICharaHost {
public:
    // The own character's id; 0 when there is none.
    virtual LONG GetOwnCharacterId() = 0;
    // The own character takes a mode change before its request goes out;
    // FALSE refuses it (nothing is sent).
    virtual BOOL AcceptOwnMode(int mode) = 0;
    // Whether the own character's state turns mode 3 into 5 on the wire.
    virtual BOOL OwnModeThreeIsFive() = 0;

protected:
    ~ICharaHost() = default;
};
