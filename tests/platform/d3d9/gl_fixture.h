// A device drawing through the OpenGL backend (headless: EGL on Mesa), the
// back buffer read back as the client's screenshot reads it, and frames
// written as PNG files (RYO_PIXEL_DIR names a folder to keep them in).
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "d3d9_fixture.h"

namespace d3d9test {

struct Pixels {
    UINT width = 0, height = 0;
    std::vector<std::uint32_t> argb;  // row by row, top row first
    std::uint32_t at(UINT x, UINT y) const { return argb[static_cast<std::size_t>(y) * width + x]; }
};

inline void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (i * 8)));
}

inline void PngChunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data)
{
    PutBigEndian(out, static_cast<std::uint32_t>(data.size()));
    std::vector<std::uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    PutBigEndian(out, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

// An 8-bit RGB PNG of the pixels.
inline std::vector<std::uint8_t> EncodePng(const Pixels& p)
{
    std::vector<std::uint8_t> raw;
    for (UINT y = 0; y < p.height; ++y) {
        raw.push_back(0);
        for (UINT x = 0; x < p.width; ++x) {
            const std::uint32_t c = p.at(x, y);
            raw.push_back(static_cast<std::uint8_t>(c >> 16));
            raw.push_back(static_cast<std::uint8_t>(c >> 8));
            raw.push_back(static_cast<std::uint8_t>(c));
        }
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(packedSize);
    compress(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()));
    packed.resize(packedSize);
    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    PutBigEndian(header, p.width);
    PutBigEndian(header, p.height);
    header.insert(header.end(), {8, 2, 0, 0, 0});
    PngChunk(out, "IHDR", header);
    PngChunk(out, "IDAT", packed);
    PngChunk(out, "IEND", {});
    return out;
}

// Reads back a PNG that EncodePng wrote (one IDAT, no filters).
inline bool DecodePng(const std::vector<std::uint8_t>& file, Pixels& p)
{
    if (file.size() < 33) return false;
    auto be = [&](std::size_t at) {
        return static_cast<std::uint32_t>(file[at] << 24 | file[at + 1] << 16 | file[at + 2] << 8 | file[at + 3]);
    };
    p.width = be(16);
    p.height = be(20);
    std::size_t at = 8;
    while (at + 8 <= file.size()) {
        const std::uint32_t len = be(at);
        if (std::string(file.begin() + static_cast<long>(at) + 4, file.begin() + static_cast<long>(at) + 8) == "IDAT") {
            std::vector<std::uint8_t> raw(static_cast<std::size_t>(p.width * 3 + 1) * p.height);
            uLongf size = static_cast<uLongf>(raw.size());
            if (uncompress(raw.data(), &size, file.data() + at + 8, len) != Z_OK) return false;
            p.argb.clear();
            for (UINT y = 0; y < p.height; ++y)
                for (UINT x = 0; x < p.width; ++x) {
                    const std::uint8_t* c =
                        &raw[static_cast<std::size_t>(y) * (p.width * 3 + 1) + 1 + static_cast<std::size_t>(x) * 3];
                    p.argb.push_back(0xFF000000u | c[0] << 16 | c[1] << 8 | c[2]);
                }
            return true;
        }
        at += 12 + len;
    }
    return false;
}

// A render target as the client's screenshot reads it: copied to system
// memory with GetRenderTargetData, then locked (outside a scene).
inline Pixels ReadRenderTarget(IDirect3DDevice9* dev, IDirect3DSurface9* target)
{
    Pixels p;
    D3DSURFACE_DESC desc{};
    target->GetDesc(&desc);
    IDirect3DSurface9* copy = nullptr;
    EXPECT_EQ(dev->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy, nullptr),
              D3D_OK);
    if (!copy) return p;
    EXPECT_EQ(dev->GetRenderTargetData(target, copy), D3D_OK);
    D3DLOCKED_RECT lr{};
    EXPECT_EQ(copy->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    p.width = desc.Width;
    p.height = desc.Height;
    for (UINT y = 0; y < desc.Height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(lr.pBits) +
                                                                 static_cast<std::size_t>(y) * lr.Pitch);
        for (UINT x = 0; x < desc.Width; ++x) p.argb.push_back(row[x] | 0xFF000000u);
    }
    copy->UnlockRect();
    copy->Release();
    return p;
}

// The back buffer, read as above.
inline Pixels ReadBackBuffer(IDirect3DDevice9* dev)
{
    IDirect3DSurface9* back = nullptr;
    EXPECT_EQ(dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    if (!back) return {};
    Pixels p = ReadRenderTarget(dev, back);
    back->Release();
    return p;
}

// Writes the frame as name.png into the folder RYO_PIXEL_DIR names, if any.
inline void KeepPng(const Pixels& p, const std::string& name)
{
    const char* dir = std::getenv("RYO_PIXEL_DIR");
    if (!dir) return;
    const auto png = EncodePng(p);
    std::ofstream(std::string(dir) + "/" + name + ".png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}

// The pixels two frames of the same size differ in, counted inside the
// rectangle (right and bottom excluded) and outside it.
struct ChangedPixels {
    int inside = 0, outside = 0;
};
inline ChangedPixels CountChangedPixels(const Pixels& a, const Pixels& b, const RECT& area)
{
    ChangedPixels n;
    for (UINT y = 0; y < a.height && y < b.height; ++y)
        for (UINT x = 0; x < a.width && x < b.width; ++x) {
            if (a.at(x, y) == b.at(x, y)) continue;
            const LONG px = static_cast<LONG>(x), py = static_cast<LONG>(y);
            const bool in = px >= area.left && px < area.right && py >= area.top && py < area.bottom;
            ++(in ? n.inside : n.outside);
        }
    return n;
}

// The default profile drawing through the OpenGL backend.
inline d3d9sim::DeviceProfile GlProfile()
{
    d3d9sim::DeviceProfile p = d3d9sim::DeviceProfile::Default();
    p.backend = "gl";
    return p;
}

class GlDeviceTest : public DeviceTest {
protected:
    d3d9sim::DeviceProfile Profile() const override { return GlProfile(); }

    void SetUp() override
    {
        DeviceTest::SetUp();
        if (HasFatalFailure()) return;
        if (d3d9sim::BackendDescription(dev_) == "null") {
            // Only where the machine has no EGL device at all.
            GTEST_SKIP() << "no OpenGL context can be made here (no EGL device)";
        }
        ASSERT_EQ(dev_->BeginScene(), D3D_OK);
    }

    Pixels ReadBack(const char* name = nullptr)
    {
        dev_->EndScene();
        Pixels p = ReadBackBuffer(dev_);
        if (name) KeepPng(p, name);
        dev_->BeginScene();
        return p;
    }

    static void Keep(const Pixels& p, const std::string& name) { KeepPng(p, name); }

    void TearDown() override
    {
        if (dev_) dev_->EndScene();
        DeviceTest::TearDown();
    }
};

// Channels of an A8R8G8B8 colour.
inline int Red(std::uint32_t c) { return static_cast<int>((c >> 16) & 0xFF); }
inline int Green(std::uint32_t c) { return static_cast<int>((c >> 8) & 0xFF); }
inline int Blue(std::uint32_t c) { return static_cast<int>(c & 0xFF); }

}  // namespace d3d9test
