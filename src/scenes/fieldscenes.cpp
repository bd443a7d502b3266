#include "scenes/fieldscenes.h"

#include "engine3d/device.h"
#include "scenes/magicmanager.h"
#include "scenes/scenecamera.h"
#include "world/characters/characontroller.h"

IMPLEMENT_DYNCREATE(CLandScene, CMainScene)
IMPLEMENT_DYNCREATE(CBuildingScene, CMainScene)
IMPLEMENT_DYNCREATE(CPortScene, CMainScene)

namespace {

// The field cameras of the land, sea, building and port scenes are not
// built yet: this one keeps the view the camera base set up.
class CLeastFieldCamera : public CSceneCamera {
public:
    using CSceneCamera::CSceneCamera;
    void Update(float) override {}
};

}  // namespace

// The field scenes' least world: the camera before the main scene's Create,
// a plain renderer in CreateWorld.
#define RYO_LEAST_FIELD_SCENE(name, controller)                               \
    int name::Create(C3DDevice* device, CGameMainFrame* frame, int parameter) \
    {                                                                         \
        SetCamera(new CLeastFieldCamera(this));                               \
        return CMainScene::Create(device, frame, parameter);                  \
    }                                                                         \
    int name::CreateWorld()                                                   \
    {                                                                         \
        if (!CMainScene::CreateWorld()) return 0;                             \
        SetRenderer(std::make_unique<CMainRenderer>(this));                   \
        return 1;                                                             \
    }                                                                         \
    void name::OnFieldReady()                                                 \
    {                                                                         \
        CMainScene::OnFieldReady();                                           \
        CreateOwnController(controller);                                      \
    }

// Land and building scenes walk the own character; the port scene ignores
// its input.
RYO_LEAST_FIELD_SCENE(CLandScene, CCharaController::KIND_LAND)
RYO_LEAST_FIELD_SCENE(CBuildingScene, CCharaController::KIND_LAND)
RYO_LEAST_FIELD_SCENE(CPortScene, CCharaController::KIND_PORT)

