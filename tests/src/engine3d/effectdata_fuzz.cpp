// Fuzz target: arbitrary bytes as an effect data file. What loads has its
// parts read; every program block has a float, vector and matrix expression
// validated and evaluated from each of its first code words, so that the
// guards of the evaluator meet streams the validator refuses too.
#include <cstddef>
#include <cstdint>

#include "data/datafile.h"
#include "engine3d/effectdata.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20)) return 0;
    CMemoryBlockFile file(data, static_cast<DWORD>(size));
    CEffectDataCreator creator;
    C3DResource* resource = creator.CreateFromFile(file);
    if (!resource) return 0;
    auto* effect = static_cast<CEffectData*>(resource->QueryType(CEffectData::GetClassTypeID()));
    float variables[32] = {};
    SEffectContext context{reinterpret_cast<BYTE*>(variables), sizeof variables, nullptr};
    for (DWORD i = 0; effect && i < effect->GetPartCount() && i < 64; ++i) {
        SEffectPartRecord part;
        if (!effect->ReadPart(i, &part)) continue;
        for (const SEffectElementRecord& e : part.elements) {
            SEffectProgramHeader header;
            SEffectCode code;
            if (!effect->ReadProgramHeader(e.programOffset, e.programSize, &header, &code)) continue;
            for (DWORD at = kEffectProgramHeaderSize; at + 4 <= code.size && at < kEffectProgramHeaderSize + 256;
                 at += 4) {
                DWORD pc = at;
                ValidateEffectExpression(code, at, EEffectCodeKind::Float);
                EvaluateEffectFloat(code, &pc, context);
                D3DXVECTOR4 v;
                pc = at;
                EvaluateEffectVector(code, &pc, context, &v);
                D3DXMATRIX m;
                pc = at;
                EvaluateEffectMatrix(code, &pc, context, &m);
            }
        }
    }
    resource->Release();
    return 0;
}
