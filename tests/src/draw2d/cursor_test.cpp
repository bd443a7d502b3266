// The cursor manager over the generated cursor file: the device cursor
// (kinds, what reaches the device and when, reload after a reset, released
// entries), the busy guard, refused files, and the drawn cursor's quad on
// the recording device and in real pixels.
#include "../../platform/d3d9/gl_fixture.h"
#include "draw2d_fixture.h"
#include "graphics.h"
#include "test_support.h"

namespace draw2dtest {
namespace {

class CursorTest : public Draw2DFixture {
protected:
    void SetUp() override
    {
        Draw2DFixture::SetUp();
        if (HasFatalFailure()) return;
        WriteCursorFile(datagen::MakeGeneratedCursorFile());
        folder_ = std::make_unique<testsupport::ScopedProgramFolder>(dir_.path());
    }
    void WriteCursorFile(const datagen::Bytes& bytes) { dir_.Write("0010/0000/00000001.bin", bytes); }
    std::size_t CursorSends() const { return Ops(d3d9sim::Op::SetCursorProperties).size(); }
    // The screen point of a point of the device window's client area.
    POINT Screen(POINT client) const
    {
        ClientToScreen(window_, &client);
        return client;
    }

    testsupport::TempDir dir_;
    std::unique_ptr<testsupport::ScopedProgramFolder> folder_;
};

TEST_F(CursorTest, TheDeviceCursorIsSentOncePerKindChangeAndAgainAfterAReset)
{
    CDxCursorManager cursors;
    ASSERT_TRUE(cursors.LoadCursors(device_));
    EXPECT_EQ(cursors.GetCursorCount(), datagen::kGeneratedCursorCount);
    EXPECT_EQ(cursors.GetCursorKind(), 0);
    EXPECT_EQ(cursors.GetLastSentKind(), -1);
    ClearRecord();
    // A kind not below the count falls back to 0 and still answers the
    // previous kind.
    EXPECT_EQ(cursors.SetCursorKind(1), 0);
    EXPECT_EQ(cursors.SetCursorKind(datagen::kGeneratedCursorCount), 1);
    EXPECT_EQ(cursors.GetCursorKind(), 0);
    EXPECT_EQ(cursors.SetCursorKind(1), 0);
    EXPECT_TRUE(cursors.ApplyCursor(device_));
    EXPECT_TRUE(cursors.ApplyCursor(device_));
    ASSERT_EQ(CursorSends(), 1u);
    const d3d9sim::CursorState state = d3d9sim::GetCursorState(Device());
    EXPECT_EQ(state.hotSpotX, 16u);
    EXPECT_EQ(state.hotSpotY, 16u);
    ASSERT_EQ(state.pixels.size(), 32u * 32u);
    EXPECT_EQ(state.pixels[0], datagen::CursorColour(1));
    EXPECT_EQ(state.pixels[31 * 32 + 31] >> 24, 0u);
    // Another kind is sent; the device's reset reloads and sends again.
    cursors.SetCursorKind(2);
    EXPECT_TRUE(cursors.ApplyCursor(device_));
    EXPECT_EQ(d3d9sim::GetCursorState(Device()).hotSpotX, 3u);
    EXPECT_EQ(cursors.OnResetDevice(&device_), 1);
    EXPECT_EQ(cursors.GetLastSentKind(), -1);
    EXPECT_EQ(cursors.GetCursorKind(), 0);
    EXPECT_TRUE(cursors.ApplyCursor(device_));
    EXPECT_EQ(CursorSends(), 3u);
    // The position goes to the device at once.
    cursors.SetPosition(device_, POINT{40, 50});
    const std::vector<d3d9sim::Command> moves = Ops(d3d9sim::Op::SetCursorPosition);
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(moves.back().arg[0], 40u);
    EXPECT_EQ(moves.back().arg[2], static_cast<DWORD>(D3DCURSOR_IMMEDIATE_UPDATE));
    EXPECT_EQ(cursors.GetPosition().y, 50);
}

TEST_F(CursorTest, ReleasedEntriesMeanNoCursorForAnyKindWhileTheCountStays)
{
    CDxCursorManager cursors;
    ASSERT_TRUE(cursors.LoadCursors(device_));
    cursors.ReleaseCursors();
    EXPECT_FALSE(cursors.IsLoaded());
    // The count stays, so the kind is taken, but nothing is sent or drawn.
    EXPECT_EQ(cursors.GetCursorCount(), datagen::kGeneratedCursorCount);
    cursors.SetCursorKind(4);
    EXPECT_EQ(cursors.GetCursorKind(), 4);
    ClearRecord();
    EXPECT_TRUE(cursors.ApplyCursor(device_));
    EXPECT_EQ(cursors.Show(device_, TRUE), FALSE);
    cursors.SetMode(1);
    cursors.DrawCursor(device_);
    EXPECT_EQ(CursorSends(), 0u);
    EXPECT_TRUE(Frame().draws.empty());
    EXPECT_TRUE(Ops(d3d9sim::Op::ShowCursor).empty());
}

TEST_F(CursorTest, TheBusyGuardPutsBackTheKindCurrentWhenItWasMade)
{
    CDxCursorManager& cursors = GetCursorManager();
    ASSERT_TRUE(cursors.LoadCursors(device_));
    cursors.SetCursorKind(3);
    {
        CBusyCursor busy;
        EXPECT_EQ(cursors.GetCursorKind(), CDxCursorManager::BUSY_KIND);
        cursors.SetCursorKind(2);
    }
    EXPECT_EQ(cursors.GetCursorKind(), 3);
    cursors.ReleaseCursors();
}

TEST_F(CursorTest, FilesThatDoNotHoldTheirCursorsAreRefused)
{
    CDxCursorManager cursors;
    datagen::Bytes two = datagen::MakeCursorFileContent({{0, 0}, {1, 1}}, {0xFF000000u, 0xFFFFFFFFu});
    // A count that claims more pictures than the bytes hold.
    datagen::Bytes claimed = two;
    claimed[4] = 3;
    WriteCursorFile(datagen::MakePackedFile(claimed));
    EXPECT_FALSE(cursors.LoadCursors(device_));
    two.resize(two.size() - 1);
    WriteCursorFile(datagen::MakePackedFile(two));
    EXPECT_FALSE(cursors.LoadCursors(device_));
    // Not packed.
    WriteCursorFile(datagen::MakeCursorFileContent({{0, 0}}, {0xFF000000u}));
    EXPECT_FALSE(cursors.LoadCursors(device_));
    std::filesystem::remove(dir_.path() / "0010/0000/00000001.bin");
    EXPECT_FALSE(cursors.LoadCursors(device_));
}

TEST_F(CursorTest, TheDrawnCursorIsAQuadAtThePointerLessTheHotSpotAndNothingOffTheBackBuffer)
{
    CDxCursorManager cursors;
    cursors.SetMode(1);
    ASSERT_TRUE(cursors.LoadCursors(device_));
    ASSERT_NE(cursors.GetEntry(1)->texture, nullptr);
    EXPECT_EQ(cursors.GetEntry(1)->surface, nullptr);
    cursors.SetCursorKind(1);
    cursors.SetPosition(device_, Screen(POINT{100, 90}));
    // Hidden: nothing.
    ClearRecord();
    cursors.DrawCursor(device_);
    EXPECT_TRUE(Frame().draws.empty());
    cursors.Show(device_, TRUE);
    cursors.DrawCursor(device_);
    ASSERT_EQ(Frame().draws.size(), 1u);
    const d3d9sim::DrawRecord& draw = Frame().draws[0];
    EXPECT_EQ(draw.fvf, static_cast<DWORD>(D3DFVF_XYZRHW | D3DFVF_TEX1));
    EXPECT_EQ(draw.primitiveCount, 2u);
    const float* v = reinterpret_cast<const float*>(draw.streams.at(0).bytes());
    EXPECT_FLOAT_EQ(v[0], 84.0f);
    EXPECT_FLOAT_EQ(v[1], 74.0f);
    EXPECT_FLOAT_EQ(v[6], 116.0f);
    EXPECT_FLOAT_EQ(v[4], 1.0f / 64.0f);
    EXPECT_FLOAT_EQ(v[23], 1.0f + 1.0f / 64.0f);
    // Entirely left of the back buffer: nothing.
    cursors.SetPosition(device_, Screen(POINT{-40, 90}));
    ClearRecord();
    cursors.DrawCursor(device_);
    EXPECT_TRUE(Frame().draws.empty());
    // The device cursor's mode draws nothing.
    cursors.SetMode(0);
    cursors.SetPosition(device_, Screen(POINT{100, 90}));
    cursors.DrawCursor(device_);
    EXPECT_TRUE(Frame().draws.empty());
}

class CursorPixelsTest : public OnOpenGL<CursorTest> {};

TEST_F(CursorPixelsTest, AHotSpotOfSixteenCentresThePictureOnThePointerAndItsClearQuarterShowsTheFrame)
{
    CDxCursorManager cursors;
    cursors.SetMode(1);
    ASSERT_TRUE(cursors.LoadCursors(device_));
    cursors.Show(device_, TRUE);
    ASSERT_EQ(device_.BeginFrame(), 1);
    device_.ClearWithFlags(D3DCLEAR_TARGET, 0xFF202020, 1.0f, 0);
    // Kind 1 (hot spot 16, 16) at (100, 90); kind 0 (hot spot 0, 0) clipped
    // at the right edge.
    cursors.SetCursorKind(1);
    cursors.SetPosition(device_, Screen(POINT{100, 90}));
    cursors.DrawCursor(device_);
    const D3DPRESENT_PARAMETERS& pp = device_.GetPresentParameters();
    const int right = static_cast<int>(pp.BackBufferWidth);
    cursors.SetCursorKind(0);
    cursors.SetPosition(device_, Screen(POINT{right - 10, 200}));
    cursors.DrawCursor(device_);
    const d3d9test::Pixels frame = d3d9test::ReadBackBuffer(Device());
    d3d9test::KeepPng(frame, "draw2d_cursor");
    device_.Present();

    const DWORD green = datagen::CursorColour(1), red = datagen::CursorColour(0);
    EXPECT_EQ(frame.at(84, 74), green);
    EXPECT_EQ(frame.at(115, 89), green);
    EXPECT_EQ(frame.at(99, 105), green);
    EXPECT_EQ(frame.at(83, 74), 0xFF202020u);
    EXPECT_EQ(frame.at(84, 73), 0xFF202020u);
    // The transparent quarter from the pointer on.
    EXPECT_EQ(frame.at(100, 90), 0xFF202020u);
    EXPECT_EQ(frame.at(115, 105), 0xFF202020u);
    EXPECT_EQ(frame.at(116, 74), 0xFF202020u);
    // Clipped by the back buffer's right edge.
    EXPECT_EQ(frame.at(static_cast<UINT>(right - 10), 200), red);
    EXPECT_EQ(frame.at(static_cast<UINT>(right - 1), 215), red);
}

}  // namespace
}  // namespace draw2dtest
