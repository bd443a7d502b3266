// A C3DDevice on a headless window (recording device, or the OpenGL backend
// for pixel checks), the interface font made from the resource library's
// string 150 and the two glyph caches, all torn down with the leak check.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "../engine3d/device/device_fixture.h"
#include "d3d9/d3d9_sim.h"
#include "draw2d/drawmanagers.h"
#include "draw2d/fontcache.h"
#include "draw2d/fontmanager.h"
#include "draw2d/screenfade.h"
#include "draw2d/stillcache.h"
#include "mfc/resource.h"
#include "win32/module.h"

namespace draw2dtest {

using enginetest::Commands;

class Draw2DFixture : public enginetest::DeviceFixture {
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        if (HasFatalFailure()) return;
        savedResources_ = AfxGetResourceHandle();
        // A resource library naming the game's font (string 150).
        platform::ModuleDefinition texts;
        texts.fileName = "draw2d_texts.dll";
        texts.strings = {{150, u"Unifont"}};
        platform::RegisterModule(std::move(texts));
        HMODULE library = LoadLibraryA("draw2d_texts.dll");
        ASSERT_NE(library, nullptr);
        AfxSetResourceHandle(reinterpret_cast<HINSTANCE>(library));
        library_ = library;
        ASSERT_TRUE(GetFontManager().Create());
        ASSERT_TRUE(CreateFontCachePages(&device_));
        ASSERT_TRUE(CreateNamePlateFontCache(&device_));
        ClearRecord();
    }

    void TearDown() override
    {
        // A still cache a scene left open holds textures of this device:
        // it goes with the device, not into the next test.
        CloseAllStillCaches();
        DestroyFontCachePages();
        DestroyNamePlateFontCache();
        GetFontManager().Destroy();
        AfxSetResourceHandle(savedResources_);
        if (library_) FreeLibrary(library_);
        DeviceFixture::TearDown();
    }

    C3DDevice* Dev() { return &device_; }
    const d3d9sim::Frame& Frame() const { return d3d9sim::GetRecorder(Device())->Current(); }
    std::vector<d3d9sim::Command> Ops(d3d9sim::Op op) const { return Commands(Device(), op); }

    HINSTANCE savedResources_ = nullptr;
    HMODULE library_ = nullptr;
    // Fresh fonts and glyph caches (sampling 5) for each test.
    CFontManager fonts_;
    CGlyphCaches glyphs_;
    CStillCaches stills_;
    CDxCursorManager cursors_;
    CScreenFade fade_;
};

// A device fixture of this folder on the OpenGL backend, for checks of real
// pixels; skipped where no OpenGL context can be made.
template <class Base>
class OnOpenGL : public Base {
protected:
    d3d9sim::DeviceProfile Profile() const override
    {
        d3d9sim::DeviceProfile p = d3d9sim::DeviceProfile::Default();
        p.backend = "gl";
        return p;
    }
    void SetUp() override
    {
        Base::SetUp();
        if (this->HasFatalFailure() || this->IsSkipped()) return;
        if (d3d9sim::BackendDescription(this->Device()) == "null") GTEST_SKIP() << "no OpenGL context can be made here";
    }
};

// A list on the screen rectangle with the restore manager's update done.
inline RECT Rect(int l, int t, int r, int b) { return RECT{l, t, r, b}; }

}  // namespace draw2dtest
