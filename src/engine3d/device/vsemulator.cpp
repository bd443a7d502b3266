/*
 * Stands in for the fixed vertex stage of Direct3D with vertex shaders assembled from generated
 * text. Sync packs the device's cached state into a key of vertex format, state bits, lights and
 * texture stages; the masked key selects a cached shader or has one built by the fragments, which
 * each add declarations and instructions. Fragments pass results on in fixed registers and record
 * them in the build context, so their order matters. Prepare runs before drawing: it uploads light
 * and texture matrix constants, sets the shader and neutralises the device's own texture
 * coordinate states, which Finish restores.
 */
#include "engine3d/device/vsemulator.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "d3d9/d3dx9.h"

namespace {

// Marks an input register that nobody has declared. It must stay outside the usage values 0 to 13
// that index the name table below.
constexpr BYTE kNoUsage = 255;
constexpr DWORD kPositionMask = D3DFVF_POSITION_MASK;

// Indexed by the D3DDECLUSAGE value, so the order is fixed: 0 is position, 5 texcoord, 10 color.
const char* const kUsageNames[] = {
    "dcl_position", "dcl_blendweight", "dcl_blendindices", "dcl_normal", "dcl_psize", "dcl_texcoord", "dcl_tangent",
    "dcl_binormal", "dcl_tessfactor",  "dcl_positiont",    "dcl_color",  "dcl_fog",   "dcl_depth",    "dcl_sample"};

// Number of explicit blend weights the vertex format can supply. Formats with more than three give
// 3, because the shader reads at most v1.x, v1.y and v1.z and derives the last weight.
DWORD FormatWeights(DWORD fvf)
{
    switch (fvf & kPositionMask) {
    case D3DFVF_XYZB1: return 1;
    case D3DFVF_XYZB2: return 2;
    case D3DFVF_XYZB3:
    case D3DFVF_XYZB4:
    case D3DFVF_XYZB5: return 3;
    default: return 0;
    }
}

std::string Format(const char* format, DWORD a, DWORD b = 0)
{
    char line[64];
    std::snprintf(line, sizeof line, format, a, b);
    return line;
}

const char* const kComponents[] = {".x", ".y", ".z", ".w"};

// "mul r,c[base],src.x / mad r,c[base+i],src.?,r" over rows rows, into out.
std::string TransformRows(const char* out, DWORD base, const char* source, DWORD rows, const char* last = nullptr)
{
    std::string text;
    const char* xyzw[] = {"x", "y", "z", "w"};
    for (DWORD i = 0; i < rows; ++i) {
        // Only the final instruction may write to last. The mad lines read the running sum back
        // from out, which is impossible with an output register such as oPos, so the sum is built
        // in a temporary and leaves it in the last row.
        const char* target = (i + 1 == rows && last) ? last : out;
        char line[96];
        if (i == 0)
            std::snprintf(line, sizeof line, "mul %s,c[%u],%s.%s\n", target, base, source, xyzw[i]);
        else
            std::snprintf(line, sizeof line, "mad %s,c[%u+%u],%s.%s,%s\n", target, base, i, source, xyzw[i], out);
        text += line;
    }
    return text;
}

// Vertex through the blended world matrices into out (rows 4 for the
// position, 3 for the normal); source the input register.
std::string BlendRows(const char* out, const char* source, DWORD weights, DWORD rows)
{
    // World matrices lie four registers apart from c9: c9, c13, c17 and c21. Without weights only
    // the first is used, and out is written directly.
    if (weights == 0) return TransformRows(out, 9, source, rows);
    std::string text;
    const char* regs[] = {"r0", "r1", "r2", "r3"};
    const char* w[] = {"v1.x", "v1.y", "v1.z"};
    for (DWORD i = 0; i <= weights; ++i) text += TransformRows(regs[i], 9 + 4 * i, source, rows);
    // out = sum r_i w_i with the last weight 1 minus the others.
    char line[96];
    // With two weights the result is r0*w0 + r1*w1 + r2*(1-w0-w1). The text adds r2 whole and then
    // subtracts r2*w0 and r2*w1, so no register is needed for the derived weight.
    std::snprintf(line, sizeof line, "mul %s,r0,%s\n", out, w[0]);
    text += line;
    for (DWORD i = 1; i < weights; ++i) {
        std::snprintf(line, sizeof line, "mad %s,%s,%s,%s\n", out, regs[i], w[i], out);
        text += line;
    }
    // last weight: out += r_w - sum w_i r_w
    std::snprintf(line, sizeof line, "add %s,%s,%s\n", out, regs[weights], out);
    text += line;
    for (DWORD i = 0; i < weights; ++i) {
        std::snprintf(line, sizeof line, "mad %s,-%s,%s,%s\n", out, regs[weights], w[i], out);
        text += line;
    }
    return text;
}

// ---------------------------------------------------------------------------
// The seven fragments

class CPositionFragment : public CDXShaderFragment {
public:
    // The masks name the key bits that can change this fragment's text. A bit the code depends on
    // but leaves out of its mask would let two different states share one cached shader.
    DWORD GetFVFMask() const override { return kPositionMask; }
    // Besides the blend weights (0x3), fog (0xC) and specular (0x20) count here, because they
    // decide whether the clip position and the eye vector are computed.
    DWORD GetStateMask() const override { return 0x3 | 0xC | 0x20; }
    // Only the eight enable bits matter: the eye vector is needed for specular when some light is
    // on, whatever its type.
    DWORD GetLightMask() const override { return 0xFF000000u; }
    // The low four bits of each stage byte hold the coordinate source; a generated source calls
    // for the view position and the eye vector.
    DWORD GetStageMask(int) const override { return 0x0F0F0F0Fu; }
    bool DeclareInputs(SShaderBuildContext& c) const override
    {
        if (c.PreTransformed()) return true;
        if (!c.Declare(0, D3DDECLUSAGE_POSITION, 0)) return false;
        return c.BlendWeights() == 0 || c.Declare(1, D3DDECLUSAGE_BLENDWEIGHT, 0);
    }
    bool AppendCode(SShaderBuildContext& c, std::string& text) const override
    {
        if (c.PreTransformed()) return true;
        text += BlendRows("r4", "v0", c.BlendWeights(), 4);
        // Bit n of computed says that register rn holds its result: 0x10 for r4, the world
        // position, up to 0x800 for r11. Later fragments test these bits before they read a
        // register.
        c.computed |= 0x10;
        if (c.needView) {
            text += TransformRows("r5", 5, "r4", 4);
            c.computed |= 0x20;
        }
        if (c.needClip) {
            text += TransformRows("r6", 1, "r4", 4);
            c.computed |= 0x40;
        }
        if (c.needEye) {
            // r11 becomes the unit vector from the point in c25 to the vertex. Lighting and
            // reflection rely on this direction, away from the eye.
            text += "sub r11,r4,c25\ndp3 r0.x,r11,r11\nrsq r0.x,r0.x\nmul r11,r11,r0.x\n";
            c.computed |= 0x800;
        }
        return true;
    }
};

// Leaves the blended normal in r7 and, when wanted, its view space form in r8. Three rows are used
// instead of four, so the translation of the matrices has no effect on the direction. Without a
// normal in the vertex format nothing is computed and the bits for r7 and r8 stay clear.
class CNormalFragment : public CDXShaderFragment {
public:
    DWORD GetFVFMask() const override { return D3DFVF_NORMAL | kPositionMask; }
    DWORD GetStateMask() const override { return 0x3 | 0x10; }
    DWORD GetStageMask(int) const override { return 0x0F0F0F0Fu; }
    bool DeclareInputs(SShaderBuildContext& c) const override
    {
        if (!(c.key.fvf & D3DFVF_NORMAL)) return true;
        if (!c.Declare(3, D3DDECLUSAGE_NORMAL, 0)) return false;
        // The position fragment may have claimed v1 already; Declare accepts the same usage twice.
        return c.BlendWeights() == 0 || c.Declare(1, D3DDECLUSAGE_BLENDWEIGHT, 0);
    }
    bool AppendCode(SShaderBuildContext& c, std::string& text) const override
    {
        if (!(c.key.fvf & D3DFVF_NORMAL)) return true;
        text += BlendRows("r7", "v3", c.BlendWeights(), 3);
        if (c.key.state & 0x10) text += "dp3 r0,r7,r7\nrsq r0.x, r0.x\nmul r7, r7, r0.x\n";
        c.computed |= 0x80;
        if (c.needViewNormal) {
            text += TransformRows("r8", 5, "r7", 3);
            c.computed |= 0x100;
        }
        return true;
    }
};

// Reuses the clip position in r6 when fog or a generated coordinate already asked for it.
// Otherwise the world position is transformed straight into oPos, with r0 holding the partial
// sums. Pre-transformed vertices pass through from v0.
class COutputPositionFragment : public CDXShaderFragment {
public:
    DWORD GetFVFMask() const override { return kPositionMask; }
    DWORD GetStateMask() const override { return 0; }
    bool DeclareInputs(SShaderBuildContext& c) const override
    {
        return !c.PreTransformed() || c.Declare(0, D3DDECLUSAGE_POSITION, 0);
    }
    bool AppendCode(SShaderBuildContext& c, std::string& text) const override
    {
        if (c.computed & 0x40)
            text += "mov oPos,r6\n";
        else if (c.PreTransformed())
            text += "mov oPos,v0\n";
        else
            text += TransformRows("r0", 1, "r4", 4, "oPos");
        return true;
    }
};

class CFogFragment : public CDXShaderFragment {
public:
    DWORD GetFVFMask() const override { return 0; }
    DWORD GetStateMask() const override { return 0xC; }
    bool DeclareInputs(SShaderBuildContext&) const override { return true; }
    bool AppendCode(SShaderBuildContext& c, std::string& text) const override
    {
        const DWORD fog = c.FogType();
        if (fog == 0) return true;
        // Fog depth is r6.w, so the position fragment must have run with needClip set. It computes
        // nothing for pre-transformed vertices, and a fog type other than 0 then ends the build.
        if (!(c.computed & 0x40)) return false;
        // expp leaves a power of two in r0.z, so c26.x has to include the sign and the change of
        // base. Type 2 squares the depth first, which means the constant must hold the squared
        // density. The remaining type is linear: depth times c26.x plus c26.y.
        if (fog == 1)
            text += "mul r0.x,r6.w,c26.x\nexpp r0,r0.x\nmin oFog,r0.z,c0.w\n";
        else if (fog == 2)
            text += "mul r0.x,r6.w,r6.w\nmul r0.x,r0.x,c26.x\nexpp r0,r0.x\nmin oFog,r0.z,c0.w\n";
        else
            text += "mad r0.x,r6.w,c26.x,c26.y\nmax oFog,r0.x,c0.x\n";
        return true;
    }
};

// r0 becomes the unit vector to the light and r0.w the distance, since the squared distance is
// multiplied by its own inverse root. The attenuation is then a0 + a1*d + a2*d*d, from x, y and z
// of the third register of the block. r3 keeps the attenuated colour, and r0 and r1.x stay valid
// for the specular text.
const char kPointLight[] =
    "sub r0.xyz,c[a0.x+1],r4\ndp3 r0.w,r0.xyz,r0.xyz\nrsq r1.x,r0.w\nmad r2.x,r0.w,c[a0.x+2].z,c[a0.x+2].x\nmul "
    "r0,r0,r1.x\nmad r2.x,r0.w,c[a0.x+2].y,r2.x\nrcp r3.x,r2.x\ndp3 r1.x,r7,r0\nmax r2.x,r1.x,c0.x\nmul "
    "r3,c[a0.x],r3.x\nmad r9.xyz,r2.x,r3,r9\n";
// Like the point light, with a cone factor: the cosine of the angle to the axis, less the outer
// cosine, times the inverse of the cosine range, clamped. With an inner cosine of 0.9, an outer
// one of 0.7 and an angle cosine of 0.8 the factor is (0.8-0.7)*5 = 0.5.
const char kSpotLight[] =
    "sub r0.xyz,c[a0.x+1],r4\ndp3 r0.w,r0.xyz,r0.xyz\nrsq r1.x,r0.w\nmad r2.x,r0.w,c[a0.x+2].z,c[a0.x+2].x\nmul "
    "r0,r0,r1.x\nmad r2.x,r0.w,c[a0.x+2].y,r2.x\ndp3 r3.x,r0,-c[a0.x+3]\nrcp r2.x,r2.x\nsub "
    "r3.x,r3.x,c[a0.x+4].y\nmul r3.x,r3.x,c[a0.x+4].z\nmax r3.x,r3.x,c0.x\nmin r3.x,r3.x,c0.w\nmul "
    "r3.x,r3.x,r2.x\ndp3 r1.x,r7,r0\nmax r2.x,r1.x,c0.x\nmul r3,c[a0.x],r3.x\nmad r9.xyz,r2.x,r3,r9\n";
// Must directly follow the point or spot text: it reads the light vector in r0, the diffuse cosine
// in r1.x and the attenuated colour in r3. The half vector is r0-r11 because r11 points away from
// the eye. lit yields 0 in z when the diffuse cosine is not positive.
const char kPointSpecular[] =
    "sub r2,r0,r11\ndp3 r0.w,r2,r2\nrsq r0.w,r0.w\nmul r2,r2,r0.w\ndp3 r1.yz,r2,r7\nmov r1.w,c26.w\nlit "
    "r0,r1\nmad r10.xyz,r0.z,r3,r10\n";
const char kDirectionalLight[] = "dp3 r0.x,r7,-c[a0.x+1]\nmax r1.x,r0.x,c0.x\nmad r9.xyz,r1.x,c[a0.x],r9\n";
// Relies on r0.x, the unclamped cosine left by the directional text. Both r11 and the light
// direction point along the rays, so their sum is the reversed half vector, hence the -r1.
const char kDirectionalSpecular[] =
    "add r1,r11,c[a0.x+1]\ndp3 r0.w,r1,r1\nrsq r0.w,r0.w\nmul r1,r1,r0.w\ndp3 r0.yz,-r1,r7\nmov r0.w,c26.w\nlit "
    "r0,r0\nmad r10.xyz,r0.z,c[a0.x],r10\n";
// Uses the direction negated by UploadLights. There is no clamp, so a normal facing the other way
// takes colour away from the sum.
const char kHemisphereLight[] = "dp3 r0.x,r7,c[a0.x+1]\nmad r9.xyz,c[a0.x],r0.x,r9\n";

// Sums diffuse light in r9 and specular light in r10 for the colour fragment. Each light's
// constants are reached through a0.x, so the text does not depend on the registers its block was
// given.
class CLightingFragment : public CDXShaderFragment {
public:
    DWORD GetFVFMask() const override { return 0; }
    DWORD GetStateMask() const override { return 0x4000 | 0x20; }
    // Three type bits per light fill bits 0 to 23 and the enable bits 24 to 31, so the whole word
    // shapes the text.
    DWORD GetLightMask() const override { return 0xFFFFFFFFu; }
    bool DeclareInputs(SShaderBuildContext&) const override { return true; }
    bool AppendCode(SShaderBuildContext& c, std::string& text) const override
    {
        if (!c.Lighting()) return true;
        text += "mov r9,c0.xxxw\n";
        if (c.Specular()) text += "mov r10,c0.xxxw\n";
        for (DWORD i = 0; i < 8; ++i) {
            if (!(c.key.lights & (1u << (24 + i)))) continue;
            const DWORD type = (c.key.lights >> (3 * i)) & 7;
            if (type == 0) continue;
            // The block's first register is read from c34 or c35, where UploadLights stores the
            // eight bases: light 5 finds its own in c35.y.
            text += Format("mov a0.x,c%u", 34 + i / 4) + kComponents[i % 4] + "\n";
            switch (type) {
            case D3DLIGHT_POINT:
            case D3DLIGHT_SPOT:
                text += type == D3DLIGHT_POINT ? kPointLight : kSpotLight;
                if (c.Specular()) text += kPointSpecular;
                break;
            case D3DLIGHT_DIRECTIONAL:
                text += kDirectionalLight;
                if (c.Specular()) text += kDirectionalSpecular;
                break;
            case CDXRenderState::LIGHT_HEMISPHERE: text += kHemisphereLight; break;
            default: return false;
            }
        }
        c.computed |= c.Specular() ? 0x600 : 0x200;
        return true;
    }
};

// Writes one output coordinate for each active stage. A stage byte holds the source in bits 0 to
// 3, the number of transformed coordinates in bits 4 to 6 and the projection flag in bit 7.
// Sources 0 to 7 are vertex coordinate sets, 9 the view normal, 10 the view position and 11 the
// reflection vector.
class CTextureFragment : public CDXShaderFragment {
public:
    DWORD GetFVFMask() const override { return D3DFVF_TEXCOUNT_MASK; }
    DWORD GetStateMask() const override { return 0; }
    DWORD GetStageMask(int) const override { return 0xFFFFFFFFu; }
    bool DeclareInputs(SShaderBuildContext& c) const override
    {
        for (DWORD s = 0; s < c.endStage && s < 8; ++s) {
            if (!c.StageActive(s)) continue;
            const DWORD source = c.Stage(s) & 0xF;
            if (source < 8 && !c.Declare(7 + source, D3DDECLUSAGE_TEXCOORD, static_cast<BYTE>(source))) return false;
        }
        return true;
    }
    bool AppendCode(SShaderBuildContext& c, std::string& text) const override
    {
        for (DWORD s = 0; s < c.endStage && s < 8; ++s) {
            if (!c.StageActive(s)) continue;
            const BYTE stage = c.Stage(s);
            const DWORD source = stage & 0xF;
            std::string from;
            if (source < 8) {
                from = Format("v%u", 7 + source);
            } else if (source == 9) {
                if (!(c.computed & 0x100)) return false;
                from = "r8";
            } else if (source == 10) {
                if (!(c.computed & 0x20)) return false;
                from = "r5";
            } else {
                if (!(c.computed & 0x800) || !(c.computed & 0x80)) return false;
                // Reflection of r11 about the normal, E - 2(N.E)N, with c0.z used as the factor 2.
                // The result stays in r0, so the matrix code below may use only r1 and r2 as
                // scratch.
                text += "dp3 r0,r11,r7\nmul r0,r0,c0.z\nmad r0,-r0,r7,r11\n";
                from = "r0";
            }
            const std::string to = Format("oT%u.xy", s);
            const DWORD n = (stage >> 4) & 7;
            const bool projected = (stage & 0x80) != 0;
            if (n == 0 && !projected) {
                text += "mov " + to + "," + from + "\n";
                continue;
            }
            // A projected stage without a count uses all four rows. UploadMatrices must arrive at
            // the same number, or the text would read registers that belong to the next stage.
            const DWORD count = n == 0 ? 4 : (n > 4 ? 4 : n);
            // The matrix base comes from c36 or c37; stage 6 reads c37.z.
            text += Format("mov a0.x,c%u", 36 + s / 4) + kComponents[s % 4] + "\n";
            if (!projected && count == 1) {
                text += "dp4 " + Format("oT%u.x", s) + ",c[a0.x]," + from + "\n";
                continue;
            }
            // One dp4 per coordinate works because the matrix is uploaded transposed. The results
            // go to r1 first, since the division below has to read them back and output registers
            // cannot be read.
            for (DWORD i = 0; i < count; ++i)
                text += std::string("dp4 r1") + kComponents[i] + Format(",c[a0.x+%u],", i) + from + "\n";
            if (projected) {
                // The divisor is the last coordinate produced: with a count of 3, r1 = (2, 4, 2)
                // gives the output (1, 2).
                text += std::string("rcp r2.x,r1") + kComponents[count - 1] + "\n";
                text += "mul " + to + ",r1,r2.x\n";
            } else {
                text += "mov " + to + ",r1\n";
            }
        }
        return true;
    }
};

class CColourFragment : public CDXShaderFragment {
public:
    DWORD GetFVFMask() const override { return D3DFVF_DIFFUSE | D3DFVF_SPECULAR; }
    // 0x3FC0 covers the four two-bit material sources: diffuse at bit 6, ambient at 8, specular at
    // 10 and emissive at 12.
    DWORD GetStateMask() const override { return 0x4000 | 0x20 | 0x3FC0; }
    bool DeclareInputs(SShaderBuildContext& c) const override
    {
        // Declares a vertex colour only if the format has it and the code below will read it. With
        // lighting on that depends on the four material sources; with lighting off the colours are
        // simply passed through.
        const bool diffuse = (c.key.fvf & D3DFVF_DIFFUSE) != 0, specular = (c.key.fvf & D3DFVF_SPECULAR) != 0;
        bool useDiffuse = false, useSpecular = false;
        if (c.Lighting()) {
            for (int shift : {6, 8, 10, 12}) {
                useDiffuse |= c.Source(shift) == D3DMCS_COLOR1;
                useSpecular |= c.Source(shift) == D3DMCS_COLOR2;
            }
        } else {
            useDiffuse = true;
            useSpecular = c.Specular();
        }
        if (diffuse && useDiffuse && !c.Declare(5, D3DDECLUSAGE_COLOR, 0)) return false;
        if (specular && useSpecular && !c.Declare(6, D3DDECLUSAGE_COLOR, 1)) return false;
        return true;
    }
    bool AppendCode(SShaderBuildContext& c, std::string& text) const override
    {
        const bool diffuse = (c.key.fvf & D3DFVF_DIFFUSE) != 0, specular = (c.key.fvf & D3DFVF_SPECULAR) != 0;
        if (!c.Lighting()) {
            if (diffuse) text += "mov oD0,v5\n";
            if (c.Specular() && specular) text += "mov oD1,v6\n";
            return true;
        }
        // The lit colour needs the sum in r9, so the lighting fragment has to come earlier in the
        // list.
        if (!(c.computed & 0x200)) return false;
        // Returns an empty text when the chosen vertex colour is missing from the format, which
        // drops that term from the sum.
        auto pick = [&](DWORD source, const char* material, const char* one, const char* two) {
            if (source == D3DMCS_MATERIAL) return std::string(material);
            if (source == D3DMCS_COLOR1) return diffuse ? std::string(one) : std::string();
            return specular ? std::string(two) : std::string();
        };
        text += "mov r0,c0.xxxx\n";
        text += pick(c.Source(6), "mad r0,r9,c28,r0\n", "mad r0,r9,v5,r0\n", "mad r0,r9,v6,r0\n");
        // With the material as source both factors are constants, and a version 1.1 instruction
        // can read only one constant register; c27 is therefore copied to r1 first.
        text += pick(c.Source(8), "mov r1,c27\nmad r0,r1,c29,r0\n", "mad r0,c27,v5,r0\n", "mad r0,c27,v6,r0\n");
        text += pick(c.Source(12), "add r0,c31,r0\n", "add r0,v5,r0\n", "add r0,v6,r0\n");
        text += "mov oD0,r0\n";
        if (c.Specular() && (c.computed & 0x400)) {
            text += pick(c.Source(10), "mul r0,r10,c30\n", "mul r0,r10,v5\n", "mul r0,r10,v6\n");
            text += "mov oD1,r0\n";
        }
        return true;
    }
};

}  // namespace

// ---------------------------------------------------------------------------
// The build context

DWORD SShaderBuildContext::BlendWeights() const
{
    // The smaller of the requested count and what the format carries: a request for 3 with
    // D3DFVF_XYZB1 blends with one weight.
    const DWORD keyed = key.state & 3;
    const DWORD format = FormatWeights(key.fvf);
    return keyed < format ? keyed : format;
}

bool SShaderBuildContext::StageActive(DWORD stage) const
{
    if (stage >= endStage || stage >= 8) return false;
    const DWORD source = Stage(stage) & 0xF;
    // Generated sources need no vertex data. A coordinate set counts only if the format contains
    // it: with two sets, source 2 leaves the stage inactive.
    if (source >= 9 && source <= 11) return true;
    return source < ((key.fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
}

// Repeating an identical declaration succeeds, which lets several fragments share a register.
// Another usage or index for a taken register fails, and with it the whole build.
bool SShaderBuildContext::Declare(DWORD reg, BYTE usage, BYTE index)
{
    if (reg >= 16) return false;
    if (inputUsage[reg] != kNoUsage) return inputUsage[reg] == usage && inputIndex[reg] == index;
    inputUsage[reg] = usage;
    inputIndex[reg] = index;
    return true;
}

// The order follows the registers: position and normal first, then the output position and fog
// that read r6, lighting that reads r4, r7 and r11, texture coordinates, and the colours last
// because they need the light sums.
std::vector<std::unique_ptr<CDXShaderFragment>> MakeFixedFunctionFragments()
{
    std::vector<std::unique_ptr<CDXShaderFragment>> out;
    out.push_back(std::make_unique<CPositionFragment>());
    out.push_back(std::make_unique<CNormalFragment>());
    out.push_back(std::make_unique<COutputPositionFragment>());
    out.push_back(std::make_unique<CFogFragment>());
    out.push_back(std::make_unique<CLightingFragment>());
    out.push_back(std::make_unique<CTextureFragment>());
    out.push_back(std::make_unique<CColourFragment>());
    return out;
}

// Returns 0 and leaves out untouched for a light without a direction, such as a point light.
int GetLightDirection(const D3DLIGHT9& light, float out[4])
{
    const DWORD type = static_cast<DWORD>(light.Type);
    if (type != D3DLIGHT_SPOT && type != D3DLIGHT_DIRECTIONAL && type != CDXRenderState::LIGHT_HEMISPHERE) return 0;
    out[0] = light.Direction.x;
    out[1] = light.Direction.y;
    out[2] = light.Direction.z;
    out[3] = 0.0f;
    return 1;
}

// ---------------------------------------------------------------------------
// The emulator

bool CDXVertexShaderEmulator::KeyLess::operator()(const SVertexShaderKey& a, const SVertexShaderKey& b) const
{
    if (a.stages[0] != b.stages[0]) return a.stages[0] < b.stages[0];
    if (a.stages[1] != b.stages[1]) return a.stages[1] < b.stages[1];
    if (a.lights != b.lights) return a.lights < b.lights;
    if (a.state != b.state) return a.state < b.state;
    return a.fvf < b.fvf;
}

CDXVertexShaderEmulator::~CDXVertexShaderEmulator()
{
    // Entries may be null, because FindShader also stores failed builds.
    for (auto& entry : m_shaders)
        if (entry.second) entry.second->Release();
    ReleaseBlocks();
}

// Takes ownership. A null fragment, or one beyond kMaxFragments, is destroyed without notice. The
// masks are merged by OR, so a key bit counts as soon as one fragment depends on it.
void CDXVertexShaderEmulator::AddFragment(std::unique_ptr<CDXShaderFragment> fragment)
{
    if (!fragment || m_fragments.size() >= kMaxFragments) return;
    m_mask.fvf |= fragment->GetFVFMask();
    m_mask.state |= fragment->GetStateMask();
    m_mask.lights |= fragment->GetLightMask();
    m_mask.stages[0] |= fragment->GetStageMask(0);
    m_mask.stages[1] |= fragment->GetStageMask(1);
    m_fragments.push_back(std::move(fragment));
    m_dwDirty |= DIRTY_FRAGMENTS;
}

void CDXVertexShaderEmulator::Attach(C3DDevice* device)
{
    m_pDevice = device;
    if (!device) return;
    // Creates the state blocks at once, since the device already exists; registering then brings
    // the later loss and reset calls.
    OnResetDevice(device);
    device->AddDeviceMemory(this);
}

void CDXVertexShaderEmulator::SetStateBits(DWORD mask, DWORD value)
{
    const DWORD next = (m_key.state & ~mask) | (value & mask);
    // Only a change in a bit that some fragment uses calls for another shader, but the new value
    // is stored either way.
    if ((next ^ m_key.state) & m_mask.state) m_dwDirty |= DIRTY_STATE;
    m_key.state = next;
}

void CDXVertexShaderEmulator::SetFVF(DWORD fvf)
{
    if ((fvf ^ m_key.fvf) & m_mask.fvf) m_dwDirty |= DIRTY_FVF;
    m_key.fvf = fvf;
}

void CDXVertexShaderEmulator::SetVertexBlend(DWORD count)
{
    // The count must fit into two bits, so anything above 3 is stored as 3.
    if (m_mask.state & 3) SetStateBits(0x3, count > 3 ? 3 : count);
}
// Together the setters fill the state word: weights in bits 0-1, fog 2-3, normalise 4, specular 5,
// diffuse source 6-7, ambient 8-9, specular source 10-11, emissive 12-13 and lighting 14.
void CDXVertexShaderEmulator::SetFogType(DWORD type) { SetStateBits(0xC, (type & 3) << 2); }
void CDXVertexShaderEmulator::SetNormalize(BOOL on) { SetStateBits(0x10, on ? 0x10 : 0); }
void CDXVertexShaderEmulator::SetSpecular(BOOL on) { SetStateBits(0x20, on ? 0x20 : 0); }
void CDXVertexShaderEmulator::SetLighting(BOOL on) { SetStateBits(0x4000, on ? 0x4000 : 0); }
void CDXVertexShaderEmulator::SetDiffuseSource(DWORD source) { SetStateBits(0xC0, (source & 3) << 6); }
void CDXVertexShaderEmulator::SetAmbientSource(DWORD source) { SetStateBits(0x300, (source & 3) << 8); }
void CDXVertexShaderEmulator::SetSpecularSource(DWORD source) { SetStateBits(0xC00, (source & 3) << 10); }
void CDXVertexShaderEmulator::SetEmissiveSource(DWORD source) { SetStateBits(0x3000, (source & 3) << 12); }

void CDXVertexShaderEmulator::SetLightRecord(int index, const D3DLIGHT9& record)
{
    if (index < 0 || index > 7) return;
    m_lights[index] = record;
    const DWORD type = static_cast<DWORD>(record.Type) & 7;
    m_key.lights = (m_key.lights & ~(7u << (3 * index))) | (type << (3 * index));
    // A different type can change the size of the light's block and so move the texture matrices
    // that follow, which is why they are marked as well. Nothing is compared: each call marks the
    // light.
    m_dwDirty |= (0x100u << index) | DIRTY_MATRICES;
}

void CDXVertexShaderEmulator::SetLightEnable(int index, BOOL on)
{
    if (index < 0 || index > 7) return;
    const DWORD bit = 1u << (24 + index);
    m_key.lights = on ? (m_key.lights | bit) : (m_key.lights & ~bit);
    m_dwDirty |= (0x100u << index) | DIRTY_MATRICES;
}

void CDXVertexShaderEmulator::SetEndStage(DWORD end)
{
    if (end > 8) end = 8;
    // Only stages between the old and the new end change between active and inactive: going from 2
    // to 4 marks stages 2 and 3.
    const DWORD low = end < m_dwEndStage ? end : m_dwEndStage, high = end < m_dwEndStage ? m_dwEndStage : end;
    for (DWORD s = low; s < high; ++s) m_dwDirty |= 0x10000u << s;
    m_dwEndStage = end;
}

void CDXVertexShaderEmulator::SetStageSource(DWORD stage, DWORD index)
{
    if (stage >= 8) return;
    DWORD source = index & 0xFFFF;
    // The high half selects a generated source, the low half a coordinate set. Unhandled
    // generation modes fall back to the set number, cut to 0 to 7.
    switch (index & 0xFFFF0000u) {
    case D3DTSS_TCI_CAMERASPACENORMAL: source = 9; break;
    case D3DTSS_TCI_CAMERASPACEPOSITION: source = 10; break;
    case D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR: source = 11; break;
    default: source = source & 7; break;
    }
    DWORD& word = m_key.stages[stage / 4];
    const DWORD shift = 8 * (stage % 4);
    const DWORD next = (word & ~(0xFu << shift)) | (source << shift);
    if (next != word) m_dwDirty |= 0x10000u << stage;
    word = next;
}

void CDXVertexShaderEmulator::SetStageTransform(DWORD stage, DWORD flags)
{
    if (stage >= 8) return;
    DWORD count = flags & 0xFF;
    if (count > 4) count = 4;
    // A count of 3 with projection gives 0x30 | 0x80 = 0xB0, the upper half of the stage byte.
    const DWORD bits = (count << 4) | ((flags & D3DTTFF_PROJECTED) ? 0x80 : 0);
    DWORD& word = m_key.stages[stage / 4];
    const DWORD shift = 8 * (stage % 4);
    const DWORD next = (word & ~(0xF0u << shift)) | (bits << shift);
    if (next != word) m_dwDirty |= 0x1000000u << stage;
    // The matrices are marked even when the flags stay the same, because the matrix contents may
    // have changed.
    m_dwDirty |= 0x8;
    word = next;
}

// Pulls the device's cached state into the key. Values never set on the device leave the key as it
// is, except for the stage states, which take the defaults: coordinate set s for stage s and no
// transform.
void CDXVertexShaderEmulator::Sync(C3DDevice* device)
{
    if (!device) return;
    const CDXRenderState::SCache& c = device->GetCache();
    if (c.fvf != CDXRenderState::kUnset) SetFVF(c.fvf);
    if (c.vertexBlend != CDXRenderState::kUnset) SetVertexBlend(c.vertexBlend);
    SetNormalize((c.stateBits & CDXRenderState::STATE_NORMALIZENORMALS) != 0);
    SetFogType((c.stateBits & CDXRenderState::STATE_FOGENABLE) ? c.fogType : 0);
    SetSpecular((c.stateBits & CDXRenderState::STATE_SPECULARENABLE) != 0);
    SetLighting((c.stateBits & CDXRenderState::STATE_LIGHTING) != 0);
    if (c.diffuseSource != CDXRenderState::kUnset) SetDiffuseSource(c.diffuseSource);
    if (c.ambientSource != CDXRenderState::kUnset) SetAmbientSource(c.ambientSource);
    if (c.specularSource != CDXRenderState::kUnset) SetSpecularSource(c.specularSource);
    if (c.emissiveSource != CDXRenderState::kUnset) SetEmissiveSource(c.emissiveSource);
    const SDXLightSet& lights = device->GetLightSet();
    for (int i = 0; i < 8; ++i) {
        SetLightRecord(i, lights.lights[i]);
        SetLightEnable(i, (lights.enableMask >> i) & 1);
    }
    SetEndStage(device->GetStageEnd());
    for (DWORD s = 0; s < 8; ++s) {
        const DWORD index = c.stage[s][D3DTSS_TEXCOORDINDEX];
        SetStageSource(s, index == 0xFFFFFFFFu ? s : index);
        const DWORD flags = c.stage[s][D3DTSS_TEXTURETRANSFORMFLAGS];
        SetStageTransform(s, flags == 0xFFFFFFFFu ? 0 : flags);
    }
    m_dwDirty |= 0x1C;
}

// Clears the key bits that no fragment looks at, so that irrelevant state does not multiply the
// cached shaders.
SVertexShaderKey CDXVertexShaderEmulator::Masked() const
{
    SVertexShaderKey k;
    k.fvf = m_key.fvf & m_mask.fvf;
    k.state = m_key.state & m_mask.state;
    k.lights = m_key.lights & m_mask.lights;
    // Stages at or past the end produce nothing.
    for (int w = 0; w < 2; ++w) {
        DWORD word = m_key.stages[w] & m_mask.stages[w];
        for (DWORD s = 0; s < 4; ++s)
            if (4 * w + s >= m_dwEndStage) word &= ~(0xFFu << (8 * s));
        k.stages[w] = word;
    }
    return k;
}

std::string CDXVertexShaderEmulator::BuildShaderText(const SVertexShaderKey& key, DWORD endStage) const
{
    SShaderBuildContext c;
    c.key = key;
    c.endStage = endStage;
    std::memset(c.inputUsage, kNoUsage, sizeof c.inputUsage);
    std::memset(c.inputIndex, 0, sizeof c.inputIndex);
    bool generates = false;
    for (DWORD s = 0; s < endStage && s < 8; ++s) {
        // One generated coordinate source is enough to request the view position, view normal,
        // clip position and eye vector together.
        const DWORD source = c.Stage(s) & 0xF;
        generates |= source >= 9 && source <= 11;
    }
    const bool anyLight = (key.lights & 0xFF000000u) != 0;
    c.needView = generates;
    c.needViewNormal = generates;
    c.needClip = c.FogType() != 0 || generates;
    c.needEye = (c.Specular() && anyLight) || generates;

    std::string text;
    text.reserve(5120);
    DWORD version = 0;
    for (const auto& f : m_fragments)
        if (f->GetVersion() > version) version = f->GetVersion();
    text += Format("vs.%u.%u\n", (version >> 8) & 0xFF, version & 0xFF);
    // Declarations go first in the shader, so all fragments name their inputs before any of them
    // adds instructions. A refusal in either pass gives an empty text, which BuildShader treats as
    // failure.
    for (const auto& f : m_fragments)
        if (!f->DeclareInputs(c)) return {};
    for (DWORD r = 0; r < 16; ++r) {
        if (c.inputUsage[r] == kNoUsage) continue;
        const BYTE usage = c.inputUsage[r];
        // Coordinate set 1 in register 8 becomes "dcl_texcoord1 v8".
        text += std::string(usage < 14 ? kUsageNames[usage] : "dcl_position") + Format("%u v%u\n", c.inputIndex[r], r);
    }
    for (const auto& f : m_fragments)
        if (!f->AppendCode(c, text)) return {};
    return text;
}

IDirect3DVertexShader9* CDXVertexShaderEmulator::BuildShader(const SVertexShaderKey& key)
{
    if (!m_pDevice || !m_pDevice->GetDevice()) return nullptr;
    const std::string text = BuildShaderText(key, m_dwEndStage);
    if (text.empty()) return nullptr;
    LPD3DXBUFFER code = nullptr;
    if (FAILED(D3DXAssembleShader(text.c_str(), static_cast<UINT>(text.size()), nullptr, nullptr, 0, &code, nullptr)) ||
        !code)
        return nullptr;
    IDirect3DVertexShader9* shader = nullptr;
    if (FAILED(
            m_pDevice->GetDevice()->CreateVertexShader(static_cast<const DWORD*>(code->GetBufferPointer()), &shader)))
        shader = nullptr;
    code->Release();
    return shader;
}

IDirect3DVertexShader9* CDXVertexShaderEmulator::FindShader(const SVertexShaderKey& key)
{
    const auto found = m_shaders.find(key);
    if (found != m_shaders.end()) return found->second;
    IDirect3DVertexShader9* shader = BuildShader(key);
    // A failed build is stored as null, so the same key is not assembled again for each draw. The
    // map keeps the reference; callers only borrow the pointer.
    m_shaders.emplace(key, shader);
    return shader;
}

// Packs the lights one after another from *next: two registers for a directional or hemisphere
// light, three for a point light, five for a spot. Point, spot and directional from register N
// start at N, N+3 and N+8 and end at N+10. On success *next is moved past them; if they exceed the
// device's limit it stays unchanged and the result is 0.
int CDXVertexShaderEmulator::UploadLights(C3DDevice& device, DWORD* next)
{
    IDirect3DDevice9* d = device.GetDevice();
    DWORD reg = *next;
    const DWORD limit = device.GetCaps().MaxVertexShaderConst;
    for (int i = 0; i < 8; ++i) {
        m_lightBase[i] = reg;
        const D3DLIGHT9& l = m_lights[i];
        const DWORD type = static_cast<DWORD>(l.Type);
        // Disabled lights with a type are uploaded too, so switching a light on or off does not
        // move the other blocks.
        if (type == 0) continue;
        float block[5][4] = {};
        DWORD size = 2;
        const D3DCOLORVALUE& colour = l.Diffuse;
        block[0][0] = colour.r;
        block[0][1] = colour.g;
        block[0][2] = colour.b;
        block[0][3] = colour.a;
        float dir[4] = {};
        const bool hasDirection = GetLightDirection(l, dir) != 0;
        if (type == D3DLIGHT_POINT || type == D3DLIGHT_SPOT) {
            const float c[2][4] = {{l.Position.x, l.Position.y, l.Position.z, 1.0f},
                                   {l.Attenuation0, l.Attenuation1, l.Attenuation2, l.Range}};
            std::memcpy(block[1], c, sizeof c);
            size = 3;
            if (type == D3DLIGHT_SPOT) {
                const float ct = std::cos(l.Theta / 2.0f), cp = std::cos(l.Phi / 2.0f);
                const float d[2][4] = {{dir[0], dir[1], dir[2], 0.0f},
                                       {ct, cp, ct != cp ? 1.0f / (ct - cp) : 0.0f, l.Falloff}};
                std::memcpy(block[3], d, sizeof d);
                size = 5;
            }
        } else if (hasDirection) {
            const float sign = type == CDXRenderState::LIGHT_HEMISPHERE ? -1.0f : 1.0f;
            const float d[4] = {sign * dir[0], sign * dir[1], sign * dir[2], 0.0f};
            std::memcpy(block[1], d, sizeof d);
        }
        if (reg + size > limit) return 0;
        // Here d is the device again, as the arrays of that name end with their blocks.
        if (d) d->SetVertexShaderConstantF(reg, block[0], size);
        reg += size;
    }
    if (reg != *next && d) {
        float bases[8];
        // The bases are stored as floats because the shader loads a0.x from a float constant.
        for (int i = 0; i < 8; ++i) bases[i] = static_cast<float>(m_lightBase[i]);
        d->SetVertexShaderConstantF(34, bases, 2);
    }
    *next = reg;
    return 1;
}

// Uploads only as many registers per stage as it has coordinates. Transposing puts one matrix
// column in each register, which suits the dp4 instructions; the world and view matrices are used
// row by row instead.
int CDXVertexShaderEmulator::UploadMatrices(C3DDevice& device, DWORD first)
{
    IDirect3DDevice9* d = device.GetDevice();
    DWORD reg = first;
    const DWORD limit = device.GetCaps().MaxVertexShaderConst;
    for (DWORD s = 0; s < 8; ++s) {
        m_stageBase[s] = reg;
        if (s >= m_dwEndStage) continue;
        const BYTE stage = static_cast<BYTE>(m_key.stages[s / 4] >> (8 * (s % 4)));
        DWORD n = (stage >> 4) & 7;
        if (n == 0 && !(stage & 0x80)) continue;
        // A projected stage without a count takes four registers, so a stage with count 2 followed
        // by such a stage uses six.
        if (n == 0 || n > 4) n = 4;
        if (reg + n > limit) return 0;
        D3DXMATRIX t;
        D3DXMatrixTranspose(&t, &device.GetTextureMatrix(s));
        if (d) d->SetVertexShaderConstantF(reg, &t.m[0][0], n);
        reg += n;
    }
    if (reg != first && d) {
        float bases[8];
        for (int i = 0; i < 8; ++i) bases[i] = static_cast<float>(m_stageBase[i]);
        d->SetVertexShaderConstantF(36, bases, 2);
    }
    return 1;
}

// Must be paired with Finish. A failed step makes the result 0 but does not stop the later ones,
// so Finish is due even then, once the device exists.
int CDXVertexShaderEmulator::Prepare(C3DDevice* device)
{
    if (!device || !device->GetDevice()) return 0;
    Sync(device);
    int ok = 1;
    // No fragment has private constants: the lights start at the first
    // free register.
    DWORD next = kFirstFreeConstant;
    if (m_dwDirty & DIRTY_LIGHTS) ok &= UploadLights(*device, &next);
    // next is moved on only by UploadLights. Matrices uploaded without the lights would start at
    // the first free register and overwrite the light blocks; Sync avoids this by marking all
    // lights on each call.
    if (m_dwDirty & 0x8) ok &= UploadMatrices(*device, next);
    if (m_dwDirty & DIRTY_SHADER) {
        m_pCurrent = FindShader(Masked());
        if (m_pCurrent)
            device->GetDevice()->SetVertexShader(m_pCurrent);
        else
            ok = 0;
    }
    m_dwDirty = 0;
    // Capture must come before Apply: it records the application's coordinate index and transform
    // flags, which the reset block then replaces. The shader has already transformed the
    // coordinates, and the device must not do so again.
    if (m_pSavedBlock) m_pSavedBlock->Capture();
    if (m_pResetBlock) m_pResetBlock->Apply();
    return ok;
}

void CDXVertexShaderEmulator::Finish(C3DDevice* device)
{
    if (m_pSavedBlock) m_pSavedBlock->Apply();
    // Reads the state again after the restore, so the key reflects the device's cache.
    Sync(device);
}

void CDXVertexShaderEmulator::ReleaseBlocks()
{
    if (m_pResetBlock) m_pResetBlock->Release();
    if (m_pSavedBlock) m_pSavedBlock->Release();
    m_pResetBlock = m_pSavedBlock = nullptr;
}

// Direct3D 9 refuses to reset a device while state blocks exist. Vertex shaders survive a reset,
// so the cache is kept.
void CDXVertexShaderEmulator::OnLostDevice(C3DDevice*) { ReleaseBlocks(); }

int CDXVertexShaderEmulator::OnResetDevice(C3DDevice* device)
{
    ReleaseBlocks();
    if (!device || !device->GetDevice()) return 0;
    IDirect3DDevice9* d = device->GetDevice();
    const DWORD stages = device->GetCaps().MaxTextureBlendStages;
    // Both blocks record the same two states for each stage. Calls between BeginStateBlock and
    // EndStateBlock are recorded and not applied. The reset block keeps these defaults, while the
    // values in the saved block are replaced by Capture in Prepare.
    for (IDirect3DStateBlock9** block : {&m_pResetBlock, &m_pSavedBlock}) {
        const bool reset = block == &m_pResetBlock;
        if (FAILED(d->BeginStateBlock())) return 0;
        for (DWORD s = 0; s < stages && s < 8; ++s) {
            d->SetTextureStageState(s, D3DTSS_TEXCOORDINDEX, s);
            d->SetTextureStageState(s, D3DTSS_TEXTURETRANSFORMFLAGS, 0);
        }
        if (FAILED(d->EndStateBlock(block)) || !*block) return 0;
        (void)reset;
    }
    return 1;
}

// Shaders belong to the device that made them, so the cache is emptied here and filled again after
// the next Attach. The current shader was only borrowed from the map and is cleared with it.
void CDXVertexShaderEmulator::OnDestroyDevice(C3DDevice*)
{
    for (auto& entry : m_shaders)
        if (entry.second) entry.second->Release();
    m_shaders.clear();
    m_pCurrent = nullptr;
    ReleaseBlocks();
    m_pDevice = nullptr;
}
