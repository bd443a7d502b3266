// Fuzz target: high-level pixel shader text. The compile runs in a child
// process, where nothing it does is seen by the fuzzer; the steps that read
// the text before the front end (the preprocessor and the checks that keep
// the front end from text it crashes on) run here on every input, with
// coverage. Of the text they let through, one input in 8 (by a hash of the
// text, so that a replay does the same) is compiled whole through
// D3DXCompileShader; of the text they refuse, one in 16 is compiled too, and
// must be refused with the same message. A compile costs a round trip to the
// child and the front end's whole work, several times the steps here: with a
// share compiled, the target makes about as many compiles a minute as when
// it compiled every accepted text, while the steps here run on many times
// more inputs. The seeds that compile are in the share.
//
// The compiler keeps its answers by request: a replayed input may be
// answered without the child, with the answer the child gave the first time,
// and the checks below hold either way.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "d3d9/d3d9_sim.h"
#include "d3d9/d3dx9.h"
#include "d3d9/hlsl_compiler.h"
#include "d3d9/shader_code.h"
#include "d3d9/sim_internal.h"
#include "fuzz_quarantine.h"
#include "returned_shader_code.h"

namespace {

std::uint32_t Hash(const std::string& text)
{
    std::uint32_t h = 2166136261u;
    for (const char c : text) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h;
}

}  // namespace

// The front end's set-up allocates some 130 KB on every call (its memory
// pools, tables of names): 1 MB of quarantine holds the blocks freed by
// several inputs. Its pools are blocks of kilobytes that it fills itself, so
// ASan's own fill of them is left out; and every fork of the compiler's
// child (a crash in the front end starts a new one) makes each page this
// process writes afterwards a copy to make, so the less of them an input
// writes, the better. Ten frames of each allocation are recorded.
RYO_FUZZ_QUARANTINE_MB_STACKS_UNFILLED(1, 10)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The text as D3DXCompileShader reads it: up to its first zero byte.
    const auto* chars = reinterpret_cast<const char*>(data);
    const std::string text(chars, strnlen(chars, size));
    const std::vector<d3d9sim::internal::ShaderMacro> macros{{"A", "1"}};
    std::string expanded;
    std::string refusal;
    if (d3d9sim::internal::PreprocessPixelShaderText(text, macros, "main", expanded, refusal)) {
        refusal = d3d9sim::internal::RefusalOfPreprocessedText(expanded);
    }
    const std::uint32_t hash = Hash(text);
    if (!refusal.empty()) {
        if (hash % 16 != 0) return 0;
        const auto compiled = d3d9sim::internal::CompilePixelShaderText(text, macros, "main");
        if (compiled.ok || compiled.messages != refusal) __builtin_trap();
        return 0;
    }
    if (hash % 8 != 0) return 0;
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    const D3DXMACRO defines[] = {{"A", "1"}, {nullptr, nullptr}};
    D3DXCompileShader(text.data(), static_cast<UINT>(text.size()), defines, nullptr, "main", "ps_2_0", 0, &code,
                      &errors, nullptr);
    fuzzshader::CheckAndRelease(code, errors);
    return 0;
}
