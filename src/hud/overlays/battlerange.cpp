/*
 * Draws a flat ring around the character a range command aims at, and holds the draw code shared
 * by the ring accessories. Update follows the command target, Prepare makes sure a ring exists in
 * the current colour, and DrawBlended moves it to the target. The ring is built around the origin
 * and does not depend on the target, so one buffer serves successive targets. The base class
 * decides in MayDraw whether drawing is possible at all, and DrawStrips relies on that check
 * having passed.
 */
#include "hud/overlays/battlerange.h"

#include <cmath>

#include "data/gamecore.h"
#include "engine3d/device/device.h"
#include "game/commands/commandrun.h"
#include "game/commands/commandtargets.h"
#include "game/commands/commandwindow.h"
#include "hud/overlays/accessorymanager.h"
#include "hud/overlays/shootrange.h"
#include "world/characters/rycharacter.h"

namespace {

constexpr float kDegree = 3.14159265f / 180.0f;
constexpr float kHeight = 300.0f;

}  // namespace

bool CBattleRange::Attach(IAccessoryScene* scene)
{
    m_pScene = scene;
    m_dwTarget = 0;
    m_buffer.Drop();
    // -1 matches no colour choice, so the first Prepare with a target builds the ring.
    m_nColourChoice = -1;
    return true;
}

void CBattleRange::Detach(IAccessoryScene* scene)
{
    if (scene != m_pScene) return;
    m_buffer.Drop();
    m_pScene = nullptr;
    m_dwTarget = 0;
}

// Needs an attached controller, a target of the character kind that can still be found, and one of
// the two command codes; anything else gives 0.
DWORD CBattleRange::GetRangeCommandTarget()
{
    ICommandRun* controller = FindCommandRun();
    ICommandTargets* targets = FindCommandTargets();
    if (!controller || !targets || !controller->IsAttached()) return 0;
    const SCommandTarget& target = targets->GetTarget();
    if (target.kind != SCommandTarget::KIND_CHARACTER || !FindAccessoryCharacter(target.id)) return 0;
    const int command = controller->GetCommandCode();
    return command == 42 || command == 43 ? target.id : 0;
}

void CBattleRange::Update(float)
{
    if (m_dwTarget) {
        // A held target is dropped as soon as the command points elsewhere, and a new one is taken
        // only in the next Update. Going from A to B therefore passes through one Update with no
        // target.
        if (!FindAccessoryCharacter(m_dwTarget) || GetRangeCommandTarget() != m_dwTarget) m_dwTarget = 0;
    } else {
        m_dwTarget = GetRangeCommandTarget();
    }
}

void CBattleRange::BuildRing(float seaRange, D3DCOLOR colour, SVertex out[kRingVertices])
{
    // A sea range of 1000 gives an outer radius of 350 and an inner one of 315. The 37 vertex
    // pairs go from 0 to 360 degrees, the last pair closing the ring.
    const float outer = 0.35f * seaRange, inner = 0.9f * outer;
    for (size_t i = 0; i < size_t(kRingVertices / 2); ++i) {
        const float angle = float(i) * 10.0f * kDegree;
        const float x = std::sin(angle), z = std::cos(angle);
        out[2 * i] = SVertex{x * outer, kHeight, z * outer, colour};
        out[2 * i + 1] = SVertex{x * inner, kHeight, z * inner, colour};
    }
}

void CBattleRange::Prepare(C3DDevice* device)
{
    if (!m_dwTarget) return;
    const int choice = GetRangeColourChoice();
    // A new colour choice rebuilds the ring.
    if (choice != m_nColourChoice) m_buffer.Drop();
    // A buffer that is still here already holds the right ring. Dropping it, as the device
    // callbacks do, is what causes a rebuild.
    if (m_buffer.GetBuffer()) return;
    if (!device || !m_buffer.Create(device, kBufferBytes, D3DFVF_XYZ | D3DFVF_DIFFUSE, kStride)) return;
    void* data = nullptr;
    if (!m_buffer.Write(kRingVertices * kStride, &data)) {
        m_buffer.Drop();
        return;
    }
    m_nFirstVertex = m_buffer.GetStartVertex();
    m_nColourChoice = choice;
    const CGameCore* core = GetAccessoryGameCore();
    // The choice indexes kColours and must be 0 to 2. Without a core the range is 0 and the ring
    // shrinks to a point.
    BuildRing(core ? core->GetRangeD() : 0.0f, kColours[choice], static_cast<SVertex*>(data));
    m_buffer.Unlock();
    ++m_nBuilds;
}

void CBattleRange::DrawBlended(C3DDevice* device)
{
    const CRyCharacter* target = m_dwTarget ? FindAccessoryCharacter(m_dwTarget) : nullptr;
    if (!target || !MayDraw(device)) return;
    // The position is read at draw time, so the ring follows a moving character without a rebuild.
    DrawStrips(device, target->m_vPosition[0], target->m_vPosition[1], target->m_vPosition[2], {0}, kRingVertices);
}

bool CRangeRingAccessory::MayDraw(const C3DDevice* device) const
{
    return device && m_buffer.GetBuffer() && m_pScene && !IsHudHiddenByEvent(m_pScene) &&
           m_pScene->IsAccessorySeaScene() && m_pScene->GetAccessoryCamera() && !m_pScene->IsSeaCameraAnimating();
}

// The starts count from m_nFirstVertex: with a first vertex of 148, starts 0 and 74 draw from
// vertices 148 and 222. A strip of 74 vertices makes 72 triangles. The caller must have passed
// MayDraw, as device and buffer are not checked again.
void CRangeRingAccessory::DrawStrips(C3DDevice* device, float x, float y, float z, std::initializer_list<UINT> starts,
                                     int vertices)
{
    CDXStateStack& stack = device->GetStateStack();
    // Push and Pop must stay paired, so that the overlay states do not reach later draws.
    stack.Push(*device);
    SetRangeOverlayStates(*device);
    m_buffer.SetStream(device, 0);
    D3DXMATRIX world;
    D3DXMatrixTranslation(&world, x, y, z);
    device->SetWorldMatrix(world, 0);
    for (UINT start : starts) device->DrawPrimitive(D3DPT_TRIANGLESTRIP, m_nFirstVertex + start, UINT(vertices - 2));
    // Unbinds the buffer so that the device does not keep it on stream 0 after the draw.
    device->SetStreamSource(0, nullptr, 0);
    stack.Pop(*device);
}
