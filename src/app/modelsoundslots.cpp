/*
 * Hands sound slots to the models behind the IModelSoundSlot interface and forwards their calls to
 * the sound system's slot. m_held owns the wrappers, so a pointer from Acquire is valid only until
 * its Release or the end of this object.
 */
#include "app/modelsoundslots.h"

#include <algorithm>

#include "settings/sound/soundeffects.h"
#include "settings/sound/soundsystem.h"

class CModelSoundSlots::CSlot final : public IModelSoundSlot {
public:
    explicit CSlot(SSoundSlot* slot) : m_pSlot(slot) {}
    void RequestPlay3D(int sound, DWORD instance, const D3DXVECTOR4& position, int level) override
    {
        // Only the low 16 bits of the instance go through: 0x12345 arrives as 0x2345.
        m_pSlot->RequestPlay3D(sound, static_cast<int>(instance & 0xFFFF), position.x, position.y, position.z, level);
    }
    void RequestStop() override { m_pSlot->RequestStop(); }
    void SetLevel(int level) override { m_pSlot->SetLevel(level); }
    void SetPosition(const D3DXVECTOR4& position) override { m_pSlot->SetPosition(position.x, position.y, position.z); }
    SSoundSlot* Get() const { return m_pSlot; }

private:
    SSoundSlot* m_pSlot;
};

CModelSoundSlots::CModelSoundSlots() = default;

// The slots still held at the end go with the sound system.
CModelSoundSlots::~CModelSoundSlots() = default;

IModelSoundSlot* CModelSoundSlots::Acquire()
{
    SSoundSlot* slot = AcquireSoundSlot();
    if (!slot) return nullptr;
    m_held.push_back(std::make_unique<CSlot>(slot));
    return m_held.back().get();
}

void CModelSoundSlots::Release(IModelSoundSlot* slot)
{
    const auto it = std::find_if(m_held.begin(), m_held.end(), [&](const auto& held) { return held.get() == slot; });
    if (it == m_held.end()) return;
    // The slot goes back first, because erasing destroys the wrapper it is read from.
    ReleaseSoundSlot((*it)->Get());
    m_held.erase(it);
}
