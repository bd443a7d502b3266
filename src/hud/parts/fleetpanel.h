// The fleet panel at the top left of the screen: the area or the days at
// sea, the money, the provisions, the own character's bars (durability,
// sailors, fatigue, action), its fortune mark and a row for every other
// party member. It takes no clicks; the element under the cursor opens its
// detail tip. It rebuilds its draw list when told to or when the own
// fortune changes, and otherwise only animates.
#pragma once

#include <map>

#include "hud/parts/operationparts.h"

class CCoreCharacter;
class CRyPartyMember;

class CFleetPanel final : public COperationParts {
public:
    enum EView { VIEW_LAND = 0, VIEW_SEA = 1, VIEW_NO_HEADER = 2, VIEW_NONE = 3 };
    enum : DWORD {
        ID_AREA = 0x80000000,
        ID_DURABILITY = 0x40000000,
        ID_ACTION = 0x20000000,
        ID_SAILORS = 0x10000000,
        ID_FATIGUE = 0x8000000,
        ID_MEMBER_DURABILITY = 0x4000000,
        ID_MEMBER_SAILORS = 0x2000000,
        ID_PROVISION_A = 0x1000000,
        ID_PROVISION_B = 0x800000,
        ID_CONDITION_A = 0x400000,
        ID_CONDITION_B = 0x200000,
        ID_DAYS = 0x100000,
        ID_MEMBER_PLACE = 0x80000,
        ID_FORTUNE = 0x40000,
        ID_POP = 0x10000,
    };
    static constexpr D3DCOLOR kDurabilityColour = 0xFFFF8080;
    static constexpr float kPopSeconds = 3.5f;

    // A party member's pop: the graphic shown in place of its flag while
    // the timer runs.
    struct CPanelPop {
        float timer = 0.0f;
        LONG graphic = -1;
        CSprite* icon = nullptr;
        CSprite* glow = nullptr;
    };
    // The pop command's record.
    struct SPopRecord {
        DWORD characterId = 0;
        LONG graphic = 0;
    };
    // The own fortune's mark: kind, id, how long it has shown (ms).
    struct SFortuneMark {
        int kind = 0, id = 0, time = 0;
        CSprite* icon = nullptr;
        CSprite* glow = nullptr;
        // TRUE when the kind or id changed (the panel rebuilds).
        BOOL Track(int newKind, int newId, float elapsed);
        void Build(CRyDrawLink& link, int x, int y);
        void Animate() const;
        // 255 at time 0, else (1 - sin(((time mod 2500) x 0.4) x 0.18°)) x 128.
        int Pulse() const;
    };

    explicit CFleetPanel(IOperationScene* scene) : COperationParts(scene) {}
    ~CFleetPanel() override;

    void OnOpen() override;
    void OnClose() override;
    void Draw() override;
    void Update(float elapsed) override;
    void OnActivateApp(BOOL) override {}
    void OnScreenSizeChange() override;
    BOOL IsMouseEnabled() override { return FALSE; }
    int OnCommand(unsigned command, LONG_PTR value) override;

    void Invalidate() { m_bDirty = TRUE; }
    void SetContentShown(BOOL shown)
    {
        m_bContent = shown;
        m_bDirty = TRUE;
    }
    void SetView(int view)
    {
        m_nView = view;
        m_bContent = TRUE;
        m_bDirty = TRUE;
    }
    void AddPop(DWORD characterId, LONG graphic);

    BOOL IsDirty() const { return m_bDirty; }
    BOOL IsContentShown() const { return m_bContent; }
    int GetView() const { return m_nView; }
    CRyDrawLink* GetDrawLink() const { return m_pLink; }
    const std::map<DWORD, CPanelPop>& GetPops() const { return m_pops; }
    const SFortuneMark& GetFortune() const { return m_fortune; }

    // Days a provision lasts: amount x 10 / max(sailors, 1), at most 65535,
    // at least 1 for a positive amount.
    static DWORD ProvisionDays(LONG amount, LONG sailors);
    // 0 without sailors, else (fatigue + 9) / 10.
    static LONG FatiguePercent(LONG fatigue, LONG sailors);
    // The pop's icon and glow colours at timer t.
    static D3DCOLOR GetPopIconColour(float timer);
    static D3DCOLOR GetPopGlowColour(float timer);

private:
    BOOL BuildLandView(const CCoreCharacter& own);
    BOOL BuildSeaView(const CCoreCharacter& own);
    BOOL BuildCommon(const CCoreCharacter& own);
    void BuildPartyList(const CCoreCharacter& own);
    BOOL IsPartyMemberElsewhere(const CRyPartyMember& member) const;
    void UpdateTip();
    // The tip of a primitive; FALSE when it has none.
    BOOL OpenTipFor(const CDrawPrimitive& primitive);
    CImageFont* AddText(const WCHAR* text, int x, int y, D3DCOLOR colour = 0xFFFFFFFF);

    BOOL m_bDirty = TRUE;
    BOOL m_bContent = TRUE;
    int m_nView = VIEW_NONE;
    CRyDrawLink* m_pLink = nullptr;
    const CDrawPrimitive* m_pTipPrimitive = nullptr;
    std::map<DWORD, CPanelPop> m_pops;
    SFortuneMark m_fortune;
};
