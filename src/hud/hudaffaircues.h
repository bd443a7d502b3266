// The affairs' cues as the HUD shows them: the pops, speech balloons and
// still plates go to the overlays' entry points, the sound effects play through the sound
// system and the HUD part commands go to the part manager (the fleet
// panel's pop and the sea canvas's request answers with their records);
// the cues of the characters' effects and the ships' sounds are dropped
// until those show them. The application registers it on the affair queue.
#pragma once

#include "game/affairs/silentaffaircues.h"
#include "hud/hudmanagers.h"
#include "hud/overlays/stillplate.h"
#include "hud/parts/fleetpanel.h"
#include "hud/parts/seacanvas.h"
#include "settings/sound/soundsystem.h"

class CHudAffairCues final : public CSilentAffairCues {
public:
    void PlaySoundEffect(int sound, int level) override { ::PlaySoundEffect(sound, level); }
    void SendHudPartCommand(int part, int command, LONG a, LONG b) override
    {
        COperationManager* hud = COperationManager::Find();
        if (!hud) return;
        if (part == PARTS_FLEET && command == 3) {
            const CFleetPanel::SPopRecord pop{DWORD(a), b};
            hud->SendPartCommand(part, unsigned(command), reinterpret_cast<LONG_PTR>(&pop));
            return;
        }
        if (part == PARTS_SEA_CANVAS &&
            (command == CSeaCanvas::COMMAND_LEVEL_ANSWER || command == CSeaCanvas::COMMAND_ANGLE_ANSWER)) {
            const CSeaCanvas::SAnswer answer{int(a), int(b)};
            hud->SendPartCommand(part, unsigned(command), reinterpret_cast<LONG_PTR>(&answer));
            return;
        }
        hud->SendPartCommand(part, unsigned(command), a);
    }
    void ShowPopPlate(DWORD charaId, int image, float seconds) override { ::ShowPopPlate(charaId, image, seconds); }
    void ShowPopNumber(DWORD charaId, int value, DWORD colour, float seconds) override
    {
        ShowPopPlateEx(charaId, value, colour, seconds);
    }
    void ShowSpeechBalloon(DWORD charaId, const CString& text) override { ShowBalloon(charaId, 0, text.GetString()); }
    void ShowStillPlate(DWORD charaId, int id) override { ::ShowStillPlate(charaId, id); }
};
