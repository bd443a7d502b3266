// What a ship model takes from outside the ships: the ship model table, the
// resource loader with its asynchronous requests, resources fetched at once,
// the texture creator with its device, and the wind. The running application answers
// it (registered as the ships' host); tests answer their own.
#pragma once

#include "d3d9/d3dx9.h"
#include "win32/windef.h"

class C3DDevice;
class C3DResource;
class CEffectManager;
class CShipModelTable;
class CTextureCreator;
class IResourceRequest;

class IShipModelHost {
public:
    // The table read at start-up; null without one.
    virtual const CShipModelTable* GetShipModelTable() = 0;
    // Starts or joins the load of the resource (type 0 texture set, 1 model
    // data, 2 motion, 5 effect positions); the request hears OnLoaded or
    // OnFailed, then OnDone (at once for a cached resource or while loads
    // are synchronous).
    virtual void RequestShipResource(DWORD type, DWORD key, IResourceRequest* request) = 0;
    // The request leaves every load it waits for.
    virtual void CancelShipRequests(IResourceRequest* request) = 0;
    // Cached or loaded now: one reference for the caller, or null.
    virtual C3DResource* FetchShipResource(DWORD type, DWORD key) = 0;
    // The cached resource without a reference, or null.
    virtual C3DResource* PeekShipResource(DWORD type, DWORD key) = 0;
    // The application's texture creator and its device; null without.
    virtual CTextureCreator* GetShipTextureCreator() = 0;
    virtual C3DDevice* GetShipDevice() = 0;
    // The wind the sails and flags feel: the world's wind vector and the
    // wind level (0 calm, 16 and above the strongest band).
    virtual void GetShipWind(D3DXVECTOR4* wind, int* level) = 0;
    // The wind of the current main scene's ocean; FALSE without a main
    // scene.
    virtual BOOL GetMainSceneWind(D3DXVECTOR4* wind) = 0;

    // The main scene's effect managers (index 0 the first, 1 the second);
    // null without a main scene.
    virtual CEffectManager* GetShipEffectManager(int index) = 0;
    // What the ship effects ask of the current scene and the options.
    struct SEffectScene {
        BOOL seaScene = FALSE;  // the current scene is the sea scene
        BOOL foamOn = FALSE;    // and its ocean shows foam
        BOOL portScene = FALSE;
        int fieldKind = -1;
        int wakeSetting = 0;  // 1: wakes only for the own ship
    };
    virtual void GetShipEffectScene(SEffectScene* out) = 0;
    // The next instance number of a ship state's looping sound: one counter
    // for every ship of the run, so no two state sounds share a tag.
    virtual SHORT NextShipStateSoundInstance() = 0;

protected:
    ~IShipModelHost() = default;
};

// The registered host, or null.
IShipModelHost* GetShipModelHost();
