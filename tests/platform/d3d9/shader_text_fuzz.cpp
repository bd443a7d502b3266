// Fuzz target: assembly shader text through the D3DX assembler, and shader
// code of any shape through the device's reader. High-level text has a
// target of its own (hlsl_text_fuzz.cpp).
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "d3d9/d3d9_sim.h"
#include "d3d9/d3dx9.h"
#include "d3d9/shader_code.h"
#include "d3d9/sim_internal.h"
#include "returned_shader_code.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) return 0;
    const bool assembly = (data[0] & 1) == 0;
    ++data;
    --size;
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    if (assembly) {
        const std::string text(reinterpret_cast<const char*>(data), size);
        const D3DXMACRO defines[] = {{"A", "1"}, {nullptr, nullptr}};
        D3DXAssembleShader(text.data(), static_cast<UINT>(text.size()), defines, nullptr, 0, &code, &errors);
    } else {
        std::vector<DWORD> tokens(size / 4);
        if (!tokens.empty()) std::memcpy(tokens.data(), data, tokens.size() * 4);
        d3d9sim::internal::ParsedShader parsed;
        if (d3d9sim::internal::ParseShaderCode(tokens.data(), tokens.size(), parsed)) {
            // What the device would take goes through the checks and the
            // translation the backend runs.
            d3d9sim::internal::ValidateShaderCode(tokens.data(), parsed.tokenCount, {256, 512}, nullptr);
            d3d9sim::internal::TranslateShaderCode(tokens.data(), parsed.tokenCount);
        }
    }
    fuzzshader::CheckAndRelease(code, errors);
    return 0;
}
