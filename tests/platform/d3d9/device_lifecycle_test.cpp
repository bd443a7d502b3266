// Device creation from profiles, Reset, scripted device loss, reference
// counting and the live-object check.
#include "d3d9_fixture.h"

namespace {

using d3d9test::DeviceTest;
using d3d9test::FakeWindow;
using d3d9test::WindowedParameters;

class DeviceLifecycleTest : public DeviceTest {};

TEST_F(DeviceLifecycleTest, ResetIsRefusedWhileDefaultPoolResourcesLive)
{
    IDirect3DVertexBuffer9* vb = MakeVertexBuffer(64, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DPOOL_DEFAULT);
    // Stays alive through every reset of this test, which shows that managed resources do not
    // block one.
    IDirect3DTexture9* managed = nullptr;
    ASSERT_EQ(dev_->CreateTexture(8, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed, nullptr), D3D_OK);
    // The binding makes the device hold the buffer as well, so the test can later drop its own
    // reference without destroying it.
    dev_->SetStreamSource(0, vb, 0, 12);

    D3DPRESENT_PARAMETERS pp = WindowedParameters(800, 600);
    EXPECT_EQ(dev_->Reset(&pp), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET) << "a failed reset leaves the device not reset";

    EXPECT_EQ(vb->Release(), 0u);  // only bound now: no longer blocks the reset
    ASSERT_EQ(dev_->Reset(&pp), D3D_OK);
    EXPECT_EQ(dev_->TestCooperativeLevel(), D3D_OK);
    // The outputs start with values that a reset device would not report, so the null below must
    // have been written by the call. The pointer 1 is just compared, not followed.
    IDirect3DVertexBuffer9* stream = reinterpret_cast<IDirect3DVertexBuffer9*>(1);
    UINT offset = 1, stride = 1;
    dev_->GetStreamSource(0, &stream, &offset, &stride);
    EXPECT_EQ(stream, nullptr) << "reset returns every state to its default";

    // The back buffer follows the new size; holding it blocks the next reset.
    IDirect3DSurface9* bb = nullptr;
    ASSERT_EQ(dev_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb), D3D_OK);
    D3DSURFACE_DESC desc;
    bb->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 800u);
    EXPECT_EQ(desc.Height, 600u);
    // The viewport is not set in this test; the reset makes it cover the new back buffer.
    D3DVIEWPORT9 vp;
    dev_->GetViewport(&vp);
    EXPECT_EQ(vp.Width, 800u);
    EXPECT_EQ(dev_->Reset(&pp), D3DERR_INVALIDCALL);
    bb->Release();
    // The same parameters work once the surface is released, and this also brings the device back
    // from the refused reset before it.
    EXPECT_EQ(dev_->Reset(&pp), D3D_OK);
    managed->Release();
}

TEST_F(DeviceLifecycleTest, ScriptedLossGoesLostThenNotResetThenBack)
{
    // The number is how many TestCooperativeLevel calls still report the device as lost. After two
    // of them the answer becomes not reset, and it stays so until a Reset succeeds.
    d3d9sim::LoseDevice(dev_, 2);
    const HRESULT expected[] = {D3DERR_DEVICELOST, D3DERR_DEVICELOST, D3DERR_DEVICENOTRESET, D3DERR_DEVICENOTRESET};
    for (HRESULT e : expected) EXPECT_EQ(dev_->TestCooperativeLevel(), e);
    dev_->SetRenderState(D3DRS_LIGHTING, FALSE);
    // Present reports a lost device even though the script has already moved on to not reset. The
    // frame it ends holds two commands, the render state and this Present.
    EXPECT_EQ(dev_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    ASSERT_FALSE(recorder_->Completed().empty());
    EXPECT_EQ(recorder_->Completed().back().commands.size(), 2u) << "a lost present still ends the frame";
    EXPECT_TRUE(Frame().commands.empty());

    d3d9sim::LoseDevice(dev_, 1);
    D3DPRESENT_PARAMETERS pp = WindowedParameters();
    // This attempt does not use up the scripted count: the next TestCooperativeLevel still reports
    // lost, and the one after the draw reports not reset.
    EXPECT_EQ(dev_->Reset(&pp), D3DERR_DEVICELOST) << "no reset while the device is still lost";
    EXPECT_EQ(dev_->TestCooperativeLevel(), D3DERR_DEVICELOST);

    // Draws while lost succeed and draw nothing.
    IDirect3DVertexBuffer9* vb = MakeVertexBuffer(36);
    dev_->SetStreamSource(0, vb, 0, 12);
    dev_->SetFVF(D3DFVF_XYZ);
    ASSERT_EQ(dev_->BeginScene(), D3D_OK);
    EXPECT_EQ(dev_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
    dev_->EndScene();
    // The draw returned D3D_OK, so the counter is what tells that nothing was drawn.
    EXPECT_EQ(Frame().stats.drawCalls, 0u);

    EXPECT_EQ(dev_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    ASSERT_EQ(dev_->Reset(&pp), D3D_OK);
    EXPECT_EQ(dev_->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(dev_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    vb->Release();
}

TEST_F(DeviceLifecycleTest, ReferenceCountsFollowDirect3D)
{
    IDirect3DTexture9* tex = nullptr;
    ASSERT_EQ(dev_->CreateTexture(32, 32, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex, nullptr), D3D_OK);
    // Zero levels builds the whole chain: 32, 16, 8, 4, 2 and 1.
    EXPECT_EQ(tex->GetLevelCount(), 6u);
    IDirect3DSurface9* level = nullptr;
    ASSERT_EQ(tex->GetSurfaceLevel(2, &level), D3D_OK);
    // One reference from creation, one taken through the level and this one make 3.
    EXPECT_EQ(tex->AddRef(), 3u) << "a level shares its texture's count";
    EXPECT_EQ(tex->Release(), 2u);
    IDirect3DTexture9* container = nullptr;
    ASSERT_EQ(level->GetContainer(IID_IDirect3DTexture9, reinterpret_cast<void**>(&container)), D3D_OK);
    EXPECT_EQ(container, tex);
    // GetContainer added a reference of its own. With it returned, releasing the level reports the
    // single reference left on the texture.
    container->Release();
    EXPECT_EQ(level->Release(), 1u);

    IDirect3DDevice9* owner = nullptr;
    ASSERT_EQ(tex->GetDevice(&owner), D3D_OK);
    EXPECT_EQ(owner, dev_);
    // GetDevice added a reference, which would otherwise keep the device alive past the fixture.
    owner->Release();

    IUnknown* unknown = nullptr;
    ASSERT_EQ(tex->QueryInterface(IID_IDirect3DBaseTexture9, reinterpret_cast<void**>(&unknown)), S_OK);
    unknown->Release();
    // unknown still holds the pointer from the successful query, so the null check below proves
    // that a failed query clears its output.
    EXPECT_EQ(tex->QueryInterface(IID_IDirect3DVertexBuffer9, reinterpret_cast<void**>(&unknown)), E_NOINTERFACE);
    EXPECT_EQ(unknown, nullptr);
    EXPECT_EQ(tex->SetPriority(5), 0u);
    EXPECT_EQ(tex->SetPriority(7), 5u) << "returns the previous priority";
    EXPECT_EQ(tex->GetPriority(), 7u);
    // Zero shows that every reference taken above was given back.
    EXPECT_EQ(tex->Release(), 0u);
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(dev_->CreateTexture(32, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target, nullptr),
              D3D_OK);
    // The return value alone would also be 0 for a first call that stored the 5; reading the
    // priority back rules that out.
    EXPECT_EQ(target->SetPriority(5), 0u) << "only managed resources have a priority";
    EXPECT_EQ(target->GetPriority(), 0u);
    target->Release();
}

TEST_F(DeviceLifecycleTest, LiveObjectCheckNamesWhatWasNotReleased)
{
    IDirect3DIndexBuffer9* ib = nullptr;
    ASSERT_EQ(dev_->CreateIndexBuffer(12, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr), D3D_OK);
    const auto live = d3d9sim::LiveObjects(dev_);
    // The device's own surfaces, such as the back buffer, are not listed, so a single entry means
    // a single object left by the caller.
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0], "index buffer #" + std::to_string(d3d9sim::ObjectId(ib)));
    // One reference from the fixture, one from the buffer and this one. Releasing the last brings
    // it back to 2.
    EXPECT_EQ(dev_->AddRef(), 3u) << "the buffer holds its device";
    EXPECT_EQ(dev_->Release(), 2u);
    ib->Release();
    EXPECT_TRUE(d3d9sim::LiveObjects(dev_).empty());
}

TEST_F(DeviceLifecycleTest, ReleasingTheDeviceFreesWhatIsStillBound)
{
    IDirect3DTexture9* tex = nullptr;
    ASSERT_EQ(dev_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex, nullptr), D3D_OK);
    // The device takes its own reference here, so the release below does not destroy the texture.
    // The test has no expectation of its own; what matters happens when the fixture releases the
    // device.
    dev_->SetTexture(0, tex);
    tex->Release();  // still bound to stage 0; the fixture's release frees it
}

class SmallVideoMemoryTest : public DeviceTest {
protected:
    // Starts from the default profile and changes just the memory size to 4 MB, so the budget is
    // used up after a few targets.
    d3d9sim::DeviceProfile Profile() const override
    {
        auto p = d3d9sim::DeviceProfile::Default();
        p.videoMemoryBytes = 4u << 20;
        return p;
    }
};

TEST_F(SmallVideoMemoryTest, DefaultPoolSpendsTheProfilesVideoMemory)
{
    // The swap chain lives outside the budget; 256 x 256 x 4 = 256 KB a target.
    const UINT before = dev_->GetAvailableTextureMem();
    EXPECT_EQ(before, 4u << 20);
    std::vector<IDirect3DTexture9*> all;
    HRESULT hr = D3D_OK;
    // The limit of 64 ends the loop even if the budget is not enforced; the expectations below
    // then fail instead of the test running on.
    while (hr == D3D_OK && all.size() < 64) {
        IDirect3DTexture9* t = nullptr;
        hr = dev_->CreateTexture(256, 256, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &t, nullptr);
        // Failed creations are kept out, so the release loop below meets no null pointer.
        if (hr == D3D_OK) all.push_back(t);
    }
    EXPECT_EQ(hr, D3DERR_OUTOFVIDEOMEMORY);
    // 16 targets of 262144 bytes are exactly 4194304, so the seventeenth fails with nothing left
    // over.
    EXPECT_EQ(all.size(), 16u);
    EXPECT_EQ(dev_->GetAvailableTextureMem(), 0u);
    IDirect3DTexture9* managed = nullptr;
    EXPECT_EQ(dev_->CreateTexture(256, 256, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed, nullptr), D3D_OK)
        << "the managed pool does not count";
    managed->Release();
    for (auto* t : all) t->Release();
    // Releasing the targets gives back every byte they took.
    EXPECT_EQ(dev_->GetAvailableTextureMem(), before);
}

TEST_F(DeviceLifecycleTest, SceneAndPresentRules)
{
    EXPECT_EQ(dev_->EndScene(), D3DERR_INVALIDCALL);
    ASSERT_EQ(dev_->BeginScene(), D3D_OK);
    EXPECT_EQ(dev_->BeginScene(), D3DERR_INVALIDCALL);
    // Refused inside a scene, and it completes no frame: the recorder holds just one after the
    // valid Present below.
    EXPECT_EQ(dev_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
    ASSERT_EQ(dev_->EndScene(), D3D_OK);
    ASSERT_EQ(dev_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    ASSERT_EQ(recorder_->Completed().size(), 1u);
    // The refused second BeginScene is not counted.
    EXPECT_EQ(recorder_->Completed()[0].stats.scenes, 1u);
    // Present is recorded as the last command of the frame it ends, and the next frame starts
    // empty.
    EXPECT_EQ(recorder_->Completed()[0].commands.back().op, d3d9sim::Op::Present);
    EXPECT_TRUE(Frame().commands.empty());
}

TEST_F(DeviceLifecycleTest, ClearFillsTheTargetAndRespectsTheDepthFormat)
{
    // Clearing all three at once needs a depth surface with stencil bits, which the device has
    // before the test binds its own.
    ASSERT_EQ(dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF336699, 1.0f, 0),
              D3D_OK);
    IDirect3DSurface9* bb = nullptr;
    dev_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb);
    D3DLOCKED_RECT lr;
    ASSERT_EQ(bb->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    // The mask drops the top byte, so the check covers the colour and not what the format keeps as
    // alpha.
    EXPECT_EQ(static_cast<const DWORD*>(lr.pBits)[0] & 0xFFFFFF, 0x336699u);
    bb->UnlockRect();
    bb->Release();
    // Depth values run from 0 to 1.
    EXPECT_EQ(dev_->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 2.0f, 0), D3DERR_INVALIDCALL);

    IDirect3DSurface9* d16 = nullptr;
    ASSERT_EQ(dev_->CreateDepthStencilSurface(640, 480, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, FALSE, &d16, nullptr),
              D3D_OK);
    dev_->SetDepthStencilSurface(d16);
    EXPECT_EQ(dev_->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0), D3DERR_INVALIDCALL) << "D16 has no stencil";
    EXPECT_EQ(dev_->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
    // With no depth surface bound, even the depth clear that just worked is refused.
    dev_->SetDepthStencilSurface(nullptr);
    EXPECT_EQ(dev_->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    d16->Release();
}

TEST_F(DeviceLifecycleTest, CursorGammaAndPalettes)
{
    IDirect3DSurface9* cursor = nullptr;
    ASSERT_EQ(dev_->CreateOffscreenPlainSurface(32, 32, D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH, &cursor, nullptr), D3D_OK);
    D3DLOCKED_RECT lr;
    ASSERT_EQ(cursor->LockRect(&lr, nullptr, 0), D3D_OK);
    // One marked pixel at index 33, the second of the second row in a 32-pixel-wide image. The
    // same index is read back from the cursor state.
    static_cast<DWORD*>(lr.pBits)[33] = 0x80FF0000;
    cursor->UnlockRect();
    // Hot spots run from 0 to 31 in each direction, so 32 is the first value outside.
    EXPECT_EQ(dev_->SetCursorProperties(32, 0, cursor), D3DERR_INVALIDCALL) << "hot spot outside";
    ASSERT_EQ(dev_->SetCursorProperties(3, 4, cursor), D3D_OK);
    dev_->SetCursorPosition(100, 50, D3DCURSOR_IMMEDIATE_UPDATE);
    // ShowCursor returns the previous visibility: hidden at first, visible on the second call.
    EXPECT_FALSE(dev_->ShowCursor(TRUE));
    EXPECT_TRUE(dev_->ShowCursor(TRUE));
    const auto state = d3d9sim::GetCursorState(dev_);
    EXPECT_TRUE(state.visible);
    EXPECT_EQ(state.x, 100);
    EXPECT_EQ(state.hotSpotY, 4u);
    ASSERT_EQ(state.pixels.size(), 32u * 32u);
    EXPECT_EQ(state.pixels[33], 0x80FF0000u);
    cursor->Release();

    D3DGAMMARAMP ramp;
    // The highest entry is 255 * 256 = 65280, which still fits in a WORD.
    for (int i = 0; i < 256; ++i) ramp.red[i] = ramp.green[i] = ramp.blue[i] = static_cast<WORD>(i * 256);
    dev_->SetGammaRamp(0, D3DSGR_CALIBRATE, &ramp);
    // Zeroed so that the 65280 below has to come from GetGammaRamp.
    D3DGAMMARAMP back{};
    dev_->GetGammaRamp(0, &back);
    EXPECT_EQ(back.green[255], 65280);

    PALETTEENTRY pal[256];
    // In an alpha palette peFlags holds the alpha, so 0xFF throughout is opaque and passes without
    // that capability.
    for (int i = 0; i < 256; ++i) pal[i] = {static_cast<BYTE>(i), 0, 0, 0xFF};
    EXPECT_EQ(dev_->SetCurrentTexturePalette(5), D3DERR_INVALIDCALL) << "palette 5 was never set";
    ASSERT_EQ(dev_->SetPaletteEntries(5, pal), D3D_OK);
    ASSERT_EQ(dev_->SetCurrentTexturePalette(5), D3D_OK);
    // One entry that is not opaque is enough to have the whole palette refused.
    pal[7].peFlags = 0x80;
    EXPECT_EQ(dev_->SetPaletteEntries(6, pal), D3DERR_INVALIDCALL) << "no alpha palettes on this card";
}

// One row of the table: a profile name that the test maps to a device profile, the behaviour flags
// to request and the expected result.
struct CreationCase {
    const char* profile;
    DWORD flags;
    HRESULT result;
};

class DeviceCreationTest : public ::testing::TestWithParam<CreationCase> {};

TEST_P(DeviceCreationTest, BehaviourFlagsMatchTheProfile)
{
    const CreationCase& c = GetParam();
    const std::string name = c.profile;
    // The profile is set before the Direct3D object is created. Names other than the first two
    // select the small profile, so a misspelt one would run with it unnoticed.
    d3d9sim::SetDeviceProfile(name == "default"  ? d3d9sim::DeviceProfile::Default()
                              : name == "no-tnl" ? d3d9sim::DeviceProfile::NoHardwareTnL()
                                                 : d3d9sim::DeviceProfile::SmallCaps());
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS pp = WindowedParameters();
    IDirect3DDevice9* dev = nullptr;
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, FakeWindow(), c.flags, &pp, &dev), c.result);
    // dev starts as null and marks whether there is a device to inspect and release. A created
    // device has to report the flags exactly as requested.
    if (dev) {
        D3DDEVICE_CREATION_PARAMETERS params;
        dev->GetCreationParameters(&params);
        EXPECT_EQ(params.BehaviorFlags, c.flags);
        EXPECT_EQ(dev->Release(), 0u);
    }
    // Zero here shows that neither a successful nor a refused creation keeps a reference to the
    // Direct3D object.
    EXPECT_EQ(d3d->Release(), 0u);
    // The profile is shared state that outlasts this test, so the default is put back for the
    // tests that follow.
    d3d9sim::SetDeviceProfile(d3d9sim::DeviceProfile::Default());
}

// The default profile takes any one of the bits 0x20, 0x40 and 0x80 together with 0x04, but
// refuses none of them (0x04) and 0x20 with 0x40 (0x64). Without hardware T&L just the 0x20 row
// passes. The small profile takes 0x44 but refuses 0x54, which adds the bit 0x10.
INSTANTIATE_TEST_SUITE_P(Profiles, DeviceCreationTest,
                         ::testing::Values(CreationCase{"default", 0x54, D3D_OK}, CreationCase{"default", 0x44, D3D_OK},
                                           CreationCase{"default", 0x84, D3D_OK}, CreationCase{"default", 0x24, D3D_OK},
                                           CreationCase{"default", 0x64, D3DERR_INVALIDCALL},
                                           CreationCase{"default", 0x04, D3DERR_INVALIDCALL},
                                           CreationCase{"no-tnl", 0x54, D3DERR_INVALIDCALL},
                                           CreationCase{"no-tnl", 0x44, D3DERR_INVALIDCALL},
                                           CreationCase{"no-tnl", 0x84, D3DERR_INVALIDCALL},
                                           CreationCase{"no-tnl", 0x24, D3D_OK},
                                           CreationCase{"small", 0x54, D3DERR_INVALIDCALL},
                                           CreationCase{"small", 0x44, D3D_OK}));

TEST(Direct3DCreate9Test, OnlyVersion32)
{
    // A wrong version yields null instead of an object, so there is nothing to release.
    EXPECT_EQ(Direct3DCreate9(31), nullptr);
    IDirect3D9* d3d = Direct3DCreate9(32);
    ASSERT_NE(d3d, nullptr);
    d3d->Release();
}

}  // namespace
