// The harbour's camera: a fixed view over the harbour waters.
#pragma once

#include "scenes/scenecamera.h"

class CPortSceneCamera : public CSceneCamera {
public:
    static constexpr float kDistance = 10000.0f;
    static constexpr float kNear = 10000.0f;
    static constexpr float kFar = 2000000.0f;

    // Distance 10000; a 40-degree view of the screen's aspect from 10000 to
    // 2000000, from (51500, 9900, 5000) toward (25800, -3200, 57900).
    explicit CPortSceneCamera(CMainScene* scene);
    // The view stays where it is.
    void Update(float) override {}
};
