// A renderer that keeps every object handed to it that answers visible:
// what the ground submits, for the tests and the fuzz target.
#pragma once

#include <vector>

#include "engine3d/models/modelobject.h"
#include "engine3d/models/objectrenderer.h"

namespace groundtest {

class RecordingRenderer : public I3DObjectRenderer {
public:
    void SetDevice(C3DDevice* device) override { m_pDevice = device; }
    void Render() override {}
    int Add(C3DObject* object) override
    {
        float depth = 0.0f;
        if (!object->IsVisible(m_pDevice, &depth)) return 0;
        added.push_back(object);
        return 1;
    }
    std::vector<C3DObject*> added;

private:
    C3DDevice* m_pDevice = nullptr;
};

}  // namespace groundtest
