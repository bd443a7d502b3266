// The character model as the character's cloth pieces see it: a model object
// with the opacity the model fades by (1 when fully shown).
#pragma once

#include "engine3d/modelobject.h"
#include "win32/windef.h"

class alignas(16) CRyCharacterModel : public CModelObject {
    DECLARE_TYPEID()
public:
    float GetOpacity() const { return m_fOpacity; }
    void SetOpacity(float opacity) { m_fOpacity = opacity; }

private:
    float m_fOpacity = 1.0f;
};
