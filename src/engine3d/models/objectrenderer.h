// The object renderer: a scene hands it its candidate 3D objects each frame;
// it keeps the visible ones sorted by view depth and draws them in two
// passes, the opaque parts nearest first with blending off, then the
// translucent parts farthest first with blending on, and then forgets them.
#pragma once

#include <vector>

#include "win32/windef.h"

class C3DDevice;
class C3DObject;

class I3DObjectRenderer {
public:
    virtual ~I3DObjectRenderer() = default;
    virtual void SetDevice(C3DDevice* device) = 0;
    virtual void Render() = 0;
    // Nonzero when the object was taken, 0 when it is not visible.
    virtual int Add(C3DObject* object) = 0;
};

class C3DObjectRenderer : public I3DObjectRenderer {
public:
    void SetDevice(C3DDevice* device) override { m_pDevice = device; }
    // Frame defaults, the opaque pass from the largest depth key to the
    // smallest, the translucent pass back; then the set is empty.
    void Render() override;
    int Add(C3DObject* object) override;

    C3DDevice* GetDevice() const { return m_pDevice; }
    std::size_t GetCount() const { return m_sorted.size(); }

protected:
    struct SEntry {
        float depth;
        C3DObject* object;
    };
    C3DDevice* m_pDevice = nullptr;
    // By ascending depth, equal depths in the order they were added;
    // emptied after each render, keeping its room for the next frame.
    std::vector<SEntry> m_sorted;
};
