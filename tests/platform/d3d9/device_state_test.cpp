// Device states: the Direct3D defaults, state blocks and the pure device.
#include "d3d9_fixture.h"

namespace {

using d3d9test::AsDword;
using d3d9test::DeviceTest;

// Adds nothing to the base fixture; the separate name groups these tests. They talk to the device
// through dev_, and one reads the recorder as well.
class DeviceStateTest : public DeviceTest {};

// Reads a table of states from a device on which the test has set nothing. Float states travel as
// the bit pattern of the float, so 1.0f is expected as 0x3F800000 and not as 1.
TEST_F(DeviceStateTest, RenderStatesStartAtDirect3DDefaults)
{
    struct Case {
        D3DRENDERSTATETYPE state;
        DWORD value;
    };
    const Case cases[] = {
        {D3DRS_ZENABLE, D3DZB_TRUE},  // the device has an automatic depth buffer
        {D3DRS_FILLMODE, D3DFILL_SOLID},
        {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
        {D3DRS_ZWRITEENABLE, TRUE},
        {D3DRS_ALPHATESTENABLE, FALSE},
        {D3DRS_SRCBLEND, D3DBLEND_ONE},
        {D3DRS_DESTBLEND, D3DBLEND_ZERO},
        {D3DRS_CULLMODE, D3DCULL_CCW},
        {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
        {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},
        {D3DRS_FOGEND, AsDword(1.0f)},
        {D3DRS_FOGDENSITY, AsDword(1.0f)},
        {D3DRS_STENCILMASK, 0xFFFFFFFF},
        {D3DRS_STENCILFUNC, D3DCMP_ALWAYS},
        {D3DRS_TEXTUREFACTOR, 0xFFFFFFFF},
        {D3DRS_LIGHTING, TRUE},
        {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
        {D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2},
        {D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL},
        {D3DRS_POINTSIZE_MAX, AsDword(64.0f)},
        {D3DRS_COLORWRITEENABLE, 0xF},
        {D3DRS_BLENDOP, D3DBLENDOP_ADD},
        {D3DRS_MULTISAMPLEANTIALIAS, TRUE},
        {D3DRS_DEPTHBIAS, 0},
    };
    for (const auto& c : cases) {
        // A filler that no row expects, so a getter that returns D3D_OK without writing the value
        // shows up as a mismatch.
        DWORD v = 0xDEADBEEF;
        ASSERT_EQ(dev_->GetRenderState(c.state, &v), D3D_OK) << c.state;
        EXPECT_EQ(v, c.value) << "render state " << c.state;
    }
    DWORD v;
    // Direct3D 9 numbers its render states from 7 (D3DRS_ZENABLE), so 1 names none of them and
    // must be refused.
    EXPECT_EQ(dev_->GetRenderState(static_cast<D3DRENDERSTATETYPE>(1), &v), D3DERR_INVALIDCALL);
}

TEST_F(DeviceStateTest, StageAndSamplerStatesStartAtDirect3DDefaults)
{
    struct Case {
        DWORD stage;
        D3DTEXTURESTAGESTATETYPE type;
        DWORD value;
    };
    // Stage 0 differs from the rest: it modulates by default while the later stages are disabled.
    // The texture coordinate index defaults to the stage's own number, hence 5 for stage 5.
    const Case stages[] = {
        {0, D3DTSS_COLOROP, D3DTOP_MODULATE},   {1, D3DTSS_COLOROP, D3DTOP_DISABLE},
        {0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1}, {7, D3DTSS_ALPHAOP, D3DTOP_DISABLE},
        {3, D3DTSS_COLORARG1, D3DTA_TEXTURE},   {3, D3DTSS_COLORARG2, D3DTA_CURRENT},
        {5, D3DTSS_TEXCOORDINDEX, 5},           {2, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE},
        {0, D3DTSS_RESULTARG, D3DTA_CURRENT},
    };
    for (const auto& c : stages) {
        DWORD v = 0xDEADBEEF;
        ASSERT_EQ(dev_->GetTextureStageState(c.stage, c.type, &v), D3D_OK);
        EXPECT_EQ(v, c.value) << "stage " << c.stage << " state " << c.type;
    }
    struct SamplerCase {
        DWORD sampler;
        D3DSAMPLERSTATETYPE type;
        DWORD value;
    };
    // Pixel samplers run from 0 to 15. The vertex texture samplers have numbers of their own well
    // above that, so the last row checks that this second range is accepted too.
    const SamplerCase samplers[] = {
        {0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP}, {15, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP},
        {1, D3DSAMP_MAGFILTER, D3DTEXF_POINT},   {1, D3DSAMP_MINFILTER, D3DTEXF_POINT},
        {1, D3DSAMP_MIPFILTER, D3DTEXF_NONE},    {D3DVERTEXTEXTURESAMPLER0, D3DSAMP_MAXANISOTROPY, 1},
    };
    for (const auto& c : samplers) {
        DWORD v = 0xDEADBEEF;
        ASSERT_EQ(dev_->GetSamplerState(c.sampler, c.type, &v), D3D_OK);
        EXPECT_EQ(v, c.value) << "sampler " << c.sampler << " state " << c.type;
    }
    DWORD v;
    // The first number past each range: stages end at 7 and pixel samplers at 15.
    EXPECT_EQ(dev_->GetTextureStageState(8, D3DTSS_COLOROP, &v), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev_->GetSamplerState(16, D3DSAMP_ADDRESSU, &v), D3DERR_INVALIDCALL);
}

// Takes a block through record, apply, capture and apply again. The cull mode is never recorded,
// so it serves as the control that must stay as the device last had it.
TEST_F(DeviceStateTest, RecordedStateBlockHoldsExactlyTheRecordedStates)
{
    ASSERT_EQ(dev_->BeginStateBlock(), D3D_OK);
    // Recording does not nest. The refused call leaves the first recording open, as the three
    // states set next still end up in the block.
    EXPECT_EQ(dev_->BeginStateBlock(), D3DERR_INVALIDCALL);
    dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
    dev_->SetSamplerState(2, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    IDirect3DStateBlock9* block = nullptr;
    ASSERT_EQ(dev_->EndStateBlock(&block), D3D_OK);

    // Recording does not change the device.
    DWORD v;
    dev_->GetRenderState(D3DRS_ALPHABLENDENABLE, &v);
    EXPECT_EQ(v, FALSE);

    // Change recorded and unrecorded states, then apply: only the recorded come back.
    dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    // Not in the block. Apply must leave D3DCULL_NONE in place and not bring back the value from
    // the time of the recording.
    dev_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    ASSERT_EQ(block->Apply(), D3D_OK);
    dev_->GetRenderState(D3DRS_ALPHABLENDENABLE, &v);
    EXPECT_EQ(v, TRUE);
    dev_->GetTextureStageState(1, D3DTSS_COLOROP, &v);
    EXPECT_EQ(v, D3DTOP_ADD);
    // This filter was set during the recording and nowhere else, so linear can have come only from
    // Apply; the default is point.
    dev_->GetSamplerState(2, D3DSAMP_MAGFILTER, &v);
    EXPECT_EQ(v, D3DTEXF_LINEAR);
    dev_->GetRenderState(D3DRS_CULLMODE, &v);
    EXPECT_EQ(v, D3DCULL_NONE) << "a state the block does not hold was changed";

    // Capture refreshes only the held states.
    dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, 7);
    ASSERT_EQ(block->Capture(), D3D_OK);
    dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    // The cull mode was D3DCULL_NONE at the capture. Had the block picked it up, the Apply below
    // would bring that back in place of D3DCULL_CW.
    dev_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    block->Apply();
    dev_->GetRenderState(D3DRS_ALPHABLENDENABLE, &v);
    EXPECT_EQ(v, 7u);
    dev_->GetRenderState(D3DRS_CULLMODE, &v);
    EXPECT_EQ(v, D3DCULL_CW);
    EXPECT_EQ(block->Release(), 0u);
}

TEST_F(DeviceStateTest, StateBlockTypesHoldTheirGroups)
{
    // Each type restores its own group and leaves the others.
    struct Case {
        D3DSTATEBLOCKTYPE type;
        bool restoresPixel;   // D3DRS_SRCBLEND
        bool restoresVertex;  // D3DRS_FOGCOLOR, light 0
        bool restoresOther;   // view transform
    };
    const Case cases[] = {
        {D3DSBT_ALL, true, true, true},
        {D3DSBT_PIXELSTATE, true, false, false},
        {D3DSBT_VERTEXSTATE, false, true, false},
    };
    // The light gets its parameters before it is enabled, as enabling an undefined index would
    // create a default light instead.
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Direction = {0, -1, 0};
    dev_->SetLight(0, &light);
    dev_->LightEnable(0, TRUE);
    // Each pass sets its starting values afresh, because the pass before has overwritten them and
    // its block may have restored only some.
    for (const auto& c : cases) {
        dev_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        dev_->SetRenderState(D3DRS_FOGCOLOR, 0x112233);
        dev_->LightEnable(0, TRUE);
        D3DMATRIX view{};
        view._11 = view._22 = view._33 = view._44 = 2.0f;
        dev_->SetTransform(D3DTS_VIEW, &view);
        IDirect3DStateBlock9* block = nullptr;
        // Unlike a recorded block, this one takes its values from the device at creation, so the
        // states must be set before it and changed after it.
        ASSERT_EQ(dev_->CreateStateBlock(c.type, &block), D3D_OK);
        dev_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
        dev_->SetRenderState(D3DRS_FOGCOLOR, 0);
        dev_->LightEnable(0, FALSE);
        D3DMATRIX other{};
        dev_->SetTransform(D3DTS_VIEW, &other);
        block->Apply();
        DWORD v;
        dev_->GetRenderState(D3DRS_SRCBLEND, &v);
        // Compares two truths: whether the old value came back and whether this type should bring
        // it back. For D3DSBT_VERTEXSTATE the blend stays D3DBLEND_ZERO, so both sides are false.
        EXPECT_EQ(v == D3DBLEND_SRCALPHA, c.restoresPixel) << c.type;
        dev_->GetRenderState(D3DRS_FOGCOLOR, &v);
        EXPECT_EQ(v == 0x112233, c.restoresVertex) << c.type;
        BOOL on;
        dev_->GetLightEnable(0, &on);
        EXPECT_EQ(on != FALSE, c.restoresVertex) << c.type;
        D3DMATRIX m;
        dev_->GetTransform(D3DTS_VIEW, &m);
        EXPECT_EQ(m._11 == 2.0f, c.restoresOther) << c.type;
        block->Release();
    }
}

TEST_F(DeviceStateTest, StateBlockKeepsBoundObjectsAlive)
{
    IDirect3DTexture9* tex = nullptr;
    ASSERT_EQ(dev_->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex, nullptr), D3D_OK);
    dev_->SetTexture(0, tex);
    IDirect3DStateBlock9* block = nullptr;
    ASSERT_EQ(dev_->CreateStateBlock(D3DSBT_ALL, &block), D3D_OK);
    // Taken while the test still owns its reference; the pointer is not used after the Release
    // below.
    const auto id = d3d9sim::ObjectId(tex);
    EXPECT_EQ(tex->Release(), 0u);  // the device and the block keep it without counting
    dev_->SetTexture(0, nullptr);
    // The stage was emptied just before, so the block is what brings the texture back.
    block->Apply();
    IDirect3DBaseTexture9* bound = nullptr;
    ASSERT_EQ(dev_->GetTexture(0, &bound), D3D_OK);
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(d3d9sim::ObjectId(bound), id);
    // GetTexture added a reference for the caller, which has to be given back.
    bound->Release();
    dev_->SetTexture(0, nullptr);
    block->Release();
}

TEST_F(DeviceStateTest, LightsEnabledWithoutParametersGetTheDefaultLight)
{
    // Index 3 was never given parameters. Enabling it fills in a white directional light shining
    // along +z, while the untouched index 4 stays undefined and GetLight refuses it.
    ASSERT_EQ(dev_->LightEnable(3, TRUE), D3D_OK);
    D3DLIGHT9 l{};
    ASSERT_EQ(dev_->GetLight(3, &l), D3D_OK);
    EXPECT_EQ(l.Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_EQ(l.Diffuse.r, 1.0f);
    EXPECT_EQ(l.Direction.z, 1.0f);
    EXPECT_EQ(dev_->GetLight(4, &l), D3DERR_INVALIDCALL);
    D3DLIGHT9 bad{};
    bad.Type = D3DLIGHT_SPOT;
    bad.Range = -1.0f;
    EXPECT_EQ(dev_->SetLight(0, &bad), D3DERR_INVALIDCALL);
}

TEST_F(DeviceStateTest, RecorderCountsChangesAndRedundantCalls)
{
    // Drops what was recorded before this point, so the counts below start from zero.
    recorder_->Clear();
    dev_->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev_->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);  // already the default
    const auto& f = Frame();
    // Three calls, two of them redundant: the second FALSE for lighting and the stage operation
    // that equals its default. Redundant calls are still recorded as commands, hence three
    // commands but one render state change.
    EXPECT_EQ(f.stats.stateCalls, 3u);
    EXPECT_EQ(f.stats.redundantStateCalls, 2u);
    EXPECT_EQ(f.stats.renderStateChanges, 1u);
    ASSERT_EQ(f.commands.size(), 3u);
    EXPECT_EQ(f.commands[0].op, d3d9sim::Op::SetRenderState);
    EXPECT_EQ(f.commands[0].arg[0], static_cast<DWORD>(D3DRS_LIGHTING));
    EXPECT_EQ(f.commands[0].arg[1], static_cast<DWORD>(FALSE));
}

TEST_F(DeviceStateTest, ViewportsStayInsideTheRenderTarget)
{
    struct Case {
        D3DVIEWPORT9 vp;
        HRESULT result;
    };
    // The order matters: the accepted viewports come first, so the 100 wide one must still be set
    // after the refusals. 600 + 41 = 641 goes one pixel past the 640 wide target, 481 one row past
    // its height, and a width of 0 is refused.
    const Case cases[] = {
        {{0, 0, 640, 480, 0, 1}, D3D_OK},
        {{10, 20, 100, 50, 0.5f, 1}, D3D_OK},
        {{600, 0, 41, 480, 0, 1}, D3DERR_INVALIDCALL},
        {{0, 0, 640, 481, 0, 1}, D3DERR_INVALIDCALL},
        {{0, 0, 0, 10, 0, 1}, D3DERR_INVALIDCALL},
    };
    for (const auto& c : cases) EXPECT_EQ(dev_->SetViewport(&c.vp), c.result) << c.vp.X << " " << c.vp.Width;
    D3DVIEWPORT9 vp;
    dev_->GetViewport(&vp);
    EXPECT_EQ(vp.Width, 100u) << "refused viewports change nothing";
    // A new render target brings the viewport to its whole size.
    IDirect3DSurface9* rt = nullptr;
    ASSERT_EQ(dev_->CreateRenderTarget(128, 64, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &rt, nullptr), D3D_OK);
    ASSERT_EQ(dev_->SetRenderTarget(0, rt), D3D_OK);
    dev_->GetViewport(&vp);
    EXPECT_EQ(vp.Width, 128u);
    EXPECT_EQ(vp.Height, 64u);
    // Target 0 cannot be empty, unlike the further targets.
    EXPECT_EQ(dev_->SetRenderTarget(0, nullptr), D3DERR_INVALIDCALL);
    IDirect3DSurface9* bb = nullptr;
    dev_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb);
    // Puts the back buffer in place again before the test gives up its own target.
    dev_->SetRenderTarget(0, bb);
    bb->Release();
    rt->Release();
}

// Direct3D uses row vectors, so the new matrix is applied to a vertex before the old one. Moving
// by 3 and then scaling by 2 gives 6; the other order would leave the translation at 3.
TEST_F(DeviceStateTest, MultiplyTransformPremultipliesTheCurrentMatrix)
{
    D3DMATRIX scale{}, move{};
    scale._11 = scale._22 = scale._33 = 2.0f;
    scale._44 = 1.0f;
    move._11 = move._22 = move._33 = move._44 = 1.0f;
    move._41 = 3.0f;
    dev_->SetTransform(D3DTS_WORLD, &scale);
    ASSERT_EQ(dev_->MultiplyTransform(D3DTS_WORLD, &move), D3D_OK);
    D3DMATRIX m;
    dev_->GetTransform(D3DTS_WORLD, &m);
    // move x scale: the translation is scaled too.
    EXPECT_EQ(m._41, 6.0f);
    EXPECT_EQ(m._11, 2.0f);
    // The view is 2, the projection 3 and the texture matrices start at 16, so 4 names no
    // transform.
    EXPECT_EQ(dev_->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(4), &m), D3DERR_INVALIDCALL);
}

// Creates the device with other flags; the test below expects such a device to refuse state
// queries.
class PureDeviceTest : public DeviceTest {
protected:
    DWORD Flags() const override { return 0x54; }
};

TEST_F(PureDeviceTest, RefusesToReportStatesButRecordsThem)
{
    EXPECT_EQ(dev_->SetRenderState(D3DRS_LIGHTING, FALSE), D3D_OK);
    DWORD v;
    EXPECT_EQ(dev_->GetRenderState(D3DRS_LIGHTING, &v), D3DERR_INVALIDCALL);
    D3DMATRIX m;
    EXPECT_EQ(dev_->GetTransform(D3DTS_VIEW, &m), D3DERR_INVALIDCALL);
    ASSERT_FALSE(Frame().commands.empty());
    // The refused getters add no command, so the last one is still the SetRenderState, with the
    // value as its second argument.
    EXPECT_EQ(Frame().commands.back().arg[1], static_cast<DWORD>(FALSE));
    // State blocks still work on a pure device.
    IDirect3DStateBlock9* block = nullptr;
    ASSERT_EQ(dev_->CreateStateBlock(D3DSBT_ALL, &block), D3D_OK);
    block->Release();
}

}  // namespace
