// Detail tips: the one small framed panel that describes the thing under
// the mouse (an item, a skill, a value, a button). Whoever wants one names
// its kind, gives the screen rectangle of the thing (the anchor), a data
// record of that kind and the address of its owner key; the one manager
// deletes the tip shown so far and makes the new one, which builds its
// content from the record and the static data tables, sizes itself to the
// content and sits just below the anchor (above it without room below). The
// frame draws it over every window until its owner closes it or another tip
// replaces it.
//
// Every position inside a tip is in pixels from its top-left corner: both
// draw lists of a tip take the tip rectangle as their screen rectangle with
// origin (0, 0).
#pragma once

#include <memory>
#include <vector>

#include "common/currentcontext.h"
#include "data/datatable.h"
#include "draw2d/rows.h"
#include "ui/detailtips.h"

class CGameCore;

// The kind of a tip: 0 to 69; any other value opens nothing (callers that
// keep "no tip" in a kind variable use 70).
using E_DETAIL_INFO = int;
enum : int {
    DETAIL_INFO_ARMOR = 0,
    DETAIL_INFO_ARMOR_GOLD,
    DETAIL_INFO_CANNON,
    DETAIL_INFO_CANNON_GOLD,
    DETAIL_INFO_CANNON_BATTLE,
    DETAIL_INFO_EMBLEM,
    DETAIL_INFO_EMBLEM_GOLD,
    DETAIL_INFO_EQUIP,
    DETAIL_INFO_EQUIP_GOLD,
    DETAIL_INFO_EQUIP_NAME,
    DETAIL_INFO_FIGURE_HEAD,
    DETAIL_INFO_FIGURE_HEAD_GOLD,
    DETAIL_INFO_GOLD,
    DETAIL_INFO_SAIL,
    DETAIL_INFO_SAIL_GOLD,
    DETAIL_INFO_SHIP_CLAIM,
    DETAIL_INFO_SP_EQUIP,
    DETAIL_INFO_SP_EQUIP_GOLD,
    DETAIL_INFO_SUPPLY,
    DETAIL_INFO_SUPPLY_ITEM,
    DETAIL_INFO_TRADE_NAME,
    DETAIL_INFO_TRADE_EXP,
    DETAIL_INFO_TRADE_GOLD,
    DETAIL_INFO_TRADE_BUY,
    DETAIL_INFO_TRADE_GOLD_THREE,
    DETAIL_INFO_TRADE_EXHIBIT,
    DETAIL_INFO_TRADE_DIVERT,
    DETAIL_INFO_TRADE_RATE,
    DETAIL_INFO_STRING,
    DETAIL_INFO_STRING_EX,
    DETAIL_INFO_TIP,
    DETAIL_INFO_STRINGS,
    DETAIL_INFO_CHARA,
    DETAIL_INFO_PLAYERS,
    DETAIL_INFO_SKILL_EXP,
    DETAIL_INFO_SKILL_USE,
    DETAIL_INFO_SKILL_NAME,
    DETAIL_INFO_SKILL_ASSISTANT,
    DETAIL_INFO_ITEM,
    DETAIL_INFO_CONSU,
    DETAIL_INFO_CONSU_EXP,
    DETAIL_INFO_CONSU_GOLD,
    DETAIL_INFO_CONSU_EXP_ONLY,
    DETAIL_INFO_ITEM_USE,
    DETAIL_INFO_RECOMMEND,
    DETAIL_INFO_RECOMMEND_EXP,
    DETAIL_INFO_RECIPE_NOTE,
    DETAIL_INFO_RECIPE_NOTE_EXP,
    DETAIL_INFO_RECIPE_NOTE_GOLD,
    DETAIL_INFO_TREASURE_MAP,
    DETAIL_INFO_TREASURE_MAP_EXP,
    DETAIL_INFO_TREASURE_MAP_GOLD,
    DETAIL_INFO_TREASURE_BOX,
    DETAIL_INFO_TREASURE_BOX_EXP,
    DETAIL_INFO_TREASURE_BOX_GOLD,
    DETAIL_INFO_LOTTERY,
    DETAIL_INFO_LOTTERY_EXP,
    DETAIL_INFO_LOTTERY_GOLD,
    DETAIL_INFO_SHIP_EXP,
    DETAIL_INFO_SHIP_MATERIAL_EXP,
    DETAIL_INFO_TOWN,
    DETAIL_INFO_DRINK_EXP,
    DETAIL_INFO_SAIL_DAY,
    DETAIL_INFO_SAILOR,
    DETAIL_INFO_JOB_EXP,
    DETAIL_INFO_RECIPE_EXP,
    DETAIL_INFO_BOOK,
    DETAIL_INFO_FRIENDSHIP,
    DETAIL_INFO_GNB,
    DETAIL_INFO_GNB_PHASE,
    DETAIL_INFO_NONE = 70,
};

// The base of every tip.
class CDetailInfoBase {
public:
    // The base of every tip's data record: a small value the caller builds,
    // passes and drops; the tip keeps its own copy.
    class CDetailData {
    public:
        CDetailData() = default;
        CDetailData(const CDetailData&) = default;
        CDetailData& operator=(const CDetailData&) = default;
        virtual ~CDetailData() = default;
    };

    CDetailInfoBase() = default;
    virtual ~CDetailInfoBase();
    CDetailInfoBase(const CDetailInfoBase&) = delete;
    CDetailInfoBase& operator=(const CDetailInfoBase&) = delete;

    // Copies a record of the tip's own type, then builds; a record of
    // another type leaves an empty frame.
    virtual int SetData(const CDetailData& data) = 0;
    // Empties the content, adds it again and places the tip.
    virtual int Build() = 0;
    // The frame: one window brush of style 4 over the whole tip.
    virtual void BuildFrame();

    // Keeps the anchor and the owner's key slot, makes both lists with the
    // tip at the anchor's bottom-left corner, and builds the frame.
    void Create(const RECT& anchor, const DWORD* ownerKey);
    // Sizes the tip to its content plus 8 pixels on every side and places
    // it 4 pixels below the anchor, or 4 pixels above it when it would
    // reach into the 4-pixel margin at the screen's bottom; it moves left
    // to keep out of the right margin and is never held at the left or top.
    void Fit();
    void SetTipRect(const RECT& rect);
    void ReleaseDrawLinks();
    void DrawLists(C3DDevice* device);

    const RECT& GetTipRect() const { return m_rcTip; }
    const RECT& GetAnchor() const { return m_rcAnchor; }
    const DWORD* GetOwnerKey() const { return m_pOwnerKey; }
    CRyDrawLink* GetContent() const { return m_pContent; }
    CRyDrawLink* GetFrame() const { return m_pFrame; }

protected:
    void BuildFrameStyle(int style);
    // Removes and releases every content primitive.
    void ClearContent();
    // The size of the content's bounds.
    SIZE GetContentSize() const;

    const DWORD* m_pOwnerKey = nullptr;
    CRyDrawLink* m_pContent = nullptr;
    CRyDrawLink* m_pFrame = nullptr;
    RECT m_rcTip{};
    RECT m_rcAnchor{};
};

// The tip class of a record type: the copy of the record and the build
// steps (the content, then the placement).
template <class D>
class CDetailInfoOf : public CDetailInfoBase {
public:
    using CData = D;

    int SetData(const CDetailData& data) override
    {
        const D* own = dynamic_cast<const D*>(&data);
        if (!own) {
            ClearContent();
            Fit();
            return 0;
        }
        m_data = *own;
        return Build();
    }
    int Build() override
    {
        ClearContent();
        if (m_pContent) AddContent(*m_pContent);
        Place();
        return 1;
    }
    const D& GetData() const { return m_data; }

protected:
    virtual void AddContent(CRyDrawLink& list) = 0;
    virtual void Place() { Fit(); }

    D m_data;
};

// Declares a tip class of a record type.
#define RYO_TIP_CLASS(Name, Data)                    \
    class Name final : public CDetailInfoOf<Data> {  \
    protected:                                       \
        void AddContent(CRyDrawLink& list) override; \
    }

// ---- The manager ------------------------------------------------------------------
// One per process: the application owns it, GetDetailInfoManager answers the
// current one.
class CDetailInfoManager : public IDetailTipCloser, public CCurrentContext<CDetailInfoManager> {
public:
    CDetailInfoManager() = default;
    ~CDetailInfoManager() override { Close(); }

    // Closes the tip shown, then (kinds 0 to 69) makes the kind's tip for
    // the anchor, the record and the owner's key slot (null: no owner).
    void OpenDetailInfo(E_DETAIL_INFO kind, const RECT& anchor, const CDetailInfoBase::CDetailData& data,
                        const DWORD* ownerKey);
    void Close();
    // Closes the tip when it has no owner, its owner's key reads 0 or it
    // equals the key at the given slot.
    void CloseForOwner(const DWORD* ownerKey) override;
    // Device start-up: no tip exists before it; one left from an earlier
    // start-up is closed.
    void Reset() { Close(); }
    // After the windows, before the result notices.
    void Draw(C3DDevice& device);
    CDetailInfoBase* GetTip() const { return m_pTip.get(); }

private:
    std::unique_ptr<CDetailInfoBase> m_pTip;
};
CDetailInfoManager& GetDetailInfoManager();

// A new tip object of the kind; null outside 0 to 69.
std::unique_ptr<CDetailInfoBase> NewDetailInfo(E_DETAIL_INFO kind);

// ---- Shared conventions of the tips ------------------------------------------------
// One labelled row: an icon, a title and a value at the row's right edge.
// Colours of -1 are white.
struct CIconTitleString {
    DWORD icon = kNoIcon;
    CString title;
    bool hasTitle = false;
    CString value;
    bool hasValue = false;
    D3DCOLOR iconColour = 0xFFFFFFFF, titleColour = 0xFFFFFFFF, valueColour = 0xFFFFFFFF;

    CIconTitleString() = default;
    CIconTitleString(int icon, const CString& title, const CString& value, D3DCOLOR valueColour = 0xFFFFFFFF);
    SIconCaptionValueRow View() const;
    int GetWidth() const;
};
using CTipRowList = std::vector<CIconTitleString>;

// A money row: the coin, a title and the amount (shown up to 100000000).
struct CIconTitleGold {
    int amount = 0;
    CString title;
    CIconTitleGold() = default;
    CIconTitleGold(int amount, const CString& title) : amount(amount), title(title) {}
    SIconCaptionGoldRow View() const;
    int GetWidth() const;
};

int GetRowListWidth(const CTipRowList& rows, int minimum);
// Row i over (x, y + 20i, x + width, y + 20i + 20); the y below the last.
int DrawRowList(CRyDrawLink& list, const CTipRowList& rows, int width, POINT start, UINT layer);
void DrawIconTitleStringInRect(CRyDrawLink& list, const CIconTitleString& row, const RECT& rect, UINT layer);
void DrawIconTitleString(CRyDrawLink& list, const CIconTitleString& row, int x, int y, UINT layer);
void DrawIconTitleGoldInRect(CRyDrawLink& list, const CIconTitleGold& row, const RECT& rect, UINT layer);
void DrawIconTitleGold(CRyDrawLink& list, const CIconTitleGold& row, int x, int y, UINT layer);

namespace tips {

inline constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
inline constexpr UINT kLayer = 1;

// The game core of the running client (null in a program without one).
const CGameCore* Core();
const CStaticDataTables* Tables();
// A record of a static table, null when the table or the record is
// missing.
template <class Table>
auto Find(Table CStaticDataTables::*table, LONG id) -> decltype((std::declval<const Table&>().Find(0)))
{
    const CStaticDataTables* tables = Tables();
    return tables ? (tables->*table).Find(static_cast<DWORD>(id)) : nullptr;
}
// The base item of an item id (null when missing), and its name and
// description (empty when missing).
const CDataBaseObject* FindBaseItem(LONG itemId);
CString BaseItemName(LONG itemId);
CString BaseItemText(LONG itemId);

// Texts of the message table: plain, with a number, with a text, and with
// two parameters.
CString Msg(int id);
CString MsgNumber(int id, LONG number);
CString MsgText(int id, const CString& text);
CString MsgNumbers(int id, LONG first, LONG second);
CString MsgTextNumber(int id, const CString& text, LONG number);
CString Printf(const WCHAR* format, LONG value);

// A graphic at the point (nothing for -1); its primitive.
CDrawPrimitive* Sprite(CRyDrawLink& list, int graphic, int x, int y, D3DCOLOR colour = kWhite, UINT layer = kLayer);
CDrawPrimitive* Text(CRyDrawLink& list, const CString& text, int x, int y, D3DCOLOR colour = kWhite,
                     UINT layer = kLayer);
// The right and bottom edges of a primitive (the x or y given for null).
int RightOf(const CDrawPrimitive* p, int otherwise);
int BottomOf(const CDrawPrimitive* p, int otherwise);
int WidthOf(const CDrawPrimitive* p);
// The header: the graphic at (8, 8) and the name at (28, 8); the name's
// primitive.
CDrawPrimitive* Header(CRyDrawLink& list, int graphic, const CString& name);

// The gauge row of an item: current against its gauge maximum.
CIconTitleString GaugeRow(LONG itemId, int current, BOOL dimmed = FALSE);
// The skill row of a skill id; false when the skill has no record.
bool SkillRow(LONG skillId, CIconTitleString* row);
// The skill record's name (empty when missing), its graphic (-1 for none).
CString SkillName(LONG skillId);
int SkillGraphicId(LONG skillId);
// The money row of a 64-bit amount under the title message.
CIconTitleGold GoldRow(LONGLONG amount, int titleMessage = 511);
// Money row over (16, 26, 16 + W, 46) and the rows from (16, 48), W the
// larger of the widths.
void DrawGoldAndRows(CRyDrawLink& list, const CIconTitleGold& gold, const CTipRowList& rows);
// Rows of one common width stacked from (16, 26), 20 pixels each: the
// money rows where rows[i] is null.
struct SStackedRow {
    const CIconTitleString* row = nullptr;
    const CIconTitleGold* gold = nullptr;
};
int DrawStacked(CRyDrawLink& list, const std::vector<SStackedRow>& rows);

}  // namespace tips
