/*
 * Passes each cue on to the overlay, sound, character, ship or HUD part that shows it, keeping no
 * state of its own. Cues for a character look it up by id at the time of the call, and those for
 * HUD parts go through the part manager.
 */
#include "hud/hudaffaircues.h"

#include "hud/hudmanagers.h"
#include "hud/overlays/accessory.h"
#include "hud/overlays/stillplate.h"
#include "hud/parts/fleetpanel.h"
#include "hud/parts/seacanvas.h"
#include "settings/sound/soundsystem.h"
#include "world/battle/battlelog.h"
#include "world/characters/rycharacter.h"
#include "world/ships/shipmodel.h"

// The :: calls the free function of the same name; without it this member would call itself
// endlessly.
void CHudAffairCues::PlaySoundEffect(int sound, int volume) { ::PlaySoundEffect(sound, volume); }

void CHudAffairCues::ShowPopPlate(DWORD charaId, int image, float seconds) { ::ShowPopPlate(charaId, image, seconds); }

void CHudAffairCues::ShowPopNumber(DWORD charaId, int value, DWORD colour, float seconds)
{
    ShowPopPlateEx(charaId, value, colour, seconds);
}

void CHudAffairCues::ShowStillPlate(DWORD charaId, int id) { ::ShowStillPlate(charaId, id); }

// On the land model while it shows, else on the ship model.
void CHudAffairCues::StartStateEffect(DWORD charaId, int effect)
{
    // An id with no character is passed over silently.
    if (CRyCharacter* character = FindAccessoryCharacter(charaId)) character->StartShotEffect(effect);
}

void CHudAffairCues::ShowSpeechBalloon(DWORD charaId, int kind, const CString& text)
{
    ShowBalloon(charaId, kind, text.GetString());
}

void CHudAffairCues::TalkFor(DWORD charaId, float seconds)
{
    if (CRyCharacter* character = FindAccessoryCharacter(charaId)) character->StartTalking(seconds);
}

void CHudAffairCues::SendHudPartCommand(int part, int command, LONG a, LONG b)
{
    COperationManager* hud = COperationManager::Find();
    if (!hud) return;
    // This command needs both values, but SendPartCommand carries only one, so a record is passed
    // by address. It lives on the stack until the call returns: the part must read or copy it
    // inside OnCommand.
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
    // Other commands carry only the first value; b is dropped.
    hud->SendPartCommand(part, unsigned(command), a);
}

// At the ship's position, raised by half its height.
void CHudAffairCues::PlayShipSound(DWORD charaId, int sound)
{
    const CRyCharacter* character = FindAccessoryCharacter(charaId);
    // The cast gives null for a missing model or one of another class, and then no sound plays.
    if (auto* ship = character ? dynamic_cast<CRyShipModel*>(character->GetShipModel()) : nullptr)
        ship->PlaySoundAtShip(sound);
}

void CHudAffairCues::AddBattleLine(const CString& text) { GetBattleLog().AddLog(text, kBattleLineColour); }
