// An overlay kind that only notes what the accessory manager asks of it:
// its frame updates and screen passes, and each 3D pass with the device's
// on/off states and fog colour at that moment. A test puts it in place of a
// kind the scene's mask creates (SetFactory) before the scene starts.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine3d/device/device.h"
#include "../hud/hud_scene_answers.h"
#include "hud/overlays/accessorymanager.h"

namespace apptest {

class CProbeAccessory : public CAccessory {
public:
    enum EPass { PASS_SOLID = 1, PASS_BLENDED = 2, PASS_OVER_EFFECTS = 3 };
    struct SPass {
        EPass pass;
        DWORD stateBits;
        D3DCOLOR fogColor;
    };
    // What every probe noted, oldest first.
    struct SCommand {
        int command;
        uintptr_t parameter;
    };
    struct SRecord {
        long updates = 0;
        long screenPasses = 0;
        std::vector<SPass> passes;
        std::vector<SCommand> commands;
    };
    static SRecord& Record()
    {
        static SRecord record;
        return record;
    }
    static std::unique_ptr<CAccessory> Make() { return std::make_unique<CProbeAccessory>(); }

    int OnCommand(int command, void* parameter) override
    {
        Record().commands.push_back({command, reinterpret_cast<uintptr_t>(parameter)});
        return 1;
    }
    bool Attach(IAccessoryScene*) override { return true; }
    void Detach(IAccessoryScene*) override {}
    void Update(float) override { ++Record().updates; }
    void Prepare(C3DDevice*) override {}
    void DrawSolid(C3DDevice* device) override { Note(PASS_SOLID, device); }
    void DrawBlended(C3DDevice* device) override { Note(PASS_BLENDED, device); }
    void DrawOverEffects(C3DDevice* device) override { Note(PASS_OVER_EFFECTS, device); }
    void DrawScreen(C3DDevice*) override { ++Record().screenPasses; }
    void OnLostDevice(C3DDevice*) override {}
    bool OnResetDevice(C3DDevice*) override { return true; }
    void OnDestroyDevice(C3DDevice*) override {}

private:
    static void Note(EPass pass, C3DDevice* device)
    {
        const CDXRenderState::SCache& cache = device->GetCache();
        Record().passes.push_back(SPass{pass, cache.stateBits, cache.fogColor});
    }
};

// A field scene of nothing for a test that attaches probes without one.
class CProbeScene : public hudtest::CSceneWithoutViews<IAccessoryScene> {
public:
    RECT GetHudScreenRect() override { return RECT{0, 0, 0, 0}; }
    BOOL IsHudSeaBattleRunning() override { return FALSE; }
    BOOL IsHudLandBattleRunning() override { return FALSE; }
    BOOL IsInHudSeaBattle(DWORD) override { return FALSE; }
    DWORD GetHudBattleSailors(DWORD) override { return 0; }
    BOOL IsHudLandBattleMember(DWORD) override { return FALSE; }
    BOOL GetHudArea(SHudArea&) override { return FALSE; }
    BOOL GetHudPlaceName(DWORD, CString&) override { return FALSE; }
    BOOL IsHudEventRunning() override { return FALSE; }
    CCamera* GetAccessoryCamera() override { return nullptr; }
    BOOL GetPlateBattleCharacters(std::vector<int>&) override { return FALSE; }
    SBattleTargetRecord GetBattleTargetRecord() override { return {}; }
    BOOL IsBattleKeyCharacter(DWORD) override { return FALSE; }
    BOOL IsPlateTargeted(DWORD) override { return FALSE; }
    BOOL IsValidCannonTarget(DWORD) override { return FALSE; }
    BOOL IsPartyMember(DWORD) override { return FALSE; }
    BOOL IsInterfaceHiddenForScreenshot() override { return FALSE; }
    BOOL IsOwnNameOnlyScreenshot() override { return FALSE; }
    BOOL IsAccessorySeaScene() override { return FALSE; }
    BOOL IsSeaCameraAnimating() override { return FALSE; }
};

}  // namespace apptest
