// Every test of the particle and effect programs owns a fresh set of the
// services their code reaches through Current().
#include "contexts_per_test.h"

#include "data/datacontext.h"
#include "engine3d/core/light.h"
#include "engine3d/core/noise.h"
#include "engine3d/core/random.h"
#include "engine3d/particles/effectcode.h"
#include "engine3d/particles/particlehooks.h"
#include "engine3d/particles/particlememory.h"
#include "engine3d/resources/rytexturecreator.h"
#include "framework/gameframe.h"

namespace {

const testsupport::ContextsPerTest<CDataContext, CGameWindowSettings, engine::CEngineRandom, engine::CNoiseTables,
                                   CDefaultLights, CTextureFormatSnapshot, CParticleBufferShare, CParticleVectorHooks,
                                   CEffectRegisterFile>
    kContexts;

}  // namespace
