// The generated graphic sets and still caches in a temporary program folder,
// the application's graphic manager with the common set loaded, and helpers
// to read back what the recording device drew.
#pragma once

#include <algorithm>
#include <cstring>
#include <memory>

#include "draw2d/rydrawlink.h"
#include "draw2d_fixture.h"
#include "graphics.h"
#include "test_support.h"

namespace draw2dtest {

inline S2DTextureFormats FullFormats(int level = 1)
{
    S2DTextureFormats f;
    f.level = level;
    f.preferred = D3DFMT_A8R8G8B8;
    f.reduced = D3DFMT_A4R4G4B4;
    return f;
}

class GraphicsFixture : public Draw2DFixture {
protected:
    void SetUp() override
    {
        Draw2DFixture::SetUp();
        if (HasFatalFailure()) return;
        for (int set = 0; set < 4; ++set) WriteSet(set, datagen::MakeGeneratedGraphicSet(set));
        static const char* kPatterns[13] = {"sa", "sb", "sc", "sd", "se", "sf", "sg",
                                            "is", "im", "sw", "sx", "sy", "sz"};
        for (int cache = 0; cache < 13; ++cache) {
            const datagen::StillCacheFiles files = datagen::MakeGeneratedStillCache(cache);
            const std::string folder = cache >= 9 ? "0010/0002/" : "0010/0001/";
            dir_.Write(folder + kPatterns[cache] + "000000.bin", files.index);
            dir_.Write(folder + kPatterns[cache] + "000001.bin", files.images);
        }
        folder_ = std::make_unique<testsupport::ScopedProgramFolder>(dir_.path());
        manager_ = std::make_unique<CRyGraphicManager>();
        manager_->Init(Dev(), FullFormats());
        ASSERT_TRUE(manager_->LoadCommonSet());
        GetStillCaches().SetDevice(Dev(), FullFormats());
    }

    void TearDown() override
    {
        CloseAllStillCaches();
        manager_.reset();
        folder_.reset();
        Draw2DFixture::TearDown();
    }

    void WriteSet(int set, const datagen::Bytes& packed)
    {
        dir_.Write("0010/local/gm00000" + std::to_string(set) + ".bin", packed);
    }

    // One frame: update and draw the list.
    void DrawFrame(CDrawPrimitiveLink& list)
    {
        list.Update(Dev(), FALSE);
        list.Draw(Dev());
    }

    // The vertices one draw read.
    static std::vector<SSpriteVertex> Vertices(const d3d9sim::DrawRecord& draw)
    {
        const d3d9sim::ByteRange& r = draw.streams.at(0);
        std::vector<SSpriteVertex> out(draw.vertexCount);
        std::memcpy(out.data(), r.bytes(), std::min(r.size, out.size() * sizeof(SSpriteVertex)));
        return out;
    }

    // The last value sent for a sampler or stage state before draw index n.
    DWORD StateBeforeDraw(d3d9sim::Op op, DWORD stage, DWORD state, std::size_t n) const
    {
        DWORD value = 0xFFFFFFFF;
        for (const d3d9sim::Command& c : Frame().commands) {
            if (c.op == d3d9sim::Op::Draw && c.draw >= n && c.draw != 0xFFFFFFFFu) break;
            if (c.op == op && c.arg[0] == stage && c.arg[1] == state) value = c.arg[2];
        }
        return value;
    }

    testsupport::TempDir dir_;
    std::unique_ptr<testsupport::ScopedProgramFolder> folder_;
    std::unique_ptr<CRyGraphicManager> manager_;
};

// The same with a game draw list over (100, 50)-(700, 450) and a clean
// recording.
class GraphicsListFixture : public GraphicsFixture {
protected:
    void SetUp() override
    {
        GraphicsFixture::SetUp();
        if (HasFatalFailure()) return;
        list_.SetScreenRect(Rect(100, 50, 700, 450));
        ClearRecord();
    }
    void TearDown() override
    {
        list_.RemoveAll(TRUE);
        GraphicsFixture::TearDown();
    }

    CRyDrawLink list_;
};

}  // namespace draw2dtest
