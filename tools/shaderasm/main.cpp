// ryo_shaderasm OUTPUT.cpp ID:KIND:PATH ...
//
// Writes a C++ source holding the "SHADER" resources of the game's resource
// library: for KIND "code" the text at PATH assembled to Direct3D 9 byte
// code with the platform's assembler, the macro SHADER_ID defined as ID (so
// one text can hold a family of shaders), for KIND "text" the text's
// bytes as they are (built at run time with the ocean's macro set). Fails,
// naming the file and the assembler's messages, when a text does not
// assemble.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "d3d9/d3dx9.h"

namespace {

struct Resource {
    unsigned id = 0;
    std::vector<unsigned char> bytes;
};

bool ReadText(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool Assemble(unsigned id, const std::string& path, const std::string& text, std::vector<unsigned char>& out)
{
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    const std::string idText = std::to_string(id);
    const D3DXMACRO macros[] = {{"SHADER_ID", idText.c_str()}, {nullptr, nullptr}};
    const HRESULT hr =
        D3DXAssembleShader(text.data(), static_cast<UINT>(text.size()), macros, nullptr, 0, &code, &errors);
    if (FAILED(hr) || !code) {
        std::fprintf(stderr, "%s: does not assemble as %u\n", path.c_str(), id);
        if (errors) std::fwrite(errors->GetBufferPointer(), 1, errors->GetBufferSize(), stderr);
        if (errors) errors->Release();
        if (code) code->Release();
        return false;
    }
    const auto* p = static_cast<const unsigned char*>(code->GetBufferPointer());
    out.assign(p, p + code->GetBufferSize());
    code->Release();
    if (errors) errors->Release();
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: ryo_shaderasm OUTPUT.cpp ID:KIND:PATH ...\n");
        return 2;
    }
    std::vector<Resource> resources;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto first = arg.find(':');
        const auto second = first == std::string::npos ? first : arg.find(':', first + 1);
        if (second == std::string::npos) {
            std::fprintf(stderr, "%s: expected ID:KIND:PATH\n", arg.c_str());
            return 2;
        }
        Resource r;
        r.id = static_cast<unsigned>(std::stoul(arg.substr(0, first)));
        const std::string kind = arg.substr(first + 1, second - first - 1);
        const std::string path = arg.substr(second + 1);
        std::string text;
        if (!ReadText(path, text)) {
            std::fprintf(stderr, "%s: cannot read\n", path.c_str());
            return 1;
        }
        if (kind == "code") {
            if (!Assemble(r.id, path, text, r.bytes)) return 1;
        } else if (kind == "text") {
            r.bytes.assign(text.begin(), text.end());
        } else {
            std::fprintf(stderr, "%s: unknown kind %s\n", arg.c_str(), kind.c_str());
            return 2;
        }
        resources.push_back(std::move(r));
    }
    std::ostringstream out;
    out << "// Written by ryo_shaderasm from the shader texts; do not edit.\n"
           "#include \"app/services/shaderresources.h\"\n\nnamespace {\n";
    for (const Resource& r : resources) {
        out << "const unsigned char kShader" << r.id << "[] = {";
        for (std::size_t b = 0; b < r.bytes.size(); ++b)
            out << (b % 16 ? " " : "\n    ") << unsigned(r.bytes[b]) << ",";
        out << "\n};\n";
    }
    out << "const SShaderResource kTable[] = {\n";
    for (const Resource& r : resources)
        out << "    {" << r.id << ", kShader" << r.id << ", sizeof(kShader" << r.id << ")},\n";
    out << "};\n}  // namespace\n\n"
           "const SShaderResource* GetShaderResources(std::size_t* count)\n{\n"
           "    *count = sizeof(kTable) / sizeof(kTable[0]);\n    return kTable;\n}\n";
    std::ofstream file(argv[1], std::ios::binary);
    file << out.str();
    return file ? 0 : 1;
}
