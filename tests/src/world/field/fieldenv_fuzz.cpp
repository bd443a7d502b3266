// Feeds arbitrary bytes, as a field environment file (data file 47), to the
// readers of the land scene, the building and the harbour, and the sound
// emitter records it holds to an environment sound set that then mixes its
// loops for a listener. The first byte chooses the reader (0 land, 1
// building, 2 harbour); the file's ground set must be that reader's sample
// ground set (1, 2, 3). After a good read the sky blocks go to the field
// sky's cloud creation (without a device: the counts are checked before
// anything is made).
#include <cstdint>
#include <cstring>
#include <memory>

#include "scenes/envsound.h"
#include "world/environment/seaenvironment.h"
#include "world/field/fieldenvfile.h"
#include "world/sea/fieldsky.h"
#include "data/datacontext.h"
#include "engine3d/core/noise.h"
#include "engine3d/resources/rytexturecreator.h"
#include "settings/options.h"
#include "settings/sound/soundsystem.h"
#include "owned_contexts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    testsupport::OwnedContexts<CDataContext, engine::CNoiseTables, CTextureFormatSnapshot, CSoundSystem, CGameOptions>
        contexts;  // fresh for every input
    if (size < 1) return 0;
    const int use = data[0] % 3;
    CFieldEnvironmentFile file;
    if (!file.Attach(std::make_unique<CMemoryBlockFile>(data + 1, static_cast<DWORD>(size - 1)), use + 1)) return 0;
    SFieldEnvironment env;
    if (!env.Read(file, static_cast<SFieldEnvironment::EUse>(use))) return 0;
    SCloudRecord clouds{};
    SFarCloudRecord far{};
    std::memcpy(&clouds, env.sky.blockB, sizeof(clouds));
    std::memcpy(&far, env.sky.extra, sizeof(far));
    {
        CCloudRendererShare brightness;
        CFieldSky sky;
        sky.CreateClouds(nullptr, clouds, far);
    }
    CSoundSystem sound;
    CEnvironmentSoundSet set;
    set.AddRecords(env.emitters);
    set.StartLoops();
    SSoundListener listener;
    set.Update(listener);
    listener.position = {1000.0f, 0.0f, -500.0f, 1.0f};
    set.Update(listener);
    return 0;
}
