// Every test of this program owns a fresh set of the services its code
// reaches through Current().
#include "contexts_per_test.h"

#include "engine3d/cloth/clothscratch.h"
#include "engine3d/core/light.h"
#include "engine3d/core/noise.h"
#include "engine3d/core/random.h"
#include "engine3d/particles/particlememory.h"
#include "engine3d/resources/rytexturecreator.h"
#include "events/flowmanager.h"
#include "framework/gameframe.h"
#include "settings/options.h"
#include "settings/sound/soundsystem.h"

namespace {

const testsupport::ContextsPerTest<CGameWindowSettings, engine::CEngineRandom, engine::CNoiseTables, CDefaultLights,
                                   CTextureFormatSnapshot, CParticleBufferShare, CClothScratch, CSoundSystem,
                                   CGameOptions, CFlowManager>
    kContexts;

}  // namespace
