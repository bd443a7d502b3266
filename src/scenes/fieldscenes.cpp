#include "scenes/fieldscenes.h"

#include "engine3d/device.h"
#include "scenes/magicmanager.h"
#include "scenes/scenecamera.h"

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
#define RYO_LEAST_FIELD_SCENE(name)                                           \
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
    }

RYO_LEAST_FIELD_SCENE(CLandScene)
RYO_LEAST_FIELD_SCENE(CBuildingScene)
RYO_LEAST_FIELD_SCENE(CPortScene)
