// What the characters find in the client's context themselves: the
// characters and field objects of the game core of the current data context
// (none without one), and the game socket of the current affair queue that
// their requests go out through (nothing sent without one).
#pragma once

#include "d3d9/d3dx9.h"
#include "win32/windef.h"

class CRyCharacter;
class CRySocket;
struct SCharaFieldObject;

// A character of the game core's list by id (null when it is not there or
// not a world character).
CRyCharacter* FindWorldCharacter(int id);
// The own character: the game core keeps it apart from the characters in
// sight, so FindWorldCharacter answers it only once the list holds it.
CRyCharacter* FindOwnWorldCharacter();
// The own character's id; 0 without a game core.
int GetOwnWorldCharacterId();
// A field object of the game core's list whose details have arrived (its
// position, its radius and its name); FALSE for any other.
BOOL FindWorldFieldObject(int id, SCharaFieldObject* object);
// The socket the characters' requests go out through (null: none).
CRySocket* GetCharaSocket();
// A position or direction of four floats as the socket's requests take it.
inline D3DXVECTOR4 ToVector4(const float v[4]) { return D3DXVECTOR4(v[0], v[1], v[2], v[3]); }
