// Cues that go nowhere: what the affair queue plays through while no cues are
// registered, and the base of the stand-ins that drop every cue.
#pragma once

#include "game/affairs/affairoutlets.h"

class CSilentAffairCues : public IAffairCues {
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
