// A character's profile: the turning 3D preview in its clothes, name,
// nation, job, affiliation and class, the table of values with their
// bonuses, the gauge, the fortune picture, the warning value with the
// standing towards the nations, four counters and, for the player's own
// character, the amount and the mark. It waits for the character's look
// before it builds its panes and goes back to waiting whenever the look is
// gone; the command ends when the character leaves the list.
#pragma once

#include "game/model/charainfo.h"
#include "ui/commandwindow.h"
#include "windows/common/preview3d.h"

class CCoreCharacter;
class CGameCore;

// The value table, names and icons (right of the preview).
class CCharaInfoSetChild : public CRyBaseWindow {
    DECLARE_DYNAMIC(CCharaInfoSetChild)
public:
    enum { WIDTH = 308, HEIGHT = 322 };
    static constexpr DWORD kRowId = 0x10000000u;
    static constexpr D3DCOLOR kGrey = 0xFFA6A6A6u;
    static constexpr D3DCOLOR kNegative = 0xFFFF8080u;

    CCharaInfoSetChild(const CGameCore* core, const CCharaInfoData& data) : m_pCore(core), m_data(data) {}
    ~CCharaInfoSetChild() override;
    using CRyBaseWindow::Create;
    BOOL Create(POINT at, int id, CDxWindow* parent);
    void OnCreate() override;
    void OnTimer(DWORD ms) override;
    void BuildFrame() override {}
    // The tooltip of a tip number; empty for none.
    CString TipText(DWORD tip) const;

private:
    const CCoreCharacter* Character() const;

    const CGameCore* m_pCore;
    CCharaInfoData m_data;
};

// The fortune picture (over the preview's top left corner).
class CCharaInfoStateUpperChild : public CRyBaseWindow {
    DECLARE_DYNAMIC(CCharaInfoStateUpperChild)
public:
    enum { SIZE = 48 };
    CCharaInfoStateUpperChild(const CGameCore* core, const CCharaInfoData& data) : m_pCore(core), m_data(data) {}
    ~CCharaInfoStateUpperChild() override;
    using CRyBaseWindow::Create;
    BOOL Create(POINT at, int id, CDxWindow* parent);
    void OnCreate() override;
    void OnTimer(DWORD ms) override;
    void BuildFrame() override {}
    // Opens the fortune's tip at the picture; FALSE (and the tip closed)
    // when the fortune has no record.
    BOOL OpenFortuneTip(const RECT& anchor);

private:
    const CGameCore* m_pCore;
    CCharaInfoData m_data;
    DWORD m_dwTipOwner = 1;
};

// The warning value and the counters (over the preview's bottom).
class CCharaInfoStateLowerChild : public CRyBaseWindow {
    DECLARE_DYNAMIC(CCharaInfoStateLowerChild)
public:
    enum { WIDTH = 288, HEIGHT = 88 };
    static constexpr D3DCOLOR kWarning = 0xFFFFC080u;
    static constexpr D3DCOLOR kDanger = 0xFFFF8080u;

    CCharaInfoStateLowerChild(const CGameCore* core, const CCharaInfoData& data) : m_pCore(core), m_data(data) {}
    ~CCharaInfoStateLowerChild() override;
    using CRyBaseWindow::Create;
    BOOL Create(POINT at, int id, CDxWindow* parent);
    void OnCreate() override;
    void OnTimer(DWORD ms) override;
    void BuildFrame() override {}
    // The warning value's colour: default below 500, then the two warning
    // colours from 500 and from 1000.
    static D3DCOLOR WarningColour(DWORD warning);
    // The standing tip's entries, those of the character's nation first.
    std::vector<std::pair<LONG, LONG>> StandingEntries(BYTE nation) const;

private:
    const CGameCore* m_pCore;
    CCharaInfoData m_data;
    DWORD m_dwTipOwner = 1;
};

class CCharaInfoWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CCharaInfoWindow)
public:
    enum { WINDOW_ID = 30084, WIDTH = 668, HEIGHT = 384, ID_CLOSE = 12000 };
    int GetCloseCommandId() const override { return ID_CLOSE; }
    enum { ID_SET = 20055, ID_UPPER = 20056, ID_LOWER = 20057 };
    // The look's detail kind.
    enum { LOOK_DETAIL = 3 };
    static constexpr DWORD kDividerId = 0x80000000u;

    CCharaInfoWindow(const CGameCore* core, const CCharaInfoData& data);
    ~CCharaInfoWindow() override;
    using CCommandBaseWindow::Create;
    BOOL Create(CDxWindow* parent);
    int GetWindowId() const override { return WINDOW_ID; }
    const char* GetWindowClassName() const override { return "CCharaInfoWindow"; }
    int Close(int withSound) override;
    void OnCreate() override;
    void OnTimer(DWORD ms) override;

    // The preview's label: 1 from a warning value of 1000, 2 when besides
    // the character's standing towards its own nation is 5 or less.
    static int LabelMode(const CCharaInfoData& data, BYTE nation);

    BOOL IsBuilt() const { return m_bBuilt; }
    const CCharaInfoData& GetData() const { return m_data; }
    CRy3DCharaWindow& GetPreview() { return m_preview; }
    CCharaInfoSetChild& GetSetPane() { return m_set; }
    CCharaInfoStateUpperChild& GetUpperPane() { return m_upper; }
    CCharaInfoStateLowerChild& GetLowerPane() { return m_lower; }

private:
    CCoreCharacter* Character() const;
    void BuildPanes(CCoreCharacter& chara);
    void DestroyPanes();

    const CGameCore* m_pCore;
    BOOL m_bBuilt = FALSE;
    CCharaInfoData m_data;
    CCharaInfoSetChild m_set;
    CRy3DCharaWindow m_preview;
    CCharaInfoStateUpperChild m_upper;
    CCharaInfoStateLowerChild m_lower;
};
