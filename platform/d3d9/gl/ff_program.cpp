// GLSL text of the fixed-function programs. Matrices are uploaded as
// Direct3D stores them (row vectors, row by row), which GLSL reads as the
// transposed matrix, so `M * v` computes Direct3D's `v * M`.
#include "d3d9/gl/ff_program.h"

#include <cstdio>

#include "d3d9/d3d9types.h"

namespace d3d9sim::gl {
namespace {

// Builds GLSL source for Direct3D's fixed-function vertex and pixel stages from an FfKey,
// appending text piece by piece so that a program holds just the declarations and arithmetic its
// key asks for. The vertex text carries position, lighting, fog and texture coordinates into
// varyings; the pixel text runs the texture stage cascade on them, then specular, alpha test and
// fog. Both texts must be built from the same key, because each decides separately, through
// StageSamples, which vTexCoord varyings exist. Changing values come from the uniform blocks and
// the world matrix uniforms, while the key settles the structure.
const char* kBlock = R"(layout(std140, binding = 0) uniform FF {
    mat4 uProjection;
    mat4 uTextureMatrix[8];
    vec4 uViewport;
    vec4 uFog;
    vec4 uMaterialDiffuse, uMaterialAmbient, uMaterialSpecular, uMaterialEmissive;
    vec4 uGlobalAmbient;
    vec4 uLightDiffuse[8];
    vec4 uLightSpecular[8];
    vec4 uLightAmbient[8];
    vec4 uLightPosition[8];
    vec4 uLightDirection[8];
    vec4 uLightAttenuation[8];
    vec4 uLightSpot[8];
    vec4 uClipPlane[6];
    vec4 uMisc;
    vec4 uPointScale;
};
)";

// What the pixel stages read, a block of its own: it changes far less often
// than the vertex block (a world matrix per draw), and a draw that leaves
// it as it was sets no new constants for the pixel stage.
const char* kPixelBlock = R"(layout(std140, binding = 1) uniform FFP {
    vec4 uPixelFog;
    vec4 uFogColor;
    vec4 uTextureFactor;
    vec4 uStageConstant[8];
};
)";

// Formats with up to three ints; unused arguments are evaluated and ignored, so a format may have
// fewer than three %d. Text beyond 255 characters is cut off, which is why strings of unbounded
// length are joined with + around the call instead of passed through it.
std::string Fmt(const char* f, int a, int b = 0, int c = 0)
{
    char buf[256];
    std::snprintf(buf, sizeof buf, f, a, b, c);
    return buf;
}

// Whether the pixel stage cascade reaches stage `s` and what it reads.
bool StageActive(const FfKey& k, int s)
{
    // One disabled colour operation ends the cascade for that stage and those after it. With stage
    // 0 modulating, stage 1 disabled and stage 2 adding, stage 2 is inactive although its own
    // operation is set.
    for (int i = 0; i <= s; ++i)
        if (k.stages[i].colorOp == D3DTOP_DISABLE) return false;
    return true;
}

bool ReadsArg(const FfStage& st, std::uint8_t what)
{
    // The mask drops the complement and alpha-replicate modifiers, so a complemented texture
    // argument still counts as reading the texture.
    auto is = [&](std::uint8_t a) { return (a & D3DTA_SELECTMASK) == what; };
    // Argument 0 matters just to the two three-input operations; a leftover texture selector there
    // must not make another operation sample.
    const bool three = st.colorOp == D3DTOP_MULTIPLYADD || st.colorOp == D3DTOP_LERP;
    const bool threeA = st.alphaOp == D3DTOP_MULTIPLYADD || st.alphaOp == D3DTOP_LERP;
    // This may overstate what is read: SELECTARG1 still counts argument 2. That costs an extra
    // sample but cannot leave a texN that Operation names undeclared.
    bool r = is(st.colorArg1) || is(st.colorArg2) || (three && is(st.colorArg0));
    if (st.alphaOp != D3DTOP_DISABLE) r = r || is(st.alphaArg1) || is(st.alphaArg2) || (threeA && is(st.alphaArg0));
    return r;
}

// The single test for whether stage s has a texture coordinate and a texN value. The vertex
// outputs, their assignments, the pixel inputs and the sampling code all rely on it, so a new
// operation that reads the texture must be added here too. The blend operations listed use the
// texture's alpha even when no argument selects the texture.
bool StageSamples(const FfKey& k, int s)
{
    if (!StageActive(k, s)) return false;
    const FfStage& st = k.stages[s];
    return ReadsArg(st, D3DTA_TEXTURE) || st.colorOp == D3DTOP_BLENDTEXTUREALPHA ||
           st.colorOp == D3DTOP_BLENDTEXTUREALPHAPM || st.alphaOp == D3DTOP_BLENDTEXTUREALPHA ||
           st.alphaOp == D3DTOP_BLENDTEXTUREALPHAPM;
}

// The fog factor of eye depth d; `fog` names the vec4 of start, end and
// density.
std::string FogFormula(std::uint8_t mode, const std::string& fog)
{
    // The returned expression expects a float named d in the scope where it is pasted, and the
    // caller clamps it. A factor of 1 means no fog: linear fog from 10 to 50 at depth 20 gives (50
    // - 20) / (50 - 10) = 0.75.
    switch (mode) {
    case D3DFOG_LINEAR: return "(" + fog + ".y - d) / (" + fog + ".y - " + fog + ".x)";
    case D3DFOG_EXP: return "exp(-" + fog + ".z * d)";
    case D3DFOG_EXP2: return "exp(-(" + fog + ".z * d) * (" + fog + ".z * d))";
    default: return "1.0";
    }
}

std::string ColorSource(const FfKey& k, std::uint8_t source, const char* material)
{
    // Falls back to the material when the vertex lacks the chosen colour, since the attribute is
    // then not declared and naming it would not compile.
    if (source == D3DMCS_COLOR1 && k.hasColor0) return "aColor0";
    if (source == D3DMCS_COLOR2 && k.hasColor1) return "aColor1";
    return material;
}

}  // namespace

// Writes the declarations first, then main in the order position, point size, colours, fog,
// texture coordinates. The later parts use eye and n, which exist just on the untransformed path,
// so each of them has to exclude rhw before naming either.
std::string VertexProgramText(const FfKey& k)
{
    std::string s = "#version 450 core\n";
    // The block's members must keep the order and sizes of FfUniforms. Because they are all vec4,
    // mat4 or arrays of these, std140 adds no padding and the packed float arrays line up with
    // them.
    s += kBlock;
    // The world matrices change from draw to draw: plain uniforms, sent on
    // their own instead of in the block.
    if (!k.rhw) {
        // Zero blend matrices still needs one world matrix, at index 0.
        const int worlds = k.blendMatrices ? k.blendMatrices : 1;
        s += std::string("uniform mat4 ") + kWorldViewUniform + Fmt("[%d];\n", worlds);
        if (k.hasNormal) s += std::string("uniform mat4 ") + kNormalMatrixUniform + Fmt("[%d];\n", worlds);
    }
    // Locations are fixed numbers matching the Attribute enum, so vertex setup does not depend on
    // which inputs a particular key declares.
    s += "layout(location = 0) in vec4 aPosition;\n";
    if (k.vertexWeights) s += "layout(location = 1) in vec4 aBlendWeight;\n";
    if (k.hasNormal) s += "layout(location = 3) in vec3 aNormal;\n";
    if (k.hasPointSize) s += "layout(location = 4) in float aPointSize;\n";
    if (k.hasColor0) s += "layout(location = 5) in vec4 aColor0;\n";
    if (k.hasColor1) s += "layout(location = 6) in vec4 aColor1;\n";
    for (int i = 0; i < 8; ++i)
        if (k.texCoordSize[i]) s += Fmt("layout(location = %d) in vec4 aTexCoord%d;\n", kAttrTexCoord0 + i, i);
    // Flat shading applies to the two colours; fog, depth and texture coordinates are still
    // interpolated.
    const char* flat = k.flat ? "flat " : "";
    s += std::string(flat) + "out vec4 vDiffuse;\n" + flat + "out vec4 vSpecular;\n";
    s += "out float vFog;\nout float vEyeDepth;\n";
    for (int st = 0; st < kFfStages; ++st)
        if (StageSamples(k, st)) s += Fmt("out vec4 vTexCoord%d;\n", st);
    for (int i = 0; i < kMaxClipPlanes; ++i)
        if (k.clipPlanes & (1u << i)) {
            // The array is declared once at full size, whichever plane bits are set, and the break
            // prevents a second declaration.
            s += Fmt("out float gl_ClipDistance[%d];\n", kMaxClipPlanes);
            break;
        }
    s += "void main() {\n";
    if (k.rhw) {
        // Screen pixels: Direct3D's pixel centres sit on whole numbers, ours
        // half a pixel further on.
        s += "    float w = aPosition.w != 0.0 ? 1.0 / aPosition.w : 1.0;\n"
             "    vec2 ndc = vec2((aPosition.x + 0.5 - uViewport.x) / uViewport.z * 2.0 - 1.0,\n"
             "                    1.0 - (aPosition.y + 0.5 - uViewport.y) / uViewport.w * 2.0);\n"
             "    gl_Position = vec4(ndc, aPosition.z, 1.0) * w;\n"
             "    vEyeDepth = w;\n";
    } else {
        // The incoming w is ignored here; an untransformed position is a point with w = 1.
        s += "    vec4 p = vec4(aPosition.xyz, 1.0);\n";
        if (k.blendMatrices) {
            // The vertex supplies one weight fewer than there are matrices, and the last is what
            // remains of 1. With three matrices and weights 0.5 and 0.3, the third weight is 0.2.
            // More than one matrix requires vertexWeights to be set, as aBlendWeight is otherwise
            // undeclared.
            s += "    float weights[4] = float[4](0.0, 0.0, 0.0, 0.0);\n    float last = 1.0;\n";
            for (int i = 0; i + 1 < k.blendMatrices; ++i)
                s += Fmt("    weights[%d] = aBlendWeight[%d];\n    last -= weights[%d];\n", i, i, i);
            s += Fmt("    weights[%d] = last;\n", k.blendMatrices - 1);
            s += "    vec4 eye = vec4(0.0);\n    vec3 n = vec3(0.0);\n";
            s += Fmt("    for (int i = 0; i < %d; ++i) {\n", k.blendMatrices);
            s += "        eye += weights[i] * (uWorldView[i] * p);\n";
            if (k.hasNormal) s += "        n += weights[i] * (mat3(uNormalMatrix[i]) * aNormal);\n";
            s += "    }\n";
        } else {
            s += "    vec4 eye = uWorldView[0] * p;\n";
            // n exists even without a vertex normal because lighting and coordinate generation
            // name it. A zero n makes every diffuse term 0, leaving ambient and emissive light.
            s += k.hasNormal ? "    vec3 n = mat3(uNormalMatrix[0]) * aNormal;\n" : "    vec3 n = vec3(0.0);\n";
        }
        // Normalising a zero vector is undefined, so such a normal stays zero.
        if (k.normalizeNormals && k.hasNormal) s += "    if (dot(n, n) > 0.0) n = normalize(n);\n";
        // The shift is half a pixel right and down, as on the rhw path: the viewport spans 2
        // units, so 1 / width is half a pixel. Multiplying by w lets the offset survive the
        // perspective divide.
        s += "    gl_Position = uProjection * eye;\n"
             "    gl_Position.xy += vec2(1.0 / uViewport.z, -1.0 / uViewport.w) * gl_Position.w;\n"
             "    vEyeDepth = eye.z;\n";
        for (int i = 0; i < kMaxClipPlanes; ++i)
            if (k.clipPlanes & (1u << i)) s += Fmt("    gl_ClipDistance[%d] = dot(eye, uClipPlane[%d]);\n", i, i);
    }
    // Turns the picture over for both paths, so Direct3D's top row lands in OpenGL's lowest window
    // row. It also reverses the winding that OpenGL sees. Clip distances come from eye space and
    // are unaffected.
    s += "    gl_Position.y = -gl_Position.y;\n";
    if (k.pointScale && !k.rhw) {
        // Direct3D's scale: viewport height x size x sqrt(1 / (A + B d +
        // C d^2)) at eye distance d, held between the minimum and maximum.
        s += std::string("    float size = ") + (k.hasPointSize ? "aPointSize" : "uMisc.x") + ";\n";
        s += "    float d = length(eye.xyz);\n"
             "    float q = uPointScale.x + uPointScale.y * d + uPointScale.z * d * d;\n"
             "    size = q > 0.0 ? uViewport.w * size * sqrt(1.0 / q) : uPointScale.w;\n"
             "    gl_PointSize = clamp(size, max(uMisc.y, 1.0), max(uPointScale.w, 1.0));\n";
    } else if (k.hasPointSize) {
        s += "    gl_PointSize = max(aPointSize, 1.0);\n";
    } else {
        s += "    gl_PointSize = max(uMisc.x, 1.0);\n";
    }
    // Colours.
    if (k.lighting && !k.rhw) {
        // Each material colour may come from the vertex instead, chosen when the text is built, so
        // no branch is left in the shader.
        s += "    vec4 md = " + ColorSource(k, k.diffuseSource, "uMaterialDiffuse") + ";\n";
        s += "    vec4 ma = " + ColorSource(k, k.ambientSource, "uMaterialAmbient") + ";\n";
        s += "    vec4 ms = " + ColorSource(k, k.specularSource, "uMaterialSpecular") + ";\n";
        s += "    vec4 me = " + ColorSource(k, k.emissiveSource, "uMaterialEmissive") + ";\n";
        s += "    vec3 ambient = uGlobalAmbient.rgb;\n    vec3 diffuse = vec3(0.0);\n    vec3 specular = vec3(0.0);\n";
        // Without a local viewer one direction serves all vertices: the eye looks along +z, so the
        // way back to it is -z.
        s += k.localViewer ? "    vec3 toEye = -normalize(eye.xyz);\n" : "    vec3 toEye = vec3(0.0, 0.0, -1.0);\n";
        for (int i = 0; i < k.lightCount; ++i) {
            // The braces give every light its own scope, letting the names l, att and d repeat
            // from light to light.
            s += "    {\n";
            const int type = k.lightTypes[i];
            if (type == D3DLIGHT_DIRECTIONAL) {
                s += Fmt("        vec3 l = uLightDirection[%d].xyz;\n        float att = 1.0;\n", i);
            } else {
                s += Fmt("        vec3 d = uLightPosition[%d].xyz - eye.xyz;\n", i);
                s += "        float dist = length(d);\n        vec3 l = dist > 0.0 ? d / dist : vec3(0.0);\n";
                s += Fmt("        vec4 a = uLightAttenuation[%d];\n", i);
                // Past the range the light contributes nothing. With coefficients 1, 0, 0.25 and
                // distance 2 the factor is 1 / (1 + 0 + 1) = 0.5; the tiny floor prevents division
                // by zero when all coefficients are 0.
                s += "        float att = dist > a.x ? 0.0 : 1.0 / max(a.y + a.z * dist + a.w * dist * dist, 1e-20);\n";
                if (type == D3DLIGHT_SPOT) {
                    // The two minus signs cancel: uLightDirection points towards the light, as l
                    // does, so rho is 1 on the cone's axis and falls away from it.
                    s += Fmt("        float rho = dot(-l, -uLightDirection[%d].xyz);\n", i);
                    s += Fmt("        vec4 sp = uLightSpot[%d];\n", i);
                    // Full light inside the inner cone, none outside the outer one, a power curve
                    // between. With cosines 0.9 and 0.7, rho 0.8 and falloff 1, the factor is 0.1
                    // / 0.2 = 0.5.
                    s += "        float spot = rho > sp.x ? 1.0 : rho <= sp.y ? 0.0\n"
                         "                   : pow(clamp((rho - sp.y) / max(sp.x - sp.y, 1e-20), 0.0, 1.0), sp.z);\n"
                         "        att *= spot;\n";
                }
            }
            // Ambient light is attenuated too, but does not depend on the normal.
            s += Fmt("        ambient += att * uLightAmbient[%d].rgb;\n", i);
            s += "        float nl = max(dot(n, l), 0.0);\n";
            s += Fmt("        diffuse += att * nl * uLightDiffuse[%d].rgb;\n", i);
            if (k.specularEnable) {
                s += "        vec3 h = normalize(l + toEye);\n"
                     "        float nh = max(dot(n, h), 0.0);\n";
                // uGlobalAmbient.w holds the specular power. The nl test keeps highlights off
                // surfaces facing away, and the power test avoids pow(0, 0), which GLSL leaves
                // undefined.
                s +=
                    Fmt("        if (nl > 0.0 && uGlobalAmbient.w > 0.0) specular += att * pow(nh, uGlobalAmbient.w) "
                        "* uLightSpecular[%d].rgb;\n",
                        i);
            }
            s += "    }\n";
        }
        // Alpha comes from the diffuse source alone; lights do not change it.
        s += "    vDiffuse = clamp(vec4(me.rgb + ma.rgb * ambient + md.rgb * diffuse, md.a), 0.0, 1.0);\n";
        s += "    vSpecular = clamp(vec4(ms.rgb * specular, ";
        s += k.hasColor1 ? "aColor1.a" : "1.0";
        s += "), 0.0, 1.0);\n";
    } else {
        // Unlit vertices pass their colours through. A missing diffuse becomes white, which is
        // neutral when modulated, and a missing specular becomes black, which adds nothing.
        s += k.hasColor0 ? "    vDiffuse = aColor0;\n" : "    vDiffuse = vec4(1.0);\n";
        s += k.hasColor1 ? "    vSpecular = aColor1;\n" : "    vSpecular = vec4(0.0, 0.0, 0.0, 1.0);\n";
    }
    // Fog computed per vertex, or the fog value the vertex carries.
    if (k.fog && k.fogTableMode == D3DFOG_NONE && k.fogVertexMode != D3DFOG_NONE && !k.rhw) {
        s += k.rangeFog ? "    float d = length(eye.xyz);\n" : "    float d = abs(eye.z);\n";
        s += std::string("    vFog = clamp(") + FogFormula(k.fogVertexMode, "uFog") + ", 0.0, 1.0);\n";
    } else {
        // The specular colour's alpha serves as the fog factor here, and 1 means unfogged. With
        // table fog the pixel program works from vEyeDepth and does not read this value.
        s += k.hasColor1 ? "    vFog = aColor1.a;\n" : "    vFog = 1.0;\n";
    }
    // Texture coordinates.
    for (int st = 0; st < kFfStages; ++st) {
        if (!StageSamples(k, st)) continue;
        const FfStage& t = k.stages[st];
        std::string src;
        const std::string n = std::to_string(st);
        // Generated coordinates need eye and n, which the rhw path does not declare, so
        // pretransformed vertices use their own sets.
        switch (k.rhw ? 0 : t.coordGen) {
        case 1: src = "vec4(n, 1.0)"; break;
        case 2: src = "vec4(eye.xyz, 1.0)"; break;
        case 3: src = "vec4(reflect(normalize(eye.xyz), n), 1.0)"; break;
        case 4:
            // The stage number in the names lets several stages use sphere mapping within one
            // main. A reflection straight back at the viewer, (0, 0, -1), gives m = 2 * sqrt(4) =
            // 4 and so the centre of the map, (0.5, 0.5).
            s += "    vec3 r" + n + " = reflect(normalize(eye.xyz), n);\n";
            s += "    float m" + n + " = 2.0 * sqrt(r" + n + ".x * r" + n + ".x + r" + n + ".y * r" + n + ".y + (r" +
                 n + ".z - 1.0) * (r" + n + ".z - 1.0));\n";
            src = "vec4(r" + n + ".x / m" + n + " + 0.5, r" + n + ".y / m" + n + " + 0.5, 0.0, 1.0)";
            break;
        default: {
            // The mask keeps the set within the eight entries of texCoordSize.
            const int set = t.coordIndex & 7;
            const int size = k.texCoordSize[set];
            // The component after the last one given is 1, so that a
            // two-component set moves with the third row of its matrix.
            if (size == 0) {
                src = "vec4(0.0, 0.0, 0.0, 1.0)";
            } else if (size == 1) {
                src = Fmt("vec4(aTexCoord%d.x, 1.0, 0.0, 0.0)", set);
            } else if (size == 2) {
                src = Fmt("vec4(aTexCoord%d.xy, 1.0, 0.0)", set);
            } else if (size == 3) {
                src = Fmt("vec4(aTexCoord%d.xyz, 1.0)", set);
            } else {
                src = Fmt("aTexCoord%d", set);
            }
        }
        }
        // All four products are kept whatever the count; the count matters again in the pixel
        // program, where it picks the divisor for projected coordinates.
        if (t.transformCount) {
            s += Fmt("    vTexCoord%d = uTextureMatrix[%d] * ", st, st) + src + ";\n";
        } else {
            s += Fmt("    vTexCoord%d = ", st) + src + ";\n";
        }
    }
    s += "}\n";
    return s;
}

namespace {

// Turns an argument selector into a GLSL vec4 expression. The text may name a texN that is not
// declared, which is harmless as long as Operation leaves that argument out.
std::string Arg(std::uint8_t a, int stage)
{
    std::string v;
    switch (a & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE: v = "vDiffuse"; break;
    case D3DTA_CURRENT: v = "cur"; break;
    case D3DTA_TEXTURE: v = Fmt("tex%d", stage); break;
    case D3DTA_TFACTOR: v = "uTextureFactor"; break;
    case D3DTA_SPECULAR: v = "vSpecular"; break;
    case D3DTA_TEMP: v = "temp"; break;
    case D3DTA_CONSTANT: v = Fmt("uStageConstant[%d]", stage); break;
    default: v = "cur"; break;
    }
    // Replication comes before the complement, so both together give one minus alpha: an alpha of
    // 0.25 yields 0.75 in all channels.
    if (a & D3DTA_ALPHAREPLICATE) v = "(" + v + ").aaaa";
    if (a & D3DTA_COMPLEMENT) v = "(vec4(1.0) - " + v + ")";
    return v;
}

// One colour or alpha operation on whole vec4s.
std::string Operation(std::uint8_t op, const std::string& a0, const std::string& a1, const std::string& a2, int stage)
{
    const std::string t = Fmt("tex%d", stage);
    // Many results are bare sums or products without outer brackets, so they must be pasted where
    // precedence cannot matter, as PixelProgramText does inside clamp. In the mix forms argument 2
    // comes first, so a factor of 1 selects argument 1.
    switch (op) {
    case D3DTOP_SELECTARG1: return a1;
    case D3DTOP_SELECTARG2: return a2;
    case D3DTOP_MODULATE: return a1 + " * " + a2;
    case D3DTOP_MODULATE2X: return "2.0 * " + a1 + " * " + a2;
    case D3DTOP_MODULATE4X: return "4.0 * " + a1 + " * " + a2;
    case D3DTOP_ADD: return a1 + " + " + a2;
    // The bias makes 0.5 neutral: 0.75 + 0.5 - 0.5 stays 0.75, and smaller second arguments
    // darken.
    case D3DTOP_ADDSIGNED: return a1 + " + " + a2 + " - vec4(0.5)";
    case D3DTOP_ADDSIGNED2X: return "2.0 * (" + a1 + " + " + a2 + " - vec4(0.5))";
    case D3DTOP_SUBTRACT: return a1 + " - " + a2;
    case D3DTOP_ADDSMOOTH: return a1 + " + " + a2 + " - " + a1 + " * " + a2;
    case D3DTOP_BLENDDIFFUSEALPHA: return "mix(" + a2 + ", " + a1 + ", vDiffuse.a)";
    case D3DTOP_BLENDTEXTUREALPHA: return "mix(" + a2 + ", " + a1 + ", " + t + ".a)";
    case D3DTOP_BLENDFACTORALPHA: return "mix(" + a2 + ", " + a1 + ", uTextureFactor.a)";
    case D3DTOP_BLENDTEXTUREALPHAPM: return a1 + " + " + a2 + " * (1.0 - " + t + ".a)";
    case D3DTOP_BLENDCURRENTALPHA: return "mix(" + a2 + ", " + a1 + ", cur.a)";
    case D3DTOP_PREMODULATE: return a1;
    case D3DTOP_MODULATEALPHA_ADDCOLOR: return "(" + a1 + " + (" + a1 + ").a * " + a2 + ")";
    case D3DTOP_MODULATECOLOR_ADDALPHA: return "(" + a1 + " * " + a2 + " + (" + a1 + ").aaaa)";
    case D3DTOP_MODULATEINVALPHA_ADDCOLOR: return "((1.0 - (" + a1 + ").a) * " + a2 + " + " + a1 + ")";
    case D3DTOP_MODULATEINVCOLOR_ADDALPHA: return "((vec4(1.0) - " + a1 + ") * " + a2 + " + (" + a1 + ").aaaa)";
    // Both inputs are expanded from 0..1 to -1..1 first. Two colours of (0.5, 0.5, 1) become (0,
    // 0, 1) and their product is 1, copied to all four channels.
    case D3DTOP_DOTPRODUCT3: return "vec4(dot((" + a1 + ").rgb * 2.0 - 1.0, (" + a2 + ").rgb * 2.0 - 1.0))";
    case D3DTOP_MULTIPLYADD: return a0 + " + " + a1 + " * " + a2;
    case D3DTOP_LERP: return "mix(" + a2 + ", " + a1 + ", " + a0 + ")";
    default: return a1;  // bump mapping is not drawn: the first argument passes
    }
}

}  // namespace

// Chains the stages through two registers, cur and temp, and then applies the steps that follow
// texturing. Its inputs must mirror the outputs of VertexProgramText for the same key.
std::string PixelProgramText(const FfKey& k)
{
    std::string s = "#version 450 core\n";
    // This block must match FfPixelUniforms member for member; it too consists of vec4s, so there
    // is no padding.
    s += kPixelBlock;
    const char* flat = k.flat ? "flat " : "";
    s += std::string(flat) + "in vec4 vDiffuse;\n" + flat + "in vec4 vSpecular;\n";
    s += "in float vFog;\nin float vEyeDepth;\n";
    for (int st = 0; st < kFfStages; ++st) {
        if (!StageSamples(k, st)) continue;
        s += Fmt("in vec4 vTexCoord%d;\n", st);
        // The sampler's binding is the stage number, and it is declared just for stages with a
        // texture bound.
        if (k.stages[st].texture) s += Fmt("layout(binding = %d) uniform sampler2D uTexture%d;\n", st, st);
    }
    s += "layout(location = 0) out vec4 oColor;\n";
    // cur starts as the diffuse colour, so with stage 0 disabled the interpolated vertex colour
    // comes through untextured.
    s += "void main() {\n    vec4 cur = vDiffuse;\n    vec4 temp = vec4(0.0);\n";
    for (int st = 0; st < kFfStages; ++st) {
        const FfStage& t = k.stages[st];
        // Stops at the same stage as StageActive, so later stages neither sample nor compute.
        if (t.colorOp == D3DTOP_DISABLE) break;
        if (StageSamples(k, st)) {
            if (!t.texture) {
                s += Fmt("    vec4 tex%d = vec4(1.0);  // a stage without a texture reads white\n", st);
            } else {
                std::string coord = Fmt("vTexCoord%d.xy", st);
                // A point sprite's texture runs across its square.
                if (k.pointSprite) coord = "gl_PointCoord";
                // Projection divides by the last component the transform produces. With a count of
                // 3, coordinates (2, 4, 8) sample at (0.25, 0.5). A count below 2 leaves no
                // separate divisor, so no division is written.
                if (!k.pointSprite && t.projected && t.transformCount >= 2) {
                    const char* last = t.transformCount == 2 ? "y" : t.transformCount == 3 ? "z" : "w";
                    coord = Fmt("(vTexCoord%d.xy / vTexCoord%d.", st, st) + last + ")";
                }
                s += Fmt("    vec4 tex%d = texture(uTexture%d, ", st, st) + coord + ");\n";
            }
        }
        // Argument 0 is built for every operation, but Operation uses it just for MULTIPLYADD and
        // LERP, the same two that ReadsArg allows for.
        const std::string c =
            Operation(t.colorOp, Arg(t.colorArg0, st), Arg(t.colorArg1, st), Arg(t.colorArg2, st), st);
        const char* result = (t.resultArg & D3DTA_SELECTMASK) == D3DTA_TEMP ? "temp" : "cur";
        // Colour and alpha go into scoped locals before the register is written, so the alpha
        // operation still sees the previous stage's cur or temp. The clamp limits each stage's
        // result to 0..1 before the next reads it.
        s += "    {\n";
        s += "        vec4 c = clamp(" + c + ", 0.0, 1.0);\n";
        // The dot product fills alpha as well, overriding the stage's alpha operation.
        if (t.colorOp == D3DTOP_DOTPRODUCT3) {
            s += "        vec4 a = c;\n";
        } else if (t.alphaOp == D3DTOP_DISABLE) {
            // With no alpha operation the alpha of cur is carried on, even when the result goes to
            // temp.
            s += "        vec4 a = cur;\n";
        } else {
            const std::string a =
                Operation(t.alphaOp, Arg(t.alphaArg0, st), Arg(t.alphaArg1, st), Arg(t.alphaArg2, st), st);
            s += "        vec4 a = clamp(" + a + ", 0.0, 1.0);\n";
        }
        s += std::string("        ") + result + " = vec4(c.rgb, a.a);\n";
        s += "    }\n";
    }
    // Specular is added after the last stage, so textures do not modulate it, and before fog, so
    // fog covers it. Alpha is left alone for the test below.
    if (k.specularEnable) s += "    cur.rgb = clamp(cur.rgb + vSpecular.rgb, 0.0, 1.0);\n";
    if (k.alphaTest) {
        // Indexed by the D3DCMP value. NEVER is handled on its own, and ALWAYS or an out-of-range
        // value writes no test.
        static const char* const cmp[] = {"false", "false", "<", "==", "<=", ">", "!=", ">=", "true"};
        const DWORD f = k.alphaFunc;
        if (f == D3DCMP_NEVER) {
            s += "    discard;\n";
        } else if (f >= D3DCMP_LESS && f <= D3DCMP_GREATEREQUAL) {
            // Alpha is rounded to a whole step of 0..255 to compare exactly with the reference in
            // uPixelFog.w. An alpha of 0.5 becomes floor(127.5 + 0.5) = 128 and passes
            // GREATEREQUAL against 128.
            s += std::string("    if (!(floor(cur.a * 255.0 + 0.5) ") + cmp[f] + " uPixelFog.w)) discard;\n";
        }
    }
    if (k.fog) {
        // Table fog takes precedence and is evaluated per pixel from the interpolated depth;
        // otherwise the vertex factor is used.
        if (k.fogTableMode != D3DFOG_NONE) {
            s += "    float d = abs(vEyeDepth);\n";
            s += std::string("    float f = clamp(") + FogFormula(k.fogTableMode, "uPixelFog") + ", 0.0, 1.0);\n";
        } else {
            s += "    float f = clamp(vFog, 0.0, 1.0);\n";
        }
        // A factor of 1 keeps the pixel's colour and 0 gives pure fog colour. Alpha is not fogged.
        s += "    cur.rgb = mix(uFogColor.rgb, cur.rgb, f);\n";
    }
    s += "    oColor = cur;\n}\n";
    return s;
}

}  // namespace d3d9sim::gl
