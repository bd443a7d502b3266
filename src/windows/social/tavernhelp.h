// Small pieces the social windows share: colours, the purse, a formatted
// number text, the cursor in the main frame and the tooltips.
#pragma once

#include <cstdio>

#include "d3d9/d3d9types.h"
#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "draw2d/rydrawlink.h"
#include "ui/rybasewindow.h"
#include "ui/rybutton.h"
#include "ui/screenoverlays.h"
#include "mfc/string.h"
#include "user/mfc_winapp.h"
#include "user/mfc_wnd.h"
#include "user/winuser.h"

namespace tavernhelp {

inline constexpr D3DCOLOR kBlack = 0xFF000000;
inline constexpr D3DCOLOR kGrey = 0xFF909090;

// The own character's gold (0 without one).
inline DWORD PurseOf(const CGameCore* core)
{
    const CCoreCharacter* own = core ? core->GetMyCharacter() : nullptr;
    return own ? DWORD(own->GetMoney()) : 0;
}

// A number formatted as printf does, as a window text.
template <class... Args>
CString Printf(const char* format, Args... args)
{
    char narrow[64];
    std::snprintf(narrow, sizeof narrow, format, args...);
    CString out;
    for (const char* c = narrow; *c; ++c) out += WCHAR(static_cast<unsigned char>(*c));
    return out;
}

// The mouse position in the main frame's client area.
inline POINT CursorInFrame()
{
    POINT p{};
    GetCursorPos(&p);
    if (CWnd* frame = AfxGetMainWnd(); frame && frame->m_hWnd) ::ScreenToClient(frame->m_hWnd, &p);
    return p;
}

// The tooltip over the client primitive under the cursor, by the hit's id
// and user value; the text function answers an empty text for none.
template <class TextOf>
void HoverHelp(CRyBaseWindow& window, TextOf textOf)
{
    const CRyDrawLink* list = window.GetDrawLink(CRyBaseWindow::LIST_CLIENT);
    if (!list) return;
    const CDrawPrimitive* hit = list->HitTest(list->ScreenToClientPoint(CursorInFrame()));
    if (!hit) return;
    const CString text = textOf(hit->GetId(), hit->GetUserValue());
    if (!text.IsEmpty()) ShowTooltip(hit->GetScreenRect(), text.GetString());
}

// The button of the window with that id shows the game message as its tip.
inline void SetToolTip(CDxWindow& window, int id, DWORD message)
{
    if (auto* button = dynamic_cast<CRyButton*>(window.GetDlgItem(id)))
        button->SetToolTipText(FormatGameMessage(message));
}

}  // namespace tavernhelp
