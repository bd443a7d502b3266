// The sound system's positioned slots as the models' sound slots: the
// fixed models and the characters' state effects hold one while their
// sound lasts. Each slot handed out is wrapped once and given back with
// its wrapper.
#pragma once

#include <memory>
#include <vector>

#include "engine3d/models/modelsound.h"

struct SSoundSlot;

class CModelSoundSlots {
public:
    CModelSoundSlots();
    ~CModelSoundSlots();
    CModelSoundSlots(const CModelSoundSlots&) = delete;
    CModelSoundSlots& operator=(const CModelSoundSlots&) = delete;

    // Null when the sound system has no free slot.
    IModelSoundSlot* Acquire();
    // The slot goes back to the sound system; unknown slots are ignored.
    void Release(IModelSoundSlot* slot);
    size_t GetHeldCount() const { return m_held.size(); }

private:
    class CSlot;
    std::vector<std::unique_ptr<CSlot>> m_held;
};
