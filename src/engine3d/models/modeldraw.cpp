// Model data drawing: the draw groups of a model turned into device state
// through the render-state cache, with the multi-pass plans for cards with
// too few texture stages, and the rest pose of the frames.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine3d/core/math3d.h"
#include "engine3d/models/modeldata.h"
#include "engine3d/models/modelobject.h"
#include "engine3d/resources/textureset.h"
#include "engine3d/device/vsemulator.h"

namespace {

// Marks a cached index or key as unknown. Layer indices are 16-bit and the lighting and state keys
// are masked, so no real value equals it and the first group in a draw sets its states.
constexpr DWORD kNone = 0xFFFFFFFFu;

// The fields of a draw group at its image offset.
struct SGroup {
    const CModelImage& v;
    DWORD at;
    DWORD Flags() const { return v.Word(at); }
    DWORD Mesh() const { return v.Half(at + 6); }
    DWORD Lighting() const { return v.Half(at + 8); }
    DWORD SourceBlend() const { return v.Byte(at + 10); }
    DWORD DestBlend() const { return v.Byte(at + 11); }
    // The layer indices fill the sixteen bytes from +16 up to the bone indices at +32, so at most
    // eight fit. A larger stored count is cut to 8, which also keeps the per-stage arrays in
    // range.
    DWORD LayerCount() const { return v.Half(at + 12) > 8 ? 8 : v.Half(at + 12); }
    DWORD PlanKind() const { return v.Byte(at + 14); }
    DWORD PlanIndices() const { return v.Byte(at + 15); }
    DWORD Layer(DWORD i) const { return v.Half(at + 16 + 2 * i); }
    // Up to four 16-bit indices, at +32 to +39, right before the call count.
    DWORD Bone(DWORD k) const { return v.Half(at + 32 + 2 * k); }
    DWORD CallCount() const { return v.Word(at + 40); }
    // A call is five words of 20 bytes: primitive type, lowest vertex index, vertex count, first
    // index, primitive count. Field 3 of call 1 is at 44 + 20 + 12 = 76 from the group's start.
    DWORD Call(DWORD k, DWORD field) const { return v.Word(at + 44 + 20 * k + 4 * field); }
};

// The fields of a layer material.
struct SLayer {
    const CModelImage& v;
    DWORD at;
    // Bit 0 means the layer has a texture and bit 1 that it is animated. Bits 2 and 3 enable the
    // third colour and alpha arguments, bit 4 the texture factor, bit 5 the temporary result
    // register. Bits 8 to 11 and 12 to 15 hold filters, bits 16 and 17 the coordinate generation.
    DWORD Flags() const { return v.Word(at); }
    DWORD Texture() const { return v.Half(at + 4); }
    DWORD Animation() const { return v.Half(at + 6); }
    DWORD AddressU() const { return v.Byte(at + 8); }
    DWORD AddressV() const { return v.Byte(at + 9); }
    DWORD TexCoord() const { return v.Half(at + 10); }
    DWORD ColorOp() const { return v.Half(at + 12); }
    DWORD AlphaOp() const { return v.Half(at + 14); }
    DWORD ColorArg1() const { return v.Half(at + 16); }
    DWORD AlphaArg1() const { return v.Half(at + 18); }
    DWORD ColorArg2() const { return v.Half(at + 20); }
    DWORD AlphaArg2() const { return v.Half(at + 22); }
    DWORD ColorArg0() const { return v.Half(at + 24); }
    DWORD AlphaArg0() const { return v.Half(at + 26); }
    DWORD Factor() const { return v.Word(at + 28); }
};

// A step from seconds times a rate, 0 for what is not a finite,
// non-negative number.
DWORD StepFromTime(float seconds, float rate)
{
    // Worked out in double so large products keep their whole steps: 2.5 seconds at a rate of 4
    // gives step 10.
    const double s = static_cast<double>(seconds) * static_cast<double>(rate);
    // Written as a negated comparison so that NaN, which fails every ordered comparison, also ends
    // here.
    if (!(s >= 0.0)) return 0;
    // Converting a value too large for a DWORD is undefined in C++, so such values, positive
    // infinity included, saturate before the cast.
    if (s >= 4294967295.0) return 0xFFFFFFFFu;
    return static_cast<DWORD>(s);
}

// ---------------------------------------------------------------------------
// Texture animations

// Sets the stage's texture transform for the animation record (none: off)
// and answers what a frame sequence adds to the texture index.
DWORD AnimateTexture(const CModelImage& image, DWORD record, CDXRenderState& state, DWORD stage,
                     const CTextureClock* clock)
{
    // Record offset 0 stands for no animation. The transform is still switched off, or the stage
    // would keep the one of an earlier layer.
    if (!clock || !record) {
        state.DisableTextureTransform(stage);
        return 0;
    }
    const BYTE kind = image.Byte(record + 2);
    const BYTE flags = image.Byte(record + 3);
    const float t = clock->GetElapsed();
    // The word at +8 has two readings. With flag bit 0 it is an integer, the number of drawn
    // frames per step; otherwise it is a float rate in steps per second. A frame divisor of 0
    // holds the animation at step 0.
    auto step = [&]() -> DWORD {
        if (flags & 1) {
            const DWORD per = image.Word(record + 8);
            return per ? clock->GetFrameCount() / per : 0;
        }
        return StepFromTime(t, image.Float(record + 8));
    };
    D3DXMATRIX m;
    SetMatrixIdentity(&m);
    switch (kind) {
    case 0:
        // Scrolling: speed times elapsed time, reduced to its fraction so the offset stays small
        // however long the clock runs. A speed of 0.3 after 5 seconds gives 1.5, so an offset of
        // 0.5. For two-component coordinates the translation belongs in the third matrix row.
        m._31 = std::fmod(image.Float(record + 4) * t, 1.0f);
        m._32 = std::fmod(image.Float(record + 8) * t, 1.0f);
        // The remainder of an infinite product is NaN; a zero offset keeps it out of the device's
        // matrix.
        if (!std::isfinite(m._31)) m._31 = 0.0f;
        if (!std::isfinite(m._32)) m._32 = 0.0f;
        state.SetTextureTransform(stage, D3DTTFF_COUNT2, m);
        return 0;
    // A sheet of cells, walked along the columns and then down the rows, wrapping after the last
    // cell. With 4 columns and 2 rows, step 5 is column 1, row 1, so the offsets are 0.25 and
    // -0.5. A zero dimension would divide by zero and leaves through the break, with the transform
    // off.
    case 1: {
        const DWORD columns = image.Half(record + 4), rows = image.Half(record + 6);
        if (!columns || !rows) break;
        const DWORD s = step();
        const DWORD c = s % columns, r = (s / columns) % rows;
        m._31 = static_cast<float>(c) / static_cast<float>(columns);
        m._32 = -(static_cast<float>(r) / static_cast<float>(rows));
        state.SetTextureTransform(stage, D3DTTFF_COUNT3, m);
        return 0;
    }
    // A sequence of separate textures: the coordinates stay as they are and the frame number goes
    // back to the caller, which adds it to the texture index. Step 7 of 4 frames answers 3; a
    // frame count of 0 answers 0.
    case 2: {
        state.DisableTextureTransform(stage);
        const DWORD frames = image.Word(record + 4);
        return frames ? step() % frames : 0;
    }
    default: break;
    }
    state.DisableTextureTransform(stage);
    return 0;
}

// Puts one layer on a stage: texture, addressing, coordinates and filters, then the blend
// operations. The multi-pass plans pass false for withStageStates because they set their own
// operations, which the layer's would overwrite.
void ApplyLayer(const CModelImage& image, DWORD layerIndex, C3DDevice& device, DWORD stage,
                const CChildModelObject& object, bool withStageStates)
{
    const SLayer layer{image, image.LayerAt(layerIndex)};
    const DWORD flags = layer.Flags();
    if (flags & 0x1) {
        DWORD texture = layer.Texture();
        // The animation has to run before the texture is bound, since a frame sequence changes
        // which texture is taken from the set. The same call sets or clears the stage's transform.
        if (flags & 0x2)
            texture += AnimateTexture(
                image, image.Word(XKMD_ANIMATIONS) ? image.TableItem(XKMD_ANIMATIONS, layer.Animation()) : 0, device,
                stage, object.GetTextureClock());
        else
            device.DisableTextureTransform(stage);
        SetTextureStageFromSet(object.GetTextureSet(), &device, texture, static_cast<int>(object.GetTextureParameter()),
                               stage);
        const DWORD u = layer.AddressU(), v = layer.AddressV();
        // The border colour matters just for border addressing; 0 is transparent black, so samples
        // outside the texture add nothing where alpha decides.
        if (u == D3DTADDRESS_BORDER || v == D3DTADDRESS_BORDER) device.SetSamplerState(stage, D3DSAMP_BORDERCOLOR, 0);
        device.SetTextureAddress(stage, u, v);
        // The low word selects the vertex coordinate set; bits 16 and 17 go through unchanged as
        // Direct3D's automatic coordinate generation mode.
        device.SetTexCoordIndex(stage, layer.TexCoord() | (flags & 0x30000));
        // Magnification and minification share one four-bit field, and the mip filter has the
        // next. Flags of 0x2200 give 2, linear, for all three.
        device.SetTextureFilter(stage, (flags >> 8) & 0xF, (flags >> 8) & 0xF);
        device.SetSamplerState(stage, D3DSAMP_MIPFILTER, (flags >> 12) & 0xF);
    } else {
        device.SetDeviceTexture(stage, nullptr);
    }
    if (!withStageStates) return;
    device.SetColorStage(stage, layer.ColorOp(), layer.ColorArg1(), layer.ColorArg2());
    device.SetAlphaStage(stage, layer.AlphaOp(), layer.AlphaArg1(), layer.AlphaArg2());
    // The third argument is read by three-operand operations such as multiply-add, so it is
    // written just for layers that ask for it.
    if (flags & 0x4) device.SetTextureStageState(stage, D3DTSS_COLORARG0, layer.ColorArg0());
    if (flags & 0x8) device.SetTextureStageState(stage, D3DTSS_ALPHAARG0, layer.AlphaArg0());
    // The texture factor is one value for the whole device, not one per stage: if several layers
    // of a group set it, the last one applied counts for all of them.
    if (flags & 0x10) device.SetTextureFactor(layer.Factor());
    // Written on both paths, so a stage that once wrote to the temporary register does not keep
    // doing so for a later layer.
    device.SetTextureStageState(stage, D3DTSS_RESULTARG, (flags & 0x20) ? D3DTA_TEMP : D3DTA_CURRENT);
}

}  // namespace

// The material of a lighting-material record, by its kind.
D3DMATERIAL9 FillLighting(const CModelImage& image, DWORD record)
{
    // Starts zeroed, so what a kind does not fill stays black; an unknown kind gives an all-zero
    // material. Emissive is not filled by any kind.
    D3DMATERIAL9 m{};
    auto f = [&](DWORD at) { return image.Float(record + at); };
    switch (image.Half(record + 2)) {
    case 0:
        m.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
        m.Ambient = {1.0f, 1.0f, 1.0f, 1.0f};
        break;
    // Ambient alone, with its own alpha at +16. In kinds 2 and 3 that offset is the red of the
    // diffuse colour, so the kind must be known before a field is read or recoloured.
    case 1: m.Ambient = {f(4), f(8), f(12), f(16)}; break;
    // Kind 3 is kind 2 plus specular colour and power, hence the fall through. The alpha at +28 is
    // shared by the diffuse, ambient and specular colours.
    case 3:
        m.Specular = {f(32), f(36), f(40), f(28)};
        m.Power = f(44);
        [[fallthrough]];
    case 2:
        m.Diffuse = {f(16), f(20), f(24), f(28)};
        m.Ambient = {f(4), f(8), f(12), f(28)};
        break;
    default: break;
    }
    return m;
}

// Sets the colour sources together with the material, as both depend on the kind. All four sources
// are written so nothing is inherited from the group before.
void ApplyLighting(const CModelImage& image, DWORD record, CDXRenderState& state)
{
    const DWORD kind = image.Half(record + 2);
    // Kind 0 lights with the vertex's first colour in place of the material's ambient and diffuse.
    if (kind == 0) {
        state.SetAmbientMaterialSource(D3DMCS_COLOR1);
        state.SetDiffuseMaterialSource(D3DMCS_COLOR1);
    } else {
        state.SetAmbientMaterialSource(D3DMCS_MATERIAL);
        state.SetDiffuseMaterialSource(D3DMCS_MATERIAL);
    }
    state.SetSpecularMaterialSource(D3DMCS_MATERIAL);
    state.SetEmissiveMaterialSource(D3DMCS_MATERIAL);
    state.SetMaterial(FillLighting(image, record));
}

namespace {

// Uses the flag bits under the mask 0xFB800: depth bias in bits 16 to 19, depth writes off 0x800,
// cutout 0x1000, lighting off 0x2000, blending 0x8000. DrawGroups compares that same mask to
// decide whether to call this, so a new bit used here must be added there and in sameState.
void ApplyGroupRenderStates(const SGroup& group, CDXRenderState& state)
{
    const DWORD flags = group.Flags();
    state.SetDepthBias((flags >> 16) & 0xF);
    state.SetZWriteEnable(!(flags & 0x800));
    // Cutout takes precedence over the blended test when both bits are set, and keeps pixels whose
    // alpha is above the reference.
    if (flags & 0x1000) {
        float reference = 0.8f;
        // Reads the diffuse source from the cache, which the lighting step sets, so lighting has
        // to be applied before this. With a material source the reference is scaled: a fourth
        // component of 0.5 turns 0.8 into 0.4.
        if (state.GetCache().diffuseSource == D3DMCS_MATERIAL) reference *= state.GetConstant(28)[3];
        state.SetAlphaTestEnable(TRUE);
        // The reference for a blended group is 0, which drops just the fully transparent pixels,
        // so they cost no blending and write no depth.
        state.SetAlphaFunc(D3DCMP_GREATER, reference);
    } else if (flags & 0x8000) {
        state.SetAlphaTestEnable(TRUE);
        state.SetAlphaFunc(D3DCMP_GREATER, 0.0f);
    } else {
        state.SetAlphaTestEnable(FALSE);
    }
    // Sets the factors alone; whether blending is enabled is left as the caller has it.
    if (flags & 0x8000) state.SetBlendFunc(group.SourceBlend(), group.DestBlend());
    state.SetLighting(!(flags & 0x2000));
}

// Issues the calls at once, without joining. The multi-pass plans need this because they change
// device state between passes.
void DrawCalls(const SGroup& group, CDXRenderState& state)
{
    const DWORD calls = group.CallCount();
    for (DWORD k = 0; k < calls; ++k)
        state.DrawIndexedPrimitive(static_cast<D3DPRIMITIVETYPE>(group.Call(k, 0)), 0, group.Call(k, 1),
                                   group.Call(k, 2), group.Call(k, 3), group.Call(k, 4));
}

// Indexed list draws made under one state, whose indices follow one another
// in the index buffer, drawn as one: the same triangles in the same order.
// Anything else is drawn as it comes.
class CCallJoiner {
public:
    // The joining switch is read once, here. There is no flush on destruction, so the owner must
    // call Flush before changing any state and after the last Add, or waiting draws are lost or
    // drawn under the wrong state.
    explicit CCallJoiner(CDXRenderState& state) : m_state(state), m_bOn(state.GetDrawJoining()) {}
    CCallJoiner(const CCallJoiner&) = delete;
    CCallJoiner& operator=(const CCallJoiner&) = delete;

    void Add(const SGroup& group)
    {
        const DWORD calls = group.CallCount();
        for (DWORD k = 0; k < calls; ++k)
            Add(group.Call(k, 0), group.Call(k, 1), group.Call(k, 2), group.Call(k, 3), group.Call(k, 4));
    }

    // Draws what waits; the state may change after it.
    void Flush()
    {
        // A count of 0 means nothing waits; the other run fields are then stale and are not read.
        if (!m_nCount) return;
        m_state.DrawIndexedPrimitive(static_cast<D3DPRIMITIVETYPE>(m_type), 0, m_nMinIndex, m_nVertices, m_nStart,
                                     m_nCount);
        m_nCount = 0;
    }

private:
    // Indices per primitive for the list types. Strips and fans answer 0: their primitives share
    // indices, so putting two end to end would create triangles that neither had.
    static DWORD IndicesPerPrimitive(DWORD type)
    {
        switch (type) {
        case D3DPT_POINTLIST: return 1;
        case D3DPT_LINELIST: return 2;
        case D3DPT_TRIANGLELIST: return 3;
        default: return 0;
        }
    }

    void Add(DWORD type, DWORD minIndex, DWORD vertices, DWORD start, DWORD count)
    {
        const DWORD per = IndicesPerPrimitive(type);
        // The new call must begin exactly where the waiting run ends: 10 triangles from index 0
        // end at 30, so a triangle list starting at 30 joins. The sums are 64-bit so that wrapping
        // cannot fake a match, and the joined count is capped.
        if (m_nCount && type == m_type && count && std::uint64_t{m_nStart} + std::uint64_t{m_nCount} * per == start &&
            std::uint64_t{m_nCount} + count <= 0x7FFFFFFFu) {
            // The joined draw must declare a vertex range covering both calls. Vertices 0 to 99
            // and 50 to 149 become a lowest index of 0 and a count of 150.
            const std::uint64_t low = std::min<std::uint64_t>(m_nMinIndex, minIndex);
            const std::uint64_t high =
                std::max<std::uint64_t>(std::uint64_t{m_nMinIndex} + m_nVertices, std::uint64_t{minIndex} + vertices);
            if (high - low <= 0xFFFFFFFFu) {
                m_nMinIndex = static_cast<DWORD>(low);
                m_nVertices = static_cast<DWORD>(high - low);
                m_nCount += count;
                return;
            }
        }
        // The waiting run goes out before the new call is drawn or stored, which keeps the
        // submission order that blending depends on.
        Flush();
        // With joining off, a type that cannot be joined or an empty call, the draw passes
        // straight through and nothing is left waiting.
        if (!m_bOn || !per || !count) {
            m_state.DrawIndexedPrimitive(static_cast<D3DPRIMITIVETYPE>(type), 0, minIndex, vertices, start, count);
            return;
        }
        m_type = type;
        m_nMinIndex = minIndex;
        m_nVertices = vertices;
        m_nStart = start;
        m_nCount = count;
    }

    CDXRenderState& m_state;
    bool m_bOn;
    DWORD m_type = 0, m_nMinIndex = 0, m_nVertices = 0, m_nStart = 0, m_nCount = 0;
};

// The multi-pass plans of a group whose layers do not fit the stages.
class CMultiPass {
public:
    // Keeps references alone, so the object must not outlive the group and device it was made for;
    // DrawGroups uses it as a temporary.
    CMultiPass(const CModelImage& image, const SGroup& group, C3DDevice& device, const CChildModelObject& object)
        : m_image(image), m_group(group), m_device(device), m_object(object)
    {}

    void Draw(DWORD kind, DWORD indices)
    {
        // Measured before a plan moves the stages. The blend enable is remembered for the plans
        // that switch blending on and must put it back.
        const DWORD textures = m_device.GetFreeTextureCount(), stages = m_device.GetFreeStageCount();
        m_blend = (m_device.GetCache().stateBits & CDXRenderState::STATE_ALPHABLENDENABLE) != 0;
        // The combined plan ends in a stage that multiplies by the vertex colour and needs no
        // texture, so it may use one stage more than there are textures: 2 textures and 3 stages
        // give 3. In the other plans each stage holds a texture.
        const DWORD m = kind == 0 ? Min(textures + 1, stages) : Min(textures, stages);
        // Falls back in steps. The plan for two shared layers needs three stages; with fewer it
        // becomes the alpha plan, keeping the low index and dropping the high one. Below two
        // stages that too gives way to plain passes.
        if (kind == 3 && m < 3) {
            kind = 2;
            indices &= 0xF;
        }
        if ((kind == 1 || kind == 2) && m < 2) kind = 0;
        switch (kind) {
        case 1: PlanColour(indices & 0xF); break;
        case 2: PlanAlpha(indices & 0xF); break;
        case 3: PlanBoth(indices & 0xF, (indices >> 4) & 0xF); break;
        default: PlanCombined(m); break;
        }
    }

private:
    static DWORD Min(DWORD a, DWORD b) { return a < b ? a : b; }
    // Index of the last layer drawn as a pass: the group's final layer is left out, so 4 layers
    // give passes up to 2. The answer is 0 for two layers and also for fewer, so loops up to it
    // need HasPasses to tell the cases apart.
    DWORD Last() const { return m_group.LayerCount() >= 2 ? m_group.LayerCount() - 2 : 0; }
    bool HasPasses() const { return m_group.LayerCount() >= 2; }
    // Leaves the stage's operations alone, as the running plan has set them.
    void Layer(DWORD i, DWORD stage) { ApplyLayer(m_image, m_group.Layer(i), m_device, stage, m_object, false); }
    void Pass(DWORD i)
    {
        Layer(i, 0);
        DrawCalls(m_group, m_device);
    }
    void BlendOn()
    {
        m_device.SetAlphaBlendEnable(TRUE);
        m_device.SetBlendFunc(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    }
    void ModulateDiffuseOnStage0()
    {
        m_device.SetStage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE,
                          D3DTA_DIFFUSE);
    }

    // Blends as many layers as fit into one draw, then lays the rest over it one by one. With m of
    // 3, stage 0 takes layer 0, stage 1 blends layer 1 by its texture alpha, stage 2 multiplies by
    // the vertex colour, and the passes go on from layer 2. With m below 3, the passes start at
    // layer 0.
    void PlanCombined(DWORD m)
    {
        m_device.SetFirstStage(m);
        DWORD next = 0;
        if (m >= 3) {
            m_device.SetStage(0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_TEXTURE,
                              D3DTA_CURRENT);
            for (DWORD s = 1; s + 2 <= m; ++s)
                m_device.SetStage(s, D3DTOP_BLENDTEXTUREALPHA, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1,
                                  D3DTA_CURRENT, D3DTA_CURRENT);
            m_device.SetStage(m - 1, D3DTOP_MODULATE, D3DTA_DIFFUSE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_DIFFUSE,
                              D3DTA_CURRENT);
            for (DWORD i = 0; i + 2 <= m && i < m_group.LayerCount(); ++i) Layer(i, i);
            DrawCalls(m_group, m_device);
            // Layers 0 to m - 2 are now in the combined draw.
            next = m - 1;
        }
        m_device.SetFirstStage(1);
        m_device.SetDefaultStage(0);
        BlendOn();
        if (HasPasses())
            for (DWORD i = next; i <= Last(); ++i) Pass(i);
        m_device.SetAlphaBlendEnable(m_blend);
    }

    // Layer k sits on stage 1 and multiplies the colour, not the alpha, of the layers before it.
    // With k of 2 and five layers, layers 0 and 1 are drawn with layer 2 on top, then layer 3 on
    // stage 0 alone.
    void PlanColour(DWORD k)
    {
        // The stages move first: moving them clears stage 1.
        m_device.SetFirstStage(2);
        Layer(k, 1);
        ModulateDiffuseOnStage0();
        m_device.SetStage(1, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_CURRENT,
                          D3DTA_CURRENT);
        // The first pass keeps the caller's blending, as it is the base; the later ones are
        // blended over it.
        Pass(0);
        BlendOn();
        for (DWORD i = 1; i < k; ++i) Pass(i);
        m_device.SetFirstStage(1);
        ModulateDiffuseOnStage0();
        if (HasPasses())
            for (DWORD i = k + 1; i <= Last(); ++i) Pass(i);
        m_device.SetAlphaBlendEnable(m_blend);
    }

    // Layer k multiplies both colour and alpha of the other passes and gets no pass itself: k of 1
    // with four layers draws 0 and 2. Unlike the colour plan, this sets the blend factors but
    // leaves the blend enable as it found it.
    void PlanAlpha(DWORD k)
    {
        // The stages move first: moving them clears stage 1.
        m_device.SetFirstStage(2);
        Layer(k, 1);
        ModulateDiffuseOnStage0();
        m_device.SetStage(1, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_MODULATE, D3DTA_TEXTURE,
                          D3DTA_CURRENT);
        m_device.SetBlendFunc(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
        if (HasPasses())
            for (DWORD i = 0; i <= Last(); ++i)
                if (i != k) Pass(i);
    }

    // Two shared layers: a on stage 1 scales colour and alpha, c on stage 2 scales colour alone.
    // With a of 1, c of 3 and six layers, layers 0 and 2 are drawn with both, then layer 4 with a
    // alone.
    void PlanBoth(DWORD a, DWORD c)
    {
        m_device.SetFirstStage(3);
        Layer(a, 1);
        Layer(c, 2);
        ModulateDiffuseOnStage0();
        m_device.SetStage(1, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_MODULATE, D3DTA_TEXTURE,
                          D3DTA_CURRENT);
        m_device.SetStage(2, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_CURRENT,
                          D3DTA_CURRENT);
        m_device.SetBlendFunc(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
        for (DWORD i = 0; i < c; ++i)
            if (i != a) Pass(i);
        // Going down to two stages takes c out of the chain while a stays on stage 1 for the
        // remaining layers.
        m_device.SetFirstStage(2);
        if (HasPasses())
            for (DWORD i = c + 1; i <= Last(); ++i)
                if (i != a) Pass(i);
    }

    const CModelImage& m_image;
    const SGroup& m_group;
    C3DDevice& m_device;
    const CChildModelObject& m_object;
    BOOL m_blend = FALSE;
};

}  // namespace

// ---------------------------------------------------------------------------
// Frames from the model

void CModelData::GetBoundingBox(D3DXVECTOR4* minimum, D3DXVECTOR4* maximum) const
{
    *minimum =
        D3DXVECTOR4(m_view.Float(XKMD_BOX_MIN), m_view.Float(XKMD_BOX_MIN + 4), m_view.Float(XKMD_BOX_MIN + 8), 1.0f);
    *maximum =
        D3DXVECTOR4(m_view.Float(XKMD_BOX_MAX), m_view.Float(XKMD_BOX_MAX + 4), m_view.Float(XKMD_BOX_MAX + 8), 1.0f);
}

// A table offset of 0 means the model has no lighting records, whatever the stored count.
DWORD CModelData::GetColourParamCount() const { return m_view.Word(XKMD_LIGHTING) ? m_view.GetLightingCount() : 0; }

SColourParam CModelData::GetColourParam(DWORD index) const
{
    // An index out of range, or a model without a lighting table, gives a parameter with a null
    // pointer, which the caller has to check.
    if (index >= GetColourParamCount()) return SColourParam{nullptr};
    // The image is this resource's own buffer; its records are recoloured
    // in place by the object about to draw.
    return SColourParam{const_cast<BYTE*>(m_view.GetBytes()) + m_view.TableItem(XKMD_LIGHTING, index)};
}

void CModelData::LoadRestPose(DWORD index, SModelFrame& frame) const
{
    const SModelFrameDef def = m_view.GetFrame(index);
    frame.scale = D3DXVECTOR4(def.scale[0], def.scale[1], def.scale[2], 1.0f);
    frame.rotation = D3DXQUATERNION(def.rotation[0], def.rotation[1], def.rotation[2], def.rotation[3]);
    frame.translation = D3DXVECTOR4(def.translation[0], def.translation[1], def.translation[2], 1.0f);
    // The pose is now given by scale, quaternion and translation, so the marks for angles and for
    // the local and world matrices are dropped. Other flag bits survive, which is why BuildFrames
    // zeroes the flags first.
    frame.flags = (frame.flags & ~(SModelFrame::ANGLES | SModelFrame::LOCAL | SModelFrame::WORLD)) |
                  SModelFrame::SCALE | SModelFrame::QUATERNION | SModelFrame::TRANSLATION;
}

// Parents are linked by pointer into the object's own frame array, so the links hold just as long
// as that array stays where it is. If resizing fails, the object is left without new poses.
void CModelData::BuildFrames(CChildModelObject& object) const
{
    const DWORD count = GetFrameCount();
    if (!object.ResizeFrames(count)) return;
    SModelFrame* frames = object.GetFrames();
    for (DWORD i = 0; i < count; ++i) {
        frames[i].flags = 0;
        frames[i].parent = nullptr;
        LoadRestPose(i, frames[i]);
        const WORD parent = m_view.GetFrame(i).parent;
        // A frame whose parent is missing or out of range becomes a root. A parent may come later
        // in the table, since its address alone is taken here.
        if (parent != MODEL_NO_INDEX && parent < count) frames[i].parent = &frames[parent];
    }
}

// ---------------------------------------------------------------------------
// Drawing

void CModelData::DrawOpaque(C3DDevice* device, CChildModelObject* object)
{
    DrawGroups(device, object, false, EDraw::FULL);
}

void CModelData::DrawTranslucent(C3DDevice* device, CChildModelObject* object)
{
    DrawGroups(device, object, true, EDraw::FULL);
}

void CModelData::DrawOpaqueSimple(C3DDevice* device, CChildModelObject* object)
{
    // The mesh and bone matrices are set and nothing else, so textures, material and blending stay
    // those of the caller.
    DrawGroups(device, object, false, EDraw::BONES);
}

void CModelData::DrawTranslucentSimple(C3DDevice* device, CChildModelObject* object)
{
    // Adds the first layer's texture to the mesh and bones, without lighting records or group
    // render states.
    DrawGroups(device, object, true, EDraw::ONE_TEXTURE);
}

// Walks the groups in table order and touches a state when its key differs from the last one
// applied. The keys live for one call, so nothing is assumed about the device on entry. A group
// matching the last drawn one skips the steps and hands its calls to the joiner.
void CModelData::DrawGroups(C3DDevice* device, CChildModelObject* object, bool translucent, EDraw draw)
{
    if (!device || !object || !device->GetDevice()) return;
    C3DDevice& rs = *device;
    const D3DCAPS9& caps = rs.GetCaps();
    DWORD mode = rs.GetMode();
    // Models are drawn by the fixed pipeline or the emulator. This adjusted mode is also the one
    // set at the end, so a caller in shader mode finds fixed mode afterwards.
    if (mode == CDXRenderState::MODE_SHADER) mode = CDXRenderState::MODE_FIXED;
    const BOOL software = (rs.GetCache().stateBits & CDXRenderState::STATE_SOFTWAREVERTEXPROCESSING) != 0;
    D3DMATERIAL9 override{};
    const bool hasOverride = draw == EDraw::FULL && object->GetMaterialOverride(&override) != 0;
    if (hasOverride) {
        // An override has to win over vertex colours, so every source points at the material. Set
        // once, since with an override the loop does not call ApplyLighting.
        rs.SetAmbientMaterialSource(D3DMCS_MATERIAL);
        rs.SetDiffuseMaterialSource(D3DMCS_MATERIAL);
        rs.SetSpecularMaterialSource(D3DMCS_MATERIAL);
        rs.SetEmissiveMaterialSource(D3DMCS_MATERIAL);
    }
    CTextureSet* textures = object->GetTextureSet();
    if (!textures && draw != EDraw::BONES) rs.SetDeviceTexture(0, nullptr);
    CChildModelObject* parent = object->GetParent();
    const CModelData* parentData = parent ? parent->GetModelData() : nullptr;

    DWORD currentMesh = kNone, currentWeights = kNone, lightingKey = kNone, stateKey = kNone;
    // Which layer each stage holds. Eight layers at most plus one entry behind the last, which is
    // also written, make nine.
    DWORD stageMaterial[9];
    for (DWORD& s : stageMaterial) s = kNone;

    // The lighting record a group draws with (0: none) and the model whose
    // table holds it.
    auto lightingOf = [&](const SGroup& group, const CModelData*& table) -> DWORD {
        const DWORD flags = group.Flags();
        // Bit 0x8 takes the record from this model, bit 0x10 from the parent's model, with the own
        // table first if both are set. Neither bit, no parent model or an index out of range means
        // no record.
        table = (flags & 0x8) ? this : ((flags & 0x10) ? parentData : nullptr);
        if (table && table->m_view.Word(XKMD_LIGHTING) && group.Lighting() < table->m_view.GetLightingCount())
            return table->m_view.TableItem(XKMD_LIGHTING, group.Lighting());
        return 0;
    };
    // Whether the group draws with every state the last one drawn left: its
    // draws may then join the last one's.
    auto sameState = [&](const SGroup& last, const SGroup& group) {
        const DWORD a = last.Flags(), b = group.Flags();
        // The mask 0x1E7 covers the weight count (0x3), the rigid frame's owner (0x4) and the four
        // bits that take a bone from the parent model (0x20 to 0x100).
        if (last.Mesh() != group.Mesh() || ((a ^ b) & 0x1E7)) return false;
        // The weight count is one less than the number of bones, so a value of 0 still compares
        // one.
        for (DWORD k = 0; k <= (a & 0x3); ++k)
            if (last.Bone(k) != group.Bone(k)) return false;
        if (draw == EDraw::BONES) return true;
        if ((a ^ b) & 0x4000) return false;
        if (draw == EDraw::ONE_TEXTURE)
            return !textures || (b & 0x4000) ||
                   (last.LayerCount() && group.LayerCount() && last.Layer(0) == group.Layer(0));
        // The render-state bits 0xFB800 together with the lighting-table bits 0x18.
        if (((a ^ b) & 0xFB818) || last.LayerCount() != group.LayerCount()) return false;
        if (textures && !(b & 0x4000))
            for (DWORD i = 0; i < group.LayerCount(); ++i)
                if (last.Layer(i) != group.Layer(i)) return false;
        if (last.Lighting() == group.Lighting()) return true;
        // Two records of the same material.
        const CModelData *lastTable = nullptr, *table = nullptr;
        const DWORD lastRecord = lightingOf(last, lastTable), record = lightingOf(group, table);
        if (!lastRecord || !record) return lastRecord == record;
        // The kind also selects the colour sources: a white material of kind 2 equals kind 0 in
        // its numbers, yet kind 0 is lit from vertex colours.
        if (lastTable->m_view.Half(lastRecord + 2) != table->m_view.Half(record + 2)) return false;
        const D3DMATERIAL9 x = FillLighting(lastTable->m_view, lastRecord), y = FillLighting(table->m_view, record);
        const auto same = [](const D3DCOLORVALUE& c, const D3DCOLORVALUE& d) {
            return c.r == d.r && c.g == d.g && c.b == d.b && c.a == d.a;
        };
        return same(x.Diffuse, y.Diffuse) && same(x.Ambient, y.Ambient) && same(x.Specular, y.Specular) &&
               same(x.Emissive, y.Emissive) && x.Power == y.Power;
    };
    CCallJoiner joiner(rs);
    // The group drawn last in one pass, while its states hold (kNone: none).
    DWORD joinable = kNone;

    const DWORD count = m_view.GetGroupCount(translucent);
    for (DWORD g = 0; g < count; ++g) {
        const SGroup group{m_view, m_view.GroupAt(translucent, g)};
        const DWORD flags = group.Flags();
        const DWORD mesh = group.Mesh();
        if (mesh >= m_buffers.size()) continue;
        if (joinable != kNone && sameState(SGroup{m_view, joinable}, group)) {
            joiner.Add(group);
            continue;
        }
        // From here on states change, so draws still waiting must go out under the states they
        // were added with. Clearing joinable keeps later groups from joining until this one has
        // drawn in a single pass.
        joiner.Flush();
        joinable = kNone;
        const SBuffers& buffers = m_buffers[mesh];
        const bool softwareMesh = (buffers.usage & D3DUSAGE_SOFTWAREPROCESSING) != 0;
        // 1. The mesh buffer's streams, once for consecutive groups.
        if (mesh != currentMesh) {
            const SModelMeshBuffer m = m_view.GetMeshBuffer(mesh);
            rs.SetSoftwareVertexProcessing(softwareMesh);
            rs.SetFVF(m.fvf);
            rs.SetStreamSource(0, buffers.vertices, m.stride);
            rs.GetDevice()->SetIndices(buffers.indices);
            currentMesh = mesh;
        }
        // 2. The vertex-processing mode for the weights.
        const DWORD weights = flags & 0x3;
        if (weights != currentWeights) {
            // A weight count of n needs n + 1 matrices, so 2 needs three. Software processing is
            // not bound by the card's limit; otherwise the blending goes to an emulator, which is
            // attached first if there is none.
            if (caps.MaxVertexBlendMatrices >= weights + 1 || softwareMesh)
                rs.SetMode(mode);
            else if (rs.GetEmulator())
                rs.SetMode(CDXRenderState::MODE_EMULATED);
            else
                rs.SetEmulator(rs.GetDeviceEmulator());
            rs.SetVertexBlendCount(weights);
            currentWeights = weights;
        }
        // 3. The bones.
        for (DWORD k = 0; k <= weights; ++k) {
            const DWORD bone = group.Bone(k);
            if (bone == MODEL_NO_INDEX) continue;
            // Bits 0x20, 0x40, 0x80 and 0x100 say, for bones 0 to 3, whether the record comes from
            // the parent's model. With no parent model the slot is skipped and keeps its matrix.
            const CModelData* source = (flags & (0x20u << k)) ? parentData : this;
            if (!source) continue;
            const CModelImage& view = source->m_view;
            const DWORD record = view.BoneAt(bone);
            const DWORD rigid = view.Half(record), skin = view.Half(record + 2), boneFlags = view.Half(record + 6);
            D3DXMATRIX matrix;
            // A skinned bone's offset matrix is applied first and the frame's world matrix second,
            // carrying the vertex into the bone's space and then to its posed place. Without the
            // frame, the offset is used alone.
            if (skin != MODEL_NO_INDEX) {
                const CChildModelObject* owner = (boneFlags & 1) ? parent : object;
                const SModelFrame* frame = owner ? owner->GetFrame(skin) : nullptr;
                const D3DXMATRIX offset = view.GetBoneMatrix(bone);
                if (frame)
                    D3DXMatrixMultiply(&matrix, &offset, &frame->world);
                else
                    matrix = offset;
            } else {
                // For a rigid bone the owner comes from the group's bit 0x4, not from the bone
                // record as in the skinned case. A missing frame gives the identity.
                const CChildModelObject* owner = (flags & 0x4) ? parent : object;
                const SModelFrame* frame = owner ? owner->GetFrame(rigid) : nullptr;
                if (frame)
                    matrix = frame->world;
                else
                    SetMatrixIdentity(&matrix);
            }
            rs.SetWorldMatrix(matrix, static_cast<int>(k));
        }
        if (draw == EDraw::BONES) {
            joiner.Add(group);
            joinable = group.at;
            continue;
        }
        if (draw == EDraw::ONE_TEXTURE) {
            if (flags & 0x4000) {
                rs.SetDeviceTexture(0, nullptr);
                stageMaterial[0] = kNone;
            } else if (textures && group.LayerCount() && group.Layer(0) != stageMaterial[0]) {
                stageMaterial[0] = group.Layer(0);
                const SLayer layer{m_view, m_view.LayerAt(group.Layer(0))};
                if (layer.Flags() & 0x1) SetTextureStageFromSet(textures, &rs, layer.Texture(), 0, 0);
            }
            joiner.Add(group);
            joinable = group.at;
            continue;
        }
        // 4. The texture layers.
        bool multiPass = false;
        if (textures) {
            if (flags & 0x4000) {
                rs.SetDeviceTexture(0, nullptr);
                stageMaterial[0] = kNone;
            } else {
                const DWORD layers = group.LayerCount();
                DWORD textured = 0;
                // Stages and textures are separate limits: a layer without a texture still takes a
                // stage, so textured layers are counted on their own.
                for (DWORD i = 0; i < layers; ++i)
                    if (SLayer{m_view, m_view.LayerAt(group.Layer(i))}.Flags() & 0x1) ++textured;
                if (!rs.SetFirstStage(layers) || rs.GetFreeTextureCount() < textured) {
                    multiPass = true;
                    // The passes will put other layers and operations on the stages, so what was
                    // known about them no longer holds.
                    for (DWORD& s : stageMaterial) s = kNone;
                } else {
                    for (DWORD i = 0; i < layers; ++i) {
                        if (stageMaterial[i] == group.Layer(i)) continue;
                        ApplyLayer(m_view, group.Layer(i), rs, i, *object, true);
                        stageMaterial[i] = group.Layer(i);
                    }
                    // Forgets the stage behind the last layer, so a later group with more layers
                    // applies its layer there again even if the index matches.
                    stageMaterial[layers] = kNone;
                }
            }
        }
        // 5. The lighting material.
        const DWORD lighting = ((flags & 0x18) << 16) | group.Lighting();
        if (lighting != lightingKey) {
            lightingKey = lighting;
            const CModelData* table = nullptr;
            const DWORD record = lightingOf(group, table);
            if (hasOverride) {
                // The override tints the group's own material where there is one and replaces it
                // where there is none.
                if (record) {
                    D3DMATERIAL9 m = FillLighting(table->m_view, record);
                    ModulateMaterial(&m, reinterpret_cast<const float*>(&override));
                    rs.SetMaterial(m);
                } else {
                    rs.SetMaterial(override);
                }
            } else if (record) {
                ApplyLighting(table->m_view, record, rs);
            } else {
                rs.ResetMaterial();
            }
        }
        // 6. The render-state switches.
        if ((flags & 0xFB800) != stateKey) {
            stateKey = flags & 0xFB800;
            ApplyGroupRenderStates(group, rs);
        }
        // 7. The draw.
        if (multiPass) {
            // The plans change stages and blending between draws, so joinable stays unset and the
            // next group goes through the steps again.
            CMultiPass(m_view, group, rs, *object).Draw(group.PlanKind(), group.PlanIndices());
        } else {
            joiner.Add(group);
            joinable = group.at;
        }
    }
    // The last run still waits here and must be drawn before the states below are put back.
    joiner.Flush();
    // Back to what the caller had.
    rs.SetMode(mode);
    rs.SetVertexBlendCount(0);
    rs.SetSoftwareVertexProcessing(software);
    // This kind of draw set no textures, material or depth bias, so the caller's are left as they
    // are.
    if (draw == EDraw::BONES) return;
    rs.ResetTextureStages();
    if (draw == EDraw::FULL) {
        rs.ResetMaterial();
        rs.DisableTextureTransform(0);
    }
    rs.SetDepthBias(0);
}
