/*
 * Turns translated Direct3D shader text into GLSL 4.50 core programs and reports where their float
 * constants sit. Text already marked core passes nearly untouched; older GLSL is rewritten in
 * stages: built-in names are swapped first, then the declarations ahead of main are converted line
 * by line, and last a new header, those declarations and main are joined. The later stages search
 * for the new names, so the renaming has to come before them. Vertex and pixel stages meet through
 * shared varying names such as vDiffuse and vFog, and pixel programs finish with an alpha test in
 * the shader, which core OpenGL no longer has as fixed state.
 */
#include "d3d9/gl/shader_program.h"

#include <cstdio>
#include <regex>
#include <sstream>

#include "d3d9/d3d9types.h"
#include "d3d9/gl/ff_program.h"

namespace d3d9sim::gl {
namespace {

// Replaces `from` by `to` wherever it stands as a whole identifier.
void ReplaceWord(std::string& s, const std::string& from, const std::string& to)
{
    auto ident = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    std::size_t pos = 0;
    while ((pos = s.find(from, pos)) != std::string::npos) {
        const bool startOk = pos == 0 || !ident(s[pos - 1]);
        const std::size_t end = pos + from.size();
        // A name ending in a bracket, such as gl_TexCoord[0], is complete by itself, so what
        // follows it does not matter. For a plain name the next character decides: texture2D is
        // left alone inside texture2DProj.
        const bool endOk = end >= s.size() || !ident(s[end]) || !ident(from.back());
        if (startOk && endOk) {
            s.replace(pos, from.size(), to);
            // Continuing after the inserted text keeps a replacement that contains the searched
            // name from being matched again without end.
            pos += to.size();
        } else {
            pos = end;
        }
    }
}

// Appends Direct3D's alpha test of `output` to the end of a pixel program's
// main (the last function of the text).
std::string WithAlphaTest(std::string text, const std::string& output)
{
    // The call goes in before the helper function does: the helper lands ahead of main and would
    // shift this offset.
    const std::size_t close = text.rfind('}');
    if (close == std::string::npos) return text;
    text.insert(close, std::string("\tryo_AlphaTest(") + output + ".a);\n");
    const std::size_t main = text.find("void main()");
    const std::string test =
        std::string("uniform vec2 ") + kAlphaTest + ";\n" +
        "void ryo_AlphaTest(float alpha) {\n"
        "\tint f = int(" +
        kAlphaTest +
        ".x);\n"
        "\tfloat a = floor(clamp(alpha, 0.0, 1.0) * 255.0 + 0.5), r = " +
        kAlphaTest +
        ".y;\n"
        "\tbool pass = f == 0 || f == 8 || (f == 2 && a < r) || (f == 3 && a == r) ||\n"
        "\t    (f == 4 && a <= r) || (f == 5 && a > r) || (f == 6 && a != r) || (f == 7 && a >= r);\n"
        "\tif (!pass) discard;\n}\n";
    // The helper compares on a 0 to 255 scale, so the reference in .y must use it too: alpha 0.5
    // becomes floor(127.5 + 0.5) = 128, which passes function 7 with reference 128 and fails
    // function 5. Function 1 matches no clause and discards every fragment.
    text.insert(main == std::string::npos ? close : main, test);
    return text;
}

}  // namespace

// Returns -1 for a usage or index without a slot; CoreProgramText then declares the input as a
// zero-filled global. Both position usages share one location.
int AttributeLocation(int usage, int index)
{
    switch (usage) {
    case D3DDECLUSAGE_POSITION:
    case D3DDECLUSAGE_POSITIONT: return index == 0 ? kAttrPosition : -1;
    case D3DDECLUSAGE_BLENDWEIGHT: return index == 0 ? kAttrBlendWeight : -1;
    case D3DDECLUSAGE_BLENDINDICES: return index == 0 ? kAttrBlendIndices : -1;
    case D3DDECLUSAGE_NORMAL: return index == 0 ? kAttrNormal : -1;
    case D3DDECLUSAGE_PSIZE: return index == 0 ? kAttrPointSize : -1;
    case D3DDECLUSAGE_COLOR: return index == 0 ? kAttrColor0 : index == 1 ? kAttrColor1 : -1;
    case D3DDECLUSAGE_TEXCOORD: return index >= 0 && index < 8 ? kAttrTexCoord0 + index : -1;
    default: return -1;
    }
}

// Each pair is the constant register and its index in the uniform array. The two are equal when
// the array is kept whole; otherwise they come from the text's defines, so "#define vs_c12
// vs_uniforms_vec4[3]" yields (12, 3), and a register without a define gets no pair.
std::vector<std::pair<int, int>> ConstantSlots(const internal::GlslShader& shader)
{
    if (shader.core || shader.wholeConstantArray) {
        std::vector<std::pair<int, int>> slots;
        for (int i = 0; i < shader.floatConstants; ++i) slots.emplace_back(i, i);
        return slots;
    }
    const std::string& text = shader.text;
    const bool vertex = shader.vertex;
    const std::string prefix = vertex ? "vs" : "ps";
    const std::regex define("#define " + prefix + "_c([0-9]+) " + prefix + "_uniforms_vec4\\[([0-9]+)\\]");
    std::vector<std::pair<int, int>> slots;
    for (std::sregex_iterator it(text.begin(), text.end(), define), end; it != end; ++it)
        slots.emplace_back(std::stoi((*it)[1]), std::stoi((*it)[2]));
    return slots;
}

std::string CoreProgramText(const internal::GlslShader& shader)
{
    if (shader.core) {
        std::smatch m;
        if (shader.vertex ||
            !std::regex_search(shader.text, m, std::regex(R"(layout\(location = 0\) out vec4 (\w+);)")))
            return shader.text;
        // The output's name is taken from its declaration, since core text may call it anything.
        return WithAlphaTest(shader.text, m[1].str());
    }
    std::string body = shader.text;
    const std::size_t versionEnd = body.find('\n');
    // The old version line has to go because the new one must open the text.
    if (body.compare(0, 8, "#version") == 0 && versionEnd != std::string::npos) body.erase(0, versionEnd + 1);

    // The built-in varyings of GLSL 1.10 become the fixed-function programs'.
    for (int i = 7; i >= 0; --i) {
        const std::string n = std::to_string(i);
        ReplaceWord(body, "gl_TexCoord[" + n + "]", "vTexCoord" + n);
    }
    if (shader.vertex) {
        ReplaceWord(body, "gl_FrontColor", "vDiffuse");
        ReplaceWord(body, "gl_FrontSecondaryColor", "vSpecular");
    } else {
        ReplaceWord(body, "gl_Color", "vDiffuse");
        ReplaceWord(body, "gl_SecondaryColor", "vSpecular");
        ReplaceWord(body, "gl_FragColor", "oColor");
        ReplaceWord(body, "gl_FragData[0]", "oColor");
        ReplaceWord(body, "texture2DProj", "textureProj");
        ReplaceWord(body, "texture2DLod", "textureLod");
        // Core GLSL picks the overload by sampler type, so the separate 2D, cube and 3D lookups
        // become one name.
        ReplaceWord(body, "texture2D", "texture");
        ReplaceWord(body, "textureCube", "texture");
        ReplaceWord(body, "texture3D", "texture");
    }
    ReplaceWord(body, "gl_FogFragCoord", "vFog");
    if (shader.vertex) {
        // The translator names the point-size output after its register
        // number (oPts is register 2 of its kind): it is the built-in point
        // size.
        ReplaceWord(body, "gl_PointSize2", "gl_PointSize");
        // The fog output comes as a varying of its own: it is the fog value
        // the fixed-function fragment stage reads.
        std::smatch fog;
        if (std::regex_search(body, fog, std::regex(R"(#define vs_oFog (\w+))")) && fog[1].str() != "vFog") {
            // The name is copied before the renaming because the match only points into body,
            // which ReplaceWord changes.
            const std::string name = fog[1].str();
            ReplaceWord(body, name, "vFog");
            const std::string declaration = "varying float vFog;\n";
            // After the renaming, the shader's own declaration would clash with the vFog output
            // that the vertex header declares.
            if (const std::size_t at = body.find(declaration); at != std::string::npos)
                body.erase(at, declaration.size());
        }
    }

    // Declarations of attributes take the backend's locations; global
    // variables that start as a varying (texture and colour registers of
    // version 1 pixel shaders) are set at the start of main instead, as
    // core GLSL wants constant initialisers.
    std::string head, initialise;
    std::istringstream lines(body.substr(0, body.find("void main()")));
    // Without a main the search gives npos, on which substr would throw; clamping to the size
    // leaves rest empty.
    const std::string rest = body.substr(std::min(body.size(), body.find("void main()")));
    const std::regex attribute(R"(^attribute (\w+) (\w+);$)");
    // Matches only a type, a name and a value: "vec4 t0 = vTexCoord0;" splits into a bare
    // declaration and an assignment in main. A line with a further qualifier, such as "const vec4
    // c = vec4(1.0);", does not match and is copied unchanged.
    const std::regex global(R"(^(\w+) (\w+) = (.+);$)");
    std::string line;
    while (std::getline(lines, line)) {
        std::smatch m;
        if (std::regex_match(line, m, attribute)) {
            int location = -1;
            for (const auto& a : shader.attributes)
                if (a.name == m[2].str()) location = AttributeLocation(a.usage, a.index);
            if (location >= 0) {
                head +=
                    "layout(location = " + std::to_string(location) + ") in " + m[1].str() + " " + m[2].str() + ";\n";
            } else {
                head += m[1].str() + " " + m[2].str() + " = " + m[1].str() + "(0.0);\n";
            }
        } else if (std::regex_match(line, m, global) && m[1].str() != "const" && line.find("uniform") != 0) {
            head += m[1].str() + " " + m[2].str() + ";\n";
            // Source order is kept, so an initialiser may read a global set before it.
            initialise += "\t" + m[2].str() + " = " + m[3].str() + ";\n";
        } else {
            head += line + "\n";
        }
    }

    std::string text = "#version 450 core\n";
    // A plain substring test on the renamed body; a chance match merely declares an input that
    // goes unread.
    auto uses = [&](const std::string& name) { return body.find(name) != std::string::npos; };
    if (shader.vertex) {
        text += "out vec4 vDiffuse;\nout vec4 vSpecular;\nout float vFog;\nout float vEyeDepth;\n";
        for (int i = 0; i < 8; ++i) text += "out vec4 vTexCoord" + std::to_string(i) + ";\n";
        text += std::string("uniform vec4 ") + kPositionFixup + ";\n";
        // Outputs the shader does not write read as Direct3D's defaults.
        initialise = "\tvDiffuse = vec4(1.0); vSpecular = vec4(0.0); vFog = 1.0;\n" + initialise;
        for (int i = 0; i < 8; ++i) initialise += "\tvTexCoord" + std::to_string(i) + " = vec4(0.0, 0.0, 0.0, 1.0);\n";
    } else {
        if (uses("vDiffuse")) text += "in vec4 vDiffuse;\n";
        if (uses("vSpecular")) text += "in vec4 vSpecular;\n";
        if (uses("vFog")) text += "in float vFog;\n";
        for (int i = 0; i < 8; ++i)
            if (uses("vTexCoord" + std::to_string(i))) text += "in vec4 vTexCoord" + std::to_string(i) + ";\n";
        // Declared even if the shader never names it, since the appended alpha test reads
        // oColor.a.
        text += "layout(location = 0) out vec4 oColor;\n";
    }
    text += head;
    std::string main = rest;
    const std::size_t open = main.find('{');
    if (open != std::string::npos) main.insert(open + 1, "\n" + initialise);
    if (shader.vertex) {
        const std::size_t close = main.rfind('}');
        // The offset is multiplied by w so that it survives the perspective division unchanged: x
        // = 2, w = 4 and an offset of 0.01 give 2.04 / 4 = 0.51. The y flip comes last, so the
        // offset's y is given in the unflipped direction. This goes before the last brace of the
        // text, so main must be the final function.
        if (close != std::string::npos)
            main.insert(close, std::string("\tvEyeDepth = gl_Position.w;\n\tgl_Position.xy += ") + kPositionFixup +
                                   ".xy * gl_Position.w;\n\tgl_Position.y = -gl_Position.y;\n");
    }
    text += main;
    return shader.vertex ? text : WithAlphaTest(text, "oColor");
}

}  // namespace d3d9sim::gl
