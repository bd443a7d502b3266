// The application's handler of the server's running commentary on the
// characters around the player (category 101): movement, actions, ship
// state, status values and gauges, conditions, skill use, appeals, fishing,
// follow and trace texts, the generic and string affairs and the texts for
// the player. Each sub-code writes values into the character, calls one of
// its operations or queues affairs that the main scene plays on its next
// frame. The end of the connection (sub-code 99) stays with the server
// handlers, which hand every other sub-code here.
//
// The application also keeps what these notices set beside the characters:
// the 300 load flags (sub-code 53 and the enter-game answer) and the area
// record (sub-codes 9 and 52, the field change answer).
#pragma once

#include "d3d9/d3dx9.h"
#include "mfc/string.h"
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
class CCharaStatusNotifyObj;
class CShipNotifyObj;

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

class CAppCharacterNotices {
public:
    // Over the game core, the area record and load flags the notices keep,
    // and the community host whose fleet panel a ship notice refreshes.
    CAppCharacterNotices(CGameCore& core, SAreaRecord& area, CLoadFlags& loadFlags, ICommunityHost& community)
        : m_core(core), m_area(area), m_loadFlags(loadFlags), m_community(community)
    {}

    // One notice of category 101 (sub-codes other than 99).
    void OnCharacterNotify(int nSubtype, void* pObject);

    // The sizes of the text blocks of the follow and trace notices and of the
    // string affair.
    static constexpr DWORD kFollowBlockSize = 256;
    static constexpr DWORD kStrAffairBlockSize = 385;

private:
    CCoreCharacter* Find(LONG id) const;
    // The character when it exists and is active and loaded.
    CCoreCharacter* FindReady(LONG id) const;
    // The own character when it is in the list and ready.
    CCoreCharacter* OwnReady() const;
    void OnAction(int nSubtype, void* pObject);
    void OnFieldChange(void* pObject);
    void OnStatus(const CCharaStatusNotifyObj& status);
    void OnShip(int nSubtype, const CShipNotifyObj& ship);
    // Follow (base 280) and trace (base 272) texts of mode 0 to 7.
    void OnFollowText(WORD base, LONG mode, const CString& first, const CString& second);
    void OnSkillUse(int nSubtype, void* pObject);
    void OnFishing(int nSubtype, void* pObject);
    void OnItemDatabase(void* pObject);
    void OnDetailReset(int nSubtype, LONG id);

    CGameCore& m_core;
    SAreaRecord& m_area;
    CLoadFlags& m_loadFlags;
    ICommunityHost& m_community;
};
