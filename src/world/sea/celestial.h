// The turn of the sky: the daily and seasonal rotation and the tilt by the
// latitude that carry the sun, the moon and the stars.
#pragma once

#include "d3d9/d3dx9.h"

class CEarthRotation {
public:
    // A = rotation about X by -(pi/2 - latitude); M = rotation about Y by
    // -((month - 9.7) x 30 degrees + day angle), the day angle being the
    // time of day x 360 degrees (less a whole day past 0.5, so that it runs
    // from -180 to 180); the rotation is M followed by A.
    void SetRotation(float latitude, float month, float timeOfDay);
    // v (row vector, w ignored) turned by the rotation; w 0.
    D3DXVECTOR4 Rotate(const D3DXVECTOR4& v) const;
    // The rotation as a 4 x 4 matrix, translation 0.
    D3DXMATRIX GetMatrix() const;
    // The day angle in degrees for a time of day.
    static float DayAngle(float timeOfDay);

    float m_rows[3][4] = {{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}};
};
