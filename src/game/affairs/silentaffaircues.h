// Cues that go nowhere: what the affair queue plays through while no cues are
// registered. It is the null object only, never a base of real cues.
#pragma once

#include "game/affairs/affairoutlets.h"

class CSilentAffairCues final : public IAffairCues {
public:
    void PlaySoundEffect(int, int) override {}
    void ShowPopPlate(DWORD, int, float) override {}
    void ShowPopNumber(DWORD, int, DWORD, float) override {}
    void ShowStillPlate(DWORD, int) override {}
    void StartStateEffect(DWORD, int) override {}
    void ShowSpeechBalloon(DWORD, int, const CString&) override {}
    void TalkFor(DWORD, float) override {}
    void SendHudPartCommand(int, int, LONG, LONG) override {}
    void PlayShipSound(DWORD, int) override {}
    void AddBattleLine(const CString&) override {}
};
