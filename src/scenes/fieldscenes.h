// The field scenes of land (scene 11), building (13) and port (14); the sea
// scene (12) has its own file. Until their worlds are built, each creates
// the scene camera base's least camera and a plain main renderer that draws
// what is added to it.
#pragma once

#include "scenes/mainscene.h"
#include "scenes/seascene.h"

class CLandScene : public CMainScene {
    DECLARE_DYNCREATE(CLandScene)
public:
    int Create(C3DDevice* device, CGameMainFrame* frame, int parameter) override;
    int CreateWorld() override;
};

class CBuildingScene : public CMainScene {
    DECLARE_DYNCREATE(CBuildingScene)
public:
    int Create(C3DDevice* device, CGameMainFrame* frame, int parameter) override;
    int CreateWorld() override;
};

class CPortScene : public CMainScene {
    DECLARE_DYNCREATE(CPortScene)
public:
    int Create(C3DDevice* device, CGameMainFrame* frame, int parameter) override;
    int CreateWorld() override;
};
