// The game's draw list: 16 layers and one factory operation for each kind
// of primitive windows put on screen. Every factory makes a primitive with
// a reference count of 1, inserts it at the end of the layer and sets it
// up; the caller keeps the pointer only to change or remove it later.
#pragma once

#include "draw2d/brushes.h"
#include "draw2d/decoration.h"
#include "draw2d/drawprimitive.h"
#include "draw2d/gauges.h"
#include "draw2d/imagefont.h"
#include "draw2d/numbersprite.h"
#include "draw2d/sprite.h"
#include "draw2d/stillsprite.h"

// One entry of a label box column (16 bytes).
struct SLabelBoxEntry {
    // Two LONGs and two DWORDs of four bytes each give the 16 bytes; adding or reordering a field
    // breaks every table initialised by position.
    LONG x, y;
    DWORD message;
    DWORD id;
};

// Adds typed factories on top of the base list and holds no data members of its own. The forms
// with a POINT, an SStillKey or the default still are inline and only unpack their arguments
// before calling the plain form, so a change to how a primitive is set up belongs in the plain
// form and reaches the others by itself. When a plain form gains a parameter, its inline partners
// must pass it on too.
class CRyDrawLink : public CDrawPrimitiveLink {
public:
    // The layer count is fixed here and cannot be chosen by whoever creates a list.
    CRyDrawLink() : CDrawPrimitiveLink(16) {}
    // With no data members here there is nothing to free at this level; the base destructor is
    // virtual, so deleting through a base pointer also works.
    ~CRyDrawLink() override = default;

    // Texts.
    CImageFont* AddText(const WCHAR* text, int x, int y, UINT layer, D3DCOLOR colour, int lineGap);
    // The text colour comes before the shadow colour. Both are D3DCOLOR, so swapped arguments
    // compile without a warning.
    CImageFont* AddShadowText(const WCHAR* text, int x, int y, UINT layer, D3DCOLOR colour, D3DCOLOR shadow,
                              int lineGap);
    // Has the same parameter types as AddShadowText; only the method name tells whether the second
    // colour is an outline or a shadow.
    CImageFont* AddOutlineText(const WCHAR* text, int x, int y, UINT layer, D3DCOLOR colour, D3DCOLOR outline,
                               int lineGap);
    // The glyph size stands between layer and colour, unlike in the other text factories, where
    // the colour follows the layer directly.
    CImageFont* AddScaledText(const WCHAR* text, int x, int y, UINT layer, SIZE glyph, D3DCOLOR colour, int lineGap);
    // The two coordinates name the opposite corner from AddText. Their types are the same, so
    // changing a call from one to the other without changing the numbers compiles but gives them
    // another meaning.
    CImageFont* AddTextBottomRight(const WCHAR* text, int right, int bottom, UINT layer, D3DCOLOR colour, int lineGap);
    CImageFont* AddShadowTextBottomRight(const WCHAR* text, int right, int bottom, UINT layer, D3DCOLOR colour,
                                         D3DCOLOR shadow, int lineGap);
    CImageFont* AddOutlineTextBottomRight(const WCHAR* text, int right, int bottom, UINT layer, D3DCOLOR colour,
                                          D3DCOLOR outline, int lineGap);
    // The At forms take the position as one POINT and hand its members on as the two coordinates.
    // They add no offset and no check, and return the very pointer the plain form returned.
    CImageFont* AddTextAt(const WCHAR* text, POINT at, UINT layer, D3DCOLOR colour, int lineGap)
    {
        return AddText(text, at.x, at.y, layer, colour, lineGap);
    }
    CImageFont* AddShadowTextAt(const WCHAR* text, POINT at, UINT layer, D3DCOLOR colour, D3DCOLOR shadow, int lineGap)
    {
        return AddShadowText(text, at.x, at.y, layer, colour, shadow, lineGap);
    }
    CImageFont* AddOutlineTextAt(const WCHAR* text, POINT at, UINT layer, D3DCOLOR colour, D3DCOLOR outline,
                                 int lineGap)
    {
        return AddOutlineText(text, at.x, at.y, layer, colour, outline, lineGap);
    }
    CImageFont* AddScaledTextAt(const WCHAR* text, POINT at, UINT layer, SIZE glyph, D3DCOLOR colour, int lineGap)
    {
        return AddScaledText(text, at.x, at.y, layer, glyph, colour, lineGap);
    }
    // Here the point is the bottom-right corner, not the top-left one: {300, 200} is passed on as
    // right = 300 and bottom = 200.
    CImageFont* AddTextBottomRightAt(const WCHAR* text, POINT at, UINT layer, D3DCOLOR colour, int lineGap)
    {
        return AddTextBottomRight(text, at.x, at.y, layer, colour, lineGap);
    }
    CImageFont* AddShadowTextBottomRightAt(const WCHAR* text, POINT at, UINT layer, D3DCOLOR colour, D3DCOLOR shadow,
                                           int lineGap)
    {
        return AddShadowTextBottomRight(text, at.x, at.y, layer, colour, shadow, lineGap);
    }
    CImageFont* AddOutlineTextBottomRightAt(const WCHAR* text, POINT at, UINT layer, D3DCOLOR colour, D3DCOLOR outline,
                                            int lineGap)
    {
        return AddOutlineTextBottomRight(text, at.x, at.y, layer, colour, outline, lineGap);
    }
    // The same with the game message of a number.
    CImageFont* AddMessageText(DWORD message, int x, int y, UINT layer, D3DCOLOR colour, int lineGap);
    // The message forms mirror the text forms argument for argument, with a DWORD number in place
    // of the string pointer, and have names of their own instead of being overloads.
    CImageFont* AddMessageShadowText(DWORD message, int x, int y, UINT layer, D3DCOLOR colour, D3DCOLOR shadow,
                                     int lineGap);
    CImageFont* AddMessageOutlineText(DWORD message, int x, int y, UINT layer, D3DCOLOR colour, D3DCOLOR outline,
                                      int lineGap);
    CImageFont* AddMessageTextBottomRight(DWORD message, int right, int bottom, UINT layer, D3DCOLOR colour,
                                          int lineGap);
    CImageFont* AddMessageShadowTextBottomRight(DWORD message, int right, int bottom, UINT layer, D3DCOLOR colour,
                                                D3DCOLOR shadow, int lineGap);
    CImageFont* AddMessageOutlineTextBottomRight(DWORD message, int right, int bottom, UINT layer, D3DCOLOR colour,
                                                 D3DCOLOR outline, int lineGap);
    // Forwards to AddMessageText and not to AddTextAt, so the number is still unresolved at this
    // point and the lookup is left to the plain message form.
    CImageFont* AddMessageTextAt(DWORD message, POINT at, UINT layer, D3DCOLOR colour, int lineGap)
    {
        return AddMessageText(message, at.x, at.y, layer, colour, lineGap);
    }
    CImageFont* AddMessageShadowTextAt(DWORD message, POINT at, UINT layer, D3DCOLOR colour, D3DCOLOR shadow,
                                       int lineGap)
    {
        return AddMessageShadowText(message, at.x, at.y, layer, colour, shadow, lineGap);
    }
    CImageFont* AddMessageOutlineTextAt(DWORD message, POINT at, UINT layer, D3DCOLOR colour, D3DCOLOR outline,
                                        int lineGap)
    {
        return AddMessageOutlineText(message, at.x, at.y, layer, colour, outline, lineGap);
    }
    // As with the text forms, the point is handed on as right and bottom.
    CImageFont* AddMessageTextBottomRightAt(DWORD message, POINT at, UINT layer, D3DCOLOR colour, int lineGap)
    {
        return AddMessageTextBottomRight(message, at.x, at.y, layer, colour, lineGap);
    }
    CImageFont* AddMessageShadowTextBottomRightAt(DWORD message, POINT at, UINT layer, D3DCOLOR colour, D3DCOLOR shadow,
                                                  int lineGap)
    {
        return AddMessageShadowTextBottomRight(message, at.x, at.y, layer, colour, shadow, lineGap);
    }
    // The longest of the forwarding chains: at.x becomes right, at.y becomes bottom, and the text
    // colour stays ahead of the outline colour.
    CImageFont* AddMessageOutlineTextBottomRightAt(DWORD message, POINT at, UINT layer, D3DCOLOR colour,
                                                   D3DCOLOR outline, int lineGap)
    {
        return AddMessageOutlineTextBottomRight(message, at.x, at.y, layer, colour, outline, lineGap);
    }

    // Sprites and stills.
    CSprite* AddSprite(DWORD graphic, int x, int y, UINT layer, D3DCOLOR colour);
    CSprite* AddSpriteAt(DWORD graphic, POINT at, UINT layer, D3DCOLOR colour)
    {
        return AddSprite(graphic, at.x, at.y, layer, colour);
    }
    // Takes one colour for the whole sprite. CFlatSprite keeps it out of its vertices and applies
    // it as the texture factor when drawing, so this kind cannot shade from corner to corner.
    CFlatSprite* AddFlatSprite(DWORD graphic, int x, int y, UINT layer, D3DCOLOR colour);
    CFrameSprite* AddFrameSprite(DWORD graphic, int x, int y, UINT layer, D3DCOLOR colour, D3DCOLOR second);
    // An array parameter is really a pointer, so the compiler does not check the bound of 4; the
    // caller has to supply four colours. The extra second colour follows the array as a single
    // value.
    CFrameSprite* AddFrameSpriteColours(DWORD graphic, int x, int y, UINT layer, const D3DCOLOR colours[4],
                                        D3DCOLOR second);
    CFrameSprite* AddFrameSpriteAt(DWORD graphic, POINT at, UINT layer, D3DCOLOR colour, D3DCOLOR second)
    {
        return AddFrameSprite(graphic, at.x, at.y, layer, colour, second);
    }
    // Passes the colour pointer straight through, so the requirement of four elements holds here
    // as well.
    CFrameSprite* AddFrameSpriteColoursAt(DWORD graphic, POINT at, UINT layer, const D3DCOLOR colours[4],
                                          D3DCOLOR second)
    {
        return AddFrameSpriteColours(graphic, at.x, at.y, layer, colours, second);
    }
    // Three integers in a row, cache, group and number, pick the still and are followed by two
    // more for the position. The compiler cannot notice a wrong order; the SStillKey forms below
    // avoid the risk for the first three.
    CStillSprite* AddStill(int cache, DWORD group, DWORD number, int x, int y, UINT layer, D3DCOLOR colour);
    CStillSprite* AddStillAt(int cache, DWORD group, DWORD number, POINT at, UINT layer, D3DCOLOR colour)
    {
        return AddStill(cache, group, number, at.x, at.y, layer, colour);
    }
    // Takes a rectangle where AddStill takes only a position, so the caller gives the extent as
    // well as the place.
    CStillSprite* AddStillInRect(int cache, DWORD group, DWORD number, const RECT& rect, UINT layer, D3DCOLOR colour);
    // Splits the key into the three values AddStill expects; the key is read during the call and
    // no reference to it is kept here.
    CStillSprite* AddStillByKey(const SStillKey& key, int x, int y, UINT layer, D3DCOLOR colour)
    {
        return AddStill(key.cache, key.group, key.number, x, y, layer, colour);
    }
    CStillSprite* AddStillByKeyAt(const SStillKey& key, POINT at, UINT layer, D3DCOLOR colour)
    {
        return AddStill(key.cache, key.group, key.number, at.x, at.y, layer, colour);
    }
    // The only key form that ends in AddStillInRect; the other two end in AddStill.
    CStillSprite* AddStillByKeyInRect(const SStillKey& key, const RECT& rect, UINT layer, D3DCOLOR colour)
    {
        return AddStillInRect(key.cache, key.group, key.number, rect, layer, colour);
    }
    // Fixes the key to cache 2, group 99, number 201, leaving only place, layer and colour to the
    // caller.
    CStillSprite* AddDefaultStill(int x, int y, UINT layer, D3DCOLOR colour)
    {
        return AddStill(2, 99, 201, x, y, layer, colour);
    }
    // Goes through AddDefaultStill and not AddStill, so the three key numbers are written in one
    // place only.
    CStillSprite* AddDefaultStillAt(POINT at, UINT layer, D3DCOLOR colour)
    {
        return AddDefaultStill(at.x, at.y, layer, colour);
    }

    // Numbers, gold amounts and prices: Left at the top-left corner, Right
    // at the bottom-right corner.
    CNumPoly8* AddNumber8Left(DWORD value, int x, int y, UINT layer, D3DCOLOR colour);
    // The value is unsigned: a negative int passed here converts silently, so -1 arrives as
    // 4294967295. The gold factories take a signed int instead.
    CNumPoly8* AddNumber8Right(DWORD value, int right, int bottom, UINT layer, D3DCOLOR colour);
    CNumPoly6* AddNumber6Left(DWORD value, int x, int y, UINT layer, D3DCOLOR colour);
    CNumPoly6* AddNumber6Right(DWORD value, int right, int bottom, UINT layer, D3DCOLOR colour);
    CGold8Poly* AddGold8Left(int value, int x, int y, UINT layer, D3DCOLOR colour);
    CGold8Poly* AddGold8Right(int value, int right, int bottom, UINT layer, D3DCOLOR colour);
    CGold8Poly* AddGold8ThousandsLeft(int value, int x, int y, UINT layer, D3DCOLOR colour);
    CGold8Poly* AddGold8ThousandsRight(int value, int right, int bottom, UINT layer, D3DCOLOR colour);
    // The extra colour makes the shadow and outline forms differ from the plain gold forms in
    // signature, which is why the macro below cannot produce their At versions.
    CGold8Poly* AddGold8ShadowLeft(int value, int x, int y, UINT layer, D3DCOLOR colour, D3DCOLOR shadow);
    CGold8Poly* AddGold8ShadowRight(int value, int right, int bottom, UINT layer, D3DCOLOR colour, D3DCOLOR shadow);
    CGold8Poly* AddGold8OutlineLeft(int value, int x, int y, UINT layer, D3DCOLOR colour, D3DCOLOR outline);
    CGold8Poly* AddGold8OutlineRight(int value, int right, int bottom, UINT layer, D3DCOLOR colour, D3DCOLOR outline);
    CGold6Poly* AddGold6Left(int value, int x, int y, UINT layer, D3DCOLOR colour);
    CGold6Poly* AddGold6Right(int value, int right, int bottom, UINT layer, D3DCOLOR colour);
    // Prices have a bottom-right form only, and the value is unsigned, unlike the gold amounts.
    CPrice* AddPriceRight(DWORD value, int right, int bottom, UINT layer, D3DCOLOR colour);
// Pastes At onto the name of a factory and defines the inline forwarder. RYO_AT_FORM(CPrice,
// AddPriceRight, DWORD) gives CPrice* AddPriceRightAt(DWORD value, POINT at, UINT layer, D3DCOLOR
// colour), which calls AddPriceRight. It fits only factories that take value, two coordinates,
// layer and colour in that order.
#define RYO_AT_FORM(Type, Name, ValueType)                                 \
    Type* Name##At(ValueType value, POINT at, UINT layer, D3DCOLOR colour) \
    {                                                                      \
        return Name(value, at.x, at.y, layer, colour);                     \
    }
    // ValueType must repeat the type in the plain declaration. A mismatch between int and DWORD
    // would still compile and convert the value on its way through. For the Right names the point
    // is the bottom-right corner. The macro is undefined after the last use so that it does not
    // reach files including this header.
    RYO_AT_FORM(CNumPoly8, AddNumber8Left, DWORD)
    RYO_AT_FORM(CNumPoly8, AddNumber8Right, DWORD)
    RYO_AT_FORM(CNumPoly6, AddNumber6Left, DWORD)
    RYO_AT_FORM(CNumPoly6, AddNumber6Right, DWORD)
    RYO_AT_FORM(CGold8Poly, AddGold8Left, int)
    RYO_AT_FORM(CGold8Poly, AddGold8Right, int)
    RYO_AT_FORM(CGold8Poly, AddGold8ThousandsLeft, int)
    RYO_AT_FORM(CGold8Poly, AddGold8ThousandsRight, int)
    RYO_AT_FORM(CGold6Poly, AddGold6Left, int)
    RYO_AT_FORM(CGold6Poly, AddGold6Right, int)
    RYO_AT_FORM(CPrice, AddPriceRight, DWORD)
#undef RYO_AT_FORM
    CGold8Poly* AddGold8ShadowLeftAt(int value, POINT at, UINT layer, D3DCOLOR colour, D3DCOLOR shadow)
    {
        return AddGold8ShadowLeft(value, at.x, at.y, layer, colour, shadow);
    }
    // Written out by hand because of the second colour; the point again means right and bottom, as
    // it does in AddGold8OutlineRightAt.
    CGold8Poly* AddGold8ShadowRightAt(int value, POINT at, UINT layer, D3DCOLOR colour, D3DCOLOR shadow)
    {
        return AddGold8ShadowRight(value, at.x, at.y, layer, colour, shadow);
    }
    CGold8Poly* AddGold8OutlineLeftAt(int value, POINT at, UINT layer, D3DCOLOR colour, D3DCOLOR outline)
    {
        return AddGold8OutlineLeft(value, at.x, at.y, layer, colour, outline);
    }
    CGold8Poly* AddGold8OutlineRightAt(int value, POINT at, UINT layer, D3DCOLOR colour, D3DCOLOR outline)
    {
        return AddGold8OutlineRight(value, at.x, at.y, layer, colour, outline);
    }

    // Gauges and brushes.
    CRyBar* AddBar(const SRyBarParam& param, UINT layer);
    CRySailorBar* AddSailorBar(const SRySailorBarParam& param, UINT layer);
    // Takes the same parameter struct as AddSailorBar, so a caller can switch between the two by
    // changing the method and the pointer type.
    CRySailorBarEx* AddSailorBarEx(const SRySailorBarParam& param, UINT layer);
    CRyLassitudeBar* AddLassitudeBar(const SRyLassitudeBarParam& param, UINT layer);
    CRyActBar* AddActBar(const SRyActBarParam& param, UINT layer);
    CRyCargoBar* AddCargoBar(const SRyCargoBarParam& param, UINT layer);
    CRyRateBar* AddRateBar(const SRyRateBarParam& param, UINT layer);
    // Takes a width and a height, while the InRect form takes edges. By the usual RECT convention,
    // x = 10 with width = 100 corresponds to left = 10 and right = 110.
    CWindowBrush* AddWindowBrush(int style, int x, int y, int width, int height, UINT layer, D3DCOLOR colour);
    CWindowBrush* AddWindowBrushInRect(int style, const RECT& rect, UINT layer, D3DCOLOR colour);

    // Lines and backgrounds.
    CWindowVerticalLine* AddVerticalLineInRect(const RECT& rect, UINT layer, D3DCOLOR colour);
    // Each line and background kind comes in this pair of forms, one with a RECT and one with
    // position and size. Passing a right edge as the width compiles but asks for a larger box.
    CWindowVerticalLine* AddVerticalLine(int x, int y, int width, int height, UINT layer, D3DCOLOR colour);
    CWindowHorizntalLine* AddHorizontalLineInRect(const RECT& rect, UINT layer, D3DCOLOR colour);
    CWindowHorizntalLine* AddHorizontalLine(int x, int y, int width, int height, UINT layer, D3DCOLOR colour);
    CWindowBlueLine* AddBlueLineInRect(const RECT& rect, UINT layer, D3DCOLOR colour);
    CWindowBlueLine* AddBlueLine(int x, int y, int width, int height, UINT layer, D3DCOLOR colour);
    CEventSentenceBack* AddSentenceBackInRect(const RECT& rect, UINT layer, D3DCOLOR colour);
    CEventSentenceBack* AddSentenceBack(int x, int y, int width, int height, UINT layer, D3DCOLOR colour);
    CIndexBack* AddIndexBackInRect(const RECT& rect, UINT layer, D3DCOLOR colour);
    CIndexBack* AddIndexBack(int x, int y, int width, int height, UINT layer, D3DCOLOR colour);
    // The base graphic comes before the quantity; both are DWORDs, so a swap is not caught by the
    // compiler.
    CBarQuantity* AddBarQuantity(DWORD baseGraphic, DWORD quantity, int x, int y, UINT layer, D3DCOLOR colour);
    CBarQuantity* AddBarQuantityAt(DWORD baseGraphic, DWORD quantity, POINT at, UINT layer, D3DCOLOR colour)
    {
        return AddBarQuantity(baseGraphic, quantity, at.x, at.y, layer, colour);
    }

    // A captioned background: the index band over the rectangle and the
    // message centred in it.
    void AddLabelBox(const RECT& rect, UINT layer, DWORD message, int margin, DWORD id, D3DCOLOR textColour);
    // Returns nothing, like AddLabelBox, so the caller gets no pointer for changing or removing
    // the parts later. The margin sits between message and id, and all three convert into each
    // other silently.
    void AddLabelBoxXYWH(int x, int y, int width, int height, UINT layer, DWORD message, int margin, DWORD id,
                         D3DCOLOR textColour);

private:
    // T appears only in the return type and cannot be deduced, so it has to be named, as in
    // Make<CSprite>(layer). The body is not in the header: only source that sees the definition
    // can instantiate it for a new type.
    template <class T>
    T* Make(UINT layer);
};

// A column of label boxes of one width, 20 pixels high.
void AddLabelBoxes(CRyDrawLink& list, const SLabelBoxEntry* entries, int count, int minimumWidth, UINT layer,
                   int margin);
// Needs no draw list, so a width can be had before anything is added. The entries pointer carries
// no length: count must not exceed the number of entries it points to.
int MeasureTextColumn(const SLabelBoxEntry* entries, int count, int minimumWidth, int margin);
