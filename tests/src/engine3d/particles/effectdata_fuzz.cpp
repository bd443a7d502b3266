// Fuzz target: arbitrary bytes as an effect data file. What loads has its
// parts read; every program block has a float, vector and matrix expression
// validated and evaluated from each of its first code words, so that the
// guards of the evaluator meet streams the validator refuses too. Every
// program block is prepared as a particle program; one that is accepted
// spawns, updates, messages and submits a few particles in each group. An
// effect object is built from it as an effect manager builds one, and every
// part and element message is sent to it while it runs.
#include <cstddef>
#include <cstdint>

#include "data/datafile.h"
#include "engine3d/particles/effectdata.h"
#include "engine3d/particles/effectcamera.h"
#include "engine3d/effects/effectmanager.h"
#include "engine3d/particles/effectprogram.h"
#include "engine3d/particles/particlememory.h"
#include "fuzz_quarantine.h"
#include "data/datacontext.h"
#include "engine3d/core/random.h"
#include "engine3d/resources/rytexturecreator.h"
#include "engine3d/core/noise.h"
#include "engine3d/core/light.h"
#include "engine3d/particles/particlehooks.h"
#include "engine3d/particles/effectcode.h"
#include "owned_contexts.h"

// An input copies the file, takes a program block, its objects and groups
// for every element it runs and again for the effect object; under the
// default quarantine of 256 MB these are cold memory, often a fresh page.
// 16 MB holds what hundreds of inputs free.
RYO_FUZZ_QUARANTINE_MB(16)

namespace {

constexpr DWORD kFuzzParticleBufferSize = 1u << 16;

class NullSink : public IEffectDrawSink {
public:
    void AddDrawItem(SEffectRenderItem*, float, DWORD) override {}
};

// Prepares the program block and runs its groups for a few steps.
void RunParticles(const CEffectData& effect, const SEffectElementRecord& e)
{
    CEffectProgram program;
    if (!program.Load(effect, e.programOffset, e.programSize)) return;
    CEffectCamera camera;
    UpdateCameraProjection(camera);
    UpdateCameraView(camera, D3DXVECTOR4(0, 1, 0, 0));
    NullSink sink;
    D3DXMATRIX P;
    D3DXMatrixIdentity(&P);
    CEffectSpawner* spawner = program.GetSpawner(0);
    CEffectEmitter* emitter = program.GetEmitter(0);
    CEffectFrame* frame = emitter && emitter->GetOffset() ? emitter->GetFrame() : nullptr;
    for (DWORD k = 0; CParticleGroup* group = program.GetGroup(k); ++k) {
        if (!group->GetRecord()) continue;
        for (int i = 0; spawner && spawner->GetOffset() && i < 3; ++i)
            if (BYTE* r = group->Spawn(spawner, P, D3DXVECTOR4(0, 0, -5.0f * static_cast<float>(i), 1), frame,
                                       0.1f * static_cast<float>(i)))
                if (i == 1) group->RunFinishProgram(r);
        for (DWORD id = 0; id <= 31; ++id) {
            SEffectParam param = SEffectParam::Int(id, static_cast<int>(id * 37));
            group->OnMessage(0x9506, &param);
            group->OnMessage(0x9306, &param);
        }
        group->ReleaseOrphans();
    }
    // Two steps: the particles of the first spawn, emit and age in the
    // second. A third reached nothing more over the corpus of a long run and
    // took most of the time of the inputs whose particles spawn more.
    for (int step = 0; step < 2; ++step) {
        program.Update(0.2f);
        program.Submit(&sink, &camera);
    }
    program.Route(0xFF009301, nullptr);
    program.Update(0.1f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    testsupport::OwnedContexts<CDataContext, engine::CEngineRandom, engine::CNoiseTables, CDefaultLights,
                               CTextureFormatSnapshot, CParticleBufferShare, CParticleVectorHooks, CEffectRegisterFile>
        contexts;  // fresh for every input
    if (size > (1u << 20)) return 0;
    // A particle buffer of 64 blocks rather than the client's 4096: an effect
    // that spawns without end fills either, and every further spawn searches
    // the whole buffer before it gives up.
    if (!GetParticleBuffer()) CreateParticleBuffer(nullptr, kFuzzParticleBufferSize);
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
            RunParticles(*effect, e);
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
    if (effect) {
        CEffectManager manager;
        if (CEffectObject* object = manager.CreateEffect(effect, nullptr, nullptr)) {
            D3DXMATRIX m;
            D3DXMatrixIdentity(&m);
            const D3DXVECTOR4 position(1, 2, 3, 1);
            SEffectParam byId = SEffectParam::Float(14, 2.0f);
            SEffectParam emit = SEffectParam::Emit(3, EMIT_WITH_MATRIX | EMIT_TO_TARGET_POSITION, &m, &position);
            for (DWORD code = 0; code <= 6; ++code) {
                // Each code with the parameter it takes.
                void* parameter = code == 0 || code == 2   ? const_cast<D3DXVECTOR4*>(&position)
                                  : code == 3              ? static_cast<void*>(&m)
                                  : code == 4 || code == 5 ? static_cast<void*>(&emit)
                                  : code == 6              ? static_cast<void*>(&byId)
                                                           : nullptr;
                object->PostMessage(code, parameter);
                // Element codes to every element and to a number beyond
                // them; program codes to every list and object.
                object->PostMessage(0x00FF8000 | code, code == 0 ? nullptr : &byId);
                object->PostMessage(0x00408000 | code, &byId);
                for (DWORD list = 0x91; list <= 0x95; ++list)
                    object->PostMessage(0xFFFF0000 | list << 8 | code, parameter);
            }
            object->Update(0.25f);
            object->StartFade();
            object->Update(0.5f);
            object->IsAlive();
            manager.Update(0.1f);
            manager.DestroyEffect(object);
        }
    }
    resource->Release();
    return 0;
}
