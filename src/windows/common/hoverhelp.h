// The hover help of a window's client draw list: the primitive under the
// mouse whose id carries a help bit shows the tooltip its user value
// selects, beside the primitive's screen rectangle.
#pragma once

#include "data/formatmsg.h"
#include "draw2d/rydrawlink.h"
#include "mfc/string.h"
#include "ui/rybasewindow.h"
#include "ui/screenoverlays.h"
#include "user/mfc_winapp.h"
#include "user/mfc_wnd.h"
#include "user/winuser.h"

namespace hoverhelp {

// The mouse position in the main frame's client area.
inline POINT CursorInFrame()
{
    POINT p{};
    GetCursorPos(&p);
    if (CWnd* frame = AfxGetMainWnd(); frame && frame->m_hWnd) ::ScreenToClient(frame->m_hWnd, &p);
    return p;
}

// The primitive of the window's client list under the mouse; null when
// none is.
inline const CDrawPrimitive* PartUnderCursor(const CRyBaseWindow& window)
{
    const CRyDrawLink* list = window.GetDrawLink(CRyBaseWindow::LIST_CLIENT);
    return list ? list->HitTest(list->ScreenToClientPoint(CursorInFrame())) : nullptr;
}

// Shows the text that textOf (user value) gives for the primitive under the
// mouse when its id has the bit; an empty text shows nothing. TRUE when a
// tooltip was shown.
template <class TextOf>
BOOL ShowHelp(const CRyBaseWindow& window, DWORD bit, TextOf textOf)
{
    const CDrawPrimitive* hit = PartUnderCursor(window);
    if (!hit || !(hit->GetId() & bit)) return FALSE;
    const CString text = textOf(hit->GetUserValue());
    if (text.IsEmpty()) return FALSE;
    ShowTooltip(hit->GetScreenRect(), text.GetString());
    return TRUE;
}

// Shows the game message that helpAt (client point) numbers for the point
// under the mouse, beside the client list's primitive there; 0 shows
// nothing.
template <class HelpAt>
void ShowMessageHelp(const CRyBaseWindow& window, HelpAt helpAt)
{
    const CRyDrawLink* list = window.GetDrawLink(CRyBaseWindow::LIST_CLIENT);
    if (!list) return;
    const POINT client = list->ScreenToClientPoint(CursorInFrame());
    const DWORD help = helpAt(client);
    if (!help) return;
    if (const CDrawPrimitive* hit = list->HitTest(client)) ShowTooltip(hit->GetScreenRect(), FormatGameMessage(help));
}

}  // namespace hoverhelp
