/*
 * Steers the flat ocean's passes through its environment, PrePass for what lies outside the water
 * draw and Draw for what belongs within it. Both count the call even when there is no environment.
 */
#include "world/environment/oceanenv.h"

void CRyOceanEnvironment::SetWaterColours(const float first[4], const float second[4])
{
    m_water[0] = {first[0], first[1], first[2], first[3]};
    m_water[1] = {second[0], second[1], second[2], second[3]};
}

// The device is only tested, not kept. The ocean stores the environment as a plain pointer, so it
// must outlive the ocean.
std::unique_ptr<CDXFlatOcean> CreateFlatOcean(C3DDevice* device, IOceanEnvironment* environment, float farDistance)
{
    if (!device) return nullptr;
    return std::make_unique<CDXFlatOcean>(environment, farDistance);
}

void CDXFlatOcean::PrePass(C3DDevice* device)
{
    ++m_nPrePasses;
    if (!m_pEnvironment) return;
    if (m_pEnvironment->IsReflectionOn()) m_pEnvironment->DrawReflection(device);
    if (m_pEnvironment->IsRefractionOn()) m_pEnvironment->DrawRefraction(device);
}

void CDXFlatOcean::Draw(C3DDevice* device)
{
    ++m_nDraws;
    if (!m_pEnvironment) return;
    m_pEnvironment->DrawShoals(device);
    m_pEnvironment->DrawOnSurface(device);
    m_pEnvironment->DrawShipsInSurface(device);
    m_pEnvironment->DrawCoastLine(device);
}
