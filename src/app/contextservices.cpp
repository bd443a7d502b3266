#include "app/contextservices.h"

#include "app/services/loginprofile.h"
#include "common/makerlib.h"
#include "draw2d/drawmanagers.h"
#include "draw2d/fontcache.h"
#include "draw2d/fontmanager.h"
#include "draw2d/screenfade.h"
#include "draw2d/stillcache.h"
#include "engine3d/cloth/clothscratch.h"
#include "engine3d/particles/effectcode.h"
#include "engine3d/core/light.h"
#include "engine3d/core/noise.h"
#include "engine3d/particles/particlehooks.h"
#include "engine3d/particles/particlememory.h"
#include "engine3d/core/random.h"
#include "engine3d/resources/rytexturecreator.h"
#include "hud/hudmanagers.h"
#include "hud/tips/detailinfo.h"
#include "scenes/magicmanager.h"
#include "scenes/seacamera.h"
#include "world/sea/seacolors.h"
#include "scenes/seascene.h"
#include "settings/devicerequirement.h"
#include "settings/options.h"
#include "ui/blackout.h"
#include "ui/imemanager.h"
#include "world/characters/characontroller.h"
#include "windows/info/mapinfowindow.h"
#include "windows/shop/drinkwords.h"
#include "world/environment/seaenvironment.h"
#include "world/ships/shipmodel.h"
#include "world/battle/battlelog.h"
#include "world/battle/battletargetinfo.h"
#include "world/battle/beffect.h"
#include "world/battle/landbattledeath.h"

struct SAppContextServices {
    explicit SAppContextServices(CGameCoreSteps& steps) : battleLog(steps), drinkWords(steps) {}
    // The maker library's hook handles.
    maker::CHookTable hooks;
    // The engine's first: the others draw on them.
    engine::CEngineRandom random;
    engine::CNoiseTables noise;
    CTextureFormatSnapshot textureFormats;
    CDefaultLights lights;
    CClothScratch clothScratch;
    CParticleBufferShare particleBuffer;
    CParticleVectorHooks particleHooks;
    CEffectRegisterFile effectRegisters;
    // Options, then 2D drawing, the input method and the windows' services.
    CSoundOptions soundOptions;
    CGameOptions gameOptions;
    CDeviceRequirements deviceRequirements;
    CFontManager fonts;
    CGlyphCaches glyphCaches;
    CStillCaches stillCaches;
    CDxCursorManager cursors;
    CScreenFade screenFade;
    CImeManager ime;
    CBlackoutControl blackout;
    CLoginProfile loginProfile;
    // What the world and the sea scenes share.
    CCloudRendererShare clouds;
    CSeaCameraShare seaCamera;
    CSeaColorShare seaColors;
    CSeaSceneShare seaScenes;
    CMagicManager magic;
    CCharaControlShare charaControl;
    // The sea battle's log, effect scheduler and watched battle, the land
    // battle's records and textures, the HUD's overlays and the detail tips.
    CBattleLog battleLog;
    CBEffectScheduler battleEffects;
    CBattleTargetInfo battleTargets;
    CLandBattleWindowHolder landBattleWindows;
    CLandBattleTextures landBattleTextures;
    CAccessoryManager accessories;
    CDetailInfoManager detailTips;
    // The drink window's words.
    SDrinkWindowWords drinkWords;
    // The map window's hide-unexplored choice.
    SMapInfoSettings mapSettings;
};

CAppContextServices::CAppContextServices(CGameCoreSteps& steps)
    : m_pServices(std::make_unique<SAppContextServices>(steps))
{}

CAppContextServices::~CAppContextServices() = default;
