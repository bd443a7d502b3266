// The packed video surfaces: YUY2 and UYVY offscreen plain surfaces as the
// profile allows them, stretched onto the back buffer with the point and the
// linear filter; and a device made with D3DCREATE_MULTITHREADED drawing from
// a second thread while the first keeps calling it; RGB surfaces drawn
// through their device context.
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "gdi/wingdi.h"
#include "gl_fixture.h"

namespace {

using namespace d3d9test;

// One row of YUY2 or UYVY pairs from video-level Y, U, V.
void FillPairs(IDirect3DSurface9* surface, UINT width, UINT height, D3DFORMAT format, int y, int u, int v)
{
    D3DLOCKED_RECT lr{};
    ASSERT_EQ(surface->LockRect(&lr, nullptr, 0), D3D_OK);
    for (UINT row = 0; row < height; ++row) {
        auto* p = static_cast<std::uint8_t*>(lr.pBits) + static_cast<std::size_t>(row) * lr.Pitch;
        for (UINT pair = 0; pair < width / 2; ++pair, p += 4) {
            if (format == D3DFMT_YUY2) {
                p[0] = static_cast<std::uint8_t>(y), p[1] = static_cast<std::uint8_t>(u);
                p[2] = static_cast<std::uint8_t>(y), p[3] = static_cast<std::uint8_t>(v);
            } else {
                p[0] = static_cast<std::uint8_t>(u), p[1] = static_cast<std::uint8_t>(y);
                p[2] = static_cast<std::uint8_t>(v), p[3] = static_cast<std::uint8_t>(y);
            }
        }
    }
    surface->UnlockRect();
}

class VideoSurfaceTest : public GlDeviceTest {};

TEST_F(VideoSurfaceTest, PackedVideoSurfacesStretchOntoTheBackBufferInTheirColours)
{
    IDirect3D9* d3d = nullptr;
    ASSERT_EQ(dev_->GetDirect3D(&d3d), D3D_OK);
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(dev_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    D3DSURFACE_DESC desc{};
    back->GetDesc(&desc);
    // Video-level red (Y 81, U 90, V 240) and blue (Y 41, U 240, V 110).
    struct Case {
        D3DFORMAT format;
        int y, u, v;
        std::uint32_t rgb;
        D3DTEXTUREFILTERTYPE filter;
    };
    const Case table[] = {
        {D3DFMT_YUY2, 81, 90, 240, 0xFF0000, D3DTEXF_POINT},
        {D3DFMT_UYVY, 41, 240, 110, 0x0000FF, D3DTEXF_LINEAR},
    };
    for (const Case& c : table) {
        EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_SURFACE, c.format), D3D_OK);
        EXPECT_EQ(d3d->CheckDeviceFormatConversion(0, D3DDEVTYPE_HAL, c.format, desc.Format), D3D_OK);
        // Video formats are surfaces only, never textures or targets.
        EXPECT_NE(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, c.format), D3D_OK);
        IDirect3DSurface9* video = nullptr;
        ASSERT_EQ(dev_->CreateOffscreenPlainSurface(32, 24, c.format, D3DPOOL_DEFAULT, &video, nullptr), D3D_OK);
        FillPairs(video, 32, 24, c.format, c.y, c.u, c.v);
        ASSERT_EQ(dev_->ColorFill(back, nullptr, 0xFF000000), D3D_OK);
        const RECT dest{40, 30, 200, 150};
        ASSERT_EQ(dev_->StretchRect(video, nullptr, back, &dest, c.filter), D3D_OK);
        const Pixels p = ReadBack(c.format == D3DFMT_YUY2 ? "video_yuy2" : "video_uyvy");
        for (int shift : {16, 8, 0})
            EXPECT_NEAR(static_cast<int>(p.at(120, 90) >> shift & 0xFF), static_cast<int>(c.rgb >> shift & 0xFF), 6);
        EXPECT_EQ(p.at(20, 20) & 0xFFFFFF, 0u);
        video->Release();
    }
    back->Release();
    d3d->Release();
}

class NoFourccTest : public GlDeviceTest {
protected:
    d3d9sim::DeviceProfile Profile() const override
    {
        d3d9sim::DeviceProfile p = GlProfile();
        p.fourccSurfaces = false;
        return p;
    }
};

TEST_F(NoFourccTest, AProfileWithoutThemRefusesPackedVideoSurfaces)
{
    IDirect3D9* d3d = nullptr;
    ASSERT_EQ(dev_->GetDirect3D(&d3d), D3D_OK);
    for (D3DFORMAT f : {D3DFMT_YUY2, D3DFMT_UYVY}) {
        EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_SURFACE, f),
                  D3DERR_NOTAVAILABLE);
        EXPECT_NE(d3d->CheckDeviceFormatConversion(0, D3DDEVTYPE_HAL, f, D3DFMT_X8R8G8B8), D3D_OK);
        IDirect3DSurface9* video = nullptr;
        EXPECT_EQ(dev_->CreateOffscreenPlainSurface(32, 24, f, D3DPOOL_DEFAULT, &video, nullptr), D3DERR_INVALIDCALL);
    }
    d3d->Release();
}

// Without packed surfaces a movie comes as RGB and is drawn through a
// device context of an X8R8G8B8 surface: the surface is locked while the
// context is out, only its own context is taken back, packed formats have
// none, and what GDI drew is what the back buffer shows after a stretch.
TEST_F(NoFourccTest, AnRgbSurfaceLendsADeviceContextThatGdiDrawsThrough)
{
    IDirect3DSurface9* video = nullptr;
    ASSERT_EQ(dev_->CreateOffscreenPlainSurface(16, 8, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &video, nullptr), D3D_OK);
    HDC dc = nullptr;
    ASSERT_EQ(video->GetDC(&dc), D3D_OK);
    ASSERT_NE(dc, nullptr);
    D3DLOCKED_RECT lr{};
    EXPECT_EQ(video->LockRect(&lr, nullptr, 0), D3DERR_INVALIDCALL);
    HDC second = nullptr;
    EXPECT_EQ(video->GetDC(&second), D3DERR_INVALIDCALL);
    // A top-down 32-bit picture: the upper half red, the lower half blue.
    std::vector<std::uint32_t> picture(16 * 8);
    for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = i < 64 ? 0xFF0000u : 0x0000FFu;
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 16, -8, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    EXPECT_EQ(StretchDIBits(dc, 0, 0, 16, 8, 0, 0, 16, 8, picture.data(), &info, DIB_RGB_COLORS, SRCCOPY), 8);
    EXPECT_EQ(video->ReleaseDC(reinterpret_cast<HDC>(&lr)), D3DERR_INVALIDCALL);
    ASSERT_EQ(video->ReleaseDC(dc), D3D_OK);
    EXPECT_EQ(video->ReleaseDC(dc), D3DERR_INVALIDCALL);

    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(dev_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    ASSERT_EQ(dev_->ColorFill(back, nullptr, 0xFF000000), D3D_OK);
    const RECT dest{40, 40, 200, 120};
    ASSERT_EQ(dev_->StretchRect(video, nullptr, back, &dest, D3DTEXF_POINT), D3D_OK);
    const Pixels p = ReadBack("video_rgb_gdi");
    EXPECT_EQ(p.at(120, 50) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(p.at(120, 110) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(p.at(20, 20) & 0xFFFFFF, 0u);
    back->Release();
    video->Release();

    // A format GDI cannot draw into has no context.
    IDirect3DSurface9* alpha = nullptr;
    ASSERT_EQ(dev_->CreateOffscreenPlainSurface(4, 4, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &alpha, nullptr), D3D_OK);
    EXPECT_EQ(alpha->GetDC(&dc), D3DERR_INVALIDCALL);
    alpha->Release();
}

class MultithreadedTest : public GlDeviceTest {
protected:
    DWORD Flags() const override { return 0x44 | D3DCREATE_MULTITHREADED; }
};

TEST_F(MultithreadedTest, ASecondThreadDrawsAndPresentsWhileTheFirstKeepsCalling)
{
    dev_->EndScene();
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(dev_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    std::atomic<int> presented{0};
    std::atomic<bool> done{false};
    std::thread streaming([&] {
        for (int i = 0; i < 20; ++i) {
            if (dev_->TestCooperativeLevel() != D3D_OK) continue;
            dev_->ColorFill(back, nullptr, 0xFF00FF00);
            if (dev_->Present(nullptr, nullptr, nullptr, nullptr) == D3D_OK) ++presented;
        }
        done = true;
    });
    // The first thread keeps using the device meanwhile, clears included.
    int calls = 0;
    while (!done) {
        dev_->TestCooperativeLevel();
        dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
        ++calls;
    }
    streaming.join();
    EXPECT_EQ(presented.load(), 20);
    EXPECT_GT(calls, 0);
    // The device draws on the first thread again afterwards.
    ASSERT_EQ(dev_->ColorFill(back, nullptr, 0xFFFF0000), D3D_OK);
    dev_->BeginScene();
    const Pixels p = ReadBack();
    EXPECT_EQ(p.at(5, 5) & 0xFFFFFF, 0xFF0000u);
    back->Release();
}

}  // namespace
