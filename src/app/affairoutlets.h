// The application's outlets of the affair queue: chat lines go to the chat
// line store (system lines to the system message display as well), result
// notices to the flow manager. Sounds, pop plates, still plates, state
// effects, speech balloons and talking have no subsystem to show them yet:
// they are recorded (the newest RECORD_LIMIT) until the HUD, the characters,
// the sea battle and the sound system take them. The battle questions
// answer "no" until the battles exist; the party ones ask the party.
#pragma once

#include <deque>

#include "game/affairs/affairoutlets.h"
#include "game/model/party.h"

class CAppAffairOutlets : public IAffairOutlets {
public:
    enum { RECORD_LIMIT = 256 };
    struct SCall {
        enum EKind { Sound, Pop, Number, Still, Effect, Balloon, Talk, HudCommand, ShipSound, BattleLine } kind;
        DWORD chara;
        LONG a;
        LONG b;
        CString text;
    };

    void AddChatLine(const CNoticeTextPair& line) override;
    BOOL ShowNotice(const SAffairNotice& notice) override;
    void PlaySoundEffect(int sound, int volume) override { Record({SCall::Sound, 0, sound, volume, {}}); }
    void ShowPopPlate(DWORD chara, int image, float) override { Record({SCall::Pop, chara, image, 0, {}}); }
    void ShowPopNumber(DWORD chara, int value, DWORD colour, float) override
    {
        Record({SCall::Number, chara, value, static_cast<LONG>(colour), {}});
    }
    void ShowStillPlate(DWORD chara, int id) override { Record({SCall::Still, chara, id, 0, {}}); }
    void StartStateEffect(DWORD chara, int effect) override { Record({SCall::Effect, chara, effect, 0, {}}); }
    void ShowSpeechBalloon(DWORD chara, const CString& text) override { Record({SCall::Balloon, chara, 0, 0, text}); }
    void TalkFor(DWORD chara, float seconds) override
    {
        Record({SCall::Talk, chara, static_cast<LONG>(seconds * 1000.0f), 0, {}});
    }
    BOOL IsSeaBattleActive() override { return FALSE; }
    BOOL IsSeaBattleParticipant(DWORD) override { return FALSE; }
    BOOL IsLandBattleActive() override { return FALSE; }
    BOOL IsLandBattleMember(DWORD) override { return FALSE; }
    void SetParty(const CRyParty* party) { m_pParty = party; }
    BOOL IsPartyMember(DWORD chara) override { return m_pParty && m_pParty->Contains(chara); }
    BOOL PartyHasMembers() override { return m_pParty && !m_pParty->IsEmpty(); }
    void SendHudPartCommand(int part, int command, LONG a, LONG b) override
    {
        Record({SCall::HudCommand, static_cast<DWORD>(a), part, command, {}});
        (void)b;
    }
    void PlayShipSound(DWORD chara, int sound) override { Record({SCall::ShipSound, chara, sound, 0, {}}); }
    void AddBattleLine(const CString& text) override { Record({SCall::BattleLine, 0, 0, 0, text}); }
    // The sea scene's coordinates; the scene has no map yet, which makes them 0 and 0.
    BOOL GetSeaMapCoordinates(float x, float z, LONG& c1, LONG& c2) override;
    CString GetCurrentAreaName() override;
    // The map holds no key texts yet.
    BOOL GetMapText(LONG, CString&) override { return FALSE; }

    const std::deque<SCall>& GetRecordedCalls() const { return m_calls; }
    void ClearRecordedCalls() { m_calls.clear(); }

private:
    const CRyParty* m_pParty = nullptr;
    void Record(SCall call);
    std::deque<SCall> m_calls;
};
