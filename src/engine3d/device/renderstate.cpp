/*
 * Keeps a shadow copy of the Direct3D 9 device state, so that most setters can drop a value the
 * device already has, and ApplyAll can send the copy again. Vertex processing runs in one of three
 * modes: fixed function, shader or emulated. Transforms, fog, material and ambient light are
 * therefore also written into a table of constant rows, which UploadConstants sends in emulated
 * mode. Texture-stage records are settings held aside until they are applied to a range of stages.
 * CDXStateStack saves and restores the cache together with a device state block.
 */
#include "engine3d/device/renderstate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "engine3d/device/device.h"
#include "engine3d/core/light.h"
#include "engine3d/device/vsemulator.h"

namespace {

// Render states take a DWORD, so a float travels as its bit pattern: 1.0f is sent as 0x3F800000.
// memcpy does this without breaking the aliasing rules.
DWORD FloatBits(float value)
{
    DWORD bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

D3DXMATRIX Identity()
{
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    return m;
}

void SetRow(float* row, float x, float y, float z, float w)
{
    row[0] = x;
    row[1] = y;
    row[2] = z;
    row[3] = w;
}

void SetRow(float* row, const D3DCOLORVALUE& c) { SetRow(row, c.r, c.g, c.b, c.a); }

// Copies row for row without transposing, so each constant register holds one matrix row.
void CopyMatrix(float (*rows)[4], const D3DMATRIX& m)
{
    for (int r = 0; r < 4; ++r) SetRow(rows[r], m.m[r][0], m.m[r][1], m.m[r][2], m.m[r][3]);
}

// The projection with its depth moved towards the viewer by the bias.
D3DXMATRIX BiasedProjection(const D3DXMATRIX& projection, DWORD bias, float epsilon)
{
    D3DXMATRIX m = projection;
    // Clip w is z times _34, so this lowers z/w by 8 * bias * epsilon at every distance. The
    // factor _34 gives the right sign for left-handed (1) and right-handed (-1) projections alike.
    m._33 -= static_cast<float>(bias) * epsilon * m._34 * 8.0f;
    return m;
}

// Modes other than the two windings, D3DCULL_NONE among them, pass through unchanged.
DWORD SwapCull(DWORD mode)
{
    if (mode == D3DCULL_CW) return D3DCULL_CCW;
    if (mode == D3DCULL_CCW) return D3DCULL_CW;
    return mode;
}

}  // namespace

// ---------------------------------------------------------------------------
// Texture-stage records

CDXTextureStage::~CDXTextureStage() { SetTexture(nullptr); }

// Like the other record setters, this only stores values; the device sees them when
// ApplyStageRecord runs.
void CDXTextureStage::SetColorOp(DWORD op, DWORD arg1, DWORD arg2)
{
    colorOp = op;
    colorArg1 = arg1;
    colorArg2 = arg2;
}

void CDXTextureStage::SetAlphaOp(DWORD op, DWORD arg1, DWORD arg2)
{
    alphaOp = op;
    alphaArg1 = arg1;
    alphaArg2 = arg2;
}

void CDXTextureStage::SetFilters(DWORD minF, DWORD magF)
{
    minFilter = minF;
    magFilter = magF;
}

void CDXTextureStage::SetAddress(DWORD u, DWORD v)
{
    addressU = u;
    addressV = v;
}

void CDXTextureStage::SetTransform(DWORD flags, const D3DMATRIX& m)
{
    transformFlags = flags;
    matrix = m;
}

void CDXTextureStage::SetTexture(IDirect3DBaseTexture9* t)
{
    // The new reference is taken before the old one is dropped, so setting the texture already
    // held cannot destroy it in between.
    if (t) t->AddRef();
    if (texture) texture->Release();
    texture = t;
}

void CDXTextureStage::Reset()
{
    D3DXMatrixIdentity(&matrix);
    colorOp = alphaOp = D3DTOP_MODULATE;
    colorArg1 = alphaArg1 = D3DTA_TEXTURE;
    colorArg2 = alphaArg2 = D3DTA_CURRENT;
    minFilter = magFilter = mipFilter = D3DTEXF_LINEAR;
    addressU = addressV = D3DTADDRESS_WRAP;
    // 0xFFFE stands for "the stage's own index"; ApplyStageRecord puts in the real stage number,
    // so a record can move between stages.
    texCoordIndex = 0xFFFE;
    transformFlags = 0;
    SetTexture(nullptr);
}

// Tells whether the stage would sample its texture, looking at the arguments its operations really
// read.
bool CDXTextureStage::UsesTexture() const
{
    auto reads = [](DWORD op, DWORD arg1, DWORD arg2) {
        // The low four bits select the source; the bits above are modifiers such as complement and
        // must not affect the comparison.
        const bool first = (arg1 & 0xF) == D3DTA_TEXTURE;
        const bool second = (arg2 & 0xF) == D3DTA_TEXTURE;
        if (op == D3DTOP_SELECTARG1) return first;
        if (op == D3DTOP_SELECTARG2) return second;
        return first || second;
    };
    // A disabled colour operation ends the stage chain here, so the alpha operation does not
    // matter either.
    if (colorOp == D3DTOP_DISABLE) return false;
    return reads(colorOp, colorArg1, colorArg2) || (alphaOp != D3DTOP_DISABLE && reads(alphaOp, alphaArg1, alphaArg2));
}

// ---------------------------------------------------------------------------
// The state stack

struct CDXStateStackEntry {
    CLinkedListItem link;  // first: the entry is found from its link
    CDXRenderState::SCache cache;
    IDirect3DStateBlock9* block = nullptr;
    // What the block was made on: the device and its set of lights then.
    IDirect3DDevice9* device = nullptr;
    DWORD lightSet = 0;
};

namespace {
// Heads and tails are bare links, not entries, so callers compare with the head before they cast.
CDXStateStackEntry* EntryOf(CLinkedListItem* link) { return reinterpret_cast<CDXStateStackEntry*>(link); }
}  // namespace

namespace {
void DeleteEntry(CDXStateStackEntry* entry)
{
    // Unlinking comes first, or the neighbours would keep pointing at freed memory.
    entry->link.Unlink();
    if (entry->block) entry->block->Release();
    delete entry;
}
}  // namespace

// One list holds the pushed entries, the other the popped ones, whose state blocks Push can use
// again instead of creating new ones.
CDXStateStack::CDXStateStack()
{
    CLinkedListItem::InitList(m_head, m_tail);
    CLinkedListItem::InitList(m_spareHead, m_spareTail);
}

CDXStateStack::~CDXStateStack() { Clear(); }

void CDXStateStack::Clear()
{
    while (m_tail.GetPrev() != &m_head) DeleteEntry(EntryOf(m_tail.GetPrev()));
    while (m_spareTail.GetPrev() != &m_spareHead) DeleteEntry(EntryOf(m_spareTail.GetPrev()));
}

// A spare fits only if it was made on the same device with the same set of lights, because a full
// state block covers the lights that existed when it was created. Spares that do not fit are
// deleted on the way. The entry returned is in no list and belongs to the caller.
CDXStateStackEntry* CDXStateStack::TakeSpare(const CDXRenderState& state)
{
    while (m_spareTail.GetPrev() != &m_spareHead) {
        CDXStateStackEntry* entry = EntryOf(m_spareTail.GetPrev());
        if (entry->device == state.GetDevice() && entry->lightSet == state.GetDeviceLightSet()) {
            entry->link.Unlink();
            return entry;
        }
        DeleteEntry(entry);
    }
    return nullptr;
}

int CDXStateStack::Push(CDXRenderState& state)
{
    IDirect3DDevice9* device = state.GetDevice();
    CDXStateStackEntry* entry = TakeSpare(state);
    if (!entry) {
        entry = new (std::nothrow) CDXStateStackEntry;
        if (!entry) return 0;
        if (!device || FAILED(device->CreateStateBlock(D3DSBT_ALL, &entry->block)) || !entry->block) {
            delete entry;
            return 1;
        }
        entry->device = device;
        entry->lightSet = state.GetDeviceLightSet();
    }
    // A reused block still holds the values of its last use; Capture replaces them with the
    // device's present ones.
    entry->block->Capture();
    // The cache has to be saved with the block, as Pop restores the pair. Matrices, lights and
    // constant rows are members beside the cache and are not part of this copy.
    entry->cache = state.m_cache;
    m_tail.InsertBefore(&entry->link);
    return 1;
}

// Does nothing on an empty stack. Cache and device go back together; if only one did, the setters
// would compare with wrong values and skip calls that are needed. The entry then becomes a spare.
void CDXStateStack::Pop(CDXRenderState& state)
{
    if (m_tail.GetPrev() == &m_head) return;
    CDXStateStackEntry* entry = EntryOf(m_tail.GetPrev());
    entry->link.Unlink();
    state.m_cache = entry->cache;
    entry->block->Apply();
    m_spareTail.InsertBefore(&entry->link);
}

// Counts by walking the list of pushed entries; spares are not included.
int CDXStateStack::GetDepth() const
{
    int n = 0;
    for (const CLinkedListItem* i = m_head.GetNext(); i != &m_tail; i = i->GetNext()) ++n;
    return n;
}

// ---------------------------------------------------------------------------
// The cache

CDXRenderState::SCache::SCache()
{
    // All ones means "not known", so the first real value differs from it and is sent, and
    // ApplyAll skips the entries still holding it.
    for (auto& s : stage) std::fill(std::begin(s), std::end(s), 0xFFFFFFFFu);
    for (auto& s : sampler) std::fill(std::begin(s), std::end(s), 0xFFFFFFFFu);
}

// The constant rows are laid out as follows: 0 fixed numbers, 1 to 4 view times projection, 5 to 8
// view, 9 to 24 the four world matrices, 25 eye position, 26 fog with the material's power in the
// last place, 27 ambient sum, 28 to 31 material colours. Each setter below writes its own rows, so
// a change here must be made there and in the emulator's shaders.
CDXRenderState::CDXRenderState()
{
    for (auto& m : m_textureMatrices) m = Identity();
    for (auto& m : m_world) m = Identity();
    m_view = m_projection = m_sentProjection = m_viewProjection = Identity();
    SetRow(m_constants[0], 0.0f, 0.5f, 2.0f, 1.0f);
}

CDXRenderState::~CDXRenderState() = default;

void CDXRenderState::ResetCache() { m_cache = SCache(); }

// The cache changes even without a device, so that ApplyAll can send the setting later.
void CDXRenderState::SetStateBit(DWORD bit, D3DRENDERSTATETYPE state, BOOL on)
{
    const bool want = on != FALSE;
    if (((m_cache.stateBits & bit) != 0) == want) return;
    m_cache.stateBits = want ? (m_cache.stateBits | bit) : (m_cache.stateBits & ~bit);
    if (m_pDevice) m_pDevice->SetRenderState(state, want ? TRUE : FALSE);
}

// The cached field is passed by reference: it is both the value compared with and the place where
// the new one is kept.
void CDXRenderState::SetCachedState(DWORD& cached, D3DRENDERSTATETYPE state, DWORD value)
{
    if (cached == value) return;
    cached = value;
    if (m_pDevice) m_pDevice->SetRenderState(state, value);
}

void CDXRenderState::SetZEnable(BOOL on)
{
    // A locked setting ignores the call: neither cache nor device changes, and the caller is not
    // told.
    if (m_dwLockMask & LOCK_ZENABLE) return;
    SetStateBit(STATE_ZENABLE, D3DRS_ZENABLE, on);
}

void CDXRenderState::SetZWriteEnable(BOOL on)
{
    if (m_dwLockMask & LOCK_ZWRITEENABLE) return;
    SetStateBit(STATE_ZWRITEENABLE, D3DRS_ZWRITEENABLE, on);
}

void CDXRenderState::SetAlphaTestEnable(BOOL on)
{
    if (m_dwLockMask & LOCK_ALPHATEST) return;
    SetStateBit(STATE_ALPHATESTENABLE, D3DRS_ALPHATESTENABLE, on);
}

void CDXRenderState::SetAlphaBlendEnable(BOOL on)
{
    if (m_dwLockMask & LOCK_ALPHABLEND) return;
    SetStateBit(STATE_ALPHABLENDENABLE, D3DRS_ALPHABLENDENABLE, on);
}

void CDXRenderState::SetFogEnable(BOOL on)
{
    // Fog cannot be switched on before SetFog has chosen a type; switching it off is always let
    // through.
    if (on && m_cache.fogType == FOG_NONE) return;
    SetStateBit(STATE_FOGENABLE, D3DRS_FOGENABLE, on);
}

void CDXRenderState::SetSoftwareVertexProcessing(BOOL on)
{
    // Direct3D lets a device switch between software and hardware vertex processing only when it
    // was created with mixed processing.
    if (!(GetCurrentSettings().behaviorFlags & D3DCREATE_MIXED_VERTEXPROCESSING)) return;
    const bool want = on != FALSE;
    if (((m_cache.stateBits & STATE_SOFTWAREVERTEXPROCESSING) != 0) == want) return;
    // The bit is known to differ from the wanted value here, so flipping it is enough.
    m_cache.stateBits ^= STATE_SOFTWAREVERTEXPROCESSING;
    if (m_pDevice) m_pDevice->SetSoftwareVertexProcessing(want);
    // The next bind of a shader reaches the device.
    m_cache.vertexShader = nullptr;
}

void CDXRenderState::SendColorWrite()
{
    if (!m_pDevice || !(m_caps.PrimitiveMiscCaps & D3DPMISCCAPS_COLORWRITEENABLE)) return;
    // The device takes red, green and blue as bits 1, 2 and 4 and alpha as 8, so full writing is
    // 15.
    const DWORD value = ((m_cache.stateBits & STATE_COLORWRITE_RGB) ? 7u : 0u) |
                        ((m_cache.stateBits & STATE_COLORWRITE_ALPHA) ? 8u : 0u);
    m_pDevice->SetRenderState(D3DRS_COLORWRITEENABLE, value);
}

void CDXRenderState::SetColorWriteBits(DWORD bits)
{
    // The rest of the argument is ignored and the cache's other bits are kept, so a whole state
    // word can be passed in.
    constexpr DWORD kMask = STATE_COLORWRITE_RGB | STATE_COLORWRITE_ALPHA;
    if ((bits & kMask) == (m_cache.stateBits & kMask)) return;
    m_cache.stateBits = (m_cache.stateBits & ~kMask) | (bits & kMask);
    SendColorWrite();
}

void CDXRenderState::SetColorWrite(BOOL rgb, BOOL alpha)
{
    SetColorWriteBits((rgb ? STATE_COLORWRITE_RGB : 0u) | (alpha ? STATE_COLORWRITE_ALPHA : 0u));
}

// Table fog needs permission, fixed-function mode and both capabilities, hence the comparison with
// the full mask. The other fog mode is set to 0 each time so that only one of them computes fog.
// The choice depends on mode and fog type, so it is made again when SetMode or SetFog changes
// them.
void CDXRenderState::ChooseFogMode()
{
    if (!m_pDevice) return;
    constexpr DWORD kTableCaps = D3DPRASTERCAPS_FOGTABLE | D3DPRASTERCAPS_WFOG;
    if ((m_cache.stateBits & STATE_TABLEFOG) && m_cache.mode == MODE_FIXED &&
        (m_caps.RasterCaps & kTableCaps) == kTableCaps) {
        m_pDevice->SetRenderState(D3DRS_FOGVERTEXMODE, 0);
        m_pDevice->SetRenderState(D3DRS_FOGTABLEMODE, m_cache.fogType);
    } else {
        m_pDevice->SetRenderState(D3DRS_FOGVERTEXMODE, m_cache.fogType);
        m_pDevice->SetRenderState(D3DRS_FOGTABLEMODE, 0);
    }
}

// Permission is refused outright when the mode or the card cannot use it, so the bit stays clear
// and has to be asked for again after a mode change.
void CDXRenderState::AllowTableFog(BOOL allow)
{
    constexpr DWORD kTableCaps = D3DPRASTERCAPS_FOGTABLE | D3DPRASTERCAPS_WFOG;
    const bool want = allow && m_cache.mode == MODE_FIXED && (m_caps.RasterCaps & kTableCaps) == kTableCaps;
    if (((m_cache.stateBits & STATE_TABLEFOG) != 0) == want) return;
    m_cache.stateBits ^= STATE_TABLEFOG;
    ChooseFogMode();
}

// The cache keeps the mode as the caller gave it and the swap is made on sending, so a later
// change of mirroring can start from the original.
void CDXRenderState::SendCullMode()
{
    if (m_pDevice && m_cache.cullMode != kUnset)
        m_pDevice->SetRenderState(D3DRS_CULLMODE, m_bMirror ? SwapCull(m_cache.cullMode) : m_cache.cullMode);
}

void CDXRenderState::SetCullMode(DWORD mode)
{
    if (m_cache.cullMode == mode) return;
    m_cache.cullMode = mode;
    SendCullMode();
}

void CDXRenderState::SetZFunc(DWORD func) { SetCachedState(m_cache.zFunc, D3DRS_ZFUNC, func); }

void CDXRenderState::SetAlphaFunc(DWORD func, float reference)
{
    if (m_dwLockMask & LOCK_ALPHATEST) return;
    SetCachedState(m_cache.alphaFunc, D3DRS_ALPHAFUNC, func);
    // The reference is a byte: out-of-range values (a material's alpha from
    // a file) are held to 0..255.
    const float scaled = reference * 255.0f;
    // The cast truncates: 0.5 gives 127.5 and is sent as 127. A NaN fails both comparisons and
    // becomes 0, so the cast is not reached with a value it cannot hold.
    const DWORD byte = scaled >= 255.0f ? 255u : (scaled > 0.0f ? static_cast<DWORD>(scaled) : 0u);
    SetCachedState(m_cache.alphaRef, D3DRS_ALPHAREF, byte);
}

void CDXRenderState::SetBlendOp(DWORD op)
{
    // The same lock covers the enable flag, the blend operation and both factors, so a locked
    // blend stays consistent as a whole.
    if (m_dwLockMask & LOCK_ALPHABLEND) return;
    SetCachedState(m_cache.blendOp, D3DRS_BLENDOP, op);
}

void CDXRenderState::SetBlendFunc(DWORD source, DWORD destination)
{
    if (m_dwLockMask & LOCK_ALPHABLEND) return;
    SetCachedState(m_cache.srcBlend, D3DRS_SRCBLEND, source);
    SetCachedState(m_cache.destBlend, D3DRS_DESTBLEND, destination);
}

void CDXRenderState::SetStencilFunc(DWORD func, DWORD reference)
{
    SetCachedState(m_cache.stencilFunc, D3DRS_STENCILFUNC, func);
    SetCachedState(m_cache.stencilRef, D3DRS_STENCILREF, reference);
}

// The arguments run pass, depth fail, stencil fail, which is not the order in which they are sent;
// all three are DWORDs, so the compiler will not notice a mix-up.
void CDXRenderState::SetStencilOp(DWORD pass, DWORD zFail, DWORD fail)
{
    SetCachedState(m_cache.stencilPass, D3DRS_STENCILPASS, pass);
    SetCachedState(m_cache.stencilFail, D3DRS_STENCILFAIL, fail);
    SetCachedState(m_cache.stencilZFail, D3DRS_STENCILZFAIL, zFail);
}

void CDXRenderState::SetStencilMask(DWORD mask, DWORD writeMask)
{
    SetCachedState(m_cache.stencilMask, D3DRS_STENCILMASK, mask);
    SetCachedState(m_cache.stencilWriteMask, D3DRS_STENCILWRITEMASK, writeMask);
}

void CDXRenderState::SetAmbient(D3DCOLOR colour)
{
    if (m_cache.ambient == colour) return;
    // The cache has to be updated first, as UpdateAmbientConstant reads the colour from there.
    SetCachedState(m_cache.ambient, D3DRS_AMBIENT, colour);
    UpdateAmbientConstant();
}

int CDXRenderState::SetVertexBlendCount(DWORD weights)
{
    // The emulator blends what the card cannot: the count is its key.
    if (m_cache.mode == MODE_EMULATED && m_cache.emulator && weights >= m_caps.MaxVertexBlendMatrices &&
        !(m_cache.stateBits & STATE_SOFTWAREVERTEXPROCESSING)) {
        // The render state is not sent here, because the emulator's shader does the blending.
        m_cache.vertexBlend = weights;
        m_cache.emulator->SetVertexBlend(weights);
        return 1;
    }
    // A count of n weights blends n + 1 matrices, so it must stay below the limit: a card with 4
    // matrices takes 0 to 3 weights. Software processing is not held to this.
    if (!(m_cache.stateBits & STATE_SOFTWAREVERTEXPROCESSING) && weights >= m_caps.MaxVertexBlendMatrices) return 0;
    if (m_cache.vertexBlend == weights) return 1;
    m_cache.vertexBlend = weights;
    // An installed emulator is told even when it is not in use, so that its count agrees when the
    // mode changes.
    if (m_cache.emulator) m_cache.emulator->SetVertexBlend(weights);
    return m_pDevice && SUCCEEDED(m_pDevice->SetRenderState(D3DRS_VERTEXBLEND, weights)) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Stage and sampler states

void CDXRenderState::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value)
{
    // Both numbers index the cache array, so values outside it are dropped before they can touch
    // memory.
    if (stage >= kStages || static_cast<DWORD>(type) >= 32) return;
    DWORD& cached = m_cache.stage[stage][type];
    if (cached == value) return;
    cached = value;
    if (m_pDevice) m_pDevice->SetTextureStageState(stage, type, value);
}

void CDXRenderState::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value)
{
    if (sampler >= kStages || static_cast<DWORD>(type) >= 16) return;
    DWORD& cached = m_cache.sampler[sampler][type];
    if (cached == value) return;
    cached = value;
    if (m_pDevice) m_pDevice->SetSamplerState(sampler, type, value);
}

void CDXRenderState::SetTextureFilter(DWORD stage, DWORD minFilter, DWORD magFilter)
{
    SetSamplerState(stage, D3DSAMP_MINFILTER, minFilter);
    SetSamplerState(stage, D3DSAMP_MAGFILTER, magFilter);
}

void CDXRenderState::SetTextureAddress(DWORD stage, DWORD u, DWORD v)
{
    SetSamplerState(stage, D3DSAMP_ADDRESSU, u);
    SetSamplerState(stage, D3DSAMP_ADDRESSV, v);
}

void CDXRenderState::SetColorStage(DWORD stage, DWORD op, DWORD arg1, DWORD arg2)
{
    SetTextureStageState(stage, D3DTSS_COLOROP, op);
    SetTextureStageState(stage, D3DTSS_COLORARG1, arg1);
    SetTextureStageState(stage, D3DTSS_COLORARG2, arg2);
}

void CDXRenderState::SetAlphaStage(DWORD stage, DWORD op, DWORD arg1, DWORD arg2)
{
    SetTextureStageState(stage, D3DTSS_ALPHAOP, op);
    SetTextureStageState(stage, D3DTSS_ALPHAARG1, arg1);
    SetTextureStageState(stage, D3DTSS_ALPHAARG2, arg2);
}

void CDXRenderState::SetStage(DWORD stage, DWORD colorOp, DWORD colorArg1, DWORD colorArg2, DWORD alphaOp,
                              DWORD alphaArg1, DWORD alphaArg2)
{
    SetColorStage(stage, colorOp, colorArg1, colorArg2);
    SetAlphaStage(stage, alphaOp, alphaArg1, alphaArg2);
}

void CDXRenderState::SetTexCoordIndex(DWORD stage, DWORD index)
{
    SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, index);
}

// The flags are cached, but the matrix is sent on every call without comparing.
void CDXRenderState::SetTextureTransform(DWORD stage, DWORD flags, const D3DMATRIX& matrix)
{
    if (stage >= kStages) return;
    SetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, flags);
    if (m_pDevice) m_pDevice->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + stage), &matrix);
    m_textureMatrices[stage] = matrix;
}

// Only the flags are cleared; the matrix stays stored and on the device, unused.
void CDXRenderState::DisableTextureTransform(DWORD stage)
{
    SetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, 0);
}

// Texture bindings are not cached: each call goes to the device, and ApplyAll does not repeat
// them.
HRESULT CDXRenderState::SetDeviceTexture(DWORD stage, IDirect3DBaseTexture9* texture)
{
    return m_pDevice ? m_pDevice->SetTexture(stage, texture) : D3DERR_INVALIDCALL;
}

BOOL CDXRenderState::SupportsTextureAddress(DWORD u, DWORD v) const
{
    // Indexed by address mode, from wrap (1) to mirror-once (5). Entry 0 is no mode and gives "not
    // supported"; the gap at 0x10 is the capability for independent u and v.
    static const DWORD kBits[6] = {0, 0x1, 0x2, 0x4, 0x8, 0x20};
    const DWORD ub = u < 6 ? kBits[u] : 0;
    const DWORD vb = v < 6 ? kBits[v] : 0;
    const DWORD caps = m_caps.TextureAddressCaps;
    if (u == v) return ub != 0 && (caps & ub) == ub;
    // Different modes on u and v need both capabilities and the independent one: wrap with clamp
    // needs 0x1 + 0x4 + 0x10 = 0x15.
    const DWORD need = ub | vb | D3DPTADDRESSCAPS_INDEPENDENTUV;
    return ub != 0 && vb != 0 && (caps & need) == need;
}

// ---------------------------------------------------------------------------
// Texture-stage records

DWORD CDXRenderState::MaxStages() const { return std::min<DWORD>(m_caps.MaxTextureBlendStages, kStages); }

// Leaves the stage without a texture, reading its own coordinate set untransformed. Its operations
// are not changed.
void CDXRenderState::ClearStage(DWORD stage)
{
    SetDeviceTexture(stage, nullptr);
    SetTexCoordIndex(stage, stage);
    DisableTextureTransform(stage);
}

void CDXRenderState::SetActiveStageCount(DWORD count)
{
    if (count > static_cast<DWORD>(kStageRecords)) count = kStageRecords;
    if (count == m_nActiveStages) return;
    // Clears the stages that drop out. With first stage 1, going from 3 records to 1 clears stages
    // 2 and 3; when the count grows, the loop does not run.
    for (DWORD s = m_nFirstStage + count; s < m_nFirstStage + m_nActiveStages; ++s) ClearStage(s);
    m_nActiveStages = count;
    // The device stops at the first disabled stage, so this ends the chain right after the last
    // record. New records take effect when ApplyStageRecords is called.
    if (m_nFirstStage + count < MaxStages())
        SetTextureStageState(m_nFirstStage + count, D3DTSS_COLOROP, D3DTOP_DISABLE);
}

// Moves the whole block of records to another starting stage, or returns 0 with nothing changed
// when it would not fit below the stage limit.
int CDXRenderState::SetFirstStage(DWORD start)
{
    if (start == m_nFirstStage) return 1;
    if (start + m_nActiveStages > MaxStages()) return 0;
    // The range covers both the old and the new place of the block. Moving 2 records from stage 1
    // to stage 3 clears stages 1 to 4, so nothing stale is left behind.
    const DWORD from = start > m_nFirstStage ? m_nFirstStage : start;
    const DWORD to = start > m_nFirstStage ? start + m_nActiveStages : m_nFirstStage + m_nActiveStages;
    for (DWORD s = from; s < to; ++s) ClearStage(s);
    const DWORD end = start + m_nActiveStages;
    if (end < MaxStages()) {
        SetTextureStageState(end, D3DTSS_COLOROP, D3DTOP_DISABLE);
        ClearStage(end);
    }
    // Must be set before the records are applied, as ApplyStageRecords counts from it.
    m_nFirstStage = start;
    ApplyStageRecords();
    return 1;
}

int CDXRenderState::ApplyStageRecord(const CDXTextureStage& r, DWORD stage)
{
    SetColorStage(stage, r.colorOp, r.colorArg1, r.colorArg2);
    // The device ignores everything from a disabled stage on, so the rest is not sent, and the 0
    // makes ApplyStageRecords stop.
    if (r.colorOp == D3DTOP_DISABLE) return 0;
    SetAlphaStage(stage, r.alphaOp, r.alphaArg1, r.alphaArg2);
    if (!r.UsesTexture()) {
        // Unbinds whatever an earlier user of the stage left there.
        SetDeviceTexture(stage, nullptr);
        return 1;
    }
    SetTextureFilter(stage, r.minFilter, r.magFilter);
    SetSamplerState(stage, D3DSAMP_MIPFILTER, r.mipFilter);
    SetTextureAddress(stage, r.addressU, r.addressV);
    // Only the low word is replaced; the high word, which selects generated coordinates, is kept.
    // At stage 2, 0x0002FFFE becomes 0x00020002.
    const DWORD index =
        (r.texCoordIndex & 0xFFFF) == 0xFFFE ? ((r.texCoordIndex & 0xFFFF0000) | stage) : r.texCoordIndex;
    SetTexCoordIndex(stage, index);
    if (r.transformFlags)
        SetTextureTransform(stage, r.transformFlags, r.matrix);
    else
        DisableTextureTransform(stage);
    SetDeviceTexture(stage, r.texture);
    return 1;
}

int CDXRenderState::ApplyStageRecords()
{
    for (DWORD i = 0; i < m_nActiveStages; ++i)
        if (!ApplyStageRecord(m_stages[i], m_nFirstStage + i)) return 0;
    return 1;
}

DWORD CDXRenderState::GetFreeStageCount() const
{
    const DWORD max = MaxStages();
    // The values are unsigned, so without the test more records than stages would wrap to a huge
    // count.
    return max > m_nActiveStages ? max - m_nActiveStages : 0;
}

DWORD CDXRenderState::GetFreeTextureCount() const
{
    DWORD used = 0;
    for (DWORD i = 0; i < m_nActiveStages; ++i)
        if (m_stages[i].UsesTexture()) ++used;
    return m_caps.MaxSimultaneousTextures > used ? m_caps.MaxSimultaneousTextures - used : 0;
}

void CDXRenderState::ResetTextureStages()
{
    // Stage 0 gets the default setup below, so the records start at stage 1.
    m_nFirstStage = 1;
    SetTexCoordIndex(0, 0);
    SetDefaultStage(0);
    SetTextureFilter(0, D3DTEXF_LINEAR, D3DTEXF_LINEAR);
    SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    SetTextureAddress(0, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP);
}

void CDXRenderState::ReleaseStageTextures()
{
    for (CDXTextureStage& s : m_stages) s.ReleaseTexture();
}

// ---------------------------------------------------------------------------
// Vertex processing and drawing

void CDXRenderState::SetFVF(DWORD fvf)
{
    // While the emulator is active a new vertex format does not end its mode; in the other modes
    // SetFVF switches to fixed function.
    if (m_cache.emulator && m_cache.mode == MODE_EMULATED) {
        SetEmulatedFVF(fvf);
        return;
    }
    if (m_cache.mode == MODE_SHADER && m_cache.vertexShader) {
        // The device keeps using a bound vertex shader until it is unbound, so it has to go before
        // fixed-function drawing.
        m_cache.vertexShader = nullptr;
        if (m_pDevice) m_pDevice->SetVertexShader(nullptr);
    }
    m_cache.mode = MODE_FIXED;
    if (m_cache.fvf == fvf) return;
    m_cache.fvf = fvf;
    if (m_pDevice) m_pDevice->SetFVF(fvf);
}

void CDXRenderState::SetEmulatedFVF(DWORD fvf)
{
    m_cache.fvf = fvf;
    if (m_pDevice) m_pDevice->SetFVF(fvf);
}

void CDXRenderState::SetVertexShader(IDirect3DVertexShader9* shader)
{
    // A shader bound while another mode was active has to reach the device.
    if (shader != m_cache.vertexShader || m_cache.mode != MODE_SHADER) {
        m_cache.vertexShader = shader;
        if (m_pDevice) m_pDevice->SetVertexShader(shader);
    }
    // Binding null is the way back from a shader to fixed function.
    m_cache.mode = shader ? MODE_SHADER : MODE_FIXED;
}

void CDXRenderState::SetPixelShader(IDirect3DPixelShader9* shader)
{
    if (shader == m_cache.pixelShader) return;
    m_cache.pixelShader = shader;
    if (m_pDevice) m_pDevice->SetPixelShader(shader);
}

void CDXRenderState::SetMode(DWORD mode)
{
    if (mode == m_cache.mode) return;
    // Without an emulator the request is ignored, since the branch below uses its shader.
    if (mode == MODE_EMULATED && !m_cache.emulator) return;
    if (m_pDevice) {
        if (mode == MODE_FIXED) {
            m_pDevice->SetVertexShader(nullptr);
            if (m_cache.fvf != kUnset) m_pDevice->SetFVF(m_cache.fvf);
            // In emulated mode SetWorldMatrix writes only constant rows, so the device's own world
            // matrices may be out of date and are sent again.
            for (int n = 0; n < 4; ++n) m_pDevice->SetTransform(D3DTS_WORLDMATRIX(n), &m_world[n]);
        } else if (mode == MODE_SHADER) {
            if (m_cache.vertexShader) m_pDevice->SetVertexShader(m_cache.vertexShader);
            // Index remapping and texture matrices belong to fixed-function processing, so each
            // stage is set to read its own coordinate set unchanged.
            for (DWORD s = 0; s < kStages; ++s) {
                SetTexCoordIndex(s, s);
                DisableTextureTransform(s);
            }
        } else {
            // Set ahead of the common assignment below because UploadConstants sends nothing
            // unless the mode is already MODE_EMULATED.
            m_cache.mode = mode;
            // Outside emulated mode the rows were changed without being sent, so the whole table
            // goes now.
            UploadConstants(0, 32);
            if (IDirect3DVertexShader9* shader = m_cache.emulator->GetCurrentShader())
                m_pDevice->SetVertexShader(shader);
        }
    }
    m_cache.mode = mode;
    // Table fog is allowed in fixed-function mode alone, so the choice has to be made again after
    // the mode is set.
    if (m_cache.fogType != FOG_NONE) ChooseFogMode();
}

BOOL CDXRenderState::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT stride)
{
    return m_pDevice && SUCCEEDED(m_pDevice->SetStreamSource(stream, buffer, 0, stride));
}

int CDXRenderState::DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT count)
{
    if (m_cache.mode == MODE_EMULATED && m_cache.emulator) return DrawPrimitiveEmulated(type, start, count);
    return m_pDevice && SUCCEEDED(m_pDevice->DrawPrimitive(type, start, count)) ? 1 : 0;
}

int CDXRenderState::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT minIndex, UINT vertexCount,
                                         UINT startIndex, UINT count)
{
    if (m_cache.mode == MODE_EMULATED && m_cache.emulator)
        return DrawIndexedPrimitiveEmulated(type, baseVertex, minIndex, vertexCount, startIndex, count);
    return m_pDevice && SUCCEEDED(
                            m_pDevice->DrawIndexedPrimitive(type, baseVertex, minIndex, vertexCount, startIndex, count))
               ? 1
               : 0;
}

int CDXRenderState::DrawPrimitiveEmulated(D3DPRIMITIVETYPE type, UINT start, UINT count)
{
    if (!m_pDevice || !m_cache.emulator) return 0;
    // The cast is valid only when this object is the base part of a C3DDevice, so the emulator
    // must not be used with a bare CDXRenderState.
    auto* device = static_cast<C3DDevice*>(this);
    m_cache.emulator->Prepare(device);
    const bool ok = SUCCEEDED(m_pDevice->DrawPrimitive(type, start, count));
    // Finish runs even when the draw failed, so that each Prepare has its counterpart.
    m_cache.emulator->Finish(device);
    return ok ? 1 : 0;
}

int CDXRenderState::DrawIndexedPrimitiveEmulated(D3DPRIMITIVETYPE type, INT baseVertex, UINT minIndex, UINT vertexCount,
                                                 UINT startIndex, UINT count)
{
    if (!m_pDevice || !m_cache.emulator) return 0;
    auto* device = static_cast<C3DDevice*>(this);
    m_cache.emulator->Prepare(device);
    const bool ok =
        SUCCEEDED(m_pDevice->DrawIndexedPrimitive(type, baseVertex, minIndex, vertexCount, startIndex, count));
    m_cache.emulator->Finish(device);
    return ok ? 1 : 0;
}

void CDXRenderState::SetEmulator(CDXVertexShaderEmulator* emulator)
{
    if (emulator && emulator != m_cache.emulator) {
        // Taken before the cache changes, as the rows below are rebuilt only for the first
        // emulator.
        const bool first = m_cache.emulator == nullptr;
        emulator->Sync(static_cast<C3DDevice*>(this));
        if (first) {
            // These rows are only stored at this point; SetMode uploads them with the rest of the
            // table when it enters emulated mode.
            D3DXMatrixMultiply(&m_viewProjection, &m_view, &m_sentProjection);
            CopyMatrix(&m_constants[1], m_viewProjection);
            UpdateAmbientConstant();
        }
    }
    // Has to come before SetMode, which refuses emulated mode while the cache holds no emulator.
    // Passing null leads back to fixed function.
    m_cache.emulator = emulator;
    SetMode(emulator ? MODE_EMULATED : MODE_FIXED);
}

void CDXRenderState::SetViewport(DWORD x, DWORD y, DWORD width, DWORD height)
{
    m_viewport = D3DVIEWPORT9{x, y, width, height, 0.0f, 1.0f};
    if (m_pDevice) m_pDevice->SetViewport(&m_viewport);
}

void CDXRenderState::SetFullViewport() { SetViewport(0, 0, m_pp.BackBufferWidth, m_pp.BackBufferHeight); }

// ---------------------------------------------------------------------------
// Whole-state operations

void CDXRenderState::SetDefaultRenderStates()
{
    SetLighting(TRUE);
    // The defaults go through the ordinary setters, so settings that are locked keep their present
    // values.
    SetAlphaBlendEnable(TRUE);
    SetBlendOp(D3DBLENDOP_ADD);
    SetBlendFunc(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    SetAlphaTestEnable(FALSE);
    SetZEnable(TRUE);
    SetZWriteEnable(TRUE);
    SetColorWrite(TRUE, TRUE);
    SetZFunc(D3DCMP_LESSEQUAL);
    SetShadeMode(D3DSHADE_GOURAUD);
    SetCullMode(D3DCULL_NONE);
    const D3DFORMAT f = m_pp.BackBufferFormat;
    // Dithering hides the colour steps of 16-bit back buffers; deeper formats do without it.
    SetDitherEnable(f == D3DFMT_R5G6B5 || f == D3DFMT_X1R5G5B5 || f == D3DFMT_A1R5G5B5);
    SetMultiSampleAntiAlias(TRUE);
    ResetMaterial();
    ResetTextureStages();
}

void CDXRenderState::SendFogSetup()
{
    if (!m_pDevice) return;
    ChooseFogMode();
    const float start = m_cache.fogStart, end = m_cache.fogEnd;
    switch (m_cache.fogType) {
    // The density is chosen so that fog is nearly full at the end distance: e^-3 is about 0.05,
    // leaving 5% of the object's colour. For the squared form, 1.73 * 1.73 is about 3 and gives
    // the same. The end distance must not be 0.
    case FOG_EXP: m_pDevice->SetRenderState(D3DRS_FOGDENSITY, FloatBits(3.0f / end)); break;
    case FOG_EXP2: m_pDevice->SetRenderState(D3DRS_FOGDENSITY, FloatBits(1.73f / end)); break;
    case FOG_LINEAR:
        m_pDevice->SetRenderState(D3DRS_FOGSTART, FloatBits(start));
        m_pDevice->SetRenderState(D3DRS_FOGEND, FloatBits(end));
        break;
    default: return;
    }
    m_pDevice->SetRenderState(D3DRS_FOGCOLOR, m_cache.fogColor);
}

// Sends the cached values without comparing, for a device whose state no longer matches the cache.
// Transforms, the material and bound textures are not included, and the depth bias and viewport
// return to their defaults.
void CDXRenderState::ApplyAll()
{
    IDirect3DDevice9* d = m_pDevice;
    if (!d) return;
    const SCache& c = m_cache;
    auto bit = [&c](DWORD b) -> DWORD { return (c.stateBits & b) ? TRUE : FALSE; };
    // Values never set are skipped, which leaves the device's own default in place.
    auto ifSet = [d](D3DRENDERSTATETYPE state, DWORD value) {
        if (value != kUnset) d->SetRenderState(state, value);
    };
    d->SetRenderState(D3DRS_LIGHTING, bit(STATE_LIGHTING));
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, bit(STATE_ALPHABLENDENABLE));
    d->SetRenderState(D3DRS_ALPHATESTENABLE, bit(STATE_ALPHATESTENABLE));
    ifSet(D3DRS_ALPHAFUNC, c.alphaFunc);
    d->SetRenderState(D3DRS_ALPHAREF, c.alphaRef);
    d->SetRenderState(D3DRS_ZENABLE, bit(STATE_ZENABLE));
    d->SetRenderState(D3DRS_ZWRITEENABLE, bit(STATE_ZWRITEENABLE));
    d->SetRenderState(D3DRS_STENCILENABLE, bit(STATE_STENCILENABLE));
    d->SetRenderState(D3DRS_STENCILREF, c.stencilRef);
    d->SetRenderState(D3DRS_STENCILMASK, c.stencilMask);
    d->SetRenderState(D3DRS_STENCILWRITEMASK, c.stencilWriteMask);
    if (c.fogType != FOG_NONE) SendFogSetup();
    d->SetRenderState(D3DRS_FOGENABLE, bit(STATE_FOGENABLE));
    d->SetRenderState(D3DRS_NORMALIZENORMALS, bit(STATE_NORMALIZENORMALS));
    d->SetRenderState(D3DRS_SPECULARENABLE, bit(STATE_SPECULARENABLE));
    if (GetCurrentSettings().behaviorFlags & D3DCREATE_MIXED_VERTEXPROCESSING)
        d->SetSoftwareVertexProcessing(bit(STATE_SOFTWAREVERTEXPROCESSING));
    SendColorWrite();
    d->SetRenderState(D3DRS_DITHERENABLE, bit(STATE_DITHERENABLE));
    d->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, bit(STATE_MULTISAMPLEANTIALIAS));
    d->SetRenderState(D3DRS_AMBIENT, c.ambient);
    d->SetRenderState(D3DRS_TEXTUREFACTOR, c.textureFactor);
    ifSet(D3DRS_BLENDOP, c.blendOp);
    ifSet(D3DRS_SRCBLEND, c.srcBlend);
    ifSet(D3DRS_DESTBLEND, c.destBlend);
    ifSet(D3DRS_ZFUNC, c.zFunc);
    ifSet(D3DRS_STENCILFUNC, c.stencilFunc);
    ifSet(D3DRS_STENCILPASS, c.stencilPass);
    ifSet(D3DRS_STENCILZFAIL, c.stencilZFail);
    ifSet(D3DRS_STENCILFAIL, c.stencilFail);
    ifSet(D3DRS_SHADEMODE, c.shadeMode);
    ifSet(D3DRS_CULLMODE, c.cullMode);
    ifSet(D3DRS_FILLMODE, c.fillMode);
    ifSet(D3DRS_DIFFUSEMATERIALSOURCE, c.diffuseSource);
    ifSet(D3DRS_SPECULARMATERIALSOURCE, c.specularSource);
    ifSet(D3DRS_AMBIENTMATERIALSOURCE, c.ambientSource);
    ifSet(D3DRS_EMISSIVEMATERIALSOURCE, c.emissiveSource);
    if (c.mode == MODE_SHADER)
        d->SetVertexShader(c.vertexShader);
    else
        d->SetVertexShader(nullptr);
    if (c.mode == MODE_EMULATED) UploadConstants(0, 32);
    if (c.fvf != kUnset) d->SetFVF(c.fvf);
    if (c.pixelShader) d->SetPixelShader(c.pixelShader);
    // MaxStages is held to kStages, so the loops stay inside the cached arrays even when the card
    // reports more.
    const DWORD stages = MaxStages();
    for (DWORD s = 0; s < stages; ++s) {
        for (DWORD t = 0; t < 32; ++t)
            if (c.stage[s][t] != 0xFFFFFFFFu)
                d->SetTextureStageState(s, static_cast<D3DTEXTURESTAGESTATETYPE>(t), c.stage[s][t]);
        for (DWORD t = 0; t < 16; ++t)
            if (c.sampler[s][t] != 0xFFFFFFFFu)
                d->SetSamplerState(s, static_cast<D3DSAMPLERSTATETYPE>(t), c.sampler[s][t]);
    }
    SetLights(m_lights);
    // Cache and device are both set to 0, so the next SetDepthBias with a nonzero value is not
    // dropped as a repeat.
    m_cache.depthBias = 0;
    if (m_caps.RasterCaps & D3DPRASTERCAPS_DEPTHBIAS) d->SetRenderState(D3DRS_DEPTHBIAS, 0);
    SetFullViewport();
}

// ---------------------------------------------------------------------------
// Transforms

void CDXRenderState::UploadConstants(int first, int count)
{
    // Counts are in rows of four floats. In the other modes the call does nothing, but the rows
    // keep their values for a later SetMode.
    if (m_cache.mode == MODE_EMULATED && m_pDevice)
        m_pDevice->SetVertexShaderConstantF(static_cast<UINT>(first), m_constants[first], static_cast<UINT>(count));
}

void CDXRenderState::UpdateMirror()
{
    const D3DXMATRIX& v = m_view;
    // The cross product of the first two rows, multiplied with the third below, is the determinant
    // of the 3x3 part; its sign tells the handedness. An identity view gives 1 and counts as
    // mirrored, while the same view through SetCameraView has _33 = -1, gives -1 and does not.
    const float cx = v._12 * v._23 - v._13 * v._22;
    const float cy = v._13 * v._21 - v._11 * v._23;
    const float cz = v._11 * v._22 - v._12 * v._21;
    const BOOL mirror = (cx * v._31 + cy * v._32 + cz * v._33) > 0.0f;
    if (mirror == m_bMirror) return;
    m_bMirror = mirror;
    // Without culling there is no winding to swap, so nothing needs sending.
    if (m_cache.cullMode != D3DCULL_NONE) SendCullMode();
}

void CDXRenderState::UpdateViewProjection()
{
    // Uses the projection as sent, with any depth bias, so that emulated vertices get the same
    // depth as the device's own transform would give.
    D3DXMatrixMultiply(&m_viewProjection, &m_view, &m_sentProjection);
    CopyMatrix(&m_constants[1], m_viewProjection);
    UploadConstants(1, 4);
}

// Takes a view whose z axis points the other way and negates the third column to turn it round.
// The caller's matrix is not changed.
void CDXRenderState::SetCameraView(const D3DXMATRIX& view)
{
    m_view = view;
    m_view._13 = -m_view._13;
    m_view._23 = -m_view._23;
    m_view._33 = -m_view._33;
    m_view._43 = -m_view._43;
    if (m_pDevice) m_pDevice->SetTransform(D3DTS_VIEW, &m_view);
    // Has to follow the negation, which flips the sign of the determinant tested there.
    UpdateMirror();
    CopyMatrix(&m_constants[5], m_view);
    UploadConstants(5, 4);
    UpdateViewProjection();
}

// Takes the matrix as it is, without the z flip of SetCameraView, so the two are not
// interchangeable.
void CDXRenderState::SetViewMatrix(const D3DXMATRIX& view)
{
    m_view = view;
    UpdateMirror();
    if (m_pDevice) m_pDevice->SetTransform(D3DTS_VIEW, &m_view);
    CopyMatrix(&m_constants[5], m_view);
    UploadConstants(5, 4);
    UpdateViewProjection();
}

void CDXRenderState::SetProjectionMatrix(const D3DXMATRIX& projection)
{
    // The projection is kept without bias, so a later bias starts from the original instead of
    // piling up.
    m_projection = projection;
    // The bias goes into the matrix only when the card has no depth-bias state; doing both would
    // apply it twice.
    const bool adjust = m_cache.depthBias != 0 && !(m_caps.RasterCaps & D3DPRASTERCAPS_DEPTHBIAS);
    m_sentProjection = adjust ? BiasedProjection(projection, m_cache.depthBias, m_fDepthEpsilon) : projection;
    if (m_pDevice) m_pDevice->SetTransform(D3DTS_PROJECTION, &m_sentProjection);
    UpdateViewProjection();
}

void CDXRenderState::SetDepthBias(DWORD bias)
{
    if (bias == m_cache.depthBias) return;
    m_cache.depthBias = bias;
    if (!m_pDevice) return;
    if (m_caps.RasterCaps & D3DPRASTERCAPS_DEPTHBIAS) {
        // The state takes a float's bits. Negative values pull towards the viewer: a bias of 2
        // gives -16 times epsilon, the same offset that BiasedProjection produces.
        m_pDevice->SetRenderState(D3DRS_DEPTHBIAS, FloatBits(static_cast<float>(bias) * m_fDepthEpsilon * -8.0f));
    } else {
        m_sentProjection = BiasedProjection(m_projection, bias, m_fDepthEpsilon);
        m_pDevice->SetTransform(D3DTS_PROJECTION, &m_sentProjection);
    }
}

// World matrix n fills rows 9 + 4n onwards, so n = 2 takes rows 17 to 20. Any n outside 0 to 3 is
// ignored, as it would overwrite other rows.
void CDXRenderState::SetWorldMatrix(const D3DXMATRIX& world, int n)
{
    if (n < 0 || n > 3) return;
    m_world[n] = world;
    CopyMatrix(&m_constants[9 + 4 * n], world);
    // In emulated mode the device's own transform is left alone; SetMode sends it on return to
    // fixed function.
    if (m_cache.mode == MODE_EMULATED)
        UploadConstants(9 + 4 * n, 4);
    else if (m_pDevice)
        m_pDevice->SetTransform(D3DTS_WORLDMATRIX(n), &world);
}

void CDXRenderState::SetEyePosition(float x, float y, float z, float w)
{
    SetRow(m_constants[25], x, y, z, w);
    UploadConstants(25, 1);
}

void CDXRenderState::BuildCameraProjection(D3DXMATRIX* out, float projectionScale, float aspect, float nearZ,
                                           float farZ) const
{
    // Both sizes are measured on the near plane, so the field of view does not depend on nearZ.
    // With scale 1, nearZ 1, aspect 1 and an 800x600 viewport, the height is 1 and the width
    // 1.333. The viewport height must not be 0.
    const float h = projectionScale * nearZ;
    const float w = h * aspect * static_cast<float>(m_viewport.Width) / static_cast<float>(m_viewport.Height);
    D3DXMatrixPerspectiveLH(out, w, h, nearZ, farZ);
}

// Same sizes as BuildCameraProjection, but for views that look along negative z.
void CDXRenderState::BuildCameraProjectionRH(D3DXMATRIX* out, float projectionScale, float aspect, float nearZ,
                                             float farZ) const
{
    const float h = projectionScale * nearZ;
    const float w = h * aspect * static_cast<float>(m_viewport.Width) / static_cast<float>(m_viewport.Height);
    D3DXMatrixPerspectiveRH(out, w, h, nearZ, farZ);
}

// ---------------------------------------------------------------------------
// Fog and material

void CDXRenderState::SetFog(DWORD type, float start, float end, D3DCOLOR colour)
{
    // The values are stored first because SendFogSetup and ChooseFogMode read them from the cache.
    m_cache.fogType = type;
    m_cache.fogStart = start;
    m_cache.fogEnd = end;
    m_cache.fogColor = colour;
    // log2(e) turns powers of e into powers of 2: e^-x equals 2^-(1.4427 * x). The row can then be
    // used with a base-2 exponent.
    constexpr float kLog2e = 1.44269504f;
    float* c26 = m_constants[26];
    switch (type) {
    case FOG_EXP: {
        const float density = 3.0f / end;
        c26[0] = -(kLog2e * density);
        break;
    }
    case FOG_EXP2: {
        const float density = 1.73f / end;
        // The density is squared here, so the exponent is this value times the squared distance.
        c26[0] = -(kLog2e * density * density);
        break;
    }
    case FOG_LINEAR:
        // The fog factor is distance * c26[0] + c26[1]. From 10 to 50 these are -0.025 and 1.25,
        // which gives 1 at distance 10 and 0 at 50. Start and end must differ.
        c26[0] = -1.0f / (end - start);
        c26[1] = end / (end - start);
        break;
    default:
        ChooseFogMode();
        // Written directly, as are the lines that switch fog on below, so the device is told even
        // when the cached bit already agrees.
        m_cache.stateBits &= ~STATE_FOGENABLE;
        if (m_pDevice) m_pDevice->SetRenderState(D3DRS_FOGENABLE, FALSE);
        return;
    }
    SendFogSetup();
    UploadConstants(26, 1);
    m_cache.stateBits |= STATE_FOGENABLE;
    if (m_pDevice) m_pDevice->SetRenderState(D3DRS_FOGENABLE, TRUE);
}

void CDXRenderState::SetMaterial(const D3DMATERIAL9& material)
{
    if (m_pDevice) m_pDevice->SetMaterial(&material);
    SetRow(m_constants[28], material.Diffuse);
    SetRow(m_constants[29], material.Ambient);
    SetRow(m_constants[30], material.Specular);
    SetRow(m_constants[31], material.Emissive);
    // The power shares row 26 with the fog values, so that row is uploaded again along with the
    // material's own.
    m_constants[26][3] = material.Power;
    // A power of 0 means no highlight, so the specular pass is switched off with it.
    SetSpecularEnable(material.Power != 0.0f);
    UploadConstants(26, 1);
    UploadConstants(28, 4);
}

// Diffuse and ambient come from the vertex colour, specular and emissive from the material. The
// fields not set here are 0, so SetMaterial also turns specular off.
void CDXRenderState::ResetMaterial()
{
    SetAmbientMaterialSource(D3DMCS_COLOR1);
    SetDiffuseMaterialSource(D3DMCS_COLOR1);
    SetSpecularMaterialSource(D3DMCS_MATERIAL);
    SetEmissiveMaterialSource(D3DMCS_MATERIAL);
    D3DMATERIAL9 material{};
    material.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    SetMaterial(material);
}

// ---------------------------------------------------------------------------
// Lights

HRESULT CDXRenderState::SendLight(int index, const D3DLIGHT9& record)
{
    const HRESULT hr = m_pDevice ? m_pDevice->SetLight(static_cast<DWORD>(index), &record) : D3DERR_INVALIDCALL;
    // Only a successful call leaves a light in the slot, so a failed one must not change the
    // record of lights.
    if (SUCCEEDED(hr)) NoteDeviceLight(index);
    return hr;
}

HRESULT CDXRenderState::SendLightEnable(int index, BOOL on)
{
    // Enabling or disabling a slot never set makes the device a light there.
    const HRESULT hr = m_pDevice ? m_pDevice->LightEnable(static_cast<DWORD>(index), on) : D3DERR_INVALIDCALL;
    if (SUCCEEDED(hr)) NoteDeviceLight(index);
    return hr;
}

// Tracks which slots hold a light on the device. The set number rises with each newly used slot,
// and the state stack compares it to reject blocks made when fewer lights existed. A change of
// device starts the record again. The index must lie in 0 to 31 for the shift.
void CDXRenderState::NoteDeviceLight(int index)
{
    if (m_pLightsDevice != m_pDevice) {
        m_pLightsDevice = m_pDevice;
        ForgetDeviceLights();
    }
    const DWORD bit = 1u << index;
    if (m_dwDeviceLights & bit) return;
    m_dwDeviceLights |= bit;
    ++m_dwDeviceLightSet;
}

void CDXRenderState::ForgetDeviceLights()
{
    m_dwDeviceLights = 0;
    // The number goes up rather than back to 0, so blocks stamped earlier cannot match by chance.
    ++m_dwDeviceLightSet;
}

// Adds the global ambient colour and the ambient part of each enabled light, so the emulator needs
// one row for all of it. The sum is not clamped. A D3DCOLOR holds alpha in the top byte, then red,
// green and blue: 0xFF804000 gives red 128 / 255.
void CDXRenderState::UpdateAmbientConstant()
{
    const D3DCOLOR a = m_cache.ambient;
    float sum[4] = {static_cast<float>((a >> 16) & 0xFF) / 255.0f, static_cast<float>((a >> 8) & 0xFF) / 255.0f,
                    static_cast<float>(a & 0xFF) / 255.0f, static_cast<float>((a >> 24) & 0xFF) / 255.0f};
    for (int i = 0; i < 8; ++i) {
        if (!(m_lights.enableMask & (1u << i))) continue;
        const D3DCOLORVALUE& c = m_lights.lights[i].Ambient;
        sum[0] += c.r;
        sum[1] += c.g;
        sum[2] += c.b;
        sum[3] += c.a;
    }
    SetRow(m_constants[27], sum[0], sum[1], sum[2], sum[3]);
    UploadConstants(27, 1);
}

// Puts a light into a slot and enables it, or clears the slot when the light is null. A hemisphere
// light takes two neighbouring slots, so replacing or clearing one has to release the second as
// well.
int CDXRenderState::SetLight(int index, const CLight* light)
{
    if (index < 0 || index >= 8) return 0;
    D3DLIGHT9& record = m_lights.lights[index];
    // Read before BuildLightRecord overwrites the record, since the old type decides whether the
    // next slot must be freed.
    const bool wasHemisphere = record.Type == static_cast<D3DLIGHTTYPE>(LIGHT_HEMISPHERE);
    if (!light) {
        if (wasHemisphere && index + 1 < 8) {
            m_lights.enableMask &= ~(1u << (index + 1));
            SendLightEnable(index + 1, FALSE);
        }
        // With type 0 the slot no longer counts as a hemisphere, so EnableLight touches this slot
        // only; the second was switched off above.
        record.Type = static_cast<D3DLIGHTTYPE>(0);
        const int ok = EnableLight(index, FALSE);
        UpdateAmbientConstant();
        return ok;
    }
    const DWORD type = light->GetType();
    if (type < 1 || type > LIGHT_HEMISPHERE) return 0;
    // A hemisphere light needs this slot and the next.
    if (type == LIGHT_HEMISPHERE && index + 1 >= 8) return 0;
    // A hemisphere light replaced by another kind gives up its second slot.
    if (wasHemisphere && type != LIGHT_HEMISPHERE && index + 1 < 8) {
        m_lights.enableMask &= ~(1u << (index + 1));
        SendLightEnable(index + 1, FALSE);
    }
    BuildLightRecord(*light, record);
    int ok;
    if (type == LIGHT_HEMISPHERE) {
        ok = SetHemisphereLight(index, record);
    } else {
        ok = SUCCEEDED(SendLight(index, record)) ? 1 : 0;
        // EnableLight stands first in the expression so that it runs even when sending the light
        // failed.
        ok = EnableLight(index, TRUE) && ok;
    }
    // EnableLight updates the row only when the enable mask changes; this call covers a new light
    // in a slot that was already on.
    UpdateAmbientConstant();
    return ok;
}

// Builds a hemisphere light from two opposite directional lights, the second with negative
// diffuse. With ambient 0.5 and diffuse 0.3, a white surface facing the light gets 0.8, one
// side-on 0.5 and one facing away 0.2.
int CDXRenderState::SetHemisphereLight(int index, const D3DLIGHT9& source)
{
    if (index < 0 || index + 1 >= 8) return 0;
    // The source may be the very record that is overwritten below, as it is when SetLight calls,
    // so it is copied first.
    const D3DLIGHT9 record = source;
    D3DLIGHT9 first = record;
    first.Type = D3DLIGHT_DIRECTIONAL;
    D3DLIGHT9 second = first;
    second.Diffuse.r = -second.Diffuse.r;
    second.Diffuse.g = -second.Diffuse.g;
    second.Diffuse.b = -second.Diffuse.b;
    // The ambient part belongs to the first light alone; otherwise it would count twice.
    second.Ambient = {0.0f, 0.0f, 0.0f, 0.0f};
    second.Direction = {-first.Direction.x, -first.Direction.y, -first.Direction.z};
    SendLight(index, first);
    SendLight(index + 1, second);
    m_lights.lights[index] = record;
    // The stored record keeps the hemisphere type, not the directional one sent, so that
    // EnableLight and SetLights recognise the pair later. It must be in place before EnableLight
    // runs below.
    m_lights.lights[index].Type = static_cast<D3DLIGHTTYPE>(LIGHT_HEMISPHERE);
    EnableLight(index, TRUE);
    return 1;
}

int CDXRenderState::EnableLight(int index, BOOL on)
{
    if (index < 0 || index >= 8) return 0;
    const bool hemisphere = m_lights.lights[index].Type == static_cast<D3DLIGHTTYPE>(LIGHT_HEMISPHERE);
    // A hemisphere light is switched as a pair, so its second slot follows the first.
    const int last = hemisphere && index + 1 < 8 ? index + 1 : index;
    bool ok = true, changed = false;
    for (int i = index; i <= last; ++i) {
        const DWORD bit = 1u << i;
        if (((m_lights.enableMask & bit) != 0) == (on != FALSE)) continue;
        m_lights.enableMask ^= bit;
        changed = true;
        // The send comes before "&& ok", so a failure in the first slot does not keep the second
        // from being sent.
        ok = SUCCEEDED(SendLightEnable(i, on)) && ok;
    }
    if (changed) UpdateAmbientConstant();
    return ok ? 1 : 0;
}

void CDXRenderState::SetLights(const SDXLightSet& set)
{
    for (int i = 0; i < 8; ++i) {
        const D3DLIGHT9& record = set.lights[i];
        const DWORD type = static_cast<DWORD>(record.Type);
        if (type == LIGHT_HEMISPHERE && i + 1 < 8) {
            SetHemisphereLight(i, record);
            // The slots are enabled explicitly because EnableLight, called inside
            // SetHemisphereLight, skips slots whose mask bit is already set, whatever the device
            // holds.
            SendLightEnable(i, TRUE);
            SendLightEnable(i + 1, TRUE);
            // The next slot belongs to this light; visiting it would disable or overwrite the
            // second half.
            ++i;
        } else if ((set.enableMask & (1u << i)) && type >= 1 && type <= 3) {
            SendLight(i, record);
            SendLightEnable(i, TRUE);
        } else {
            SendLightEnable(i, FALSE);
        }
    }
    // Copied last, as SetHemisphereLight changes m_lights while the loop runs; the ambient row is
    // then summed from the final set.
    m_lights = set;
    UpdateAmbientConstant();
}

void CDXRenderState::DisableLights()
{
    // The records keep their types and colours, so EnableLight can switch them on again. For a
    // hemisphere the first call clears both slots and the next finds nothing to do.
    for (int i = 0; i < 8; ++i) EnableLight(i, FALSE);
}

// Fills slots 0 to 2, replacing what was there, so the array must hold at least three lights.
int ApplyParallelLights(const CParallelLight* lights, CDXRenderState& state)
{
    int result = 0;
    for (int i = 0; i < 3; ++i) result = state.SetLight(i, &lights[i]);
    return result;
}
