// Small drawing helpers of the facility windows: a number formatted into a
// text, a primitive given its flag bits and user value, a message's width
// and the position of a grid item's part.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>

#include "data/formatmsg.h"
#include "mfc/string.h"
#include "ui/itemparts.h"

namespace windraw {

// The value printed with a printf format of one int ("%2d", "%5d").
inline CString FormatNumber(const char* format, int value)
{
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return CString(std::u16string(text, text + std::strlen(text)).c_str());
}

// Gives the primitive (when there is one) its id bits and user value.
template <class P>
P* Tag(P* primitive, DWORD id, DWORD user = 0)
{
    if (primitive) {
        primitive->SetId(id);
        primitive->SetUserValue(user);
    }
    return primitive;
}

// The width of a game message's text in the font of the windows.
inline int TextWidth(DWORD message) { return MeasureTextWidth(FormatGameMessage(message)); }

// Where the item's part lies in its list.
inline POINT PartAt(CPartedItem& item, int index)
{
    POINT at;
    item.GetPrimPos(&at, index);
    return at;
}

}  // namespace windraw
