// The base of the game's placed objects (characters, field objects): the
// framework's game object as a serial class of its own.
#pragma once

#include "framework/gameobject.h"

class CRyObject : public CGameObject {
    DECLARE_SERIAL(CRyObject)
public:
    CRyObject() { m_nId = 0; }
    ~CRyObject() override = default;
};
