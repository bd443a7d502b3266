// Fuzz target: arbitrary bytes as the particle image of a particle element.
// What the load (with its first bind) accepts runs as the element runs it:
// frames following an effect part, updates, messages of every class and
// kind, emissions, bursts and force evaluations, what it submits drawn on
// the recording device (alone and under a matrix), then a second bind.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine3d/particles/effectcamera.h"
#include "engine3d/effects/effectpart.h"
#include "engine3d/particles/effectprogram.h"
#include "engine3d/particles/effectsprite.h"
#include "engine3d/particles/particlememory.h"
#include "../device/fuzz_device.h"
#include "fuzz_quarantine.h"
#include "data/datacontext.h"
#include "engine3d/core/random.h"
#include "engine3d/resources/rytexturecreator.h"
#include "engine3d/core/noise.h"
#include "engine3d/core/light.h"
#include "engine3d/particles/particlehooks.h"
#include "engine3d/particles/effectcode.h"
#include "owned_contexts.h"

// An input copies the image into a program block and takes its objects,
// groups and draw lists; under the default quarantine of 256 MB these are
// cold memory, often a fresh page. 16 MB holds what hundreds of inputs free.
RYO_FUZZ_QUARANTINE_MB(16)

namespace {

class DrawingSink : public IEffectDrawSink {
public:
    void AddDrawItem(SEffectRenderItem* item, float, DWORD) override { items.push_back(item); }
    // Every item drawn alone and turned, then forgotten.
    void Draw(const CEffectCamera& camera)
    {
        C3DDevice* device = enginetest::FuzzDevice();
        static CEffectSpriteRenderer renderer;
        static const int ready = [device] {
            // Nothing reads the draws back: the device checks and counts
            // them without keeping a copy of each (its vertices included).
            d3d9sim::GetRecorder(device->GetDevice())->SetCommandsEnabled(false);
            return renderer.Init(device, nullptr, nullptr);
        }();
        if (ready && renderer.BeginFrame(camera)) {
            D3DXMATRIX turn;
            D3DXMatrixRotationZ(&turn, 0.7f);
            device->GetDevice()->BeginScene();
            for (SEffectRenderItem* item : items) {
                renderer.Draw(item);
                renderer.DrawTransformed(item, turn);
            }
            device->GetDevice()->EndScene();
            renderer.EndFrame();
            d3d9sim::GetRecorder(device->GetDevice())->Clear();
        }
        items.clear();
    }
    std::vector<SEffectRenderItem*> items;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    testsupport::OwnedContexts<CDataContext, engine::CEngineRandom, engine::CNoiseTables, CDefaultLights,
                               CTextureFormatSnapshot, CParticleBufferShare, CParticleVectorHooks, CEffectRegisterFile>
        contexts;  // fresh for every input
    if (size > (1u << 20)) return 0;
    if (!GetParticleBuffer()) CreateParticleBuffer(nullptr, kParticleBufferSize);
    CEffectPart part;
    D3DXMatrixTranslation(&part.GetMatrix(), 1, 2, 3);
    CEffectProgram program;
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    program.SetOwner(identity, &part);
    if (!program.LoadImage(data, static_cast<DWORD>(size))) return 0;
    // Looking at the effect part from 10 units in front of it.
    CEffectCamera camera;
    camera.eye = D3DXVECTOR4(1, 2, 13, 1);
    camera.target = D3DXVECTOR4(1, 2, 3, 1);
    UpdateCameraProjection(camera);
    UpdateCameraView(camera, D3DXVECTOR4(0, 1, 0, 0));
    DrawingSink sink;
    D3DXMATRIX m;
    D3DXMatrixRotationY(&m, 0.5f);
    const D3DXVECTOR4 position(1, 2, 3, 1), direction(0, 1, 0, 0);
    SEffectParam byId = SEffectParam::Float(16, 2.0f);
    SEffectParam emit = SEffectParam::Emit(3, EMIT_WITH_MATRIX | EMIT_TO_TARGET_POSITION, &m, &direction);
    for (int step = 0; step < 3; ++step) {
        program.Update(0.1f);
        program.Submit(&sink, &camera);
        sink.Draw(camera);
        for (DWORD kind = 0; kind <= 6; ++kind) {
            void* parameter = kind == 0 || kind == 2 ? const_cast<D3DXVECTOR4*>(&position)
                              : kind == 3            ? static_cast<void*>(&m)
                              : kind == 5            ? static_cast<void*>(&emit)
                              : kind == 6            ? static_cast<void*>(&byId)
                                                     : nullptr;
            for (DWORD list = 0x91; list <= 0x95; ++list)
                program.Route(static_cast<DWORD>(step) << 24 | 0xFF0000 | list << 8 | kind, parameter);
        }
        byId.id = 2 + static_cast<DWORD>(step) * 7;
    }
    program.Emit(2.5f);
    program.Burst(BurstFromParam(emit));
    for (DWORD k = 0; CEffectField* field = program.GetField(k); ++k) {
        D3DXVECTOR4 force;
        if (field->GetOffset()) field->Evaluate(&force, position);
    }
    program.StartFade();
    program.Update(0.5f);
    program.IsAlive();
    program.Prepare();
    program.Update(0.1f);
    return 0;
}
