/*
 * Keeps a three by three block of cloud cells around the position given by the weather and blends
 * wind, overcast and light values as that position and the weather change. The manager reuses its
 * nine cell objects through a slot table that maps a block position to an object, so a step into a
 * neighbouring cell rescatters only the cells that enter the block. Create comes first, then
 * PlaceWithGrid with weather, since Update does nothing until that has set the ready flag. After
 * Update, Prepare fills the vertices for PrePass and Draw.
 */
#include "world/sea/seaclouds.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "data/datapath.h"
#include "win32/crt_rand.h"

namespace {

// The clamp lands exactly on the target instead of overshooting: 0.95 towards 1 by 0.1 gives 1.
float Toward(float value, float target, float step)
{
    return value < target ? std::min(value + step, target) : std::max(value - step, target);
}

}  // namespace

// ---- CCloudCell ------------------------------------------------------------------

bool CCloudCell::CreatePieces(CCloudPiecesOperatorRenderer* renderer, float farDistance)
{
    const SCloudPiecesArea area{kInnerRadius, kOuterRadius, farDistance, 0.0f, 0.0f};
    return Create(MAX_PIECES, 0.5f, area, renderer, false);
}

void CCloudCell::Reset()
{
    // The unset cell makes the next Place see a change of cell and scatter the pieces afresh.
    m_cell = {UNSET_CELL, UNSET_CELL};
    m_nType = -1;
    m_bCentre = false;
    m_nPieces = 0;
    m_fFade = 0.1f;
    SetTarget();
}

void CCloudCell::SetTarget()
{
    const DWORD pieces = CCloudPiecesOperator::GetPieceCount();
    // Coverage is the wanted share of the pieces that exist. With no pieces the old target stays,
    // which also avoids a division by zero.
    if (pieces > 0) SetCoverage(static_cast<float>(m_nPieces) / static_cast<float>(pieces));
}

// Turns the cloud type into a random piece count. An unknown type, such as the -1 left by Reset,
// gives none. Cells off the centre get half: with a maximum of 200, type 4 yields 200 pieces in
// the centre cell and 100 elsewhere.
void CCloudCell::DrawPieceCount()
{
    const float r = static_cast<float>(crt_rand()) / static_cast<float>(CRT_RAND_MAX);
    float fraction = 0.0f;
    switch (m_nType) {
    case 0: fraction = r * 0.5f; break;
    case 1: fraction = r * 0.2f; break;
    case 2:
    case 3: fraction = r < 0.2f ? 0.2f : r * 0.5f; break;
    case 4:
    case 5: fraction = 1.0f; break;
    default: break;
    }
    float count = fraction * static_cast<float>(m_nMaxPieces);
    if (!m_bCentre) count *= 0.5f;
    m_nPieces = std::min(static_cast<int>(count), m_nMaxPieces);
    SetTarget();
}

void CCloudCell::Place(const SSeaCell& cell, int type, bool centre)
{
    // An object that keeps its cell when the block moves keeps its scattered pieces too; only the
    // count follows the change of centre. Halving drops the remainder, so 7 becomes 3 and later 6.
    // A new type is not taken here but by the next Update.
    if (cell == m_cell) {
        if (m_bCentre && !centre) m_nPieces = std::min(m_nPieces / 2, m_nMaxPieces);
        if (!m_bCentre && centre) m_nPieces = std::min(m_nPieces * 2, m_nMaxPieces);
        m_bCentre = centre;
        SetTarget();
        return;
    }
    m_cell = cell;
    m_nType = type;
    m_bCentre = centre;
    const float cornerX = static_cast<float>(cell.x) * kCellSize;
    const float cornerZ = static_cast<float>(cell.z) * kCellSize;
    // Must follow the assignments of type and centre flag, because the draw reads both.
    DrawPieceCount();
    // The player's cell shows its clouds at once; the others fade in.
    m_fFade = centre ? 1.0f : 0.1f;
    SCloudPiecesArea area = GetArea();
    // The first area coordinate is z and the second x, the same order as the wind vectors in
    // Update.
    area.centreFirst = cornerZ + kCellSize * 0.5f;
    area.centreSecond = cornerX + kCellSize * 0.5f;
    Scatter(&area, nullptr);
}

void CCloudCell::Update(float dt, int type, float windX, float windZ, int windForce)
{
    // A changed type draws a new count but leaves the cell's position and fade alone.
    if (type != m_nType) {
        m_nType = type;
        DrawPieceCount();
    }
    // Only the centre cell fades up; the others sink back to 0.1. The full way from 0.1 to 1 takes
    // 30 units of dt.
    m_fFade = m_bCentre ? std::min(m_fFade + 0.03f * dt, 1.0f) : std::max(m_fFade - 0.03f * dt, 0.1f);
    // At a wind force of 255 and a wind vector of length 1, the drift is 0.2 per unit of dt.
    const float drift = dt * static_cast<float>(windForce) * 0.0007843137f;
    CCloudPiecesOperator::Update(dt, nullptr, D3DXVECTOR2(windZ * drift, windX * drift), D3DXVECTOR2(-windZ, -windX));
}

// ---- CCloudManager ----------------------------------------------------------------

CCloudManager::CCloudManager() { CloudRendererShare() = 0.1f; }

bool CCloudManager::Create(C3DDevice* device, float farDistance, int cloudDetail)
{
    // Releasing first also clears the ready flag, so a rebuilt manager needs PlaceWithGrid again.
    // After a failed return the renderers still exist and stay registered until Release.
    Release(device);
    m_fDetail = static_cast<float>(cloudDetail);
    m_lighting.perPixel = IsCloudLightingUsable(device, cloudDetail) ? 1 : 0;
    m_pPieces = std::make_unique<CCloudPiecesOperatorRenderer>();
    m_pPlanes = std::make_unique<CCloudPlaneRenderer>();
    if (device) {
        device->AddDeviceMemory(m_pPieces.get());
        device->AddDeviceMemory(m_pPlanes.get());
    }
    std::vector<CCloudPiecesOperator*> operators;
    for (CCloudCell& cell : m_cells) {
        if (!cell.CreatePieces(m_pPieces.get(), farDistance)) return false;
        cell.Reset();
        operators.push_back(&cell);
    }
    for (int i = 0; i < 9; ++i) m_slots[static_cast<std::size_t>(i)] = static_cast<BYTE>(i);
    std::string pieces, planes;
    CTextureCreator* creator = device ? device->GetTextureCreator() : nullptr;
    return GetDataFilePath(64, pieces) && GetDataFilePath(65, planes) &&
           m_pPieces->Create(device, creator, operators, &m_lighting, pieces, 0, TRUE) &&
           m_pPlanes->Create(device, creator, &m_lighting, planes, {});
}

void CCloudManager::Release(C3DDevice*)
{
    // The device was given raw pointers to the renderers, so they are unregistered before they are
    // destroyed.
    if (m_pPieces) m_pPieces->Unregister();
    if (m_pPlanes) m_pPlanes->Unregister();
    m_pPieces.reset();
    m_pPlanes.reset();
    m_bReady = false;
}

void CCloudManager::PlaceBlock(const SSeaWeather& weather)
{
    for (int i = 0; i < 9; ++i) {
        // The index runs along x first, then z: 5 is one cell further in x on the same z, and 4 is
        // the centre.
        const SSeaCell cell{m_current.x + i % 3 - 1, m_current.z + i / 3 - 1};
        m_cells[m_slots[static_cast<std::size_t>(i)]].Place(cell, weather.cloudTypes[i], i == 4);
    }
}

void CCloudManager::PlaceWithGrid(const CSeaAreaGrid*, const SSeaWeather* weather)
{
    if (weather) {
        m_windX = m_blendX = weather->windX;
        m_windZ = m_blendZ = weather->windZ;
        m_windForce = m_blendForce = weather->windForce;
        // Full progress means no blend is running, so the first wind applies at once.
        m_fWindProgress = 1.0f;
        m_current = CSeaAreaGrid::PositionToCell(weather->position);
        for (int i = 0; i < 9; ++i) m_slots[static_cast<std::size_t>(i)] = static_cast<BYTE>(i);
        PlaceBlock(*weather);
        m_bReady = true;
    }
    const int t = CentreType();
    const bool cloudy = t != 0 && t != 1;
    // These factors jump straight to the values that Update otherwise approaches in steps.
    m_fOvercast = cloudy ? 1.0f : 0.0f;
    m_fClear = cloudy ? 0.0f : 1.0f;
    m_fDry = (t == 4 || t == 5) ? 0.0f : 1.0f;
    m_fSunDensity = m_fLightDensity = 0.0f;
}

void CCloudManager::TakeWind(const SSeaWeather& weather, float dt)
{
    if (weather.windX != m_windX || weather.windZ != m_windZ || weather.windForce != m_windForce) {
        if (m_fWindProgress >= 1.0f) {
            m_prevX = m_windX;
            m_prevZ = m_windZ;
            m_prevForce = m_windForce;
        } else {
            // A change in the middle of a blend starts from the wind currently in effect, so
            // direction and force do not jump.
            m_prevX = m_blendX;
            m_prevZ = m_blendZ;
            m_prevForce = m_blendForce;
        }
        m_windX = weather.windX;
        m_windZ = weather.windZ;
        m_windForce = weather.windForce;
        m_fWindProgress = 0.0f;
    }
    if (m_fWindProgress < 1.0f) {
        m_fWindProgress = std::min(m_fWindProgress + dt * 0.04f, 1.0f);
        const float t = m_fWindProgress;
        float x = m_prevX + (m_windX - m_prevX) * t;
        float z = m_prevZ + (m_windZ - m_prevZ) * t;
        const float length = std::sqrt(x * x + z * z);
        // Interpolated directions are brought back to unit length. Opposite winds cancel halfway,
        // (1, 0) and (-1, 0) giving (0, 0), and that zero vector is left undivided.
        if (length > 0.0f) {
            x /= length;
            z /= length;
        }
        m_blendX = x;
        m_blendZ = z;
        // Going from force 100 to 200, a progress of 0.25 gives 125; fractions are cut off.
        m_blendForce =
            static_cast<BYTE>(static_cast<float>(m_prevForce) + static_cast<float>(m_windForce - m_prevForce) * t);
    } else {
        m_blendX = m_windX;
        m_blendZ = m_windZ;
        m_blendForce = m_windForce;
    }
}

void CCloudManager::Update(const CSeaAreaGrid*, const CCamera* camera, float dt, float cover,
                           const D3DXVECTOR4& lightDirection, const SSeaWeather* weather)
{
    if (!m_bReady) return;
    if (weather) {
        const SSeaCell cell = CSeaAreaGrid::PositionToCell(weather->position);
        if (!(cell == m_current)) {
            const int dx = cell.x - m_current.x, dz = cell.z - m_current.z;
            std::array<BYTE, 9> slots{};
            // A jump of more than one cell on either axis reuses no slots and returns to the plain
            // order.
            if (dx < -1 || dx > 1 || dz < -1 || dz > 1) {
                for (int i = 0; i < 9; ++i) slots[static_cast<std::size_t>(i)] = static_cast<BYTE>(i);
            } else {
                // Cells still inside the new block keep their objects; the
                // objects left over serve the new positions.
                std::array<bool, 9> used{}, filled{};
                // Position j of the new block was position (ox, oz) of the old one. With plain
                // slots and a step of +1 in x, position 0 takes slot 1, while positions 2, 5 and 8
                // fall outside and later get the freed slots 0, 3 and 6.
                for (int j = 0; j < 9; ++j) {
                    const int ox = j % 3 + dx, oz = j / 3 + dz;
                    if (ox < 0 || ox > 2 || oz < 0 || oz > 2) continue;
                    const int at = oz * 3 + ox;
                    const BYTE slot = m_slots[static_cast<std::size_t>(at)];
                    slots[static_cast<std::size_t>(j)] = slot;
                    used[slot] = filled[static_cast<std::size_t>(j)] = true;
                }
                // The slot table is a permutation of 0 to 8, so there are as many free slots as
                // unfilled positions and the search cannot run past the end.
                int next = 0;
                for (int j = 0; j < 9; ++j) {
                    if (filled[static_cast<std::size_t>(j)]) continue;
                    while (used[static_cast<std::size_t>(next)]) ++next;
                    slots[static_cast<std::size_t>(j)] = static_cast<BYTE>(next);
                    used[static_cast<std::size_t>(next)] = true;
                }
            }
            // Slots and current cell must both be set before PlaceBlock, which reads them.
            m_slots = slots;
            m_current = cell;
            PlaceBlock(*weather);
        }
        // Runs before the cells are updated so that they drift with this frame's blended wind.
        TakeWind(*weather, dt);
    }
    for (int i = 0; i < 9; ++i)
        m_cells[m_slots[static_cast<std::size_t>(i)]].Update(
            dt, weather ? weather->cloudTypes[i] : GetCellAt(i).GetType(), m_blendX, m_blendZ, m_blendForce);

    const int t = CentreType();
    const float d = 0.2f * dt;
    if (t != 0 && t != 1) {
        m_fClear = Toward(m_fClear, 0.0f, d);
        // Clear fades as soon as the centre turns cloudy, but overcast rises only once cover
        // exceeds 0.5, so both can be low together. A full change takes 5 units of dt.
        if (cover > 0.5f) m_fOvercast = Toward(m_fOvercast, 1.0f, d);
    } else {
        m_fOvercast = Toward(m_fOvercast, 0.0f, d);
        m_fClear = Toward(m_fClear, 1.0f, d);
    }
    m_fDry = Toward(m_fDry, (t == 4 || t == 5) ? 0.0f : 1.0f, d);

    if (camera) {
        // The clouds crossed toward the view and toward the light: each
        // cell's share added as a + b (1 - a).
        (void)lightDirection;
        float a = 0.0f;
        // Two cells of density 0.5 give 0.75. With densities from 0 to 1 the sum stays within 1,
        // whatever the order of the cells.
        for (const CCloudCell& cell : m_cells) a = a + cell.GetDensity() * (1.0f - a);
        m_fSunDensity = a;
        m_fLightDensity = a;
    }
}

void CCloudManager::Prepare(C3DDevice* device)
{
    if (m_pPieces) m_pPieces->FillVertices(device, 0.0f);
    if (m_pPlanes) m_pPlanes->FillVertices(device);
}

void CCloudManager::Draw(C3DDevice* device, const D3DXVECTOR4&)
{
    if (m_pPlanes) m_pPlanes->Render(device);
    if (m_pPieces) m_pPieces->Render(device);
}

void CCloudManager::PrePass(C3DDevice* device, float alphaReference)
{
    if (m_pPieces) m_pPieces->RenderMask(device, alphaReference);
    // The planes use a reference of at least 0.6: a passed 0.3 masks the pieces at 0.3 and the
    // planes at 0.6.
    if (m_pPlanes) m_pPlanes->RenderMask(device, std::max(alphaReference, 0.6f));
}

float CCloudManager::GetCloudBaseHeight(float x, float z) const
{
    const SCloudTypeInfo info = GetCloudTypeInfo(CentreType());
    const float a = info.heightParameter, b = info.base;
    if (a <= 0.0f) return b;
    // A paraboloid, highest at the origin and falling with the squared distance. With a = 1000 and
    // b = 200 it is 308 at the origin and reaches zero at a distance of about 986. The test above
    // keeps a zero parameter out of the divisions.
    return 0.108f * a + b - (x * x + z * z) * (b / (0.108f * a) + 1.0f) * (0.1f / (0.9f * a));
}

D3DXVECTOR4 CCloudManager::FilterLight(const D3DXVECTOR4& colour) const
{
    // The smallest channel serves as the grey that colours shrink towards as the sky loses
    // clearness. For (1, 0.8, 0.6) with clear 0.5 and dry 0 the result is (0.56, 0.49, 0.42);
    // alpha passes unchanged.
    const float grey = std::min({colour.x, colour.y, colour.z});
    const float scale = 0.3f * m_fDry + 0.7f;
    auto channel = [&](float c) { return (grey + (c - grey) * m_fClear) * scale; };
    return {channel(colour.x), channel(colour.y), channel(colour.z), colour.w};
}

void CCloudManager::ApplyLight(const CParallelLight& light)
{
    // Only the ambient colour is filtered; the direct colour goes in as it is. The current g is
    // handed back so that it survives the call.
    m_lighting.Set(light.direction, {light.colour.r, light.colour.g, light.colour.b, light.colour.a},
                   FilterLight({light.ambient.r, light.ambient.g, light.ambient.b, light.ambient.a}), 1.0f, 1.0f,
                   m_lighting.g);
    m_fLightFactor = 1.0f - m_fLightDensity;
}

// Tests the precipitation entry of the centre type, not the snow entry that IsSnowType reads.
bool CCloudManager::IsSnowing() const { return GetCloudTypeInfo(CentreType()).precipitation != 0; }

bool CCloudManager::IsSnowType() const { return GetCloudTypeInfo(CentreType()).snow != 0; }
