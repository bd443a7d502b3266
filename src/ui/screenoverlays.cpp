/*
 * Fills two draw lists anew for each frame; the pointers to them live in the window manager, not
 * here. RefreshScreenList makes a list or fits it to the screen and empties it, after which
 * ShowTooltip and UpdateImeIndicator put a background brush and a text into theirs. The draw
 * functions skip a list that does not exist, so they may be called before set-up.
 */
#include "ui/screenoverlays.h"

#include "ui/imemanager.h"

#include <vector>

#include "data/clientflags.h"
#include "draw2d/fontmanager.h"
#include "ui/rybasewindow.h"
#include "ui/windowmanager.h"
#include "imm/imedescription.h"
#include "imm/imm.h"
#include "user/winuser.h"

RECT GetDesktopRect()
{
    RECT r;
    CDxWindowManager::GetInstance().GetDesktopRect(&r);
    return r;
}

namespace {

// Both accessors return a reference to the manager's pointer, so an assignment through them
// changes the manager's slot itself.
CRyDrawLink*& Tooltip() { return CDxWindowManager::GetInstance().TooltipOverlay(); }
CRyDrawLink*& Indicator() { return CDxWindowManager::GetInstance().ImeIndicatorOverlay(); }

// Makes the list over the screen area and registers it, or refits and
// empties the one there is.
void RefreshScreenList(CRyDrawLink*& list)
{
    const RECT desktop = GetDesktopRect();
    if (list) {
        list->SetScreenRect(desktop);
        list->RemoveAll(TRUE);
        return;
    }
    list = NewWindowList(desktop);
}

}  // namespace

// ---------------------------------------------------------------------------
// Tooltip

int ShowTooltip(const RECT& anchor, const WCHAR* text)
{
    if (!Tooltip()) return 0;
    // Emptied before the text is looked at, so a null or empty text takes down the earlier
    // tooltip.
    Tooltip()->RemoveAll(TRUE);
    if (!text) return 0;
    RECT measured;
    GetFontManager().MeasureText(text, &measured, 0, 0, 2);
    if (IsRectEmpty(&measured)) return 0;
    // The extra 8 leaves 4 pixels on each side, which is why the text starts at left + 4, top + 4.
    RECT box{0, 0, measured.right - measured.left + 8, measured.bottom - measured.top + 8};
    OffsetRect(&box, anchor.left, anchor.bottom);
    RECT limit = GetDesktopRect();
    // With a limit bottom of 596, an anchor from 580 to 590 and a box 24 high, the box would end
    // at 614; it moves by 580 - 4 - 614 = -38 to 552..576, 4 pixels above the anchor.
    InflateRect(&limit, -4, -4);
    // Tested before the move down, so a box that fits by less than 4 pixels
    // reaches into the margin.
    if (box.bottom > limit.bottom)
        OffsetRect(&box, 0, anchor.top - 4 - box.bottom);
    else
        OffsetRect(&box, 0, 4);
    if (box.right > limit.right) OffsetRect(&box, limit.right - box.right, 0);
    if (CWindowBrush* brush = Tooltip()->AddWindowBrushInRect(6, box, 0, 0xFFFFFFFF)) brush->SetFollowSize(FALSE);
    Tooltip()->AddText(text, box.left + 4, box.top + 4, 1, 0xFFFFFFFF, 2);
    return 1;
}

void StepTooltipOverlay() { RefreshScreenList(Tooltip()); }

void ResetTooltipOverlay()
{
    // With the slot null the refresh makes a new list instead of refitting. Nothing is deleted
    // here, so an old list must be destroyed beforehand.
    Tooltip() = nullptr;
    StepTooltipOverlay();
}

void DrawTooltipOverlay(C3DDevice& device)
{
    if (Tooltip()) Tooltip()->Draw(&device);
}

void DestroyTooltipOverlay() { DeleteWindowList(Tooltip()); }

CRyDrawLink* GetTooltipOverlay() { return Tooltip(); }

// ---------------------------------------------------------------------------
// Input-method indicator

void InitImeIndicator()
{
    Indicator() = nullptr;
    CreateImeIndicator();
}

void CreateImeIndicator() { RefreshScreenList(Indicator()); }

int GetImeConversionMode()
{
    // The main frame's input-method context: its conversion mode while it
    // is open, else -1.
    CImeContext& context = CImeManager::GetInstance().GetContext();
    if (!context.GetWindow()) return -1;
    DWORD conversion = 0, sentence = 0;
    if (context.GetOpenStatus() && context.GetConversionStatus(&conversion, &sentence))
        return static_cast<int>(conversion);
    return -1;
}

void UpdateImeIndicator()
{
    if (!Indicator()) return;
    Indicator()->RemoveAll(TRUE);
    // The list is already empty here, so each early return leaves no indicator.
    if (!GetClientFlags().IsSet(CLIENTFLAG_OVERLAYS) || GetImeConversionMode() == -1) return;
    HKL layout = GetKeyboardLayout(0);
    // Without a buffer the call answers the length less the terminator, hence the + 1 below.
    const UINT length = ImmGetDescriptionW(layout, nullptr, 0);
    if (length == 0) return;
    std::vector<WCHAR> name(length + 1, 0);
    ImmGetDescriptionW(layout, name.data(), length + 1);
    if (name[0] == 0) return;
    RECT box;
    GetFontManager().MeasureText(name.data(), &box, 0, 0, 0);
    if (IsRectEmpty(&box)) return;
    // A name measuring 100 x 16 gives a box of 116 x 32; on an 800 x 600 screen it starts at (684,
    // 568) and its text at (692, 576).
    InflateRect(&box, 8, 8);
    const int w = box.right - box.left, h = box.bottom - box.top;
    const RECT desktop = GetDesktopRect();
    const RECT corner{desktop.right - w, desktop.bottom - h, desktop.right, desktop.bottom};
    if (CWindowBrush* brush = Indicator()->AddWindowBrushInRect(5, corner, 0, 0xFFFFFFFF)) brush->SetFollowSize(FALSE);
    Indicator()->AddText(name.data(), corner.left + 8, corner.top + 8, 1, 0xFFFFFFFF, -1);
}

int DrawImeIndicator(C3DDevice& device)
{
    if (!Indicator() || !GetClientFlags().IsSet(CLIENTFLAG_OVERLAYS)) return 0;
    Indicator()->Draw(&device);
    return 1;
}

void DestroyImeIndicator() { DeleteWindowList(Indicator()); }

CRyDrawLink* ClearImeIndicator()
{
    if (Indicator()) Indicator()->RemoveAll(TRUE);
    return Indicator();
}

CRyDrawLink* GetImeIndicator() { return Indicator(); }
