/*
 * Supplies the fixed facts about Direct3D 9 device state: which state numbers are accepted, what
 * value each state starts with, and which render states belong to the pixel and vertex groups. The
 * functions hold no mutable state and do not call one another, so a caller that wants unknown
 * states rejected must ask the validity checks first, because the default functions answer 0 for
 * numbers they do not know. Values are plain DWORDs throughout, with float settings carried as
 * their bit patterns. The tables must stay in step: a render state added to the validity table
 * also needs a look at its default and its group.
 */
#include "d3d9/device_state.h"

#include <cstring>

namespace d3d9sim::internal {
namespace {

// Direct3D 9 passes float render states through DWORD parameters as raw bits, so the float is
// reinterpreted, not converted: 1.0f becomes 0x3F800000, while a cast would give 1.
DWORD FloatBits(float f)
{
    DWORD d;
    // Copying the bytes avoids the undefined behaviour of reading a float through a DWORD pointer.
    // Both types are four bytes wide, so d is fully written.
    std::memcpy(&d, &f, sizeof d);
    return d;
}

// The state numbers have gaps, for example between 9 and 14, so they are listed one by one and not
// tested as a range. The lookup scans the whole list, so the ascending order only helps the
// reader.
const DWORD kValidRenderStates[] = {
    7,   8,   9,   14,  15,  16,  19,  20,  22,  23,  24,  25,  26,  27,  28,  29,  34,  35,  36,  37,  38,
    48,  52,  53,  54,  55,  56,  57,  58,  59,  60,  128, 129, 130, 131, 132, 133, 134, 135, 136, 137, 139,
    140, 141, 142, 143, 145, 146, 147, 148, 151, 152, 154, 155, 156, 157, 158, 159, 160, 161, 162, 163, 165,
    166, 167, 168, 170, 171, 172, 173, 174, 175, 176, 178, 179, 180, 181, 182, 183, 184, 185, 186, 187, 188,
    189, 190, 191, 192, 193, 194, 195, 198, 199, 200, 201, 202, 203, 204, 205, 206, 207, 208, 209};

}  // namespace

// Packs the sparse sampler numbers into consecutive slots, so that per-sampler data can sit in one
// array of 21 entries. Callers must check for -1 before using the result as an index.
int SamplerSlot(DWORD sampler)
{
    // Pixel samplers 0 to 15 keep their number. DWORD is unsigned, so no lower bound is needed.
    if (sampler < 16) return static_cast<int>(sampler);
    // The displacement map sampler is 256 and the four vertex texture samplers follow it as 257 to
    // 260, so this range lands on slots 16 to 20; for example 258 gives 16 + 2 = 18.
    if (sampler >= D3DDMAPSAMPLER && sampler <= D3DVERTEXTEXTURESAMPLER3)
        return 16 + static_cast<int>(sampler - D3DDMAPSAMPLER);
    return -1;
}

bool IsValidRenderState(DWORD state)
{
    for (DWORD s : kValidRenderStates)
        if (s == state) return true;
    return false;
}

// Stage state numbers start at 1 and have gaps, so 0, 12 to 21, 25 and 29 to 31 are refused. Only
// the type is checked here, not the stage or the value.
bool IsValidStageState(DWORD type)
{
    return (type >= 1 && type <= 11) || type == 22 || type == 23 || type == 24 || type == 26 || type == 27 ||
           type == 28 || type == 32;
}

bool IsValidTransform(DWORD state)
{
    // Numbers 256 to 511 are the 256 world matrices, where D3DTS_WORLDMATRIX(n) is 256 + n.
    // D3DTS_WORLD is therefore 256 and the last accepted index is 255.
    return state == D3DTS_VIEW || state == D3DTS_PROJECTION || (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7) ||
           (state >= 256 && state < 512);
}

// Gives the value a render state has before anyone sets it. An unknown state is not reported as an
// error but gets 0, the same answer as a known state whose default is zero.
DWORD DefaultRenderState(DWORD state, bool hasDepthBuffer)
{
    switch (state) {
    // The one default that depends on the device: depth testing starts enabled only when there is
    // a depth buffer to test against.
    case D3DRS_ZENABLE: return hasDepthBuffer ? D3DZB_TRUE : D3DZB_FALSE;
    case D3DRS_FILLMODE: return D3DFILL_SOLID;
    case D3DRS_SHADEMODE: return D3DSHADE_GOURAUD;
    case D3DRS_ZWRITEENABLE:
    case D3DRS_LASTPIXEL: return TRUE;
    // With D3DBLEND_ZERO for the destination and an ADD blend operation, the blend equation gives
    // source * 1 + destination * 0, so turning on blending alone leaves the source colour
    // unchanged.
    case D3DRS_SRCBLEND: return D3DBLEND_ONE;
    case D3DRS_DESTBLEND: return D3DBLEND_ZERO;
    case D3DRS_CULLMODE: return D3DCULL_CCW;
    case D3DRS_ZFUNC: return D3DCMP_LESSEQUAL;
    case D3DRS_ALPHAFUNC: return D3DCMP_ALWAYS;
    case D3DRS_FOGSTART: return FloatBits(0.0f);
    case D3DRS_FOGEND:
    case D3DRS_FOGDENSITY: return FloatBits(1.0f);
    case D3DRS_STENCILFAIL:
    case D3DRS_STENCILZFAIL:
    case D3DRS_STENCILPASS:
    case D3DRS_CCW_STENCILFAIL:
    case D3DRS_CCW_STENCILZFAIL:
    case D3DRS_CCW_STENCILPASS: return D3DSTENCILOP_KEEP;
    case D3DRS_STENCILFUNC:
    case D3DRS_CCW_STENCILFUNC: return D3DCMP_ALWAYS;
    case D3DRS_STENCILMASK:
    case D3DRS_STENCILWRITEMASK:
    case D3DRS_TEXTUREFACTOR: return 0xFFFFFFFF;
    case D3DRS_CLIPPING:
    case D3DRS_LIGHTING:
    case D3DRS_COLORVERTEX:
    case D3DRS_LOCALVIEWER: return TRUE;
    case D3DRS_DIFFUSEMATERIALSOURCE: return D3DMCS_COLOR1;
    case D3DRS_SPECULARMATERIALSOURCE: return D3DMCS_COLOR2;
    case D3DRS_AMBIENTMATERIALSOURCE:
    case D3DRS_EMISSIVEMATERIALSOURCE: return D3DMCS_MATERIAL;
    case D3DRS_POINTSIZE:
    case D3DRS_POINTSIZE_MIN:
    case D3DRS_POINTSCALE_A: return FloatBits(1.0f);
    case D3DRS_POINTSCALE_B:
    case D3DRS_POINTSCALE_C: return FloatBits(0.0f);
    case D3DRS_MULTISAMPLEANTIALIAS: return TRUE;
    case D3DRS_MULTISAMPLEMASK: return 0xFFFFFFFF;
    case D3DRS_DEBUGMONITORTOKEN: return 0xBAADCAFE;
    case D3DRS_POINTSIZE_MAX: return FloatBits(64.0f);
    // One bit per channel, red 1, green 2, blue 4 and alpha 8, so 0xF writes all four. Each of the
    // four render targets has its own mask.
    case D3DRS_COLORWRITEENABLE:
    case D3DRS_COLORWRITEENABLE1:
    case D3DRS_COLORWRITEENABLE2:
    case D3DRS_COLORWRITEENABLE3: return 0x0000000F;
    case D3DRS_TWEENFACTOR: return FloatBits(0.0f);
    case D3DRS_BLENDOP:
    case D3DRS_BLENDOPALPHA: return D3DBLENDOP_ADD;
    case D3DRS_POSITIONDEGREE: return 3;  // cubic
    case D3DRS_NORMALDEGREE: return 1;    // linear
    case D3DRS_MINTESSELLATIONLEVEL:
    case D3DRS_MAXTESSELLATIONLEVEL:
    case D3DRS_ADAPTIVETESS_Z: return FloatBits(1.0f);
    case D3DRS_BLENDFACTOR: return 0xFFFFFFFF;
    case D3DRS_SRCBLENDALPHA: return D3DBLEND_ONE;
    case D3DRS_DESTBLENDALPHA: return D3DBLEND_ZERO;
    // Zero also serves the float states that reach this point, such as D3DRS_DEPTHBIAS, because
    // the bits of 0.0f are all zero.
    default: return 0;
    }
}

// Only the two operations and the texture coordinate index depend on the stage; the other types
// have the same default on every stage.
DWORD DefaultStageState(DWORD stage, DWORD type)
{
    switch (type) {
    // Fixed-function texturing stops at the first stage whose colour operation is D3DTOP_DISABLE,
    // so by default only stage 0 contributes.
    case D3DTSS_COLOROP: return stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    case D3DTSS_ALPHAOP: return stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    case D3DTSS_COLORARG1:
    case D3DTSS_ALPHAARG1: return D3DTA_TEXTURE;
    case D3DTSS_COLORARG2:
    case D3DTSS_ALPHAARG2:
    case D3DTSS_COLORARG0:
    case D3DTSS_ALPHAARG0:
    case D3DTSS_RESULTARG: return D3DTA_CURRENT;
    // Each stage starts on the coordinate set with its own number, so stage 3 reads set 3.
    case D3DTSS_TEXCOORDINDEX: return stage;
    default: return 0;
    }
}

// The default does not depend on the sampler, so the same answer holds for pixel, displacement map
// and vertex samplers.
DWORD DefaultSamplerState(DWORD type)
{
    switch (type) {
    case D3DSAMP_ADDRESSU:
    case D3DSAMP_ADDRESSV:
    case D3DSAMP_ADDRESSW: return D3DTADDRESS_WRAP;
    case D3DSAMP_MAGFILTER:
    case D3DSAMP_MINFILTER: return D3DTEXF_POINT;
    case D3DSAMP_MIPFILTER: return D3DTEXF_NONE;
    case D3DSAMP_MAXANISOTROPY: return 1;
    default: return 0;
    }
}

// A white directional light shining along +Z. Value initialization zeroes everything not assigned
// below, including specular, ambient, position, range and attenuation.
D3DLIGHT9 DefaultLight()
{
    D3DLIGHT9 l{};
    l.Type = D3DLIGHT_DIRECTIONAL;
    l.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
    l.Direction = {0.0f, 0.0f, 1.0f};
    return l;
}

// The list is built on the first call and lives until the program ends, so the returned reference
// can be kept. D3DRS_SHADEMODE and the fog start, end and density states are also in the vertex
// list, so code that walks both lists meets them twice.
const std::vector<DWORD>& PixelRenderStates()
{
    static const std::vector<DWORD> states = {D3DRS_ZENABLE,
                                              D3DRS_FILLMODE,
                                              D3DRS_SHADEMODE,
                                              D3DRS_ZWRITEENABLE,
                                              D3DRS_ALPHATESTENABLE,
                                              D3DRS_LASTPIXEL,
                                              D3DRS_SRCBLEND,
                                              D3DRS_DESTBLEND,
                                              D3DRS_ZFUNC,
                                              D3DRS_ALPHAREF,
                                              D3DRS_ALPHAFUNC,
                                              D3DRS_DITHERENABLE,
                                              D3DRS_FOGSTART,
                                              D3DRS_FOGEND,
                                              D3DRS_FOGDENSITY,
                                              D3DRS_ALPHABLENDENABLE,
                                              D3DRS_DEPTHBIAS,
                                              D3DRS_STENCILENABLE,
                                              D3DRS_STENCILFAIL,
                                              D3DRS_STENCILZFAIL,
                                              D3DRS_STENCILPASS,
                                              D3DRS_STENCILFUNC,
                                              D3DRS_STENCILREF,
                                              D3DRS_STENCILMASK,
                                              D3DRS_STENCILWRITEMASK,
                                              D3DRS_TEXTUREFACTOR,
                                              D3DRS_WRAP0,
                                              D3DRS_WRAP1,
                                              D3DRS_WRAP2,
                                              D3DRS_WRAP3,
                                              D3DRS_WRAP4,
                                              D3DRS_WRAP5,
                                              D3DRS_WRAP6,
                                              D3DRS_WRAP7,
                                              D3DRS_WRAP8,
                                              D3DRS_WRAP9,
                                              D3DRS_WRAP10,
                                              D3DRS_WRAP11,
                                              D3DRS_WRAP12,
                                              D3DRS_WRAP13,
                                              D3DRS_WRAP14,
                                              D3DRS_WRAP15,
                                              D3DRS_COLORWRITEENABLE,
                                              D3DRS_BLENDOP,
                                              D3DRS_SCISSORTESTENABLE,
                                              D3DRS_SLOPESCALEDEPTHBIAS,
                                              D3DRS_ANTIALIASEDLINEENABLE,
                                              D3DRS_TWOSIDEDSTENCILMODE,
                                              D3DRS_CCW_STENCILFAIL,
                                              D3DRS_CCW_STENCILZFAIL,
                                              D3DRS_CCW_STENCILPASS,
                                              D3DRS_CCW_STENCILFUNC,
                                              D3DRS_COLORWRITEENABLE1,
                                              D3DRS_COLORWRITEENABLE2,
                                              D3DRS_COLORWRITEENABLE3,
                                              D3DRS_BLENDFACTOR,
                                              D3DRS_SRGBWRITEENABLE,
                                              D3DRS_SEPARATEALPHABLENDENABLE,
                                              D3DRS_SRCBLENDALPHA,
                                              D3DRS_DESTBLENDALPHA,
                                              D3DRS_BLENDOPALPHA};
    return states;
}

// Built once and shared in the same way as the pixel list. Together the two lists cover every
// number in kValidRenderStates except D3DRS_DEBUGMONITORTOKEN: 61 pixel plus 45 vertex entries,
// less 4 shared, make 102 of the 103. Walking both lists therefore does not visit that one state.
const std::vector<DWORD>& VertexRenderStates()
{
    static const std::vector<DWORD> states = {D3DRS_CULLMODE,
                                              D3DRS_FOGENABLE,
                                              D3DRS_FOGCOLOR,
                                              D3DRS_FOGTABLEMODE,
                                              D3DRS_FOGSTART,
                                              D3DRS_FOGEND,
                                              D3DRS_FOGDENSITY,
                                              D3DRS_RANGEFOGENABLE,
                                              D3DRS_AMBIENT,
                                              D3DRS_COLORVERTEX,
                                              D3DRS_FOGVERTEXMODE,
                                              D3DRS_CLIPPING,
                                              D3DRS_LIGHTING,
                                              D3DRS_LOCALVIEWER,
                                              D3DRS_EMISSIVEMATERIALSOURCE,
                                              D3DRS_AMBIENTMATERIALSOURCE,
                                              D3DRS_DIFFUSEMATERIALSOURCE,
                                              D3DRS_SPECULARMATERIALSOURCE,
                                              D3DRS_VERTEXBLEND,
                                              D3DRS_CLIPPLANEENABLE,
                                              D3DRS_POINTSIZE,
                                              D3DRS_POINTSIZE_MIN,
                                              D3DRS_POINTSPRITEENABLE,
                                              D3DRS_POINTSCALEENABLE,
                                              D3DRS_POINTSCALE_A,
                                              D3DRS_POINTSCALE_B,
                                              D3DRS_POINTSCALE_C,
                                              D3DRS_MULTISAMPLEANTIALIAS,
                                              D3DRS_MULTISAMPLEMASK,
                                              D3DRS_PATCHEDGESTYLE,
                                              D3DRS_POINTSIZE_MAX,
                                              D3DRS_INDEXEDVERTEXBLENDENABLE,
                                              D3DRS_TWEENFACTOR,
                                              D3DRS_POSITIONDEGREE,
                                              D3DRS_NORMALDEGREE,
                                              D3DRS_MINTESSELLATIONLEVEL,
                                              D3DRS_MAXTESSELLATIONLEVEL,
                                              D3DRS_ADAPTIVETESS_X,
                                              D3DRS_ADAPTIVETESS_Y,
                                              D3DRS_ADAPTIVETESS_Z,
                                              D3DRS_ADAPTIVETESS_W,
                                              D3DRS_ENABLEADAPTIVETESSELLATION,
                                              D3DRS_NORMALIZENORMALS,
                                              D3DRS_SPECULARENABLE,
                                              D3DRS_SHADEMODE};
    return states;
}

}  // namespace d3d9sim::internal
