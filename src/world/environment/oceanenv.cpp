#include "world/environment/oceanenv.h"

void CRyOceanEnvironment::SetWaterColours(const float first[4], const float second[4])
{
    m_water[0] = {first[0], first[1], first[2], first[3]};
    m_water[1] = {second[0], second[1], second[2], second[3]};
}

std::unique_ptr<CDXFlatOcean> CreateFlatOcean(C3DDevice* device, IOceanEnvironment* environment, float farDistance)
{
    if (!device) return nullptr;
    return std::make_unique<CDXFlatOcean>(environment, farDistance);
}
