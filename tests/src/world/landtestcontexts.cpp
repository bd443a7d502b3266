// Every test of the terrain and environment programs owns a fresh set of
// the services their code reaches through Current().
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
#include "settings/options.h"
#include "settings/sound/soundsystem.h"

namespace {

const testsupport::ContextsPerTest<CDataContext, CGameWindowSettings, engine::CEngineRandom, engine::CNoiseTables,
                                   CDefaultLights, CTextureFormatSnapshot, CParticleBufferShare, CParticleVectorHooks,
                                   CEffectRegisterFile, CSoundSystem, CGameOptions>
    kContexts;

}  // namespace
