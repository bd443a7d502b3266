/*
 * Creates the drawing primitives of a game draw list: texts, sprites, numbers, gauges, brushes,
 * lines and label boxes. The factories create an object through Make, which puts it in the chosen
 * layer, then fill it with one setter call and return it for further changes. Variants that end at
 * a corner or take a message number work out a position or a text and pass it to a simpler
 * factory. Label boxes combine a background and a caption under one id, and the free functions at
 * the end give a group of them a common width.
 */
#include "draw2d/rydrawlink.h"

#include <algorithm>

#include "data/formatmsg.h"
#include "draw2d/fontmanager.h"

// The reference is taken before Insert, so the object is already counted when it enters the list.
// No second reference is taken for the caller, who must add one to keep the pointer beyond the
// list's use of it. Plain new throws on failure instead of giving null, so the factories use the
// result untested.
template <class T>
T* CRyDrawLink::Make(UINT layer)
{
    auto* p = new T;
    p->AddRef();
    // The object enters the layer still empty; the factory has to set its contents straight
    // afterwards.
    Insert(p, layer);
    return p;
}

// ---------------------------------------------------------------------------
// Texts

namespace {

// Width and height come from the edges' differences, so the result holds wherever the measured
// rectangle starts. Unlike the width helper of the rows there is no null test, so callers check
// for an absent text first.
SIZE MeasureOneLine(const WCHAR* text)
{
    RECT r{};
    GetFontManager().MeasureText(text, &r, 0, 0, 0);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

// The message copied at once: the formatter's buffer is reused.
CStringW Message(DWORD number) { return CStringW(FormatGameMessage(number)); }

}  // namespace

// The end point for the plain text variants: the message and corner forms arrive here with a
// finished text and a top-left position.
CImageFont* CRyDrawLink::AddText(const WCHAR* text, int x, int y, UINT layer, D3DCOLOR colour, int lineGap)
{
    CImageFont* p = Make<CImageFont>(layer);
    p->SetText(text, x, y, colour, lineGap);
    return p;
}

// Takes the shadow colour separately from the text colour; the position is that of the text, as in
// the plain form.
CImageFont* CRyDrawLink::AddShadowText(const WCHAR* text, int x, int y, UINT layer, D3DCOLOR colour, D3DCOLOR shadow,
                                       int lineGap)
{
    CImageFont* p = Make<CImageFont>(layer);
    p->SetShadowText(text, x, y, colour, shadow, lineGap);
    return p;
}

CImageFont* CRyDrawLink::AddOutlineText(const WCHAR* text, int x, int y, UINT layer, D3DCOLOR colour, D3DCOLOR outline,
                                        int lineGap)
{
    CImageFont* p = Make<CImageFont>(layer);
    p->SetOutlineText(text, x, y, colour, outline, lineGap);
    return p;
}

// The glyph size is passed on to the primitive, so scaling is its work and nothing is measured
// here.
CImageFont* CRyDrawLink::AddScaledText(const WCHAR* text, int x, int y, UINT layer, SIZE glyph, D3DCOLOR colour,
                                       int lineGap)
{
    CImageFont* p = Make<CImageFont>(layer);
    p->SetScaledText(text, x, y, glyph, colour, lineGap);
    return p;
}

// Turns the corner into a top-left position by subtracting the measured size: a text of 30 x 16
// ending at (198, 18) starts at (168, 2). This happens once, so a text changed later on the
// returned primitive keeps the old start and no longer ends at the corner.
CImageFont* CRyDrawLink::AddTextBottomRight(const WCHAR* text, int right, int bottom, UINT layer, D3DCOLOR colour,
                                            int lineGap)
{
    const SIZE size = MeasureOneLine(text);
    return AddText(text, right - size.cx, bottom - size.cy, layer, colour, lineGap);
}

// Measures the text alone; the shadow's extent is not added, so the corner is that of the letters.
CImageFont* CRyDrawLink::AddShadowTextBottomRight(const WCHAR* text, int right, int bottom, UINT layer, D3DCOLOR colour,
                                                  D3DCOLOR shadow, int lineGap)
{
    const SIZE size = MeasureOneLine(text);
    return AddShadowText(text, right - size.cx, bottom - size.cy, layer, colour, shadow, lineGap);
}

// As with the shadow form, the outline is not part of the measured size and may reach past the
// corner.
CImageFont* CRyDrawLink::AddOutlineTextBottomRight(const WCHAR* text, int right, int bottom, UINT layer,
                                                   D3DCOLOR colour, D3DCOLOR outline, int lineGap)
{
    const SIZE size = MeasureOneLine(text);
    return AddOutlineText(text, right - size.cx, bottom - size.cy, layer, colour, outline, lineGap);
}

// The temporary message copy lives until the whole call has returned, so the text pointer stays
// valid while the primitive is being set up.
CImageFont* CRyDrawLink::AddMessageText(DWORD message, int x, int y, UINT layer, D3DCOLOR colour, int lineGap)
{
    return AddText(Message(message), x, y, layer, colour, lineGap);
}

CImageFont* CRyDrawLink::AddMessageShadowText(DWORD message, int x, int y, UINT layer, D3DCOLOR colour, D3DCOLOR shadow,
                                              int lineGap)
{
    return AddShadowText(Message(message), x, y, layer, colour, shadow, lineGap);
}

CImageFont* CRyDrawLink::AddMessageOutlineText(DWORD message, int x, int y, UINT layer, D3DCOLOR colour,
                                               D3DCOLOR outline, int lineGap)
{
    return AddOutlineText(Message(message), x, y, layer, colour, outline, lineGap);
}

// Measuring and setting both use the one copy made here, so the size belongs to the very text
// shown even if the formatter's buffer is reused in between.
CImageFont* CRyDrawLink::AddMessageTextBottomRight(DWORD message, int right, int bottom, UINT layer, D3DCOLOR colour,
                                                   int lineGap)
{
    return AddTextBottomRight(Message(message), right, bottom, layer, colour, lineGap);
}

CImageFont* CRyDrawLink::AddMessageShadowTextBottomRight(DWORD message, int right, int bottom, UINT layer,
                                                         D3DCOLOR colour, D3DCOLOR shadow, int lineGap)
{
    return AddShadowTextBottomRight(Message(message), right, bottom, layer, colour, shadow, lineGap);
}

// Goes through three steps: message to text, text to size and start, then the outline factory that
// creates the primitive.
CImageFont* CRyDrawLink::AddMessageOutlineTextBottomRight(DWORD message, int right, int bottom, UINT layer,
                                                          D3DCOLOR colour, D3DCOLOR outline, int lineGap)
{
    return AddOutlineTextBottomRight(Message(message), right, bottom, layer, colour, outline, lineGap);
}

// ---------------------------------------------------------------------------
// Sprites and stills

CSprite* CRyDrawLink::AddSprite(DWORD graphic, int x, int y, UINT layer, D3DCOLOR colour)
{
    CSprite* p = Make<CSprite>(layer);
    p->SetGraphic(graphic, x, y, colour);
    return p;
}

CFlatSprite* CRyDrawLink::AddFlatSprite(DWORD graphic, int x, int y, UINT layer, D3DCOLOR colour)
{
    CFlatSprite* p = Make<CFlatSprite>(layer);
    p->SetGraphic(graphic, x, y, colour);
    return p;
}

// The second colour goes to the primitive next to the main one; the other sprite factories take a
// single colour.
CFrameSprite* CRyDrawLink::AddFrameSprite(DWORD graphic, int x, int y, UINT layer, D3DCOLOR colour, D3DCOLOR second)
{
    CFrameSprite* p = Make<CFrameSprite>(layer);
    p->SetGraphic(graphic, x, y, colour, second);
    return p;
}

// The array parameter is only a pointer to the compiler, so the caller has to supply four colours
// itself.
CFrameSprite* CRyDrawLink::AddFrameSpriteColours(DWORD graphic, int x, int y, UINT layer, const D3DCOLOR colours[4],
                                                 D3DCOLOR second)
{
    CFrameSprite* p = Make<CFrameSprite>(layer);
    p->SetGraphic(graphic, x, y, colours, second);
    return p;
}

// The cache number is looked up without a test for "none"; the row builders make that test before
// they call.
CStillSprite* CRyDrawLink::AddStill(int cache, DWORD group, DWORD number, int x, int y, UINT layer, D3DCOLOR colour)
{
    CStillSprite* p = Make<CStillSprite>(layer);
    p->SetStill(GetStillCache(cache), group, number, x, y, colour);
    return p;
}

// Leaves fitting the still into the rectangle to the primitive, where the plain form passes a
// position only.
CStillSprite* CRyDrawLink::AddStillInRect(int cache, DWORD group, DWORD number, const RECT& rect, UINT layer,
                                          D3DCOLOR colour)
{
    CStillSprite* p = Make<CStillSprite>(layer);
    p->SetStillInRect(GetStillCache(cache), group, number, rect, colour);
    return p;
}

// ---------------------------------------------------------------------------
// Numbers

CNumPoly8* CRyDrawLink::AddNumber8Left(DWORD value, int x, int y, UINT layer, D3DCOLOR colour)
{
    CNumPoly8* p = Make<CNumPoly8>(layer);
    p->SetNumber(value, x, y, colour);
    return p;
}

// The corner goes straight to the primitive, which does the alignment itself; the text factories
// have to measure and subtract beforehand.
CNumPoly8* CRyDrawLink::AddNumber8Right(DWORD value, int right, int bottom, UINT layer, D3DCOLOR colour)
{
    CNumPoly8* p = Make<CNumPoly8>(layer);
    p->SetNumberRightAligned(value, right, bottom, colour);
    return p;
}

CNumPoly6* CRyDrawLink::AddNumber6Left(DWORD value, int x, int y, UINT layer, D3DCOLOR colour)
{
    CNumPoly6* p = Make<CNumPoly6>(layer);
    p->SetNumber(value, x, y, colour);
    return p;
}

CNumPoly6* CRyDrawLink::AddNumber6Right(DWORD value, int right, int bottom, UINT layer, D3DCOLOR colour)
{
    CNumPoly6* p = Make<CNumPoly6>(layer);
    p->SetNumberRightAligned(value, right, bottom, colour);
    return p;
}

// Takes a signed int, which lets a small debt reach the primitive with its sign. Wider amounts
// must be brought into range by the caller, as the gold rows do.
CGold8Poly* CRyDrawLink::AddGold8Left(int value, int x, int y, UINT layer, D3DCOLOR colour)
{
    CGold8Poly* p = Make<CGold8Poly>(layer);
    p->SetValue(value, x, y, colour);
    return p;
}

CGold8Poly* CRyDrawLink::AddGold8Right(int value, int right, int bottom, UINT layer, D3DCOLOR colour)
{
    CGold8Poly* p = Make<CGold8Poly>(layer);
    p->SetValueRightAligned(value, right, bottom, colour);
    return p;
}

CGold8Poly* CRyDrawLink::AddGold8ThousandsLeft(int value, int x, int y, UINT layer, D3DCOLOR colour)
{
    CGold8Poly* p = Make<CGold8Poly>(layer);
    p->SetValueThousands(value, x, y, colour);
    return p;
}

// Uses the same class as the plain gold number but another setter, so the form is chosen per call
// and not by type.
CGold8Poly* CRyDrawLink::AddGold8ThousandsRight(int value, int right, int bottom, UINT layer, D3DCOLOR colour)
{
    CGold8Poly* p = Make<CGold8Poly>(layer);
    p->SetValueThousandsRightAligned(value, right, bottom, colour);
    return p;
}

// Shadow and outline share one setter and differ in the effect constant, with the last colour
// applying to whichever effect is named.
CGold8Poly* CRyDrawLink::AddGold8ShadowLeft(int value, int x, int y, UINT layer, D3DCOLOR colour, D3DCOLOR shadow)
{
    CGold8Poly* p = Make<CGold8Poly>(layer);
    p->SetValueWithEffect(value, x, y, colour, CMoneyText::EFFECT_SHADOW, shadow);
    return p;
}

CGold8Poly* CRyDrawLink::AddGold8ShadowRight(int value, int right, int bottom, UINT layer, D3DCOLOR colour,
                                             D3DCOLOR shadow)
{
    CGold8Poly* p = Make<CGold8Poly>(layer);
    p->SetValueRightAlignedWithEffect(value, right, bottom, colour, CMoneyText::EFFECT_SHADOW, shadow);
    return p;
}

CGold8Poly* CRyDrawLink::AddGold8OutlineLeft(int value, int x, int y, UINT layer, D3DCOLOR colour, D3DCOLOR outline)
{
    CGold8Poly* p = Make<CGold8Poly>(layer);
    p->SetValueWithEffect(value, x, y, colour, CMoneyText::EFFECT_OUTLINE, outline);
    return p;
}

CGold8Poly* CRyDrawLink::AddGold8OutlineRight(int value, int right, int bottom, UINT layer, D3DCOLOR colour,
                                              D3DCOLOR outline)
{
    CGold8Poly* p = Make<CGold8Poly>(layer);
    p->SetValueRightAlignedWithEffect(value, right, bottom, colour, CMoneyText::EFFECT_OUTLINE, outline);
    return p;
}

CGold6Poly* CRyDrawLink::AddGold6Left(int value, int x, int y, UINT layer, D3DCOLOR colour)
{
    CGold6Poly* p = Make<CGold6Poly>(layer);
    p->SetValue(value, x, y, colour);
    return p;
}

CGold6Poly* CRyDrawLink::AddGold6Right(int value, int right, int bottom, UINT layer, D3DCOLOR colour)
{
    CGold6Poly* p = Make<CGold6Poly>(layer);
    p->SetValueRightAligned(value, right, bottom, colour);
    return p;
}

// The value is a DWORD, unlike the gold factories' int, so amounts above INT_MAX can be passed but
// negative ones cannot.
CPrice* CRyDrawLink::AddPriceRight(DWORD value, int right, int bottom, UINT layer, D3DCOLOR colour)
{
    CPrice* p = Make<CPrice>(layer);
    p->SetPriceRightAligned(value, right, bottom, colour);
    return p;
}

// ---------------------------------------------------------------------------
// Gauges and brushes

#define RYO_GAUGE_FACTORY(Name, Type, Param)                      \
    auto CRyDrawLink::Name(const Param& param, UINT layer)->Type* \
    {                                                             \
        auto* p = Make<Type>(layer);                              \
        p->SetBarParam(param);                                    \
        return p;                                                 \
    }
// Each line defines one factory that creates the gauge and hands over the whole parameter block in
// one call, so the caller must have filled the block completely. The two sailor gauges share a
// parameter type and differ in the class created. A new gauge needs its line here and a matching
// declaration in the class.
RYO_GAUGE_FACTORY(AddBar, CRyBar, SRyBarParam)
RYO_GAUGE_FACTORY(AddSailorBar, CRySailorBar, SRySailorBarParam)
RYO_GAUGE_FACTORY(AddSailorBarEx, CRySailorBarEx, SRySailorBarParam)
RYO_GAUGE_FACTORY(AddLassitudeBar, CRyLassitudeBar, SRyLassitudeBarParam)
RYO_GAUGE_FACTORY(AddActBar, CRyActBar, SRyActBarParam)
RYO_GAUGE_FACTORY(AddCargoBar, CRyCargoBar, SRyCargoBarParam)
RYO_GAUGE_FACTORY(AddRateBar, CRyRateBar, SRyRateBarParam)
#undef RYO_GAUGE_FACTORY

CWindowBrush* CRyDrawLink::AddWindowBrush(int style, int x, int y, int width, int height, UINT layer, D3DCOLOR colour)
{
    // The rectangle starts uninitialised, so SetRectPosSize has to set all four edges before it is
    // passed on.
    RECT r;
    SetRectPosSize(&r, x, y, width, height);
    return AddWindowBrushInRect(style, r, layer, colour);
}

// Both brush forms end here; style is passed on unchecked, so its range is up to the caller.
CWindowBrush* CRyDrawLink::AddWindowBrushInRect(int style, const RECT& rect, UINT layer, D3DCOLOR colour)
{
    CWindowBrush* p = Make<CWindowBrush>(layer);
    p->Setup(style, rect, colour);
    return p;
}

// ---------------------------------------------------------------------------
// Lines and backgrounds

#define RYO_RECT_FACTORY(Name, Type)                                                                \
    auto CRyDrawLink::Name##InRect(const RECT& rect, UINT layer, D3DCOLOR colour)->Type*            \
    {                                                                                               \
        auto* p = Make<Type>(layer);                                                                \
        p->SetRectColour(rect, colour);                                                             \
        return p;                                                                                   \
    }                                                                                               \
    auto CRyDrawLink::Name(int x, int y, int width, int height, UINT layer, D3DCOLOR colour)->Type* \
    {                                                                                               \
        auto* p = Make<Type>(layer);                                                                \
        p->SetRectColour(x, y, width, height, colour);                                              \
        return p;                                                                                   \
    }
// Each line defines two factories, one taking a rectangle under the name with InRect added and one
// taking position and size. Each calls its own overload of SetRectColour instead of passing
// through the other. AddLabelBox below uses the rectangle form of the index background.
RYO_RECT_FACTORY(AddVerticalLine, CWindowVerticalLine)
RYO_RECT_FACTORY(AddHorizontalLine, CWindowHorizntalLine)
RYO_RECT_FACTORY(AddBlueLine, CWindowBlueLine)
RYO_RECT_FACTORY(AddSentenceBack, CEventSentenceBack)
RYO_RECT_FACTORY(AddIndexBack, CIndexBack)
#undef RYO_RECT_FACTORY

CBarQuantity* CRyDrawLink::AddBarQuantity(DWORD baseGraphic, DWORD quantity, int x, int y, UINT layer, D3DCOLOR colour)
{
    CBarQuantity* p = Make<CBarQuantity>(layer);
    // The setter takes the position first and the graphic after it, unlike the factory's own
    // parameters; as these are all plain integers, a swap could go through unnoticed.
    p->SetQuantity(x, y, baseGraphic, quantity, colour);
    return p;
}

// ---------------------------------------------------------------------------
// Label boxes

void CRyDrawLink::AddLabelBox(const RECT& rect, UINT layer, DWORD message, int margin, DWORD id, D3DCOLOR textColour)
{
    RECT r = rect;
    const CStringW caption = Message(message);
    SIZE size{};
    // An empty message gives a background without a caption, and the measuring is skipped.
    const bool hasCaption = !caption.IsEmpty();
    if (hasCaption) {
        size = MeasureOneLine(caption);
        r.left -= margin;
        r.right += margin;
        // If the caption is wider than the box with its margins, the right edge moves out until it
        // fits, which leaves no space to share and starts the text at the left edge. A box from
        // 100 to 160 with margin 5 becomes 95 to 165: a caption 50 wide starts at 105, one 90 wide
        // at 95.
        if (r.right - r.left < size.cx) r.right = r.left + size.cx;
    }
    AddIndexBackInRect(rect, layer, 0xFFFFFFFF)->SetId(id);
    // The caption is added after its background and centred both ways with integer division, so an
    // odd pixel is left over on the right or below.
    if (hasCaption)
        AddText(caption, r.left + (r.right - r.left - size.cx) / 2, r.top + (r.bottom - r.top - size.cy) / 2, layer,
                textColour, -1)
            ->SetId(id);
}

void CRyDrawLink::AddLabelBoxXYWH(int x, int y, int width, int height, UINT layer, DWORD message, int margin, DWORD id,
                                  D3DCOLOR textColour)
{
    RECT r;
    SetRectPosSize(&r, x, y, width, height);
    AddLabelBox(r, layer, message, margin, id, textColour);
}

// Gives the widest caption plus a margin on both sides, but at least the minimum. With a minimum
// of 80 and a margin of 4, captions 60 and 90 wide give 98. With a count of 0 no entry is read and
// the minimum comes back.
int MeasureTextColumn(const SLabelBoxEntry* entries, int count, int minimumWidth, int margin)
{
    int width = minimumWidth;
    for (int i = 0; i < count; ++i) {
        const CStringW caption = Message(entries[i].message);
        // The type is given to max outright because the width is an int while cx is a LONG, and
        // deduction would fail on two different types.
        width = std::max<int>(width, 2 * margin + MeasureOneLine(caption).cx);
    }
    return width;
}

// One width is found for the whole group first, so boxes sharing an x also end at the same right
// edge. With a margin of 0 or more each caption then fits, and AddLabelBox does not need to widen.
// Boxes are 20 pixels high with opaque black text.
void AddLabelBoxes(CRyDrawLink& list, const SLabelBoxEntry* entries, int count, int minimumWidth, UINT layer,
                   int margin)
{
    const int width = MeasureTextColumn(entries, count, minimumWidth, margin);
    for (int i = 0; i < count; ++i)
        list.AddLabelBox(RECT{entries[i].x, entries[i].y, entries[i].x + width, entries[i].y + 20}, layer,
                         entries[i].message, margin, entries[i].id, 0xFF000000);
}
