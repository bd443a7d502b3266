// The affairs' cues while the HUD, the characters' plates and effects, the
// ships' sounds and the sound player do not show them yet: each cue is
// dropped. The application registers it on the affair queue; the HUD's own
// cues replace it there, in the one line that registers it.
#pragma once

#include "game/affairoutlets.h"

class CNullAffairCues final : public IAffairCues {
public:
    void PlaySoundEffect(int, int) override {}
    void ShowPopPlate(DWORD, int, float) override {}
    void ShowPopNumber(DWORD, int, DWORD, float) override {}
    void ShowStillPlate(DWORD, int) override {}
    void StartStateEffect(DWORD, int) override {}
    void ShowSpeechBalloon(DWORD, const CString&) override {}
    void TalkFor(DWORD, float) override {}
    void SendHudPartCommand(int, int, LONG, LONG) override {}
    void PlayShipSound(DWORD, int) override {}
    void AddBattleLine(const CString&) override {}
};
