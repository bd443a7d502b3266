// The back-buffer capture on a real (headless) device: rows, order and the
// layout of what lands in the shared buffer.
#include <gtest/gtest.h>

#include "device_fixture.h"
#include "engine3d/device/pixelformat.h"
#include "engine3d/core/sharedarray.h"

namespace {

using enginetest::DeviceFixture;

// Tests share one buffer_ that later captures in the same test overwrite, so a result must be
// checked before the next capture.
class CaptureTest : public DeviceFixture {
protected:
    void TearDown() override
    {
        // The captured array is held by the test rather than the device, so it is released here;
        // the base TearDown then shuts the device down and compares live objects.
        ReleaseSharedArray(&buffer_);
        DeviceFixture::TearDown();
    }

    UINT Width() const { return device_.GetPresentParameters().BackBufferWidth; }
    UINT Height() const { return device_.GetPresentParameters().BackBufferHeight; }

    // The whole back buffer in one colour, its last row in another.
    void Paint(D3DCOLOR all, D3DCOLOR lastRow)
    {
        ASSERT_EQ(Device()->Clear(0, nullptr, D3DCLEAR_TARGET, all, 1.0f, 0), D3D_OK);
        // Right and bottom edges are exclusive, so Height() - 1 to Height() covers exactly one
        // row.
        const D3DRECT last{0, static_cast<LONG>(Height() - 1), static_cast<LONG>(Width()), static_cast<LONG>(Height())};
        ASSERT_EQ(Device()->Clear(1, &last, D3DCLEAR_TARGET, lastRow, 1.0f, 0), D3D_OK);
    }

    const BYTE* Pixel(UINT row, UINT x, DWORD bytes) const
    {
        // Rows are tightly packed with no pitch padding. The cast to size_t comes before the
        // multiplication, so the offset is not computed in 32 bits on a 64-bit build.
        return static_cast<const BYTE*>(buffer_) + (static_cast<std::size_t>(row) * Width() + x) * bytes;
    }

    void* buffer_ = nullptr;
};

TEST_F(CaptureTest, BottomUpRowsOfBlueGreenRed)
{
    ASSERT_EQ(device_.GetPresentParameters().BackBufferFormat, D3DFMT_X8R8G8B8);
    Paint(D3DCOLOR_XRGB(0x10, 0x20, 0x30), D3DCOLOR_XRGB(0xA0, 0xB0, 0xC0));
    ASSERT_EQ(device_.CaptureBackBuffer(&buffer_, PIXEL_DESC_R8G8B8, TRUE), 1);
    ASSERT_NE(buffer_, nullptr);
    // The screen's lowest row comes first, blue, green, red per pixel.
    const BYTE* first = Pixel(0, 5, 3);
    EXPECT_EQ(first[0], 0xC0);
    EXPECT_EQ(first[1], 0xB0);
    EXPECT_EQ(first[2], 0xA0);
    // The last pixel of the last stored row also shows that the capture fills the full Width() *
    // Height() * 3 bytes.
    const BYTE* top = Pixel(Height() - 1, Width() - 1, 3);
    EXPECT_EQ(top[0], 0x30);
    EXPECT_EQ(top[1], 0x20);
    EXPECT_EQ(top[2], 0x10);

    // buffer_ still holds the first capture here; the count of 1 below shows the pointer ends up
    // with a single owner.
    ASSERT_EQ(device_.CaptureBackBuffer(&buffer_, PIXEL_DESC_R8G8B8, FALSE), 1);
    EXPECT_EQ(Pixel(Height() - 1, 0, 3)[0], 0xC0) << "top-down keeps the screen's order";
    EXPECT_EQ(GetSharedArrayRefCount(buffer_), 1u);
}

TEST_F(CaptureTest, OtherLayoutsAreConverted)
{
    Paint(D3DCOLOR_XRGB(0xFF, 0xFF, 0xFF), D3DCOLOR_XRGB(0xFF, 0x00, 0x00));
    ASSERT_EQ(device_.CaptureBackBuffer(&buffer_, PIXEL_DESC_L8, TRUE), 1);
    // Pure red weighs about 0.3 in luminance: 255 becomes 76. Row 1 is white and stays at 255.
    EXPECT_EQ(*Pixel(0, 0, 1), 76);
    EXPECT_EQ(*Pixel(1, 0, 1), 255);
    ASSERT_EQ(device_.CaptureBackBuffer(&buffer_, PIXEL_DESC_A1R5G5B5, TRUE), 1);
    DWORD word = 0;
    ReadPixelBytes(&word, Pixel(0, 0, 2), 2);
    // The X8 back buffer has no alpha and counts as opaque, so bit 15 is set: 0x8000 | 0x7C00 =
    // 0xFC00.
    EXPECT_EQ(word, 0x8000u | (31u << 10));
}

TEST_F(CaptureTest, LayoutsWithoutChannelsAreRefused)
{
    Paint(0, 0);
    // Palette indices and compressed blocks have no per-pixel channels to convert into; a null
    // destination is refused as well.
    EXPECT_EQ(device_.CaptureBackBuffer(&buffer_, PIXEL_DESC_P8, TRUE), 0);
    EXPECT_EQ(device_.CaptureBackBuffer(&buffer_, PIXEL_DESC_DXT1, TRUE), 0);
    EXPECT_EQ(device_.CaptureBackBuffer(nullptr, PIXEL_DESC_R8G8B8, TRUE), 0);
}

}  // namespace
