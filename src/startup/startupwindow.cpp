/*
 * Places and sizes the quit question, the image buttons and the button rows of the start-up
 * dialogs. It keeps no state: the window and the box are passed in by the caller. ShowQuitQuestion
 * disables the window and OnQuitAnswer enables it again, so the two must be paired.
 * MeasureMessageBox leaves the margins that CreateButtonRow uses, so a box of that size holds its
 * row.
 */
#include "startup/startupwindow.h"

#include <algorithm>

#include "data/formatmsg.h"
#include "draw2d/buttonfaces.h"
#include "draw2d/fontmanager.h"
#include "ui/rybutton.h"
#include "ui/windowmanager.h"

void CStartupWindow::ShowQuitQuestion(CRyBaseWindow& window, CYesNoWindow& box)
{
    if (box.HasParentOrChild()) box.Destroy();
    // Returning before the window is disabled matters: without a box there would be no answer to
    // enable it again.
    if (!box.Create(ID_QUIT_BOX, &window, FormatGameMessage(MSG_QUIT))) return;
    box.ShowWindow(CDxWindow::SHOW_ACTIVATE);
    window.EnableWindow(0);
    RECT rect;
    box.GetWindowRect(&rect);
    RECT screen;
    CDxWindowManager::GetInstance().GetDesktopRect(&screen);
    const LONG w = rect.right - rect.left, h = rect.bottom - rect.top;
    // Centres the box on the desktop: 300 x 120 on 1024 x 768 starts at (362, 324).
    const LONG x = screen.left + (screen.right - screen.left - w) / 2;
    const LONG y = screen.top + (screen.bottom - screen.top - h) / 2;
    box.SetWindowRect(RECT{x, y, x + w, y + h});
}

BOOL CStartupWindow::OnQuitAnswer(CRyBaseWindow& window, CYesNoWindow& box, int code)
{
    // For other codes the box stays open and the window stays disabled.
    if (code != 0 && code != 1) return FALSE;
    if (box.HasParentOrChild()) box.Destroy();
    window.EnableWindow(1);
    window.SetActiveWindow();
    return code == 0 ? TRUE : FALSE;
}

SButtonFace CStartupWindow::Face(DWORD face)
{
    SButtonFace out(face);
    out[1] = face + 1;
    out[2] = face + 2;
    return out;
}

CTextureCacheButton* CStartupWindow::AddButtonAt(CRyBaseWindow& window, DWORD face, int id, int x, int y)
{
    return window.AddFaceButton(POINT{x, y}, BUTTON_STYLE, id, &window, Face(face));
}

CTextureCacheButton* CStartupWindow::AddButtonRightAligned(CRyBaseWindow& window, DWORD face, int id, int x, int y)
{
    const SButtonFace faces = Face(face);
    return window.AddFaceButton(POINT{x - faces.GetSize().cx, y}, BUTTON_STYLE, id, &window, faces);
}

void CStartupWindow::CreateButtonRow(CRyBaseWindow& window, const DWORD* faces, int count)
{
    const RECT& client = window.GetClientRect();
    // Example: in a 640 x 480 client area right starts at 624 and top is 440. Buttons 80 and 60
    // wide then cover 544 to 624 and 484 to 544, so faces[0] is the rightmost.
    int right = (client.right - client.left) - 16;
    const int top = (client.bottom - client.top) - 40;
    for (int i = 0; i < count; ++i) {
        AddButtonRightAligned(window, faces[i], ID_FIRST_ROW_BUTTON + i, right, top);
        right -= Face(faces[i]).GetSize().cx;
    }
}

RECT CStartupWindow::MeasureMessageBox(const WCHAR* text, const DWORD* faces, int count)
{
    RECT extent{};
    GetFontManager().MeasureText(text ? text : u"", &extent, 0, -1, 0);
    LONG buttons = 0, highest = 0;
    for (int i = 0; i < count; ++i) {
        const SIZE size = Face(faces[i]).GetSize();
        buttons += size.cx;
        highest = std::max(highest, size.cy);
    }
    const LONG w = extent.right - extent.left, h = extent.bottom - extent.top;
    // The last two fields are a width and a height, not edges. A 200 x 40 text with two 80 x 24
    // buttons gives max(232, 192) = 232 and 40 + 48 + 24 = 112. The 32 covers 16 pixels on each
    // side of the row.
    return RECT{extent.left, extent.top, std::max(w + 32, 32 + buttons), h + 48 + highest};
}
