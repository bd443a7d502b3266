// What the D3DX front ends return always reads back whole: the fuzz targets
// of shader text stop at code that does not parse or translate.
#pragma once

#include "d3d9/d3dx9.h"
#include "d3d9/shader_code.h"
#include "d3d9/sim_internal.h"

namespace fuzzshader {

// Checks the code a front end returned, then releases it and the messages
// (either may be null).
inline void CheckAndRelease(ID3DXBuffer* code, ID3DXBuffer* errors)
{
    if (code) {
        d3d9sim::internal::ParsedShader parsed;
        const auto* tokens = static_cast<const DWORD*>(code->GetBufferPointer());
        if (!d3d9sim::internal::ParseShaderCode(tokens, code->GetBufferSize() / 4, parsed)) __builtin_trap();
        if (!d3d9sim::internal::TranslateShaderCode(tokens, parsed.tokenCount).ok) __builtin_trap();
        code->Release();
    }
    if (errors) errors->Release();
}

}  // namespace fuzzshader
