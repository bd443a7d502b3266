/*
 * Builds the sky's rotation from latitude, month and time of day, and applies it to vectors or
 * hands it out as a matrix. Until SetRotation is called the rows are the identity.
 */
#include "world/sea/celestial.h"

#include <cmath>

namespace {

constexpr float kDegree = 0.017453292f;

}  // namespace

float CEarthRotation::DayAngle(float timeOfDay)
{
    const float d = timeOfDay > 0.5f ? timeOfDay - 1.0f : timeOfDay;
    return d * 360.0f;
}

void CEarthRotation::SetRotation(float latitude, float month, float timeOfDay)
{
    D3DXMATRIX a, m, r;
    D3DXMatrixRotationX(&a, -(D3DX_PI * 0.5f - latitude));
    // Latitude is in radians, the angles here in degrees until the last factor: month 10.7 at time
    // 0.25 gives 30 + 90, a turn of -120 degrees.
    D3DXMatrixRotationY(&m, -(((month - 9.7f) * 30.0f + DayAngle(timeOfDay)) * kDegree));
    D3DXMatrixMultiply(&r, &m, &a);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) m_rows[i][j] = r.m[i][j];
        m_rows[i][3] = 0.0f;
    }
}

D3DXVECTOR4 CEarthRotation::Rotate(const D3DXVECTOR4& v) const
{
    D3DXVECTOR4 out{0.0f, 0.0f, 0.0f, 0.0f};
    float* o = &out.x;
    for (int j = 0; j < 3; ++j) o[j] = v.x * m_rows[0][j] + v.y * m_rows[1][j] + v.z * m_rows[2][j];
    return out;
}

D3DXMATRIX CEarthRotation::GetMatrix() const
{
    D3DXMATRIX out;
    D3DXMatrixIdentity(&out);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out.m[i][j] = m_rows[i][j];
    return out;
}
