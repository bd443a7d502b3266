// The render-state cache on the recording device: redundant calls filtered,
// the mirror swap of the cull mode, the lock mask, texture-stage records,
// fog constants, the depth bias without bias caps and the state stack.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "device_fixture.h"
#include "engine3d/core/light.h"

namespace {

using enginetest::Commands;
using enginetest::RenderStates;

class RenderStateTest : public enginetest::DeviceFixture {};

float AsFloat(DWORD bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

D3DXMATRIX Diagonal(float x, float y, float z)
{
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    m._11 = x;
    m._22 = y;
    m._33 = z;
    return m;
}

TEST_F(RenderStateTest, SameCullModeTwiceIsSentOnceAndAMirroringViewSwapsIt)
{
    device_.SetViewMatrix(Diagonal(1, 1, -1));  // triple product -1: not mirrored
    ClearRecord();
    device_.SetCullMode(D3DCULL_CW);
    device_.SetCullMode(D3DCULL_CW);
    EXPECT_EQ(RenderStates(Device(), D3DRS_CULLMODE), (std::vector<DWORD>{D3DCULL_CW}));

    // An identity view has a positive triple product: the flag change sends
    // the cached mode swapped, and clockwise asked for goes out swapped.
    ClearRecord();
    device_.SetViewMatrix(Diagonal(1, 1, 1));
    EXPECT_TRUE(device_.IsMirrored());
    device_.SetCullMode(D3DCULL_CCW);
    device_.SetCullMode(D3DCULL_CW);
    EXPECT_EQ(RenderStates(Device(), D3DRS_CULLMODE), (std::vector<DWORD>{D3DCULL_CCW, D3DCULL_CW, D3DCULL_CCW}));

    // Back to a plain view: the cached mode goes out as it is; none never swaps.
    ClearRecord();
    device_.SetViewMatrix(Diagonal(1, 1, -1));
    device_.SetCullMode(D3DCULL_NONE);
    device_.SetViewMatrix(Diagonal(1, 1, 1));
    EXPECT_EQ(RenderStates(Device(), D3DRS_CULLMODE), (std::vector<DWORD>{D3DCULL_CW, D3DCULL_NONE}));
    EXPECT_EQ(d3d9sim::GetRecorder(Device())->Current().stats.redundantStateCalls, 0u);
}

TEST_F(RenderStateTest, AlphaReferencesOutsideZeroToOneAreHeldToAByte)
{
    ClearRecord();
    for (float reference : {0.5f, -0.05f, 2.0f, -1e30f, 1e30f}) device_.SetAlphaFunc(D3DCMP_GREATER, reference);
    EXPECT_EQ(RenderStates(Device(), D3DRS_ALPHAREF), (std::vector<DWORD>{127, 0, 255, 0, 255}));
}

TEST_F(RenderStateTest, LockedBlendingSurvivesTheDefaultStates)
{
    device_.SetAlphaBlendEnable(FALSE);
    device_.SetBlendOp(D3DBLENDOP_SUBTRACT);
    device_.SetBlendFunc(D3DBLEND_ONE, D3DBLEND_ONE);
    device_.m_dwLockMask = CDXRenderState::LOCK_ALPHABLEND;
    ClearRecord();
    device_.SetDefaultRenderStates();
    for (D3DRENDERSTATETYPE s : {D3DRS_ALPHABLENDENABLE, D3DRS_BLENDOP, D3DRS_SRCBLEND, D3DRS_DESTBLEND})
        EXPECT_TRUE(RenderStates(Device(), s).empty()) << s;
    // Unlocked states still follow the defaults.
    EXPECT_EQ(RenderStates(Device(), D3DRS_ZFUNC), (std::vector<DWORD>{D3DCMP_LESSEQUAL}));
    EXPECT_EQ(device_.GetCache().blendOp, static_cast<DWORD>(D3DBLENDOP_SUBTRACT));

    device_.m_dwLockMask = 0;
    ClearRecord();
    device_.SetDefaultRenderStates();
    EXPECT_EQ(RenderStates(Device(), D3DRS_ALPHABLENDENABLE), (std::vector<DWORD>{TRUE}));
    EXPECT_EQ(RenderStates(Device(), D3DRS_BLENDOP), (std::vector<DWORD>{D3DBLENDOP_ADD}));
    // A second pass changes nothing and sends nothing.
    ClearRecord();
    device_.SetDefaultRenderStates();
    EXPECT_TRUE(Commands(Device(), d3d9sim::Op::SetRenderState).empty());
}

TEST_F(RenderStateTest, ShrinkingTheActiveStagesClearsTheUpperOnesAndEndsTheChain)
{
    ASSERT_EQ(device_.GetFirstStage(), 1u);
    device_.SetActiveStageCount(4);
    ClearRecord();
    device_.SetActiveStageCount(2);
    // Stages 3 and 4 lose texture, coordinate index and transform; stage 3
    // (after the second record) gets colour op disable.
    std::vector<DWORD> cleared;
    for (const auto& c : Commands(Device(), d3d9sim::Op::SetTexture)) cleared.push_back(c.arg[0]);
    EXPECT_EQ(cleared, (std::vector<DWORD>{3, 4}));
    std::vector<std::pair<DWORD, DWORD>> stages;
    for (const auto& c : Commands(Device(), d3d9sim::Op::SetTextureStageState))
        if (c.arg[1] == D3DTSS_COLOROP) stages.push_back({c.arg[0], c.arg[2]});
    EXPECT_EQ(stages, (std::vector<std::pair<DWORD, DWORD>>{{3, D3DTOP_DISABLE}}));
    EXPECT_EQ(device_.GetCache().stage[4][D3DTSS_TEXCOORDINDEX], 4u);
    EXPECT_EQ(device_.GetCache().stage[4][D3DTSS_TEXTURETRANSFORMFLAGS], 0u);
    EXPECT_EQ(device_.GetStageEnd(), 3u);
    // Four records need four stages past the first: the move is refused on
    // an 8-stage card only past stage 4.
    device_.SetActiveStageCount(4);
    EXPECT_EQ(device_.SetFirstStage(5), 0);
    EXPECT_EQ(device_.SetFirstStage(4), 1);
}

TEST_F(RenderStateTest, FogConstantsAndDensityFollowTheType)
{
    device_.SetFog(3, 100.0f, 600.0f, 0xFF808080);
    EXPECT_FLOAT_EQ(device_.GetConstant(26)[0], -0.002f);
    EXPECT_FLOAT_EQ(device_.GetConstant(26)[1], 1.2f);
    EXPECT_EQ(RenderStates(Device(), D3DRS_FOGENABLE).back(), static_cast<DWORD>(TRUE));

    ClearRecord();
    device_.SetFog(1, 0.0f, 600.0f, 0xFF808080);
    ASSERT_EQ(RenderStates(Device(), D3DRS_FOGDENSITY).size(), 1u);
    EXPECT_FLOAT_EQ(AsFloat(RenderStates(Device(), D3DRS_FOGDENSITY)[0]), 0.005f);
    EXPECT_NEAR(device_.GetConstant(26)[0], -1.44269504 * 0.005, 1e-7);

    // Type 0 switches fog off and keeps it off.
    ClearRecord();
    device_.SetFog(0, 0.0f, 0.0f, 0);
    device_.SetFogEnable(TRUE);
    EXPECT_EQ(RenderStates(Device(), D3DRS_FOGENABLE), (std::vector<DWORD>{FALSE}));
    EXPECT_FALSE(device_.GetCache().stateBits & CDXRenderState::STATE_FOGENABLE);
}

// A device whose states can be read back (no pure device).
class ReadableStateTest : public RenderStateTest {
protected:
    d3d9sim::DeviceProfile Profile() const override { return d3d9sim::DeviceProfile::NoHardwareTnL(); }
};

TEST_F(ReadableStateTest, PushPushPopPopRestoresTheFirstCacheAndAThirdPopDoesNothing)
{
    device_.SetCullMode(D3DCULL_CW);
    device_.SetZFunc(D3DCMP_LESS);
    const CDXRenderState::SCache first = device_.GetCache();
    ASSERT_EQ(device_.GetStateStack().Push(device_), 1);
    device_.SetCullMode(D3DCULL_CCW);
    ASSERT_EQ(device_.GetStateStack().Push(device_), 1);
    device_.SetZFunc(D3DCMP_ALWAYS);
    device_.SetLighting(FALSE);
    EXPECT_EQ(device_.GetStateStack().GetDepth(), 2);
    device_.GetStateStack().Pop(device_);
    EXPECT_EQ(device_.GetCache().cullMode, static_cast<DWORD>(D3DCULL_CCW));
    device_.GetStateStack().Pop(device_);
    EXPECT_EQ(std::memcmp(&device_.GetCache(), &first, sizeof first), 0);
    ClearRecord();
    device_.GetStateStack().Pop(device_);
    EXPECT_EQ(std::memcmp(&device_.GetCache(), &first, sizeof first), 0);
    EXPECT_TRUE(Commands(Device(), d3d9sim::Op::ApplyStateBlock).empty());
    // The device holds what the restored cache says.
    DWORD value = 0;
    ASSERT_EQ(Device()->GetRenderState(D3DRS_ZFUNC, &value), D3D_OK);
    EXPECT_EQ(value, static_cast<DWORD>(D3DCMP_LESS));
}

// Popped entries are kept for later pushes: what a later push saves is the
// state at that push, not at the first.
TEST_F(ReadableStateTest, AKeptEntrySavesTheStateOfItsNewPush)
{
    CDXStateStack& stack = device_.GetStateStack();
    for (DWORD saved : {D3DCMP_LESS, D3DCMP_GREATER, D3DCMP_NOTEQUAL}) {
        device_.SetZFunc(saved);
        ASSERT_EQ(stack.Push(device_), 1);
        device_.SetZFunc(D3DCMP_ALWAYS);
        stack.Pop(device_);
        DWORD value = 0;
        ASSERT_EQ(Device()->GetRenderState(D3DRS_ZFUNC, &value), D3D_OK);
        EXPECT_EQ(value, saved);
        EXPECT_EQ(device_.GetCache().zFunc, saved);
    }
    EXPECT_EQ(stack.GetDepth(), 0);
}

// The lights a kept entry restores are those of its new push.
TEST_F(ReadableStateTest, AKeptEntryRestoresTheLightsOfItsNewPush)
{
    CDXStateStack& stack = device_.GetStateStack();
    const D3DXVECTOR4 down(0.0f, -1.0f, 0.0f, 0.0f);
    const CParallelLight red(down, {1.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f});
    const CParallelLight blue(down, {0.0f, 0.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f});
    for (DWORD slot : {0u, 3u}) {
        ASSERT_EQ(device_.SetLight(static_cast<int>(slot), &red), 1);
        ASSERT_EQ(stack.Push(device_), 1);
        stack.Pop(device_);
        ASSERT_EQ(device_.SetLight(static_cast<int>(slot), &blue), 1);
        ASSERT_EQ(stack.Push(device_), 1);
        ASSERT_EQ(device_.SetLight(static_cast<int>(slot), &red), 1);
        stack.Pop(device_);
        D3DLIGHT9 light{};
        ASSERT_EQ(Device()->GetLight(slot, &light), D3D_OK) << slot;
        EXPECT_FLOAT_EQ(light.Diffuse.r, 0.0f) << slot;
        EXPECT_FLOAT_EQ(light.Diffuse.b, 1.0f) << slot;
    }
}

class SmallCapsStateTest : public RenderStateTest {
protected:
    d3d9sim::DeviceProfile Profile() const override { return d3d9sim::DeviceProfile::SmallCaps(); }
};

TEST_F(SmallCapsStateTest, DepthBiasWithoutBiasCapsMovesTheProjection)
{
    ASSERT_EQ(device_.GetPresentParameters().AutoDepthStencilFormat, D3DFMT_D24S8);
    D3DXMATRIX projection;
    D3DXMatrixPerspectiveLH(&projection, 2.0f, 1.5f, 10.0f, 1000.0f);
    device_.SetProjectionMatrix(projection);
    ClearRecord();
    device_.SetDepthBias(2);
    const auto sent = Commands(Device(), d3d9sim::Op::SetTransform);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].arg[0], static_cast<DWORD>(D3DTS_PROJECTION));
    ASSERT_EQ(sent[0].values.size(), 16u);
    EXPECT_FLOAT_EQ(sent[0].values[10], projection._33 - std::ldexp(1.0f, -20));
    EXPECT_TRUE(RenderStates(Device(), D3DRS_DEPTHBIAS).empty());
    // The adjusted matrix also follows a new projection.
    ClearRecord();
    device_.SetProjectionMatrix(projection);
    EXPECT_FLOAT_EQ(Commands(Device(), d3d9sim::Op::SetTransform)[0].values[10],
                    projection._33 - std::ldexp(1.0f, -20));
}

TEST_F(SmallCapsStateTest, ColourWriteWithoutMaskingCapsChangesOnlyTheBits)
{
    device_.SetColorWrite(FALSE, TRUE);
    EXPECT_TRUE(RenderStates(Device(), D3DRS_COLORWRITEENABLE).empty());
    EXPECT_EQ(
        device_.GetCache().stateBits & (CDXRenderState::STATE_COLORWRITE_RGB | CDXRenderState::STATE_COLORWRITE_ALPHA),
        static_cast<DWORD>(CDXRenderState::STATE_COLORWRITE_ALPHA));
}

TEST_F(RenderStateTest, ColourWriteWithMaskingCapsSendsTheChannels)
{
    device_.SetColorWrite(FALSE, TRUE);
    device_.SetColorWriteRGB(TRUE);
    EXPECT_EQ(RenderStates(Device(), D3DRS_COLORWRITEENABLE), (std::vector<DWORD>{8, 15}));
}

TEST_F(RenderStateTest, DepthBiasWithBiasCapsIsARenderState)
{
    device_.SetDepthBias(2);
    const auto sent = RenderStates(Device(), D3DRS_DEPTHBIAS);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_FLOAT_EQ(AsFloat(sent[0]), 2.0f * std::ldexp(1.0f, -24) * -8.0f);
}

}  // namespace
