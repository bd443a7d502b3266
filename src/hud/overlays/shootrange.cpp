/*
 * Turns the last list of range parameters into translucent fans on the sea plane. Prepare writes
 * each sector's vertices into the buffer in its own space and keeps one world matrix for it;
 * DrawBlended pairs the two by index, so both must go through the sectors in the same order.
 * Drawing uses the matrices up, and another draw shows nothing until Prepare has run again. The
 * parameters stay until a command replaces or clears them.
 */
#include "hud/overlays/shootrange.h"

#include <cmath>
#include <cstring>

#include "engine3d/core/math3d.h"
#include "engine3d/device/device.h"
#include "hud/overlays/accessorymanager.h"
#include "settings/options.h"

namespace {

constexpr float kDegree = 3.14159265f / 180.0f;
// Angles along an arc: 17 give 16 slices, so 5 degree steps span 80 degrees and 6.25 degree steps
// span 100. Two vertices an angle and two strips make the 68 of kSectorVertices.
constexpr int kSteps = 17;

// Inner, outer below 100 and outer from 100, by the colour choice.
constexpr D3DCOLOR kColours[3][3] = {
    {0x040040FFu, 0x0630E000u, 0x050040FFu},
    {0x080040FFu, 0x0B30E000u, 0x110040FFu},
    {0x100040FFu, 0x2430E000u, 0x200040FFu},
};

}  // namespace

int GetRangeColourChoice()
{
    CGameOptions* options = CGameOptions::Find();
    const int value = options ? options->GetShootRange() : 0;
    // The result indexes kColours, and % keeps the sign in C++: -1 % 3 is -1, which the added 3
    // turns into 2.
    return ((value % 3) + 3) % 3;
}

void SetRangeOverlayStates(C3DDevice& device)
{
    device.SetCullMode(D3DCULL_NONE);
    device.SetColorStage(0, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_DIFFUSE);
    device.SetAlphaStage(0, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_DIFFUSE);
    device.SetAlphaBlendEnable(TRUE);
    device.SetAlphaTestEnable(TRUE);
    // Drops pixels whose alpha has faded to zero, as along the middle of a fan.
    device.SetAlphaFunc(D3DCMP_GREATEREQUAL, 1.0f / 255.0f);
    device.SetBlendFunc(D3DBLEND_SRCALPHA, D3DBLEND_ONE);
    device.SetZWriteEnable(FALSE);
    device.SetLighting(FALSE);
    device.SetFogEnable(FALSE);
    device.SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    device.SetDeviceTexture(0, nullptr);
}

int CShootRange::OnCommand(int command, void* parameter)
{
    if (command == 0) {
        if (!parameter) return 0;
        // A copy is kept, so the caller's list need not outlive the command.
        m_params = *static_cast<const CRangeParamList*>(parameter);
        return 1;
    }
    if (command == 1) {
        m_params.clear();
        return 1;
    }
    return 0;
}

bool CShootRange::Attach(IAccessoryScene* scene)
{
    m_pScene = scene;
    m_matrices.clear();
    // The buffer is made again by the next Prepare that has sectors to write.
    m_buffer.Drop();
    return true;
}

void CShootRange::Detach(IAccessoryScene* scene)
{
    if (scene != m_pScene) return;
    m_buffer.Drop();
    m_pScene = nullptr;
    m_matrices.clear();
}

D3DXMATRIX CShootRange::GetSideRotation(int kind)
{
    static constexpr float kTurns[4] = {0.0f, 180.0f * kDegree, -90.0f * kDegree, 90.0f * kDegree};
    D3DXMATRIX m;
    // The mask keeps the index inside the table: 0 is ahead, 1 astern, 2 port, 3 starboard.
    D3DXMatrixRotationY(&m, kTurns[kind & 3]);
    return m;
}

void CShootRange::BuildSector(const CRangeParam& param, int colourChoice, SVertex out[kSectorVertices])
{
    const bool narrow = param.sector == 0 || param.sector == 1;
    const float step = narrow ? 5.0f * kDegree : 6.25f * kDegree;
    const float start = narrow ? -40.0f * kDegree : -50.0f * kDegree;
    const D3DCOLOR* colours = kColours[colourChoice];
    // The unsigned cast sends a negative value to the third colour, together with 100 and above.
    const D3DCOLOR inner = colours[0], outer = unsigned(param.ready) < 100u ? colours[1] : colours[2];
    // With reaches of 100 and 300 the strips meet at 200. The vertices there have colour 0, so
    // both strips fade to nothing towards that line.
    const float a = param.minimum, b = param.maximum, mid = (a + b) / 2.0f;
    for (size_t half = 0; half < 2; ++half) {
        SVertex* v = out + half * size_t(kSteps) * 2;
        for (size_t i = 0; i < size_t(kSteps); ++i) {
            const float angle = start + step * float(i);
            const float x = std::sin(angle), z = std::cos(angle);
            if (half == 0) {
                v[2 * i] = SVertex{x * a, 0.0f, z * a, inner};
                v[2 * i + 1] = SVertex{x * mid, 0.0f, z * mid, 0};
            } else {
                v[2 * i] = SVertex{x * mid, 0.0f, z * mid, 0};
                v[2 * i + 1] = SVertex{x * b, 0.0f, z * b, outer};
            }
        }
    }
}

void CShootRange::Prepare(C3DDevice* device)
{
    m_matrices.clear();
    if (m_params.empty()) return;
    // Room for two full writes of 14 sectors: 14 x 68 x 16 is 15232 bytes, and twice that is
    // 30464.
    if (!m_buffer.GetBuffer() && !(device && m_buffer.Create(device, 2 * kWriteBytes, kFvf, kStride))) return;
    void* data = nullptr;
    if (!m_buffer.Write(kWriteBytes, &data)) return;
    m_nFirstVertex = m_buffer.GetStartVertex();
    auto* vertices = static_cast<SVertex*>(data);
    const int choice = GetRangeColourChoice();
    size_t i = 0;
    for (const CRangeParam& param : m_params) {
        if (i >= size_t(kMaxSectors)) break;
        BuildSector(param, choice, vertices + i * kSectorVertices);
        D3DXMATRIX facing;
        D3DXMatrixIdentity(&facing);
        MatrixFromDirection(&facing, param.direction, D3DXVECTOR4(0.0f, 1.0f, 0.0f, 0.0f));
        facing._41 = param.muzzle.x;
        facing._42 = param.muzzle.y + kHeight;
        facing._43 = param.muzzle.z;
        // Vectors are multiplied from the left, so the sector first turns to its side of the ship
        // and then takes the ship's direction and place. The other order would swing the muzzle
        // position about the origin.
        m_matrices.push_back(GetSideRotation(param.sector) * facing);
        ++i;
    }
    m_buffer.Unlock();
}

void CShootRange::DrawBlended(C3DDevice* device)
{
    if (!device || !m_pScene || IsHudHiddenByEvent(m_pScene) || !m_pScene->IsAccessorySeaScene() ||
        !m_pScene->GetAccessoryCamera() || m_pScene->IsSeaCameraAnimating() || m_matrices.empty() ||
        !m_buffer.GetBuffer())
        return;
    CDXStateStack& stack = device->GetStateStack();
    stack.Push(*device);
    SetRangeOverlayStates(*device);
    m_buffer.SetStream(device, 0);
    // Each draw takes the matrices the last Prepare built.
    for (size_t i = 0; i < m_matrices.size() && i < size_t(kMaxSectors); ++i) {
        device->SetWorldMatrix(m_matrices[i], 0);
        // Sector 2 starts 136 vertices in and its outer strip 34 later. A strip of 34 vertices
        // holds 32 triangles.
        const UINT first = m_nFirstVertex + UINT(i) * kSectorVertices;
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, first, 32);
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, first + kSectorVertices / 2, 32);
    }
    m_matrices.clear();
    device->SetStreamSource(0, nullptr, 0);
    stack.Pop(*device);
}

void ShowShootRange(const CRangeParamList& params)
{
    // The cast fits the untyped parameter; command 0 just reads the list.
    if (CAccessoryManager* m = CAccessoryManager::Find())
        m->SendCommand(ACCESSORY_SHOOT_RANGE, 0, const_cast<CRangeParamList*>(&params));
}

void HideShootRange()
{
    if (CAccessoryManager* m = CAccessoryManager::Find()) m->SendCommand(ACCESSORY_SHOOT_RANGE, 1, nullptr);
}
