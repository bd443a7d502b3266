// The ranking board of a contest between two nations and their allies over
// a town in up to three phases, as the server pushes it: the sides with
// their flags, the town and three numbers, the verdict line, the shares with
// a balance bar, the sides' totals, the points per phase with a total row,
// and the top scorer of each phase. Hovering a totals row or a phase row
// opens a detail tip. It only displays; its one button ends the command.
#pragma once

#include "game/model/questitems.h"
#include "net/protocol/notify_ui.h"
#include "ui/commandwindow.h"

class CGameCore;
class CDrawPrimitive;
class CSprite;

// The board's record from the pushed message (allies past four are not
// taken; phases the message does not carry stay 0).
void BuildContestData(const SUISlotRecord& record, CContestData& data);

// Drawing pieces of the contest boards: a row frame (the frame graphic
// stretched to the width, 20 high, layer 2), a share in percent (message
// 17), and the widths of a text and of a message.
namespace contestrows {
CSprite* AddRowFrame(CRyDrawLink& list, int x, int y, int width);
CString Percent(LONG value);
int TextWidth(const CString& text);
int MessageWidth(DWORD id);
}  // namespace contestrows

// Opens the detail tip of a contest row for owner at the anchor: user 0 and
// 1 a side's nation and allies with their two values (kind 68), 2 the
// counts summed over the phases and 3 to 5 one phase's counts (kind 69).
void OpenContestTip(const CContestData& data, DWORD user, const RECT& anchor, const DWORD* owner);

// Follows the pointer over a client list: a primitive with the tip bit
// opens its row's tip (once per primitive), anything else closes it.
// Returns the primitive now hovered.
const CDrawPrimitive* FollowContestTips(const CRyDrawLink* list, BOOL active, const CDrawPrimitive* hovered,
                                        const CContestData& data, const DWORD* owner);

class CGNBInfoWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CGNBInfoWindow)
public:
    enum { WINDOW_ID = 30059, ID_CLOSE = 12000, ID_LIST_FIRST = 14000, HEIGHT = 390 };
    int GetCloseCommandId() const override { return ID_CLOSE; }
    enum : DWORD { ID_ROW = 0x90000000u, ID_TIP_ROW = 0x10000000u };
    enum { USER_TOTAL_A = 0, USER_TOTAL_B = 1, USER_PHASE_TOTAL = 2, USER_PHASE_FIRST = 3 };
    static constexpr D3DCOLOR kShareA = 0xFFFF8080;
    static constexpr D3DCOLOR kShareB = 0xFF80AAFF;
    static constexpr int kRateBarWidth = 186;

    CGNBInfoWindow(const CGameCore* core, const CContestData& data);
    ~CGNBInfoWindow() override;

    using CCommandBaseWindow::Create;
    BOOL Create(CDxWindow* parent);
    int GetWindowId() const override { return WINDOW_ID; }
    const char* GetWindowClassName() const override { return "CGNBInfoWindow"; }
    int Close(int withSound) override;
    void OnCreate() override;
    void OnTimer(DWORD ms) override;

    // The board's widths: W the window's, D the drawing's.
    int GetWidth() const { return m_nWidth; }
    const CContestData& GetData() const { return m_data; }
    // Whether phase p's points are known.
    BOOL IsPhaseKnown(int phase) const;
    // The verdict line.
    CString VerdictText() const;
    // Opens the tip of a row (its user value) at the rectangle; the tip
    // shown is kept until the pointer leaves the row.
    void OpenRowTip(DWORD user, const RECT& anchor);
    const CDrawPrimitive* GetHovered() const { return m_pHovered; }

    DWORD PhaseCount() const { return m_data.m_dwLast[0]; }
    DWORD PhaseState() const { return m_data.m_dwLast[1]; }
    DWORD PhaseFlags() const { return m_data.m_dwLast[2]; }
    DWORD ShareA() const { return m_data.m_dwBase[0]; }

private:
    void ComputeWidths();
    void Draw();
    int DrawSideHeader(int side, int x);

    const CGameCore* m_pCore;
    CContestData m_data;
    int m_nX = 0, m_nL = 0, m_nP = 0, m_nZ = 0;
    int m_nWidth = 0;
    const CDrawPrimitive* m_pHovered = nullptr;
    DWORD m_dwTipOwner = 1;
};
