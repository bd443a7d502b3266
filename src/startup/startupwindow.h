// The window operations the dialogs of the start-up road share: the quit
// question, image buttons placed by a corner, the button row along the
// bottom edge and the size of a box made of a text and such a row. The
// dialogs are CRyBaseWindows that call them on themselves.
#pragma once

#include "ui/messagebox.h"
#include "ui/rybasewindow.h"

class CTextureCacheButton;

class CStartupWindow {
public:
    enum { ID_QUIT_BOX = 10036, MSG_QUIT = 2011, ID_FIRST_ROW_BUTTON = 12000 };
    enum : DWORD { BUTTON_STYLE = 0x100020 };

    static BOOL IsQuitBoxId(int id) { return id == ID_QUIT_BOX ? TRUE : FALSE; }
    // A box still open is destroyed first; the new one asks over the
    // window, which is disabled until it is answered. Nothing else happens
    // when the box cannot be made.
    static void ShowQuitQuestion(CRyBaseWindow& window, CYesNoWindow& box);
    // Yes (0) or no (1): the box goes and the window is enabled and active
    // again; TRUE for yes. Any other code changes nothing.
    static BOOL OnQuitAnswer(CRyBaseWindow& window, CYesNoWindow& box, int code);
    // The face of five still images f, f + 1, f + 2, f, f (still set 5).
    static SButtonFace Face(DWORD face);
    // An image button of the face at (x, y), sized by its first image, owned
    // by the window; the right-aligned form puts its right edge at x.
    static CTextureCacheButton* AddButtonAt(CRyBaseWindow& window, DWORD face, int id, int x, int y);
    static CTextureCacheButton* AddButtonAt(CRyBaseWindow& window, DWORD face, int id, POINT at)
    {
        return AddButtonAt(window, face, id, at.x, at.y);
    }
    static CTextureCacheButton* AddButtonRightAligned(CRyBaseWindow& window, DWORD face, int id, int x, int y);
    static CTextureCacheButton* AddButtonRightAligned(CRyBaseWindow& window, DWORD face, int id, POINT at)
    {
        return AddButtonRightAligned(window, face, id, at.x, at.y);
    }
    // Buttons 12000 + i of the faces from the right (16 pixels in) along the
    // bottom (40 pixels up), each touching the one before.
    static void CreateButtonRow(CRyBaseWindow& window, const DWORD* faces, int count);
    // The text's extent widened to hold the row: (x0, y0, max(w + 32, 32 +
    // the buttons' widths), h + 48 + the highest button).
    static RECT MeasureMessageBox(const WCHAR* text, const DWORD* faces, int count);
};
