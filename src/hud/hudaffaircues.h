// The affairs' cues as the HUD, the characters and the ships show them: the
// pops, speech balloons and still plates go to the overlays' entry points,
// the sound effects play through the sound system, the HUD part commands go
// to the part manager (the fleet panel's pop and the sea canvas's request
// answers with their records), the battle lines to the sea battle's log, the
// state effects and the talk to the character and the ship sounds to the
// character's ship model. The application registers it on the affair queue.
#pragma once

#include "game/affairs/affairoutlets.h"

class CHudAffairCues final : public IAffairCues {
public:
    // The battle lines' colour: white.
    static constexpr DWORD kBattleLineColour = 0xFFFFFFFFu;

    void PlaySoundEffect(int sound, int volume) override;
    void ShowPopPlate(DWORD charaId, int image, float seconds) override;
    void ShowPopNumber(DWORD charaId, int value, DWORD colour, float seconds) override;
    void ShowStillPlate(DWORD charaId, int id) override;
    void StartStateEffect(DWORD charaId, int effect) override;
    void ShowSpeechBalloon(DWORD charaId, int kind, const CString& text) override;
    void TalkFor(DWORD charaId, float seconds) override;
    void SendHudPartCommand(int part, int command, LONG a, LONG b) override;
    void PlayShipSound(DWORD charaId, int sound) override;
    void AddBattleLine(const CString& text) override;
};
