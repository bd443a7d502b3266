// The kinds of result notice and the factories that queue them.
#include <algorithm>
#include <cmath>

#include "data/datacontext.h"
#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "data/rulehelpers.h"
#include "draw2d/fontmanager.h"
#include "draw2d/graphicset.h"
#include "draw2d/stillcache.h"
#include "draw2d/uitables.h"
#include "events/flowmanager.h"
#include "framework/gameframe.h"

namespace {

// The life a notice gets from StartNotice unless its kind passes another; CFlowDiscover passes
// 5.2.
constexpr float kLife = 4.2f;
// The items whose icons stand for supply types 0 and 1 in AddLandBattleSupplyResult. The order has
// to match the index given to GetSupplyItemName there.
constexpr LONG kSupplyItems[2] = {1400100, 1400200};

// The clamp keeps a value outside 0 to 255 from spilling into the wrong bits: 300 gives 0xFFFFFFFF
// and -5 gives 0x00FFFFFF.
D3DCOLOR WhiteAlpha(int alpha)
{
    alpha = std::clamp(alpha, 0, 255);
    return (static_cast<D3DCOLOR>(alpha) << 24) | 0x00FFFFFFu;
}
// White with the fade factor's alpha (a cubed).
D3DCOLOR FadeColour(float a) { return WhiteAlpha(static_cast<int>(a * a * a * 255.0f)); }

// The extent of a text as the font manager lays it out. The line gap must be the one later given
// to AddText, or the panel will not fit what is drawn; the default -1 matches the -1 that most
// kinds pass there.
SIZE Measure(const CStringW& text, int widthLimit = -1, int lineGap = -1)
{
    RECT r{};
    GetFontManager().MeasureText(text.GetString(), &r, 0, widthLimit, lineGap);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

// Without a graphic manager the size is zero, so an Init that uses it still succeeds and the panel
// shrinks to its margins.
SIZE GraphicSize(DWORD id)
{
    const CGraphicManager* graphics = GetGraphicManager();
    return graphics ? graphics->GetSize(id) : SIZE{0, 0};
}

// Like GraphicSize, but for a picture in one of the still caches; a cache that is absent gives a
// zero size.
SIZE StillSize(int cache, DWORD group, DWORD number)
{
    const CStillCache* still = GetStillCache(cache);
    return still ? still->GetImageSize(group, number) : SIZE{0, 0};
}

// After this, a null text and an empty one look the same. A kind that has to tell them apart must
// test the pointer itself, as CFlowAppropriate does.
CStringW TextOf(const WCHAR* text) { return text ? CStringW(text) : CStringW(); }

const CGameCore* Core() { return CDataContext::Current().GetGameCore(); }

// An empty name when there is no game core; the notice is then still made, only without the name.
CStringW ItemName(LONG item)
{
    const CGameCore* core = Core();
    return core ? core->GetBaseItemName(item) : CStringW();
}

template <class... P>
CStringW Message(DWORD id, P... params)
{
    return CStringW(FormatGameMessage(id, params...));
}

// A glow copy of a sprite: the same picture again, added on the blink.
void AddGlow(CRyDrawLink& link, DWORD graphic, int x, int y, UINT layer, float a, float factor)
{
    // With a = 0.5, a blink alpha of 200 and a factor of 0.4 this gives 0.25 * 200 * 0.4 = 20. The
    // square makes the glow fade more slowly than the sprite under it, which uses the cube.
    const int alpha = static_cast<int>(a * a * static_cast<float>(GetBlinkAlpha()) * factor);
    // The blend adds the copy to what is already there, so it only brightens. It therefore has to
    // be added after the sprite it covers, at the same place.
    if (CSprite* glow = link.AddSprite(graphic, x, y, layer, WhiteAlpha(alpha)))
        glow->SetBlend(D3DBLEND_SRCALPHA, D3DBLEND_ONE);
}

// An item's icon with its count at the icon's lower right; false when the
// item has no icon.
bool AddItemIcon(CRyDrawLink& link, LONG item, int x, int y, UINT layer, D3DCOLOR c)
{
    SStillKey key;
    // Nothing has been added to the link at this point. Callers use the result to leave out the
    // count or to move their text to the left.
    if (!MakeItemStillKey(static_cast<DWORD>(item), &key)) return false;
    link.AddStillByKey(key, x, y, layer, c);
    return true;
}

// The number is right-aligned and ends at (right, bottom), so more digits grow to the left over
// the icon. Callers pass the icon's corner plus 44 in both directions.
void AddCount(CRyDrawLink& link, LONG count, int right, int bottom, UINT layer, D3DCOLOR c)
{
    link.AddNumber8Right(static_cast<DWORD>(count), right, bottom, layer, c);
}

// Every kind's Init ends here: its size, no time shown and its life.
bool StartNotice(CFlowBase& notice, int width, int height, float life = kLife)
{
    // The result is always true, so an Init can return this call directly. An Init that can fail
    // has to return false before it gets here.
    notice.m_nWidth = width;
    notice.m_nHeight = height;
    notice.m_fElapsed = 0.0f;
    notice.m_fEndTime = life;
    return true;
}

// ---- The sliding kinds ----------------------------------------------------------

// Every kind but the centre image and the fortune: the frame first, then the
// kind's content relative to the panel's corner.
class CFlowSliding : public CFlowBase {
public:
    // GetPlacement yields both the panel's corner and the fade factor a. The colour c carries a
    // cubed (a = 0.5 gives alpha 31), while a itself is handed on for kinds that work out a fade
    // of their own, such as the glows.
    void Draw(const RECT& screen, CRyDrawLink& link, float seconds) override
    {
        CFlowBase::Draw(screen, link, seconds);
        float a = 1.0f;
        const POINT at = GetPlacement(screen, &a);
        const D3DCOLOR c = FadeColour(a);
        // The frame takes its size from Init and goes in at layer 0 before the content. Some kinds
        // put their text on layer 0 too, so the frame has to be added first.
        link.AddWindowBrushInRect(7, RECT{at.x, at.y, at.x + m_nWidth, at.y + m_nHeight}, 0, c);
        DrawContent(link, at.x, at.y, a, c);
    }

protected:
    // x and y are the panel's upper left corner on the screen, a is the plain fade factor and c is
    // white with the faded alpha. Implementations must stay within the size they gave to Start, as
    // the frame is drawn from that size alone.
    virtual void DrawContent(CRyDrawLink& link, int x, int y, float a, D3DCOLOR c) = 0;
    // This always uses the standard life; a sliding kind that needs another one calls StartNotice
    // itself, as CFlowDiscover does.
    bool Start(int width, int height) { return StartNotice(*this, width, height); }
};

// The gold notices of quests and discoveries.
class CFlowGoldTitle : public CFlowSliding {
public:
    // The quest and discovery notices differ only in the title graphic that their factories pass
    // here.
    CFlowGoldTitle(LONG gold, DWORD title) : m_nGold(gold), m_dwTitle(title) {}
    bool Init() { return Start(212, 80); }

protected:
    void DrawContent(CRyDrawLink& link, int x, int y, float a, D3DCOLOR c) override
    {
        link.AddDefaultStill(x + 16, y + 16, 1, c);
        // The bar is stretched to lie behind the amount and the sprite after it, from x + 64 to x
        // + 186.
        if (CSprite* bar = link.AddSprite(386, x + 64, y + 44, 1, c)) bar->SetSize(122, 20);
        link.AddSprite(340, x + 168, y + 46, 1, c);
        // Right-aligned, so the amount ends 4 pixels before the sprite at x + 168 whatever its
        // number of digits.
        link.AddGold8Right(m_nGold, x + 164, y + 62, 1, c);
        link.AddSprite(m_dwTitle, x + 68, y + 16, 1, c);
        AddGlow(link, m_dwTitle, x + 68, y + 16, 1, a, 0.4f);
    }

private:
    LONG m_nGold;
    DWORD m_dwTitle;
};

// A grid of item icons, filled row by row with at most four in a row. Init and DrawContent share
// the 56 pixel cell, so a change to it has to be made in both.
class CFlowBazaar : public CFlowSliding {
public:
    explicit CFlowBazaar(const SFlowBazaarRecord& record) : m_record(record) {}
    bool Init()
    {
        // Up to three entries make one row just as wide as needed; from four on the grid is four
        // columns wide. Six entries give 4 columns and (6 + 3) / 4 = 2 rows, a panel of 248 by
        // 136. No entries give 0 columns and 0 rows, leaving a 24 by 24 panel.
        const int n = m_record.count;
        const int columns = n <= 3 ? n : 4;
        const int rows = (n + 3) / 4;
        return Start(columns * 56 + 24, rows * 56 + 24);
    }

protected:
    void DrawContent(CRyDrawLink& link, int x, int y, float, D3DCOLOR c) override
    {
        for (int i = 0; i < m_record.count; ++i) {
            const auto& e = m_record.entries[i];
            // Entry 5 lands in column 1 of row 1, at (x + 72, y + 72).
            const int ix = x + 16 + (i % 4) * 56, iy = y + 16 + (i / 4) * 56;
            // The place comes from the index, so an entry without an icon leaves its cell empty
            // and the others do not move up.
            if (!AddItemIcon(link, e.item, ix, iy, 1, c)) continue;
            if (e.quantity > 0 && IsSpecialItemKind(e.item)) AddCount(link, e.quantity, ix + 44, iy + 44, 1, c);
        }
    }

private:
    // Held by value, so drawing does not depend on the object passed to the constructor.
    SFlowBazaarRecord m_record;
};

class CFlowProductFail : public CFlowSliding {
public:
    bool Init()
    {
        // The panel is the sprite with a margin of 16 on each side.
        const SIZE s = GraphicSize(131232);
        return Start(s.cx + 32, s.cy + 32);
    }

protected:
    void DrawContent(CRyDrawLink& link, int x, int y, float, D3DCOLOR c) override
    {
        link.AddSprite(131232, x + 16, y + 16, 1, c);
    }
};

// A kind with a text measured once.
class CFlowTextual : public CFlowSliding {
public:
    explicit CFlowTextual(const WCHAR* text) : m_strText(TextOf(text)) {}
    CStringW GetText() const override { return m_strText; }

protected:
    // The text at left in the panel, centred in its height, unless empty.
    void AddSideText(CRyDrawLink& link, int x, int y, int left, D3DCOLOR c)
    {
        // Centred by the measured height: a text 20 high in a panel of 80 starts at y + 30. The
        // derived Init must have filled m_size first.
        if (!m_strText.IsEmpty())
            link.AddText(m_strText.GetString(), x + left, y + (m_nHeight - m_size.cy) / 2, 0, c, -1);
    }

    CStringW m_strText;
    // Filled by the Init of the kinds that place their text by it; CFlowSentence measures into a
    // local and leaves this at zero.
    SIZE m_size{};
};

// A single text with a gradient from top to bottom whose lower colour pulses. It ignores the
// shared faded colour and sets the colours of each glyph itself.
class CFlowSentence : public CFlowTextual {
public:
    explicit CFlowSentence(const WCHAR* text) : CFlowTextual(text) {}
    bool Init()
    {
        const SIZE s = Measure(m_strText);
        // A text without any extent, such as an empty one, makes Init fail, and that failure
        // travels through Make to Queue.
        if (s.cx <= 0 || s.cy <= 0) return false;
        // The margin is 12 above and below, with a least height of 40: a text 12 high gives 40,
        // one 20 high gives 44.
        return Start(s.cx + 32, std::max<int>(s.cy + 24, 40));
    }

protected:
    void DrawContent(CRyDrawLink& link, int x, int y, float a, D3DCOLOR) override
    {
        // The white is only a starting colour; the loop below replaces it on every glyph, fade
        // included.
        CImageFont* text = link.AddText(m_strText.GetString(), x + 16, y + 12, 1, 0xFFFFFFFF, -1);
        if (text) {
            // The alpha uses a squared, so the text fades more slowly than the frame: a = 0.5
            // gives 63 here against 31 for the frame.
            const D3DCOLOR alpha = static_cast<D3DCOLOR>(std::clamp(static_cast<int>(a * a * 255.0f), 0, 255)) << 24;
            // The phase is in degrees and stays within 0 to 179, where the sine is not negative,
            // so b stays between 160 and 240 and fits the blue byte it is or-ed into below.
            const int b = 160 + static_cast<int>(80.0 * std::sin(m_nPhase * 3.14159265358979323846 / 180.0));
            const D3DCOLOR top = alpha | 0xFFFFF0u;
            const D3DCOLOR bottom = alpha | 0xFFFF00u | static_cast<D3DCOLOR>(b);
            // The first two corners take the pale top colour and the last two the yellower bottom
            // one.
            const D3DCOLOR corners[4] = {top, top, bottom, bottom};
            for (int i = 0; i < text->GetGlyphCount(); ++i) text->SetGlyphColours(i, corners);
        }
        // The phase moves by 8 on each draw and not by elapsed time, so the pulse follows the
        // frame rate. Wrapping by 180 keeps it in the half turn that the sine above needs: 0 goes
        // to -8 and then to 172.
        m_nPhase -= 8;
        if (m_nPhase < 0) m_nPhase += 180;
    }

private:
    int m_nPhase = 0;
};

// A picture at (16, 16) and a text beside it (sailor, gold text, assistant,
// catch).
class CFlowPictureText : public CFlowTextual {
public:
    // Cache, group and number together name the still picture, which is looked up again on each
    // draw.
    CFlowPictureText(int cache, DWORD group, DWORD number, const WCHAR* text)
        : CFlowTextual(text), m_nCache(cache), m_dwGroup(group), m_dwNumber(number)
    {}
    bool Init()
    {
        m_size = Measure(m_strText);
        // The 88 is the text's left edge at 72 plus a right margin of 16, and 80 is a 48 pixel
        // picture with its margins. A text of 100 by 20 gives 188 by 80; one that is 60 high
        // raises the height to 92.
        return Start(88 + m_size.cx, std::max<int>(m_size.cy + 32, 80));
    }

protected:
    void DrawContent(CRyDrawLink& link, int x, int y, float, D3DCOLOR c) override
    {
        DrawPicture(link, x + 16, y + 16, c);
        AddSideText(link, x, y, 72, c);
    }
    // The step a derived kind replaces to show something else in the picture's place; x and y are
    // already the picture's own corner, not the panel's.
    virtual void DrawPicture(CRyDrawLink& link, int x, int y, D3DCOLOR c)
    {
        link.AddStill(m_nCache, m_dwGroup, m_dwNumber, x, y, 1, c);
    }

private:
    int m_nCache;
    DWORD m_dwGroup, m_dwNumber;
};

// The catch: the item's icon and its count for the picture.
class CFlowCatchFish : public CFlowPictureText {
public:
    // The three zeros are never used to draw, since DrawPicture is overridden here.
    CFlowCatchFish(LONG item, LONG count, const WCHAR* text)
        : CFlowPictureText(0, 0, 0, text), m_nItem(item), m_nCount(count)
    {}

protected:
    void DrawPicture(CRyDrawLink& link, int x, int y, D3DCOLOR c) override
    {
        // The icon comes first and decides about the count: without an icon, or with a count of 0
        // or less, no number is shown.
        if (AddItemIcon(link, m_nItem, x, y, 1, c) && m_nCount > 0) AddCount(link, m_nCount, x + 44, y + 44, 1, c);
    }

private:
    LONG m_nItem, m_nCount;
};

// An item icon with a text beside it. Unlike CFlowPictureText, the icon is centred in the panel's
// height and the text moves left when there is no icon.
class CFlowBirth : public CFlowTextual {
public:
    CFlowBirth(LONG item, const WCHAR* text) : CFlowTextual(text), m_nItem(item) {}
    bool Init()
    {
        m_size = Measure(m_strText);
        // The same as the larger of 96 and the text height plus 32: a text 64 high gives 96 and
        // one 65 high gives 97. The width keeps room for the icon even if none turns up when
        // drawing.
        return Start(88 + m_size.cx, m_size.cy < 65 ? 96 : m_size.cy + 32);
    }

protected:
    void DrawContent(CRyDrawLink& link, int x, int y, float, D3DCOLOR c) override
    {
        const bool icon = AddItemIcon(link, m_nItem, x + 16, y + (m_nHeight - 48) / 2, 1, c);
        // 72 leaves room for the icon; without one the text starts at the panel's margin.
        AddSideText(link, x, y, icon ? 72 : 16, c);
    }

private:
    LONG m_nItem;
};

// A ship's picture with a text above a glowing title sprite. The text is placed from the top, not
// centred, so that it stays above the sprite.
class CFlowBuildShip : public CFlowTextual {
public:
    CFlowBuildShip(int picture, const WCHAR* text) : CFlowTextual(text), m_nPicture(picture) {}
    bool Init()
    {
        m_size = Measure(m_strText);
        // Text and sprite both start at x + 72, so the wider of the two sets the width. The height
        // is fixed, with the text at y + 16 and the sprite at y + 56, and does not grow with a
        // longer text.
        return Start(88 + std::max<int>(m_size.cx, GraphicSize(131214).cx), 96);
    }

protected:
    void DrawContent(CRyDrawLink& link, int x, int y, float a, D3DCOLOR c) override
    {
        // The picture number picks an image in group 1 of cache 2.
        link.AddStill(2, 1, static_cast<DWORD>(m_nPicture), x + 16, y + (m_nHeight - 48) / 2, 1, c);
        if (!m_strText.IsEmpty()) link.AddText(m_strText.GetString(), x + 72, y + 16, 0, c, -1);
        link.AddSprite(131214, x + 72, y + 56, 1, c);
        AddGlow(link, 131214, x + 72, y + 56, 1, a, 0.4f);
    }

private:
    int m_nPicture;
};

// The product notices: the item, its count, a title sprite and its name.
class CFlowProductKind : public CFlowSliding {
public:
    CFlowProductKind(LONG item, LONG count, DWORD title) : m_nItem(item), m_nCount(count), m_dwTitle(title) {}
    bool Init()
    {
        // The name is looked up once, here, so the measured width, the drawn text and GetText all
        // use the same string.
        m_strName = ItemName(m_nItem);
        // The 84 is the name's left edge at 68 plus a margin of 16. A name 100 wide under a title
        // 120 wide gives 84 + 120 = 204.
        return Start(84 + std::max<int>(Measure(m_strName).cx, GraphicSize(m_dwTitle).cx), 80);
    }
    CStringW GetText() const override { return m_strName; }

protected:
    void DrawContent(CRyDrawLink& link, int x, int y, float, D3DCOLOR c) override
    {
        // The count belongs to the icon and is left out with it; x + 60 is the icon's corner at 16
        // plus 44.
        if (AddItemIcon(link, m_nItem, x + 16, y + 16, 1, c) && m_nCount > 0)
            AddCount(link, m_nCount, x + 60, y + 60, 1, c);
        link.AddSprite(m_dwTitle, x + 64, y + 16, 1, c);
        if (!m_strName.IsEmpty()) link.AddText(m_strName.GetString(), x + 68, y + 44, 0, c, -1);
    }

private:
    LONG m_nItem, m_nCount;
    DWORD m_dwTitle;
    CStringW m_strName;
};

// One row of an icon and a text: the item record, item-get, lost-item,
// destroyed-item and lost-trade notices.
class CFlowItemRow : public CFlowTextual {
public:
    // minimumCount: the smallest count that is shown (none with -1);
    // iconCount: the count only beside an icon that exists; supply: the item
    // is a supply type (0 to 3).
    CFlowItemRow(LONG item, LONG count, LONG minimumCount, bool iconCount, const CStringW& text, bool supply = false)
        : CFlowTextual(text.GetString()), m_nItem(item), m_nCount(count), m_nMinimumCount(minimumCount),
          m_bIconCount(iconCount), m_bSupply(supply)
    {}
    // The 96 is the text's left edge at 80 plus a margin of 16. The height is fixed, as this kind
    // is laid out for one line beside an icon.
    bool Init()
    {
        m_size = Measure(m_strText);
        return Start(m_size.cx + 96, 80);
    }

protected:
    void DrawContent(CRyDrawLink& link, int x, int y, float, D3DCOLOR c) override
    {
        SStillKey key;
        // For a supply, m_nItem is a small type index and not an item id, so the two key functions
        // must not be exchanged. The text stays at x + 80 even if neither finds an icon.
        const bool icon = m_bSupply ? MakeIndexedItemStillKey(static_cast<int>(m_nItem), &key)
                                    : MakeItemStillKey(static_cast<DWORD>(m_nItem), &key);
        if (icon) link.AddStillByKey(key, x + 16, y + 16, 1, c);
        // With a minimum of 2, a count of 1 is hidden and 2 is shown. A negative minimum switches
        // the count off altogether, and m_bIconCount also demands that the icon was found.
        if (m_nMinimumCount >= 0 && m_nCount >= m_nMinimumCount && (icon || !m_bIconCount))
            AddCount(link, m_nCount, x + 60, y + 60, 1, c);
        link.AddText(m_strText.GetString(), x + 80, y + 32, 1, c, -1);
    }

private:
    LONG m_nItem, m_nCount, m_nMinimumCount;
    bool m_bIconCount, m_bSupply;
};

// Two items with their counts on either side of a sprite, and an optional text below. The items
// form a block 180 wide that is centred when the text makes the panel wider.
class CFlowAppropriate : public CFlowTextual {
public:
    // m_bText remembers whether a text was passed at all, so an empty but non-null text still
    // reserves its strip in Init although nothing is drawn there.
    CFlowAppropriate(LONG item1, LONG item2, LONG count1, LONG count2, const WCHAR* text)
        : CFlowTextual(text), m_items{item1, item2}, m_counts{count1, count2}, m_bText(text != nullptr)
    {}
    bool Init()
    {
        m_size = Measure(m_strText);
        const int width = std::max<int>(180, m_size.cx + 32);
        // The items take 80, the text goes below them with a margin of 16: a text 16 high gives
        // 112.
        return Start(width, m_bText ? 80 + m_size.cy + 16 : 80);
    }

protected:
    void DrawContent(CRyDrawLink& link, int x, int y, float, D3DCOLOR c) override
    {
        // The left edge of the first icon within the centred block: 16 in a panel of 180, and 30 +
        // 16 = 46 in one of 240.
        const int o = (m_nWidth - 180) / 2 + 16;
        // Both counts are drawn whenever their icon exists; there is no test for zero as in the
        // other kinds.
        if (AddItemIcon(link, m_items[0], x + o, y + 16, 1, c)) AddCount(link, m_counts[0], x + o + 44, y + 60, 1, c);
        link.AddSprite(525, x + o + 56, y + 30, 1, c);
        if (AddItemIcon(link, m_items[1], x + o + 100, y + 16, 1, c))
            AddCount(link, m_counts[1], x + o + 144, y + 60, 1, c);
        // This works out to (width - text width) / 2, so the text is centred on the panel and not
        // on the block of items.
        if (!m_strText.IsEmpty())
            link.AddText(m_strText.GetString(), x + (m_nWidth - m_size.cx - 32) / 2 + 16, y + 80, 0, c, -1);
    }

private:
    LONG m_items[2];
    LONG m_counts[2];
    bool m_bText;
};

// Up to two rows of an icon (or the coin) and a text: the lost notice and
// the land battle's results.
class CFlowTwoRows : public CFlowSliding {
public:
    // A row that is not shown takes no space. With coin set, item is ignored and the default still
    // is drawn instead of an icon.
    struct SRow {
        bool shown = false;
        bool coin = false;
        LONG item = 0;
        CStringW text;
    };
    CFlowTwoRows(const SRow& first, const SRow& second) : m_rows{first, second} {}
    bool Init()
    {
        // The first shown row adds its 48 pixel icon, a further one 64 for an icon and a 16 pixel
        // gap. One row gives a height of 80, two give 48 + 64 + 32 = 144.
        int width = 0, height = 0, rows = 0;
        for (const SRow& row : m_rows) {
            if (!row.shown) continue;
            width = std::max<int>(width, Measure(row.text).cx);
            height += rows == 0 ? 48 : 64;
            ++rows;
        }
        return Start(width + 96, height + 32);
    }
    // The text of the first row that is shown; with none shown it is the second row's empty text.
    CStringW GetText() const override { return m_rows[0].shown ? m_rows[0].text : m_rows[1].text; }

protected:
    void DrawContent(CRyDrawLink& link, int x, int y, float, D3DCOLOR c) override
    {
        // Moves to the second place only after a row has really been drawn, so a lone second row
        // is shown at the top, in keeping with the height that Init worked out.
        int top = 16;
        for (const SRow& row : m_rows) {
            if (!row.shown) continue;
            if (row.coin)
                link.AddDefaultStill(x + 16, y + top, 1, c);
            else
                AddItemIcon(link, row.item, x + 16, y + top, 1, c);
            link.AddText(row.text.GetString(), x + 80, y + top + 16, 1, c, -1);
            top = 80;
        }
    }

private:
    SRow m_rows[2];
};

// A text with an optional still picture and count, whose size is controlled by the caller. A
// number of -1 means no picture; the text is then centred in the whole panel, otherwise in the
// space to the right of the picture.
class CFlowEvent : public CFlowSliding {
public:
    static constexpr int kMostEventWidth = 2048;
    static constexpr int kMostEventLineGap = 256;
    CFlowEvent(const WCHAR* text, int cache, int group, int number, int value, int minimumWidth, int widthLimit,
               int lineGap)
        : m_strText(TextOf(text)), m_nCache(cache), m_nGroup(group), m_nNumber(number), m_nValue(value),
          // The layout values within what a notice on screen can use: a
          // width or gap of any size would only wrap the sums made of them.
          m_nMinimumWidth(std::clamp(minimumWidth, 0, kMostEventWidth)), m_nWidthLimit(widthLimit),
          m_nLineGap(std::clamp(lineGap, 0, kMostEventLineGap))
    {}
    bool Init()
    {
        int width = 32, height = 32;
        // Without a picture m_picture stays zero and the panel still gets 48 pixels of height for
        // the text.
        if (HasPicture()) {
            m_picture = StillSize(m_nCache, static_cast<DWORD>(m_nGroup), static_cast<DWORD>(m_nNumber));
            width += m_picture.cx;
            height += std::max<int>(m_picture.cy, 48);
        } else {
            height += 48;
        }
        const SIZE text = Measure(m_strText, m_nWidthLimit, m_nLineGap);
        // The minimum width applies to the text's part alone, not to the whole panel.
        width += std::max<int>(m_nMinimumWidth, text.cx);
        // The gap is only needed between a picture and a text. A picture of 64 by 64 with a text
        // 100 wide and no minimum gives 32 + 64 + 100 + 16 = 212 by 96.
        if (text.cx > 0 && m_picture.cx > 0) width += 16;
        return Start(width, height);
    }
    CStringW GetText() const override { return m_strText; }

protected:
    void DrawContent(CRyDrawLink& link, int x, int y, float, D3DCOLOR c) override
    {
        const bool picture = HasPicture();
        if (picture) {
            link.AddStill(m_nCache, static_cast<DWORD>(m_nGroup), static_cast<DWORD>(m_nNumber), x + 16, y + 16, 1, c);
            // The picture starts at 16, so this point lies 4 pixels inside its lower right corner.
            if (m_nValue > 0) AddCount(link, m_nValue, x + m_picture.cx + 12, y + m_picture.cy + 12, 1, c);
        }
        // Measured again with the same limit and gap as in Init; other values would no longer
        // match the panel's size.
        const SIZE text = Measure(m_strText, m_nWidthLimit, m_nLineGap);
        // The left edge of the text's space, which ends 16 before the panel's right side; the text
        // is centred between the two. With a width of 212, a picture of 64 and a text of 100 it
        // starts at (212 + 96 - 100 - 16) / 2 = 96, just past the gap.
        const int A = picture ? m_picture.cx + 32 : 16;
        // The text stays opaque while the rest fades.
        link.AddText(m_strText.GetString(), x + (m_nWidth + A - text.cx - 16) / 2,
                     y + 16 + (std::max<int>(m_picture.cy, 48) + m_nLineGap - text.cy) / 2, 1, 0xFFFFFFFF, m_nLineGap);
    }

private:
    // Also false when the cache is absent, so both the size and the drawing then fall back to the
    // layout without a picture.
    bool HasPicture() const { return m_nNumber != -1 && GetStillCache(m_nCache) != nullptr; }

    CStringW m_strText;
    int m_nCache, m_nGroup, m_nNumber, m_nValue, m_nMinimumWidth, m_nWidthLimit, m_nLineGap;
    SIZE m_picture{};
};

// Two pictures side by side in the middle of the screen, without a frame. It does not use the
// sliding placement but works out its own position and fade in Draw.
class CFlowCenterImage : public CFlowBase {
public:
    explicit CFlowCenterImage(UINT kind) : m_nKind(kind) {}
    bool Init()
    {
        // The pair of picture numbers for each kind; kinds 6 and 7 share the pictures of 1 and 2.
        // The table is static because m_pImages keeps pointing into it after Init has returned.
        static constexpr DWORD kImages[8][2] = {{0, 1},   {10, 11}, {20, 21}, {30, 31},
                                                {50, 51}, {60, 61}, {10, 11}, {20, 21}};
        // Has to come before the table is indexed, as it has just eight rows.
        if (m_nKind > 7) return false;
        m_pImages = kImages[m_nKind];
        int width = 0, height = 0;
        // The pictures stand next to each other, so the widths add up while the taller one sets
        // the height.
        for (int i = 0; i < 2; ++i) {
            const SIZE s = StillSize(3, 3, m_pImages[i]);
            width += s.cx;
            height = std::max<int>(height, s.cy);
        }
        return StartNotice(*this, width, height);
    }
    void Draw(const RECT& screen, CRyDrawLink& link, float seconds) override
    {
        CFlowBase::Draw(screen, link, seconds);
        // The share of the life that is left, running from 1 down to 0. The division relies on
        // Init having set a life above zero.
        const float r = (m_fEndTime - m_fElapsed) / m_fEndTime;
        // Fully opaque until the last quarter of the life, then a straight fade: r = 0.25 still
        // gives 255 and r = 0.125 gives 127.
        const int solid = static_cast<int>(std::min(4.0f * r, 1.0f) * 255.0f);
        // The added copy is brightest at the start and falls with the square, but not below 16: r
        // = 0.5 gives 63, and from about r = 0.25 on the floor holds.
        const int glow = static_cast<int>(std::max(r * r * 255.0f, 16.0f));
        const int W = screen.right - screen.left, H = screen.bottom - screen.top;
        int x = (W - m_nWidth) / 2;
        // A third of the free height is left above: a screen 768 high and pictures 168 high give y
        // = 200.
        const int y = (H - m_nHeight) / 3;
        for (int i = 0; i < 2; ++i) {
            link.AddStill(3, 3, m_pImages[i], x, y, 1, WhiteAlpha(solid));
            if (CStillSprite* copy = link.AddStill(3, 3, m_pImages[i], x, y, 1, WhiteAlpha(glow)))
                copy->SetBlend(D3DBLEND_SRCALPHA, D3DBLEND_ONE);
            // The second picture starts where the first ends, the same sum that Init used for the
            // width.
            x += StillSize(3, 3, m_pImages[i]).cx;
        }
    }
    // Null until Init has accepted the kind.
    const DWORD* GetImages() const { return m_pImages; }

private:
    UINT m_nKind;
    const DWORD* m_pImages = nullptr;
};

// A fortune's name, picture and text on a dark band across the whole screen, which is dimmed as
// well. Everything rises and falls with one sine wave over the life of the notice, and the
// position is worked out here, not by GetPlacement.
class CFlowFortune : public CFlowBase {
public:
    explicit CFlowFortune(BYTE fortune) : m_byFortune(fortune) {}
    bool Init()
    {
        const CGameCore* core = Core();
        const CDataBaseObject* record = core ? core->m_tables.m_fortunes.FindBase(m_byFortune) : nullptr;
        if (record) {
            m_strName = record->GetName();
            m_strText = record->GetText();
            m_name = Measure(m_strName);
            m_text = Measure(m_strText);
            // The 80 is the sum of the offsets in Draw: 8 above the name, 8 to the picture, 56
            // from there to the text and 8 below it. A change to those offsets has to be repeated
            // here. The 36 is the width used to centre the picture.
            return StartNotice(*this, std::max<int>({m_name.cx, m_text.cx, 36}), m_name.cy + m_text.cy + 80);
        }
        // Without its record it only dims the screen.
        return StartNotice(*this, 0, 0);
    }
    // About 2.77 of the standard life of 4.2.
    float GetSkipTime() const override { return 0.66f * m_fEndTime; }
    void Draw(const RECT& screen, CRyDrawLink& link, float seconds) override
    {
        CFlowBase::Draw(screen, link, seconds);
        // Half a wave: 0 at the start, 1 in the middle of the life and 0 again at the end.
        const float s = static_cast<float>(std::sin(3.14159265358979323846 * m_fElapsed / m_fEndTime));
        const int level = static_cast<int>(s * 255.0f);
        const int W = screen.right - screen.left, H = screen.bottom - screen.top;
        // Three tenths of the free height stay above the band.
        const int B = (H - m_nHeight) * 3 / 10;
        // Black whose alpha follows the wave but stops at 128 for the screen and at 204 for the
        // band below, so at the peak the picture behind still shows through both.
        link.AddFlatTile(RECT{0, 0, W, H}, 0, static_cast<D3DCOLOR>(std::clamp(level, 0, 128)) << 24);
        link.AddFlatTile(RECT{0, B, W, B + m_nHeight}, 0, static_cast<D3DCOLOR>(std::clamp(level, 0, 204)) << 24);
        // Scaled past 255 so that the text is fully opaque for the whole middle part, from a wave
        // value of about 0.67 on.
        const D3DCOLOR c = WhiteAlpha(std::min(static_cast<int>(s * 384.0f), 255));
        // Ends here with only the dimming when no record was found; the band then has a height of
        // zero.
        if (m_strName.IsEmpty() && m_strText.IsEmpty()) return;
        link.AddText(m_strName.GetString(), (W - m_name.cx) / 2, B + 8, 1, c, -1);
        link.AddStill(2, 9, m_byFortune, (W - 36) / 2, B + m_name.cy + 16, 1, c);
        link.AddText(m_strText.GetString(), (W - m_text.cx) / 2, B + m_name.cy + 16 + 56, 1, c, -1);
    }
    CStringW GetText() const override { return m_strName; }

private:
    BYTE m_byFortune;
    CStringW m_strName, m_strText;
    SIZE m_name{}, m_text{};
};

// A discovery's name, its picture in a frame, an optional badge and a row of five stars. It is a
// sliding kind but has a longer life of its own.
class CFlowDiscover : public CFlowSliding {
public:
    CFlowDiscover(LONG discovery, LONG stars, BOOL badge) : m_nDiscovery(discovery), m_nStars(stars), m_bBadge(badge) {}
    bool Init()
    {
        const CGameCore* core = Core();
        // The pointer is kept for later draws, so the record in the game core's table has to
        // outlive the notice.
        m_pRecord = core ? static_cast<const CDataDiscovery*>(
                               core->m_tables.m_discoveries.FindBase(static_cast<DWORD>(m_nDiscovery)))
                         : nullptr;
        if (m_pRecord) {
            m_strName = m_pRecord->GetName();
            m_name = Measure(m_strName);
            // Both sizes have a lower bound that meets the formula: a name 160 wide gives 216, the
            // same as any narrower one, and a name 24 high gives 242.
            return StartNotice(*this, m_name.cx >= 160 ? m_name.cx + 56 : 216, m_name.cy < 24 ? 242 : m_name.cy + 218,
                               5.2f);
        }
        // Without its record it keeps no size and is still shown.
        return StartNotice(*this, 0, 0, 5.2f);
    }
    CStringW GetText() const override { return m_strName; }

protected:
    void DrawContent(CRyDrawLink& link, int x, int y, float a, D3DCOLOR c) override
    {
        link.AddText(m_strName.GetString(), x + (m_nWidth - m_name.cx) / 2, y + 16, 1, c, -1);
        // Centres a block 152 wide, the width of the star bar below; the picture's frame of 144
        // shares its left edge. A panel of 216 puts it at x + 32.
        const int left = x + (m_nWidth - 152) / 2;
        const int top = y + m_name.cy + 32;
        link.AddWindowBrushInRect(10, RECT{left, top, left + 144, top + 144}, 0, c);
        const RECT inner{left + 8, top + 8, left + 136, top + 136};
        // The picture is found by the discovery's number, so it does not need the record.
        link.AddStillInRect(3, 0, static_cast<DWORD>(m_nDiscovery), inner, 1, c);
        // The record is needed here because its m_e selects the badge graphic; -1 means that there
        // is none.
        if (m_bBadge && m_pRecord) {
            const int badge = GetDiscoverFlowGraphicId(static_cast<int>(m_pRecord->m_e));
            if (badge != -1) {
                link.AddSprite(static_cast<DWORD>(badge), inner.right - 28, inner.bottom - 78, 1, c);
                AddGlow(link, static_cast<DWORD>(badge), inner.right - 28, inner.bottom - 78, 1, a, 0.2f);
            }
        }
        // The bar has two end pieces of 24 and a middle stretched to 104, together 152. The five
        // stars at steps of 20 fit into the middle part.
        const int X = left, Y = top + 146;
        link.AddSprite(460, X, Y, 1, c);
        if (CSprite* bar = link.AddSprite(461, X + 24, Y, 1, c)) bar->SetSize(104, 24);
        link.AddSprite(462, X + 128, Y, 1, c);
        // In 64 bits: the server's smallest count of stars has no predecessor.
        const long long filled = (static_cast<long long>(m_nStars) - 1) / 200 + 1;
        // Each started 200 fills one star: 1 to 200 fill one, 201 fills two, and from 801 on all
        // five are filled. Since the division rounds towards zero, 0 also fills one.
        for (int i = 0; i < 5; ++i) link.AddSprite(i < filled ? 231 : 232, X + 24 + 20 * i, Y, 1, c);
    }

private:
    LONG m_nDiscovery, m_nStars;
    BOOL m_bBadge;
    const CDataDiscovery* m_pRecord = nullptr;
    CStringW m_strName;
    SIZE m_name{};
};

// Builds a notice and runs its Init, which cannot be left to the constructor because it reports
// success. The notice is returned even after a failure, with ok false, and the factories pass both
// on to Queue.
template <class T, class... A>
std::unique_ptr<CFlowBase> Make(bool& ok, A&&... args)
{
    auto notice = std::make_unique<T>(std::forward<A>(args)...);
    ok = notice->Init();
    return notice;
}

}  // namespace

// ---- The factories --------------------------------------------------------------

#define RYO_FLOW_QUEUE(Kind, ...)                                \
    do {                                                         \
        bool ok = false;                                         \
        auto notice = Make<Kind>(ok __VA_OPT__(, ) __VA_ARGS__); \
        return Queue(std::move(notice), ok);                     \
    } while (0)

// RYO_FLOW_QUEUE returns from the factory, so every check and lookup has to stand before it. A
// null text is refused here, an empty one later by the notice's Init.
CFlowBase* CFlowManager::AddSentence(const WCHAR* text)
{
    if (!IsAttached() || !text) return nullptr;
    RYO_FLOW_QUEUE(CFlowSentence, text);
}

// Unlike AddSentence this takes a null text, which leaves a notice with the picture alone or an
// empty panel.
CFlowBase* CFlowManager::AddEvent(const WCHAR* text, int cache, int group, int number, int value, int minimumWidth,
                                  int widthLimit, int lineGap)
{
    if (!IsAttached()) return nullptr;
    RYO_FLOW_QUEUE(CFlowEvent, text, cache, group, number, value, minimumWidth, widthLimit, lineGap);
}

// The range is tested before anything is built; Init tests it again before it indexes its table.
CFlowBase* CFlowManager::AddCenterImage(UINT kind)
{
    if (!IsAttached() || kind > 7) return nullptr;
    RYO_FLOW_QUEUE(CFlowCenterImage, kind);
}

// Only an amount of exactly zero is refused; a negative one is queued like any other.
CFlowBase* CFlowManager::AddQuestGold(LONG gold)
{
    if (!IsAttached() || gold == 0) return nullptr;
    RYO_FLOW_QUEUE(CFlowGoldTitle, gold, DWORD{131234});
}

CFlowBase* CFlowManager::AddDiscoverGold(LONG gold)
{
    if (!IsAttached() || gold == 0) return nullptr;
    RYO_FLOW_QUEUE(CFlowGoldTitle, gold, DWORD{131230});
}

// The raw bytes are turned into a record first, so the notice itself never reads the buffer.
CFlowBase* CFlowManager::AddBazaar(const BYTE* record, size_t size)
{
    if (!IsAttached()) return nullptr;
    RYO_FLOW_QUEUE(CFlowBazaar, ReadFlowBazaarRecord(record, size));
}

CFlowBase* CFlowManager::AddProductFail()
{
    if (!IsAttached()) return nullptr;
    RYO_FLOW_QUEUE(CFlowProductFail);
}

// A null text is accepted and shows the picture alone, whereas AddGetGold refuses it.
CFlowBase* CFlowManager::AddSailor(const WCHAR* text)
{
    if (!IsAttached()) return nullptr;
    RYO_FLOW_QUEUE(CFlowPictureText, 2, DWORD{99}, DWORD{202}, text);
}

CFlowBase* CFlowManager::AddGetGold(const WCHAR* text)
{
    if (!IsAttached() || !text) return nullptr;
    RYO_FLOW_QUEUE(CFlowPictureText, 2, DWORD{99}, DWORD{201}, text);
}

// The picture number picks an image in group 8 of cache 2.
CFlowBase* CFlowManager::AddAssistant(int picture, const WCHAR* text)
{
    if (!IsAttached()) return nullptr;
    RYO_FLOW_QUEUE(CFlowPictureText, 2, DWORD{8}, static_cast<DWORD>(picture), text);
}

CFlowBase* CFlowManager::AddDiscover(LONG discovery, LONG stars, BOOL badge)
{
    if (!IsAttached() || discovery == 0) return nullptr;
    RYO_FLOW_QUEUE(CFlowDiscover, discovery, stars, badge);
}

CFlowBase* CFlowManager::AddItemGet(int nameKind, LONG item, LONG count)
{
    // For name kind 2 the item is a supply index, where 0 is a valid type, so the zero test must
    // not apply to it.
    if (!IsAttached() || (item == 0 && nameKind != 2)) return nullptr;
    CStringW name;
    // A name kind other than 0, 1 or 2 leaves the name empty, and the notice is queued all the
    // same.
    if (nameKind == 0 || nameKind == 1) {
        name = ItemName(item);
    } else if (nameKind == 2) {
        const CGameCore* core = Core();
        name = core ? core->GetSupplyItemName(item) : CStringW();
    }
    CParamString param(name.GetString());
    // Any count above 0 is shown, 1 as well.
    RYO_FLOW_QUEUE(CFlowItemRow, item, count, LONG{1}, false, Message(414, &param), nameKind == 2);
}

CFlowBase* CFlowManager::AddItemDB(LONG item, LONG count)
{
    if (!IsAttached() || item == 0) return nullptr;
    CParamString param(ItemName(item).GetString());
    // A single item shows no count.
    RYO_FLOW_QUEUE(CFlowItemRow, item, count, LONG{2}, false, Message(29107, &param));
}

// The item always goes to the first row and the gold to the second. If only gold was lost,
// CFlowTwoRows leaves the first row out and shows the gold at the top.
CFlowBase* CFlowManager::AddLost(LONG item, LONG gold)
{
    if (!IsAttached() || (item == 0 && gold == 0)) return nullptr;
    CFlowTwoRows::SRow rows[2];
    if (item != 0) {
        CParamString name(ItemName(item).GetString());
        rows[0] = {true, false, item, Message(4354, &name)};
    }
    if (gold != 0) {
        CParamDigit amount(gold);
        rows[1] = {true, true, 0, Message(4353, &amount)};
    }
    RYO_FLOW_QUEUE(CFlowTwoRows, rows[0], rows[1]);
}

// The minimum of -1 switches the count off, so the 0 passed as the count is never shown.
CFlowBase* CFlowManager::AddLostItem(LONG item, const WCHAR* text)
{
    if (!IsAttached() || item == 0) return nullptr;
    RYO_FLOW_QUEUE(CFlowItemRow, item, LONG{0}, LONG{-1}, true, TextOf(text));
}

CFlowBase* CFlowManager::AddDestroyItem(LONG item, const WCHAR* text)
{
    if (!IsAttached() || item == 0) return nullptr;
    RYO_FLOW_QUEUE(CFlowItemRow, item, LONG{0}, LONG{-1}, true, TextOf(text));
}

// A count from 1 up is shown, but only beside an icon that exists.
CFlowBase* CFlowManager::AddLostTrade(LONG item, LONG count, const WCHAR* text)
{
    if (!IsAttached() || item == 0) return nullptr;
    RYO_FLOW_QUEUE(CFlowItemRow, item, count, LONG{1}, true, TextOf(text));
}

CFlowBase* CFlowManager::AddAppropriate(LONG item1, LONG item2, LONG count1, LONG count2, const WCHAR* text)
{
    if (!IsAttached() || (item1 == 0 && item2 == 0)) return nullptr;
    RYO_FLOW_QUEUE(CFlowAppropriate, item1, item2, count1, count2, text);
}

CFlowBase* CFlowManager::AddProduct(LONG item, LONG count)
{
    if (!IsAttached()) return nullptr;
    RYO_FLOW_QUEUE(CFlowProductKind, item, count, DWORD{131231});
}

// The same notice as AddProduct with another title graphic.
CFlowBase* CFlowManager::AddProductBigSuccess(LONG item, LONG count)
{
    if (!IsAttached()) return nullptr;
    RYO_FLOW_QUEUE(CFlowProductKind, item, count, DWORD{131233});
}

CFlowBase* CFlowManager::AddCatchFish(LONG item, LONG count, const WCHAR* text)
{
    if (!IsAttached()) return nullptr;
    RYO_FLOW_QUEUE(CFlowCatchFish, item, count, text);
}

CFlowBase* CFlowManager::AddBuildShip(int picture, const WCHAR* text)
{
    if (!IsAttached()) return nullptr;
    RYO_FLOW_QUEUE(CFlowBuildShip, picture, text);
}

CFlowBase* CFlowManager::AddBirth(LONG item, const WCHAR* text)
{
    if (!IsAttached()) return nullptr;
    RYO_FLOW_QUEUE(CFlowBirth, item, text);
}

// The number is not checked here: one without a record still queues a notice that only dims the
// screen.
CFlowBase* CFlowManager::AddFortune(BYTE fortune)
{
    if (!IsAttached()) return nullptr;
    RYO_FLOW_QUEUE(CFlowFortune, fortune);
}

// The flag selects only the wording of the two rows; the icons and the layout stay the same.
CFlowBase* CFlowManager::AddLandBattleResult(LONG gold, LONG item, BOOL flag)
{
    if (!IsAttached() || (gold == 0 && item == 0)) return nullptr;
    CFlowTwoRows::SRow rows[2];
    if (item != 0) {
        CParamString name(ItemName(item).GetString());
        rows[0] = {true, false, item, Message(flag ? 22000 : 22001, &name)};
    }
    if (gold != 0) {
        CParamDigit amount(gold);
        rows[1] = {true, true, 0, Message(flag ? 22002 : 22003, &amount)};
    }
    RYO_FLOW_QUEUE(CFlowTwoRows, rows[0], rows[1]);
}

CFlowBase* CFlowManager::AddLandBattleSupplyResult(LONG count1, LONG count2)
{
    // One positive count is enough; the loop below then leaves the other row hidden.
    if (!IsAttached() || (count1 <= 0 && count2 <= 0)) return nullptr;
    const CGameCore* core = Core();
    CFlowTwoRows::SRow rows[2];
    const LONG counts[2] = {count1, count2};
    for (int i = 0; i < 2; ++i) {
        if (counts[i] < 1) continue;
        // The loop index is also the supply type, so the name and the icon from kSupplyItems
        // belong together. The amount is part of the message and not drawn on the icon.
        CParamString name((core ? core->GetSupplyItemName(i) : CStringW()).GetString());
        CParamDigit n(counts[i]);
        rows[i] = {true, false, kSupplyItems[i], Message(22004, &name, &n)};
    }
    RYO_FLOW_QUEUE(CFlowTwoRows, rows[0], rows[1]);
}

#undef RYO_FLOW_QUEUE

// ---- The one dispatch of the result notices ----------------------------------------

CFlowBase* CFlowManager::AddResultNotice(const SAffairNotice& notice)
{
    // A value the notice does not carry reads as 0, so a short list ends in the factories' own
    // tests for zero instead of reading past the end.
    const auto v = [&](size_t i) -> LONG { return i < notice.values.size() ? notice.values[i] : 0; };
    // GetString never gives null, so the factories' tests for a null text do not apply on this
    // path; an empty sentence is stopped by its Init instead.
    const WCHAR* text = notice.text.GetString();
    CFlowBase* made = nullptr;
    switch (notice.kind) {
    case EFlowNotice::Sentence: made = AddSentence(text); break;
    case EFlowNotice::Sailor: made = AddSailor(text); break;
    case EFlowNotice::GetGold: made = AddGetGold(text); break;
    case EFlowNotice::QuestGold: made = AddQuestGold(v(0)); break;
    case EFlowNotice::BuildShip: made = AddBuildShip(static_cast<int>(v(0)), text); break;
    case EFlowNotice::Birth: made = AddBirth(v(0), text); break;
    case EFlowNotice::Appropriate: made = AddAppropriate(v(0), v(1), v(2), v(3), text); break;
    case EFlowNotice::DiscoverGold: made = AddDiscoverGold(v(0)); break;
    case EFlowNotice::Discover: made = AddDiscover(v(0), v(1), v(2) != 0); break;
    // The name kind comes first here, so the item is the second value, unlike in the other item
    // notices.
    case EFlowNotice::ItemGet: made = AddItemGet(static_cast<int>(v(0)), v(1), v(2)); break;
    case EFlowNotice::LostItem: made = AddLostItem(v(0), text); break;
    case EFlowNotice::DestroyItem: made = AddDestroyItem(v(0), text); break;
    case EFlowNotice::LostTrade: made = AddLostTrade(v(0), v(1), text); break;
    case EFlowNotice::Lost: made = AddLost(v(0), v(1)); break;
    case EFlowNotice::Bazaar: made = AddBazaar(notice.record.data(), notice.record.size()); break;
    case EFlowNotice::Product: made = AddProduct(v(0), v(1)); break;
    case EFlowNotice::ProductFail: made = AddProductFail(); break;
    case EFlowNotice::ProductBigSuccess: made = AddProductBigSuccess(v(0), v(1)); break;
    case EFlowNotice::CatchFish: made = AddCatchFish(v(0), v(1), text); break;
    // A negative value becomes a very large unsigned one and is refused by the test for kinds
    // above 7.
    case EFlowNotice::CenterImage: made = AddCenterImage(static_cast<UINT>(v(0))); break;
    case EFlowNotice::Assistant: made = AddAssistant(static_cast<int>(v(0)), text); break;
    // Only the low eight bits are kept: 257 becomes fortune 1.
    case EFlowNotice::Fortune: made = AddFortune(static_cast<BYTE>(v(0))); break;
    case EFlowNotice::Event:
        // The width limit is the one value whose absence must not read as 0, so it becomes -1, the
        // same default as in Measure.
        made = AddEvent(text, static_cast<int>(v(0)), static_cast<int>(v(1)), static_cast<int>(v(2)),
                        static_cast<int>(v(3)), static_cast<int>(v(4)),
                        notice.values.size() > 5 ? static_cast<int>(v(5)) : -1, static_cast<int>(v(6)));
        break;
    case EFlowNotice::ItemDB: made = AddItemDB(v(0), v(1)); break;
    case EFlowNotice::LandBattleResult: made = AddLandBattleResult(v(0), v(1), v(2) != 0); break;
    case EFlowNotice::LandBattleSupplyResult: made = AddLandBattleSupplyResult(v(0), v(1)); break;
    }
    // Sounds are attached after the factory has run, because it returns the notice they belong to.
    // A negative number means no sound. made is null here when the factory refused or no case
    // matched.
    if (notice.sound >= 0) SetSound(made, static_cast<WORD>(notice.sound));
    if (notice.sound2 >= 0) SetSecondSound(made, static_cast<WORD>(notice.sound2));
    return made;
}
