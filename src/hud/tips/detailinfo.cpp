/*
 * Keeps at most one small panel on screen and builds the rows, texts and sprites that fill it. The
 * manager closes the panel shown, makes a new one, calls Create for its two draw lists and then
 * SetData, which adds the content and places the panel. Create has to come first, because SetData
 * fills the lists it makes. The row and tips helpers further down look up the current game core at
 * call time and answer null, empty, 0 or -1 when a lookup fails, so a panel can still be built
 * with gaps.
 */
#include "hud/tips/detailinfo.h"

#include <algorithm>

#include "data/datacontext.h"
#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "data/rulehelpers.h"
#include "draw2d/uitables.h"
#include "ui/rybasewindow.h"
#include "ui/screenoverlays.h"

// ---------------------------------------------------------------------------
// Tip base

CDetailInfoBase::~CDetailInfoBase() { ReleaseDrawLinks(); }

// The key is kept as an address and read later by CloseForOwner, so the slot must stay readable
// until the tip closes. The 32 by 32 rectangle is a starting size; Fit measures from its top-left
// corner. BuildFrame is virtual and runs here because a constructor would not reach an override.
void CDetailInfoBase::Create(const RECT& anchor, const DWORD* ownerKey)
{
    m_rcAnchor = anchor;
    m_rcTip = RECT{anchor.left, anchor.bottom, anchor.left + 32, anchor.bottom + 32};
    m_pOwnerKey = ownerKey;
    m_pContent = NewWindowList(m_rcTip);
    m_pFrame = NewWindowList(m_rcTip);
    BuildFrame();
}

void CDetailInfoBase::BuildFrame() { BuildFrameStyle(4); }

void CDetailInfoBase::BuildFrameStyle(int style)
{
    if (!m_pFrame) return;
    const RECT all{0, 0, m_rcTip.right - m_rcTip.left, m_rcTip.bottom - m_rcTip.top};
    m_pFrame->AddWindowBrushInRect(style, all, 0, 0xFFFFFFFF);
}

void CDetailInfoBase::ClearContent()
{
    if (m_pContent) m_pContent->RemoveAll(TRUE);
}

// An empty list gives (0, 0) without asking for bounds, and Fit then makes a 16 by 16 tip.
// Otherwise this is the extent of the primitives, not their distance from the origin: bounds of
// (8, 8, 128, 68) measure 120 by 60.
SIZE CDetailInfoBase::GetContentSize() const
{
    if (!m_pContent || m_pContent->GetPrimitiveCount() == 0) return SIZE{0, 0};
    const RECT bounds = m_pContent->GetBounds();
    return SIZE{bounds.right - bounds.left, bounds.bottom - bounds.top};
}

void CDetailInfoBase::Fit()
{
    if (!m_pContent) return;
    const SIZE size = GetContentSize();
    // With the content's corner at (8, 8), where Header puts its graphic, 16 extra pixels leave 8
    // on each side: 120 by 60 becomes 136 by 76.
    RECT r{m_rcTip.left, m_rcTip.top, m_rcTip.left + size.cx + 16, m_rcTip.top + size.cy + 16};
    RECT screen = GetDesktopRect();
    InflateRect(&screen, -4, -4);
    // On a screen 768 high the limit is 764. Below an anchor from 700 to 720, a tip 76 high would
    // end at 796, so it goes above instead, from 620 to 696.
    if (r.bottom > screen.bottom) {
        r.top = m_rcAnchor.top - 4 - (size.cy + 16);
        r.bottom = m_rcAnchor.top - 4;
    } else {
        OffsetRect(&r, 0, 4);
    }
    // The offset is negative: with a limit of 1020, a tip from 950 to 1086 moves 66 left and ends
    // at 1020.
    if (r.right > screen.right) OffsetRect(&r, screen.right - r.right, 0);
    SetTipRect(r);
}

void CDetailInfoBase::SetTipRect(const RECT& rect)
{
    m_rcTip = rect;
    if (m_pContent) m_pContent->SetScreenRect(rect);
    if (m_pFrame) m_pFrame->SetScreenRect(rect);
}

// Closing through the manager runs this twice, directly and again from the destructor, so a second
// call must stay harmless.
void CDetailInfoBase::ReleaseDrawLinks()
{
    DeleteWindowList(m_pContent);
    DeleteWindowList(m_pFrame);
}

void CDetailInfoBase::DrawLists(C3DDevice* device)
{
    if (m_pFrame) m_pFrame->Draw(device);
    if (m_pContent) m_pContent->Draw(device);
}

// ---------------------------------------------------------------------------
// Manager

void CDetailInfoManager::OpenDetailInfo(E_DETAIL_INFO kind, const RECT& anchor,
                                        const CDetailInfoBase::CDetailData& data, const DWORD* ownerKey)
{
    // The old tip goes before the kind is checked, so an unknown kind leaves no tip on screen.
    Close();
    std::unique_ptr<CDetailInfoBase> tip = NewDetailInfo(kind);
    if (!tip) return;
    tip->Create(anchor, ownerKey);
    // The result is ignored, so a record of the wrong type still shows as an empty frame. m_pTip
    // is set after the build, so GetTip answers null while the content is being added.
    tip->SetData(data);
    m_pTip = std::move(tip);
}

void CDetailInfoManager::Close()
{
    if (!m_pTip) return;
    m_pTip->ReleaseDrawLinks();
    m_pTip.reset();
}

void CDetailInfoManager::CloseForOwner(const DWORD* ownerKey)
{
    if (!m_pTip) return;
    const DWORD* own = m_pTip->GetOwnerKey();
    // A tip without an owner, or whose owner key reads 0, closes on any call, even when ownerKey
    // is null.
    if (!own || *own == 0) {
        Close();
        return;
    }
    // Values are compared, not addresses: two slots that both hold 5 count as the same owner.
    if (!ownerKey || *own != *ownerKey) return;
    Close();
}

void CDetailInfoManager::Draw(C3DDevice& device)
{
    if (m_pTip) m_pTip->DrawLists(&device);
}

CDetailInfoManager& GetDetailInfoManager() { return CDetailInfoManager::Current(); }

// ---------------------------------------------------------------------------
// Rows

CIconTitleString::CIconTitleString(int icon, const CString& title, const CString& value, D3DCOLOR valueColour)
    : icon(static_cast<DWORD>(icon)), title(title), hasTitle(true), value(value), hasValue(true),
      valueColour(valueColour)
{}

// The view borrows the row's string buffers, so use it before the row changes or is destroyed. A
// null pointer marks an absent part; an empty string still counts as present.
SIconCaptionValueRow CIconTitleString::View() const
{
    return SIconCaptionValueRow{icon,
                                hasTitle ? title.GetString() : nullptr,
                                hasValue ? value.GetString() : nullptr,
                                0,
                                0,
                                iconColour,
                                titleColour,
                                valueColour};
}

int CIconTitleString::GetWidth() const { return GetIconCaptionValueRowWidth(View()); }

SIconCaptionGoldRow CIconTitleGold::View() const
{
    return SIconCaptionGoldRow{amount, 142, title.GetString(), 0, 0, 0xFFFFFFFF, 0xFFFFFFFF};
}

int CIconTitleGold::GetWidth() const { return GetIconCaptionGoldRowWidth(View()); }

int GetRowListWidth(const CTipRowList& rows, int minimum)
{
    int width = minimum;
    for (const CIconTitleString& row : rows) width = std::max(width, row.GetWidth());
    return width;
}

// Returns the y for whatever follows: three rows from 48 end at 108, and an empty list gives back
// start.y.
int DrawRowList(CRyDrawLink& list, const CTipRowList& rows, int width, POINT start, UINT layer)
{
    int y = start.y;
    for (const CIconTitleString& row : rows) {
        DrawIconTitleStringInRect(list, row, RECT{start.x, y, start.x + width, y + kRowHeight}, layer);
        y += kRowHeight;
    }
    return y;
}

void DrawIconTitleStringInRect(CRyDrawLink& list, const CIconTitleString& row, const RECT& rect, UINT layer)
{
    AddIconCaptionValueRowInRect(list, row.View(), rect, layer);
}

void DrawIconTitleString(CRyDrawLink& list, const CIconTitleString& row, int x, int y, UINT layer)
{
    AddIconCaptionValueRow(list, row.View(), x, y, layer);
}

void DrawIconTitleGoldInRect(CRyDrawLink& list, const CIconTitleGold& row, const RECT& rect, UINT layer)
{
    AddIconCaptionGoldRowInRect(list, row.View(), rect, layer);
}

void DrawIconTitleGold(CRyDrawLink& list, const CIconTitleGold& row, int x, int y, UINT layer)
{
    AddIconCaptionGoldRow(list, row.View(), x, y, layer);
}

// ---------------------------------------------------------------------------
// Shared conventions

namespace tips {

const CGameCore* Core() { return CDataContext::Current().GetGameCore(); }

const CStaticDataTables* Tables()
{
    const CGameCore* core = Core();
    return core ? &core->m_tables : nullptr;
}

const CDataBaseObject* FindBaseItem(LONG itemId)
{
    const CGameCore* core = Core();
    return core ? core->m_baseItems.FindBase(static_cast<DWORD>(itemId)) : nullptr;
}

CString BaseItemName(LONG itemId)
{
    const CDataBaseObject* item = FindBaseItem(itemId);
    return item ? item->GetName() : CString();
}

CString BaseItemText(LONG itemId)
{
    const CDataBaseObject* item = FindBaseItem(itemId);
    return item ? item->GetText() : CString();
}

CString Msg(int id) { return CString(FormatGameMessage(static_cast<DWORD>(id))); }

CString MsgNumber(int id, LONG number)
{
    CParamDigit digit(number);
    return CString(FormatGameMessage(static_cast<DWORD>(id), &digit));
}

CString MsgText(int id, const CString& text)
{
    CParamString param(text.GetString());
    return CString(FormatGameMessage(static_cast<DWORD>(id), &param));
}

CString MsgNumbers(int id, LONG first, LONG second)
{
    CParamDigit a(first), b(second);
    return CString(FormatGameMessage(static_cast<DWORD>(id), &a, &b));
}

CString MsgTextNumber(int id, const CString& text, LONG number)
{
    CParamString a(text.GetString());
    CParamDigit b(number);
    return CString(FormatGameMessage(static_cast<DWORD>(id), &a, &b));
}

CString Printf(const WCHAR* format, LONG value)
{
    CString out;
    out.Format(format, value);
    return out;
}

CDrawPrimitive* Sprite(CRyDrawLink& list, int graphic, int x, int y, D3DCOLOR colour, UINT layer)
{
    // Callers may pass this null on to RightOf, BottomOf or WidthOf, which accept it.
    if (graphic == -1) return nullptr;
    return list.AddSprite(static_cast<DWORD>(graphic), x, y, layer, colour);
}

CDrawPrimitive* Text(CRyDrawLink& list, const CString& text, int x, int y, D3DCOLOR colour, UINT layer)
{
    return list.AddText(text.GetString(), x, y, layer, colour, 0);
}

int RightOf(const CDrawPrimitive* p, int otherwise) { return p ? p->GetRect().right : otherwise; }
int BottomOf(const CDrawPrimitive* p, int otherwise) { return p ? p->GetRect().bottom : otherwise; }

int WidthOf(const CDrawPrimitive* p)
{
    if (!p) return 0;
    const RECT r = p->GetRect();
    return r.right - r.left;
}

CDrawPrimitive* Header(CRyDrawLink& list, int graphic, const CString& name)
{
    // The sprite's result is not used, so the name stays at x 28 even without a graphic.
    Sprite(list, graphic, 8, 8);
    return Text(list, name, 28, 8);
}

CIconTitleString GaugeRow(LONG itemId, int current, BOOL dimmed)
{
    const CGameCore* core = Core();
    const LONG maximum = core ? core->GetItemMaxValue(itemId) : 0;
    CString value;
    value.Format(u"%d/%d", current, static_cast<int>(maximum));
    return CIconTitleString(168, Msg(418), value, GetItemGaugeColour(static_cast<DWORD>(itemId), current, dimmed));
}

// On false the caller's row is left untouched; on true it is replaced whole.
bool SkillRow(LONG skillId, CIconTitleString* row)
{
    const CDataSkill* skill = Find(&CStaticDataTables::m_skills, skillId);
    if (!skill) return false;
    *row = CIconTitleString(169, Msg(417), skill->GetName());
    return true;
}

CString SkillName(LONG skillId)
{
    const CDataSkill* skill = Find(&CStaticDataTables::m_skills, skillId);
    return skill ? skill->GetName() : CString();
}

// The skill's class is the record's first value: classes 0, 1 and 2 have
// their own graphic, 3 to 17 one shared; others none.
int SkillGraphicId(LONG skillId)
{
    const CDataSkill* skill = Find(&CStaticDataTables::m_skills, skillId);
    return skill ? GetRecordTypeGraphicId(static_cast<int>(skill->m_a)) : -1;
}

CIconTitleGold GoldRow(LONGLONG amount, int titleMessage)
{
    // The clamp has to come before the cast to int: 5000000000 cast directly would keep its low 32
    // bits and show as 705032704.
    return CIconTitleGold(static_cast<int>(ClampInt64To999999999(amount)), Msg(titleMessage));
}

void DrawGoldAndRows(CRyDrawLink& list, const CIconTitleGold& gold, const CTipRowList& rows)
{
    const int width = std::max(GetRowListWidth(rows, 0), gold.GetWidth());
    DrawIconTitleGoldInRect(list, gold, RECT{16, 26, 16 + width, 46}, kLayer);
    DrawRowList(list, rows, width, POINT{16, 48}, kLayer);
}

int DrawStacked(CRyDrawLink& list, const std::vector<SStackedRow>& rows)
{
    int width = 0;
    // The width needs its own pass, because the first rectangle already uses the widest row. An
    // entry with a null row must have gold set, as it is dereferenced unchecked. Three entries are
    // drawn at 26, 46 and 66, and 86 is returned.
    for (const SStackedRow& r : rows) width = std::max(width, r.row ? r.row->GetWidth() : r.gold->GetWidth());
    int y = 26;
    for (const SStackedRow& r : rows) {
        const RECT rect{16, y, 16 + width, y + kRowHeight};
        if (r.row)
            DrawIconTitleStringInRect(list, *r.row, rect, kLayer);
        else
            DrawIconTitleGoldInRect(list, *r.gold, rect, kLayer);
        y += kRowHeight;
    }
    return y;
}

}  // namespace tips
