// The handler of the server's running commentary on the characters around
// the player (category 101): movement, actions, ship state, status values
// and gauges, conditions, skill use, appeals, fishing, follow and trace
// texts, the generic and string affairs, the texts for the player and the
// end of the connection (sub-code 99). Each sub-code has its function in the
// receive table and writes values into the character, calls one of its
// operations or queues affairs that the main scene plays on its next frame.
// What a sub-code changes above the game model (the current scene, the
// screen, the windows of the blackout and the warp, the watched battle, the
// session) goes out through ICharacterNoticeOutlets.
//
// The handler also keeps what these notices set beside the characters:
// the 300 load flags (sub-code 53 and the enter-game answer) and the area
// record (sub-codes 9 and 52, the field change answer), which the
// application owns.
#pragma once

#include "d3d9/d3dx9.h"
#include "mfc/string.h"
#include "net/protocol/gamenotify.h"
#include "win32/windef.h"

// A world vector as the character's four floats.
inline void CopyVector(float out[4], const D3DXVECTOR4& v)
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
    out[3] = v.w;
}
// The server's direction unit in radians (2 degrees, turned the other way).
inline constexpr float kDirectionUnit = -0.034906585f;

class CGameCore;
class ICommunityHost;
class CCoreCharacter;
class CCharaActionNotifyObj;
class CCharaAffairNotifyObj;
class CCharaAppealCommentNotifyObj;
class CCharaAppealNotifyObj;
class CCharaBazaarNotifyObj;
class CCharaBlackoutNotifyObj;
class CCharaCommandExecNotifyObj;
class CCharaCompanyNotifyObj;
class CCharaConditionNotifyObj;
class CCharaNotifyBaseObj;
class CCharaNotifyTraceObj;
class CCharaOutsightNotifyObj;
class CCharaShipTroubleNotifyObj;
class CCharaStatusNotifyObj;
class CCharaStrAffairNotifyObj;
class CCharaTroubleNotifyObj;
class CCharaUserStateNotifyObj;
class CCreatureNotifyObj;
class CFieldNotifyObj;
class CFishingDataNotifyObj;
class CFortuneNotifyObj;
class CLoadNotifyObj;
class CLogoutNotifyObj;
class CNPCEmotionNotifyObj;
class CNotifyItemDB;
class CNotifyOtherBattle;
class CServerMessageNotifyObj;
class CShipFollowNotifyObj;
class CShipNotifyObj;
class CShipSailrateNotifyObj;
class CSkillAttentionNotifyObj;
class CSkillUseNotifyObj;

// The 300 load flags in ten 32-bit words; bit n of the words is flag n.
class CLoadFlags {
public:
    enum { FLAGS = 300, WORDS = 10 };
    void Clear();
    // Cleared, then for every set bit n (0..319) of the words flag n mod 300
    // is set.
    void Rebuild(const DWORD words[WORDS]);
    BOOL IsSet(int flag) const;
    void Set(int flag);
    DWORD GetWord(int index) const { return index >= 0 && index < WORDS ? m_dwWords[index] : 0; }

private:
    DWORD m_dwWords[WORDS] = {};
};

// The area the player is in, as the field notices give it.
struct SAreaRecord {
    DWORD dwAreaId = 0;
    LONG nState = 0;
    BYTE byArea[3] = {0, 0, 0};
    DWORD dwFlag[2] = {0, 0};
    // The area value and its mode (type 0 gives 2, 1 gives 1, others 0).
    DWORD dwAreaValue = 0;
    int nAreaMode = 0;
    void SetAreaValue(DWORD value, BYTE type)
    {
        dwAreaValue = value;
        nAreaMode = type == 0 ? 2 : (type == 1 ? 1 : 0);
    }
};

// What the character notices change above the game model.
class ICharacterNoticeOutlets {
public:
    // Sub-code 9, the field change, after the characters and field objects
    // were cleared: the current main scene lets go of the commands and
    // starts its field change, and the screen fades out.
    virtual void OnFieldChange() = 0;
    // Sub-code 47: the screen goes dark while the own character is moved.
    virtual void StartWarp() = 0;
    // Sub-code 40 for the own character: the blackout shows the text.
    virtual void StartBlackout(const CString& text) = 0;
    // Sub-code 71: the battle the command target fights in, which the
    // player watches.
    virtual void WatchBattle(const CNotifyOtherBattle& battle) = 0;
    // Sub-code 99: the server ends the connection (0), or another
    // character's logout (its id).
    virtual void OnLogout(DWORD charaId) = 0;

protected:
    ~ICharacterNoticeOutlets() = default;
};

class CCharacterNotices : public IGameNotifyHandler {
public:
    static constexpr int kCategory = 101;

    // Over the game core, the area record and load flags the notices keep,
    // the community host whose fleet panel a ship notice refreshes and the
    // outlets; registered for category 101 in the handlers while it lives.
    CCharacterNotices(CGameCore& core, SAreaRecord& area, CLoadFlags& loadFlags, ICommunityHost& community,
                      ICharacterNoticeOutlets& outlets, CGameNotifyHandlers& handlers)
        : m_core(core), m_area(area), m_loadFlags(loadFlags), m_community(community), m_outlets(outlets),
          m_registration(handlers, *this, {kCategory})
    {}

    void OnGameNotice(const SGameNotice& notice) override;

    // The sizes of the text blocks of the follow and trace notices and of the
    // string affair.
    static constexpr DWORD kFollowBlockSize = 256;
    static constexpr DWORD kStrAffairBlockSize = 385;

private:
    static const SNoticeRoute<CCharacterNotices> kRoutes[];

    CCoreCharacter* Find(LONG id) const;
    // The character when it exists and is active and loaded.
    CCoreCharacter* FindReady(LONG id) const;
    // The own character when it is in the list and ready.
    CCoreCharacter* OwnReady() const;

    void OnText(const SGameNotice& notice, const CServerMessageNotifyObj& text);
    void OnAction(const SGameNotice& notice, const CCharaActionNotifyObj& action);
    void OnFieldChange(const CFieldNotifyObj& field);
    void OnStatus(const CCharaStatusNotifyObj& status);
    void OnCommandExec(const CCharaCommandExecNotifyObj& notice);
    void OnTrouble(const CCharaTroubleNotifyObj& notice);
    void OnShipTrouble(const CCharaShipTroubleNotifyObj& notice);
    void OnCondition(const SGameNotice& notice, const CCharaConditionNotifyObj& condition);
    void OnUserState(const CCharaUserStateNotifyObj& notice);
    void OnAppeal(const CCharaAppealNotifyObj& notice);
    void OnAppealComment(const CCharaAppealCommentNotifyObj& notice);
    void OnAppear(const CCharaNotifyBaseObj& notice);
    void OnDisappear(const CCharaNotifyBaseObj& notice);
    void OnRefresh(const CCharaNotifyBaseObj& notice);
    void OnShip(const SGameNotice& notice, const CShipNotifyObj& ship);
    void OnMark(const CCharaStatusNotifyObj& status);
    void OnSailrate(const SGameNotice& notice, const CShipSailrateNotifyObj& sailrate);
    void OnShipFollow(const CShipFollowNotifyObj& follow);
    void OnSkillUse(const SGameNotice& notice, const CSkillUseNotifyObj& use);
    void OnSkillAttention(const CSkillAttentionNotifyObj& notice);
    void OnOutsight(const CCharaOutsightNotifyObj& notice);
    void OnBazaar(const CCharaBazaarNotifyObj& bazaar);
    void OnBlackout(const CCharaBlackoutNotifyObj& blackout);
    void OnCreature(const CCreatureNotifyObj& notice);
    void OnFishing(const SGameNotice& notice, const CFishingDataNotifyObj& fishing);
    void OnCompanyValue(const CCharaCompanyNotifyObj& company);
    void OnCompanyText(const CCharaCompanyNotifyObj& company);
    void OnWarp(const CCharaNotifyBaseObj& notice);
    void OnTraceTarget(const CCharaNotifyTraceObj& trace);
    void OnTraceText(const CCharaNotifyTraceObj& trace);
    void OnEmotion(const CNPCEmotionNotifyObj& emotion);
    void OnAffair(const CCharaAffairNotifyObj& affair);
    void OnAreaValue(const CFieldNotifyObj& field);
    void OnLoadFlags(const CLoadNotifyObj& load);
    void OnStrAffair(const CCharaStrAffairNotifyObj& affair);
    void OnDetailReset(const SGameNotice& notice, const CCharaNotifyBaseObj& chara);
    void OnFortune(const CFortuneNotifyObj& fortune);
    void OnItemDatabase(const CNotifyItemDB& answer);
    void OnOtherBattle(const CNotifyOtherBattle& battle);
    void OnLogout(const CLogoutNotifyObj& logout);

    // Follow (base 280) and trace (base 272) texts of mode 0 to 7.
    void OnFollowText(WORD base, LONG mode, const CString& first, const CString& second);

    CGameCore& m_core;
    SAreaRecord& m_area;
    CLoadFlags& m_loadFlags;
    ICommunityHost& m_community;
    ICharacterNoticeOutlets& m_outlets;
    CNoticeRegistration m_registration;
};
