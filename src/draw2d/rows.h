// Row builders: one-line rows of windows (a framed strip 20 pixels high with
// an icon or a still, a caption and a value) composed on a game draw list
// from a small descriptor, so that every window lays its rows out alike.
// Each builder puts the row frame (graphic 386) first and the contents after
// it in the same layer, every primitive with the descriptor's id and user
// value, so that a window removes a whole row by id or mask. Texts are
// UTF-16 (null for none); an icon is a graphic id (-1 for none); a still of
// cache 13 or of number 0 counts as none.
//
// Forms: the builder (top-left corner at x, y), At (a point), Right (the
// row's bottom-right corner at the point), RightAt, InRect (the frame
// stretched over the rectangle, the contents centred vertically).
#pragma once

#include "draw2d/rydrawlink.h"

// Gold rows carry their amount in 64 bits (a purse is unsigned 32) and
// show it capped.
struct SGoldRow {
    LONGLONG amount;
    const WCHAR* caption;
    DWORD id, user;
    D3DCOLOR captionColour, goldColour;
};
struct SIconGoldRow {
    LONGLONG amount;
    DWORD icon;
    DWORD id, user;
    D3DCOLOR colour;
};
struct SIconCaptionGoldRow {
    LONGLONG amount;
    DWORD icon;
    const WCHAR* caption;
    DWORD id, user;
    D3DCOLOR captionColour, goldColour;
};
// Style: 1 drop shadow, 2 outline, else plain (decoration opaque black).
struct SIconCaptionRow {
    DWORD icon;
    const WCHAR* caption;
    DWORD id, user;
    D3DCOLOR captionColour;
    int style;
};
struct SStillCaptionRow {
    int cache;
    DWORD group, number;
    const WCHAR* caption;
    DWORD id, user;
    D3DCOLOR captionColour;
    int style;
};
struct SCaptionValueRow {
    const WCHAR* caption;
    const WCHAR* value;
    DWORD id, user;
    D3DCOLOR captionColour, valueColour;
};
struct SCaptionStillRow {
    const WCHAR* caption;
    int cache;
    DWORD group, number;
    DWORD id, user;
    D3DCOLOR captionColour, stillColour;
};
struct SIconCaptionValueRow {
    DWORD icon;
    const WCHAR* caption;
    const WCHAR* value;
    DWORD id, user;
    D3DCOLOR iconColour, captionColour, valueColour;
};
struct SPriceRow {
    LONGLONG amount;
    const WCHAR* caption;
    D3DCOLOR captionColour, colour;
};
struct SSailorGaugeRow {
    int maximum, current;
    D3DCOLOR gaugeColour;
    DWORD id, user;
    D3DCOLOR captionColour;
};
struct SBarGaugeRow {
    int maximum, current;
    DWORD id, user;
    D3DCOLOR captionColour;
};
struct SCargoGaugeRow {
    int first, second, capacity;
    DWORD id, user;
    D3DCOLOR captionColour;
};
struct SDiscoveryCard {
    DWORD discoveryId;
    int number;
    DWORD id;
};

inline constexpr int kRowHeight = 20;
inline constexpr int kStillCaptionRowHeight = 30;
inline constexpr int kGaugeWidth = 84;
inline constexpr DWORD kNoIcon = 0xFFFFFFFF;

// Widths of the row frames.
int GetGoldRowWidth(const SGoldRow& row);
int GetIconGoldRowWidth(const SIconGoldRow& row);
int GetIconCaptionGoldRowWidth(const SIconCaptionGoldRow& row);
int GetIconCaptionWidth(const SIconCaptionRow& row);
int GetStillCaptionRowWidth(const SStillCaptionRow& row);
int GetCaptionValueRowWidth(const SCaptionValueRow& row);
int GetCaptionStillRowWidth(const SCaptionStillRow& row);
int GetIconCaptionValueRowWidth(const SIconCaptionValueRow& row);
int GetPriceRowWidth(const SPriceRow& row);

// Each answers the row's last primitive (the coin of gold rows, the caption
// of caption rows, the gauge of gauge rows).
CDrawPrimitive* AddGoldRow(CRyDrawLink& list, const SGoldRow& row, int x, int y, UINT layer);
CDrawPrimitive* AddLargeGoldRow(CRyDrawLink& list, const SGoldRow& row, int x, int y, UINT layer);
CDrawPrimitive* AddGoldRowInRect(CRyDrawLink& list, const SGoldRow& row, const RECT& rect, UINT layer);
CDrawPrimitive* AddIconGoldRow(CRyDrawLink& list, const SIconGoldRow& row, int x, int y, UINT layer);
CDrawPrimitive* AddLargeIconGoldRow(CRyDrawLink& list, const SIconGoldRow& row, int x, int y, UINT layer);
CDrawPrimitive* AddIconCaptionGoldRow(CRyDrawLink& list, const SIconCaptionGoldRow& row, int x, int y, UINT layer);
CDrawPrimitive* AddIconCaptionGoldRowInRect(CRyDrawLink& list, const SIconCaptionGoldRow& row, const RECT& rect,
                                            UINT layer);
CDrawPrimitive* AddIconCaptionRow(CRyDrawLink& list, const SIconCaptionRow& row, int x, int y, UINT layer);
CDrawPrimitive* AddIconCaptionRowInRect(CRyDrawLink& list, const SIconCaptionRow& row, const RECT& rect, UINT layer);
CDrawPrimitive* AddStillCaptionRow(CRyDrawLink& list, const SStillCaptionRow& row, int x, int y, UINT layer);
CDrawPrimitive* AddCaptionValueRow(CRyDrawLink& list, const SCaptionValueRow& row, int x, int y, UINT layer);
CDrawPrimitive* AddCaptionValueRowInRect(CRyDrawLink& list, const SCaptionValueRow& row, const RECT& rect, UINT layer);
CDrawPrimitive* AddCaptionStillRow(CRyDrawLink& list, const SCaptionStillRow& row, int x, int y, UINT layer);
CDrawPrimitive* AddIconCaptionValueRow(CRyDrawLink& list, const SIconCaptionValueRow& row, int x, int y, UINT layer);
CDrawPrimitive* AddIconCaptionValueRowInRect(CRyDrawLink& list, const SIconCaptionValueRow& row, const RECT& rect,
                                             UINT layer);
CDrawPrimitive* AddPriceRow(CRyDrawLink& list, const SPriceRow& row, int x, int y, UINT layer);
CDrawPrimitive* AddSailorGaugeRow(CRyDrawLink& list, const SSailorGaugeRow& row, int x, int y, UINT layer);
CDrawPrimitive* AddBarGaugeRow(CRyDrawLink& list, const SBarGaugeRow& row, int x, int y, UINT layer);
CDrawPrimitive* AddCargoGaugeRow(CRyDrawLink& list, const SCargoGaugeRow& row, int x, int y, UINT layer);
// Nothing when the discovery has no record.
CDrawPrimitive* AddDiscoveryCard(CRyDrawLink& list, const SDiscoveryCard& card, int x, int y, UINT layer);

// The At, Right and RightAt forms of a builder (Right puts the row's
// bottom-right corner at the point: x - width, y - height).
#define RYO_ROW_FORMS(Builder, Row, Width, Height)                                                     \
    inline CDrawPrimitive* Builder##At(CRyDrawLink& list, const Row& row, POINT at, UINT layer)        \
    {                                                                                                  \
        return Builder(list, row, at.x, at.y, layer);                                                  \
    }                                                                                                  \
    inline CDrawPrimitive* Builder##Right(CRyDrawLink& list, const Row& row, int x, int y, UINT layer) \
    {                                                                                                  \
        return Builder(list, row, x - Width(row), y - (Height), layer);                                \
    }                                                                                                  \
    inline CDrawPrimitive* Builder##RightAt(CRyDrawLink& list, const Row& row, POINT at, UINT layer)   \
    {                                                                                                  \
        return Builder##Right(list, row, at.x, at.y, layer);                                           \
    }

RYO_ROW_FORMS(AddGoldRow, SGoldRow, GetGoldRowWidth, kRowHeight)
RYO_ROW_FORMS(AddLargeGoldRow, SGoldRow, GetGoldRowWidth, kRowHeight)
RYO_ROW_FORMS(AddIconGoldRow, SIconGoldRow, GetIconGoldRowWidth, kRowHeight)
RYO_ROW_FORMS(AddLargeIconGoldRow, SIconGoldRow, GetIconGoldRowWidth, kRowHeight)
RYO_ROW_FORMS(AddIconCaptionGoldRow, SIconCaptionGoldRow, GetIconCaptionGoldRowWidth, kRowHeight)
RYO_ROW_FORMS(AddIconCaptionRow, SIconCaptionRow, GetIconCaptionWidth, kRowHeight)
RYO_ROW_FORMS(AddStillCaptionRow, SStillCaptionRow, GetStillCaptionRowWidth, kStillCaptionRowHeight)
RYO_ROW_FORMS(AddCaptionValueRow, SCaptionValueRow, GetCaptionValueRowWidth, kRowHeight)
RYO_ROW_FORMS(AddCaptionStillRow, SCaptionStillRow, GetCaptionStillRowWidth, kRowHeight)
RYO_ROW_FORMS(AddIconCaptionValueRow, SIconCaptionValueRow, GetIconCaptionValueRowWidth, kRowHeight)
RYO_ROW_FORMS(AddPriceRow, SPriceRow, GetPriceRowWidth, kRowHeight)
#undef RYO_ROW_FORMS

inline CDrawPrimitive* AddSailorGaugeRowAt(CRyDrawLink& list, const SSailorGaugeRow& row, POINT at, UINT layer)
{
    return AddSailorGaugeRow(list, row, at.x, at.y, layer);
}
inline CDrawPrimitive* AddBarGaugeRowAt(CRyDrawLink& list, const SBarGaugeRow& row, POINT at, UINT layer)
{
    return AddBarGaugeRow(list, row, at.x, at.y, layer);
}
inline CDrawPrimitive* AddCargoGaugeRowAt(CRyDrawLink& list, const SCargoGaugeRow& row, POINT at, UINT layer)
{
    return AddCargoGaugeRow(list, row, at.x, at.y, layer);
}
inline CDrawPrimitive* AddDiscoveryCardAt(CRyDrawLink& list, const SDiscoveryCard& card, POINT at, UINT layer)
{
    return AddDiscoveryCard(list, card, at.x, at.y, layer);
}
