/*
 * Runs the checks in a fixed order and returns at the first failure, so a name with several
 * problems reports the earliest one.
 */
#include "windows/common/namecheck.h"

#include "common/utf8.h"
#include "data/wordcheck.h"
#include "draw2d/fontmanager.h"

ETypedName CheckTypedName(const CString& name, int maxBytes, int maxWidth, int maxHeight)
{
    CStringA bytes;
    // A name that cannot be encoded also counts as too long.
    if (!EncodeUtf8(name.GetString(), bytes, name.GetLength()) || bytes.GetLength() > maxBytes)
        return ETypedName::TooLong;
    RECT extent{0, 0, 0, 0};
    GetFontManager().MeasureText(name.GetString(), &extent, 0, -1, -1);
    if (extent.right - extent.left > maxWidth) return ETypedName::TooLong;
    if (extent.bottom - extent.top > maxHeight) return ETypedName::TooTall;
    if (!IsAllowedText(name.GetString()) || !IsAllowedName(name.GetString())) return ETypedName::Listed;
    return ETypedName::Passes;
}
